#include "Banco.h"
#include "DialogoRealTeste.h"
#include "GanchoModalTeste.h"
#include "Inicio.h"
#include "LancadorRegistro.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"
#include "Relogio.h"
#include "Schema.h"
#include "UPrincip.h"
#include "UTipoDoc.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

class TestInicio : public QObject {
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;

private slots:
    void init() {
        m_dir = new QTemporaryDir;
        qputenv("KOVA_HOME", m_dir->path().toUtf8());
        qunsetenv("KOVA_TABELAS");
    }
    void cleanup() {
        Banco::fechaPrincipal();
        delete m_dir;
        m_dir = nullptr;
    }

    void primeiraExecucaoCriaPastasETabelas() {
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::Normal);
        const QString raiz = m_dir->path() + QStringLiteral("/");
        for (const char* pasta : {"Help", "segtmp", "SEGURANC", "TABELAS", "VOR", "Restauracao", "temp"})
            QVERIFY2(QDir(raiz + QString::fromLatin1(pasta)).exists(), pasta);
        QVERIFY(QFile::exists(raiz + QStringLiteral("TABELAS/kova.db")));
        QVERIFY(!Schema::tables().isEmpty());
        for (const TableDef& t : Schema::tables())
            QVERIFY2(Banco::existeTabela(Banco::principal(), t.name), qPrintable(t.name));
        // The reference tables of a new database get the rows shipped with the program.
        QVERIFY(valorUnico(QStringLiteral("SELECT COUNT(*) FROM ESTADOS")).toInt() > 0);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // A first start on a fresh work root: the rows shipped with the program let a
    // document of an accepted month be set up with no VRTE message.
    void primeiroInicioPreparaDocumento() {
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        Relogio::fixa(QDateTime(QDate(2010, 4, 5), QTime(10, 0)));
        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::Normal);
        const QString inscricao = QStringLiteral("081.234.56-7");
        executa(
            QStringLiteral("INSERT INTO SITCONTR (NRINSCEST, DSRAZAOSOC, CNPJ, TPMRESC) VALUES (?, ?, ?, ?)"),
            {inscricao, QStringLiteral("EMPRESA TESTE LTDA"), QStringLiteral("11.222.333/0001-81"),
             QStringLiteral("N")});
        modal.define([](QDialog& dlg) {
            auto& t = static_cast<TF_TipoDoc&>(dlg);
            dlg.show();
            dlg.activateWindow();
            if (!QTest::qWaitForWindowActive(&dlg)) qWarning("janela não ativa");
            t.me_Ref->setFocus();
            t.me_Ref->clear();
            t.me_Ref->setCursorPosition(0);
            QTest::keyClicks(t.me_Ref, QStringLiteral("032010"));
            t.rb_OriginalPrazo->click();
            t.BtnOk->click();
            const int r = dlg.result();
            dlg.hide();
            return r;
        });
        TF_TipoDoc d;
        QCOMPARE(d.Executa(inscricao), int(QDialog::Accepted));
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(d.CodigoAbertura, 1);
        QCOMPARE(d.Referencia(), QStringLiteral("03/2010"));
        Relogio::restaura();
    }

    // Every month the program accepts has a VRTE and every era its summary lines.
    void sementeCobreMesesAceitos() {
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::Normal);
        for (int ano = 2006; ano <= 2018; ++ano)
            for (int mes = 1; mes <= 12; ++mes)
                QVERIFY2(valorUnico(QStringLiteral("SELECT VLUFIR FROM UFIR WHERE AAMMREF = ?"),
                                    {QStringLiteral("%1%2").arg(ano).arg(mes, 2, 10, QLatin1Char('0'))})
                                 .toDouble() > 0,
                         qPrintable(QStringLiteral("%1/%2").arg(mes).arg(ano)));
        for (const char* dia : {"1997-01-01", "2002-12-01", "2003-06-01", "2004-01-01", "2018-12-01"})
            QVERIFY2(valorUnico(
                         QStringLiteral("SELECT COUNT(*) FROM DEFSCFOP WHERE TPCFOP = '1' AND DTINICIAL <= ? "
                                        "AND (DTFINAL >= ? OR DTFINAL IS NULL)"),
                         {QString::fromLatin1(dia), QString::fromLatin1(dia)})
                             .toInt() > 0,
                     dia);
    }

    void segundaInstanciaRecusadaSemAbrirNada() {
        RoteiroInstalado roteiro;
        Pastas::InicializaPastas(m_dir->path());
        QLockFile outra(Inicio::arquivoTrava());
        QVERIFY(outra.tryLock(0));
        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::OutraInstancia);
        QCOMPARE(roteiro->textos(),
                 QStringList{QStringLiteral("Já existe uma janela da KOVA sendo executada!")});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        QVERIFY(!Banco::principalAberto());
        QVERIFY(!inicio.principal());
        QVERIFY(!QFile::exists(Pastas::DirTabelas() + QStringLiteral("kova.db")));
    }

    void bancoInacessivelMostraMensagemETermina() {
        RoteiroInstalado roteiro;
        // A file where the data folder should be: the database cannot be opened.
        const QString falso = m_dir->path() + QStringLiteral("/arquivo");
        QFile f(falso);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        qputenv("KOVA_TABELAS", falso.toUtf8());
        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::ErroBancoDados);
        QCOMPARE(roteiro->textos(),
                 QStringList{QStringLiteral("Ocorreu um erro ao tentar abrir o banco de dados.")});
        QVERIFY(!inicio.principal());
        qunsetenv("KOVA_TABELAS");
    }

    // Whatever a crash left in "kova.lock" (nothing, garbage, the number of a
    // process that is gone or of one that is not a copy of the program), only a
    // running copy's lock stops the start.
    void travaDeixadaPorQuedaNaoImpede_data() {
        QTest::addColumn<QByteArray>("conteudo");
        QTest::newRow("vazia") << QByteArray();
        QTest::newRow("lixo") << QByteArray("\x01\xff\xfe lixo sem numero\n", 20);
        QTest::newRow("processo que terminou") << QByteArray("999999999\nhost\nkova\n");
        QTest::newRow("processo vivo sem trava")
            << QByteArray::number(qint64(QCoreApplication::applicationPid()));
    }
    void travaDeixadaPorQuedaNaoImpede() {
        QFETCH(QByteArray, conteudo);
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        QFile trava(m_dir->path() + QStringLiteral("/kova.lock"));
        QVERIFY(trava.open(QIODevice::WriteOnly));
        trava.write(conteudo);
        trava.close();
        {
            Inicio inicio;
            QCOMPARE(inicio.executa(), Inicio::Resultado::Normal);
            QVERIFY(roteiro->exibidas().isEmpty());
            // While this copy runs, a second one is refused.
            Inicio segunda;
            QCOMPARE(segunda.executa(), Inicio::Resultado::OutraInstancia);
        }
        Banco::fechaPrincipal();
        Inicio depois;
        QCOMPARE(depois.executa(), Inicio::Resultado::Normal);
    }

    // A copy killed while it holds the lock leaves a program that starts.
    void copiaMortaLiberaTrava() {
        if (QStandardPaths::findExecutable(QStringLiteral("python3")).isEmpty())
            QSKIP("python3 not installed");
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        Pastas::InicializaPastas(m_dir->path());
        // Another process takes the kernel lock, as a running copy does.
        QProcess outra;
        outra.start(QStringLiteral("python3"),
                    {QStringLiteral("-c"),
                     QStringLiteral("import fcntl,sys,time\nf=open(sys.argv[1],'a')\n"
                                    "fcntl.flock(f,fcntl.LOCK_EX)\nprint('pronto',flush=True)\n"
                                    "time.sleep(60)"),
                     Inicio::arquivoTrava()});
        QVERIFY(outra.waitForReadyRead(10000));
        {
            Inicio inicio;
            QCOMPARE(inicio.executa(), Inicio::Resultado::OutraInstancia);
        }
        outra.kill();
        QVERIFY(outra.waitForFinished(10000));
        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::Normal);
        QCOMPARE(roteiro->textos(),
                 QStringList{QStringLiteral("Já existe uma janela da KOVA sendo executada!")});
    }

    // What the start-up says, and how it ends, for each way the work root or the
    // data folder can be unusable.
    void mensagensDeInicio_data() {
        QTest::addColumn<QString>("preparo");
        QTest::addColumn<int>("resultado");
        QTest::addColumn<QString>("mensagem");
        const QString banco = QStringLiteral("Ocorreu um erro ao tentar abrir o banco de dados.");
        QTest::newRow("outra cópia") << QStringLiteral("trava") << int(Inicio::Resultado::OutraInstancia)
                                     << QStringLiteral("Já existe uma janela da KOVA sendo executada!");
        QTest::newRow("raiz é um arquivo")
            << QStringLiteral("raiz-arquivo") << int(Inicio::Resultado::ErroBancoDados) << banco;
        QTest::newRow("pasta de dados é um arquivo")
            << QStringLiteral("tabelas-arquivo") << int(Inicio::Resultado::ErroBancoDados) << banco;
        QTest::newRow("banco é uma pasta")
            << QStringLiteral("banco-pasta") << int(Inicio::Resultado::ErroBancoDados) << banco;
        QTest::newRow("banco ilegível")
            << QStringLiteral("banco-lixo") << int(Inicio::Resultado::ErroBancoDados) << banco;
        QTest::newRow("trava é uma pasta")
            << QStringLiteral("trava-pasta") << int(Inicio::Resultado::ErroBancoDados) << banco;
    }
    void mensagensDeInicio() {
        QFETCH(QString, preparo);
        QFETCH(int, resultado);
        QFETCH(QString, mensagem);
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        const QString raiz = m_dir->path() + QStringLiteral("/");
        std::unique_ptr<QLockFile> outra;
        auto arquivo = [](const QString& caminho, const QByteArray& dados) {
            QDir().mkpath(QFileInfo(caminho).absolutePath());
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(dados);
        };
        if (preparo == QLatin1String("trava")) {
            Pastas::InicializaPastas(m_dir->path());
            outra = std::make_unique<QLockFile>(Inicio::arquivoTrava());
            QVERIFY(outra->tryLock(0));
        } else if (preparo == QLatin1String("raiz-arquivo")) {
            arquivo(raiz + QStringLiteral("raiz"), "x");
            qputenv("KOVA_HOME", (raiz + QStringLiteral("raiz")).toUtf8());
        } else if (preparo == QLatin1String("tabelas-arquivo")) {
            arquivo(raiz + QStringLiteral("TABELAS"), "x");
        } else if (preparo == QLatin1String("banco-pasta")) {
            QVERIFY(QDir().mkpath(raiz + QStringLiteral("TABELAS/kova.db")));
        } else if (preparo == QLatin1String("banco-lixo")) {
            arquivo(raiz + QStringLiteral("TABELAS/kova.db"), QByteArray(8192, 'z'));
        } else if (preparo == QLatin1String("trava-pasta")) {
            QVERIFY(QDir().mkpath(raiz + QStringLiteral("kova.lock")));
        }
        Inicio inicio;
        QCOMPARE(int(inicio.executa()), resultado);
        QCOMPARE(roteiro->textos(), QStringList{mensagem});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        QVERIFY(!inicio.principal());
        QVERIFY(modal.classes.isEmpty());
        if (resultado == int(Inicio::Resultado::OutraInstancia)) QVERIFY(!Banco::principalAberto());
    }

    void atualizacaoPendenteIniciaAtualizadorETerminaAposExpurgo() {
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        GanchoModalTeste modal;
        // A first run builds the database; a producer note is then left for the purge.
        {
            Inicio primeira;
            QCOMPARE(primeira.executa(), Inicio::Resultado::Normal);
            executa(QStringLiteral("INSERT INTO PRODUTORRURAL (NRINSCEST, DTREF, NRNOTA) VALUES (?, ?, ?)"),
                    {QStringLiteral("1234567-89"), QStringLiteral("01/2007"), QStringLiteral("1")});
        }
        QFile marcador(Pastas::DirTemp() + QStringLiteral("arquivos.ini"));
        QVERIFY(marcador.open(QIODevice::WriteOnly));
        marcador.close();

        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::AtualizacaoPendente);
        QCOMPARE(lancador->iniciados.size(), 1);
        QVERIFY(lancador->iniciados.first().programa.endsWith(QStringLiteral("atualizar")));
        // The updater is told where the update waits and where the program lives.
        QCOMPARE(lancador->iniciados.first().argumentos,
                 (QStringList{Pastas::DirTemp(), Pastas::DirPrograma()}));
        QVERIFY(inicio.principal());
        QVERIFY(!inicio.principal()->isVisible());
        QCOMPARE(valorUnico(QStringLiteral("SELECT COUNT(*) FROM PRODUTORRURAL")).toInt(), 0);
        QVERIFY(modal.classes.isEmpty());
    }

    // An updater that cannot be started: the start goes on normally, says so, and sets
    // the update aside, so that the next start does not end again for it. What it
    // says follows the updater's journal: an update whose journal says "F" (and, with
    // "R", nothing but the marker beside it) is installed.
    void atualizadorQueNaoIniciaNaoImpedeOInicio_data() {
        QTest::addColumn<QByteArray>("diario");
        QTest::addColumn<bool>("aoLado"); // a file of a download beside the journal
        QTest::addColumn<bool>("instalada");
        QTest::newRow("sem diário") << QByteArray() << true << false;
        QTest::newRow("sem diário, nada ao lado") << QByteArray() << false << true;
        QTest::newRow("diário sem F") << QByteArray("A\tkova\n") << true << false;
        QTest::newRow("diário com F") << QByteArray("A\tkova\nF\n") << true << true;
        QTest::newRow("diário com F e R, nada ao lado") << QByteArray("A\tkova\nF\nR\n") << false << true;
        QTest::newRow("diário com F e R, um download ao lado")
            << QByteArray("A\tkova\nF\nR\n") << true << false;
    }
    void atualizadorQueNaoIniciaNaoImpedeOInicio() {
        QFETCH(QByteArray, diario);
        QFETCH(bool, aoLado);
        QFETCH(bool, instalada);
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        lancador->resultado = false;
        GanchoModalTeste modal;
        Pastas::InicializaPastas(m_dir->path());
        const auto grava = [](const QString& caminho, const QByteArray& dados) {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(dados);
        };
        grava(Pastas::DirTemp() + QStringLiteral("arquivos.ini"), "[Arquivos]\r\n");
        if (!diario.isEmpty()) grava(Pastas::DirTemp() + QStringLiteral("atualizar.diario"), diario);
        if (aoLado) grava(Pastas::DirTemp() + QStringLiteral("kova"), "programa novo");
        {
            Inicio inicio;
            QCOMPARE(inicio.executa(), Inicio::Resultado::Normal);
            QVERIFY(inicio.principal());
        }
        QCOMPARE(lancador->iniciados.size(), 1);
        const QString atualizador = lancador->iniciados.first().programa;
        QVERIFY(atualizador.endsWith(QStringLiteral("atualizar")));
        QStringList textos{QStringLiteral("Não foi possível iniciar o atualizador do programa:\r\r") +
                           QDir::toNativeSeparators(atualizador) +
                           (instalada
                                ? QStringLiteral("\r\rA atualização obtida já foi instalada; os arquivos "
                                                 "que ela deixou serão removidos na próxima atualização.")
                                : QStringLiteral("\r\rA atualização obtida não foi instalada."))};
        // A journal without "F" may leave the folder mixed: said too.
        if (diario == "A\tkova\n") textos << Inicio::MensagemAtualizacaoNaoDesfeita;
        QCOMPARE(roteiro->textos(), textos);
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        QVERIFY(!QFile::exists(Pastas::DirTemp() + QStringLiteral("arquivos.ini")));
        QVERIFY(!QFile::exists(Pastas::DirTemp() + QStringLiteral("arquivos.ini.falha")));
        if (!diario.isEmpty()) QVERIFY(QFile::exists(Pastas::DirTemp() + QStringLiteral("atualizar.diario")));
        if (diario == "A\tkova\n") return;

        Inicio seguinte;
        QCOMPARE(seguinte.executa(), Inicio::Resultado::Normal);
        QCOMPARE(lancador->iniciados.size(), 1);
        QCOMPARE(roteiro->textos().size(), 1);
    }

    // The updater refused or undid the update obtained and set its marker aside: the
    // next start says so once, with the reason the updater left or, when it could not
    // write one (a full disk), with what to check, and goes on; the start after it
    // says nothing more.
    void atualizacaoRecusadaDitaUmaVez_data() {
        QTest::addColumn<QByteArray>("motivo");
        QTest::addColumn<QString>("texto");
        QTest::newRow("com o motivo")
            << QByteArray("uma pasta ocupa o lugar do arquivo /programa/ação.dat")
            << QStringLiteral("uma pasta ocupa o lugar do arquivo /programa/ação.dat");
        QTest::newRow("sem motivo") << QByteArray()
                                    << QStringLiteral(
                                           "o atualizador não pôde registrar o motivo. Verifique se há "
                                           "espaço livre no disco e se a pasta do programa pode ser "
                                           "gravada, e obtenha a atualização novamente.");
    }
    void atualizacaoRecusadaDitaUmaVez() {
        QFETCH(QByteArray, motivo);
        QFETCH(QString, texto);
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        GanchoModalTeste modal;
        Pastas::InicializaPastas(m_dir->path());
        for (const auto& [nome, dados] :
             {std::pair{QStringLiteral("arquivos.ini.falha"), QByteArray("[Arquivos]\r\n")},
              std::pair{QStringLiteral("atualizar.motivo"), motivo}}) {
            if (dados.isEmpty()) continue;
            QFile f(Pastas::DirTemp() + nome);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(dados);
        }
        {
            Inicio inicio;
            QCOMPARE(inicio.executa(), Inicio::Resultado::Normal);
            QVERIFY(inicio.principal());
        }
        QVERIFY(lancador->iniciados.isEmpty());
        QCOMPARE(roteiro->textos(),
                 QStringList{QStringLiteral("A atualização obtida não foi instalada:\r\r") + texto});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Atenção!"));
        QCOMPARE(int(roteiro->exibidas().first().icone), int(Mensagens::Icone::Atencao));
        QVERIFY(modal.classes.isEmpty());

        Inicio seguinte;
        QCOMPARE(seguinte.executa(), Inicio::Resultado::Normal);
        QCOMPARE(roteiro->textos().size(), 1);
        QVERIFY(lancador->iniciados.isEmpty());
    }

    // The real message box of the start-up stands above the splash window, which stays
    // on top of every other window: the splash steps aside while the message is shown
    // and the message is seen whole.
    void mensagemDeInicioSobreAApresentacao() {
        LancadorInstalado lancador;
        lancador->resultado = false;
        GanchoModalTeste modal;
        auto anterior = Mensagens::instala(std::make_unique<MensagensCaixa>());
        Pastas::InicializaPastas(m_dir->path());
        QFile marcador(Pastas::DirTemp() + QStringLiteral("arquivos.ini"));
        QVERIFY(marcador.open(QIODevice::WriteOnly));
        marcador.close();
        QString texto;
        bool apresentacaoVisivel = true, houveApresentacao = false;
        {
            RespondeDialogoReal responde(true, [&](QDialog& d) {
                if (auto* caixa = qobject_cast<QMessageBox*>(&d)) texto = caixa->text();
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->objectName() == QLatin1String("F_Apresent")) {
                        houveApresentacao = true;
                        apresentacaoVisivel = w->isVisible();
                    }
            });
            Inicio inicio;
            QCOMPARE(inicio.executa(), Inicio::Resultado::Normal);
            QCOMPARE(responde.classes, QStringList{QStringLiteral("QMessageBox")});
        }
        Mensagens::instala(std::move(anterior));
        QVERIFY(texto.startsWith(QStringLiteral("Não foi possível iniciar o atualizador do programa:")));
        QVERIFY(houveApresentacao);
        QVERIFY(!apresentacaoVisivel);
    }

    // An update installed whose clean-up left a file set aside: its journal, marked
    // as naming only leftovers for the next update to clear, is no update half
    // installed, and the start says nothing of it.
    void atualizacaoInstaladaComRestosNadaDiz() {
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        GanchoModalTeste modal;
        Pastas::InicializaPastas(m_dir->path());
        QFile diario(Pastas::DirTemp() + QStringLiteral("atualizar.diario"));
        QVERIFY(diario.open(QIODevice::WriteOnly));
        diario.write("A\tkova\nN\tHelp/KOVA2005.HLP\nF\nR\n");
        diario.close();
        Inicio inicio;
        QCOMPARE(inicio.executa(), Inicio::Resultado::Normal);
        QVERIFY(inicio.principal());
        QVERIFY(lancador->iniciados.isEmpty());
        QCOMPARE(roteiro->textos(), QStringList());
        QVERIFY(diario.exists());
    }

    // The journal of an update that could be neither installed nor undone: every
    // start hands it to the updater, waits for it, and goes on; while it stands, every
    // start says so. A pending update goes to the updater instead, which undoes the
    // journal first.
    void atualizacaoNaoDesfeitaAvisaNoInicio_data() {
        QTest::addColumn<int>("caso");
        QTest::newRow("atualização falhou, o desfazer falha de novo") << 0;
        QTest::newRow("atualização falhou, desfeita no início") << 1;
        QTest::newRow("diário ilegível") << 2;
        QTest::newRow("nova atualização pendente") << 3;
    }
    void atualizacaoNaoDesfeitaAvisaNoInicio() {
        QFETCH(int, caso);
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        GanchoModalTeste modal;
        Pastas::InicializaPastas(m_dir->path());
        auto grava = [](const QString& caminho, const QByteArray& dados) {
            QFile f(caminho);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(dados);
        };
        const QString diario = Pastas::DirTemp() + QStringLiteral("atualizar.diario");
        // A journal that cannot be read (here, no file): the start cannot tell that it
        // says "F"; the updater is the one to look at it.
        if (caso == 2)
            QVERIFY(QDir().mkpath(diario));
        else
            grava(diario, "A\tkova\n");
        grava(Pastas::DirTemp() +
                  (caso == 3 ? QStringLiteral("arquivos.ini") : QStringLiteral("arquivos.ini.falha")),
              "[Arquivos]\r\n");
        // The updater run: it undoes the journal (case 1) or cannot (it stays).
        lancador->aoExecutar = [&](const LancadorRegistro::Chamada&) {
            if (caso == 1) QFile::remove(diario);
            return caso == 1 ? 0 : 1;
        };

        auto inicio = std::make_unique<Inicio>();
        if (caso == 3) {
            QCOMPARE(inicio->executa(), Inicio::Resultado::AtualizacaoPendente);
            QCOMPARE(lancador->iniciados.size(), 1);
            QVERIFY(lancador->executados.isEmpty());
            QVERIFY(roteiro->exibidas().isEmpty());
            return;
        }
        grava(Pastas::DirTemp() + QStringLiteral("atualizar.motivo"), "não foi possível restaurar kova");
        QCOMPARE(inicio->executa(), Inicio::Resultado::Normal);
        QVERIFY(lancador->iniciados.isEmpty());
        QCOMPARE(lancador->executados.size(), 1);
        QVERIFY(lancador->executados.first().programa.endsWith(QStringLiteral("atualizar")));
        QCOMPARE(lancador->executados.first().argumentos,
                 (QStringList{Pastas::DirTemp(), Pastas::DirPrograma()}));
        QStringList textos{
            QStringLiteral("A atualização obtida não foi instalada:\r\rnão foi possível restaurar kova")};
        if (caso != 1) textos << Inicio::MensagemAtualizacaoNaoDesfeita;
        QCOMPARE(roteiro->textos(), textos);
        QVERIFY(Inicio::MensagemAtualizacaoNaoDesfeita.startsWith(
            QStringLiteral("A última atualização do programa não foi concluída e não pôde ser desfeita")));
        QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Atenção!"));
        QCOMPARE(int(roteiro->exibidas().last().icone), int(Mensagens::Icone::Atencao));
        QVERIFY(inicio->principal());
        QVERIFY(modal.classes.isEmpty());
        // The refusal is said once; the folder that may mix two versions, every time,
        // after the updater had its try again.
        inicio.reset();
        Inicio seguinte;
        QCOMPARE(seguinte.executa(), Inicio::Resultado::Normal);
        QCOMPARE(lancador->executados.size(), caso == 1 ? 1 : 2);
        QCOMPARE(roteiro->textos().mid(textos.size()),
                 caso == 1 ? QStringList() : QStringList{Inicio::MensagemAtualizacaoNaoDesfeita});
    }
};

QTEST_MAIN(TestInicio)
#include "test_inicio.moc"
