#include "../ziparchive/ZipTestUtil.h"
#include "Configuracao.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"
#include "ServidorFtpTeste.h"
#include "UArquivosAtualizacao.h"
#include "UAtualizaVersao.h"
#include "UComandUtil.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The update window against the FTP test server: the description file and the
// archive lie in a folder that the server serves; the installed version is the
// build's own number, as the running test program reports it.
class TestAtualizaVersao : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_raiz;
    std::unique_ptr<QTemporaryDir> m_remota;
    int m_instalada = 0;

    const QString MsgErroObter =
        QStringLiteral("Ocorreu um erro ao obter os arquivos de atualização, execute o "
                       "processo novamente ou tente novamente mais tarde.");
    const QString MsgSucesso =
        QStringLiteral("Os arquivos de atualização foram obtidos com sucesso, para que as "
                       "alterações tenham efeito será necessário reiniciar este aplicativo.");
    const QString MsgUltima =
        QStringLiteral("A versão atualmente instalada em seu computador é a última versão "
                       "disponível para o preenchimento das declarações.");
    const QString MsgNaoPermite =
        QStringLiteral("A versão atualmente instalada em seu computador não permite "
                       "atualizações via InterNet, será necessário reinstalar todo o "
                       "aplicativo.");
    const QString MsgConexaoCaiu =
        QStringLiteral("Não foi possível conectar ao Servidor VELDO.\rTente novamente mais tarde.");

    static void grava(const QString& caminho, const QByteArray& dados) {
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(dados), qint64(dados.size()));
    }
    static QByteArray le(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every file and folder under a folder, relative, sorted.
    static QStringList conteudo(const QString& pasta) {
        QStringList r;
        QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            r << QDir(pasta).relativeFilePath(it.next());
        r.sort();
        return r;
    }

    QString remota(const QString& nome) const { return m_remota->filePath(nome); }

    void descricao(int versaoatualizavel, int atualizacaopara, const QString& arquivo) {
        grava(remota(QStringLiteral("atualizaapp_kova.ini")),
              QStringLiteral("[kova]\r\nversaoatualizavel=%1\r\natualizacaopara=%2\r\narquivo=%3\r\n")
                  .arg(versaoatualizavel)
                  .arg(atualizacaopara)
                  .arg(arquivo)
                  .toLatin1());
    }

    QByteArray grande() const {
        QByteArray b;
        for (int i = 0; i < 20000; ++i)
            b += "registro " + QByteArray::number(i) + " do programa novo\n";
        return b;
    }

    // The update archive: the marker first, then the program files, one in a
    // sub-folder. Stored without compression when "armazenado", so a byte of an
    // entry's data can be found and damaged.
    void pacote(const QString& nome, bool armazenado = false) {
        QTemporaryDir origem;
        grava(origem.filePath(QStringLiteral("arquivos.ini")), "[Arquivos]\r\nkova=1\r\n");
        grava(origem.filePath(QStringLiteral("kova")), "programa novo");
        grava(origem.filePath(QStringLiteral("Help/KOVA2005.HLP")), grande());
        QDir().mkpath(QFileInfo(remota(nome)).absolutePath());
        QProcess zip;
        zip.setWorkingDirectory(origem.path());
        QStringList args{armazenado ? QStringLiteral("-q0r") : QStringLiteral("-qr"), remota(nome),
                         QStringLiteral("arquivos.ini"), QStringLiteral("kova"), QStringLiteral("Help")};
        zip.start(QStringLiteral("zip"), args);
        QVERIFY2(zip.waitForFinished(30000) && zip.exitCode() == 0, zip.readAllStandardError().constData());
    }

    void configura(int porta) {
        Configuracao = TConfiguracao();
        Configuracao.ServidorAtualizacao = QStringLiteral("127.0.0.1");
        Configuracao.PortaFtp = porta;
        Configuracao.FtpPassivo = true;
        Configuracao.TimeOutAtualiza = 10;
    }

    struct Resultado {
        int encerrou = 0;
        int resultado = -1;
        bool conectadoAoFim = true;
        QList<int> progresso;
        int maximo = 0;
        bool fecharDurante = true; // the close box answer while downloading
        bool botoesDurante = true; // a button enabled while downloading
        bool visivelDurante = false;
    };

    // Shows the window, clicks "Atualizar" and waits for the attempt to return.
    Resultado tenta() {
        Resultado r;
        TF_AtualizaVersao janela;
        janela.encerraPrograma = [&r] { ++r.encerrou; };
        bool primeiro = true;
        connect(janela.prog_AtuVersao, &QProgressBar::valueChanged, &janela, [&](int v) {
            r.progresso << v;
            if (v == 0 || !primeiro) return;
            primeiro = false;
            // The user tries to leave while the download runs.
            r.botoesDurante = janela.btn_atualizar->isEnabled() || janela.btn_fechar->isEnabled();
            r.fecharDurante = janela.close();
            QTest::keyClick(&janela, Qt::Key_Escape);
            r.visivelDurante = janela.isVisible();
        });
        janela.show();
        if (!QTest::qWaitForWindowExposed(&janela)) qWarning("janela não exposta");
        [&] {
            QCOMPARE(janela.lab_Processando->text(), QStringLiteral("Pronto"));
            QCOMPARE(janela.prog_AtuVersao->value(), 0);
            QCOMPARE(janela.windowTitle(), QStringLiteral("Atualizar Versão"));
            QCOMPARE(janela.btn_atualizar->text(), QStringLiteral("&Atualizar"));
            QCOMPARE(janela.btn_fechar->text(), QStringLiteral("&Fechar"));
            QVERIFY(janela.btn_atualizar->isDefault());
        }();
        QTest::mouseClick(janela.btn_atualizar, Qt::LeftButton);
        r.resultado = janela.result();
        r.conectadoAoFim = janela.ClienteFtp.isConnected();
        r.maximo = janela.prog_AtuVersao->maximum();
        [&] {
            QVERIFY(!janela.isVisible());
            QVERIFY(janela.btn_atualizar->isEnabled());
            QVERIFY(janela.btn_fechar->isEnabled());
        }();
        return r;
    }

    static void confereUnica(MensagensRoteiro& roteiro, const QString& texto, const QString& titulo,
                             Mensagens::Icone icone) {
        QCOMPARE(roteiro.textos(), QStringList{texto});
        QCOMPARE(roteiro.exibidas().first().titulo, titulo);
        QCOMPARE(int(roteiro.exibidas().first().icone), int(icone));
    }

private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
            QFAIL("zip não instalado (scripts/install-deps.sh)");
        m_instalada = ObtemVersaoPrograma(QCoreApplication::applicationFilePath());
        QVERIFY(m_instalada > 0);
    }

    void init() {
        m_raiz = std::make_unique<QTemporaryDir>();
        m_remota = std::make_unique<QTemporaryDir>();
        QVERIFY(m_raiz->isValid() && m_remota->isValid());
        Pastas::InicializaPastas(m_raiz->path());
    }

    void cleanup() {
        m_remota.reset();
        m_raiz.reset();
        Configuracao = TConfiguracao();
    }

    void atualizaEntreOsDoisNumeros_data() {
        QTest::addColumn<int>("diferenca");
        QTest::newRow("instalada acima de versaoatualizavel") << 1;
        QTest::newRow("instalada igual a versaoatualizavel") << 0;
    }

    void atualizaEntreOsDoisNumeros() {
        QFETCH(int, diferenca);
        descricao(m_instalada - diferenca, m_instalada + 1, QStringLiteral("kova_novo.zip"));
        pacote(QStringLiteral("kova_novo.zip"));
        const qint64 tamanho = QFileInfo(remota(QStringLiteral("kova_novo.zip"))).size();
        // Left-overs of an earlier attempt are discarded, sub-folders too.
        grava(Pastas::DirTemp() + QStringLiteral("velho.dll"), "antigo");
        grava(Pastas::DirTemp() + QStringLiteral("antiga/velho.txt"), "antigo");
        ServidorFtpTeste servidor(m_remota->path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, MsgSucesso, QStringLiteral("Atenção"), Mensagens::Icone::Informacao);
        QCOMPARE(r.encerrou, 1);
        QCOMPARE(r.resultado, int(QDialog::Accepted));
        QVERIFY(!r.conectadoAoFim);
        QCOMPARE(conteudo(Pastas::DirTemp()),
                 (QStringList{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP"),
                              QStringLiteral("arquivos.ini"), QStringLiteral("kova")}));
        QCOMPARE(le(Pastas::DirTemp() + QStringLiteral("Help/KOVA2005.HLP")), grande());
        QCOMPARE(le(Pastas::DirTemp() + QStringLiteral("kova")), QByteArray("programa novo"));
        QVERIFY(!QFileInfo::exists(TF_AtualizaVersao::pastaDescompactacao()));
        // The bar followed the archive's download up to its size.
        QCOMPARE(qint64(r.maximo), tamanho);
        QCOMPARE(qint64(r.progresso.last()), tamanho);
        // During the download the window could not be left.
        QVERIFY(!r.botoesDurante);
        QVERIFY(!r.fecharDurante);
        QVERIFY(r.visivelDurante);
    }

    void nadaATrazer_data() {
        QTest::addColumn<QByteArray>("arquivoIni");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<int>("icone");
        const int v = ObtemVersaoPrograma(QCoreApplication::applicationFilePath());
        auto ini = [](int a, int b) {
            return QStringLiteral(
                       "[kova]\r\nversaoatualizavel=%1\r\natualizacaopara=%2\r\narquivo=kova_novo.zip\r\n")
                .arg(a)
                .arg(b)
                .toLatin1();
        };
        QTest::newRow("atualizacaopara igual a instalada")
            << ini(v - 1, v) << MsgUltima << QStringLiteral("Atenção") << int(Mensagens::Icone::Informacao);
        QTest::newRow("sem a seção kova")
            << QByteArray("[outra]\r\nversaoatualizavel=1\r\natualizacaopara=99999999\r\n") << MsgUltima
            << QStringLiteral("Atenção") << int(Mensagens::Icone::Informacao);
        QTest::newRow("instalada abaixo de versaoatualizavel")
            << ini(v + 1, v + 2) << MsgNaoPermite << QStringLiteral("Atenção")
            << int(Mensagens::Icone::Atencao);
        QTest::newRow("seção e chaves em outra caixa")
            << QStringLiteral("[KOVA]\r\nVersaoAtualizavel=%1\r\nATUALIZACAOPARA=%2\r\n")
                   .arg(v + 1)
                   .arg(v + 2)
                   .toLatin1()
            << MsgNaoPermite << QStringLiteral("Atenção") << int(Mensagens::Icone::Atencao);
        // Longer than a description can be, with the limit cutting the number of the
        // version the update brings after its first two digits: not read at all.
        QByteArray longa = ini(v - 1, v + 1);
        const QByteArray chave = "atualizacaopara=";
        const int posicao = longa.indexOf(chave);
        longa.insert(posicao, ";" + QByteArray(64 * 1024 - 2 - posicao - chave.size() - 3, 'x') + "\r\n");
        QCOMPARE(longa.indexOf(chave) + chave.size() + 2, 64 * 1024);
        QTest::newRow("descrição além do limite")
            << longa << MsgErroObter << QStringLiteral("Erro") << int(Mensagens::Icone::Atencao);
    }

    void nadaATrazer() {
        QFETCH(QByteArray, arquivoIni);
        QFETCH(QString, mensagem);
        QFETCH(QString, titulo);
        QFETCH(int, icone);
        grava(remota(QStringLiteral("atualizaapp_kova.ini")), arquivoIni);
        pacote(QStringLiteral("kova_novo.zip"));
        ServidorFtpTeste servidor(m_remota->path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, mensagem, titulo, Mensagens::Icone(icone));
        QCOMPARE(r.encerrou, 0);
        // Nothing fetched, and the description file is gone.
        QCOMPARE(conteudo(Pastas::DirTemp()), QStringList{});
    }

    void semArquivoDeDescricao() {
        // The server answers but has no description file.
        pacote(QStringLiteral("kova_novo.zip"));
        ServidorFtpTeste servidor(m_remota->path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, MsgErroObter, QStringLiteral("Erro"), Mensagens::Icone::Atencao);
        QCOMPARE(r.encerrou, 0);
        QCOMPARE(conteudo(Pastas::DirTemp()), QStringList{});
    }

    void servidorInacessivelNomeiaHostEPorta() {
        const int porta = ServidorFtpTeste::portaFechada();
        configura(porta);
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(
            *roteiro,
            QStringLiteral("Não foi possível conectar ao servidor FTP Veldo-OV.\rPara que o processo de "
                           "atualização seja realizado, é necessário permissão de acesso FTP na Internet,\r"
                           "verifique com o seu Administrador de Rede essa possibilidade.\rEndereço FTP : "
                           "127.0.0.1\rPorta FTP : ") +
                QString::number(porta),
            QStringLiteral("Erro!"), Mensagens::Icone::Erro);
        QCOMPARE(r.encerrou, 0);
        QCOMPARE(r.resultado, int(QDialog::Accepted));
    }

    void conexaoCaiNoPacote() {
        descricao(m_instalada - 1, m_instalada + 1, QStringLiteral("kova_novo.zip"));
        pacote(QStringLiteral("kova_novo.zip"));
        ServidorFtpTeste servidor(m_remota->path(), {QStringLiteral("kova_novo.zip")});
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, MsgConexaoCaiu, QStringLiteral("Erro"), Mensagens::Icone::Atencao);
        QCOMPARE(r.encerrou, 0);
        QCOMPARE(conteudo(Pastas::DirTemp()), QStringList{});
    }

    void nomeDeArquivoInseguro_data() {
        QTest::addColumn<QString>("nome");
        QTest::newRow("pasta acima") << QStringLiteral("../fora.zip");
        QTest::newRow("sub-pasta") << QStringLiteral("sub/kova_novo.zip");
        QTest::newRow("barra invertida") << QStringLiteral("..\\fora.zip");
        QTest::newRow("caminho absoluto") << QStringLiteral("/tmp/fora.zip");
        QTest::newRow("vazio") << QString();
        QTest::newRow("dois pontos") << QStringLiteral("..");
    }

    void nomeDeArquivoInseguro() {
        QFETCH(QString, nome);
        descricao(m_instalada - 1, m_instalada + 1, nome);
        // The server serves a file under each of those names ("../fora.zip" is its
        // own "/fora.zip"): a client that took the name as a path would write it.
        pacote(QStringLiteral("sub/kova_novo.zip"));
        pacote(QStringLiteral("fora.zip"));
        pacote(QStringLiteral("tmp/fora.zip"));
        const QStringList raizAntes = conteudo(m_raiz->path());
        ServidorFtpTeste servidor(m_remota->path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, MsgErroObter, QStringLiteral("Erro"), Mensagens::Icone::Atencao);
        QCOMPARE(r.encerrou, 0);
        QCOMPARE(conteudo(m_raiz->path()), raizAntes);
        QCOMPARE(conteudo(Pastas::DirTemp()), QStringList{});
    }

    void pacoteDanificadoNaoDeixaMarcador_data() {
        QTest::addColumn<bool>("truncado");
        QTest::newRow("truncado") << true;
        QTest::newRow("dados de uma entrada danificados") << false;
    }

    void pacoteDanificadoNaoDeixaMarcador() {
        QFETCH(bool, truncado);
        descricao(m_instalada - 1, m_instalada + 1, QStringLiteral("kova_novo.zip"));
        pacote(QStringLiteral("kova_novo.zip"), true);
        QFile zip(remota(QStringLiteral("kova_novo.zip")));
        QVERIFY(zip.open(QIODevice::ReadWrite));
        QByteArray dados = zip.readAll();
        if (truncado) {
            dados.truncate(dados.size() * 2 / 3);
        } else {
            // The last entry's stored data: the marker and the first file unpack
            // before the damaged one fails its check.
            const qsizetype i = dados.indexOf("registro 15000 do programa novo");
            QVERIFY(i > 0);
            dados[i] = 'R';
        }
        zip.resize(0);
        zip.seek(0);
        zip.write(dados);
        zip.close();
        ServidorFtpTeste servidor(m_remota->path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, MsgErroObter, QStringLiteral("Erro"), Mensagens::Icone::Atencao);
        QCOMPARE(r.encerrou, 0);
        QCOMPARE(conteudo(Pastas::DirTemp()), QStringList{});
        QVERIFY(!QFileInfo::exists(TF_AtualizaVersao::pastaDescompactacao()));
    }

    // The archive is unpacked into a folder emptied first: what an interrupted run
    // left there, named like the archive's entries, does not stop the unpacking at
    // the first existing file, and every entry reaches the temp folder, over the
    // files of an earlier update too.
    void descompactaEmPastaEsvaziada() {
        QTemporaryDir origem;
        const QStringList nomes{QStringLiteral("arquivos.ini"), QStringLiteral("Help/KOVA2005.HLP"),
                                QStringLiteral("kova")};
        for (const QString& n : nomes)
            grava(origem.filePath(n), "novo " + n.toUtf8());
        QProcess zip;
        zip.setWorkingDirectory(origem.path());
        zip.start(QStringLiteral("zip"),
                  QStringList{QStringLiteral("-q"), QStringLiteral("atualiza.zip")} + nomes);
        QVERIFY(zip.waitForFinished(30000) && zip.exitCode() == 0);
        const QString destino = Pastas::DirTemp();
        const QString sobra = QDir::cleanPath(destino) + QStringLiteral(".descompactando/");
        for (const QString& n : nomes) {
            grava(sobra + n, "interrompido");
            grava(QDir(destino).filePath(n), "anterior");
        }
        QVERIFY(DescompactaAtualizacao(origem.filePath(QStringLiteral("atualiza.zip")), destino));
        for (const QString& n : nomes)
            QCOMPARE(le(QDir(destino).filePath(n)), "novo " + n.toUtf8());
        QVERIFY(!QFileInfo::exists(sobra));
    }

    // An archive that brings one of the updater's own files (its journal, which the
    // updater would obey, or its failure marker) is refused whole: nothing reaches
    // the temp folder and a journal there stays as it was.
    void recusaNomesDoAtualizador_data() {
        QTest::addColumn<QString>("nome");
        QTest::newRow("diário") << QStringLiteral("atualizar.diario");
        QTest::newRow("diário em gravação") << QStringLiteral("atualizar.diario.novo");
        QTest::newRow("marcador de falha") << QStringLiteral("arquivos.ini.falha");
        QTest::newRow("diário em maiúsculas") << QStringLiteral("ATUALIZAR.DIARIO");
        // Under any component, in any case, and the names kept beside program files.
        QTest::newRow("diário numa sub-pasta") << QStringLiteral("Help/Atualizar.Diario");
        QTest::newRow("pasta com o nome do diário") << QStringLiteral("atualizar.diario/kova");
        QTest::newRow("motivo da falha") << QStringLiteral("atualizar.motivo");
        QTest::newRow("cópia posta de lado") << QStringLiteral("kova.atualizar-antigo");
        QTest::newRow("cópia nova em maiúsculas") << QStringLiteral("Help/KOVA2005.HLP.ATUALIZAR-NOVO");
        QTest::newRow("cópia em gravação") << QStringLiteral("kova.atualizar-copia");
        QTest::newRow("pasta com sufixo") << QStringLiteral("lib.atualizar-antigo/x.so");
        // The marker as anything but a file at the top: the updater could never remove
        // it, and every start would hand over to it again.
        QTest::newRow("marcador como pasta") << QStringLiteral("arquivos.ini/x");
        QTest::newRow("marcador em outra caixa") << QStringLiteral("Arquivos.INI");
        QTest::newRow("marcador numa sub-pasta") << QStringLiteral("Help/arquivos.ini");
    }

    void recusaNomesDoAtualizador() {
        QFETCH(QString, nome);
        QTemporaryDir origem;
        QStringList nomes{QStringLiteral("arquivos.ini"), QStringLiteral("kova"), nome};
        if (nome.startsWith(QStringLiteral("arquivos.ini/"))) nomes.removeFirst();
        for (const QString& n : nomes)
            grava(origem.filePath(n), "N\t../fora.txt\n");
        QProcess zip;
        zip.setWorkingDirectory(origem.path());
        zip.start(QStringLiteral("zip"),
                  QStringList{QStringLiteral("-q"), QStringLiteral("atualiza.zip")} + nomes);
        QVERIFY(zip.waitForFinished(30000) && zip.exitCode() == 0);
        const QString destino = Pastas::DirTemp();
        grava(destino + QStringLiteral("atualizar.diario"), "A\tkova\n");
        const QStringList antes = conteudo(destino);

        QVERIFY(!DescompactaAtualizacao(origem.filePath(QStringLiteral("atualiza.zip")), destino));
        QCOMPARE(conteudo(destino), antes);
        QCOMPARE(le(destino + QStringLiteral("atualizar.diario")), QByteArray("A\tkova\n"));
        QVERIFY(!QFileInfo::exists(TF_AtualizaVersao::pastaDescompactacao()));
    }

    // Where the temp folder lies in the program folder, an archive entry that would be
    // installed into it (by its name, or through a link of the program folder) is
    // refused: the updater would refuse it, so the download is no success.
    void recusaEntradaParaAPastaTemporaria_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("pela pasta temp") << QStringLiteral("temp/x.txt") << false;
        QTest::newRow("a pasta temp em sub-pasta") << QStringLiteral("temp/sub/x.txt") << false;
        QTest::newRow("por um link para temp") << QStringLiteral("t/x.txt") << false;
        QTest::newRow("fora de temp") << QStringLiteral("Help/x.txt") << true;
    }

    void recusaEntradaParaAPastaTemporaria() {
        QFETCH(QString, nome);
        QFETCH(bool, aceito);
        QTemporaryDir origem;
        const QStringList nomes{QStringLiteral("arquivos.ini"), QStringLiteral("kova"), nome};
        for (const QString& n : nomes)
            grava(origem.filePath(n), "novo");
        QProcess zip;
        zip.setWorkingDirectory(origem.path());
        zip.start(QStringLiteral("zip"),
                  QStringList{QStringLiteral("-q"), QStringLiteral("atualiza.zip")} + nomes);
        QVERIFY(zip.waitForFinished(30000) && zip.exitCode() == 0);
        // The work root is the program folder: the temp folder is <programa>/temp/.
        const QString programa = m_raiz->path() + QStringLiteral("/");
        const QString destino = Pastas::DirTemp();
        QCOMPARE(destino, programa + QStringLiteral("temp/"));
        QVERIFY(QFile::link(QStringLiteral("temp"), programa + QStringLiteral("t")));
        grava(destino + QStringLiteral("atualizar.diario"), "A\tkova\n");

        QCOMPARE(DescompactaAtualizacao(origem.filePath(QStringLiteral("atualiza.zip")), destino, programa),
                 aceito);
        if (aceito) {
            QCOMPARE(le(destino + nome), QByteArray("novo"));
        } else {
            QCOMPARE(conteudo(destino), QStringList{QStringLiteral("atualizar.diario")});
        }
        QCOMPARE(le(destino + QStringLiteral("atualizar.diario")), QByteArray("A\tkova\n"));
    }

    // Emptying the temp folder removes a link planted there as a link: the read-only
    // file it leads to, outside, stays read-only and whole.
    void esvaziarNaoMexeNoQueOLinkAponta_data() {
        QTest::addColumn<QString>("link");
        QTest::newRow("no alto da pasta") << QStringLiteral("plantado");
        QTest::newRow("numa sub-pasta") << QStringLiteral("sub/plantado");
    }

    void esvaziarNaoMexeNoQueOLinkAponta() {
        QFETCH(QString, link);
        QTemporaryDir fora;
        const QString alvo = fora.filePath(QStringLiteral("somente-leitura.txt"));
        grava(alvo, "de outro lugar");
        const auto leitura = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
        QVERIFY(QFile::setPermissions(alvo, leitura));
        const QString pasta = Pastas::DirTemp();
        QVERIFY(QDir().mkpath(QFileInfo(pasta + link).absolutePath()));
        QVERIFY(QFile::link(alvo, pasta + link));

        ArquivosAtualizacao::EsvaziaPasta(pasta);

        // The bits of the file itself (the "user" ones say what this user may do).
        const auto doArquivo = QFile::ReadUser | QFile::WriteUser | QFile::ExeUser;
        QCOMPARE(QFile::permissions(alvo) & ~doArquivo, leitura);
        QCOMPARE(le(alvo), QByteArray("de outro lugar"));
        QVERIFY(!QFileInfo(pasta + link).isSymLink());
        QCOMPARE(conteudo(pasta), QStringList{});
    }

    // The journal of an update that could not be undone survives the next download,
    // which empties the rest of the temp folder (the failure marker too): the
    // updater undoes it before it installs the new update.
    void downloadGuardaDiarioNaoDesfeito() {
        descricao(m_instalada - 1, m_instalada + 1, QStringLiteral("kova_novo.zip"));
        pacote(QStringLiteral("kova_novo.zip"));
        grava(Pastas::DirTemp() + QStringLiteral("atualizar.diario"), "A\tkova\nN\tnovo.txt\n");
        grava(Pastas::DirTemp() + QStringLiteral("arquivos.ini.falha"), "[Arquivos]\r\n");
        grava(Pastas::DirTemp() + QStringLiteral("kova"), "da atualização anterior");
        ServidorFtpTeste servidor(m_remota->path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, MsgSucesso, QStringLiteral("Atenção"), Mensagens::Icone::Informacao);
        QCOMPARE(r.encerrou, 1);
        QCOMPARE(conteudo(Pastas::DirTemp()),
                 (QStringList{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP"),
                              QStringLiteral("arquivos.ini"), QStringLiteral("atualizar.diario"),
                              QStringLiteral("kova")}));
        QCOMPARE(le(Pastas::DirTemp() + QStringLiteral("atualizar.diario")),
                 QByteArray("A\tkova\nN\tnovo.txt\n"));
        QCOMPARE(le(Pastas::DirTemp() + QStringLiteral("kova")), QByteArray("programa novo"));
    }

    // An archive entry named so that the updater's journal could not hold it as one
    // line ("x\nN\toutro.txt" would read as two, the second deleting a program file
    // the update never named), or whose name is not UTF-8 though the archive says it
    // is: the download refuses the archive, with its error message, and nothing is
    // left in the temp folder.
    void nomeComControleRecusado_data() {
        QTest::addColumn<QByteArray>("nome");
        QTest::addColumn<int>("flags");
        QTest::newRow("quebra de linha") << QByteArray("x\nN\toutro.txt") << 0;
        QTest::newRow("retorno de carro") << QByteArray("x\rN\toutro.txt") << 0;
        QTest::newRow("tabulação") << QByteArray("x\toutro.txt") << 0;
        QTest::newRow("DEL") << QByteArray("x\x7fy.txt") << 0;
        QTest::newRow("pasta com controle") << QByteArray("pasta\x01/leia.txt") << 0;
        QTest::newRow("UTF-8 inválido") << QByteArray("kova\xff.txt") << 0x800;
    }

    void nomeComControleRecusado() {
        QFETCH(QByteArray, nome);
        QFETCH(int, flags);
        ziptest::ZipBuilder zip;
        zip.entries << ziptest::ZipEntry("arquivos.ini", "[Arquivos]\r\n")
                    << ziptest::ZipEntry("kova", "programa novo")
                    << ziptest::ZipEntry(nome, "do pacote", 8, uint16_t(flags));
        grava(remota(QStringLiteral("kova_novo.zip")), zip.build());
        descricao(m_instalada - 1, m_instalada + 1, QStringLiteral("kova_novo.zip"));
        ServidorFtpTeste servidor(m_remota->path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, MsgErroObter, QStringLiteral("Erro"), Mensagens::Icone::Atencao);
        QCOMPARE(r.encerrou, 0);
        QCOMPARE(conteudo(Pastas::DirTemp()), QStringList{});
        QVERIFY(!QFileInfo::exists(TF_AtualizaVersao::pastaDescompactacao()));
    }

    // A description whose archive bears one of the updater's own names: downloaded
    // under it, the archive would replace the journal kept from an update that could
    // not be undone, or the fresh marker, and be deleted once unpacked. The name is
    // refused: the download's error message, and the temp folder as it was.
    void arquivoComNomeDoAtualizadorRecusado_data() {
        QTest::addColumn<QString>("nome");
        QTest::newRow("diário") << QStringLiteral("atualizar.diario");
        QTest::newRow("diário em outra caixa") << QStringLiteral("Atualizar.DIARIO");
        QTest::newRow("diário em gravação") << QStringLiteral("atualizar.diario.novo");
        QTest::newRow("marcador") << QStringLiteral("arquivos.ini");
        QTest::newRow("marcador em maiúsculas") << QStringLiteral("ARQUIVOS.INI");
        QTest::newRow("marcador de falha") << QStringLiteral("arquivos.ini.falha");
    }

    void arquivoComNomeDoAtualizadorRecusado() {
        QFETCH(QString, nome);
        descricao(m_instalada - 1, m_instalada + 1, nome);
        pacote(QStringLiteral("kova_novo.zip"));
        QVERIFY(QFile::rename(remota(QStringLiteral("kova_novo.zip")), remota(nome)));
        const QByteArray diario = "A\tkova\nN\tnovo.txt\n";
        grava(Pastas::DirTemp() + QStringLiteral("atualizar.diario"), diario);
        ServidorFtpTeste servidor(m_remota->path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, MsgErroObter, QStringLiteral("Erro"), Mensagens::Icone::Atencao);
        QCOMPARE(r.encerrou, 0);
        QCOMPARE(conteudo(Pastas::DirTemp()), QStringList{QStringLiteral("atualizar.diario")});
        QCOMPARE(le(Pastas::DirTemp() + QStringLiteral("atualizar.diario")), diario);
    }

    // The archive named on the server like one of its own entries: downloaded into
    // the temp folder under that name, it would be replaced by the entry and then
    // deleted as the archive, and the update would go to the updater without that
    // file. The archive is refused, with the download's error message.
    void arquivoComNomeDeUmaEntradaRecusado_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("o programa") << QStringLiteral("kova") << false;
        // Only an entry at the archive's own place collides.
        QTest::newRow("o nome de uma entrada de sub-pasta") << QStringLiteral("KOVA2005.HLP") << true;
    }

    void arquivoComNomeDeUmaEntradaRecusado() {
        QFETCH(QString, nome);
        QFETCH(bool, aceito);
        descricao(m_instalada - 1, m_instalada + 1, nome);
        // Named by the server alone ("zip" would add ".zip" to a name without one).
        pacote(QStringLiteral("kova_novo.zip"));
        QVERIFY(QFile::rename(remota(QStringLiteral("kova_novo.zip")), remota(nome)));
        ServidorFtpTeste servidor(m_remota->path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        QCOMPARE(roteiro->textos(), QStringList{aceito ? MsgSucesso : MsgErroObter});
        QCOMPARE(r.encerrou, aceito ? 1 : 0);
        const QStringList completo{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP"),
                                   QStringLiteral("arquivos.ini"), QStringLiteral("kova")};
        QCOMPARE(conteudo(Pastas::DirTemp()), aceito ? completo : QStringList{});
    }

    void proxyUsaAContaDoProxy() {
        descricao(m_instalada - 1, m_instalada + 1, QStringLiteral("kova_novo.zip"));
        pacote(QStringLiteral("kova_novo.zip"));
        // Only the proxy-style account logs in, and the server's own port is closed.
        ServidorFtpTeste servidor(m_remota->path(), {}, {}, true);
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(ServidorFtpTeste::portaFechada());
        Configuracao.UsarProxy = true;
        Configuracao.IPProxy = QStringLiteral("127.0.0.1");
        Configuracao.PortaProxy = servidor.porta();
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, MsgSucesso, QStringLiteral("Atenção"), Mensagens::Icone::Informacao);
        QCOMPARE(r.encerrou, 1);
        QVERIFY(QFileInfo::exists(Pastas::DirTemp() + QStringLiteral("arquivos.ini")));
    }

    void modoAtivo() {
        descricao(m_instalada - 1, m_instalada + 1, QStringLiteral("kova_novo.zip"));
        pacote(QStringLiteral("kova_novo.zip"));
        ServidorFtpTeste servidor(m_remota->path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        configura(servidor.porta());
        Configuracao.FtpPassivo = false;
        RoteiroInstalado roteiro;

        const Resultado r = tenta();

        confereUnica(*roteiro, MsgSucesso, QStringLiteral("Atenção"), Mensagens::Icone::Informacao);
        QCOMPARE(r.encerrou, 1);
    }

    void fecharNaoTentaNada() {
        grava(Pastas::DirTemp() + QStringLiteral("arquivos.ini"), "pendente");
        RoteiroInstalado roteiro;
        TF_AtualizaVersao janela;
        janela.show();
        QTest::mouseClick(janela.btn_fechar, Qt::LeftButton);
        QVERIFY(!janela.isVisible());
        QCOMPARE(janela.result(), int(QDialog::Rejected));
        QVERIFY(roteiro->exibidas().isEmpty());
        // A pending update stays until an attempt is made.
        QVERIFY(QFileInfo::exists(Pastas::DirTemp() + QStringLiteral("arquivos.ini")));
    }

    void nomesAceitos_data() {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("simples") << QStringLiteral("kova_2023_2.zip") << true;
        QTest::newRow("com espaço e acento") << QStringLiteral("atualização 2.zip") << true;
        QTest::newRow("padrão sem chave") << QStringLiteral("0") << true;
        QTest::newRow("ponto") << QStringLiteral(".") << false;
        QTest::newRow("nul") << QStringLiteral("a") + QChar(0) + QStringLiteral("b.zip") << false;
        QTest::newRow("dois pontos no meio") << QStringLiteral("a..b.zip") << false;
        QTest::newRow("diário") << QStringLiteral("atualizar.diario") << false;
        QTest::newRow("diário em gravação") << QStringLiteral("ATUALIZAR.diario.NOVO") << false;
        QTest::newRow("marcador") << QStringLiteral("Arquivos.ini") << false;
        QTest::newRow("marcador de falha") << QStringLiteral("arquivos.ini.falha") << false;
        QTest::newRow("parecido com o marcador") << QStringLiteral("arquivos.ini.zip") << true;
        QTest::newRow("tabulação") << QStringLiteral("kova\t.zip") << false;
        QTest::newRow("quebra de linha") << QStringLiteral("kova\n.zip") << false;
        QTest::newRow("DEL") << QStringLiteral("kova\x7f.zip") << false;
    }

    void nomesAceitos() {
        QFETCH(QString, nome);
        QFETCH(bool, aceito);
        QCOMPARE(NomeArquivoAtualizacaoValido(nome), aceito);
    }
};

QTEST_MAIN(TestAtualizaVersao)
#include "test_atualiza_versao.moc"
