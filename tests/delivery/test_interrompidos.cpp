// Runs killed at a named moment (a child process of this test): the backup put in
// place, the backup's staging copy and the delivery file's generation. What the
// killed run left is whole (the backup folder opens and checks) and the next run
// of the same routine clears what the killed one set aside.

#include "AmbienteTeste.h"
#include "Banco.h"
#include "Configuracao.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"
#include "ServidorFtpTeste.h"
#include "UAtualizaVersao.h"
#include "UCopia.h"
#include "UEsquema.h"
#include "UGerarMidia.h"
#include "UGerarRecibo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUuid>

#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

const QString Inscricao = QStringLiteral("080.123.45-7");
const QString Referencia = QStringLiteral("07/2018");

// The child's progress: one line per step, then it stops for good at the first,
// waiting to be killed.
void paraNoPasso(int) {
    std::cout << "passo" << std::endl;
    for (;;)
        std::this_thread::sleep_for(std::chrono::seconds(1));
}

// A connection of its own on one database file, removed on exit.
class Conexao {
public:
    explicit Conexao(const QString& arquivo) : m_nome(QUuid::createUuid().toString()) {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nome);
        db.setDatabaseName(arquivo);
        m_aberta = db.open();
    }
    ~Conexao() {
        {
            QSqlDatabase db = QSqlDatabase::database(m_nome, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_nome);
    }
    Conexao(const Conexao&) = delete;
    Conexao& operator=(const Conexao&) = delete;
    bool aberta() const { return m_aberta; }
    QSqlDatabase db() const { return QSqlDatabase::database(m_nome, false); }
    QString valor(const QString& sql) const {
        QSqlQuery q(db());
        return q.exec(sql) && q.next() ? q.value(0).toString() : QStringLiteral("<erro>");
    }

private:
    QString m_nome;
    bool m_aberta = false;
};

// A database of `linhas` rows of one word.
void criaBanco(const QString& arquivo, const QString& palavra, int linhas) {
    Conexao c(arquivo);
    QVERIFY(c.aberta());
    QSqlQuery q(c.db());
    QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (V TEXT)")));
    QVERIFY(c.db().transaction());
    for (int i = 0; i < linhas; ++i) {
        q.prepare(QStringLiteral("INSERT INTO T VALUES (?)"));
        q.addBindValue(palavra + QString(200, QLatin1Char('x')));
        QVERIFY(q.exec());
    }
    QVERIFY(c.db().commit());
}

// Starts this test program as a child with the arguments and waits for its first
// step; the child is then killed there.
bool executaEMataNoPasso(const QStringList& argumentos, const QProcessEnvironment& ambiente = {}) {
    QProcess p;
    if (!ambiente.isEmpty()) p.setProcessEnvironment(ambiente);
    p.start(QCoreApplication::applicationFilePath(), argumentos);
    if (!p.waitForStarted(10000)) return false;
    QByteArray saida;
    while (!saida.contains("passo") && p.waitForReadyRead(60000))
        saida += p.readAllStandardOutput();
    p.kill();
    p.waitForFinished(10000);
    return saida.contains("passo");
}

QStringList entradas(const QString& pasta) {
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                 QDir::Name);
}

// A staging folder as the delivery leaves it: a kova.db with every table, holding
// one taxpayer's document of the month.
QString preparaEntrega(const QString& pasta) {
    QDir().mkpath(pasta);
    {
        QSqlDatabase db = Banco::abre(pasta, QStringLiteral("entrega"));
        insereLinhaTeste(db, QStringLiteral("SITCONTR"),
                         {{QStringLiteral("NRINSCEST"), Inscricao},
                          {QStringLiteral("DSRAZAOSOC"), QStringLiteral("Açúcar Ltda")}});
        insereLinhaTeste(db, QStringLiteral("SITDIA"),
                         {{QStringLiteral("CDINSCEST"), Inscricao},
                          {QStringLiteral("DTREF"), Referencia},
                          {QStringLiteral("DIATIPO"), 0},
                          {QStringLiteral("STTIPO"), 0}});
    }
    Banco::fecha(QStringLiteral("entrega"));
    return comBarra(pasta);
}

void gravaRecibo() {
    QFile f(ArquivoRecibo());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("MÊS DE REFERÊNCIA: 07/2018\r\n");
}

// The children.
int filho(const QStringList& a) {
    if (a.value(1) == QLatin1String("--coloca")) {
        ColocaCopiaSeguranca(a.value(2), a.value(3), paraNoPasso);
    } else if (a.value(1) == QLatin1String("--copia")) {
        Pastas::InicializaPastas(a.value(2));
        RegistraEsquema();
        Banco::abrePrincipal(Pastas::DirTabelas());
        FazCopiaSeguranca({Inscricao}, paraNoPasso);
    } else if (a.value(1) == QLatin1String("--entrega")) {
        Pastas::InicializaPastas(a.value(2));
        RegistraEsquema();
        Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
        QString arquivo;
        GerarMidia(ListaTabelasMidia(a.value(3)), Referencia, arquivo);
    } else if (a.value(1) == QLatin1String("--descompacta")) {
        Pastas::InicializaPastas(a.value(2));
        QTimer durante;
        durante.setInterval(0);
        QObject::connect(&durante, &QTimer::timeout, [] { paraNoPasso(0); });
        durante.start();
        DescompactaAtualizacao(a.value(3), Pastas::DirTemp());
    }
    return 3; // the kill never came
}

} // namespace

class TestInterrompidos : public QObject {
    Q_OBJECT

private slots:
    // The old backup folder holds a hot journal (an earlier backup that crashed
    // while writing). The backup killed right after the new file was put in place
    // leaves a folder whose kova.db opens and checks, the new backup whole; the next
    // backup clears what the killed one left beside the folder.
    void copiaMortaAposTrocaNaoEncontraDiarioAntigo() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString segtmp = dir.filePath(QStringLiteral("segtmp/"));
        const QString seguranc = dir.filePath(QStringLiteral("SEGURANC"));
        const QString rascunho = dir.filePath(QStringLiteral("rascunho/"));
        QVERIFY(QDir().mkpath(segtmp));
        QVERIFY(QDir().mkpath(seguranc));
        QVERIFY(QDir().mkpath(rascunho));

        // A transaction in progress spills its pages into the file; the file and its
        // journal copied then are a backup with a hot journal.
        criaBanco(rascunho + QStringLiteral("kova.db"), QStringLiteral("velho"), 300);
        {
            Conexao c(rascunho + QStringLiteral("kova.db"));
            QVERIFY(c.aberta());
            QSqlQuery q(c.db());
            QVERIFY(q.exec(QStringLiteral("PRAGMA cache_size = 2")));
            QVERIFY(c.db().transaction());
            QVERIFY(q.exec(QStringLiteral("UPDATE T SET V = 'mudado' || V")));
            QVERIFY(q.exec(QStringLiteral("DELETE FROM T WHERE rowid % 2 = 0")));
            QVERIFY(QFileInfo(rascunho + QStringLiteral("kova.db-journal")).size() > 512);
            for (const char* n : {"kova.db", "kova.db-journal"})
                QVERIFY(
                    QFile::copy(rascunho + QLatin1String(n), seguranc + QLatin1Char('/') + QLatin1String(n)));
            QVERIFY(c.db().rollback());
        }
        criaBanco(segtmp + QStringLiteral("kova.db"), QStringLiteral("novo"), 2000);

        QVERIFY(executaEMataNoPasso({QStringLiteral("--coloca"), segtmp, seguranc}));

        {
            Conexao c(seguranc + QStringLiteral("/kova.db"));
            QVERIFY(c.aberta());
            QCOMPARE(c.valor(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
            QCOMPARE(c.valor(QStringLiteral("SELECT count(*) FROM T WHERE V LIKE 'novo%'")),
                     QStringLiteral("2000"));
        }
        QCOMPARE(entradas(seguranc), QStringList{QStringLiteral("kova.db")});

        criaBanco(segtmp + QStringLiteral("kova.db"), QStringLiteral("outro"), 10);
        ColocaCopiaSeguranca(segtmp, seguranc);
        QCOMPARE(entradas(dir.path()), (QStringList{QStringLiteral("SEGURANC"), QStringLiteral("rascunho"),
                                                    QStringLiteral("segtmp")}));
        Conexao c(seguranc + QStringLiteral("/kova.db"));
        QCOMPARE(c.valor(QStringLiteral("PRAGMA integrity_check")), QStringLiteral("ok"));
        QCOMPARE(c.valor(QStringLiteral("SELECT count(*) FROM T WHERE V LIKE 'outro%'")),
                 QStringLiteral("10"));
    }

    // A backup killed while it copies the rows leaves its file under construction in
    // segtmp/; the next backup clears it and ends with the new backup.
    void copiaMortaNaCopiaDeixaSobraQueAProximaLimpa() {
        AmbienteTeste amb;
        amb.adicionaContribuinte(Inscricao);
        QVERIFY(executaEMataNoPasso({QStringLiteral("--copia"), amb.raiz()}));
        const QStringList sobras = entradas(Pastas::DirSegTmp());
        QCOMPARE(sobras.size(), 1);
        QVERIFY2(sobras.first().startsWith(QStringLiteral("kova.db.novo-")), qPrintable(sobras.first()));

        FazCopiaSeguranca({Inscricao});
        QCOMPARE(entradas(Pastas::DirSegTmp()), QStringList());
        Conexao c(Banco::arquivo(Pastas::DirSeguranca()));
        QCOMPARE(c.valor(QStringLiteral("SELECT NRINSCEST FROM SITCONTR")), Inscricao);
    }

    // The delivery killed with its file written under the temporary name, before the
    // rename: the next delivery removes that file and writes its own; a finished
    // delivery file of the folder stays as it was.
    void entregaMortaAoGravarDeixaSobraQueAProximaLimpa() {
        AmbienteTeste amb;
        RoteiroInstalado msgs;
        const QString pasta = preparaEntrega(amb.raiz() + QStringLiteral("entrega"));
        gravaRecibo();
        QDir().mkpath(Pastas::DirVOR());
        QFile anterior(Pastas::DirVOR() + QStringLiteral("KOVA201806001.VOR"));
        QVERIFY(anterior.open(QIODevice::WriteOnly));
        anterior.write("entregue antes");
        anterior.close();

        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("KOVA_GERARMIDIA_MATA_ANTES_DE_RENOMEAR"), QStringLiteral("1"));
        QProcess p;
        p.setProcessEnvironment(ambiente);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--entrega"), amb.raiz(), pasta});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QStringList sobras = entradas(Pastas::DirVOR());
        // The file not yet renamed and the generator's work folder.
        QCOMPARE(sobras.size(), 3);
        QCOMPARE(sobras.takeFirst(), QStringLiteral("KOVA201806001.VOR"));
        for (const QString& sobra : sobras)
            QVERIFY2(sobra.startsWith(QStringLiteral("KOVA201807001.VOR.tmp-")), qPrintable(sobra));

        Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
        QString arquivo;
        QVERIFY(GerarMidia(ListaTabelasMidia(pasta), Referencia, arquivo));
        QCOMPARE(msgs->textos(), QStringList());
        QCOMPARE(entradas(Pastas::DirVOR()),
                 (QStringList{QStringLiteral("KOVA201806001.VOR"), QStringLiteral("KOVA201807001.VOR")}));
        QFile f(Pastas::DirVOR() + QStringLiteral("KOVA201806001.VOR"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("entregue antes"));
    }

    // The generation killed while a temporary of each layer stands: the ZIP library's
    // own file (named by the library from the generator's temporary name), the
    // generator's file not yet renamed, the generator's work copies. Nothing is left
    // in the system's temporary folder; the next delivery clears every temporary
    // beside the delivery files and leaves the finished ones as they were.
    void entregaMortaNaoDeixaTemporario_data() {
        QTest::addColumn<QString>("gancho");
        QTest::newRow("ao compactar") << QStringLiteral("KOVA_GERARMIDIA_MATA_AO_COMPACTAR");
        QTest::newRow("antes de renomear") << QStringLiteral("KOVA_GERARMIDIA_MATA_ANTES_DE_RENOMEAR");
    }

    void entregaMortaNaoDeixaTemporario() {
        QFETCH(QString, gancho);
        AmbienteTeste amb;
        RoteiroInstalado msgs;
        QTemporaryDir sistema;
        QVERIFY(sistema.isValid());
        const QString pasta = preparaEntrega(amb.raiz() + QStringLiteral("entrega"));
        gravaRecibo();
        QDir().mkpath(Pastas::DirVOR());
        QFile anterior(Pastas::DirVOR() + QStringLiteral("KOVA201806001.VOR"));
        QVERIFY(anterior.open(QIODevice::WriteOnly));
        anterior.write("entregue antes");
        anterior.close();

        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(gancho, QStringLiteral("1"));
        ambiente.insert(QStringLiteral("TMPDIR"), sistema.path());
        QProcess p;
        p.setProcessEnvironment(ambiente);
        p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--entrega"), amb.raiz(), pasta});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(entradas(sistema.path()), QStringList());
        QStringList sobras = entradas(Pastas::DirVOR());
        QCOMPARE(sobras.takeFirst(), QStringLiteral("KOVA201806001.VOR"));
        QCOMPARE(sobras.size(), 2);
        for (const QString& sobra : sobras)
            QVERIFY2(sobra.startsWith(QStringLiteral("KOVA201807001.VOR.tmp-")), qPrintable(sobra));

        const QByteArray tmpdir = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(sistema.path()));
        Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
        QString arquivo;
        const bool gerado = GerarMidia(ListaTabelasMidia(pasta), Referencia, arquivo);
        if (tmpdir.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", tmpdir);
        QVERIFY(gerado);
        QCOMPARE(msgs->textos(), QStringList());
        QCOMPARE(entradas(sistema.path()), QStringList());
        QCOMPARE(entradas(Pastas::DirVOR()),
                 (QStringList{QStringLiteral("KOVA201806001.VOR"), QStringLiteral("KOVA201807001.VOR")}));
        QFile f(Pastas::DirVOR() + QStringLiteral("KOVA201806001.VOR"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("entregue antes"));
    }

    // A receipt write killed before its rename left its temporary beside the
    // receipt (a second one from an older delivery too): the next receipt clears
    // them and writes itself; the other files of the folder stay as they were.
    void reciboMortoDeixaSobraQueOProximoLimpa() {
        AmbienteTeste amb;
        const QString pasta = QFileInfo(ArquivoRecibo()).absolutePath() + QLatin1Char('/');
        QDir().mkpath(pasta);
        const QStringList sobras{
            QStringLiteral("RECIBO.RCB.tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
            QStringLiteral("RECIBO.RCB.tmp-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
        const QStringList outros{QStringLiteral("RECIBO.RCB.bak"), QStringLiteral("RECIBO.RCB.tmp-meu"),
                                 QStringLiteral("OUTRO.TXT.tmp-") +
                                     QUuid::createUuid().toString(QUuid::WithoutBraces)};
        for (const QString& nome : sobras + outros) {
            QFile f(pasta + nome);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("MÊS DE REFERÊNCIA: 06/2018\r\n" + nome.toUtf8());
        }
        const QStringList antes = entradas(pasta);

        GravaRecibo({}, Referencia, amb.db(), {}, 0);

        QStringList esperado = antes;
        for (const QString& nome : sobras)
            esperado.removeOne(nome);
        if (!esperado.contains(QStringLiteral("RECIBO.RCB"))) {
            esperado << QStringLiteral("RECIBO.RCB");
            esperado.sort();
        }
        QCOMPARE(entradas(pasta), esperado);
        for (const QString& nome : outros) {
            QFile f(pasta + nome);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), "MÊS DE REFERÊNCIA: 06/2018\r\n" + nome.toUtf8());
        }
        QFile recibo(ArquivoRecibo());
        QVERIFY(recibo.open(QIODevice::ReadOnly));
        QVERIFY(recibo.readAll().startsWith(QByteArrayLiteral("M\xCAS DE REFER\xCANCIA: 07/2018\r\n")));
    }

    // The self-update killed while it unpacks (the events run during the unpacking:
    // the child stops there for good): the next attempt removes the unpacking folder
    // before it does anything else, here one that cannot reach the server.
    void descompactacaoMortaDeixaSobraQueAProximaLimpa() {
        if (QStandardPaths::findExecutable(QStringLiteral("zip")).isEmpty()) QSKIP("zip não instalado");
        QTemporaryDir raiz;
        QVERIFY(raiz.isValid());
        Pastas::InicializaPastas(raiz.path());
        QDir().mkpath(Pastas::DirTemp());
        const QString conteudo = raiz.filePath(QStringLiteral("conteudo/"));
        QDir().mkpath(conteudo + QStringLiteral("Help"));
        for (const char* n : {"arquivos.ini", "kova", "Help/KOVA2005.HLP"}) {
            QFile f(conteudo + QLatin1String(n));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(200000, 'k'));
        }
        const QString pacote = raiz.filePath(QStringLiteral("kova_novo.zip"));
        QProcess zip;
        zip.setWorkingDirectory(conteudo);
        zip.start(QStringLiteral("zip"), {QStringLiteral("-qr"), pacote, QStringLiteral(".")});
        QVERIFY(zip.waitForFinished(30000) && zip.exitCode() == 0);

        QVERIFY(executaEMataNoPasso({QStringLiteral("--descompacta"), raiz.path(), pacote}));
        const QString sobra = TF_AtualizaVersao::pastaDescompactacao();
        QVERIFY(QFileInfo(sobra).isDir());
        QVERIFY(!QFileInfo::exists(Pastas::DirTemp() + QStringLiteral("arquivos.ini")));

        Configuracao = TConfiguracao();
        Configuracao.ServidorAtualizacao = QStringLiteral("127.0.0.1");
        Configuracao.PortaFtp = ServidorFtpTeste::portaFechada();
        Configuracao.TimeOutAtualiza = 10;
        RoteiroInstalado roteiro;
        {
            TF_AtualizaVersao janela;
            janela.show();
            QTest::mouseClick(janela.btn_atualizar, Qt::LeftButton);
        }
        Configuracao = TConfiguracao();
        QCOMPARE(roteiro->textos().size(), 1);
        QVERIFY(roteiro->textos()[0].startsWith(QStringLiteral("Não foi possível conectar")));
        QVERIFY(!QFileInfo::exists(sobra));
        QVERIFY(QDir(Pastas::DirTemp()).isEmpty());
    }
};

int main(int argc, char** argv) {
    if (argc > 1 && QByteArray(argv[1]).startsWith("--")) {
        QCoreApplication app(argc, argv);
        return filho(app.arguments());
    }
    QApplication app(argc, argv);
    TestInterrompidos t;
    return QTest::qExec(&t, argc, argv);
}

#include "test_interrompidos.moc"
