#include "UExpurgo.h"

#include "Banco.h"
#include "UEsquema.h"
#include "UReferencia.h"

QStringList ComandosExpurgo::todos() const {
    return {procuraEstimativa,        apagaLinhas,  apagaCabecalhos, apagaCabecalhosAbaixo,
            apagaContribuintesAbaixo, procuraNotas, apagaNotas};
}

namespace {
// What the purge keeps: Regime Estimativa (kind 1) up to this "AAAAMM", and the
// registrations from this one on.
constexpr int TipoEstimativaExpurgado = 1;
constexpr const char* UltimaReferenciaEstimativa = "200706";
constexpr const char* LimiteInscricao = "080.000.00-0";
} // namespace

QString MotivoExpurgoDocumento(const QString& inscricao, const QString& referencia, int diatipo) {
    if (inscricao < QLatin1String(LimiteInscricao))
        return QStringLiteral("O contribuinte %1 tem inscrição anterior a %2, que o sistema não aceita.")
            .arg(inscricao, QLatin1String(LimiteInscricao));
    const QString anoMes = AnoMesReferencia(referencia);
    if (diatipo == TipoEstimativaExpurgado && anoMes > QLatin1String(UltimaReferenciaEstimativa))
        return QStringLiteral("O contribuinte %1 não pode declarar Regime Estimativa na referência %2: o "
                              "sistema só aceita esse regime até 06/2007.")
            .arg(inscricao, referencia);
    return QString();
}

const ComandosExpurgo& Expurgo() {
    static const ComandosExpurgo c = [] {
        // Regime Estimativa documents after 06/2007: the year and month compared as
        // "AAAAMM" text, written as the index of those headers stores it.
        const QString posterior =
            QStringLiteral("DIATIPO = %1 AND %2 > '%3'")
                .arg(QString::number(TipoEstimativaExpurgado), QString::fromLatin1(SqlAnoMesReferencia),
                     QLatin1String(UltimaReferenciaEstimativa));
        ComandosExpurgo r;
        r.procuraEstimativa = QStringLiteral("SELECT 1 FROM SITDIA WHERE %1 LIMIT 1").arg(posterior);
        // Only the lines of the documents being purged go: a Regime Normal document of
        // the same taxpayer keeps its lines.
        r.apagaLinhas = QStringLiteral("DELETE FROM SITDIA2 WHERE (CDINSCEST, DTREF) IN "
                                       "(SELECT CDINSCEST, DTREF FROM SITDIA WHERE %1)")
                            .arg(posterior);
        r.apagaCabecalhos = QStringLiteral("DELETE FROM SITDIA WHERE %1").arg(posterior);
        r.apagaCabecalhosAbaixo = QStringLiteral("DELETE FROM SITDIA WHERE CDINSCEST < ?");
        r.apagaContribuintesAbaixo = QStringLiteral("DELETE FROM SITCONTR WHERE NRINSCEST < ?");
        r.procuraNotas = QStringLiteral("SELECT 1 FROM PRODUTORRURAL LIMIT 1");
        r.apagaNotas = QStringLiteral("DELETE FROM PRODUTORRURAL");
        r.limite = QLatin1String(LimiteInscricao);
        return r;
    }();
    return c;
}

void ExpurgaDocumentosObsoletos() {
    const ComandosExpurgo& c = Expurgo();
    emTransacao([&] {
        // After the first start there is seldom anything to purge: the index of the
        // Regime Estimativa headers answers at once, and the deletes are skipped.
        if (valorUnico(c.procuraEstimativa).isValid()) {
            executa(c.apagaLinhas);
            executa(c.apagaCabecalhos);
        }
        executa(c.apagaCabecalhosAbaixo, {c.limite});
        executa(c.apagaContribuintesAbaixo, {c.limite});
        // Emptying an empty table still rewrites its pages: only when there are notes.
        if (valorUnico(c.procuraNotas).isValid()) executa(c.apagaNotas);
    });
}
