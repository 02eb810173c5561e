/*
 * Rewrites named parameters as positional ones in a single pass over the SQL text, copying
 * everything else unchanged.
 */
#include "detail/NamedSql.h"

namespace detail {

NamedSql translateNamed(const QString& sql) {
    NamedSql r;
    r.sql.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        // A doubled quote closes and reopens at once, so 'a'':b' stays literal throughout.
        if (!quote.isNull()) {
            r.sql += c;
            if (c == quote) quote = QChar();
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            r.sql += c;
            continue;
        }
        // "A = :id" becomes "A = ?" with name "ID"; "::" and ":1" are left alone.
        if (c == QLatin1Char(':') && i + 1 < sql.size() &&
            (sql[i + 1].isLetter() || sql[i + 1] == QLatin1Char('_')) &&
            (i == 0 || sql[i - 1] != QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_')))
                ++j;
            r.names << sql.mid(i + 1, j - i - 1).toUpper();
            r.sql += QLatin1Char('?');
            i = j - 1;
            continue;
        }
        r.sql += c;
    }
    return r;
}

} // namespace detail
