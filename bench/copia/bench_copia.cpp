// The backup copy of 1,000 taxpayers with 12 months of documents each (every table
// the backup takes filled) into a staging folder, against a bare INSERT ... SELECT of
// the same rows into a new file in the same run. Each side's min, median and max over
// the repetitions and the ratio of the medians (ours / bare) are printed at the end;
// the goal is 1.5 or less.
//
// Beside it, the backup of "Total" as the backup window's OK runs it (the rows copied
// into segtmp/, the finished file put in SEGURANC/), against VACUUM INTO of the same
// data file into a new file; goal 1.5 or less as well.
#include "Banco.h"
#include "DadosBancada.h"
#include "Medidas.h"
#include "Pastas.h"
#include "Schema.h"
#include "UCopia.h"
#include "UEsquema.h"
#include "UKOVAUtils.h"
#include "UTabelas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {
constexpr int kContribuintes = 1000;
constexpr int kMeses = 12;
constexpr int kLinhasResumo = 8; // summary lines per document

QString g_origem;
QString g_destino;
QStringList g_inscricoes;

// Every table of the backup: per taxpayer and month (eight summary lines per
// document), per taxpayer, per month, or shared.
void preencheOrigem(QSqlDatabase db) {
    bancada::PreenchimentoCopia p;
    p.inscricoes = g_inscricoes;
    p.meses = kMeses;
    p.linhasResumo = kLinhasResumo;
    bancada::preencheTabelasDaCopia(db, p);
}

void limpaDestino() {
    for (const QString& s :
         {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
        QFile::remove(Banco::arquivo(g_destino) + s);
}

void BM_CopiaCatalogo(benchmark::State& state) {
    const QList<QStringList> listas{g_inscricoes, g_inscricoes, g_inscricoes};
    for (auto _ : state) {
        state.PauseTiming();
        limpaDestino();
        state.ResumeTiming();
        CopiaTabelasContribuintes(g_origem, g_destino, listas, QString(), 1, ModoCopia);
    }
}

// The same rows with nothing but a transaction and one INSERT ... SELECT per table
// into a new file that gets the same tables.
void BM_CopiaBare(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        limpaDestino();
        state.ResumeTiming();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
            db.setDatabaseName(Banco::arquivo(g_origem));
            db.open();
            executa(db, QStringLiteral("ATTACH DATABASE ? AS destino"), {Banco::arquivo(g_destino)});
            executa(db, QStringLiteral("BEGIN"));
            for (const TInfoTable& linha : CatalogoTabelas()) {
                if (!linha.NaCopia) continue;
                const TableDef& t = Schema::require(linha.Nome);
                executa(db, t.createSql(QStringLiteral("destino")));
                for (const QString& ix : t.indexSql(QStringLiteral("destino")))
                    executa(db, ix);
                executa(db,
                        QStringLiteral("INSERT INTO destino.\"%1\" SELECT * FROM main.\"%1\"").arg(t.name));
            }
            executa(db, QStringLiteral("COMMIT"));
            executa(db, QStringLiteral("DETACH DATABASE destino"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    }
}

BENCHMARK(BM_CopiaBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CopiaCatalogo)->Unit(benchmark::kMillisecond)->MinTime(2.0);

QString g_vacuum;

void limpaSeguranca() {
    for (const QString& pasta : {Pastas::DirSeguranca(), Pastas::DirSegTmp()})
        for (const QString& s :
             {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(Banco::arquivo(pasta) + s);
}

// The window's OK with "Total": every taxpayer in the three lists.
void BM_CopiaSegurancaTotal(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        limpaSeguranca();
        state.ResumeTiming();
        FazCopiaSeguranca(g_inscricoes);
    }
}

// The whole data file copied by SQLite into a new file.
void BM_VacuumInto(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(g_vacuum);
        state.ResumeTiming();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("vacuum"));
            db.setDatabaseName(Banco::arquivo(g_origem));
            db.open();
            executa(db, QStringLiteral("VACUUM INTO ?"), {g_vacuum});
        }
        QSqlDatabase::removeDatabase(QStringLiteral("vacuum"));
    }
}

BENCHMARK(BM_VacuumInto)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_CopiaSegurancaTotal)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir pasta;
    RegistraEsquema();
    Pastas::InicializaPastas(pasta.path());
    g_origem = Pastas::DirTabelas();
    g_destino = pasta.filePath(QStringLiteral("temp"));
    g_vacuum = pasta.filePath(QStringLiteral("vacuum.db"));
    QDir().mkpath(g_origem);
    QDir().mkpath(g_destino);
    for (int i = 0; i < kContribuintes; ++i)
        g_inscricoes << bancada::inscricao(i);
    {
        QSqlDatabase db = Banco::abre(g_origem, QStringLiteral("origem"));
        preencheOrigem(db);
        std::printf("Origin: %d rows of SITDIA2, %d of SITDIA, %d of MVMRESC\n",
                    valorUnico(db, QStringLiteral("SELECT count(*) FROM SITDIA2")).toInt(),
                    valorUnico(db, QStringLiteral("SELECT count(*) FROM SITDIA")).toInt(),
                    valorUnico(db, QStringLiteral("SELECT count(*) FROM MVMRESC")).toInt());
    }
    Banco::fecha(QStringLiteral("origem"));
    // Five repetitions by default: each side's min, median and max, and the ratio of
    // the medians.
    bancada::inicializa(argc, argv, 5);
    bancada::ReporterRepeticoes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    bancada::imprimeComparacao("catalogue copy / bare INSERT ... SELECT",
                               reporter.tempos("BM_CopiaCatalogo/"), reporter.tempos("BM_CopiaBare/"), "ms",
                               "goal <= 1.5x");
    bancada::imprimeComparacao("backup of \"Total\" / VACUUM INTO",
                               reporter.tempos("BM_CopiaSegurancaTotal/"), reporter.tempos("BM_VacuumInto/"),
                               "ms", "goal <= 1.5x");
    benchmark::Shutdown();
    return 0;
}
