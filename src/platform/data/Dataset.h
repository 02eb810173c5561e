#pragma once

#include "Field.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QList>
#include <QPair>

#include <cstddef>
#include <functional>
#include <memory>
#include <type_traits>
#include <vector>

// One row held by a dataset: the stored values of its data fields, in field slot
// order, and an identity that bookmarks follow.
struct DatasetRow {
    std::vector<QVariant> values;
    quint64 id = 0;
    // The calculated and lookup values of the row, worked out once and kept until
    // the row is written, read again or left.
    mutable std::vector<QVariant> calc;
    mutable bool calcValid = false;
    // Dataset::calcStamp's answer when they were worked out.
    mutable QVariant calcStamp;
};

class Dataset;

// An event of a dataset: one handler, set once. Setting a second handler over the
// first is a programming error (the first would silently stop running); clear it
// with nullptr first when a handler really must change.
class DatasetEvent {
public:
    using Handler = std::function<void(Dataset&)>;
    DatasetEvent() = default;
    DatasetEvent(const DatasetEvent&) = delete;
    DatasetEvent& operator=(const DatasetEvent&) = delete;

    template <typename F, typename = std::enable_if_t<!std::is_same_v<std::decay_t<F>, DatasetEvent> &&
                                                      !std::is_same_v<std::decay_t<F>, std::nullptr_t>>>
    DatasetEvent& operator=(F&& handler) {
        set(Handler(std::forward<F>(handler)));
        return *this;
    }
    DatasetEvent& operator=(std::nullptr_t) {
        m_handler = nullptr;
        return *this;
    }
    explicit operator bool() const { return bool(m_handler); }
    void operator()(Dataset& dataset) const { m_handler(dataset); }
    const Handler& handler() const { return m_handler; }

private:
    void set(Handler handler);
    Handler m_handler;
};

// Options of Dataset::locate.
struct LocateOptions {
    bool caseInsensitive = false;
    bool partialKey = false; // text values match the start of the field
};

// A table (key fields from the schema registry), a read-only query or an in-memory
// set, with a current row and a row buffer for edits. Data-aware rules hang on its
// events; a post runs beforePost, the write and afterPost in one unit of work.
//
// The rows are read once on open (forward-only) and kept as stored values, in the
// order of the index for a table; rows written through another dataset or a
// statement show after refresh() (edit() always re-reads its own row first), so a
// second cursor used for a duplicate test is refreshed before its findKey. The
// rows are not read lazily: an SQLite statement left open across the writes of the
// same connection would see them or not depending on where it stands.
// Calculated and lookup fields are worked out once per row (onCalcFields runs once
// for a row a grid paints, not once per cell) and kept until the row is written,
// read again or left; recalc() drops them all when what they depend on changed.
// Misuse (a field that does not exist, a parameter never set, a closed dataset
// moved) raises ErroInterno, never ErroRegra.
// The signals let a QAbstractTableModel follow it:
// every structural change is announced before and after it happens.
class Dataset : public QObject {
    Q_OBJECT
public:
    enum class Kind { Table, Query, Memory };
    enum class State { Inactive, Browse, Edit, Insert };
    Q_ENUM(State)

    struct Bookmark {
        quint64 id = 0;
        QVariantList key;
        bool isValid() const { return id != 0; }
    };
    // Bulk program inserts: sets the tag it is given and restores the previous one,
    // and turns the per-row signals into one reset; posted inserts are put in index
    // order at the end.
    class BatchGuard {
    public:
        BatchGuard(Dataset& dataset, int tag);
        ~BatchGuard();
        BatchGuard(const BatchGuard&) = delete;
        BatchGuard& operator=(const BatchGuard&) = delete;

    private:
        Dataset& m_dataset;
        int m_tag;
    };

    using Event = std::function<void(Dataset&)>;

    explicit Dataset(QObject* parent = nullptr);
    ~Dataset() override;

    // ---- Set-up (while closed)
    void setDatabase(const QSqlDatabase& db);
    QSqlDatabase database() const;
    Kind kind() const { return m_kind; }

    // A table of the schema registry: its columns become the fields; the key fields
    // are its primary key (else its first unique index, else every column); rows are
    // in key order unless an index is chosen.
    void setTableName(const QString& table);
    QString tableName() const { return m_table; }
    void setIndexFieldNames(const QString& fields); // "A;B"
    void setIndexName(const QString& index);        // a named index of the table
    QStringList indexFields() const { return m_indexFields; }
    void setKeyFields(const QString& fields);
    QStringList keyFields() const { return m_keyFields; }
    // Message of a post refused by a duplicate key (the table's own text).
    void setDuplicateKeyMessage(const QString& message) { m_duplicateMessage = message; }
    QString duplicateKeyMessage() const;

    // A read-only query; parameters are written ":name" and bound by setParam.
    void setSql(const QString& sql);
    QString sql() const { return m_sql; }
    void setParam(const QString& name, const QVariant& value);
    QVariant param(const QString& name) const;
    void clearParams() { m_params.clear(); }

    // An in-memory set: its fields are declared with addField, then createDataSet.
    void setMemory();

    // Declares a field: a calculated or lookup field of any dataset, a column of an
    // in-memory set, or a query column with its formats. Returns the field.
    Field& addField(FieldDef def);
    // Moves a field to another place in the field order (what grids show).
    void moveField(const QString& name, int index);

    // Key range on the index fields (inclusive), as many values as fields it covers.
    // Changing the range or the filter of an open table reads it again from its first row.
    void setRange(const QVariantList& start, const QVariantList& end);
    void cancelRange();
    // A WHERE condition written by the caller with "?" for each bound value.
    void setFilter(const QString& where, const QVariantList& values = {});
    void clearFilter();

    bool readOnly() const { return m_kind == Kind::Query || m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    // ---- Fields
    int fieldCount() const { return int(m_order.size()); }
    Field& field(int index) const { return *m_order[size_t(index)]; }
    Field& field(const QString& name) const; // throws ErroInterno when absent
    Field& operator[](const QString& name) const { return field(name); }
    Field& operator[](const char* name) const { return field(QString::fromUtf8(name)); }
    Field* findField(const QString& name) const;
    int fieldIndex(const QString& name) const; // position in field order; -1

    // ---- Life cycle
    void open();
    void close();
    bool isActive() const { return m_state != State::Inactive; }
    // Posts a modified row (cancels an unmodified one), reads the rows again and
    // returns to the same row by its key.
    void refresh();
    // In-memory set: open without rows / drop every row.
    void createDataSet();
    void emptyDataSet();

    // ---- Navigation (moving off an edited row posts it)
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool bof() const { return m_bof; }
    bool eof() const { return m_eof; }
    bool isEmpty() const { return m_rows.empty(); }
    int recordCount() const { return int(m_rows.size()); }
    int recNo() const { return m_cur + 1; } // 1-based; 0 when empty
    void setRecNo(int recNo);
    int currentRow() const { return m_cur; } // 0-based; -1 when empty

    // ---- Editing
    State state() const { return m_state; }
    bool isEditing() const { return m_state == State::Edit || m_state == State::Insert; }
    bool modified() const { return m_modified; }
    void edit();   // re-reads the stored row; does nothing on an empty set
    void insert(); // a new row before the current one
    void append(); // a new row at the end
    void post();
    void cancel();
    void remove();
    // Posts a modified row, cancels an unmodified one; nothing in browse.
    void checkBrowseMode();

    // ---- Search
    // Exact match of the first values.size() index fields; moves there when found.
    bool findKey(const QVariantList& values);
    // Moves to the first row at or after the values in index order.
    void findNearest(const QVariantList& values);
    bool locate(const QString& fields, const QVariantList& values, LocateOptions options = {});
    // The result field's value in the first matching row, without moving.
    QVariant lookup(const QString& fields, const QVariantList& values, const QString& resultField) const;
    Bookmark bookmark() const;
    bool gotoBookmark(const Bookmark& bookmark);
    // While disabled, row and current-row signals are held back; enabling sends one
    // allRowsChanged and currentRowChanged.
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disabled > 0; }

    // ---- In-memory set write-back: statements with ":name" parameters. A name
    // upd_F binds field F's value, rtv_F its value when the edit began, F the value;
    // a name given with setParam binds that value. They return the rows affected.
    void setStatements(const QString& insertSql, const QString& updateSql, const QString& deleteSql);
    int applyInsert();
    int applyUpdate();
    int applyDelete();
    // Runs one statement with the same parameter rules.
    int applyStatement(const QString& sql);

    // ---- Rows for the widget layer (no events, the current row does not move)
    QVariant valueAt(int row, int field) const;
    QVariant valueAt(int row, const QString& field) const;
    QString displayTextAt(int row, int field) const;
    QString editTextAt(int row, int field) const;
    // Runs fn while the fields read row `row`.
    void withRow(int row, const std::function<void()>& fn) const;
    // Drops the calculated values kept for every row (what they depend on changed
    // elsewhere): they are worked out again when next read.
    void recalc();
    // How many times onCalcFields ran since the dataset was created.
    quint64 calcRuns() const { return m_calcRuns; }
    // What the calculated values depend on besides the row (the document a data
    // module works on, say): when its answer differs from the one a row's values
    // were worked out with, they are worked out again when next read.
    std::function<QVariant()> calcStamp;

    // Tells grids that a field's label, width, alignment or visibility changed.
    void notifyFieldLayout() {
        if (signalsOn()) emit fieldLayoutChanged();
    }

    // ---- Names bound to controls: a control bound to a field of a query whose
    // fields come with its rows registers the name; open() checks it.
    void expectField(const QObject* owner, const QString& name);
    void forgetExpected(const QObject* owner);

    // ---- Writing one row of an in-memory set back to a table: the table's row with
    // the given key columns gets the value columns, read from the fields of the same
    // names in the current row (or the values given): one INSERT … ON CONFLICT (key)
    // DO UPDATE, or a DELETE by the key when every value is empty. An upsert that
    // changes no row raises ErroRegra(failure). Returns the rows changed.
    using ColumnValues = QList<QPair<QString, QVariant>>;
    int writeBack(const QString& table, const ColumnValues& key, const QStringList& valueFields,
                  const QString& failure) const;

    // ---- Events
    DatasetEvent beforeOpen, afterOpen, beforeClose, afterClose;
    DatasetEvent beforeInsert, afterInsert, beforeEdit, afterEdit;
    DatasetEvent beforePost, afterPost, beforeCancel, afterCancel;
    DatasetEvent beforeDelete, afterDelete, beforeScroll, afterScroll;
    DatasetEvent onNewRecord, onCalcFields, stateChanged;

    // Marks the program's own work (0 while the user edits); handlers read it.
    int tag = 0;

    // ---- Used by Field
    const QVariant& dataSlot(int slot) const {
        if (m_peek) return m_peek->values[size_t(slot)];
        if (m_state == State::Edit || m_state == State::Insert) return m_buffer.values[size_t(slot)];
        if (m_cur < 0) return nullValue();
        return m_rows[size_t(m_cur)].values[size_t(slot)];
    }
    const QVariant& calcSlot(int slot) const;
    const QVariant& oldSlot(int slot) const;
    void writeField(Field& field, const QVariant& stored);

signals:
    void rowsAboutToBeReset();
    void rowsReset();
    void rowAboutToBeInserted(int row);
    void rowInserted(int row);
    void rowAboutToBeRemoved(int row);
    void rowRemoved(int row);
    // `to` is the row's index after the move (for beginMoveRows the destination is
    // to + 1 when to > from, else to).
    void rowAboutToBeMoved(int from, int to);
    void rowMoved(int from, int to);
    void rowChanged(int row);
    void allRowsChanged();
    void currentRowChanged(int row);
    void dataStateChanged(Dataset::State state);
    // A field's label, visibility, width or alignment changed.
    void fieldLayoutChanged();
    // The dataset is about to be destroyed: views and controls let go of it now,
    // while it still answers.
    void destroying();

private:
    friend class BatchGuard;
    static const QVariant& nullValue();

    Field& createField(FieldDef def);
    void requireInactive(const char* what) const;
    void requireActive() const;
    void requireWritable() const;
    void setState(State state);
    void announceState(); // the stateChanged event and signal
    bool signalsOn() const { return m_batch == 0; }
    void notifyCurrent();
    void notifyRow(int row);

    void load();
    // Tells the views a reset begins and reads the rows again. A failed read ends the
    // reset on the rows held and passes the failure on; after a good one the caller
    // ends it once the current row is placed.
    void reloadForViews();
    void reloadAtFirst();
    void finishLoad();
    void forgetSelect();
    void bindQueryFields(const QSqlRecord& rec);
    QString selectSql(QVariantList& binds) const;
    std::vector<int> slotsOf(const QString& fields, bool dataOnly) const;
    std::vector<int> slotsOf(const QStringList& names, bool dataOnly) const;
    QVariantList storedValues(const std::vector<int>& fieldSlots, const QVariantList& values) const;
    int compareRows(const DatasetRow& row, const std::vector<int>& fieldSlots, const QVariantList& values,
                    bool nocase) const;
    int lowerBound(const QVariantList& stored, int count) const;
    bool sortedByIndex() const;
    void sortRows();
    void reposition();
    int findId(quint64 id) const;
    int findKeyValues(const QVariantList& key) const;
    QVariantList keyOf(const DatasetRow& row) const;

    void moveTo(int row, bool force = false);
    void startInsert(int position);
    void newRow(bool atEnd);
    void dropInsert();
    void settleInsert(State state, void (Dataset::*rowSignal)(int), int row);
    void reread();
    void writeRow(bool insert);
    void checkRequired() const;
    void forgetStatements();
    const DatasetRow* calcRow() const;
    void computeCalc(const DatasetRow& row) const;
    void invalidateCurrentCalc();
    void checkExpected() const;
    QString describe() const;
    QStringList dataColumns() const; // data fields in slot order
    void endBatch();

    Kind m_kind = Kind::Memory;
    State m_state = State::Inactive;
    QSqlDatabase m_db;
    bool m_dbSet = false;
    QString m_table;
    QString m_sql;
    QHash<QString, QVariant> m_params;
    QStringList m_indexFields;
    bool m_indexNocase = false;
    QStringList m_keyFields;
    QString m_duplicateMessage;
    bool m_readOnly = false;
    QVariantList m_rangeStart, m_rangeEnd;
    QString m_filter;
    QVariantList m_filterValues;
    QString m_insertSql, m_updateSql, m_deleteSql;
    // The read's text, built again only when what shapes it changed.
    struct SelectShape {
        QString table;
        QStringList indexFields;
        bool nocase = false;
        bool sameEnds = false;
        int startCount = -1, endCount = -1;
        QString filter;
        bool operator==(const SelectShape&) const = default;
    };
    mutable SelectShape m_selectShape;
    mutable QString m_namedSource;
    mutable QStringList m_namedParams;
    mutable QString m_selectText;
    quint64 m_tableModel = 0; // the fields a table dataset was set up with
    struct SlotList {
        std::vector<int> positions;
        bool dataOnly = false;
    };
    mutable QHash<QString, SlotList> m_slotsByList;

    std::vector<std::unique_ptr<Field>> m_fields; // creation order
    std::vector<Field*> m_order;                  // field order
    QHash<QString, Field*> m_byName;              // upper-case names
    QSet<Field*> m_autoFields;                    // made from a query's columns
    int m_dataCount = 0;
    int m_calcCount = 0;
    std::vector<int> m_indexSlots, m_keySlots;

    std::vector<DatasetRow> m_rows;
    int m_cur = -1;
    bool m_bof = true, m_eof = true;
    quint64 m_nextId = 0;

    DatasetRow m_buffer;         // the row being edited or inserted
    std::vector<QVariant> m_old; // its stored values when the edit began
    std::vector<char> m_changed; // data fieldSlots written since
    bool m_modified = false;
    int m_insertReturn = -1; // current row before an insert
    bool m_inNewRecord = false;

    mutable bool m_inCalc = false;
    mutable std::vector<QVariant>* m_calcTarget = nullptr;
    mutable const DatasetRow* m_peek = nullptr;
    mutable quint64 m_calcRuns = 0;
    QHash<const QObject*, QStringList> m_expected;
    QSet<const Dataset*> m_lookupSources; // datasets lookup fields read

    int m_disabled = 0;
    int m_batch = 0;
    bool m_needsSort = false;

    // The texts of the table's statements, built once while open (the statements
    // themselves are the connection's kept ones): re-read by key, insert, delete, and
    // one update per set of changed columns.
    QString m_rereadText, m_insertText, m_deleteText;
    QHash<QByteArray, QString> m_updateTexts;
};
