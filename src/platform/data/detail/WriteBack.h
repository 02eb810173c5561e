#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

namespace detail {

using ColumnValues = QList<QPair<QString, QVariant>>;

// True when a value counts as empty for a write-back: NULL, or text that is blank
// (VazioOuBranco, Vazio.h).
bool isEmptyValue(const QVariant& value);

// The statements of a write-back, built from names the schema registry knows (a
// name it does not know is a programming error), every value bound.
QString upsertSql(const QString& table, const QStringList& keyColumns, const QStringList& valueColumns);
QString deleteByKeySql(const QString& table, const QStringList& keyColumns);

// Writes one row of an in-memory set to `table`: the row with the key columns'
// values gets the value columns, inserted or updated by one statement; when every
// value is empty the row is deleted by its key instead. An insert or update that
// changes no row raises ErroRegra(failure); a delete of a row that was not stored
// is no failure. Returns the rows the statement changed.
int writeBackRow(QSqlDatabase db, const QString& table, const ColumnValues& key, const ColumnValues& values,
                 const QString& failure);

} // namespace detail
