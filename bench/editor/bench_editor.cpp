// Opening a document in the editor: a Regime Normal document of 04/2010 with every
// special section ("ABCDEFGH") filled and 68 summary lines, opened on a shown main
// window until its first page is painted, then closed. The reference, in the same
// run, reads the rows an opening needs with bare prepared queries (every column) and
// paints a plain main window with a tree of the same nodes and 23 empty pages.
#include "Banco.h"
#include "DadosTeste.h"
#include "Medidas.h"
#include "Mensagens.h"
#include "Modal.h"
#include "Pastas.h"
#include "UComandDocumento.h"
#include "UDia.h"
#include "UEsquema.h"
#include "UNovoDoc.h"
#include "UPrincip.h"

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMainWindow>
#include <QSplitter>
#include <QSqlRecord>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString Insc = QStringLiteral("081.234.56-7");
// The same month is stored in two forms: most of the tables filled here hold "04/2010" in DTREF,
// while UFIR, DECCAFE and MOVCAFE hold "201004" in AAMMREF. Changing the month means changing both
// constants, and also the period dates in the DEFSCFOP query of Referencia.
const QString Ref = QStringLiteral("04/2010");
const QString AnoMes = QStringLiteral("201004");

// Any box would stop the run: count them instead.
class MensagensContadas : public Mensagens {
public:
    // Counts notices and questions together. main prints it at the end, since a box during an
    // opening means the run did not go straight through.
    int vezes = 0;

protected:
    // Returns at once instead of waiting for a click, and leaves the text on stderr so it does not
    // mix with the results.
    void exibe(const QString& texto, const QString&, Icone) override {
        ++vezes;
        std::fprintf(stderr, "mensagem: %s\n", qPrintable(texto));
    }
    // Questions are answered with Nao without being printed, so only the count reveals them.
    Resposta questiona(const QString&, const QString&, Botoes, Icone) override {
        ++vezes;
        return Resposta::Nao;
    }
};
// Does not own the object: main hands it over to Mensagens::instala and keeps this pointer just to
// read the count.
MensagensContadas* mensagens = nullptr;

// Builds the one document that both roads read. The folders are set before DirTabelas() is asked
// for, and the schema is registered before the database is opened, since the inserts below expect
// the tables to exist.
void preparaDados(const QString& raiz) {
    Pastas::InicializaPastas(raiz);
    RegistraEsquema();
    QSqlDatabase db = Banco::abrePrincipal(Pastas::DirTabelas());
    Transacao t(db);
    const QVariantMap doc{{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), Ref}};
    // Adds the two key columns to a row, so com({VLTRANSANT: 50}) yields NRINSCEST, DTREF and
    // VLTRANSANT. If extra already held a key column, the value from doc would replace it. It
    // suits just the tables that name their keys this way: SITDIA and SITDIA2 use CDINSCEST and
    // are written out in full.
    auto com = [&](QVariantMap extra) {
        for (auto it = doc.cbegin(); it != doc.cend(); ++it)
            extra.insert(it.key(), it.value());
        return extra;
    };
    insereLinhaTeste(db, QStringLiteral("SITCONTR"),
                     {{QStringLiteral("NRINSCEST"), Insc},
                      {QStringLiteral("DSRAZAOSOC"), QStringLiteral("POSTO BETA LTDA")},
                      {QStringLiteral("CDATV"), 0},
                      {QStringLiteral("TPMRESC"), QStringLiteral("T")}});
    insereLinhaTeste(db, QStringLiteral("UFIR"),
                     {{QStringLiteral("AAMMREF"), AnoMes}, {QStringLiteral("VLUFIR"), 2.0183}});
    QVariantMap cab{{QStringLiteral("CDINSCEST"), Insc},
                    {QStringLiteral("DTREF"), Ref},
                    {QStringLiteral("STTIPO"), 0},
                    {QStringLiteral("DIATIPO"), 0},
                    {QStringLiteral("VLDEBPER"), 1500.0},
                    {QStringLiteral("VLCREDPER"), 900.0},
                    {QStringLiteral("CDVENC40"), QStringLiteral("1201")}};
    insereLinhaTeste(db, QStringLiteral("SITDIA"), cab);
    // Eight flags set to "S", as many as the letters in SecoesEspeciais in documento(). The stored
    // row and the opening request should go on describing the same sections.
    insereLinhaTeste(db, QStringLiteral("INFESP"),
                     com({{QStringLiteral("STMUDAMUNI"), QStringLiteral("S")},
                          {QStringLiteral("STVLADICIO"), QStringLiteral("S")},
                          {QStringLiteral("STGIICMS"), QStringLiteral("S")},
                          {QStringLiteral("STMOVCACRU"), QStringLiteral("S")},
                          {QStringLiteral("STESTOQUE"), QStringLiteral("S")},
                          {QStringLiteral("STOPCREGAP"), QStringLiteral("S")},
                          {QStringLiteral("STCREDACUM"), QStringLiteral("S")},
                          {QStringLiteral("STMRESC"), QStringLiteral("S")}}));
    // Each summary line gets a SITDIA2 row with its values and a DEFSCFOP row that describes it,
    // tied together by IDSITDIA2. Adding i to two of the amounts makes them differ from line to
    // line.
    const QStringList linhas = LinhasResumoOperacoes2004();
    for (int i = 0; i < linhas.size(); ++i) {
        const QString& l = linhas[i];
        insereLinhaTeste(db, QStringLiteral("SITDIA2"),
                         {{QStringLiteral("CDINSCEST"), Insc},
                          {QStringLiteral("DTREF"), Ref},
                          {QStringLiteral("NRLINHA"), l},
                          {QStringLiteral("VLCONTABIL"), 100.0 + i},
                          {QStringLiteral("VLBASE"), 80.0 + i},
                          {QStringLiteral("VLIMPOSTO"), 12.0},
                          {QStringLiteral("VLISENTOS"), 5.0},
                          {QStringLiteral("VLOUTROS"), 3.0}});
        // Puts a point after the first digit: "1100" becomes "1.100".
        const QString a = l.left(1) + QLatin1Char('.') + l.mid(1);
        insereLinhaTeste(db, QStringLiteral("DEFSCFOP"),
                         {{QStringLiteral("DTINICIAL"), QStringLiteral("2004-01-01")},
                          {QStringLiteral("CDCFOP_I"), l.toInt()},
                          {QStringLiteral("CDCFOP_A"), a},
                          {QStringLiteral("DSCFOP"), a + QStringLiteral(" Grupo")},
                          {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                          {QStringLiteral("IDSITDIA2"), l}});
    }
    // Codes 1200 to 1229. They include the 1201 that the SITDIA row names in CDVENC40, and neither
    // of the two codes the reference query leaves out, so it reads all 30.
    for (int c = 0; c < 30; ++c)
        insereLinhaTeste(db, QStringLiteral("CODICMS"),
                         {{QStringLiteral("CDICMS"), QString::number(1200 + c)},
                          {QStringLiteral("DSICMS"), QStringLiteral("Receita %1").arg(c)},
                          {QStringLiteral("STICMS"), QStringLiteral("S")}});
    // Every special section holds rows.
    insereLinhaTeste(db, QStringLiteral("DETMUDANCA"),
                     com({{QStringLiteral("CDCFOP_I"), 1100}, {QStringLiteral("VLCONTABIL"), 10.0}}));
    // Five municipalities, 56000 to 56004, in each of the four tables: 20 rows.
    for (const char* tabela : {"DETVLADICIONADO", "DETENERGIA", "DETTRANSP", "DETCOMUNIC"})
        for (int m = 0; m < 5; ++m)
            insereLinhaTeste(db, QString::fromLatin1(tabela),
                             com({{QStringLiteral("CDMUNICIP"), QString::number(56000 + m)}}));
    // Four places with an entry and an exit each: 8 rows.
    for (const char* uf : {"SP", "RJ", "MG", "OV"})
        for (const char* tipo : {"E", "S"})
            insereLinhaTeste(db, QStringLiteral("GIICMS"),
                             com({{QStringLiteral("SGLOCAL"), QString::fromLatin1(uf)},
                                  {QStringLiteral("TIPO"), QString::fromLatin1(tipo)},
                                  {QStringLiteral("VLCONTABIL"), 7.0}}));
    insereLinhaTeste(db, QStringLiteral("ESTOQUE"),
                     com({{QStringLiteral("VLESTINI"), 1.0}, {QStringLiteral("VLESTFIM"), 2.0}}));
    insereLinhaTeste(db, QStringLiteral("DMCAS"), com({{QStringLiteral("VLTRANSANT"), 50.0}}));
    // The first transfer has CDNATUREZA 7 and the other two have 1, so both transfer sums of the
    // reference find rows: 5 for IN (7, 8) and 10 for NOT IN. The receipts add up to 12 and the
    // uses to 9.
    for (int o = 1; o <= 3; ++o) {
        insereLinhaTeste(db, QStringLiteral("DMCASTRN"),
                         com({{QStringLiteral("NRORDEM"), o},
                              {QStringLiteral("CDNATUREZA"), o == 1 ? 7 : 1},
                              {QStringLiteral("VLTRANSF"), 5.0}}));
        insereLinhaTeste(db, QStringLiteral("DMCASRCB"),
                         com({{QStringLiteral("NRORDEM"), o},
                              {QStringLiteral("CDNATUREZA"), 8},
                              {QStringLiteral("VLRECEBIDO"), 4.0}}));
        insereLinhaTeste(db, QStringLiteral("DMCASUTL"),
                         com({{QStringLiteral("NRORDEM"), o},
                              {QStringLiteral("CDNATUREZA"), 99},
                              {QStringLiteral("VLUTILIZ"), 3.0}}));
    }
    // The coffee tables are keyed by AAMMREF, so their rows are written out instead of going
    // through com.
    insereLinhaTeste(db, QStringLiteral("DECCAFE"),
                     {{QStringLiteral("NRINSCEST"), Insc},
                      {QStringLiteral("AAMMREF"), AnoMes},
                      {QStringLiteral("QTGLOBINI"), 10.0}});
    for (int n = 0; n < 5; ++n)
        insereLinhaTeste(db, QStringLiteral("MOVCAFE"),
                         {{QStringLiteral("NRINSCEST"), Insc},
                          {QStringLiteral("AAMMREF"), AnoMes},
                          {QStringLiteral("DTNOTA"), QStringLiteral("2010-04-05")},
                          {QStringLiteral("NRNOTA"), QString::number(n)},
                          {QStringLiteral("NRINSCEST2"), QStringLiteral("081.000.00-0")},
                          {QStringLiteral("STMOVIMENT"), QStringLiteral("E")},
                          {QStringLiteral("SGLIGA"), QStringLiteral("AR")},
                          {QStringLiteral("TPCAFE"), QStringLiteral("C")},
                          {QStringLiteral("QTSACAS"), 3.0}});
    // Fuel map: 20 entries and 20 exits.
    insereLinhaTeste(db, QStringLiteral("MRESC"), doc);
    // NRORDEM starts again at 1 for each kind of movement, so a row is told apart by TPMOVIMENT
    // and NRORDEM together: 40 rows in all.
    for (const char* mov : {"E", "S"})
        for (int o = 1; o <= 20; ++o)
            insereLinhaTeste(db, QStringLiteral("MVMRESC"),
                             com({{QStringLiteral("TPMOVIMENT"), QString::fromLatin1(mov)},
                                  {QStringLiteral("NRORDEM"), o},
                                  {QStringLiteral("TPPESSOA"), QStringLiteral("J")},
                                  {QStringLiteral("NRIDENT"), QStringLiteral("11222333000181")},
                                  {QStringLiteral("NRVOLUME"), 1000.0 + o},
                                  {QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                                  {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")}}));
    insereLinhaTeste(db, QStringLiteral("ESTMRESC"),
                     com({{QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                          {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")},
                          {QStringLiteral("NRVOLINI"), 5000.0}}));
    // Commits the whole document at once. Without this call the rows would not be stored for the
    // openings that follow.
    t.confirma();
    // ini is flushed and closed when the function returns, which is before main constructs the
    // main window.
    QFile ini(raiz + QStringLiteral("/kova.ini"));
    ini.open(QIODevice::WriteOnly);
    ini.write("[Novidades]\nAbertura=0\n");
}

// Fills by hand the request that abreNoEditor takes. Registration, name and month must match the
// rows of preparaDados, or the opening would look for a document that is not there.
ResultadoAbrirDocumento documento() {
    ResultadoAbrirDocumento r;
    r.ResultadoAbertura = 1;
    r.Inscricao = Insc;
    r.RazaoSocial = QStringLiteral("POSTO BETA LTDA");
    r.Referencia = Ref;
    r.SecoesEspeciais = QStringLiteral("ABCDEFGH");
    return r;
}

// ---- Ours
TF_Princip* principal = nullptr;

// Kept out of line so that instruction counts can be collected per road.
[[gnu::noinline]] void abreEFecha() {
    // One full round trip: the main window shows the document's owner, the editor opens, paints
    // and closes. main calls this for the warm-up and hands it to bancada::mede, so it must leave
    // things as it found them.
    principal->mostraDocumento(Insc, QStringLiteral("POSTO BETA LTDA"));
    principal->abreNoEditor(documento());
    // F_Dia is the editor's global pointer. Stopping here avoids timing openings that did not
    // happen, which would look very fast.
    if (!F_Dia) {
        std::fprintf(stderr, "o documento não abriu\n");
        std::exit(1);
    }
    F_Dia->repaint(); // the first page and the tree; the frame around them is unchanged
    // Closing is part of the measured time, and it lets the next call start with no document open.
    FechaDocumento();
}

// ---- Reference
struct Referencia {
    // consultas and valores run in parallel: entry k of valores holds the parameters of query k.
    // adiciona appends to both, and nothing else should.
    std::vector<std::unique_ptr<QSqlQuery>> consultas;
    std::vector<QVariantList> valores;

    // Prepares the statement once and keeps it, so le() pays for binding, running and reading but
    // not for parsing the SQL. The database must already be open, because the query is tied to
    // Banco::principal().
    void adiciona(const char* sql, QVariantList v) {
        auto q = std::make_unique<QSqlQuery>(Banco::principal());
        q->setForwardOnly(true);
        // A statement that fails to prepare ends the run. Skipped silently, it would make the
        // reference faster than it should be.
        if (!q->prepare(QString::fromLatin1(sql))) {
            std::fprintf(stderr, "%s\n", sql);
            std::exit(1);
        }
        consultas.push_back(std::move(q));
        valores.push_back(std::move(v));
    }

    Referencia() {
        const QVariant i = Insc, r = Ref, am = AnoMes;
        adiciona("SELECT * FROM UFIR WHERE AAMMREF = ?", {am});
        adiciona("SELECT * FROM SITDIA WHERE CDINSCEST = ? AND DTREF = ?", {i, r});
        adiciona("SELECT * FROM DIASIMPL WHERE NRINSCEST = ? AND DTREF = ?", {i, am});
        adiciona("SELECT * FROM INFESP WHERE NRINSCEST = ? AND DTREF = ?", {i, r});
        // NRLINHA is text, so BETWEEN compares character by character. This agrees with numeric
        // order because the bounds and the codes have the same length. The next query takes the
        // other half of the summary, from 5100 on.
        adiciona(
            "SELECT * FROM SITDIA2 WHERE CDINSCEST = ? AND DTREF = ? AND NRLINHA BETWEEN '1100' AND '3900' "
            "ORDER BY NRLINHA",
            {i, r});
        adiciona(
            "SELECT * FROM SITDIA2 WHERE CDINSCEST = ? AND DTREF = ? AND NRLINHA BETWEEN '5100' AND '7900' "
            "ORDER BY NRLINHA",
            {i, r});
        // Takes the definitions in force at some point in the month: begun by 30 April and ended
        // no earlier than 1 April, or with no end. The rows of preparaDados begin in 2004 and name
        // no DTFINAL, so they count through the IS NULL test.
        adiciona("SELECT * FROM DEFSCFOP WHERE TPCFOP = '1' AND DTINICIAL <= ? AND (DTFINAL >= ? OR DTFINAL "
                 "IS NULL)",
                 {QStringLiteral("2010-04-30"), QStringLiteral("2010-04-01")});
        adiciona(
            "SELECT * FROM CODICMS WHERE STICMS = 'S' AND CDICMS NOT IN ('1333', '1546') ORDER BY CDICMS",
            {});
        // The sums are left to SQLite: each of these four statements returns a single row, with a
        // NULL total if nothing matches.
        adiciona("SELECT SUM(VLRECEBIDO) AS T FROM DMCASRCB WHERE NRINSCEST = ? AND DTREF = ? AND CDNATUREZA "
                 "IN (7, 8)",
                 {i, r});
        adiciona("SELECT SUM(VLTRANSF) AS T FROM DMCASTRN WHERE NRINSCEST = ? AND DTREF = ? AND CDNATUREZA "
                 "NOT IN (7, 8)",
                 {i, r});
        adiciona("SELECT SUM(VLTRANSF) AS T FROM DMCASTRN WHERE NRINSCEST = ? AND DTREF = ? AND CDNATUREZA "
                 "IN (7, 8)",
                 {i, r});
        adiciona("SELECT SUM(VLUTILIZ) AS T FROM DMCASUTL WHERE NRINSCEST = ? AND DTREF = ?", {i, r});
        adiciona("SELECT * FROM MRESC WHERE NRINSCEST = ? AND DTREF = ?", {i, r});
        adiciona("SELECT * FROM MVMRESC WHERE NRINSCEST = ? AND DTREF = ? ORDER BY TPMOVIMENT, NRORDEM",
                 {i, r});
        adiciona("SELECT * FROM ESTMRESC WHERE NRINSCEST = ? AND DTREF = ?", {i, r});
    }

    // Runs the queries in the order they were added and reads each column of each row. The count
    // of non-null values is returned so that the caller can pass it to DoNotOptimize and the reads
    // keep a use.
    qint64 le() {
        qint64 n = 0;
        for (size_t k = 0; k < consultas.size(); ++k) {
            QSqlQuery& q = *consultas[k];
            for (int b = 0; b < valores[k].size(); ++b)
                q.bindValue(b, valores[k][b]);
            q.exec();
            // Taken once per query, after exec(), since the SELECT * statements do not say how
            // many columns they return.
            const int colunas = q.record().count();
            while (q.next())
                for (int c = 0; c < colunas; ++c)
                    n += q.value(c).isNull() ? 0 : 1;
            // Resets the statement without discarding its preparation, so it is ready for new
            // values on the next call and holds no read open meanwhile.
            q.finish();
        }
        return n;
    }
};
// Points to a local of main, which must set it before the first referenciaUmaVez.
Referencia* referencia = nullptr;

// Builds, paints and destroys a window on each call, just as the editor is opened and closed each
// time. The unique_ptr deletes the window at the end, and the splitter, tree and pages go with it
// as its children.
void janelaSimples() {
    auto janela = std::make_unique<QMainWindow>();
    auto* divisor = new QSplitter(janela.get());
    auto* arvore = new QTreeWidget(divisor);
    arvore->setHeaderHidden(true);
    // The tree as data: each root has a list of nodes, and each node a list of children, empty for
    // a leaf. The labels contain accents, which is why they are read with fromUtf8 below.
    const struct {
        const char* raiz;
        std::vector<std::pair<const char*, std::vector<const char*>>> nos;
    } raizes[] = {{"Regime Normal Apuração",
                   {{"Quadro A", {}},
                    {"Quadro B", {}},
                    {"Quadro C", {}},
                    {"Quadro D e E", {}},
                    {"Quadro F", {}},
                    {"Entradas", {}},
                    {"Saídas", {}},
                    {"Totais", {}},
                    {"Detalhamento", {"Energia Elétrica", "Transportes", "Comunicações"}},
                    {"Mudança de Município", {}},
                    {"Valor Adicionado por Município", {}},
                    {"GI / ICMS", {"Entradas", "Saídas"}},
                    {"Estoque", {}},
                    {"Créditos Acumulados", {"Movimento Mês", "Detalhamento"}},
                    {"Movimento Café Cru", {}},
                    {"Mapa Resumo Combustível", {"Movimento", "Totais"}}}},
                  {"Regime Estimativa",
                   {{"Quadro A", {}},
                    {"Quadro B", {}},
                    {"Quadro C", {}},
                    {"Quadro D e E", {}},
                    {"Entradas", {}},
                    {"Saídas", {}},
                    {"Totais", {}},
                    {"Mudança de Município", {}},
                    {"Valor Adicionado por Município", {}},
                    {"GI / ICMS", {}},
                    {"Estoque", {}}}}};
    for (const auto& r : raizes) {
        // Passing the parent to the constructor both inserts the item and gives the parent
        // ownership. The same holds for the nodes and their children below.
        auto* raiz = new QTreeWidgetItem(arvore, {QString::fromUtf8(r.raiz)});
        for (const auto& [texto, filhos] : r.nos) {
            auto* no = new QTreeWidgetItem(raiz, {QString::fromUtf8(texto)});
            for (const char* f : filhos)
                new QTreeWidgetItem(no, {QString::fromUtf8(f)});
        }
    }
    // Only the first root is opened, so the paint draws its nodes, while those of the second root
    // are created but stay hidden.
    arvore->topLevelItem(0)->setExpanded(true);
    auto* paginas = new QStackedWidget(divisor);
    for (int p = 0; p < 23; ++p)
        paginas->addWidget(new QWidget);
    janela->setCentralWidget(divisor);
    janela->resize(900, 640);
    janela->show();
    // Paints before returning. Without it the window would be destroyed with its paint request
    // still waiting in the event queue.
    janela->repaint();
}

// The counterpart of abreEFecha: the same two kinds of work, reading rows and painting a window,
// with nothing of the program's own in between. Kept out of line for the same reason.
[[gnu::noinline]] void referenciaUmaVez() {
    benchmark::DoNotOptimize(referencia->le());
    janelaSimples();
}

void BM_AbreDocumento(benchmark::State& s) {
    for (auto _ : s)
        abreEFecha();
}
void BM_Referencia(benchmark::State& s) {
    for (auto _ : s)
        referenciaUmaVez();
}
// These two give the library's usual report. The ratios printed at the end of main come from its
// own alternating rounds, not from here.
BENCHMARK(BM_AbreDocumento)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Referencia)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QTemporaryDir dir;
    preparaDados(dir.path());
    // The pointer is taken before the move, because m is empty afterwards.
    auto m = std::make_unique<MensagensContadas>();
    mensagens = m.get();
    Mensagens::instala(std::move(m));
    // Answers a modal dialog with Rejected instead of showing it, as there is nobody at the screen
    // to close it.
    instalaGanchoModal([](QDialog&) { return int(QDialog::Rejected); });

    TF_Princip janela;
    // abreEFecha works through this pointer, so it must be set before the warm-up.
    principal = &janela;
    janela.show();
    QApplication::processEvents();
    // Created after preparaDados, because its constructor prepares statements against the open
    // database. As a later local it is also destroyed before the window and the temporary folder.
    Referencia ref;
    referencia = &ref;
    // Warm-up of both roads (fonts, styles, prepared statements).
    for (int i = 0; i < 3; ++i) {
        abreEFecha();
        referenciaUmaVez();
    }

    // Called after the warm-up, so the first openings, which also load fonts and styles, are not
    // part of any reported time.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // KOVA_BENCH_RODADAS sets the rounds (15 by default; 1 under callgrind), each of
    // five openings and five references, alternated.
    int rodadas = 15;
    // An unset or non-numeric variable reads as 0, and zero or a negative number is ignored too,
    // so in these cases the 15 rounds stand.
    if (const int r = qEnvironmentVariableIntValue("KOVA_BENCH_RODADAS"); r > 0) rodadas = r;
    // One mean per round in each list. With 15 rounds, each list has 15 values, from 75 openings
    // or 75 references.
    std::vector<double> nossoParede, nossoCpu, baseParede, baseCpu;
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        // Ours and the reference take turns within a round, so a slow spell of the machine tends
        // to fall on both and disturbs the ratio less.
        const bancada::Medida nosso = bancada::mede(abreEFecha, 5);
        const bancada::Medida base = bancada::mede(referenciaUmaVez, 5);
        nossoParede.push_back(nosso.parede);
        nossoCpu.push_back(nosso.cpu);
        baseParede.push_back(base.parede);
        baseCpu.push_back(base.cpu);
    }
    std::printf("\nopening a document, ms per opening, means of 5 per round, %d rounds:\n", rodadas);
    bancada::imprimeComparacao("wall clock", nossoParede, baseParede, "ms", "goal <= 3x");
    bancada::imprimeComparacao("CPU time", nossoCpu, baseCpu, "ms", "goal <= 3x");
    // A count above zero covers the warm-up and the library's run as well as the rounds, and warns
    // that the timings may include openings interrupted by a message.
    if (mensagens->vezes) std::printf("(%d messages were shown)\n", mensagens->vezes);
    benchmark::Shutdown();
    // janela is destroyed when main returns, so the global is cleared first and does not point to
    // a dead window.
    principal = nullptr;
    return 0;
}
