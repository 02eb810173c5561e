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

QString inscricao(int i) {
    return QStringLiteral("080.%1.%2-0")
        .arg(i / 100, 3, 10, QLatin1Char('0'))
        .arg(i % 100, 2, 10, QLatin1Char('0'));
}

QVariant valor(const ColumnDef& c, int j) {
    switch (c.type) {
    case ColumnType::Text:
        return QString::number(j).left(qMax(1, c.size));
    case ColumnType::Amount:
        return 1234.56 + j;
    case ColumnType::Integer:
        return j;
    case ColumnType::Date:
        return QStringLiteral("2010-01-%1").arg(j % 28 + 1, 2, 10, QLatin1Char('0'));
    case ColumnType::DateTime:
        return QStringLiteral("2010-01-01 10:00:00");
    case ColumnType::Memo:
        return QStringLiteral("Observação\r\nsegunda linha");
    case ColumnType::Logical:
        return 1;
    }
    return {};
}

// Every table of the backup: per taxpayer and month (eight summary lines per
// document), per taxpayer, per month, or shared.
void preencheOrigem(QSqlDatabase db) {
    Transacao tr(db);
    for (const TInfoTable& linha : CatalogoTabelas()) {
        if (!linha.NaCopia) continue;
        const TableDef& t = Schema::require(linha.Nome);
        const QString insc = t.column(QStringLiteral("NRINSCEST"))   ? QStringLiteral("NRINSCEST")
                             : t.column(QStringLiteral("CDINSCEST")) ? QStringLiteral("CDINSCEST")
                                                                     : QString();
        const QString mes = t.column(QStringLiteral("DTREF"))     ? QStringLiteral("DTREF")
                            : t.column(QStringLiteral("AAMMREF")) ? QStringLiteral("AAMMREF")
                                                                  : QString();
        QStringList marcas;
        for (int i = 0; i < t.columns.size(); ++i)
            marcas << QStringLiteral("?");
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(t.name, marcas.join(QLatin1Char(','))));
        auto insere = [&](const QString& c, int m, int j) {
            for (int k = 0; k < t.columns.size(); ++k) {
                const ColumnDef& col = t.columns[k];
                QVariant v = valor(col, j);
                if (col.name == insc)
                    v = c;
                else if (col.name == mes) {
                    const QString mm = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
                    v = (mes == QLatin1String("AAMMREF") || t.name == QLatin1String("DIASIMPL"))
                            ? QStringLiteral("2010") + mm
                            : mm + QStringLiteral("/2010");
                } else if (col.name == QLatin1String("DTCASSACAO"))
                    v = QVariant();
                q.bindValue(k, v);
            }
            if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
        };
        const int porDocumento = t.name == QLatin1String("SITDIA2") ? kLinhasResumo : 1;
        if (insc.isEmpty() && mes.isEmpty()) {
            for (int j = 0; j < kContribuintes; ++j)
                insere(QString(), 0, j);
        } else if (insc.isEmpty()) {
            for (int m = 1; m <= kMeses; ++m)
                insere(QString(), m, m);
        } else if (mes.isEmpty()) {
            for (const QString& c : g_inscricoes)
                insere(c, 0, 1);
        } else {
            for (const QString& c : g_inscricoes)
                for (int m = 1; m <= kMeses; ++m)
                    for (int j = 0; j < porDocumento; ++j)
                        insere(c, m, 1000 + j);
        }
    }
    tr.confirma();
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
        g_inscricoes << inscricao(i);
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
