/*
 * Fills a test database with the rows that opening a document depends on: the month's VRTE value
 * and the CFOP line groups.
 */
#include "ReferenciaTeste.h"

#include "AmbienteTeste.h"
#include "Banco.h"

#include <QVariantMap>

void insereGruposCFOP2004(QSqlDatabase db, const QString& dtInicial, const QString& dtFinal) {
    Transacao t(db);
    for (const QString& linha : LinhasResumoOperacoes2004()) {
        // Puts a point after the first digit: a line "1100" becomes "1.100".
        const QString a = linha.left(1) + QLatin1Char('.') + linha.mid(1);
        insereLinhaTeste(db, QStringLiteral("DEFSCFOP"),
                         {{QStringLiteral("DTINICIAL"), dtInicial},
                          {QStringLiteral("DTFINAL"), dtFinal.isEmpty() ? QVariant() : QVariant(dtFinal)},
                          {QStringLiteral("CDCFOP_I"), linha.toInt()},
                          {QStringLiteral("CDCFOP_A"), a},
                          {QStringLiteral("DSCFOP"), a + QStringLiteral(" Linha de teste")},
                          {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                          {QStringLiteral("IDSITDIA2"), linha}});
    }
    t.confirma();
}

void insereReferenciasAbertura(QSqlDatabase db, const QString& referencia, double vrte) {
    // The key is year then month, so "03/2004" is stored as "200403".
    insereLinhaTeste(db, QStringLiteral("UFIR"),
                     {{QStringLiteral("AAMMREF"), referencia.mid(3, 4) + referencia.left(2)},
                      {QStringLiteral("VLUFIR"), vrte}});
    // The count has no filter: a single row of any kind in DEFSCFOP keeps the groups from being
    // inserted.
    QSqlQuery q = executa(db, QStringLiteral("SELECT COUNT(*) FROM DEFSCFOP"));
    if (q.next() && q.value(0).toInt() == 0) insereGruposCFOP2004(db);
}
