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
};

struct IndexDef {
    QString name;
    QStringList columns;
    bool caseInsensitive = false;
    bool unique = false;
};

struct TableDef {
    QString name;
    QList<ColumnDef> columns;
    QStringList primaryKey;
    QList<IndexDef> indexes;

    int columnIndex(const QString& column) const; // case-insensitive; -1 when absent
    const ColumnDef* column(const QString& column) const;
    bool isKey(const QString& column) const;
    QStringList columnNames() const;
    QString createSql(const QString& schema = QString()) const;
    QStringList indexSql(const QString& schema = QString()) const;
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
};
