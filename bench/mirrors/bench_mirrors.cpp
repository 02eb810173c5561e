// Printing the summary mirrors of 100 Regime Normal documents of 04/2010 (every
// quadro filled, 68 summary lines, observations, an energy detail) into one PDF
// through a print session, as the print dialog does. The reference, in the same
// run, draws 100 pages into a QPdfWriter of the same resolution and page layout with
// bare QPainter calls, the same content as a recorded mirror page: one drawText per
// text, at the same place and in the same font, one drawLine per line and one
// drawRect per rectangle, with a black pen of the same width and style. Each side's
// min, median and max over the rounds and the ratio of the medians are printed.
#include "Banco.h"
#include "ConfiguracaoImpressao.h"
#include "DadosBancada.h"
#include "Dataset.h"
#include "DestinoMemoria.h"
#include "DestinoPdf.h"
#include "Impressora.h"
#include "Medidas.h"
#include "Modal.h"
#include "Pastas.h"
#include "ReproducaoImpressao.h"
#include "SessaoImpressao.h"
#include "UEsquema.h"
#include "URecibos.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPen>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

namespace {

// Every SITDIA, SITDIA2 and DETENERGIA row written here carries this value, and both printing
// functions filter on it, so one change here moves the data and the queries together.
const QString Ref = QStringLiteral("04/2010");
constexpr int Documentos = 100;

// Fills the database under raiz, which must exist. Folders and schema are set up before the
// database is opened, and everything is inserted in one transaction, so no row is committed until
// confirma at the end.
void preparaDados(const QString& raiz) {
    Pastas::InicializaPastas(raiz);
    RegistraEsquema();
    QSqlDatabase db = Banco::abrePrincipal(Pastas::DirTabelas());
    Transacao t(db);
    const QStringList linhas = LinhasResumoOperacoes2004();
    for (int d = 0; d < Documentos; ++d) {
        // Ties together the rows of the four tables that belong to document d.
        const QString insc = bancada::inscricao081(d);
        insereLinhaTeste(db, QStringLiteral("SITCONTR"),
                         {{QStringLiteral("NRINSCEST"), insc},
                          {QStringLiteral("DSRAZAOSOC"), QStringLiteral("COMERCIO EXEMPLO %1 LTDA").arg(d)}});
        // The text is repeated before arg runs, and arg replaces every %1 it finds, so all four
        // copies carry the document number.
        QVariantMap cab{{QStringLiteral("CDINSCEST"), insc},
                        {QStringLiteral("DTREF"), Ref},
                        {QStringLiteral("STTIPO"), 0},
                        {QStringLiteral("DIATIPO"), 0},
                        {QStringLiteral("IC_CAMPO49"), QStringLiteral("N")},
                        {QStringLiteral("DSOBSER"),
                         QStringLiteral("Observações do documento %1: mercadorias recebidas em consignação "
                                        "e devolvidas no mês seguinte.\r\n")
                             .repeated(4)
                             .arg(d)}};
        const char* valores[] = {"VLDEBPER",  "VLDEBOUT",   "VLESTCRED", "VLOUTROS04", "VLCREDPER",
                                 "VLCREDOUT", "VLESTDEB",   "VLDEDUC",   "VLOUTROS10", "VLSALDCRED",
                                 "VLICMSREC", "VLMESSEG",   "VLICMSDIF", "VLICMSSUB",  "VLICMSFUND",
                                 "VLAGUA",    "VLENERG",    "VLTELEF",   "VLALUG",     "VLRETIRADA",
                                 "VLTRIBFED", "VLCONTPREV", "VLTRIBMUN", "VLBRUFOLHA"};
        // Gives each of the 24 fields its own nonzero amount: in document 3, VLDEBPER gets 103,
        // VLDEBOUT 203 and the last, VLBRUFOLHA, 2403.
        int k = 0;
        for (const char* campo : valores)
            cab.insert(QString::fromLatin1(campo), 100.0 * ++k + d);
        // For n = 40 this sets CDVENC40 to "140", DTVENC40 to 2010-05-10 and VLVENC40 to 400.
        // Subtracting 30 keeps the day between 10 and 17, so it needs no zero padding.
        for (int n = 40; n <= 47; ++n) {
            cab.insert(QStringLiteral("CDVENC%1").arg(n), QStringLiteral("1%1").arg(n));
            cab.insert(QStringLiteral("DTVENC%1").arg(n), QStringLiteral("2010-05-%1").arg(n - 30));
            cab.insert(QStringLiteral("VLVENC%1").arg(n), 10.0 * n);
        }
        insereLinhaTeste(db, QStringLiteral("SITDIA"), cab);
        for (int i = 0; i < linhas.size(); ++i)
            insereLinhaTeste(db, QStringLiteral("SITDIA2"),
                             {{QStringLiteral("CDINSCEST"), insc},
                              {QStringLiteral("DTREF"), Ref},
                              {QStringLiteral("NRLINHA"), linhas[i]},
                              {QStringLiteral("VLCONTABIL"), 1000.0 + i + d},
                              {QStringLiteral("VLBASE"), 800.0 + i},
                              {QStringLiteral("VLIMPOSTO"), 144.0},
                              {QStringLiteral("VLISENTOS"), 50.0},
                              {QStringLiteral("VLOUTROS"), 6.0 + i}});
        insereLinhaTeste(db, QStringLiteral("DETENERGIA"),
                         {{QStringLiteral("NRINSCEST"), insc},
                          {QStringLiteral("DTREF"), Ref},
                          {QStringLiteral("CDMUNICIP"), QStringLiteral("00001")},
                          {QStringLiteral("VLDISTRIB"), 10.0}});
    }
    t.confirma();
}

// Keeps the first page the session hands to the PDF file.
class DestinoPdfGravado : public DestinoPdf {
public:
    using DestinoPdf::DestinoPdf;
    // Empty until the first job arrives, which is how entregaTrabalho tells the first job from
    // later ones.
    std::optional<PaginaImpressa> pagina;
    int resolucao = 0;
    // Copies the page, then passes the job on to the base class, without which no PDF would be
    // written. The job must have at least one page. As nosso builds a new object per call, each
    // measured round includes one such copy.
    void entregaTrabalho(const TrabalhoImpressao& trabalho) override {
        if (!pagina) {
            pagina = trabalho.paginas.at(0);
            resolucao = trabalho.resolucao;
        }
        DestinoPdf::entregaTrabalho(trabalho);
    }
};

// Set by main before the first nosso, because the dialog hook answers with it and referencia
// derives its own file name from it.
QString arquivoPdf;
// Filled by nosso and replayed by referencia, so nosso has to run first; while this is empty,
// referencia would produce blank pages.
PaginaImpressa paginaGravada;
// Sets the pen width in referencia: 600 / 300 gives 2 pixels, and below 300 the integer division
// gives 0, which is raised to 1.
int resolucaoGravada = 600;

// Prints all the documents through one session and, on the first successful run, saves the
// recorded page for referencia. It takes no arguments so that it can be handed to bancada::mede.
void nosso() {
    ConfiguracaoImpressao configuracao;
    configuracao.destino = ConfiguracaoImpressao::Destino::Pdf;
    auto destino = std::make_unique<DestinoPdfGravado>(configuracao);
    // The session takes ownership on the next line; this plain pointer is good only while sessao
    // lives, which covers its use at the end of the function.
    DestinoPdfGravado* gravado = destino.get();
    SessaoImpressao sessao(std::move(destino));
    Dataset documentos;
    documentos.setDatabase(Banco::principal());
    documentos.setTableName(QStringLiteral("SITDIA"));
    documentos.setFilter(QStringLiteral("DTREF = ?"), {Ref});
    documentos.open();
    int impressos = 0;
    for (documentos.first(); !documentos.eof(); documentos.next()) {
        ImprimeEspelhoDIA(sessao.impressora(), documentos, false, false, false);
        ++impressos;
    }
    sessao.conclui();
    // A wrong count is only reported on stderr; the run goes on and its times still count.
    if (impressos != Documentos) std::fprintf(stderr, "printed %d documents\n", impressos);
    // Once filled, the page is never replaced, so all reference rounds draw the same content.
    if (paginaGravada.elementos.empty() && gravado->pagina) {
        paginaGravada = *gravado->pagina;
        resolucaoGravada = gravado->resolucao;
    }
}

// Replays the recorded page once per document into a file of its own, which each call overwrites.
// Coordinates are used unscaled, so they match only if the page was recorded at the 600 dpi set
// below.
void referencia() {
    QPdfWriter escritor(arquivoPdf + QStringLiteral(".ref.pdf"));
    escritor.setResolution(600);
    escritor.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(6, 6, 6, 6),
                                       QPageLayout::Millimeter));
    QPainter pintor(&escritor);
    // Black pens as the mirrors draw them: a printer pixel wide per 300 dpi.
    QPen solida(Qt::black, std::max(1, resolucaoGravada / 300));
    solida.setCapStyle(Qt::SquareCap);
    solida.setJoinStyle(Qt::MiterJoin);
    // Takes over colour, width and join. The cap is then made flat, since square caps would
    // lengthen each dot at both ends and narrow the gaps.
    QPen pontilhada = solida;
    pontilhada.setStyle(Qt::DotLine);
    pontilhada.setCapStyle(Qt::FlatCap);
    const auto caneta = [&](EstiloCaneta e) -> const QPen& {
        return e == EstiloCaneta::Pontilhada ? pontilhada : solida;
    };
    pintor.setBrush(Qt::NoBrush);
    for (int d = 0; d < Documentos; ++d) {
        // The painter starts with a page already open, so 100 pages need 99 calls.
        if (d > 0) escritor.newPage();
        // Elements are drawn in their recorded order, so anything overlapping stacks the same way;
        // a kind other than the three tested is skipped.
        for (const ElementoImpresso& e : paginaGravada.elementos) {
            if (const auto* t = std::get_if<TextoImpresso>(&e)) {
                pintor.setFont(fonteQt(t->fonte));
                // The recorded y is the top of the text while drawText wants the baseline: top 100
                // with ascent 40 draws at 140. The font must be set first, as the ascent comes
                // from it. No pen is set because text uses only its colour, and all pens here are
                // black.
                pintor.drawText(QPoint(t->x, t->y + pintor.fontMetrics().ascent()), t->texto);
            } else if (const auto* l = std::get_if<LinhaImpressa>(&e)) {
                pintor.setPen(caneta(l->caneta));
                pintor.drawLine(l->x1, l->y1, l->x2, l->y2);
            } else if (const auto* r = std::get_if<RetanguloImpresso>(&e)) {
                pintor.setPen(caneta(r->caneta));
                // A QRect built from two points includes both, hence the -1: x1 = 10 and x2 = 30
                // give columns 10 to 29, width 20, and drawRect puts the right edge at 10 + 20 =
                // 30.
                pintor.drawRect(QRect(QPoint(r->x1, r->y1), QPoint(r->x2 - 1, r->y2 - 1)));
            }
        }
    }
    // Completes the PDF inside the function, so that writing it is part of the measured time.
    pintor.end();
}

// The same mirrors laid out in memory only: what the mirrors cost before the PDF.
void soMemoria() {
    // Declared before the Impressora so that it is destroyed after it. Query and flags are those
    // of nosso, leaving the destination as the difference between the two.
    DestinoMemoria memoria;
    Impressora impressora(memoria);
    Dataset documentos;
    documentos.setDatabase(Banco::principal());
    documentos.setTableName(QStringLiteral("SITDIA"));
    documentos.setFilter(QStringLiteral("DTREF = ?"), {Ref});
    documentos.open();
    for (documentos.first(); !documentos.eof(); documentos.next())
        ImprimeEspelhoDIA(impressora, documentos, false, false, false);
}

} // namespace

// The order matters: data, file name and dialog hook come before the first nosso, and that run
// comes before the first referencia, which needs its page.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    preparaDados(dir.path());
    arquivoPdf = dir.filePath(QStringLiteral("espelhos.pdf"));
    // The save dialog of the PDF destination answers with the run's file.
    instalaGanchoModal([](QDialog& d) {
        if (auto* arquivo = qobject_cast<QFileDialog*>(&d)) {
            arquivo->selectFile(arquivoPdf);
            return int(QDialog::Accepted);
        }
        // Other dialogs are turned down, so none waits for a user.
        return int(QDialog::Rejected);
    });
    QFile::remove(arquivoPdf);
    // Warm-up of both roads (fonts, prepared statements); the first run records the page.
    nosso();
    QFile::remove(arquivoPdf);
    referencia();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    {
        // One more unmeasured run, as the warm-up's file was removed; the reference file is still
        // there from its own warm-up.
        QFile::remove(arquivoPdf);
        nosso();
        std::printf("sizes: ours %lld bytes, reference %lld bytes\n", QFileInfo(arquivoPdf).size(),
                    QFileInfo(arquivoPdf + QStringLiteral(".ref.pdf")).size());
    }
    // A single measurement, not a median over rounds like the figures below.
    std::printf("laid out in memory only: %.1f ms\n", bancada::mede(soMemoria).parede);
    std::printf("recorded page: %zu texts, %zu lines, %zu rectangles\n", paginaGravada.textos().size(),
                paginaGravada.linhas().size(), paginaGravada.retangulos().size());
    std::vector<double> nossoParede, nossoCpu, baseParede, baseCpu;
    // KOVA_BENCH_RODADAS sets the rounds (9 by default), e.g. 1 under callgrind.
    const int rodadas = qEnvironmentVariableIsSet("KOVA_BENCH_RODADAS")
                            ? qEnvironmentVariableIntValue("KOVA_BENCH_RODADAS")
                            : 9;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        // Done outside the measured calls, so deleting the old file is not charged to nosso. The
        // two sides then run back to back in each round, which spreads a slow spell of the machine
        // over both.
        QFile::remove(arquivoPdf);
        const bancada::Medida n = bancada::mede(nosso);
        const bancada::Medida b = bancada::mede(referencia);
        nossoParede.push_back(n.parede);
        nossoCpu.push_back(n.cpu);
        baseParede.push_back(b.parede);
        baseCpu.push_back(b.cpu);
    }
    std::printf("\n100 summary mirrors into one PDF against bare QPainter calls, %d rounds:\n", rodadas);
    bancada::imprimeComparacao("wall clock", nossoParede, baseParede, "ms", "goal <= 2x");
    bancada::imprimeComparacao("processor time", nossoCpu, baseCpu, "ms", "goal <= 2x");
    benchmark::Shutdown();
    return 0;
}
