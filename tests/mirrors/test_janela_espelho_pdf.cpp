// The mirrors' print dialog printing real mirrors into a real PDF file, read back
// with pdfinfo and pdftotext, and to a real CUPS queue of a print server of the
// test's own.
#include "AmbienteTeste.h"
#include "ConfiguracaoImpressao.h"
#include "DestinoPdf.h"
#include "GanchoModalTeste.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "ProgramasTeste.h"
#include "Relogio.h"
#include "SessaoImpressao.h"
#include "UComandControle.h"
#include "UEspelho.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QListWidget>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <unistd.h>

namespace {
const QString A = QStringLiteral("081.000.01-1");
const QString B = QStringLiteral("082.000.02-2");

int paginasPdf(const QString& arquivo) {
    const auto m =
        QRegularExpression(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption)
            .match(saidaDoPrograma(QStringLiteral("pdfinfo"), {arquivo}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString textoPdf(const QString& arquivo) {
    return saidaDoPrograma(QStringLiteral("pdftotext"),
                           {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
}

QStringList arquivosEm(const QString& pasta) {
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The jobs a print command handed over: title and pages of each.
struct Registro {
    QStringList titulos;
    QList<int> paginas;
    // Runs after each job was handed to the PDF.
    std::function<void()> aposEntrega;
    int totalPaginas() const {
        int n = 0;
        for (int p : paginas)
            n += p;
        return n;
    }
};

// The PDF destination of the run's configuration, recording each job it writes.
class DestinoPdfRegistrado : public DestinoImpressao {
public:
    DestinoPdfRegistrado(ConfiguracaoImpressao& configuracao, Registro& registro)
        : m_pdf(configuracao), m_registro(registro) {}
    int resolucao() const override { return m_pdf.resolucao(); }
    QSize areaImpressao(Orientacao orientacao) const override { return m_pdf.areaImpressao(orientacao); }
    QSize medeTexto(const FonteImpressao& fonte, const QString& texto) const override {
        return m_pdf.medeTexto(fonte, texto);
    }
    void iniciaTrabalho(const QString& titulo, Orientacao orientacao) override {
        m_pdf.iniciaTrabalho(titulo, orientacao);
    }
    void entregaTrabalho(const TrabalhoImpressao& trabalho) override {
        m_pdf.entregaTrabalho(trabalho);
        m_registro.titulos << trabalho.titulo;
        m_registro.paginas << int(trabalho.paginas.size());
        if (m_registro.aposEntrega) m_registro.aposEntrega();
    }
    void descartaTrabalho() override { m_pdf.descartaTrabalho(); }
    void conclui() override { m_pdf.conclui(); }

private:
    DestinoPdf m_pdf;
    Registro& m_registro;
};

// The dialog with the real mirror routines, printing into a recorded PDF file.
struct Dialogo {
    TF_Espelho f;
    JanelaTeste j{f};
    Registro registro;
    Dialogo() {
        f.criaSessao = [this] {
            return std::make_unique<SessaoImpressao>(
                std::make_unique<DestinoPdfRegistrado>(ConfiguracaoImpressao::atual(), registro));
        };
        f.DefineModoDetalhado();
    }
    void okPorMes(const QString& referencia) {
        f.me_MMAARef->defineTextoMascara(referencia);
        QVERIFY(j.clica(QStringLiteral("OKBtn")));
    }
};

// Answers the save dialog with a file name.
std::function<int(QDialog&)> respondeArquivo(const QString& caminho) {
    return [caminho](QDialog& d) {
        dynamic_cast<QFileDialog&>(d).selectFile(caminho);
        return int(QDialog::Accepted);
    };
}

// A DS of May 2010 for A, with the band tables its computation reads.
void adicionaDS(const AmbienteTeste& env) {
    env.insere(QStringLiteral("DIASIMPL"), {{"NRINSCEST", A},
                                            {"DTREF", "201005"},
                                            {"STORIGINAL", "0"},
                                            {"VLRECEITA", 1500.0},
                                            {"VLRECMEN", 300.0},
                                            {"VLSAIICMS", 11.11},
                                            {"QTEMPREG", 2.0}});
    env.insere(QStringLiteral("DEDVLRRC"), {{"VLRECMENIN", 0.0},
                                            {"VLRECMENFI", 1000.0},
                                            {"VLRBRUUFIR", 8.0},
                                            {"VLDEDMAX", 60.0},
                                            {"VLRECMIN", 7.0}});
    env.insere(QStringLiteral("DEDEMPRE"),
               {{"VLRECMENIN", 0.0}, {"VLRECMENFI", 1000.0}, {"QTEMPREG", 5}, {"VLEMPREG", 1.5}});
}

// A print server of the test's own: configuration, spool, logs and socket live in a
// temporary folder, with one cups-pdf queue "KOVA" writing its PDF files there. The
// server runs in the foreground as a child of the test and is stopped by its pid.
// cups-pdf reads its settings only from /etc/cups, so the queue names a settings
// file of its own there, under a unique name, removed with the server.
class CupsPrivado {
public:
    // pasta: where everything goes; its socket is pasta/cups.sock.
    explicit CupsPrivado(const QString& pasta) : m_pasta(pasta) {}
    ~CupsPrivado() { para(); }
    CupsPrivado(const CupsPrivado&) = delete;
    CupsPrivado& operator=(const CupsPrivado&) = delete;

    static QString socketEm(const QString& pasta) { return pasta + QStringLiteral("/cups.sock"); }
    QString saida() const { return m_pasta + QStringLiteral("/saida"); }
    const QString& motivo() const { return m_motivo; }

    // Starts the server; false, with motivo() saying why, when it cannot.
    bool inicia() {
        const QString cupsd = QStringLiteral("/usr/sbin/cupsd");
        const QString backend = QStringLiteral("/usr/lib/cups/backend/cups-pdf");
        const QString ppd = QStringLiteral("/usr/share/ppd/cups-pdf/CUPS-PDF_noopt.ppd");
        if (!QFileInfo(cupsd).isExecutable())
            return falha(QStringLiteral("%1 não instalado (cups-daemon)").arg(cupsd));
        if (!QFileInfo::exists(backend) || !QFileInfo::exists(ppd))
            return falha(QStringLiteral("cups-pdf não instalado (printer-driver-cups-pdf)"));
        if (QStandardPaths::findExecutable(QStringLiteral("ipptool")).isEmpty())
            return falha(QStringLiteral("ipptool não instalado (cups-ipp-utils)"));
        // The backend runs only from a scheduler running as root (it is mode 0700).
        if (geteuid() != 0) return falha(QStringLiteral("o backend cups-pdf só roda sob um cupsd de root"));

        // The filters run as lp: the folders must let it through.
        QFile::setPermissions(m_pasta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                           QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                           QFile::ExeOther);
        QDir raiz(m_pasta);
        for (const char* sub : {"etc/ppd", "spool/tmp", "cache", "state", "log", "saida", "cups-pdf"})
            raiz.mkpath(QString::fromLatin1(sub));
        m_instancia = QStringLiteral("kovateste%1x%2")
                          .arg(QCoreApplication::applicationPid())
                          .arg(QDateTime::currentMSecsSinceEpoch());
        m_configPdf = QStringLiteral("/etc/cups/cups-pdf-%1.conf").arg(m_instancia);
        const QString p = m_pasta;
        if (!grava(m_configPdf, QStringLiteral("Out %1/saida\nAnonDirName %1/saida\nSpool %1/cups-pdf\n"
                                               "Log %1/log\nLogType 3\n")
                                    .arg(p)))
            return falha(QStringLiteral("não foi possível gravar %1").arg(m_configPdf));
        const bool ok =
            grava(p + QStringLiteral("/etc/cups-files.conf"),
                  QStringLiteral("ServerRoot %1/etc\nStateDir %1/state\nCacheDir %1/cache\n"
                                 "RequestRoot %1/spool\nTempDir %1/spool/tmp\nAccessLog %1/log/access_log\n"
                                 "ErrorLog %1/log/error_log\nPageLog %1/log/page_log\n"
                                 "ServerBin /usr/lib/cups\nDataDir /usr/share/cups\nSystemGroup root\n")
                      .arg(p)) &&
            grava(p + QStringLiteral("/etc/cupsd.conf"),
                  QStringLiteral("Listen %1\nLogLevel warn\nBrowsing No\nWebInterface No\n"
                                 "DefaultAuthType None\n<Location />\n  Order allow,deny\n  Allow all\n"
                                 "</Location>\n"
                                 // Job titles are never withheld from the test.
                                 "<Policy default>\n  JobPrivateAccess all\n  JobPrivateValues none\n"
                                 "  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                      .arg(socketEm(p))) &&
            grava(p + QStringLiteral("/etc/printers.conf"),
                  QStringLiteral(
                      "<DefaultPrinter KOVA>\nDeviceURI cups-pdf:/%1\nState Idle\n"
                      "Accepting Yes\nShared No\nOption pdftops-renderer pdftocairo\n</DefaultPrinter>\n")
                      .arg(m_instancia)) &&
            QFile::copy(ppd, p + QStringLiteral("/etc/ppd/KOVA.ppd"));
        if (!ok) return falha(QStringLiteral("não foi possível gravar a configuração em %1").arg(p));

        m_cupsd.setProgram(cupsd);
        m_cupsd.setArguments({QStringLiteral("-f"), QStringLiteral("-c"),
                              p + QStringLiteral("/etc/cupsd.conf"), QStringLiteral("-s"),
                              p + QStringLiteral("/etc/cups-files.conf")});
        m_cupsd.setProcessChannelMode(QProcess::MergedChannels);
        m_cupsd.start();
        if (!m_cupsd.waitForStarted(10000))
            return falha(QStringLiteral("cupsd não iniciou: %1").arg(m_cupsd.errorString()));
        // Ready once its socket is there: requests wait in its queue until it serves them.
        const bool pronto = QTest::qWaitFor(
            [&] { return m_cupsd.state() != QProcess::Running || QFileInfo::exists(socketEm(p)); }, 20000);
        if (!pronto || m_cupsd.state() != QProcess::Running) {
            const QString saidaCupsd = QString::fromLocal8Bit(m_cupsd.readAll()).trimmed();
            para();
            return falha(QStringLiteral("cupsd não iniciou: %1 %2")
                             .arg(saidaCupsd, lido(p + QStringLiteral("/log/error_log")).right(2000)));
        }
        return true;
    }

    // Lines "title,state" of the queue's ended jobs, asked of the server by IPP. The
    // server lets go of an ended job's attributes and answers with its title only when
    // the request also names attributes it must read back from the job's file.
    QStringList trabalhosEncerrados() const {
        const QString teste = m_pasta + QStringLiteral("/trabalhos.test");
        if (!QFileInfo::exists(teste))
            grava(teste,
                  QStringLiteral(
                      "{\n NAME \"trabalhos\"\n OPERATION Get-Jobs\n"
                      " GROUP operation-attributes-tag\n"
                      " ATTR charset attributes-charset utf-8\n"
                      " ATTR naturalLanguage attributes-natural-language pt-br\n"
                      " ATTR uri printer-uri $uri\n"
                      " ATTR name requesting-user-name $user\n"
                      " ATTR keyword which-jobs completed\n"
                      " ATTR keyword requested-attributes "
                      "job-name,job-state,job-id,job-originating-user-name,document-name-supplied\n"
                      " STATUS successful-ok\n DISPLAY job-name\n DISPLAY job-state\n DISPLAY job-id\n}\n"));
        const QString uri = QStringLiteral("ipp://%1/printers/KOVA")
                                .arg(QString::fromLatin1(QUrl::toPercentEncoding(socketEm(m_pasta))));
        QStringList linhas = saidaDoPrograma(QStringLiteral("ipptool"), {QStringLiteral("-c"), uri, teste})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!linhas.isEmpty()) linhas.removeFirst(); // the column names
        for (QString& l : linhas)
            l = l.section(QLatin1Char(','), 0, 1); // title and state
        return linhas;
    }

    QString log() const { return lido(m_pasta + QStringLiteral("/log/error_log")); }

private:
    bool falha(const QString& motivo) {
        m_motivo = motivo;
        return false;
    }
    static bool grava(const QString& arquivo, const QString& texto) {
        QFile f(arquivo);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
               f.write(texto.toUtf8()) == texto.toUtf8().size();
    }
    static QString lido(const QString& arquivo) {
        QFile f(arquivo);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    void para() {
        if (m_cupsd.state() != QProcess::NotRunning) {
            m_cupsd.terminate(); // SIGTERM to the daemon's own pid
            if (!m_cupsd.waitForFinished(15000)) {
                m_cupsd.kill();
                m_cupsd.waitForFinished(5000);
            }
        }
        if (!m_configPdf.isEmpty()) QFile::remove(m_configPdf);
        m_configPdf.clear();
    }

    QString m_pasta;
    QString m_motivo;
    QString m_instancia;
    QString m_configPdf;
    QProcess m_cupsd;
};
} // namespace

class TestJanelaEspelhoPdf : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void detalhadoGravaUmArquivo();
    void escolhaDoArquivoCancelada();
    void pastaSemPermissao();
    void erroNoTerceiroDocumento();
    void erroNoTerceiroDocumentoSemGravar();
    void impressoraCups();

private:
    bool temPoppler();
    std::unique_ptr<AmbienteTeste> m_env;
    // The private print server's folder; the process talks to its socket only.
    QTemporaryDir m_cups{QDir::tempPath() + QStringLiteral("/kcups-XXXXXX")};
};

bool TestJanelaEspelhoPdf::temPoppler() {
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
        !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return true;
    if (exigePoppler) QTest::qFail("pdftotext e pdfinfo (poppler-utils) são necessários", __FILE__, __LINE__);
    return false;
}

void TestJanelaEspelhoPdf::initTestCase() {
    // The CUPS library reads its server once per process: the whole run talks to the
    // private server's socket (the PDF cases never reach it).
    qputenv("CUPS_SERVER", QFile::encodeName(CupsPrivado::socketEm(m_cups.path())));
}

void TestJanelaEspelhoPdf::init() {
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaContribuinte(A, QStringLiteral("ALFA LTDA"));
    m_env->adicionaContribuinte(B, QStringLiteral("BETA LTDA"));
    m_env->adicionaDocumento(A, QStringLiteral("05/2010"), 0, 0, {{"VLDEBPER", 1000.01}});
    m_env->adicionaDocumento(B, QStringLiteral("05/2010"), 1, 0, {{"VLDEBPER", 2000.02}});
    adicionaDS(*m_env);
    Relogio::fixa(QDateTime(QDate(2011, 3, 4), QTime(10, 0)));
    ConfiguracaoImpressao::atual() = ConfiguracaoImpressao();
}

void TestJanelaEspelhoPdf::cleanup() {
    m_env.reset();
    Relogio::restaura();
}

void TestJanelaEspelhoPdf::detalhadoGravaUmArquivo() {
    if (!temPoppler()) {
        if (QTest::currentTestFailed()) return;
        QSKIP("poppler-utils não instalado: pdfinfo e pdftotext são necessários");
    }
    m_env->insere(QStringLiteral("UFIR"), {{"AAMMREF", "201005"}, {"VLUFIR", 2.0}});
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelhos.pdf"));
    GanchoModalTeste gancho(respondeArquivo(arquivo));
    RoteiroInstalado roteiro;
    // What the folder held, and the file's pages, when the success message came up.
    QStringList noSucesso;
    int paginasNoSucesso = -1;
    roteiro->aoExibir = [&](const MensagensRoteiro::Exibida&) {
        noSucesso = arquivosEm(pasta.path());
        paginasNoSucesso = paginasPdf(arquivo);
    };
    Dialogo d;
    QVERIFY(d.j.mostra());
    d.okPorMes(QStringLiteral("05/2010"));

    QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Espelho(s) Impresso(s) corretamente!")});
    QCOMPARE(d.f.result(), int(QDialog::Accepted));
    // One file asked once for the three mirrors, complete before success was told.
    QCOMPARE(gancho.classes, QStringList{QStringLiteral("QFileDialog")});
    QCOMPARE(noSucesso, QStringList{QStringLiteral("espelhos.pdf")});
    // Each detailed DIA mirror is its summary job and its CFOP detail job.
    const QString dia = QStringLiteral("KOVA - DIA - Espelho");
    const QString detalhe = QStringLiteral("KOVA - Espelho");
    QCOMPARE(d.registro.titulos,
             (QStringList{dia, detalhe, dia, detalhe, QStringLiteral("KOVA - DS - Espelho")}));
    QCOMPARE(paginasNoSucesso, d.registro.totalPaginas());
    QCOMPARE(paginasPdf(arquivo), d.registro.totalPaginas());
    QCOMPARE(arquivosEm(pasta.path()), QStringList{QStringLiteral("espelhos.pdf")});

    const QString texto = textoPdf(arquivo);
    QVERIFY2(texto.contains(A) && texto.contains(B), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("ALFA LTDA")) && texto.contains(QStringLiteral("BETA LTDA")),
             qPrintable(texto));
}

void TestJanelaEspelhoPdf::escolhaDoArquivoCancelada() {
    QTemporaryDir pasta;
    ConfiguracaoImpressao::atual().ultimoPdf = pasta.filePath(QStringLiteral("anterior.pdf"));
    GanchoModalTeste gancho; // gives up the save dialog
    RoteiroInstalado roteiro;
    Dialogo d;
    QVERIFY(d.j.mostra());
    d.okPorMes(QStringLiteral("05/2010"));
    QCOMPARE(gancho.classes, QStringList{QStringLiteral("QFileDialog")});
    // Nothing printed, nothing shown, and the dialog is still there to try again.
    QVERIFY(d.registro.titulos.isEmpty());
    QVERIFY2(roteiro->textos().isEmpty(), qPrintable(roteiro->textos().join(QLatin1Char('|'))));
    QVERIFY(arquivosEm(pasta.path()).isEmpty());
    QVERIFY(d.f.isVisible());
    QVERIFY(d.f.result() != int(QDialog::Accepted));
}

void TestJanelaEspelhoPdf::pastaSemPermissao() {
    QTemporaryDir pasta;
    // A "folder" that is a plain file: nothing can be created under it, even by root.
    QFile bloqueio(pasta.filePath(QStringLiteral("bloqueio")));
    QVERIFY(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    const QString arquivo = pasta.filePath(QStringLiteral("bloqueio/espelhos.pdf"));
    GanchoModalTeste gancho(respondeArquivo(arquivo));
    RoteiroInstalado roteiro;
    Dialogo d;
    QVERIFY(d.j.mostra());
    d.okPorMes(QStringLiteral("05/2010"));
    QCOMPARE(roteiro->exibidas().size(), 1);
    QVERIFY2(
        roteiro->ultimo().contains(QStringLiteral("Não foi possível criar o arquivo \"%1\".").arg(arquivo)),
        qPrintable(roteiro->ultimo()));
    QCOMPARE(roteiro->exibidas().first().icone, Mensagens::Icone::Erro);
    QVERIFY(d.registro.titulos.isEmpty());
    QVERIFY(d.f.isVisible());
    QVERIFY(d.f.result() != int(QDialog::Accepted));
    QCOMPARE(arquivosEm(pasta.path()), QStringList{QStringLiteral("bloqueio")});
}

void TestJanelaEspelhoPdf::erroNoTerceiroDocumento() {
    if (!temPoppler()) {
        if (QTest::currentTestFailed()) return;
        QSKIP("poppler-utils não instalado: pdfinfo e pdftotext são necessários");
    }
    // No VRTE for May 2010: the DS, printed third, fails.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelhos.pdf"));
    GanchoModalTeste gancho(respondeArquivo(arquivo));
    RoteiroInstalado roteiro;
    Dialogo d;
    QVERIFY(d.j.mostra());
    d.okPorMes(QStringLiteral("05/2010"));

    QCOMPARE(roteiro->exibidas().size(), 1);
    QVERIFY2(roteiro->ultimo().contains(QStringLiteral("VRTE não registrada para o mês 05/2010.")),
             qPrintable(roteiro->ultimo()));
    QCOMPARE(roteiro->exibidas().first().icone, Mensagens::Icone::Erro);
    QVERIFY(d.f.isVisible());
    QVERIFY(d.f.result() != int(QDialog::Accepted));
    // The two mirrors printed before the error stay in the file.
    const QString dia = QStringLiteral("KOVA - DIA - Espelho");
    const QString detalhe = QStringLiteral("KOVA - Espelho");
    QCOMPARE(d.registro.titulos, (QStringList{dia, detalhe, dia, detalhe}));
    QCOMPARE(arquivosEm(pasta.path()), QStringList{QStringLiteral("espelhos.pdf")});
    QCOMPARE(paginasPdf(arquivo), d.registro.totalPaginas());
    const QString texto = textoPdf(arquivo);
    QVERIFY2(texto.contains(A) && texto.contains(B), qPrintable(texto));
    QVERIFY2(texto.contains(QStringLiteral("ALFA LTDA")) && texto.contains(QStringLiteral("BETA LTDA")),
             qPrintable(texto));
}

void TestJanelaEspelhoPdf::erroNoTerceiroDocumentoSemGravar() {
    // No VRTE for May 2010: the DS, printed third, fails; and by then a folder has
    // taken the file's name, so the two mirrors printed before cannot be saved.
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelhos.pdf"));
    GanchoModalTeste gancho(respondeArquivo(arquivo));
    RoteiroInstalado roteiro;
    Dialogo d;
    d.registro.aposEntrega = [&] {
        if (QDir(arquivo).exists()) return;
        QVERIFY(QDir().mkpath(arquivo + QStringLiteral("/ocupado")));
    };
    QVERIFY(d.j.mostra());
    d.okPorMes(QStringLiteral("05/2010"));

    // Both failures are told: the file not saved, then the mirror's.
    QCOMPARE(roteiro->exibidas().size(), 2);
    QVERIFY2(roteiro->exibidas().at(0).texto.contains(
                 QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(arquivo)),
             qPrintable(roteiro->exibidas().at(0).texto));
    QCOMPARE(roteiro->exibidas().at(0).icone, Mensagens::Icone::Erro);
    QVERIFY2(roteiro->ultimo().contains(QStringLiteral("VRTE não registrada para o mês 05/2010.")),
             qPrintable(roteiro->ultimo()));
    QVERIFY(d.f.isVisible());
    QVERIFY(d.f.result() != int(QDialog::Accepted));
    QCOMPARE(d.registro.titulos.size(), 4);
    QVERIFY(QFileInfo(arquivo).isDir());
}

void TestJanelaEspelhoPdf::impressoraCups() {
    if (!temPoppler()) {
        if (QTest::currentTestFailed()) return;
        QSKIP("poppler-utils não instalado: pdftotext é necessário");
    }
    CupsPrivado cups(m_cups.path());
    if (!cups.inicia())
        QSKIP(qPrintable(QStringLiteral("servidor CUPS privado indisponível: ") + cups.motivo()));
    m_env->insere(QStringLiteral("UFIR"), {{"AAMMREF", "201005"}, {"VLUFIR", 2.0}});
    ConfiguracaoImpressao& c = ConfiguracaoImpressao::atual();
    c.destino = ConfiguracaoImpressao::Destino::Impressora;
    c.impressora = QStringLiteral("KOVA");
    GanchoModalTeste gancho; // no dialog may come up
    RoteiroInstalado roteiro;
    TF_Espelho f; // prints where the run's configuration says
    JanelaTeste j{f};
    f.DefineModoResumido();
    QVERIFY(j.mostra());
    QVERIFY(j.clica(QStringLiteral("rb_Doc")));
    // A's DIA and A's DS of May 2010.
    for (int i = 0; i < f.lb_Doc->count(); ++i) {
        const auto doc = f.lb_Doc->item(i)->data(Qt::UserRole).value<TDocumentoEspelho>();
        f.lb_Doc->item(i)->setSelected(doc.Inscricao == A);
    }
    QCOMPARE(f.lb_Doc->selectedItems().size(), 2);
    QVERIFY(j.clica(QStringLiteral("OKBtn")));
    QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Espelho(s) Impresso(s) corretamente!")});
    QVERIFY(gancho.classes.isEmpty());

    QStringList encerrados;
    const bool concluidos = QTest::qWaitFor(
        [&] {
            encerrados = cups.trabalhosEncerrados();
            // A job the server is still finishing may not show its title yet.
            return encerrados.size() >= 2 &&
                   std::none_of(encerrados.begin(), encerrados.end(),
                                [](const QString& l) { return l.startsWith(QLatin1Char(',')); });
        },
        90000);
    QVERIFY2(concluidos, qPrintable(encerrados.join(QLatin1Char('|')) + QLatin1Char('\n') + cups.log()));
    encerrados.sort();
    QCOMPARE(encerrados, (QStringList{QStringLiteral("KOVA - DIA - Espelho,completed"),
                                      QStringLiteral("KOVA - DS - Espelho,completed")}));

    // One cups-pdf file per job, each with its document's control code.
    QString controleDIA, controleDS;
    CalculaControleDIA(A, QStringLiteral("05/2010"), m_env->db(), controleDIA);
    CalculaControleDS(A, QStringLiteral("05/2010"), m_env->db(), controleDS);
    QVERIFY(!controleDIA.isEmpty() && !controleDS.isEmpty() && controleDIA != controleDS);
    const QStringList arquivos = QDir(cups.saida()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QCOMPARE(arquivos.size(), 2);
    QStringList textos;
    for (const QString& arquivo : arquivos)
        textos << textoPdf(cups.saida() + QLatin1Char('/') + arquivo);
    const auto comCodigo = [&](const QString& codigo) {
        return int(std::count_if(textos.begin(), textos.end(), [&](const QString& t) {
            return t.contains(QStringLiteral("Código Controle")) && t.contains(codigo) && t.contains(A);
        }));
    };
    QVERIFY2(comCodigo(controleDIA) == 1 && comCodigo(controleDS) == 1,
             qPrintable(textos.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestJanelaEspelhoPdf)
#include "test_janela_espelho_pdf.moc"
