#pragma once

#include <QString>
#include <QStringList>

namespace detail {

// ":name" parameters become "?" and the names are listed in order (a name used
// twice is bound twice). Quoted text and identifiers are left alone.
struct NamedSql {
    QString sql;
    QStringList names;
};

NamedSql translateNamed(const QString& sql);

} // namespace detail
