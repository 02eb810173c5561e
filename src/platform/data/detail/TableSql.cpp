/*
 * Turns table, column and key names into SQLite statements, with the names quoted and the values
 * left as placeholders. Only selectSql also returns the values to bind, gathered in step with its
 * text; for the other statements the caller binds in placeholder order. Updates and deletes pass
 * their key condition through oneRow, while a reread uses it as it is and can return several rows
 * when the keys are not unique.
 */
#include "detail/TableSql.h"

#include "Schema.h"
#include "detail/Values.h"

#include <algorithm>

namespace detail {

namespace {
// IS rather than = lets a NULL key find its row, since NULL = NULL is not true in SQL.
QString keyWhere(const QStringList& keys) {
    QStringList where;
    for (const QString& k : keys)
        where << quoted(k) + QStringLiteral(" IS ?");
    return where.join(QStringLiteral(" AND "));
}

QString quotedList(const QStringList& names) {
    QStringList r;
    for (const QString& n : names)
        r << quoted(n);
    return r.join(QStringLiteral(", "));
}
} // namespace

QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

QString oneRow(const QString& table, const QStringList& keys, const QString& where) {
    const TableDef* t = Schema::table(table);
    // The sizes must agree as well as the names: with a primary key (A, B), the key A alone may
    // match several rows and so takes the subquery.
    if (t && !t->primaryKey.isEmpty() && keys.size() == t->primaryKey.size() &&
        std::all_of(keys.cbegin(), keys.cend(),
                    [t](const QString& k) { return t->primaryKey.contains(k, Qt::CaseInsensitive); }))
        return where;
    // The condition appears once in either form, so the caller's binds stay the same. One arg call
    // fills both markers, so a percent sign inside the condition is not read as a marker.
    return QStringLiteral("rowid = (SELECT rowid FROM %1 WHERE %2 LIMIT 1)").arg(quoted(table), where);
}

BoundSql selectSql(const TableSelect& s) {
    BoundSql r;
    r.sql = QStringLiteral("SELECT %1 FROM %2").arg(quotedList(s.columns), quoted(s.table));
    QStringList where;
    const QString collate = s.caseInsensitive ? QStringLiteral(" COLLATE NOCASE") : QString();
    auto col = [&](qsizetype i) { return quoted(s.indexFields[i]) + collate; };
    // Range values pair with indexFields by position, so a range may be shorter than the index but
    // not longer.
    if (s.rangeStart == s.rangeEnd && !s.rangeStart.isEmpty()) {
        for (qsizetype i = 0; i < s.rangeStart.size(); ++i) {
            where << col(i) + QStringLiteral(" IS ?");
            r.binds << bindable(s.rangeStart[i]);
        }
    } else {
        // Row values compare from left to right: with a start of (1, 5) the row (2, 0) is inside,
        // which a separate test on each column would exclude.
        auto bound = [&](const QVariantList& values, const QString& op) {
            if (values.isEmpty()) return;
            QStringList c, q;
            for (qsizetype i = 0; i < values.size(); ++i) {
                c << col(i);
                q << QStringLiteral("?");
                r.binds << bindable(values[i]);
            }
            if (values.size() == 1)
                where << c[0] + op + QStringLiteral("?");
            else
                where << QStringLiteral("(%1)%2(%3)")
                             .arg(c.join(QStringLiteral(", ")), op, q.join(QStringLiteral(", ")));
        };
        bound(s.rangeStart, QStringLiteral(" >= "));
        bound(s.rangeEnd, QStringLiteral(" <= "));
    }
    // The parentheses keep an OR in the filter from escaping the range tests. Its values are
    // appended last because its text comes last.
    if (!s.filter.isEmpty()) {
        where << QStringLiteral("(%1)").arg(s.filter);
        for (const QVariant& v : s.filterValues)
            r.binds << bindable(v);
    }
    if (!where.isEmpty()) r.sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The order uses the same collation as the range tests, so limits and sequence agree.
    if (!s.indexFields.isEmpty()) {
        QStringList order;
        for (qsizetype i = 0; i < s.indexFields.size(); ++i)
            order << col(i);
        r.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    }
    return r;
}

QString rereadSql(const QString& table, const QStringList& columns, const QStringList& keys) {
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
        .arg(quotedList(columns), quoted(table), keyWhere(keys));
}

QString insertSql(const QString& table, const QStringList& columns) {
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(quoted(table), quotedList(columns), marks.join(QStringLiteral(", ")));
}

// The new values are bound first, then the keys: changed A with key K gives SET "A" = ? WHERE "K"
// IS ?. A changed key column needs its old value in the condition.
QString updateSql(const QString& table, const QStringList& changed, const QStringList& keys) {
    QStringList sets;
    for (const QString& c : changed)
        sets << quoted(c) + QStringLiteral(" = ?");
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
        .arg(quoted(table), sets.join(QStringLiteral(", ")), oneRow(table, keys, keyWhere(keys)));
}

QString deleteSql(const QString& table, const QStringList& keys) {
    return QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(table), oneRow(table, keys, keyWhere(keys)));
}

} // namespace detail
