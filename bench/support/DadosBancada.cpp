/*
 * Makes up rows for benchmark databases. Key columns get formatted registrations and months, and
 * the rest get values worked out from the column's type and a row number, so the same settings
 * give the same rows. The bulk fill walks the table catalogue, finds in the schema which key
 * columns a table has, and picks its loops from that. Its inserts share one transaction, confirmed
 * after the last table.
 */
#include "DadosBancada.h"

#include "Banco.h"
#include "Schema.h"
#include "UTabelas.h"

#include <QSqlError>
#include <QSqlQuery>

namespace bancada {

// For i = 1234 the parts are 12 and 34, giving "080.012.34-0". The widths are minimums, so i =
// 100,000 would widen the first group to four digits.
QString inscricao(int i) {
    return QStringLiteral("080.%1.%2-0")
        .arg(i / 100, 3, 10, QLatin1Char('0'))
        .arg(i % 100, 2, 10, QLatin1Char('0'));
}

QString inscricao081(int i) {
    return QStringLiteral("081.%1.00-0").arg(i, 3, 10, QLatin1Char('0'));
}

QVariant valorDeExemplo(const ColumnDef& c, int j) {
    switch (c.type) {
    case ColumnType::Text:
        // Cutting keeps the leading digits: 1000 and 1001 both become "100" in a column of size 3.
        // qMax leaves at least one character for size 0.
        return QString::number(j).left(qMax(1, c.size));
    case ColumnType::Amount:
        return 1234.56 + j;
    case ColumnType::Integer:
        return j;
    case ColumnType::Date:
        // The remainder keeps the day between 1 and 28: j = 30 gives 2010-01-03.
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

void preencheTabelasDaCopia(QSqlDatabase db, const PreenchimentoCopia& p) {
    Transacao tr(db);
    for (const TInfoTable& linha : CatalogoTabelas()) {
        if (!linha.NaCopia || p.vazias.contains(linha.Nome)) continue;
        const TableDef& t = Schema::require(linha.Nome);
        const QString insc = t.column(QStringLiteral("NRINSCEST"))   ? QStringLiteral("NRINSCEST")
                             : t.column(QStringLiteral("CDINSCEST")) ? QStringLiteral("CDINSCEST")
                                                                     : QString();
        const QString mes = t.column(QStringLiteral("DTREF"))     ? QStringLiteral("DTREF")
                            : t.column(QStringLiteral("AAMMREF")) ? QStringLiteral("AAMMREF")
                                                                  : QString();
        QStringList marcas;
        // The INSERT names no columns, so the schema's column order must be the table's own.
        for (int i = 0; i < t.columns.size(); ++i)
            marcas << QStringLiteral("?");
        QSqlQuery q(db);
        q.prepare(
            QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(t.name, marcas.join(QLatin1Char(','))));
        auto insere = [&](const QString& c, int m, int j) {
            for (int k = 0; k < t.columns.size(); ++k) {
                const ColumnDef& col = t.columns[k];
                QVariant v = valorDeExemplo(col, j);
                if (col.name == insc)
                    v = c;
                else if (col.name == mes) {
                    // April becomes "201004" or "04/2010"; DIASIMPL takes the year-first form even
                    // under DTREF.
                    const QString mm = QStringLiteral("%1").arg(m, 2, 10, QLatin1Char('0'));
                    v = (mes == QLatin1String("AAMMREF") || t.name == QLatin1String("DIASIMPL"))
                            ? QStringLiteral("2010") + mm
                            : mm + QStringLiteral("/2010");
                } else if (col.name == QLatin1String("DTCASSACAO"))
                    v = QVariant();
                else if (p.regimeNormal && t.name == QLatin1String("SITDIA") &&
                         (col.name == QLatin1String("DIATIPO") || col.name == QLatin1String("STTIPO")))
                    v = 0;
                q.bindValue(k, v);
            }
            if (!q.exec()) qFatal("%s", qPrintable(q.lastError().text()));
        };
        const int porDocumento = t.name == QLatin1String("SITDIA2") ? p.linhasResumo : 1;
        if (insc.isEmpty() && mes.isEmpty()) {
            for (int j = 0; j < p.inscricoes.size(); ++j)
                insere(QString(), 0, j);
        } else if (insc.isEmpty()) {
            for (int m = 1; m <= p.meses; ++m)
                insere(QString(), m, m);
        } else if (mes.isEmpty()) {
            for (const QString& c : p.inscricoes)
                insere(c, 0, 1);
        } else {
            // The numbers restart at 1000 for each document, so eight summary lines use 1000 to
            // 1007.
            for (const QString& c : p.inscricoes)
                for (int m = 1; m <= p.meses; ++m)
                    for (int j = 0; j < porDocumento; ++j)
                        insere(c, m, 1000 + j);
        }
    }
    tr.confirma();
}

} // namespace bancada
