// The dataset layer against a bare prepared QSqlQuery loop on the same rows, in the
// same run: opening a 100,000-row table and reading every field of every row, and
// 10,000 edits posted in one transaction (with and without a before-post rule). And
// a grid of 1,000 rows with three calculated columns, painted 100 times with its
// calculated values dropped before each paint, against a QTableView over a
// QStandardItemModel holding the same texts. Each side's min, median and max over five
// repetitions and the ratio of the medians (ours / reference) are printed at the
// end; the goal is 2 or less.
#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Medidas.h"
#include "Schema.h"

#include <QApplication>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <QHeaderView>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {
// preparaBanco opens this connection, db() looks it up and main closes it, so both sides of the
// comparison work on the same SQLite connection and the same rows.
const QString kConexao = QStringLiteral("bench_dataset");
constexpr int kLinhas = 100000;
// Must stay at or below kLinhas / 7, because edit i goes to row i * 7. The last one is 9,999 * 7 =
// 69,993, well inside the 100,000 rows.
constexpr int kEdicoes = 10000;
// Same columns, in the same order, as the BENCH definition in preparaBanco. The bare loops read
// them by index up to a literal 8, so a new column has to be added in all these places.
const QString kColunas = QStringLiteral("CODIGO, NOME, VALOR, BASE, IMPOSTO, QTD, DATA, OBS");

// The false argument keeps Qt from opening a closed connection here, so preparaBanco must have run
// before the first call.
QSqlDatabase db() {
    return QSqlDatabase::database(kConexao, false);
}

// No CREATE TABLE is issued here. The inserts rely on BENCH existing once Banco::abre returns,
// which is why Schema::define has to come first.
void preparaBanco(const QString& pasta) {
    TableDef t;
    t.name = QStringLiteral("BENCH");
    t.columns = {
        {QStringLiteral("CODIGO"), ColumnType::Text, 10},   {QStringLiteral("NOME"), ColumnType::Text, 40},
        {QStringLiteral("VALOR"), ColumnType::Amount, 0},   {QStringLiteral("BASE"), ColumnType::Amount, 0},
        {QStringLiteral("IMPOSTO"), ColumnType::Amount, 0}, {QStringLiteral("QTD"), ColumnType::Integer, 0},
        {QStringLiteral("DATA"), ColumnType::Date, 0},      {QStringLiteral("OBS"), ColumnType::Text, 60}};
    t.primaryKey = {QStringLiteral("CODIGO")};
    Schema::define({t});
    Banco::abre(pasta, kConexao);
    // One transaction around all the inserts. Outside it SQLite would commit each of the 100,000
    // rows on its own, and the preparation would take far longer.
    Transacao tr(db());
    QSqlQuery q(db());
    q.prepare(QStringLiteral("INSERT INTO BENCH VALUES (?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < kLinhas; ++i) {
        // Padding to eight digits makes text order equal to numeric order: row 42 gets "00000042".
        // ORDER BY CODIGO then walks the rows in the order of i, and chavesEditadas can build a
        // key from a row number.
        q.bindValue(0, QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')));
        q.bindValue(1, QStringLiteral("Contribuinte número %1").arg(i));
        q.bindValue(2, i * 1.25);
        q.bindValue(3, i * 0.5);
        // Every seventh IMPOSTO and every third OBS is NULL, so both sides also meet empty values.
        // Row 21 has both empty.
        q.bindValue(4, i % 7 == 0 ? QVariant() : QVariant(i * 0.17));
        q.bindValue(5, i % 1000);
        // The month cycles through the year: i = 0 gives 2006-01-15, i = 11 gives 2006-12-15 and i
        // = 12 is back at January.
        q.bindValue(6, QStringLiteral("2006-%1-15").arg(i % 12 + 1, 2, 10, QLatin1Char('0')));
        q.bindValue(7, i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("Observação da linha")));
        q.exec();
    }
    tr.confirma();
}

void BM_PercorreBare(benchmark::State& state) {
    for (auto _ : state) {
        // The query is built and prepared inside the timed loop because BM_PercorreDataset pays
        // for building and opening its dataset there too.
        QSqlQuery q(db());
        // Has to be set before the query runs. The rows are read once and in order, so Qt need not
        // keep those already passed.
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("SELECT %1 FROM BENCH ORDER BY CODIGO").arg(kColunas));
        q.exec();
        const int n = 8;
        while (q.next())
            for (int i = 0; i < n; ++i)
                benchmark::DoNotOptimize(q.value(i));
    }
}

// Construction, opening, the walk and the destruction of the dataset all fall inside the timed
// iteration.
void BM_PercorreDataset(benchmark::State& state) {
    for (auto _ : state) {
        Dataset ds;
        ds.setDatabase(db());
        ds.setTableName(QStringLiteral("BENCH"));
        ds.open();
        // The field pointers are gathered once after open, so the walk itself does no lookup by
        // index or name. The same pointers give the values of whichever row is current after each
        // next().
        std::vector<Field*> campos;
        for (int i = 0; i < ds.fieldCount(); ++i)
            campos.push_back(&ds.field(i));
        for (ds.first(); !ds.eof(); ds.next())
            for (Field* f : campos)
                benchmark::DoNotOptimize(f->value());
    }
}

// The keys of the edited rows: every seventh row.
QStringList chavesEditadas() {
    // Built with the same padding as in preparaBanco: i = 3 gives "00000021". A different width
    // would match no row, and the updates would change nothing.
    QStringList chaves;
    for (int i = 0; i < kEdicoes; ++i)
        chaves << QStringLiteral("%1").arg(i * 7, 8, 10, QLatin1Char('0'));
    return chaves;
}

// Every edit reads the stored row again before writing it, as Dataset::edit does;
// the reference does the same read and the same update.
void BM_EdicoesBare(benchmark::State& state) {
    const QStringList chaves = chavesEditadas();
    // Makes VALOR differ from one pass to the next, so an UPDATE does not just write back the
    // number of the pass before: for i = 2 the first pass writes 6 and the second 7.
    int rodada = 0;
    for (auto _ : state) {
        ++rodada;
        Transacao tr(db());
        QSqlQuery le(db()), grava(db());
        le.setForwardOnly(true);
        le.prepare(QStringLiteral("SELECT %1 FROM BENCH WHERE CODIGO IS ?").arg(kColunas));
        grava.prepare(QStringLiteral("UPDATE BENCH SET VALOR = ?, NOME = ? WHERE CODIGO IS ?"));
        for (int i = 0; i < kEdicoes; ++i) {
            le.bindValue(0, chaves[i]);
            le.exec();
            le.next();
            for (int c = 0; c < 8; ++c)
                benchmark::DoNotOptimize(le.value(c));
            // Ends the read before the same row is updated, while keeping the statement prepared
            // for the next key.
            le.finish();
            grava.bindValue(0, i * 2.5 + rodada);
            grava.bindValue(1, QStringLiteral("Nome alterado %1").arg(i));
            grava.bindValue(2, chaves[i]);
            grava.exec();
        }
        // The commit is inside the timed loop here as in the other edit benchmarks, so its cost
        // weighs on each side alike.
        tr.confirma();
    }
}

// Only the update: what a program that trusts its buffer would do.
void BM_EdicoesBareSoUpdate(benchmark::State& state) {
    const QStringList chaves = chavesEditadas();
    int rodada = 0;
    for (auto _ : state) {
        ++rodada;
        Transacao tr(db());
        QSqlQuery grava(db());
        grava.prepare(QStringLiteral("UPDATE BENCH SET VALOR = ?, NOME = ? WHERE CODIGO IS ?"));
        for (int i = 0; i < kEdicoes; ++i) {
            grava.bindValue(0, i * 2.5 + rodada);
            grava.bindValue(1, QStringLiteral("Nome alterado %1").arg(i));
            grava.bindValue(2, chaves[i]);
            grava.exec();
        }
        tr.confirma();
    }
}

// Shared body of the two dataset edit benchmarks. The dataset is opened once, before the timed
// loop, so the figures cover edits, moves and the commit but not the opening.
void edicoesDataset(benchmark::State& state, bool comRegra) {
    Dataset ds;
    ds.setDatabase(db());
    ds.setTableName(QStringLiteral("BENCH"));
    int regras = 0;
    if (comRegra)
        ds.beforePost = [&](Dataset& d) {
            // VALOR is i * 2.5 + rodada and so at least 1, which means the rule never throws. What
            // is measured is the cost of calling it and of looking the field up by name on each
            // post.
            if (d.field(QStringLiteral("VALOR")).asFloat() < 0) throw ErroRegra(QStringLiteral("negativo"));
            ++regras;
        };
    ds.open();
    Field& valor = ds.field(QStringLiteral("VALOR"));
    Field& nome = ds.field(QStringLiteral("NOME"));
    int rodada = 0;
    for (auto _ : state) {
        ++rodada;
        Transacao tr(db());
        // A pass leaves the cursor at row 70,000, so each new pass has to return to the first row.
        ds.first();
        for (int i = 0; i < kEdicoes; ++i) {
            ds.edit();
            valor.setValue(i * 2.5 + rodada);
            nome.setValue(QStringLiteral("Nome alterado %1").arg(i));
            ds.post();
            // Steps from row i * 7 to row (i + 1) * 7. These are the rows of chavesEditadas as
            // long as the dataset stands in CODIGO order.
            ds.moveBy(7);
        }
        tr.confirma();
    }
    // Gives the counter a use, so the compiler cannot drop the increments made in the rule.
    benchmark::DoNotOptimize(regras);
}

void BM_EdicoesDataset(benchmark::State& state) {
    edicoesDataset(state, false);
}
void BM_EdicoesDatasetComRegra(benchmark::State& state) {
    edicoesDataset(state, true);
}

// ---- Painting a grid
constexpr int kLinhasGrade = 1000;
// Paints per iteration: a reported time is that of 100 paints, not of one.
constexpr int kPinturas = 100;

// An in-memory dataset shown in a grid. ds is declared before grade, so the grid is destroyed
// first and its pointer to the dataset never outlives it.
struct GradeDataset {
    Dataset ds;
    DataGrid grade;
    GradeDataset() {
        ds.setMemory();
        ds.addField({QStringLiteral("NRLINHA"), ColumnType::Text, 4});
        FieldDef valor(QStringLiteral("VLCONTABIL"), ColumnType::Amount);
        valor.displayFormat = QStringLiteral("#,##0.00");
        ds.addField(valor);
        FieldDef base(QStringLiteral("VLBASE"), ColumnType::Amount);
        base.displayFormat = QStringLiteral("#,##0.00");
        ds.addField(base);
        for (const char* nome : {"VLDOBRO", "VLMETADE", "VLSOMA"}) {
            FieldDef c(QString::fromLatin1(nome), ColumnType::Amount, 0, FieldKind::Calculated);
            c.displayFormat = QStringLiteral("#,##0.00");
            ds.addField(c);
        }
        // For row i = 4, VLCONTABIL is 50 and VLBASE is 1, which gives 100, 25 and 51.
        ds.onCalcFields = [](Dataset& d) {
            const double v = d["VLCONTABIL"].asFloat();
            d["VLDOBRO"].setValue(v * 2);
            d["VLMETADE"].setValue(v / 2);
            d["VLSOMA"].setValue(v + d["VLBASE"].asFloat());
        };
        ds.createDataSet();
        {
            // The inner block ends the batch before the dataset is positioned and the grid
            // attached, so the grid sees none of the 1,000 appends.
            Dataset::BatchGuard lote(ds, 1);
            for (int i = 0; i < kLinhasGrade; ++i) {
                ds.append();
                // Starting at 1000 keeps the text at exactly four characters, the size of the
                // field, up to row 1999.
                ds["NRLINHA"].setValue(QString::number(1000 + i));
                ds["VLCONTABIL"].setValue(i * 12.5);
                ds["VLBASE"].setValue(i * 0.25);
                ds.post();
            }
        }
        ds.first();
        grade.setDataset(&ds);
        grade.resize(900, 700);
        grade.show();
    }
};

void BM_PintaGrade(benchmark::State& state) {
    GradeDataset g;
    // Lets the pending show and layout events run before the clock starts.
    QApplication::processEvents();
    quint64 execucoes = 0;
    int pinturas = 0;
    for (auto _ : state) {
        for (int i = 0; i < kPinturas; ++i) {
            g.ds.recalc(); // every paint works the calculated values out again
            // Read after recalc() and before the repaint, so the difference counts just the
            // calculations made during the paint itself.
            const quint64 antes = g.ds.calcRuns();
            // repaint() paints at once. update() would only queue a request, and several of them
            // could be merged into one paint.
            g.grade.viewport()->repaint();
            execucoes += g.ds.calcRuns() - antes;
            ++pinturas;
        }
    }
    // Counts the rows whose top edge lies inside the viewport, including a last row cut off at the
    // bottom. Set beside calculos_por_pintura, it shows whether a paint calculates the rows on
    // screen or all 1,000.
    int visiveis = 0;
    for (int r = 0; r < kLinhasGrade; ++r)
        if (g.grade.rowViewportPosition(r) >= 0 &&
            g.grade.rowViewportPosition(r) < g.grade.viewport()->height())
            ++visiveis;
    state.counters["calculos_por_pintura"] = double(execucoes) / std::max(pinturas, 1);
    state.counters["linhas_visiveis"] = visiveis;
}

void BM_PintaGradeReferencia(benchmark::State& state) {
    GradeDataset fonte; // the same texts, read once into the reference model
    // Keeps the source grid off the screen, so it is not painted while the reference is timed.
    fonte.grade.hide();
    QStandardItemModel modelo(kLinhasGrade, fonte.ds.fieldCount());
    for (int r = 0; r < kLinhasGrade; ++r)
        for (int c = 0; c < fonte.ds.fieldCount(); ++c) {
            auto* item = new QStandardItem(fonte.ds.displayTextAt(r, c));
            item->setTextAlignment(fonte.ds.field(c).alignment() | Qt::AlignVCenter);
            // The model takes ownership of the item, so it is not deleted here.
            modelo.setItem(r, c, item);
        }
    QTableView vista;
    vista.setModel(&modelo);
    // With the same row height and window size, both views have about the same number of rows to
    // paint.
    vista.verticalHeader()->setDefaultSectionSize(fonte.grade.verticalHeader()->defaultSectionSize());
    vista.resize(900, 700);
    vista.show();
    QApplication::processEvents();
    for (auto _ : state)
        for (int i = 0; i < kPinturas; ++i)
            vista.viewport()->repaint();
}

// Five repetitions each, interleaved (bancada::inicializa): min, median and max of
// both sides.
BENCHMARK(BM_PintaGrade)->Unit(benchmark::kMillisecond);
// main finds the measured times by these function names, written there as strings, so renaming a
// benchmark means changing its compara calls as well.
BENCHMARK(BM_PintaGradeReferencia)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PercorreBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PercorreDataset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdicoesBare)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdicoesBareSoUpdate)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdicoesDataset)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EdicoesDatasetComRegra)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while being constructed. A
    // platform already chosen in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir pasta;
    preparaBanco(pasta.path());
    // Interleaved: the repetitions of ours and of the reference alternate, so a
    // change of machine load falls on both sides.
    bancada::inicializa(argc, argv, 5, true);
    bancada::ReporterRepeticoes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints two comparisons per pair, wall clock and CPU time. Time spent waiting, for example on
    // the disk, shows in the first but not in the second.
    auto compara = [&](const char* nosso, const char* ref, const char* meta) {
        const std::string titulo = std::string(nosso) + " / " + ref;
        bancada::imprimeComparacao(titulo + ", wall clock", reporter.tempos(nosso), reporter.tempos(ref),
                                   "ms", meta);
        bancada::imprimeComparacao(titulo + ", CPU time", reporter.temposCpu(nosso), reporter.temposCpu(ref),
                                   "ms", meta);
    };
    std::printf("\nDataset against a bare QSqlQuery loop:\n");
    compara("BM_PercorreDataset", "BM_PercorreBare", "goal <= 2x");
    std::printf("Edits: the goal is against a loop that reads every column of the row by its key\n"
                "before each UPDATE, as Dataset::edit does; beside it, against a loop that only\n"
                "updates (no goal), the floor of a program that trusts its buffer:\n");
    for (const char* nosso : {"BM_EdicoesDataset", "BM_EdicoesDatasetComRegra"}) {
        compara(nosso, "BM_EdicoesBare", "goal <= 2x");
        compara(nosso, "BM_EdicoesBareSoUpdate", "");
    }
    std::printf("Grid of %d rows, 3 calculated columns, %d paints, against a QTableView over a "
                "QStandardItemModel:\n",
                kLinhasGrade, kPinturas);
    compara("BM_PintaGrade", "BM_PintaGradeReferencia", "goal <= 2x");
    benchmark::Shutdown();
    // Closed while pasta still exists: the temporary folder with the database file is deleted when
    // main returns.
    Banco::fecha(kConexao);
    return 0;
}
