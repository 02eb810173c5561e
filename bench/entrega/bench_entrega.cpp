// One month's delivery for 1,000 taxpayers with 12 months of documents each (filled as
// bench/copia fills them): the delivery window's OK with every document of 07/2010
// chosen, from the validations (doubles that find nothing) to the delivery file, with
// no wait before the generator. In the same run: a bare INSERT ... SELECT of that
// month's rows into a new file, and the run's steps called in a plain loop (staging
// copy, receipt with its control codes, generator). Printed at the end: staging /
// bare (goal 1.5 or less) and whole run / plain loop (goal 1.2 or less), and the time
// of each step of the plain loop.
#include "Banco.h"
#include "DadosBancada.h"
#include "Lancador.h"
#include "Medidas.h"
#include "Mensagens.h"
#include "Pastas.h"
#include "Schema.h"
#include "UComandUtil.h"
#include "UEsquema.h"
#include "UGerar.h"
#include "UGerarMidia.h"
#include "UGerarRecibo.h"
#include "UKOVAUtils.h"
#include "UPend.h"
#include "UTabelas.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>

#include "MaskedEdit.h"

namespace {
constexpr int kContribuintes = 1000;
constexpr int kMeses = 12;
constexpr int kLinhasResumo = 8;
const QString Ref = QStringLiteral("07/2010");

QStringList g_inscricoes;
QString g_bare;
std::map<std::string, double> g_passos; // ms per step of the plain loop, last round
std::map<std::string, double> g_etapas; // ms per phase of the window's run, last round
QElapsedTimer g_relogio;                // started at the window's OK
qint64 g_fimValidacao = 0, g_fimRecibo = 0;

// Every table the backup takes, as bench/copia fills it, but for the simplified and
// rural-producer documents; SITDIA headers are Regime Normal documents (DIATIPO 0),
// one per taxpayer and month.
void preencheOrigem(QSqlDatabase db) {
    bancada::PreenchimentoCopia p;
    p.inscricoes = g_inscricoes;
    p.meses = kMeses;
    p.linhasResumo = kLinhasResumo;
    p.regimeNormal = true;
    p.vazias = {QStringLiteral("DIASIMPL"), QStringLiteral("PRODUTORRURAL")};
    bancada::preencheTabelasDaCopia(db, p);
}

// Answers every question "Não" and shows nothing.
class MensagensMudas : public Mensagens {
protected:
    void exibe(const QString&, const QString&, Icone) override {}
    Resposta questiona(const QString&, const QString&, Botoes, Icone) override { return Resposta::Nao; }
};
class LancadorMudo : public Lancador {
protected:
    bool iniciaPrograma(const QString&, const QStringList&) override { return true; }
    int executaPrograma(const QString&, const QStringList&, int) override { return 0; }
    bool abreCaminho(const QString&) override { return true; }
};

void limpaVOR() {
    for (const QString& f : QDir(Pastas::DirVOR()).entryList(QDir::Files))
        QFile::remove(Pastas::DirVOR() + f);
}

QList<QStringList> listas() {
    QStringList aspas;
    for (const QString& i : g_inscricoes)
        aspas << QLatin1Char('"') + i + QLatin1Char('"');
    return {aspas, {}, {}};
}

QList<TDocumentoEntrega> documentos() {
    QList<TDocumentoEntrega> d;
    for (const QString& i : g_inscricoes)
        d << TDocumentoEntrega{i, EntregaSitdia};
    return d;
}

// The delivery window's OK, every document of the month chosen.
void BM_EntregaJanela(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        limpaVOR();
        TF_Gerar janela;
        janela.show();
        janela.ME_Ref->defineTextoMascara(Ref);
        janela.ME_RefExit(false);
        if (janela.InscEst->count() != kContribuintes) qFatal("lista incompleta");
        state.ResumeTiming();
        g_relogio.start();
        janela.OKBtn->click();
        const qint64 fim = g_relogio.nsecsElapsed();
        state.PauseTiming();
        g_etapas["validation"] = g_fimValidacao / 1e6;
        g_etapas["staging+receipt"] = (g_fimRecibo - g_fimValidacao) / 1e6;
        g_etapas["generator+clean"] = (fim - g_fimRecibo) / 1e6;
        if (QDir(Pastas::DirVOR()).entryList(QDir::Files).size() != 1) qFatal("arquivo não gerado");
        state.ResumeTiming();
    }
}

// The month's rows of the delivery's tables with nothing but one INSERT ... SELECT
// per table into a new file.
void BM_EntregaBare(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        for (const QString& s :
             {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral("-journal")})
            QFile::remove(g_bare + s);
        state.ResumeTiming();
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bare"));
            db.setDatabaseName(Banco::arquivo(Pastas::DirTabelas()));
            db.open();
            executa(db, QStringLiteral("ATTACH DATABASE ? AS destino"), {g_bare});
            executa(db, QStringLiteral("BEGIN"));
            for (const TInfoTable& linha : CatalogoTabelas()) {
                if (!linha.NaEntrega) continue;
                const TableDef& t = Schema::require(linha.Nome);
                executa(db, t.createSql(QStringLiteral("destino")));
                for (const QString& ix : t.indexSql(QStringLiteral("destino")))
                    executa(db, ix);
                const bool porMes = t.column(QStringLiteral("DTREF")) != nullptr;
                const QString ref = t.name == QLatin1String("DIASIMPL") ? QStringLiteral("201007") : Ref;
                executa(db,
                        QStringLiteral("INSERT INTO destino.\"%1\" SELECT * FROM main.\"%1\"%2")
                            .arg(t.name, porMes ? QStringLiteral(" WHERE DTREF = ?") : QString()),
                        porMes ? QVariantList{ref} : QVariantList{});
            }
            executa(db, QStringLiteral("COMMIT"));
            executa(db, QStringLiteral("DETACH DATABASE destino"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("bare"));
    }
}

// The same steps in a plain loop.
void BM_EntregaLaco(benchmark::State& state) {
    const QList<QStringList> l = listas();
    const QList<TDocumentoEntrega> d = documentos();
    for (auto _ : state) {
        state.PauseTiming();
        limpaVOR();
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        QDir().mkpath(Pastas::DirEntrega());
        LimpaPasta(Pastas::DirEntrega());
        CopiaTabelasContribuintes(Pastas::DirTabelas(), Pastas::DirEntrega(), l, Ref, 2, ModoEntrega);
        g_passos["staging"] = t.nsecsElapsed() / 1e6;
        t.restart();
        GravaRecibo(d, Ref, Banco::principal());
        g_passos["receipt"] = t.nsecsElapsed() / 1e6;
        t.restart();
        QString arquivo;
        if (!GerarMidia(ListaTabelasMidia(Pastas::DirEntrega()), Ref, arquivo)) qFatal("gerador falhou");
        g_passos["generator"] = t.nsecsElapsed() / 1e6;
        t.restart();
        LimpaPasta(Pastas::DirEntrega());
        g_passos["clean"] = t.nsecsElapsed() / 1e6;
    }
}

// Only the staging copy, as the run makes it.
void BM_EntregaCopia(benchmark::State& state) {
    const QList<QStringList> l = listas();
    for (auto _ : state) {
        state.PauseTiming();
        QDir().mkpath(Pastas::DirEntrega());
        LimpaPasta(Pastas::DirEntrega());
        state.ResumeTiming();
        CopiaTabelasContribuintes(Pastas::DirTabelas(), Pastas::DirEntrega(), l, Ref, 2, ModoEntrega);
    }
}

BENCHMARK(BM_EntregaBare)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EntregaCopia)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EntregaLaco)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_EntregaJanela)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir pasta;
    RegistraEsquema();
    Pastas::InicializaPastas(pasta.path());
    Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
    Pastas::defineTransmissor(QString());
    g_bare = pasta.filePath(QStringLiteral("bare.db"));
    for (int i = 0; i < kContribuintes; ++i)
        g_inscricoes << bancada::inscricao(i);
    Banco::abrePrincipal(Pastas::DirTabelas());
    preencheOrigem(Banco::principal());
    Mensagens::instala(std::make_unique<MensagensMudas>());
    Lancador::instala(std::make_unique<LancadorMudo>());
    // The last document's check ends the validation (near enough: one document of a
    // thousand); the wait before the generator follows the receipt.
    ganchosGerar().validaDIA = [](const QString&, const QString&, bool, TDMDia_MRESC&) {
        g_fimValidacao = g_relogio.nsecsElapsed();
        QtdErros = 0;
        return true;
    };
    ganchosGerar().validaDS = [](const QString&, const QString&, bool) {
        QtdErros = 0;
        return true;
    };
    ganchosGerar().aguarda = [](quint16) { g_fimRecibo = g_relogio.nsecsElapsed(); };

    bancada::inicializa(argc, argv, 5);
    bancada::ReporterRepeticoes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nPlain loop, last round (ms):");
    for (const auto& [passo, ms] : g_passos)
        std::printf(" %s %.1f", passo.c_str(), ms);
    std::printf("\nWindow's run, last round (ms):");
    for (const auto& [etapa, ms] : g_etapas)
        std::printf(" %s %.1f", etapa.c_str(), ms);
    std::printf("\n");
    bancada::imprimeComparacao("staging / bare INSERT ... SELECT", reporter.tempos("BM_EntregaCopia/"),
                               reporter.tempos("BM_EntregaBare/"), "ms", "goal <= 1.5x");
    bancada::imprimeComparacao("whole run / plain loop", reporter.tempos("BM_EntregaJanela/"),
                               reporter.tempos("BM_EntregaLaco/"), "ms", "goal <= 1.2x");
    benchmark::Shutdown();
    Banco::fechaPrincipal();
    return 0;
}
