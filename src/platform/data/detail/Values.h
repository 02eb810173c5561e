#pragma once

#include <QString>
#include <QVariant>

// How the dataset layer orders and binds stored values, as SQLite does.
namespace detail {

// SQLite's order of storage classes: 0 NULL, 1 numbers, 2 text, 3 blobs.
int typeClass(const QVariant& v);
bool isIntegral(const QVariant& v);
// Text order of SQLite: BINARY, or NOCASE, which folds ASCII letters only.
int compareText(const QString& a, const QString& b, bool nocase);
// Orders two stored values as an SQLite index would: -1, 0 or 1.
int compareStored(const QVariant& a, const QVariant& b, bool nocase);
// A value in the form it is bound to SQL: dates ISO text, date-times
// "YYYY-MM-DD HH:MM:SS", logicals 0/1; anything else unchanged.
QVariant bindable(const QVariant& v);

} // namespace detail
