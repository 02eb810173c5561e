#include "DadosBancada.h"

#include "Schema.h"

namespace bancada {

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

} // namespace bancada
