// The cost of fitting a grid's columns to the values its rows hold: a row edited
// and posted (the grid fits again once the row shows its new value), and the grid
// resized (it fits its new width), at 100, 1,000 and 10,000 rows. The reference
// is a plain QTableView over the same dataset model, in the same run: it posts
// and resizes the same way, paints the same cells, and fits nothing. Each side's
// min, median and max over five interleaved repetitions and the ratio of the
// medians (ours / reference) are printed at the end.
#include "DataGrid.h"
#include "Dataset.h"
#include "DatasetModel.h"
#include "Medidas.h"
#include "Schema.h"

#include <QApplication>
#include <QDate>
#include <QHeaderView>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kPosts = 20;
constexpr int kResizes = 20;

// A line table: a description, three amounts and a date; the widest amount sits in
// the last row, beyond what a sample of the first rows would see.
struct Linhas {
    Dataset ds;
    explicit Linhas(int n) {
        ds.setMemory();
        ds.addField({QStringLiteral("DSNOME"), ColumnType::Text, 40});
        for (const char* nome : {"VLCONTABIL", "VLBASE", "VLIMPOSTO"}) {
            FieldDef valor(QString::fromLatin1(nome), ColumnType::Amount);
            valor.displayFormat = QStringLiteral("#,##0.00");
            ds.addField(valor);
        }
        FieldDef data(QStringLiteral("DTNOTA"), ColumnType::Date);
        data.displayFormat = QStringLiteral("dd/MM/yyyy");
        ds.addField(data);
        ds.createDataSet();
        Dataset::BatchGuard lote(ds, 1);
        for (int i = 0; i < n; ++i) {
            ds.append();
            ds["DSNOME"].setValue(QStringLiteral("Estabelecimento %1").arg(i));
            ds["VLCONTABIL"].setValue(i == n - 1 ? 123456789.12 : i * 12.5);
            ds["VLBASE"].setValue(i * 0.25);
            ds["VLIMPOSTO"].setValue(i * 0.17);
            ds["DTNOTA"].setValue(QDate(2007, 3, 1).addDays(i % 28));
            ds.post();
        }
        ds.first();
    }
    // Edits and posts one row (a different one each time), as leaving it would.
    void posta(int i) {
        ds.setRecNo(1 + (i * 7) % ds.recordCount());
        ds.edit();
        ds["VLBASE"].setValue(double(i));
        ds.post();
    }
};

void mostra(QTableView& v) {
    v.resize(900, 600);
    v.show();
    QApplication::processEvents();
}

void BM_PostaGrade(benchmark::State& state) {
    Linhas l(int(state.range(0)));
    DataGrid grade;
    grade.setDataset(&l.ds);
    mostra(grade);
    int i = 0;
    for (auto _ : state)
        for (int k = 0; k < kPosts; ++k) {
            l.posta(++i);
            QApplication::processEvents(); // the fit queued by the change, and the paint
        }
}

void BM_PostaReferencia(benchmark::State& state) {
    Linhas l(int(state.range(0)));
    DatasetModel modelo(l.ds);
    QTableView vista;
    vista.setModel(&modelo);
    mostra(vista);
    int i = 0;
    for (auto _ : state)
        for (int k = 0; k < kPosts; ++k) {
            l.posta(++i);
            QApplication::processEvents();
        }
}

void BM_RedimensionaGrade(benchmark::State& state) {
    Linhas l(int(state.range(0)));
    DataGrid grade;
    grade.setDataset(&l.ds);
    mostra(grade);
    int i = 0;
    for (auto _ : state)
        for (int k = 0; k < kResizes; ++k) {
            grade.resize(700 + (++i % 2) * 200, 600);
            QApplication::processEvents();
        }
}

void BM_RedimensionaReferencia(benchmark::State& state) {
    Linhas l(int(state.range(0)));
    DatasetModel modelo(l.ds);
    QTableView vista;
    vista.setModel(&modelo);
    mostra(vista);
    int i = 0;
    for (auto _ : state)
        for (int k = 0; k < kResizes; ++k) {
            vista.resize(700 + (++i % 2) * 200, 600);
            QApplication::processEvents();
        }
}

BENCHMARK(BM_PostaGrade)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PostaReferencia)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedimensionaGrade)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RedimensionaReferencia)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bancada::inicializa(argc, argv, 5, true);
    bancada::ReporterRepeticoes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto compara = [&](const std::string& nosso, const std::string& ref, int vezes) {
        const std::string titulo = nosso + " / " + ref;
        std::vector<double> a = reporter.tempos(nosso), b = reporter.tempos(ref);
        for (std::vector<double>* v : {&a, &b})
            for (double& t : *v)
                t /= vezes; // per post or resize
        bancada::imprimeComparacao(titulo + ", wall clock, each", a, b, "ms");
    };
    std::printf("\nA grid fitting its columns against a plain QTableView over the same model:\n");
    for (const char* n : {"100", "1000", "10000"}) {
        compara(std::string("BM_PostaGrade/") + n, std::string("BM_PostaReferencia/") + n, kPosts);
        compara(std::string("BM_RedimensionaGrade/") + n, std::string("BM_RedimensionaReferencia/") + n,
                kResizes);
    }
    benchmark::Shutdown();
    return 0;
}
