/*
 * Keeps the one process-wide list of table definitions and turns a definition into SQLite DDL
 * text. Schema::define() replaces the list and rebuilds a map from normalised name to list
 * position, and table() and require() go through that map. What they return points into the list
 * itself, so it must not be kept across another define(). The TableDef methods work on their own
 * definition alone and run no SQL.
 */
#include "Schema.h"

#include "Erros.h"

#include <QHash>

namespace {
// Built on first use, so the order in which static objects are initialised does not matter.
QList<TableDef>& lista() {
    static QList<TableDef> l;
    return l;
}
QHash<QString, int>& porNome() {
    static QHash<QString, int> h;
    return h;
}
// Upper-casing comes before the suffix test, so " clientes.db " also ends up as "CLIENTES".
QString normaliza(QString nome) {
    nome = nome.trimmed().toUpper();
    if (nome.endsWith(QLatin1String(".DB"))) nome.chop(3);
    return nome;
}
// The schema name goes in unquoted ("temp" gives "temp."), so it must be a plain identifier.
QString prefixo(const QString& schema) {
    return schema.isEmpty() ? QString() : schema + QLatin1Char('.');
}
} // namespace

int TableDef::columnIndex(const QString& nome) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(nome, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The pointer is into columns and lasts only while that list is unchanged.
const ColumnDef* TableDef::column(const QString& nome) const {
    const int i = columnIndex(nome);
    return i < 0 ? nullptr : &columns[i];
}

bool TableDef::isKey(const QString& nome) const {
    for (const auto& k : primaryKey)
        if (k.compare(nome, Qt::CaseInsensitive) == 0) return true;
    return false;
}

QStringList TableDef::columnNames() const {
    QStringList r;
    for (const auto& c : columns)
        r << c.name;
    return r;
}

QString sqlType(ColumnType type) {
    switch (type) {
    case ColumnType::Amount:
        return QStringLiteral("REAL");
    case ColumnType::Integer:
    case ColumnType::Logical:
        return QStringLiteral("INTEGER");
    case ColumnType::Text:
    case ColumnType::Date:
    case ColumnType::DateTime:
    case ColumnType::Memo:
        break;
    }
    return QStringLiteral("TEXT");
}

QString TableDef::createSql(const QString& schema) const {
    QStringList partes;
    for (const auto& c : columns) {
        QString d = QStringLiteral("\"%1\" %2").arg(c.name, sqlType(c.type));
        // SQLite accepts NULL in most primary key columns and treats NULLs as distinct, so without
        // this duplicate keys could get in.
        if (isKey(c.name)) d += QStringLiteral(" NOT NULL");
        partes << d;
    }
    if (!primaryKey.isEmpty()) {
        QStringList k;
        for (const auto& c : primaryKey)
            k << QStringLiteral("\"%1\"").arg(c);
        partes << QStringLiteral("PRIMARY KEY (%1)").arg(k.join(QStringLiteral(", ")));
    }
    return QStringLiteral("CREATE TABLE %1\"%2\" (%3)")
        .arg(prefixo(schema), name, partes.join(QStringLiteral(", ")));
}

QStringList TableDef::indexSql(const QString& schema) const {
    QStringList r;
    for (const auto& ix : indexes) {
        QStringList cols;
        for (const auto& c : ix.columns)
            cols << (ix.caseInsensitive ? QStringLiteral("\"%1\" COLLATE NOCASE").arg(c)
                                        : QStringLiteral("\"%1\"").arg(c));
        // The schema qualifies the index name, not the table, as SQLite's syntax requires. Table
        // PEDIDO with index DATA gives "PEDIDO_DATA".
        r << QStringLiteral("CREATE %1INDEX IF NOT EXISTS %2\"%3_%4\" ON \"%3\" (%5)")
                 .arg(ix.unique ? QStringLiteral("UNIQUE ") : QString(), prefixo(schema), name, ix.name,
                      cols.join(QStringLiteral(", ")));
    }
    for (const auto& ix : queryIndexes) {
        QString sql = QStringLiteral("CREATE INDEX IF NOT EXISTS %1\"%2_%3\" ON \"%2\" (%4)")
                          .arg(prefixo(schema), name, ix.name, ix.columns);
        if (!ix.where.isEmpty()) sql += QStringLiteral(" WHERE ") + ix.where;
        r << sql;
    }
    return r;
}

// These names must follow the same pattern as indexSql(), in the same order: named indexes, then
// query indexes.
QStringList TableDef::indexNames() const {
    QStringList r;
    for (const auto& ix : indexes)
        r << QStringLiteral("%1_%2").arg(name, ix.name);
    for (const auto& ix : queryIndexes)
        r << QStringLiteral("%1_%2").arg(name, ix.name);
    return r;
}

namespace {
int& versaoAtual() {
    static int v = 0;
    return v;
}
} // namespace

void Schema::define(QList<TableDef> tables) {
    ++versaoAtual();
    lista() = std::move(tables);
    porNome().clear();
    // Positions are taken from the new list; of two names that normalise alike, the later one
    // wins.
    for (int i = 0; i < lista().size(); ++i)
        porNome().insert(normaliza(lista()[i].name), i);
}

int Schema::versao() {
    return versaoAtual();
}

const QList<TableDef>& Schema::tables() {
    return lista();
}

const TableDef* Schema::table(const QString& name) {
    const auto it = porNome().constFind(normaliza(name));
    return it == porNome().cend() ? nullptr : &lista()[*it];
}

const TableDef& Schema::require(const QString& name) {
    const TableDef* t = table(name);
    if (!t) throw ErroRegra(QStringLiteral("Tabela %1 não encontrada.").arg(name));
    return *t;
}
