#include "ReferenciaTeste.h"

#include "AmbienteTeste.h"
#include "Banco.h"

#include <QVariantMap>

QStringList LinhasResumoOperacoes2004() {
    // Within the state and with other states a scope has the transfer (x150) and
    // credit (x600) groups; only within the state the integration group (x450).
    const QList<int> estado = {100, 150, 200, 250, 300, 350, 400, 450, 500, 550, 600, 650, 900};
    const QList<int> fora = {100, 150, 200, 250, 300, 350, 400, 500, 550, 600, 650, 900};
    const QList<int> exterior = {100, 200, 250, 300, 350, 500, 550, 650, 900};
    QStringList r;
    for (int direcao : {0, 4}) {
        const QList<QList<int>> escopos = {estado, fora, exterior};
        for (int e = 0; e < 3; ++e)
            for (int grupo : escopos[e])
                r << QString::number((direcao + e + 1) * 1000 + grupo);
    }
    return r;
}

void insereGruposCFOP2004(QSqlDatabase db, const QString& dtInicial, const QString& dtFinal) {
    Transacao t(db);
    for (const QString& linha : LinhasResumoOperacoes2004()) {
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
    insereLinhaTeste(db, QStringLiteral("UFIR"),
                     {{QStringLiteral("AAMMREF"), referencia.mid(3, 4) + referencia.left(2)},
                      {QStringLiteral("VLUFIR"), vrte}});
    QSqlQuery q = executa(db, QStringLiteral("SELECT COUNT(*) FROM DEFSCFOP"));
    if (q.next() && q.value(0).toInt() == 0) insereGruposCFOP2004(db);
}
