#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Logical column types of the data model and how each is stored in SQLite.
enum class ColumnType {
    Text,     // TEXT, size checked by the program
    Amount,   // REAL
    Integer,  // INTEGER
    Date,     // TEXT "YYYY-MM-DD"
    DateTime, // TEXT "YYYY-MM-DD HH:MM:SS"
    Memo,     // TEXT with CR LF line breaks
    Logical   // INTEGER 0/1
};

struct ColumnDef {
    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0; // characters, for Text
    // A key part that may be empty: empty text is stored as '' instead of NULL, since
    // key columns are NOT NULL (the key then still refuses a true duplicate).
    bool emptyAsBlank = false;
};

struct IndexDef {
    QString name;
    QStringList columns;
    bool caseInsensitive = false;
    bool unique = false;
};

// An index of the program's own that serves one of its queries, outside the table's
// named indexes (the catalogue never lists it). Its columns may be SQL expressions and
// it may hold only the rows that meet a condition; both are fixed texts of the
// program, written as they stand, never built from values. A query is served only
// when it repeats an expression and the condition word for word.
struct QueryIndexDef {
    QString name;
    QString columns; // "expression, COLUMN, ..."
    QString where;   // empty: every row
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey;
    QList<IndexDef> indexes;
    QList<QueryIndexDef> queryIndexes;

    int columnIndex(const QString& column) const; // case-insensitive; -1 when absent
    const ColumnDef* column(const QString& column) const;
    bool isKey(const QString& column) const;
    QStringList columnNames() const;
    QString createSql(const QString& schema = QString()) const;
    // CREATE INDEX statements of the named indexes and of the query indexes.
    QStringList indexSql(const QString& schema = QString()) const;
    // Names of every index indexSql() creates, as stored ("<TABLE>_<name>").
    QStringList indexNames() const;
};

QString sqlType(ColumnType type);

// The one list of the tables of the data model. It is filled once at start-up by
// the core and read by everything that needs a table's layout.
class Schema {
public:
    static void define(QList<TableDef> tables);
    static const QList<TableDef>& tables();
    // The table of that name (case-insensitive, ".DB" ignored); nullptr when unknown.
    static const TableDef* table(const QString& name);
    // Same, but throws ErroRegra when the table is unknown.
    static const TableDef& require(const QString& name);
    // Changes whenever the list is defined again (what was worked out from it goes).
    static int versao();
};
