#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

// The statements a table dataset runs, built from the names of the schema registry
// (quoted) with a "?" for every value.
namespace detail {

QString quoted(const QString& name);

// A WHERE condition on key columns that reaches exactly one stored row: the
// condition itself when the columns are the table's primary key, else the first
// row that matches (a table without a primary key may hold equal rows).
QString oneRow(const QString& table, const QStringList& keys, const QString& where);

struct BoundSql {
    QString sql;
    QVariantList binds;
};

// The rows of a table in index order, limited by a key range on the index fields
// (inclusive; equal ends become IS tests) and by a caller's WHERE condition.
// Range and filter values come already in their stored form.
struct TableSelect {
    QString table;
    QStringList columns;
    QStringList indexFields;
    bool caseInsensitive = false;
    QVariantList rangeStart, rangeEnd;
    QString filter;
    QVariantList filterValues;
};
BoundSql selectSql(const TableSelect& select);

QString rereadSql(const QString& table, const QStringList& columns, const QStringList& keys);
QString insertSql(const QString& table, const QStringList& columns);
QString updateSql(const QString& table, const QStringList& changed, const QStringList& keys);
QString deleteSql(const QString& table, const QStringList& keys);

} // namespace detail
