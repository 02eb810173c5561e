/*
 * Stores or removes one keyed row with a single statement. writeBackRow checks and binds the key,
 * then either deletes by that key or adds the values and runs an upsert. Both statement builders
 * resolve names through the schema registry before quoting them, and they keep the given column
 * order, on which the match between placeholders and binds rests.
 */
#include "WriteBack.h"

#include "Banco.h"
#include "Erros.h"
#include "Schema.h"
#include "Vazio.h"
#include "detail/Values.h"

#include <QSqlQuery>

namespace detail {

namespace {
QString quoted(const QString& name) {
    return QLatin1Char('"') + name + QLatin1Char('"');
}

const TableDef& tableOf(const QString& table) {
    const TableDef* t = Schema::table(table);
    if (!t) throw ErroInterno(QStringLiteral("Tabela %1 desconhecida.").arg(table));
    return *t;
}

// Returns the registry's spelling of each name, in the order given; one unknown name stops the
// whole statement.
QStringList columnsOf(const TableDef& t, const QStringList& names) {
    QStringList r;
    for (const QString& n : names) {
        const ColumnDef* c = t.column(n);
        if (!c) throw ErroInterno(QStringLiteral("Coluna %1 não existe na tabela %2.").arg(n, t.name));
        r << c->name;
    }
    return r;
}

QStringList namesOf(const ColumnValues& values) {
    QStringList r;
    for (const auto& [name, value] : values)
        r << name;
    return r;
}
} // namespace

bool isEmptyValue(const QVariant& value) {
    return VazioOuBranco(value);
}

// Key K and value V give INSERT INTO "T" ("K", "V") VALUES (?, ?) ON CONFLICT ("K") DO UPDATE SET
// "V" = excluded."V". SQLite accepts the conflict clause only when a primary key or unique index
// covers exactly the key columns.
QString upsertSql(const QString& table, const QStringList& keyColumns, const QStringList& valueColumns) {
    const TableDef& t = tableOf(table);
    if (keyColumns.isEmpty()) throw ErroInterno(QStringLiteral("Gravação em %1 sem chave.").arg(t.name));
    const QStringList keys = columnsOf(t, keyColumns);
    const QStringList cols = columnsOf(t, valueColumns);
    QStringList all, marks, sets, conflict;
    for (const QString& c : keys + cols) {
        all << quoted(c);
        marks << QStringLiteral("?");
    }
    for (const QString& c : keys)
        conflict << quoted(c);
    // excluded is the row that the insert proposed, so each value is bound once and serves both
    // outcomes.
    for (const QString& c : cols)
        sets << QStringLiteral("%1 = excluded.%1").arg(quoted(c));
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3) ON CONFLICT (%4) DO ")
                      .arg(quoted(t.name), all.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")),
                           conflict.join(QStringLiteral(", ")));
    // Without value columns there is nothing to update and a stored row stays as it is.
    // writeBackRow does not get here, since it deletes when it has no values.
    sql += sets.isEmpty() ? QStringLiteral("NOTHING")
                          : QStringLiteral("UPDATE SET ") + sets.join(QStringLiteral(", "));
    return sql;
}

QString deleteByKeySql(const QString& table, const QStringList& keyColumns) {
    const TableDef& t = tableOf(table);
    if (keyColumns.isEmpty()) throw ErroInterno(QStringLiteral("Exclusão em %1 sem chave.").arg(t.name));
    QStringList where;
    for (const QString& c : columnsOf(t, keyColumns))
        where << quoted(c) + QStringLiteral(" = ?");
    return QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(t.name), where.join(QStringLiteral(" AND ")));
}

int writeBackRow(QSqlDatabase db, const QString& table, const ColumnValues& key, const ColumnValues& values,
                 const QString& failure) {
    QVariantList binds;
    for (const auto& [name, value] : key) {
        // Blank text is accepted as a key, but a NULL number or date is not: = would not find it,
        // and a unique index treats NULLs as distinct, so repeated writes would add rows.
        if (isEmptyValue(value) && value.typeId() != QMetaType::QString)
            throw ErroInterno(QStringLiteral("Chave %1 de %2 sem valor.").arg(name, table));
        binds << bindable(value);
    }
    // An empty list also counts as all empty. One filled value is enough to keep the row: blank
    // and 5 are stored as NULL and 5.
    const bool allEmpty =
        std::all_of(values.cbegin(), values.cend(), [](const auto& v) { return isEmptyValue(v.second); });
    if (allEmpty) {
        // At this point binds holds the key values alone, which is what the delete's placeholders
        // need; the values must not be added earlier.
        QSqlQuery q = executa(db, deleteByKeySql(table, namesOf(key)), binds);
        return q.numRowsAffected();
    }
    for (const auto& [name, value] : values)
        binds << (isEmptyValue(value) ? QVariant() : bindable(value));
    QSqlQuery q = executa(db, upsertSql(table, namesOf(key), namesOf(values)), binds);
    const int rows = q.numRowsAffected();
    // The test also covers -1, which Qt returns when the number of rows cannot be determined.
    if (rows <= 0) throw ErroRegra(failure);
    return rows;
}

} // namespace detail
