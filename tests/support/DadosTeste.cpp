#include "DadosTeste.h"

#include "Banco.h"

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

void insereLinhaTeste(QSqlDatabase db, const QString& tabela, const QVariantMap& valores) {
    QStringList colunas;
    QStringList marcas;
    QVariantList lista;
    for (auto it = valores.cbegin(); it != valores.cend(); ++it) {
        colunas << QStringLiteral("\"%1\"").arg(it.key());
        marcas << QStringLiteral("?");
        lista << it.value();
    }
    executa(db,
            QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                .arg(tabela, colunas.join(QLatin1Char(',')), marcas.join(QLatin1Char(','))),
            lista);
}
