// The import of a load file of 100,000 lines (Regime Normal documents of 2006 to 2018,
// each a "2", "3", "4" and the "5" lines of its era) into a database holding the
// line definitions and the taxpayers, against bare prepared INSERTs of the same
// SITDIA, SITDIA2 and INFESP rows in one transaction, in the same run. The ratio
// (import / bare) is printed at the end; the goal is 3 or less.
#include "Banco.h"
#include "CargaTeste.h"
#include "Pastas.h"
#include "ReferenciaTeste.h"
#include "UDMImport.h"
#include "UEsquema.h"
#include "UImportacao.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {
constexpr int kLinhasArquivo = 100000;

QString g_arquivo;
// The rows one import writes, read back once, for the bare insert.
struct Tabela {
    QString nome;
    QStringList colunas;
    std::vector<QVariantList> linhas;
};
std::vector<Tabela> g_linhas;

QString inscricao(int i) {
    return QStringLiteral("081.%1.00-0").arg(i, 3, 10, QLatin1Char('0'));
}

// Documents of 2006 to 2018 for as many taxpayers as needed, each with every
// summary line of the era, until the file has its lines.
void escreveArquivo(const QStringList& codigos) {
    ArquivoCarga a;
    a.cabecalho();
    int documento = 0;
    int normais = 0;
    while (a.linhas() < kLinhasArquivo - 1) {
        const int mes = documento % 156;
        DocumentoCarga d;
        d.inscricao = inscricao(documento / 156);
        d.referencia =
            QStringLiteral("%1/%2").arg(mes % 12 + 1, 2, 10, QLatin1Char('0')).arg(2006 + mes / 12);
        d.tipo = QStringLiteral("0");
        const double base = 1000 + documento;
        for (const char* c : {"VLDEBPER", "VLDEBOUT", "VLCREDPER", "VLSALDCRED", "VLICMSREC", "VLAGUA",
                              "VLENERG", "VLTELEF", "VLBRUFOLHA"})
            d.valores.insert(QString::fromLatin1(c), base * 1.5);
        d.textos.insert(QStringLiteral("DSOUTROS04"), QStringLiteral("Outros débitos"));
        d.vencimentos[0] = {QStringLiteral("1210"), QDate(2006 + mes / 12, mes % 12 + 1, 10), base / 10};
        const int restantes = kLinhasArquivo - 1 - a.linhas() - 3;
        for (int i = 0; i < codigos.size() && i < restantes; ++i)
            d.linhas << DocumentoCarga::Linha{codigos[i], {base + i, base, base * 0.17, 1.5, 2.25}};
        a.documento(d);
        ++documento;
        ++normais;
    }
    a.trailer(qMin(a.linhas() + 1, 99999), normais, 0, 0);
    if (!a.grava(g_arquivo)) qFatal("load file not written");
    std::printf("Load file: %d lines, %d documents\n", a.linhas(), normais);
}

void limpaDocumentos() {
    emTransacao([] {
        for (const char* t : {"SITDIA", "SITDIA2", "INFESP"})
            executa(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
    });
}

void importa() {
    QFile f(g_arquivo);
    if (!f.open(QIODevice::ReadOnly)) qFatal("load file not opened");
    TDMImport dm;
    dm.AbreTabelas();
    int mensagens = 0;
    TImportacao imp(f, dm, [&](const QString&) { ++mensagens; });
    imp.Executa();
    dm.FechaTabelas();
    if (mensagens != 5) qFatal("unexpected log lines: %d", mensagens); // the trailer's five
}

void leLinhasGravadas() {
    for (const char* t : {"SITDIA", "SITDIA2", "INFESP"}) {
        Tabela tab;
        tab.nome = QString::fromLatin1(t);
        QSqlQuery q = executa(QStringLiteral("SELECT * FROM %1").arg(tab.nome));
        const QSqlRecord r = q.record();
        for (int i = 0; i < r.count(); ++i)
            tab.colunas << r.fieldName(i);
        while (q.next()) {
            QVariantList l;
            for (int i = 0; i < r.count(); ++i)
                l << q.value(i);
            tab.linhas.push_back(l);
        }
        g_linhas.push_back(std::move(tab));
    }
    std::printf("Rows: %zu SITDIA, %zu SITDIA2, %zu INFESP\n", g_linhas[0].linhas.size(),
                g_linhas[1].linhas.size(), g_linhas[2].linhas.size());
}

void BM_Importacao(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        limpaDocumentos();
        state.ResumeTiming();
        importa();
    }
}

void BM_InsertBare(benchmark::State& state) {
    QSqlDatabase db = Banco::principal();
    for (auto _ : state) {
        state.PauseTiming();
        limpaDocumentos();
        state.ResumeTiming();
        QSqlQuery(db).exec(QStringLiteral("BEGIN"));
        for (const Tabela& t : g_linhas) {
            QStringList marcas;
            for (int i = 0; i < t.colunas.size(); ++i)
                marcas << QStringLiteral("?");
            QSqlQuery q(db);
            q.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(t.nome, t.colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))));
            for (const QVariantList& l : t.linhas) {
                for (int i = 0; i < l.size(); ++i)
                    q.bindValue(i, l[i]);
                if (!q.exec()) qFatal("bare insert failed");
            }
        }
        QSqlQuery(db).exec(QStringLiteral("COMMIT"));
    }
}

BENCHMARK(BM_InsertBare)->Unit(benchmark::kMillisecond)->MinTime(3.0);
BENCHMARK(BM_Importacao)->Unit(benchmark::kMillisecond)->MinTime(3.0);

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> tempos;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration) tempos[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
};
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    Pastas::InicializaPastas(pasta.path());
    RegistraEsquema();
    QSqlDatabase db = Banco::abrePrincipal(Pastas::DirTabelas());
    insereGruposCFOP2004(db);
    const QStringList codigos = LinhasResumoOperacoes2004();
    emTransacao([] {
        for (int i = 0; i < 10; ++i)
            contribuinteCarga(Banco::principal(), inscricao(i), 0);
    });
    g_arquivo = pasta.filePath(QStringLiteral("carga.txt"));
    escreveArquivo(codigos);
    importa();
    leLinhasGravadas();

    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto tempo = [&](const std::string& prefixo) {
        for (const auto& [nome, t] : reporter.tempos)
            if (nome.rfind(prefixo, 0) == 0) return t;
        return 0.0;
    };
    const double nosso = tempo("BM_Importacao/"), bare = tempo("BM_InsertBare/");
    if (bare > 0) std::printf("\nTime ratio, import / bare INSERT (goal: 3 or less): %.2f\n", nosso / bare);
    benchmark::Shutdown();
    db = QSqlDatabase();
    Banco::fechaPrincipal();
    return 0;
}
