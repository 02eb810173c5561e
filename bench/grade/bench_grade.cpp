// The cost of fitting a grid's columns to the values its rows hold: a row edited
// and posted (the grid fits again once the row shows its new value), and the grid
// resized (it fits its new width), at 100, 1,000, 10,000 and 50,000 rows, with
// plain columns only, and with a column whose text comes from a display handler or
// from a lookup (the posted row changes that text too). The reference is a plain
// QTableView over the same dataset model, in the same run: it posts and resizes
// the same way, paints the same cells, and fits nothing. Each side's min, median
// and max over five interleaved repetitions and the ratio of the medians (ours /
// reference) are printed at the end, then, for the grid, 50,000 rows against 100
// (a post or a resize costs about as much at any size: the goal is 1.5x at most),
// by the wall clock and by the processor time.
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
#include <tuple>
#include <utility>
#include <vector>

namespace {
constexpr int kPosts = 20;
constexpr int kResizes = 20;

constexpr int kTamanhos[] = {100, 1000, 10000, 50000};

// The columns beside the plain ones.
enum Colunas { Simples, Exibicao, Consulta };
const char* const kNomesColunas[] = {"plain columns", "a display handler's column", "a lookup column"};

// A line table: a description, three amounts and a date; the widest amount sits in
// the last row, beyond what a sample of the first rows would see. With a display
// handler or a lookup, a situation code shown as its description.
struct Linhas {
    Dataset situacoes;
    Dataset ds;
    Colunas colunas;
    static QString codigo(int i) { return QString::number(i % 6); }
    static QString descricao(const QString& codigo) {
        static const QString textos[] = {QStringLiteral("Normal"),       QStringLiteral("Cancelada"),
                                         QStringLiteral("Extemporânea"), QStringLiteral("Complementar"),
                                         QStringLiteral("Denegada"),     QStringLiteral("Inutilizada")};
        return textos[codigo.toInt() % 6];
    }
    Linhas(int n, Colunas c) : colunas(c) {
        situacoes.setMemory();
        situacoes.addField({QStringLiteral("CDSITUACAO"), ColumnType::Text, 2});
        situacoes.addField({QStringLiteral("DSSITUACAO"), ColumnType::Text, 30});
        situacoes.createDataSet();
        for (int i = 0; i < 6; ++i) {
            situacoes.append();
            situacoes["CDSITUACAO"].setValue(codigo(i));
            situacoes["DSSITUACAO"].setValue(codigo(i) + QStringLiteral(" - ") + descricao(codigo(i)));
            situacoes.post();
        }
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
        if (c == Exibicao) {
            FieldDef situacao(QStringLiteral("CDSITUACAO"), ColumnType::Text, 2);
            situacao.onGetText = [](Field& f, QString& texto, bool exibicao) {
                if (exibicao) texto = f.asString() + QStringLiteral(" - ") + descricao(f.asString());
            };
            ds.addField(situacao);
        } else if (c == Consulta) {
            ds.addField({QStringLiteral("CDSITUACAO"), ColumnType::Text, 2}).setVisible(false);
            FieldDef situacao(QStringLiteral("DSSITUACAO"), ColumnType::Text, 30, FieldKind::Lookup);
            situacao.lookupDataset = &situacoes;
            situacao.keyFields = QStringLiteral("CDSITUACAO");
            situacao.lookupResultField = QStringLiteral("DSSITUACAO");
            ds.addField(situacao);
        }
        ds.createDataSet();
        Dataset::BatchGuard lote(ds, 1);
        for (int i = 0; i < n; ++i) {
            ds.append();
            ds["DSNOME"].setValue(QStringLiteral("Estabelecimento %1").arg(i));
            ds["VLCONTABIL"].setValue(i == n - 1 ? 123456789.12 : i * 12.5);
            ds["VLBASE"].setValue(i * 0.25);
            ds["VLIMPOSTO"].setValue(i * 0.17);
            ds["DTNOTA"].setValue(QDate(2007, 3, 1).addDays(i % 28));
            if (c != Simples) ds["CDSITUACAO"].setValue(codigo(i));
            ds.post();
        }
        ds.first();
    }
    // Edits and posts one row (a different one each time), as leaving it would.
    void posta(int i) {
        ds.setRecNo(1 + (i * 7) % ds.recordCount());
        ds.edit();
        ds["VLBASE"].setValue(double(i));
        if (colunas != Simples) ds["CDSITUACAO"].setValue(codigo(i));
        ds.post();
    }
};

void mostra(QTableView& v) {
    v.resize(900, 600);
    v.show();
    QApplication::processEvents();
}

void BM_PostaGrade(benchmark::State& state) {
    Linhas l(int(state.range(0)), Colunas(state.range(1)));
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
    Linhas l(int(state.range(0)), Colunas(state.range(1)));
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
    Linhas l(int(state.range(0)), Colunas(state.range(1)));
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
    Linhas l(int(state.range(0)), Colunas(state.range(1)));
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

void tamanhos(benchmark::internal::Benchmark* b) {
    for (int c : {Simples, Exibicao, Consulta})
        for (int n : kTamanhos)
            b->Args({n, c});
    b->ArgNames({"linhas", "colunas"})->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_PostaGrade)->Apply(tamanhos);
BENCHMARK(BM_PostaReferencia)->Apply(tamanhos);
BENCHMARK(BM_RedimensionaGrade)->Apply(tamanhos);
BENCHMARK(BM_RedimensionaReferencia)->Apply(tamanhos);
} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bancada::inicializa(argc, argv, 5, true);
    bancada::ReporterRepeticoes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto nome = [](const char* bm, int linhas, int colunas) {
        return std::string(bm) + "/linhas:" + std::to_string(linhas) + "/colunas:" + std::to_string(colunas);
    };
    auto cada = [&](const std::string& run, int vezes, bool cpu = false) {
        std::vector<double> t = cpu ? reporter.temposCpu(run) : reporter.tempos(run);
        for (double& x : t)
            x /= vezes; // per post or resize
        return t;
    };
    std::printf("\nA grid fitting its columns against a plain QTableView over the same model:\n");
    for (int c : {Simples, Exibicao, Consulta}) {
        std::printf("\nWith %s:\n", kNomesColunas[c]);
        for (int n : kTamanhos) {
            for (auto [nosso, ref, vezes] :
                 {std::tuple{"BM_PostaGrade", "BM_PostaReferencia", kPosts},
                  std::tuple{"BM_RedimensionaGrade", "BM_RedimensionaReferencia", kResizes}}) {
                const std::string a = nome(nosso, n, c), b = nome(ref, n, c);
                bancada::imprimeComparacao(a + " / " + b + ", wall clock, each", cada(a, vezes),
                                           cada(b, vezes), "ms");
            }
        }
    }
    // Processor time too: on a busy machine the wall clock also counts the waits.
    const int menor = kTamanhos[0], maior = std::end(kTamanhos)[-1];
    std::printf("\nThe grid at %d rows against %d rows:\n", maior, menor);
    for (int c : {Simples, Exibicao, Consulta})
        for (auto [bm, vezes] :
             {std::pair{"BM_PostaGrade", kPosts}, std::pair{"BM_RedimensionaGrade", kResizes}})
            for (const bool cpu : {false, true})
                bancada::imprimeComparacao(nome(bm, maior, c) + " / " + nome(bm, menor, c) +
                                               (cpu ? ", processor time, each" : ", wall clock, each"),
                                           cada(nome(bm, maior, c), vezes, cpu),
                                           cada(nome(bm, menor, c), vezes, cpu), "ms", "goal <= 1.5x");
    benchmark::Shutdown();
    return 0;
}
