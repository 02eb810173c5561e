#include "UExpurgo.h"

#include "Banco.h"

void ExpurgaDocumentosObsoletos() {
    // Regime Estimativa documents after 06/2007: the year and month compared as
    // "AAAAMM" text.
    const QString estimativaPosterior =
        QStringLiteral("DIATIPO = 1 AND substr(DTREF, 4, 4) || substr(DTREF, 1, 2) > '200706'");
    const QString abaixo = QStringLiteral("080.000.00-0");
    emTransacao([&] {
        // The headers are scanned once; after the first start there is seldom anything
        // to purge, and the deletes are skipped.
        if (valorUnico(QStringLiteral("SELECT 1 FROM SITDIA WHERE ") + estimativaPosterior +
                       QStringLiteral(" LIMIT 1"))
                .isValid()) {
            // Only the lines of the documents being purged go: a Regime Normal document
            // of the same taxpayer keeps its lines.
            executa(QStringLiteral(
                        "DELETE FROM SITDIA2 WHERE (CDINSCEST, DTREF) IN (SELECT CDINSCEST, DTREF FROM "
                        "SITDIA WHERE ") +
                    estimativaPosterior + QStringLiteral(")"));
            executa(QStringLiteral("DELETE FROM SITDIA WHERE ") + estimativaPosterior);
        }
        executa(QStringLiteral("DELETE FROM SITDIA WHERE CDINSCEST < ?"), {abaixo});
        executa(QStringLiteral("DELETE FROM SITCONTR WHERE NRINSCEST < ?"), {abaixo});
        // Emptying an empty table still rewrites its pages: only when there are notes.
        if (valorUnico(QStringLiteral("SELECT 1 FROM PRODUTORRURAL LIMIT 1")).isValid())
            executa(QStringLiteral("DELETE FROM PRODUTORRURAL"));
    });
}
