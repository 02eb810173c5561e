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
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#ifndef KOVA_ATUALIZAR
#error "KOVA_ATUALIZAR must name the updater program"
#endif
#ifndef KOVA_FALHA_FSYNC
#error "KOVA_FALHA_FSYNC must name the library that makes a folder's sync fail"
#endif

// The updater stand-in, run as the start-up runs it: "atualizar <temp> <program>".
class TestAtualizador : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_temp;
    QString m_programa;

    static void grava(const QString& caminho, const QByteArray& dados) {
        QDir().mkpath(QFileInfo(caminho).absolutePath());
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QCOMPARE(f.write(dados), qint64(dados.size()));
    }
    // A file whose name is written as raw bytes (a name Qt could not write back).
    static void gravaBruto(const QString& pasta, const QByteArray& relativo, const QByteArray& dados) {
        const std::filesystem::path p(QFile::encodeName(pasta).toStdString() + relativo.toStdString());
        std::filesystem::create_directories(p.parent_path());
        std::ofstream f(p, std::ios::binary);
        f.write(dados.constData(), std::streamsize(dados.size()));
        QVERIFY(f.good());
    }
    static QByteArray le(const QString& caminho) {
        QFile f(caminho);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every entry under a folder: a folder maps to "<pasta>", a file to its bytes.
    static QMap<QString, QByteArray> retrato(const QString& pasta) {
        QMap<QString, QByteArray> r;
        QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            r.insert(QDir(pasta).relativeFilePath(p), QFileInfo(p).isDir() ? QByteArray("<pasta>") : le(p));
        }
        return r;
    }

    // Like retrato, but a fifo is never opened: it maps to "<fifo>".
    QMap<QString, QByteArray> retratoSemFila(QString pasta = QString()) const {
        if (pasta.isEmpty()) pasta = m_programa;
        QMap<QString, QByteArray> r;
        QDirIterator it(pasta, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            struct stat info {};
            if (::lstat(QFile::encodeName(p).constData(), &info) != 0) continue;
            r.insert(QDir(pasta).relativeFilePath(p), S_ISDIR(info.st_mode)    ? QByteArray("<pasta>")
                                                      : S_ISFIFO(info.st_mode) ? QByteArray("<fifo>")
                                                                               : le(p));
        }
        return r;
    }

    // Runs the updater; comoOutro runs it as the unprivileged user "nobody" (root
    // writes into read-only folders, so a read-only target needs another user).
    int executa(QString* saida = nullptr, bool comoOutro = false) {
        QProcess p;
        if (comoOutro)
            p.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QStringLiteral(KOVA_ATUALIZAR), m_temp, m_programa});
        else
            p.start(QStringLiteral(KOVA_ATUALIZAR), {m_temp, m_programa});
        if (!p.waitForFinished(30000)) return -1;
        if (saida) *saida = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // Runs the updater with more variables in its environment (a test hook); -1 when
    // it did not end by itself (killed by its hook).
    int executaCom(const QMap<QString, QString>& variaveis, QString* saida = nullptr) {
        QProcess p;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        for (auto it = variaveis.cbegin(); it != variaveis.cend(); ++it)
            ambiente.insert(it.key(), it.value());
        p.setProcessEnvironment(ambiente);
        p.start(QStringLiteral(KOVA_ATUALIZAR), {m_temp, m_programa});
        if (!p.waitForFinished(30000)) return -2;
        if (saida) *saida = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // The variables that load the module making one call fail (see falha_fsync.cpp).
    static QMap<QString, QString> comFalha(QMap<QString, QString> variaveis) {
        variaveis.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOVA_FALHA_FSYNC));
        variaveis.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0"));
        return variaveis;
    }

    // Killed right after its first rename, as a crash or a power cut would stop it.
    // The hook counts every rename, the failure marker's too: a run that refuses the
    // update dies once it has set the marker aside, or ends with 1 when it could not.
    void executaMortoApos1() {
        const int codigo = executaCom({{QStringLiteral("KOVA_ATUALIZAR_MATA_APOS"), QStringLiteral("1")}});
        QVERIFY2(codigo == -1 || codigo == 1, qPrintable(QString::number(codigo)));
    }

    // The reason a refused run keeps for the next start is the one it gave.
    static void confereMotivo(const QString& saida, const QByteArray& motivo) {
        QVERIFY(!motivo.isEmpty());
        QCOMPARE(QStringLiteral("atualização não instalada: ") + QString::fromUtf8(motivo) +
                     QLatin1Char('\n'),
                 saida);
    }

    // The update asked for again, as a new download leaves the marker (the reason the
    // refusal left was said and removed by the start, and would go with the download).
    void pedeDeNovo() {
        QFile::remove(m_temp + QStringLiteral("atualizar.motivo"));
        QVERIFY(QFile::rename(m_temp + QStringLiteral("arquivos.ini.falha"),
                              m_temp + QStringLiteral("arquivos.ini")));
    }

    // Opens the test folders to another user: everything readable, the temp folder
    // writable, the program folder read-only.
    void abreParaOutroUsuario() {
        const auto leitura = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                             QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        const auto escrita = leitura | QFile::WriteGroup | QFile::WriteOther;
        for (const QString& p : {m_dir->path(), m_dir->path() + QStringLiteral("/raiz")})
            QFile::setPermissions(p, leitura);
        QDirIterator it(m_dir->path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const bool naTemp = p.startsWith(m_temp) || p + QLatin1Char('/') == m_temp;
            if (QFileInfo(p).isDir())
                QFile::setPermissions(p, naTemp ? escrita : leitura);
            else
                QFile::setPermissions(p, QFileInfo(p).permissions() | QFile::ReadOther | QFile::ReadGroup);
        }
        QFile::setPermissions(m_programa, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    }

    // A pending update: the marker, a program file, a help file and a new sub-folder.
    void pendente() {
        grava(m_temp + QStringLiteral("arquivos.ini"), "[Arquivos]\r\nkova=1\r\n");
        grava(m_temp + QStringLiteral("kova"), "programa novo");
        grava(m_temp + QStringLiteral("Help/KOVA2005.HLP"), "ajuda nova");
        grava(m_temp + QStringLiteral("novo/sub/leia.txt"), "texto novo");
    }

    // The installed program.
    void instalado() {
        grava(m_programa + QStringLiteral("kova"), "programa antigo");
        QFile::setPermissions(m_programa + QStringLiteral("kova"), QFile::ReadOwner | QFile::WriteOwner |
                                                                       QFile::ExeOwner | QFile::ReadGroup |
                                                                       QFile::ExeGroup);
        grava(m_programa + QStringLiteral("Help/KOVA2005.HLP"), "ajuda antiga");
        grava(m_programa + QStringLiteral("outro.txt"), "fica como está");
    }

    // The real download window fetches an update of these files (and its marker) from
    // a local server into the temp folder, as the user's "Atualizar" does.
    void baixa(const QMap<QString, QByteArray>& arquivos) {
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
            QFAIL("zip não instalado (scripts/install-deps.sh)");
        Pastas::InicializaPastas(m_dir->path() + QStringLiteral("/raiz"));
        QCOMPARE(Pastas::DirTemp(), m_temp);
        QTemporaryDir remota;
        {
            QTemporaryDir origem;
            QStringList nomes{QStringLiteral("arquivos.ini")};
            grava(origem.filePath(QStringLiteral("arquivos.ini")), "[Arquivos]\r\n");
            for (auto it = arquivos.cbegin(); it != arquivos.cend(); ++it) {
                grava(origem.filePath(it.key()), it.value());
                nomes << it.key();
            }
            QProcess zip;
            zip.setWorkingDirectory(origem.path());
            zip.start(QStringLiteral("zip"),
                      QStringList{QStringLiteral("-q"), remota.filePath(QStringLiteral("novo.zip"))} + nomes);
            QVERIFY(zip.waitForFinished(30000) && zip.exitCode() == 0);
        }
        const int instalada = ObtemVersaoPrograma(QCoreApplication::applicationFilePath());
        grava(remota.filePath(QStringLiteral("atualizaapp_kova.ini")),
              QStringLiteral("[kova]\r\nversaoatualizavel=%1\r\natualizacaopara=%2\r\narquivo=novo.zip\r\n")
                  .arg(instalada - 1)
                  .arg(instalada + 1)
                  .toLatin1());
        ServidorFtpTeste servidor(remota.path());
        QVERIFY2(servidor.ativo(), qPrintable(servidor.erro()));
        Configuracao = TConfiguracao();
        Configuracao.ServidorAtualizacao = QStringLiteral("127.0.0.1");
        Configuracao.PortaFtp = servidor.porta();
        Configuracao.FtpPassivo = true;
        Configuracao.TimeOutAtualiza = 10;
        {
            RoteiroInstalado roteiro;
            TF_AtualizaVersao janela;
            janela.show();
            QTest::mouseClick(janela.btn_atualizar, Qt::LeftButton);
            QVERIFY2(roteiro->ultimo().startsWith(QStringLiteral("Os arquivos de atualização foram obtidos")),
                     qPrintable(roteiro->ultimo()));
        }
        Configuracao = TConfiguracao();
    }

    // Runs the updater under strace, whose options make the calls they name fail
    // (e.g. {"-P", path, "-e", "inject=read:error=EIO"}: only the calls on that path
    // are traced, so only they can be made to fail); `ambiente` goes to the updater
    // alone. strace's own output goes nowhere.
    int executaSobStrace(const QStringList& opcoes, QString* saida = nullptr,
                         const QMap<QString, QString>& ambiente = {}) {
        const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
        if (strace.isEmpty()) return -3;
        QStringList argumentos{QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"),
                               QStringLiteral("/dev/null")};
        for (auto it = ambiente.cbegin(); it != ambiente.cend(); ++it)
            argumentos << QStringLiteral("-E") << it.key() + QLatin1Char('=') + it.value();
        argumentos << opcoes << QStringLiteral("--") << QStringLiteral(KOVA_ATUALIZAR) << m_temp
                   << m_programa;
        QProcess p;
        p.start(strace, argumentos);
        if (!p.waitForFinished(30000)) return -2;
        if (saida) *saida = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }

    // A refusal as the next start sees it: the marker set aside, a reason kept.
    bool recusada() const {
        return QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini.falha")) ||
               QFileInfo::exists(m_temp + QStringLiteral("atualizar.motivo"));
    }

private slots:
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_temp = m_dir->path() + QStringLiteral("/raiz/temp/");
        m_programa = m_dir->path() + QStringLiteral("/programa/");
        QVERIFY(QDir().mkpath(m_temp));
        QVERIFY(QDir().mkpath(m_programa));
    }

    void cleanup() {
        // A folder made read-only by a test must be removable again.
        QFile::setPermissions(m_programa, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Names that are not UTF-8 go by their bytes.
        std::error_code erro;
        std::filesystem::remove_all(QFile::encodeName(m_dir->path()).toStdString(), erro);
        m_dir.reset();
    }

    void instalaEEsvaziaATemp() {
        pendente();
        instalado();
        QString saida;
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QCOMPARE(le(m_programa + QStringLiteral("Help/KOVA2005.HLP")), QByteArray("ajuda nova"));
        QCOMPARE(le(m_programa + QStringLiteral("novo/sub/leia.txt")), QByteArray("texto novo"));
        QCOMPARE(le(m_programa + QStringLiteral("outro.txt")), QByteArray("fica como está"));
        // The marker is not installed; the replaced program keeps its execute bit.
        QVERIFY(!QFileInfo::exists(m_programa + QStringLiteral("arquivos.ini")));
        QVERIFY(QFileInfo(m_programa + QStringLiteral("kova")).isExecutable());
        QCOMPARE(retrato(m_programa).keys(),
                 (QStringList{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP"),
                              QStringLiteral("kova"), QStringLiteral("novo"), QStringLiteral("novo/sub"),
                              QStringLiteral("novo/sub/leia.txt"), QStringLiteral("outro.txt")}));
        QVERIFY2(retrato(m_temp).isEmpty(), qPrintable(retrato(m_temp).keys().join(QLatin1Char(' '))));
    }

    void naoInstalaNadaQuandoFalha_data() {
        QTest::addColumn<int>("caso");
        QTest::newRow("pasta no lugar do último arquivo") << 0;
        QTest::newRow("arquivo no lugar de uma pasta") << 1;
        QTest::newRow("pasta do programa somente leitura") << 2;
    }

    void naoInstalaNadaQuandoFalha() {
        QFETCH(int, caso);
        pendente();
        instalado();
        switch (caso) {
        case 0:
            // Sorted last, so every other file is already in place when it fails.
            grava(m_temp + QStringLiteral("zz_final.dat"), "novo");
            QVERIFY(QDir().mkpath(m_programa + QStringLiteral("zz_final.dat/dentro")));
            break;
        case 1:
            grava(m_programa + QStringLiteral("novo"), "um arquivo chamado novo");
            break;
        case 2:
            abreParaOutroUsuario();
            break;
        }
        const auto programaAntes = retrato(m_programa);
        auto tempAntes = retrato(m_temp);
        QString saida;
        QVERIFY(executa(&saida, caso == 2 && geteuid() == 0) > 0);
        QVERIFY(!saida.isEmpty());
        QCOMPARE(retrato(m_programa), programaAntes);
        // The marker is set aside, so the next start runs the program, and the reason
        // is kept for it to say; the rest stays.
        tempAntes.insert(QStringLiteral("arquivos.ini.falha"),
                         tempAntes.take(QStringLiteral("arquivos.ini")));
        auto tempDepois = retrato(m_temp);
        confereMotivo(saida, tempDepois.take(QStringLiteral("atualizar.motivo")));
        QCOMPARE(tempDepois, tempAntes);
    }

    // The updater killed right after each of its renames (the program file among
    // them): every file of the program folder is there, old or new, and the next run
    // ends all new with nothing set aside left behind.
    void mortoEmCadaTrocaNaoPerdeArquivo_data() {
        QTest::addColumn<int>("troca");
        for (int n = 1; n <= 3; ++n)
            QTest::addRow("após a troca %d", n) << n;
    }

    void mortoEmCadaTrocaNaoPerdeArquivo() {
        QFETCH(int, troca);
        pendente();
        instalado();
        const QMap<QString, QByteArray> antes = retrato(m_programa);
        {
            QProcess p;
            QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
            ambiente.insert(QStringLiteral("KOVA_ATUALIZAR_MATA_APOS"), QString::number(troca));
            p.setProcessEnvironment(ambiente);
            p.start(QStringLiteral(KOVA_ATUALIZAR), {m_temp, m_programa});
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        }
        const QMap<QString, QByteArray> morto = retrato(m_programa);
        for (auto it = antes.cbegin(); it != antes.cend(); ++it) {
            QVERIFY2(morto.contains(it.key()), qPrintable(it.key()));
            if (it.value() != "<pasta>")
                QVERIFY2(morto.value(it.key()) == it.value() ||
                             morto.value(it.key()) == le(m_temp + it.key()),
                         qPrintable(it.key()));
        }
        QVERIFY(QFileInfo(m_programa + QStringLiteral("kova")).isExecutable());

        QCOMPARE(executa(), 0);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QCOMPARE(le(m_programa + QStringLiteral("Help/KOVA2005.HLP")), QByteArray("ajuda nova"));
        QCOMPARE(le(m_programa + QStringLiteral("novo/sub/leia.txt")), QByteArray("texto novo"));
        QCOMPARE(le(m_programa + QStringLiteral("outro.txt")), QByteArray("fica como está"));
        QCOMPARE(retrato(m_programa).keys(),
                 (QStringList{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP"),
                              QStringLiteral("kova"), QStringLiteral("novo"), QStringLiteral("novo/sub"),
                              QStringLiteral("novo/sub/leia.txt"), QStringLiteral("outro.txt")}));
        QVERIFY(retrato(m_temp).isEmpty());
    }

    // What a run killed between two of its steps leaves, built by hand (a kill
    // between the second link that sets the old file aside and the rename of the
    // new one leaves two names of one file): the next run ends with the update in
    // place and nothing of the updater's left, and a later update of the same file
    // installs too.
    void mortoEntreDoisPassosTerminaInstalado_data() {
        QTest::addColumn<int>("estado");
        QTest::newRow("cópia nova feita, nada posto de lado") << 0;
        QTest::newRow("antigo ligado, novo por trocar") << 1;
        QTest::newRow("cópia do antigo pela metade") << 2;
        QTest::newRow("cópia do antigo posta de lado") << 3;
        QTest::newRow("novo no lugar, antigo de lado") << 4;
        QTest::newRow("arquivo acrescentado no lugar") << 5;
        QTest::newRow("diário concluído, antigo de lado") << 6;
        QTest::newRow("diário concluído, temp esvaziada") << 7;
        QTest::newRow("só o marcador ficou") << 8;
    }

    void mortoEntreDoisPassosTerminaInstalado() {
        QFETCH(int, estado);
        const QString a = m_programa + QStringLiteral("a.dat");
        grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
        if (estado < 7) {
            grava(m_temp + QStringLiteral("a.dat"), "novo");
            grava(m_temp + QStringLiteral("b.dat"), "acrescentado");
        }
        grava(a, estado >= 4 && estado != 5 ? "novo" : "antigo");
        if (estado < 4 || estado == 5) grava(a + QStringLiteral(".atualizar-novo"), "novo");
        if (estado == 1)
            QCOMPARE(::link(QFile::encodeName(a).constData(),
                            QFile::encodeName(a + QStringLiteral(".atualizar-antigo")).constData()),
                     0);
        if (estado == 2) grava(a + QStringLiteral(".atualizar-copia"), "ant");
        if (estado == 3 || estado == 4 || estado == 6)
            grava(a + QStringLiteral(".atualizar-antigo"), "antigo");
        if (estado >= 5) grava(m_programa + QStringLiteral("b.dat"), "acrescentado");
        if (estado < 8)
            grava(m_temp + QStringLiteral("atualizar.diario"),
                  QByteArray("A\ta.dat\nN\tb.dat\n") + (estado >= 6 ? "F\n" : ""));

        QString saida;
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(retrato(m_programa), (QMap<QString, QByteArray>{{QStringLiteral("a.dat"), "novo"},
                                                                 {QStringLiteral("b.dat"), "acrescentado"}}));
        QVERIFY2(retrato(m_temp).isEmpty(), qPrintable(retrato(m_temp).keys().join(QLatin1Char(' '))));

        grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
        grava(m_temp + QStringLiteral("a.dat"), "mais novo");
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(retrato(m_programa), (QMap<QString, QByteArray>{{QStringLiteral("a.dat"), "mais novo"},
                                                                 {QStringLiteral("b.dat"), "acrescentado"}}));
        QVERIFY(retrato(m_temp).isEmpty());
    }

    // A run killed once its journal says the update is complete: the next one only
    // finishes off, never installs the update a second time (its file, of the
    // longest name the updater takes, keeps the very file the killed run put there).
    void concluidaSoTermina() {
        const QString longo(238, QLatin1Char('x'));
        grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
        grava(m_temp + longo, "novo");
        // Its rename is the first, the journal's "F" the second.
        QCOMPARE(executaCom({{QStringLiteral("KOVA_ATUALIZAR_MATA_APOS"), QStringLiteral("2")}}), -1);
        QVERIFY(le(m_temp + QStringLiteral("atualizar.diario")).endsWith("\nF\n"));
        const auto inode = [&] {
            struct stat info {};
            return ::lstat(QFile::encodeName(m_programa + longo).constData(), &info) == 0 ? info.st_ino : 0;
        };
        const auto instalado = inode();
        QVERIFY(instalado != 0);

        QString saida;
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(saida, QString());
        QCOMPARE(retrato(m_programa), (QMap<QString, QByteArray>{{longo, "novo"}}));
        QCOMPARE(inode(), instalado);
        QVERIFY2(retrato(m_temp).isEmpty(), qPrintable(retrato(m_temp).keys().join(QLatin1Char(' '))));
    }

    // Runs killed part-way (after some files were replaced, while putting back what
    // a killed run left, while undoing their own work), then a run that fails: a
    // folder stands where the update has a file. The program folder is the old one
    // byte for byte, whatever the killed runs had replaced; once the folder is gone,
    // a run installs everything.
    void mortoEDepoisFalhaVoltaAoAntigo_data() {
        QTest::addColumn<QList<int>>("mortes"); // per killed run, the rename it dies after
        QTest::newRow("morto após a 1ª troca") << QList<int>{1};
        QTest::newRow("morto após a 2ª troca") << QList<int>{2};
        QTest::newRow("morto após a 3ª troca") << QList<int>{3};
        QTest::newRow("morto de novo ao recuperar") << QList<int>{3, 1};
        QTest::newRow("morto de novo ao instalar") << QList<int>{2, 4};
        QTest::newRow("morto de novo ao desfazer") << QList<int>{3, 6};
        QTest::newRow("três mortes") << QList<int>{1, 3, 2};
    }

    void mortoEDepoisFalhaVoltaAoAntigo() {
        QFETCH(QList<int>, mortes);
        pendente();
        instalado();
        // Sorted last, so the other files are replaced before the run reaches it.
        grava(m_temp + QStringLiteral("zz_final.dat"), "novo");
        QVERIFY(QDir().mkpath(m_programa + QStringLiteral("zz_final.dat/dentro")));
        const QMap<QString, QByteArray> antes = retrato(m_programa);
        auto tempAntes = retrato(m_temp);

        for (const int troca : mortes) {
            QProcess p;
            QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
            ambiente.insert(QStringLiteral("KOVA_ATUALIZAR_MATA_APOS"), QString::number(troca));
            p.setProcessEnvironment(ambiente);
            p.start(QStringLiteral(KOVA_ATUALIZAR), {m_temp, m_programa});
            QVERIFY(p.waitForFinished(30000));
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        }
        // The first kill came after a file was replaced.
        QVERIFY(retrato(m_programa) != antes);

        QString saida;
        QCOMPARE(executa(&saida), 1);
        QVERIFY(saida.contains(QStringLiteral("zz_final.dat")));
        QCOMPARE(retrato(m_programa), antes);
        QVERIFY(QFileInfo(m_programa + QStringLiteral("kova")).isExecutable());
        tempAntes.insert(QStringLiteral("arquivos.ini.falha"),
                         tempAntes.take(QStringLiteral("arquivos.ini")));
        auto tempDepois = retrato(m_temp);
        confereMotivo(saida, tempDepois.take(QStringLiteral("atualizar.motivo")));
        QCOMPARE(tempDepois, tempAntes);
        QVERIFY(QFile::remove(m_temp + QStringLiteral("atualizar.motivo")));

        // The obstacle goes and the update is asked for again.
        QVERIFY(QDir(m_programa + QStringLiteral("zz_final.dat")).removeRecursively());
        QVERIFY(QFile::rename(m_temp + QStringLiteral("arquivos.ini.falha"),
                              m_temp + QStringLiteral("arquivos.ini")));
        QCOMPARE(executa(), 0);
        for (const QString& rel : {QStringLiteral("kova"), QStringLiteral("Help/KOVA2005.HLP"),
                                   QStringLiteral("novo/sub/leia.txt"), QStringLiteral("zz_final.dat")})
            QCOMPARE(le(m_programa + rel), tempAntes.value(rel));
        QCOMPARE(le(m_programa + QStringLiteral("outro.txt")), QByteArray("fica como está"));
        QCOMPARE(retrato(m_programa).keys(),
                 (QStringList{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP"),
                              QStringLiteral("kova"), QStringLiteral("novo"), QStringLiteral("novo/sub"),
                              QStringLiteral("novo/sub/leia.txt"), QStringLiteral("outro.txt"),
                              QStringLiteral("zz_final.dat")}));
        QVERIFY(retrato(m_temp).isEmpty());
    }

    // A journal is taken only as plain paths inside the program folder: one that
    // leads out (by "..", an absolute path, a link) or does not read is refused
    // before anything is done, its first, harmless line included; what lies beside
    // the program folder stays, and so does the journal.
    void diarioQueSaiDaPastaERecusado_data() {
        QTest::addColumn<QByteArray>("linha");
        QTest::newRow("apaga acima") << QByteArray("N\t../fora.txt");
        QTest::newRow("restaura acima") << QByteArray("A\t../fora.txt");
        QTest::newRow("remove pasta acima") << QByteArray("P\t../vazia");
        QTest::newRow("caminho absoluto") << QByteArray("N\t@/fora.txt");
        QTest::newRow("por um link") << QByteArray("N\tligacao/fora.txt");
        QTest::newRow("por um link no caminho") << QByteArray("N\tligacao/sub/../fora.txt");
        QTest::newRow("tipo desconhecido") << QByteArray("X\tkova");
        QTest::newRow("sem caminho") << QByteArray("N\t");
        QTest::newRow("texto ilegível") << QByteArray("N\tkova\xff");
    }

    void diarioQueSaiDaPastaERecusado() {
        QFETCH(QByteArray, linha);
        pendente();
        instalado();
        const QString fora = m_dir->path() + QStringLiteral("/");
        grava(fora + QStringLiteral("fora.txt"), "ao lado do programa");
        grava(fora + QStringLiteral("fora.txt.atualizar-antigo"), "posto por cima");
        grava(fora + QStringLiteral("ligado/fora.txt"), "por trás do link");
        QVERIFY(QDir().mkpath(fora + QStringLiteral("ligado/sub")));
        QVERIFY(QDir().mkpath(fora + QStringLiteral("vazia")));
        QVERIFY(QFile::link(fora + QStringLiteral("ligado"), m_programa + QStringLiteral("ligacao")));
        linha.replace("@", QFile::encodeName(m_dir->path()));
        // The first line alone would remove a file of the program folder.
        grava(m_temp + QStringLiteral("atualizar.diario"), "N\toutro.txt\n" + linha + "\n");
        auto antes = retrato(m_dir->path());

        QString saida;
        QCOMPARE(executa(&saida), 1);
        QVERIFY(saida.contains(QStringLiteral("diário")));
        antes.insert(QStringLiteral("raiz/temp/arquivos.ini.falha"),
                     antes.take(QStringLiteral("raiz/temp/arquivos.ini")));
        auto depois = retrato(m_dir->path());
        confereMotivo(saida, depois.take(QStringLiteral("raiz/temp/atualizar.motivo")));
        QCOMPARE(depois, antes);
        QVERIFY(QFileInfo::exists(fora + QStringLiteral("vazia")));
    }

    // While one updater runs, a second one started by a second start of the program
    // exits at once and changes nothing; the first then completes the update.
    void segundoAtualizadorNaoMexeEmNada() {
        pendente();
        instalado();
        QProcess primeiro;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("KOVA_ATUALIZAR_PARA_APOS"), QStringLiteral("1"));
        primeiro.setProcessEnvironment(ambiente);
        primeiro.start(QStringLiteral(KOVA_ATUALIZAR), {m_temp, m_programa});
        QVERIFY(primeiro.waitForStarted());
        // Stopped right after its first file was put in place.
        const QString estado = QStringLiteral("/proc/%1/stat").arg(primeiro.processId());
        QTRY_VERIFY_WITH_TIMEOUT(le(estado).split(')').value(1).trimmed().startsWith('T'), 30000);
        const auto antes = retrato(m_dir->path());
        QVERIFY(antes.contains(QStringLiteral("raiz/temp/atualizar.diario")));

        QString saida;
        QCOMPARE(executa(&saida), 3);
        QVERIFY2(saida.contains(QStringLiteral("em andamento")), qPrintable(saida));
        QCOMPARE(retrato(m_dir->path()), antes);

        ::kill(pid_t(primeiro.processId()), SIGCONT);
        QVERIFY(primeiro.waitForFinished(30000));
        QCOMPARE(primeiro.exitStatus(), QProcess::NormalExit);
        QCOMPARE(primeiro.exitCode(), 0);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QCOMPARE(le(m_programa + QStringLiteral("Help/KOVA2005.HLP")), QByteArray("ajuda nova"));
        QCOMPARE(le(m_programa + QStringLiteral("novo/sub/leia.txt")), QByteArray("texto novo"));
        QVERIFY(retrato(m_temp).isEmpty());
    }

    // An update that could not be undone (the old program cannot be put back: a
    // folder stands in its place) keeps its journal through the next download; the
    // next run first puts the old program back, then installs the new update.
    void desfazerQueFalhaSobreviveAoDownload() {
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty())
            QFAIL("zip não instalado (scripts/install-deps.sh)");
        instalado();
        // What a run left when it was killed after replacing the program.
        QVERIFY(QFile::rename(m_programa + QStringLiteral("kova"),
                              m_programa + QStringLiteral("kova.atualizar-antigo")));
        QVERIFY(QDir().mkpath(m_programa + QStringLiteral("kova/no caminho")));
        grava(m_programa + QStringLiteral("acrescentado.txt"), "da atualização desfeita");
        const QByteArray diario = "A\tkova\nN\tacrescentado.txt\n";
        grava(m_temp + QStringLiteral("atualizar.diario"), diario);
        grava(m_temp + QStringLiteral("arquivos.ini"), "[Arquivos]\r\n");

        QString saida;
        QCOMPARE(executa(&saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("restaurar")), qPrintable(saida));
        QCOMPARE(le(m_temp + QStringLiteral("atualizar.diario")), diario);
        QVERIFY(QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini.falha")));
        QCOMPARE(le(m_programa + QStringLiteral("kova.atualizar-antigo")), QByteArray("programa antigo"));

        // The user downloads the update again.
        baixa({{QStringLiteral("Help/KOVA2005.HLP"), "ajuda nova"}});
        QCOMPARE(le(m_temp + QStringLiteral("atualizar.diario")), diario);
        QVERIFY(QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini")));
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini.falha")));

        // The obstacle goes; the next run puts the old program back first.
        QVERIFY(QDir(m_programa + QStringLiteral("kova")).removeRecursively());
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa antigo"));
        QVERIFY(QFileInfo(m_programa + QStringLiteral("kova")).isExecutable());
        QCOMPARE(le(m_programa + QStringLiteral("Help/KOVA2005.HLP")), QByteArray("ajuda nova"));
        QCOMPARE(retrato(m_programa).keys(),
                 (QStringList{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP"),
                              QStringLiteral("kova"), QStringLiteral("outro.txt")}));
        QVERIFY(retrato(m_temp).isEmpty());
    }

    // A name in the pending update that its journal could not hold as one line (a
    // control character, bytes that are not UTF-8): "x\nN\toutro.txt" would read as
    // two lines, and the recovery after a kill would delete "outro.txt", a program
    // file the update never named. The run is refused before its first change: killed
    // after its first rename, then run again, nothing has changed and no journal was
    // written.
    void nomeQueNaoCabeNumaLinhaERecusado_data() {
        QTest::addColumn<QByteArray>("nome"); // the bytes of its name under the temp folder
        QTest::newRow("quebra de linha") << QByteArray("x\nN\toutro.txt");
        QTest::newRow("retorno de carro") << QByteArray("x\rN\toutro.txt");
        QTest::newRow("tabulação") << QByteArray("x\toutro.txt");
        QTest::newRow("DEL") << QByteArray("x\x7fy.txt");
        QTest::newRow("pasta com controle") << QByteArray("pasta\x01/leia.txt");
        QTest::newRow("UTF-8 inválido") << QByteArray("kova\xff.txt");
    }

    void nomeQueNaoCabeNumaLinhaERecusado() {
        QFETCH(QByteArray, nome);
        pendente();
        instalado();
        gravaBruto(m_temp, nome, "do pacote");
        const auto antes = retrato(m_programa);

        executaMortoApos1();
        QCOMPARE(retrato(m_programa), antes);
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("atualizar.diario")));

        pedeDeNovo();
        QString saida;
        QCOMPARE(executa(&saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("nome inválido")), qPrintable(saida));
        QCOMPARE(retrato(m_programa), antes);
        QCOMPARE(le(m_programa + QStringLiteral("outro.txt")), QByteArray("fica como está"));
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("atualizar.diario")));
    }

    // A sub-folder of the program that is a link out of it (Help -> ../compartilhada,
    // as packaging makes it): the update would write through it, and its recovery
    // would then refuse its own journal for good. It is refused whole before its first
    // change, with a message naming the path; killed after its first file and run
    // again, nothing changes, outside or inside.
    void pastaLigadaParaForaERecusada() {
        pendente();
        instalado();
        const QString fora = m_dir->path() + QStringLiteral("/compartilhada");
        QVERIFY(QDir().rename(m_programa + QStringLiteral("Help"), fora));
        QVERIFY(QFile::link(QStringLiteral("../compartilhada"), m_programa + QStringLiteral("Help")));
        const auto programaAntes = retrato(m_programa);
        const auto foraAntes = retrato(fora);

        executaMortoApos1();
        QCOMPARE(retrato(m_programa), programaAntes);
        QCOMPARE(retrato(fora), foraAntes);
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("atualizar.diario")));

        pedeDeNovo();
        QString saida;
        QCOMPARE(executa(&saida), 1);
        QVERIFY2(saida.contains(m_programa + QStringLiteral("Help/KOVA2005.HLP")), qPrintable(saida));
        QCOMPARE(retrato(m_programa), programaAntes);
        QCOMPARE(retrato(fora), foraAntes);
        QCOMPARE(le(fora + QStringLiteral("/KOVA2005.HLP")), QByteArray("ajuda antiga"));
    }

    // A set-aside entry that is a link to a folder, planted in the program folder: the
    // journal "A sub" then "N sub/vitima.txt" would put the link back as "sub" and
    // then delete what lies behind it. A link set aside is put back only while it
    // leads to a file inside the program folder, and every step checks its own path
    // when it acts: nothing behind the link goes, and the journal stays.
    void ligacaoGuardadaNaoERestaurada_data() {
        QTest::addColumn<bool>("paraFora");
        QTest::newRow("para uma pasta fora do programa") << true;
        QTest::newRow("para uma pasta do programa") << false;
    }

    void ligacaoGuardadaNaoERestaurada() {
        QFETCH(bool, paraFora);
        pendente();
        instalado();
        const QString pasta =
            paraFora ? m_dir->path() + QStringLiteral("/fora") : m_programa + QStringLiteral("dentro");
        grava(pasta + QStringLiteral("/vitima.txt"), "não é da atualização");
        QVERIFY(QFile::link(pasta, m_programa + QStringLiteral("sub.atualizar-antigo")));
        const QByteArray diario = "A\tsub\nN\tsub/vitima.txt\n";
        grava(m_temp + QStringLiteral("atualizar.diario"), diario);

        QString saida;
        QCOMPARE(executa(&saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("sub.atualizar-antigo")), qPrintable(saida));
        QCOMPARE(le(pasta + QStringLiteral("/vitima.txt")), QByteArray("não é da atualização"));
        QVERIFY(!QFileInfo(m_programa + QStringLiteral("sub")).isSymLink());
        QVERIFY(!QFileInfo::exists(m_programa + QStringLiteral("sub")));
        QCOMPARE(le(m_temp + QStringLiteral("atualizar.diario")), diario);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa antigo"));
    }

    // A program file that is a link to a file inside the program folder is set aside
    // as a link and put back as one: killed after replacing it, then failing on a
    // folder in a file's place, the run leaves the link as it was.
    void ligacaoDoProgramaVoltaComoEstava() {
        pendente();
        instalado();
        QVERIFY(QFile::rename(m_programa + QStringLiteral("kova"), m_programa + QStringLiteral("kova.bin")));
        QVERIFY(QFile::link(QStringLiteral("kova.bin"), m_programa + QStringLiteral("kova")));
        grava(m_temp + QStringLiteral("zz_final.dat"), "novo");
        QVERIFY(QDir().mkpath(m_programa + QStringLiteral("zz_final.dat/dentro")));
        const auto antes = retrato(m_programa);

        // Help/KOVA2005.HLP is the first rename, kova the second.
        QCOMPARE(executaCom({{QStringLiteral("KOVA_ATUALIZAR_MATA_APOS"), QStringLiteral("2")}}), -1);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QString saida;
        QCOMPARE(executa(&saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("zz_final.dat")), qPrintable(saida));
        QCOMPARE(retrato(m_programa), antes);
        QCOMPARE(QFileInfo(m_programa + QStringLiteral("kova")).symLinkTarget(),
                 QFileInfo(m_programa + QStringLiteral("kova.bin")).absoluteFilePath());

        QVERIFY(QDir(m_programa + QStringLiteral("zz_final.dat")).removeRecursively());
        pedeDeNovo();
        QCOMPARE(executa(), 0);
        QVERIFY(!QFileInfo(m_programa + QStringLiteral("kova")).isSymLink());
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QCOMPARE(le(m_programa + QStringLiteral("kova.bin")), QByteArray("programa antigo"));
    }

    // The sync of the folder a file was renamed into fails (a disk error): the rename
    // was done, so the file is installed, and the undo puts the old one back instead
    // of removing its only copy. The folder ends wholly old; once the disk takes the
    // syncs again, the next run ends it wholly new.
    void sincronizacaoQueFalhaNaoPerdeOAntigo_data() {
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<QString>("pasta");
        QTest::newRow("na pasta do programa") << QStringLiteral("a.txt") << QString();
        QTest::newRow("numa sub-pasta") << QStringLiteral("Help/KOVA2005.HLP") << QStringLiteral("Help");
    }

    void sincronizacaoQueFalhaNaoPerdeOAntigo() {
        QFETCH(QString, arquivo);
        QFETCH(QString, pasta);
        instalado();
        grava(m_programa + QStringLiteral("a.txt"), "a antigo");
        grava(m_temp + QStringLiteral("arquivos.ini"), "[Arquivos]\r\n");
        grava(m_temp + QStringLiteral("kova"), "programa novo");
        grava(m_temp + arquivo, "arquivo novo");
        const auto antes = retrato(m_programa);

        QString saida;
        const int codigo = executaCom(
            {{QStringLiteral("LD_PRELOAD"), QStringLiteral(KOVA_FALHA_FSYNC)},
             {QStringLiteral("ASAN_OPTIONS"), QStringLiteral("verify_asan_link_order=0")},
             {QStringLiteral("KOVA_TESTE_FSYNC_FALHA"), QFileInfo(m_programa + pasta).canonicalFilePath()}},
            &saida);
        QCOMPARE(codigo, 1);
        QVERIFY2(saida.contains(m_programa + arquivo), qPrintable(saida));
        QCOMPARE(retrato(m_programa), antes);
        QVERIFY(QFileInfo(m_programa + QStringLiteral("kova")).isExecutable());

        pedeDeNovo();
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QCOMPARE(le(m_programa + arquivo), QByteArray("arquivo novo"));
        QCOMPARE(le(m_programa + QStringLiteral("outro.txt")), QByteArray("fica como está"));
        QVERIFY(retrato(m_temp).isEmpty());
    }

    // A marker that is a folder could never be removed once the update is in, and
    // every start would hand over to the updater again: it is set aside, nothing is
    // installed, the run does not end with 0, and the reason is kept.
    void marcadorQueNaoEArquivoEPostoDeLado() {
        pendente();
        instalado();
        QVERIFY(QFile::remove(m_temp + QStringLiteral("arquivos.ini")));
        grava(m_temp + QStringLiteral("arquivos.ini/x"), "dentro do marcador");
        const auto antes = retrato(m_programa);

        QString saida;
        QCOMPARE(executa(&saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("o marcador da atualização não é um arquivo")),
                 qPrintable(saida));
        QCOMPARE(retrato(m_programa), antes);
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini")));
        QVERIFY(QFileInfo(m_temp + QStringLiteral("arquivos.ini.falha")).isDir());
        confereMotivo(saida, le(m_temp + QStringLiteral("atualizar.motivo")));
    }

    // Nothing the updater meets may hold it: a fifo is never opened (an open for
    // reading would wait for a writer for good, with the temp folder locked and the
    // marker in place, so that no start would run the program again). A fifo as the
    // marker, as a program file the update replaces (set aside by a link or by a copy;
    // a file that cannot go in comes last, so the undo puts it back), or in the update
    // itself, and a file below a path longer than the system takes, which a listing
    // leaves out without a word: the update is refused with its reason, the marker is
    // set aside and the program folder stays as it was.
    void oQueNaoSeAbreERecusado_data() {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("motivo");
        QTest::newRow("fifo como marcador")
            << 0 << QStringLiteral("o marcador da atualização não é um arquivo");
        QTest::newRow("fifo no programa") << 1 << QStringLiteral("não é um arquivo comum: ");
        QTest::newRow("fifo no programa, sem ligação") << 2 << QStringLiteral("não é um arquivo comum: ");
        QTest::newRow("fifo na atualização") << 3 << QStringLiteral("não é um arquivo: fila");
        QTest::newRow("caminho longo demais") << 4 << QStringLiteral("caminho longo demais na atualização: ");
    }

    void oQueNaoSeAbreERecusado() {
        QFETCH(int, caso);
        QFETCH(QString, motivo);
        pendente();
        instalado();
        grava(m_temp + QStringLiteral("zz_final.dat"), "novo");
        if (caso != 1 && caso != 2) grava(m_temp + QStringLiteral("fila"), "novo");
        QVERIFY(QDir().mkpath(m_programa + QStringLiteral("zz_final.dat/dentro")));
        const QString fila = caso == 0   ? m_temp + QStringLiteral("arquivos.ini")
                             : caso == 3 ? m_temp + QStringLiteral("fila")
                                         : m_programa + QStringLiteral("fila");
        if (caso == 1 || caso == 2) grava(m_temp + QStringLiteral("fila"), "novo");
        if (caso != 4) {
            QFile::remove(fila);
            QCOMPARE(::mkfifo(QFile::encodeName(fila).constData(), 0644), 0);
        }
        // Folders whose path the system still takes, and a file below them whose
        // path it no longer does: made by its folder's handle.
        int fundo = -1;
        QByteArray nomeLongo(200, 'n');
        if (caso == 4) {
            QString pasta = m_temp;
            while (QFile::encodeName(pasta).size() + 250 < PATH_MAX - 20)
                pasta += QString(240, QLatin1Char('p')) + QLatin1Char('/');
            QVERIFY(QDir().mkpath(pasta));
            fundo = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            QVERIFY(fundo >= 0);
            const int f = ::openat(fundo, nomeLongo.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
            QVERIFY(f >= 0);
            ::close(f);
            QVERIFY(QFile::encodeName(pasta).size() + nomeLongo.size() >= PATH_MAX);
        }
        const auto programaAntes = retratoSemFila();
        const auto tempAntes = retratoSemFila(m_temp);

        QString saida;
        QCOMPARE(executaCom(caso == 2 ? QMap<QString, QString>{{QStringLiteral("KOVA_ATUALIZAR_SEM_LIGACAO"),
                                                                QStringLiteral("1")}}
                                      : QMap<QString, QString>{},
                            &saida),
                 1);
        QVERIFY2(saida.contains(motivo), qPrintable(saida));
        QCOMPARE(retratoSemFila(), programaAntes);
        const QString posta = caso == 0 ? m_temp + QStringLiteral("arquivos.ini.falha") : fila;
        if (caso != 4) {
            struct stat info {};
            QCOMPARE(::lstat(QFile::encodeName(posta).constData(), &info), 0);
            QVERIFY(S_ISFIFO(info.st_mode));
        }
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini")));
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("atualizar.diario")));
        QVERIFY(QFileInfo(m_temp + QStringLiteral("atualizar.motivo")).isFile());
        auto tempDepois = retratoSemFila(m_temp);
        tempDepois.remove(QStringLiteral("atualizar.motivo"));
        tempDepois.remove(QStringLiteral("arquivos.ini.falha"));
        auto tempEsperada = tempAntes;
        tempEsperada.remove(QStringLiteral("arquivos.ini"));
        QCOMPARE(tempDepois, tempEsperada);
        if (fundo >= 0) {
            // The file the listing could not reach is still there, and goes now.
            QCOMPARE(::unlinkat(fundo, nomeLongo.constData(), 0), 0);
            ::close(fundo);
        }
    }

    // The reason of a refused update is written under its own name: a link planted
    // there (to a program file, to a file outside) is replaced by the reason, and what
    // it led to stays as it was.
    void motivoNaoEscritoPorUmaLigacao_data() {
        QTest::addColumn<bool>("paraFora");
        QTest::newRow("para um arquivo do programa") << false;
        QTest::newRow("para um arquivo de fora") << true;
    }

    void motivoNaoEscritoPorUmaLigacao() {
        QFETCH(bool, paraFora);
        pendente();
        instalado();
        grava(m_temp + QStringLiteral("zz_final.dat"), "novo");
        QVERIFY(QDir().mkpath(m_programa + QStringLiteral("zz_final.dat/dentro")));
        grava(m_programa + QStringLiteral("kova.ini"), "[Config]\r\n");
        grava(m_dir->path() + QStringLiteral("/fora.txt"), "de fora");
        const QString alvo =
            paraFora ? m_dir->path() + QStringLiteral("/fora.txt") : m_programa + QStringLiteral("kova.ini");
        QVERIFY(QFile::link(alvo, m_temp + QStringLiteral("atualizar.motivo")));
        const auto antes = retrato(m_dir->path());

        QString saida;
        QCOMPARE(executa(&saida), 1);
        QCOMPARE(le(alvo), paraFora ? QByteArray("de fora") : QByteArray("[Config]\r\n"));
        const auto depois = retrato(m_dir->path());
        for (const QString& rel : {QStringLiteral("fora.txt"), QStringLiteral("programa/kova.ini"),
                                   QStringLiteral("programa/kova")})
            QCOMPARE(depois.value(rel), antes.value(rel));
        const QString motivo = m_temp + QStringLiteral("atualizar.motivo");
        QVERIFY(!QFileInfo(motivo).isSymLink());
        confereMotivo(saida, le(motivo));
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("atualizar.motivo.novo")));
    }

    // A refusal killed after it wrote its reason and removed the update's folder under
    // the failure marker's name, before it set the marker aside: what is left of the
    // update looks sound, but it is refused again, never installed without that file.
    void recusaInterrompidaRecusaDeNovo() {
        pendente();
        instalado();
        const auto programaAntes = retrato(m_programa);
        grava(m_temp + QStringLiteral("atualizar.motivo"),
              "nome reservado ao atualizador na atualização: arquivos.ini.falha/Kova");
        QString saida;
        QCOMPARE(executa(&saida), 1);
        QCOMPARE(retrato(m_programa), programaAntes);
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini")));
        QVERIFY(QFileInfo(m_temp + QStringLiteral("arquivos.ini.falha")).isFile());
        QCOMPARE(le(m_temp + QStringLiteral("atualizar.motivo")),
                 QByteArray("nome reservado ao atualizador na atualização: arquivos.ini.falha/Kova"));
    }

    // The updater's names are its own, in any component and any case: an update that
    // brings one is refused whole before its first change (run with a kill after its
    // third rename and then with an update that cannot go in, the program is the old
    // one); a program file under one of them is never taken for the updater's, and
    // one beside a target refuses the update rather than being lost.
    void nomesDoAtualizadorSaoSeus_data() {
        QTest::addColumn<QStringList>("pacote");   // more files of the update
        QTest::addColumn<QStringList>("programa"); // more files of the program
        QTest::addColumn<bool>("instala");
        QTest::newRow("cópia posta de lado no pacote")
            << QStringList{QStringLiteral("kova.atualizar-antigo")} << QStringList{} << false;
        QTest::newRow("cópia nova noutra caixa numa sub-pasta")
            << QStringList{QStringLiteral("Help/KOVA2005.HLP.Atualizar-Novo")} << QStringList{} << false;
        QTest::newRow("diário numa sub-pasta")
            << QStringList{QStringLiteral("novo/atualizar.diario")} << QStringList{} << false;
        QTest::newRow("marcador noutra caixa numa sub-pasta")
            << QStringList{QStringLiteral("novo/ARQUIVOS.INI")} << QStringList{} << false;
        QTest::newRow("pasta com sufixo")
            << QStringList{QStringLiteral("lib.atualizar-copia/x.so")} << QStringList{} << false;
        QTest::newRow("arquivos do programa com sufixo, não nomeados")
            << QStringList{}
            << QStringList{QStringLiteral("plugin.atualizar-novo"),
                           QStringLiteral("lib/x.so.atualizar-antigo")}
            << true;
        QTest::newRow("arquivo do programa com sufixo ao lado de um alvo")
            << QStringList{} << QStringList{QStringLiteral("kova.atualizar-antigo")} << false;
    }

    void nomesDoAtualizadorSaoSeus() {
        QFETCH(QStringList, pacote);
        QFETCH(QStringList, programa);
        QFETCH(bool, instala);
        pendente();
        instalado();
        for (const QString& p : pacote)
            grava(m_temp + p, "do pacote " + p.toUtf8());
        for (const QString& p : programa)
            grava(m_programa + p, "do programa " + p.toUtf8());
        const auto antes = retrato(m_programa);

        QString saida;
        if (instala) {
            QCOMPARE(executa(&saida), 0);
            QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
            for (const QString& p : programa)
                QCOMPARE(le(m_programa + p), "do programa " + p.toUtf8());
            QVERIFY(retrato(m_temp).isEmpty());
            return;
        }
        // Help/KOVA2005.HLP, kova and then the third name would be in place.
        QCOMPARE(executaCom({{QStringLiteral("KOVA_ATUALIZAR_MATA_APOS"), QStringLiteral("3")}}, &saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("nome reservado ao atualizador")), qPrintable(saida));
        QCOMPARE(retrato(m_programa), antes);
        pedeDeNovo();
        // What makes the update fail: a folder where its last file goes.
        grava(m_temp + QStringLiteral("zz_final.dat"), "novo");
        QVERIFY(QDir().mkpath(m_programa + QStringLiteral("zz_final.dat/dentro")));
        QCOMPARE(executa(&saida), 1);
        auto depois = retrato(m_programa);
        QCOMPARE(depois.take(QStringLiteral("zz_final.dat/dentro")), QByteArray("<pasta>"));
        QCOMPARE(depois.take(QStringLiteral("zz_final.dat")), QByteArray("<pasta>"));
        QCOMPARE(depois, antes);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa antigo"));
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("atualizar.diario")));
    }

    // Two paths to one file (a link of the program folder, doc -> Help) are one
    // target: an update that names both is refused whole before its first change.
    void doisCaminhosParaUmArquivoSaoUmAlvo() {
        pendente();
        instalado();
        QVERIFY(QFile::link(QStringLiteral("Help"), m_programa + QStringLiteral("doc")));
        grava(m_temp + QStringLiteral("doc/KOVA2005.HLP"), "ajuda pelo link");
        const auto antes = retrato(m_programa);

        QString saida;
        QCOMPARE(executa(&saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("levam ao mesmo arquivo do programa: Help/KOVA2005.HLP e "
                                               "doc/KOVA2005.HLP")),
                 qPrintable(saida));
        QCOMPARE(retrato(m_programa), antes);
        QCOMPARE(le(m_programa + QStringLiteral("Help/KOVA2005.HLP")), QByteArray("ajuda antiga"));
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("atualizar.diario")));
    }

    // Where the work root is the program folder, the updater's temp folder lies in it.
    // Nothing is installed into it, by its name or through a link: installed over the
    // live journal, a line of the update's would be obeyed after a kill.
    void nadaEInstaladoNaPastaTemporaria_data() {
        QTest::addColumn<QString>("entrada");
        QTest::addColumn<QByteArray>("dados");
        QTest::addColumn<int>("morte"); // the rename the first run is killed after
        QTest::newRow("o diário vivo")
            << QStringLiteral("temp/atualizar.diario") << QByteArray("N\tkova.ini\n") << 4;
        QTest::newRow("um arquivo em temp") << QStringLiteral("temp/x.txt") << QByteArray("x") << 9;
        QTest::newRow("por um link para temp") << QStringLiteral("t/x.txt") << QByteArray("x") << 9;
        QTest::newRow("a própria pasta temp") << QStringLiteral("t") << QByteArray("x") << 9;
    }

    void nadaEInstaladoNaPastaTemporaria() {
        QFETCH(QString, entrada);
        QFETCH(QByteArray, dados);
        QFETCH(int, morte);
        m_temp = m_programa + QStringLiteral("temp/");
        QVERIFY(QDir().mkpath(m_temp));
        pendente();
        instalado();
        grava(m_programa + QStringLiteral("kova.ini"), "[Novidades]\r\n");
        QVERIFY(QFile::link(QStringLiteral("temp"), m_programa + QStringLiteral("t")));
        grava(m_temp + entrada, dados);
        const auto semTemp = [this] {
            auto r = retrato(m_programa);
            for (const QString& k : r.keys())
                if (k.startsWith(QStringLiteral("temp/"))) r.remove(k);
            return r;
        };
        const auto antes = semTemp();

        const int codigo = executaCom({{QStringLiteral("KOVA_ATUALIZAR_MATA_APOS"), QString::number(morte)}});
        QVERIFY2(codigo == -1 || codigo == 1, qPrintable(QString::number(codigo)));
        if (QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini.falha"))) pedeDeNovo();
        QString saida;
        QCOMPARE(executa(&saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("pasta temporária do atualizador")) ||
                     saida.contains(QStringLiteral("nome reservado")),
                 qPrintable(saida));
        QCOMPARE(semTemp(), antes);
        QCOMPARE(le(m_programa + QStringLiteral("kova.ini")), QByteArray("[Novidades]\r\n"));
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("atualizar.diario")));
    }

    // Where a second link to a file is refused, the old file is copied aside: killed
    // half-way through that copy and then run with an update that cannot go in, the
    // next run leaves the program whole (a partial copy is never put back); once the
    // update can go in, it does, and nothing set aside is left.
    void copiaPostaDeLadoEInteiraOuNenhuma() {
        pendente();
        instalado();
        QByteArray programa(1 << 20, 'p');
        for (int i = 0; i < programa.size(); i += 4096)
            programa[i] = char('a' + (i / 4096) % 26);
        grava(m_programa + QStringLiteral("kova"), programa);
        grava(m_temp + QStringLiteral("zz_final.dat"), "novo");
        QVERIFY(QDir().mkpath(m_programa + QStringLiteral("zz_final.dat/dentro")));
        const auto antes = retrato(m_programa);
        const QMap<QString, QString> semLigacao{
            {QStringLiteral("KOVA_ATUALIZAR_SEM_LIGACAO"), QStringLiteral("1")}};

        // Help/KOVA2005.HLP is copied first, kova second.
        auto morte = semLigacao;
        morte.insert(QStringLiteral("KOVA_ATUALIZAR_MATA_NA_COPIA"), QStringLiteral("2"));
        QCOMPARE(executaCom(morte), -1);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), programa);
        QString saida;
        QCOMPARE(executaCom(semLigacao, &saida), 1);
        QVERIFY2(saida.contains(QStringLiteral("zz_final.dat")), qPrintable(saida));
        QCOMPARE(retrato(m_programa), antes);
        QVERIFY(QFileInfo(m_programa + QStringLiteral("kova")).isExecutable());

        QVERIFY(QDir(m_programa + QStringLiteral("zz_final.dat")).removeRecursively());
        pedeDeNovo();
        QCOMPARE(executaCom(semLigacao), 0);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QCOMPARE(retrato(m_programa).keys(),
                 (QStringList{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP"),
                              QStringLiteral("kova"), QStringLiteral("novo"), QStringLiteral("novo/sub"),
                              QStringLiteral("novo/sub/leia.txt"), QStringLiteral("outro.txt"),
                              QStringLiteral("zz_final.dat")}));
        QVERIFY(retrato(m_temp).isEmpty());
    }

    // Once every new file is in place, a file set aside that cannot be removed (a
    // busy file, a disk error) is a leftover, not a failure: the run ends installed
    // and says so, and its journal stays marked "R" naming the leftover. The next
    // download keeps that journal; the next run clears the leftover first, then
    // installs the new update instead of dropping it.
    void restoQueNaoSaiNaoRecusaAInstalada_data() {
        QTest::addColumn<bool>("aoTerminar");
        QTest::newRow("na execução que instala") << false;
        QTest::newRow("ao terminar uma execução morta") << true;
    }

    void restoQueNaoSaiNaoRecusaAInstalada() {
        QFETCH(bool, aoTerminar);
        const QString a = m_programa + QStringLiteral("a.dat");
        const QString guardado = a + QStringLiteral(".atualizar-antigo");
        grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
        grava(m_temp + QStringLiteral("a.dat"), "novo");
        grava(m_temp + QStringLiteral("b.dat"), "acrescentado");
        if (aoTerminar) {
            // Killed once its journal said "done", before what it set aside went.
            grava(a, "novo");
            grava(guardado, "antigo");
            grava(m_programa + QStringLiteral("b.dat"), "acrescentado");
            grava(m_temp + QStringLiteral("atualizar.diario"), "A\ta.dat\nN\tb.dat\nF\n");
        } else {
            grava(a, "antigo");
        }

        QString saida;
        QCOMPARE(executaCom(comFalha({{QStringLiteral("KOVA_TESTE_REMOCAO_FALHA"), guardado}}), &saida), 0);
        QVERIFY2(saida.contains(QStringLiteral("atualização instalada")) && saida.contains(guardado),
                 qPrintable(saida));
        QCOMPARE(retrato(m_programa),
                 (QMap<QString, QByteArray>{{QStringLiteral("a.dat"), "novo"},
                                            {QStringLiteral("a.dat.atualizar-antigo"), "antigo"},
                                            {QStringLiteral("b.dat"), "acrescentado"}}));
        // Nothing of the update is left to install, and nothing says it was refused.
        QCOMPARE(retrato(m_temp).keys(), QStringList{QStringLiteral("atualizar.diario")});
        QVERIFY(le(m_temp + QStringLiteral("atualizar.diario")).endsWith("\nF\nR\n"));

        // The next download, beside the journal.
        grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
        grava(m_temp + QStringLiteral("a.dat"), "mais novo");
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(saida, QString());
        QCOMPARE(retrato(m_programa), (QMap<QString, QByteArray>{{QStringLiteral("a.dat"), "mais novo"},
                                                                 {QStringLiteral("b.dat"), "acrescentado"}}));
        QVERIFY2(retrato(m_temp).isEmpty(), qPrintable(retrato(m_temp).keys().join(QLatin1Char(' '))));
    }

    // A file of the update that cannot be removed from the temp folder once the update
    // is in: the marker stays, so that the next start's run finishes the clean-up off.
    // When that run cannot remove it either, it stays, named, and the run ends with 0
    // rather than send every later start to the updater again.
    void arquivoDaTempQueNaoSaiFicaParaAProxima_data() {
        QTest::addColumn<bool>("aindaPreso");
        QTest::newRow("solto na execução seguinte") << false;
        QTest::newRow("ainda preso na execução seguinte") << true;
    }

    void arquivoDaTempQueNaoSaiFicaParaAProxima() {
        QFETCH(bool, aindaPreso);
        pendente();
        instalado();
        const QString preso = m_temp + QStringLiteral("Help/KOVA2005.HLP");
        const auto falhaNele = comFalha({{QStringLiteral("KOVA_TESTE_REMOCAO_FALHA"), preso}});
        QString saida;
        QCOMPARE(executaCom(falhaNele, &saida), 1);
        QVERIFY2(saida.startsWith(QStringLiteral("atualização instalada")), qPrintable(saida));
        QVERIFY(QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini")));
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QCOMPARE(le(m_programa + QStringLiteral("Help/KOVA2005.HLP")), QByteArray("ajuda nova"));

        QCOMPARE(aindaPreso ? executaCom(falhaNele, &saida) : executa(&saida), 0);
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QCOMPARE(le(m_programa + QStringLiteral("novo/sub/leia.txt")), QByteArray("texto novo"));
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini")));
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini.falha")));
        if (aindaPreso) {
            QVERIFY2(saida.contains(m_temp + QStringLiteral("Help")), qPrintable(saida));
            QCOMPARE(retrato(m_temp).keys(),
                     (QStringList{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP")}));
        } else {
            QCOMPARE(saida, QString());
            QVERIFY(retrato(m_temp).isEmpty());
        }
    }

    // A leftover that still cannot go when the next update arrives: that update is
    // refused with the reason, the program folder stays whole (the earlier update,
    // leftover included) and the journal stays; once the leftover can go, the update
    // asked for again installs.
    void restoQueAindaNaoSaiRecusaAProxima() {
        const QString a = m_programa + QStringLiteral("a.dat");
        const QString guardado = a + QStringLiteral(".atualizar-antigo");
        grava(a, "novo");
        grava(guardado, "antigo");
        const QByteArray diario = "A\ta.dat\nF\nR\n";
        grava(m_temp + QStringLiteral("atualizar.diario"), diario);
        grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
        grava(m_temp + QStringLiteral("a.dat"), "mais novo");
        const auto antes = retrato(m_programa);

        QString saida;
        QCOMPARE(executaCom(comFalha({{QStringLiteral("KOVA_TESTE_REMOCAO_FALHA"), guardado}}), &saida), 1);
        const QByteArray motivo = le(m_temp + QStringLiteral("atualizar.motivo"));
        confereMotivo(saida, motivo);
        QVERIFY2(motivo.contains(QFile::encodeName(guardado)), motivo.constData());
        QCOMPARE(retrato(m_programa), antes);
        QCOMPARE(le(m_temp + QStringLiteral("atualizar.diario")), diario);
        QVERIFY(QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini.falha")));

        pedeDeNovo();
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(retrato(m_programa), (QMap<QString, QByteArray>{{QStringLiteral("a.dat"), "mais novo"}}));
        QVERIFY(retrato(m_temp).isEmpty());
    }

    // The journal that says "done" is renamed into place, but the temp folder's sync
    // fails from then on: every new file is in place, so the update is installed,
    // never undone (an undo would leave that journal standing over a folder it was
    // changing). What it set aside waits as a leftover; the clean-up that cannot
    // reach the disk keeps the marker, and the next run finishes it off.
    void diarioConcluidoSemSincronizarFicaInstalado() {
        instalado();
        grava(m_temp + QStringLiteral("arquivos.ini"), "[Arquivos]\r\n");
        grava(m_temp + QStringLiteral("kova"), "programa novo");
        grava(m_temp + QStringLiteral("novo.txt"), "acrescentado");
        // The temp folder's first sync is the journal's; its second, the "F".
        QString saida;
        const int codigo = executaCom(
            comFalha({{QStringLiteral("KOVA_TESTE_FSYNC_FALHA"), QFileInfo(m_temp).canonicalFilePath()},
                      {QStringLiteral("KOVA_TESTE_FSYNC_FALHA_DESDE"), QStringLiteral("2")}}),
            &saida);
        QCOMPARE(codigo, 1);
        QVERIFY2(saida.startsWith(QStringLiteral("atualização instalada")), qPrintable(saida));
        QVERIFY(QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini")));
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini.falha")));
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QCOMPARE(le(m_programa + QStringLiteral("novo.txt")), QByteArray("acrescentado"));

        QCOMPARE(executa(&saida), 0);
        QCOMPARE(
            retrato(m_programa).keys(),
            (QStringList{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP"), QStringLiteral("kova"),
                         QStringLiteral("novo.txt"), QStringLiteral("outro.txt")}));
        QCOMPARE(le(m_programa + QStringLiteral("kova")), QByteArray("programa novo"));
        QVERIFY2(retrato(m_temp).isEmpty(), qPrintable(retrato(m_temp).keys().join(QLatin1Char(' '))));
    }

    // The names the updater keeps beside a file (17 more bytes, whether it replaces
    // the file or adds it: a file it adds, a later update replaces) must fit the
    // system's limits: an update whose name or path leaves no room for them is
    // refused before its first change, with a reason that says so; one that fits to
    // the last byte installs, and so does the next update of the same file.
    void nomeSemLugarParaOsDoAtualizador_data() {
        QTest::addColumn<int>("tamanho");
        QTest::addColumn<bool>("substitui");
        QTest::addColumn<int>("folga"); // bytes the path leaves below the limit; 0: a short path
        QTest::addColumn<QString>("motivo");
        QTest::newRow("substitui, 238 bytes") << 238 << true << 0 << QString();
        QTest::newRow("substitui, 239 bytes") << 239 << true << 0 << QStringLiteral("nome longo demais");
        QTest::newRow("substitui, 255 bytes") << 255 << true << 0 << QStringLiteral("nome longo demais");
        QTest::newRow("acrescenta, 238 bytes") << 238 << false << 0 << QString();
        QTest::newRow("acrescenta, 239 bytes") << 239 << false << 0 << QStringLiteral("nome longo demais");
        QTest::newRow("acrescenta, 240 bytes") << 240 << false << 0 << QStringLiteral("nome longo demais");
        // Paths of folders of 200 bytes each, up to a few bytes below the limit.
        QTest::newRow("substitui, caminho 16 bytes abaixo do limite")
            << 10 << true << 16 << QStringLiteral("caminho longo demais");
        QTest::newRow("acrescenta, caminho 16 bytes abaixo do limite")
            << 10 << false << 16 << QStringLiteral("caminho longo demais");
        QTest::newRow("acrescenta, caminho 17 bytes abaixo do limite") << 10 << false << 17 << QString();
    }

    void nomeSemLugarParaOsDoAtualizador() {
        QFETCH(int, tamanho);
        QFETCH(bool, substitui);
        QFETCH(int, folga);
        QFETCH(QString, motivo);
        QString rel = QString(tamanho - 4, QLatin1Char('n')) + QStringLiteral(".dat");
        if (folga > 0) {
            const qsizetype alvo = PATH_MAX - 1 - folga;
            QString pasta;
            while (QFile::encodeName(m_programa + pasta).size() + 201 + rel.size() < alvo)
                pasta += QString(200, QLatin1Char('p')) + QLatin1Char('/');
            const qsizetype resto = alvo - QFile::encodeName(m_programa + pasta).size() - rel.size() - 1;
            QVERIFY(resto > 0 && resto < 256);
            pasta += QString(resto, QLatin1Char('q')) + QLatin1Char('/');
            rel = pasta + rel;
            QCOMPARE(QFile::encodeName(m_programa + rel).size(), alvo);
        }
        grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
        grava(m_temp + QStringLiteral("a.dat"), "novo a");
        grava(m_programa + QStringLiteral("a.dat"), "antigo a");
        grava(m_temp + rel, "novo");
        if (substitui) grava(m_programa + rel, "antigo");
        const auto antes = retrato(m_programa);

        QString saida;
        if (motivo.isEmpty()) {
            QCOMPARE(executa(&saida), 0);
            QCOMPARE(le(m_programa + rel), QByteArray("novo"));
            QCOMPARE(le(m_programa + QStringLiteral("a.dat")), QByteArray("novo a"));
            QVERIFY(retrato(m_temp).isEmpty());
            grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
            grava(m_temp + rel, "mais novo");
            QCOMPARE(executa(&saida), 0);
            QCOMPARE(le(m_programa + rel), QByteArray("mais novo"));
            QVERIFY(retrato(m_temp).isEmpty());
            return;
        }
        QCOMPARE(executa(&saida), 1);
        const QByteArray texto = le(m_temp + QStringLiteral("atualizar.motivo"));
        confereMotivo(saida, texto);
        QVERIFY2(texto.startsWith(motivo.toUtf8()) && texto.contains("limite"), texto.constData());
        QCOMPARE(retrato(m_programa), antes);
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("atualizar.diario")));
    }

    // A file the update replaces keeps the permissions it had, read-only ones too; a
    // file it adds keeps its own.
    void substitutoGuardaAsPermissoes_data() {
        QTest::addColumn<int>("modo");
        QTest::newRow("0444") << 0444;
        QTest::newRow("0555") << 0555;
        QTest::newRow("0640") << 0640;
        QTest::newRow("0750") << 0750;
    }

    void substitutoGuardaAsPermissoes() {
        QFETCH(int, modo);
        const auto modoDe = [](const QString& caminho) {
            struct stat info {};
            return ::lstat(QFile::encodeName(caminho).constData(), &info) == 0 ? int(info.st_mode & 07777)
                                                                               : -1;
        };
        grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
        grava(m_temp + QStringLiteral("a.dat"), "novo");
        grava(m_temp + QStringLiteral("b.dat"), "acrescentado");
        QCOMPARE(::chmod(QFile::encodeName(m_temp + QStringLiteral("b.dat")).constData(), mode_t(modo)), 0);
        grava(m_programa + QStringLiteral("a.dat"), "antigo");
        QCOMPARE(::chmod(QFile::encodeName(m_programa + QStringLiteral("a.dat")).constData(), mode_t(modo)),
                 0);

        QCOMPARE(executa(), 0);
        QCOMPARE(le(m_programa + QStringLiteral("a.dat")), QByteArray("novo"));
        QCOMPARE(modoDe(m_programa + QStringLiteral("a.dat")), modo);
        QCOMPARE(modoDe(m_programa + QStringLiteral("b.dat")), modo);
    }

    // Once a journal says "F" the update is installed, whatever fails after: what a
    // run could not finish (the journal's removal, the temp folder's sync, a journal
    // that cannot be written where nothing is left to install) leaves the marker for
    // the next run, and is never reported as a refusal.
    void instaladaNuncaERecusada_data() {
        QTest::addColumn<QByteArray>("diario");
        QTest::addColumn<int>("falha");
        // "F","R" and the marker: the run that cleared the leftovers was ended before
        // the marker went; now the journal's removal fails, or the temp folder's sync.
        QTest::newRow("F R, a remoção do diário falha") << QByteArray("A\ta.dat\nN\tb.dat\nF\nR\n") << 0;
        QTest::newRow("F R, a sincronização da temp falha") << QByteArray("A\ta.dat\nN\tb.dat\nF\nR\n") << 1;
        QTest::newRow("F, a remoção do diário falha") << QByteArray("A\ta.dat\nN\tb.dat\nF\n") << 0;
        // Ended after the journal went, before the marker: the next run cannot write
        // a journal (a full disk), and has nothing to write one for.
        QTest::newRow("sem diário, a gravação de um diário falha") << QByteArray() << 2;
    }

    void instaladaNuncaERecusada() {
        QFETCH(QByteArray, diario);
        QFETCH(int, falha);
        grava(m_programa + QStringLiteral("a.dat"), "novo");
        grava(m_programa + QStringLiteral("b.dat"), "acrescentado");
        grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
        if (!diario.isEmpty()) grava(m_temp + QStringLiteral("atualizar.diario"), diario);
        const auto programa = retrato(m_programa);
        QString saida;
        int codigo = 0;
        switch (falha) {
        case 0:
            codigo = executaCom(comFalha({{QStringLiteral("KOVA_TESTE_REMOCAO_FALHA"),
                                           m_temp + QStringLiteral("atualizar.diario")}}),
                                &saida);
            break;
        case 1:
            codigo = executaCom(
                comFalha({{QStringLiteral("KOVA_TESTE_FSYNC_FALHA"), QFileInfo(m_temp).canonicalFilePath()}}),
                &saida);
            break;
        case 2:
            codigo = executaSobStrace({QStringLiteral("-P"), m_temp + QStringLiteral("atualizar.diario.novo"),
                                       QStringLiteral("-e"), QStringLiteral("inject=openat:error=ENOSPC")},
                                      &saida);
            if (codigo == -3) QSKIP("strace não instalado");
            break;
        }
        QVERIFY2(codigo == 0 || codigo == 1, qPrintable(saida));
        QVERIFY2(!recusada(), qPrintable(saida));
        QVERIFY2(!saida.contains(QStringLiteral("não instalada")), qPrintable(saida));
        QCOMPARE(QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini")), codigo == 1);
        QCOMPARE(retrato(m_programa), programa);

        // The next run, without a fault, finishes: nothing is left of the update.
        QCOMPARE(executa(&saida), codigo == 1 ? 0 : 2);
        QCOMPARE(retrato(m_programa), programa);
        QVERIFY2(retrato(m_temp).isEmpty(), qPrintable(retrato(m_temp).keys().join(QLatin1Char(' '))));
    }

    // A call that reads and fails is never taken for "absent" or "empty": the journal
    // of a run killed half-way, a listing of the update's folders, the mode of the file
    // replaced, a program file under one of the updater's names. Made to fail at each
    // of its first calls in turn, the run either installs the update whole, or refuses
    // it (or leaves it for the next run) with the folder as it was; and the next run,
    // with nothing failing, installs it whole.
    void leituraQueFalhaNaoEAusencia_data() {
        QTest::addColumn<int>("caso");
        QTest::addColumn<QString>("caminho"); // relative to the test folder
        QTest::addColumn<QString>("injecao");
        for (int vez = 1; vez <= 4; ++vez) {
            const QString quando = QStringLiteral(":when=%1").arg(vez);
            QTest::addRow("diário de uma execução morta, leitura %d", vez)
                << 0 << QStringLiteral("raiz/temp/atualizar.diario")
                << QStringLiteral("inject=read:error=EIO") + quando;
            QTest::addRow("subpasta da atualização, listagem %d", vez)
                << 1 << QStringLiteral("raiz/temp/Help")
                << QStringLiteral("inject=getdents64:error=EIO") + quando;
            QTest::addRow("pasta temp, listagem %d", vez)
                << 1 << QStringLiteral("raiz/temp") << QStringLiteral("inject=getdents64:error=EIO") + quando;
        }
        for (int vez = 1; vez <= 8; ++vez)
            QTest::addRow("modo do programa substituído, stat %d", vez)
                << 1 << QStringLiteral("programa/kova")
                << QStringLiteral("inject=newfstatat,statx,stat,lstat:error=EIO:when=%1").arg(vez);
        // Killed between setting the program aside as a second link and renaming the
        // new one over it: two names of one file, which a rename cannot put back.
        for (int vez = 1; vez <= 6; ++vez)
            QTest::addRow("antigo ligado ao programa, stat %d", vez)
                << 3 << QStringLiteral("programa/kova.atualizar-antigo")
                << QStringLiteral("inject=newfstatat,statx,stat,lstat:error=EIO:when=%1").arg(vez);
        // Killed once its journal said "F": installed, whatever the checks of its
        // paths cannot tell.
        for (int vez = 1; vez <= 6; ++vez)
            QTest::addRow("diário concluído, verificação %d", vez)
                << 4 << QStringLiteral("programa")
                << QStringLiteral(
                       "inject=access,faccessat,faccessat2,readlink,readlinkat,newfstatat,statx:error=EIO:"
                       "when=%1")
                       .arg(vez);
        for (int vez = 1; vez <= 3; ++vez)
            QTest::addRow("arquivo do programa com nome do atualizador, stat %d", vez)
                << 2 << QStringLiteral("programa/kova.atualizar-novo")
                << QStringLiteral(
                       "inject=newfstatat,statx,stat,lstat,access,faccessat,faccessat2:error=EIO:when=%1")
                       .arg(vez);
    }

    void leituraQueFalhaNaoEAusencia() {
        QFETCH(int, caso);
        QFETCH(QString, caminho);
        QFETCH(QString, injecao);
        pendente();
        instalado();
        // Not installed, the folder is as it was before the update: before the killed
        // run (once its journal is undone), or as the run found it.
        const auto original = retrato(m_programa);
        if (caso == 0) {
            // Killed after the program was replaced, before the rest.
            QVERIFY(QFile::rename(m_programa + QStringLiteral("kova"),
                                  m_programa + QStringLiteral("kova.atualizar-antigo")));
            grava(m_programa + QStringLiteral("kova"), "programa novo");
            grava(m_temp + QStringLiteral("atualizar.diario"),
                  "A\tHelp/KOVA2005.HLP\nA\tkova\nP\tnovo\nP\tnovo/sub\nN\tnovo/sub/leia.txt\n");
        }
        if (caso == 2) grava(m_programa + QStringLiteral("kova.atualizar-novo"), "do programa");
        if (caso == 4) {
            for (const char* nome : {"kova", "Help/KOVA2005.HLP"})
                QVERIFY(QFile::copy(m_programa + QLatin1String(nome),
                                    m_programa + QLatin1String(nome) + QStringLiteral(".atualizar-antigo")));
            grava(m_programa + QStringLiteral("kova"), "programa novo");
            grava(m_programa + QStringLiteral("Help/KOVA2005.HLP"), "ajuda nova");
            grava(m_programa + QStringLiteral("novo/sub/leia.txt"), "texto novo");
            grava(m_temp + QStringLiteral("atualizar.diario"),
                  "A\tHelp/KOVA2005.HLP\nA\tkova\nP\tnovo\nP\tnovo/sub\nN\tnovo/sub/leia.txt\nF\n");
        }
        if (caso == 3) {
            QCOMPARE(
                ::link(QFile::encodeName(m_programa + QStringLiteral("kova")).constData(),
                       QFile::encodeName(m_programa + QStringLiteral("kova.atualizar-antigo")).constData()),
                0);
            grava(m_programa + QStringLiteral("kova.atualizar-novo"), "programa novo");
            grava(m_temp + QStringLiteral("atualizar.diario"), "A\tHelp/KOVA2005.HLP\nA\tkova\n");
        }
        const auto antes = retrato(m_programa);
        QString saida;
        const int codigo = executaSobStrace(
            {QStringLiteral("-P"), m_dir->path() + QLatin1Char('/') + caminho, QStringLiteral("-e"), injecao},
            &saida);
        if (codigo == -3) QSKIP("strace não instalado");
        const QString contexto = QStringLiteral("saída %1: %2").arg(codigo).arg(saida);
        const bool novo = le(m_programa + QStringLiteral("kova")) == "programa novo" &&
                          le(m_programa + QStringLiteral("Help/KOVA2005.HLP")) == "ajuda nova" &&
                          le(m_programa + QStringLiteral("novo/sub/leia.txt")) == "texto novo";
        if (caso == 2) {
            // Never installable: the program's own file is never taken for the updater's.
            QCOMPARE(codigo, 1);
            QCOMPARE(le(m_programa + QStringLiteral("kova.atualizar-novo")), QByteArray("do programa"));
            QCOMPARE(retrato(m_programa), antes);
            return;
        }
        const QByteArray diario = le(m_temp + QStringLiteral("atualizar.diario"));
        // Every name of the updater's left in the program folder is named by a journal.
        for (const QString& nome : retrato(m_programa).keys())
            if (nome.contains(QLatin1String(".atualizar-")))
                QVERIFY2(
                    diario.contains('\t' + nome.section(QStringLiteral(".atualizar-"), 0, 0).toUtf8() + '\n'),
                    qPrintable(contexto + QStringLiteral("; não está no diário: ") + nome));
        if (codigo == 0) {
            // Installed; at most a leftover it could not tell gone, named as such.
            QVERIFY2(novo, qPrintable(contexto));
            QVERIFY2(QFileInfo(m_programa + QStringLiteral("kova")).isExecutable(), qPrintable(contexto));
            QVERIFY2(retrato(m_temp).isEmpty() ||
                         (retrato(m_temp).keys() == QStringList{QStringLiteral("atualizar.diario")} &&
                          diario.endsWith("\nF\nR\n")),
                     qPrintable(contexto));
        } else {
            QVERIFY2(codigo == 1, qPrintable(contexto));
            // Installed with the clean-up left to the next run (the marker kept, nothing
            // said refused); or not installed: as it was, or with a journal without "F"
            // for the next run to undo (a call it needed failed).
            if (novo)
                QVERIFY2(!recusada() && QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini")),
                         qPrintable(contexto));
            else if (diario.isEmpty() || diario.contains("\nF\n"))
                QVERIFY2(retrato(m_programa) == antes || retrato(m_programa) == original,
                         qPrintable(contexto));
            if (caso == 0 && !novo) QVERIFY2(!diario.isEmpty(), qPrintable(contexto));
        }
        // The next start's run, then the same update downloaded again: it installs,
        // and nothing of the updater's is left.
        if (QFileInfo::exists(m_temp + QStringLiteral("arquivos.ini"))) QCOMPARE(executa(&saida), 0);
        QVERIFY(ArquivosAtualizacao::PreparaPastaParaObter(m_temp));
        pendente();
        QCOMPARE(executa(&saida), 0);
        QVERIFY2(le(m_programa + QStringLiteral("kova")) == "programa novo" &&
                     le(m_programa + QStringLiteral("novo/sub/leia.txt")) == "texto novo",
                 qPrintable(saida));
        QVERIFY(QFileInfo(m_programa + QStringLiteral("kova")).isExecutable());
        QCOMPARE(retrato(m_programa).keys(),
                 (QStringList{QStringLiteral("Help"), QStringLiteral("Help/KOVA2005.HLP"),
                              QStringLiteral("kova"), QStringLiteral("novo"), QStringLiteral("novo/sub"),
                              QStringLiteral("novo/sub/leia.txt"), QStringLiteral("outro.txt")}));
        QVERIFY2(retrato(m_temp).isEmpty(), qPrintable(retrato(m_temp).keys().join(QLatin1Char(' '))));
    }

    // Two faults in one run leave nothing that no journal names: the journal stays
    // while a name it gives is still there (a copy cut short by a full disk that cannot
    // be removed, a file the update added that the undo cannot remove, a file the undo
    // cannot put back), and the next run, with nothing failing, puts the folder back
    // as it was and installs the update.
    void duasFalhasNadaSemDiario_data() {
        QTest::addColumn<QStringList>("caminhos"); // the calls made to fail: on these paths
        QTest::addColumn<QString>("injecao");
        QTest::addColumn<QString>("preso"); // and this path cannot be removed
        const QString renomeacao = QStringLiteral("inject=rename,renameat,renameat2:error=EIO");
        // c.dat's install fails, so that what came before it is undone.
        QTest::newRow("cópia sem espaço que não sai")
            << QStringList{QStringLiteral("c.dat.atualizar-novo")}
            << QStringLiteral("inject=write:error=ENOSPC") << QStringLiteral("c.dat.atualizar-novo");
        QTest::newRow("acrescentado que o desfazer não remove")
            << QStringList{QStringLiteral("c.dat.atualizar-novo")} << renomeacao << QStringLiteral("b.dat");
        QTest::newRow("substituído que o desfazer não devolve")
            << QStringList{QStringLiteral("c.dat.atualizar-novo"), QStringLiteral("a.dat.atualizar-antigo")}
            << renomeacao << QString();
        QTest::newRow("pasta criada que o desfazer não remove")
            << QStringList{QStringLiteral("c.dat.atualizar-novo"), QStringLiteral("d")}
            << QStringLiteral("inject=rename,renameat,renameat2,rmdir:error=EIO") << QString();
    }

    void duasFalhasNadaSemDiario() {
        QFETCH(QStringList, caminhos);
        QFETCH(QString, injecao);
        QFETCH(QString, preso);
        grava(m_temp + QStringLiteral("arquivos.ini"), "[A]\n");
        for (const char* nome : {"a.dat", "b.dat", "c.dat", "d/e.dat"})
            grava(m_temp + QLatin1String(nome), QByteArray("novo ") + nome);
        grava(m_programa + QStringLiteral("a.dat"), "antigo a.dat");
        grava(m_programa + QStringLiteral("c.dat"), "antigo c.dat");
        const auto antes = retrato(m_programa);
        QMap<QString, QString> ambiente;
        if (!preso.isEmpty()) {
            ambiente.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(KOVA_FALHA_FSYNC));
            ambiente.insert(QStringLiteral("KOVA_TESTE_REMOCAO_FALHA"), m_programa + preso);
        }
        QStringList opcoes;
        for (const QString& caminho : caminhos)
            opcoes << QStringLiteral("-P") << m_programa + caminho;
        opcoes << QStringLiteral("-e") << injecao;
        QString saida;
        const int codigo = executaSobStrace(opcoes, &saida, ambiente);
        if (codigo == -3) QSKIP("strace não instalado");
        QCOMPARE(codigo, 1);
        QVERIFY2(recusada(), qPrintable(saida));
        // Whatever the undo could not remove or put back, the journal still names.
        const QByteArray diario = le(m_temp + QStringLiteral("atualizar.diario"));
        QVERIFY2(!diario.isEmpty() && !diario.contains("\nF\n"), qPrintable(saida));
        for (const QString& nome : retrato(m_programa).keys())
            QVERIFY2(antes.contains(nome) ||
                         diario.contains(nome.section(QStringLiteral(".atualizar-"), 0, 0).toUtf8() + '\n'),
                     qPrintable(nome + QStringLiteral(" não está no diário: ") + QString::fromUtf8(diario)));

        // The next start hands the journal over without a marker: it is undone.
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(retrato(m_programa), antes);
        QVERIFY(!QFileInfo::exists(m_temp + QStringLiteral("atualizar.diario")));
        // The update asked for again installs.
        pedeDeNovo();
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(le(m_programa + QStringLiteral("c.dat")), QByteArray("novo c.dat"));
        QCOMPARE(retrato(m_programa).keys(),
                 (QStringList{QStringLiteral("a.dat"), QStringLiteral("b.dat"), QStringLiteral("c.dat"),
                              QStringLiteral("d"), QStringLiteral("d/e.dat")}));
    }

    // A download beside a journal that says "F" (a run ended after it, then a start
    // that could not hand the update over) is never taken for that update's remains:
    // the download marks the journal as naming only leftovers, and the next run
    // installs what came.
    void downloadAoLadoDeDiarioConcluidoInstala() {
        grava(m_programa + QStringLiteral("a.dat"), "novo");
        grava(m_programa + QStringLiteral("a.dat.atualizar-antigo"), "antigo");
        grava(m_temp + QStringLiteral("a.dat"), "novo");
        grava(m_temp + QStringLiteral("atualizar.diario"), "A\ta.dat\nF\n");

        baixa({{QStringLiteral("a.dat"), "mais novo"}, {QStringLiteral("b.dat"), "acrescentado"}});
        QCOMPARE(le(m_temp + QStringLiteral("atualizar.diario")), QByteArray("A\ta.dat\nF\nR\n"));
        QString saida;
        QCOMPARE(executa(&saida), 0);
        QCOMPARE(retrato(m_programa), (QMap<QString, QByteArray>{{QStringLiteral("a.dat"), "mais novo"},
                                                                 {QStringLiteral("b.dat"), "acrescentado"}}));
        QVERIFY2(retrato(m_temp).isEmpty(), qPrintable(retrato(m_temp).keys().join(QLatin1Char(' '))));
    }

    // Where the journal cannot be marked, nothing is downloaded beside it: the
    // attempt says it failed and the temp folder keeps what it had.
    void downloadQueNaoMarcaODiarioNaoBaixa() {
        grava(m_temp + QStringLiteral("a.dat"), "novo");
        grava(m_temp + QStringLiteral("atualizar.diario"), "A\ta.dat\nF\n");
        // The journal's rewrite goes to a new name first: a folder there refuses it.
        QVERIFY(QDir().mkpath(m_temp + QStringLiteral("atualizar.diario.novo/x")));
        const auto antes = retrato(m_temp);
        Pastas::InicializaPastas(m_dir->path() + QStringLiteral("/raiz"));
        Configuracao = TConfiguracao();
        Configuracao.ServidorAtualizacao = QStringLiteral("127.0.0.1");
        Configuracao.PortaFtp = 1;
        RoteiroInstalado roteiro;
        {
            TF_AtualizaVersao janela;
            janela.show();
            QTest::mouseClick(janela.btn_atualizar, Qt::LeftButton);
            QCOMPARE(roteiro->textos(), QStringList{QStringLiteral(
                                            "Ocorreu um erro ao obter os arquivos de atualização, execute o "
                                            "processo novamente ou tente novamente mais tarde.")});
            QVERIFY(janela.btn_atualizar->isEnabled());
        }
        Configuracao = TConfiguracao();
        QCOMPARE(retrato(m_temp), antes);
    }

    void semMarcadorNaoFazNada() {
        pendente();
        QFile::remove(m_temp + QStringLiteral("arquivos.ini"));
        instalado();
        const auto programaAntes = retrato(m_programa);
        const auto tempAntes = retrato(m_temp);
        QVERIFY(executa() > 0);
        QCOMPARE(retrato(m_programa), programaAntes);
        QCOMPARE(retrato(m_temp), tempAntes);
    }
};

QTEST_MAIN(TestAtualizador)
#include "test_atualizador.moc"
