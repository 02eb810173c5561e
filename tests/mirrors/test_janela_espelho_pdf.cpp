// The mirrors' print dialog printing real mirrors into a real PDF file, read back
// with pdfinfo and pdftotext.
#include "AmbienteTeste.h"
#include "ConfiguracaoImpressao.h"
#include "DestinoPdf.h"
#include "GanchoModalTeste.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Relogio.h"
#include "SessaoImpressao.h"
#include "UEspelho.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {
// CI builds with KOVA_EXIGE_POPPLER: a missing pdftotext or pdfinfo fails there.
#ifdef KOVA_EXIGE_POPPLER
constexpr bool exigePoppler = true;
#else
constexpr bool exigePoppler = false;
#endif

const QString A = QStringLiteral("081.000.01-1");
const QString B = QStringLiteral("082.000.02-2");

QString executa(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << programa << argumentos << p.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

int paginasPdf(const QString& arquivo) {
    const auto m =
        QRegularExpression(QStringLiteral("^Pages:\\s*(\\d+)"), QRegularExpression::MultilineOption)
            .match(executa(QStringLiteral("pdfinfo"), {arquivo}));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

QString textoPdf(const QString& arquivo) {
    return executa(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
}

QStringList arquivosEm(const QString& pasta) {
    return QDir(pasta).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The jobs a print command handed over: title and pages of each.
struct Registro {
    QStringList titulos;
    QList<int> paginas;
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
} // namespace

class TestJanelaEspelhoPdf : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void detalhadoGravaUmArquivo();
    void escolhaDoArquivoCancelada();
    void pastaSemPermissao();
    void erroNoTerceiroDocumento();

private:
    bool temPoppler();
    std::unique_ptr<AmbienteTeste> m_env;
};

bool TestJanelaEspelhoPdf::temPoppler() {
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
        !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return true;
    if (exigePoppler) QTest::qFail("pdftotext e pdfinfo (poppler-utils) são necessários", __FILE__, __LINE__);
    return false;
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

QTEST_MAIN(TestJanelaEspelhoPdf)
#include "test_janela_espelho_pdf.moc"
