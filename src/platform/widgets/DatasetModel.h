#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QStringList>

#include <QVariantList>

#include <functional>
#include <vector>

class Dataset;
class Field;

// One column of a grid over a dataset. Only `field` is needed; the rest refines
// what the field itself says (label, width, read-only).
struct GridColumn {
    GridColumn() = default;
    explicit GridColumn(QString fieldName) : field(std::move(fieldName)) {}
    GridColumn(QString fieldName, QString columnTitle, int columnWidth)
        : field(std::move(fieldName)), title(std::move(columnTitle)), width(columnWidth) {}

    QString field;
    QString title;       // the field's label when empty; "\n" breaks it in two lines
    bool visible = true; // false hides the column (so does an invisible field)
    // Whether an invisible field hides the column: a grid that names a field the
    // printed reports leave out can show it anyway.
    bool followFieldVisibility = true;
    int width = 0; // pixels; 0: from the field's display width
    // Takes the width the other columns leave in the grid (its long texts elided,
    // the whole text as the tooltip of a cell that cuts it).
    bool fill = false;
    // Pixels the column never goes below, however narrow the grid (it scrolls
    // sideways instead): room for a part of a long text that must always show (a
    // fill column's identification) or for a total drawn under the column.
    int leastWidth = 0;
    QColor color;          // background of every cell; invalid: the grid's own
    bool readOnly = false; // never edited in the grid
    int helpTopic = 0;     // help topic while this column is selected; 0: the grid's
    QStringList pickList;  // a fixed list offered in a drop-down
    int dropDownRows = 0;  // rows of a drop-down (lookup field or pick list); 0: default
    // A button in the cell editor ("…"); the handler usually fills the field.
    std::function<void()> onEditButton;
    // The value is only picked (by the button or a key handler), never typed: the
    // cell editor shows it read-only and writes nothing back.
    bool pickOnly = false;
};

// How one cell looks beyond its text: an invalid colour keeps the grid's own.
struct CellStyle {
    QColor background;
    QColor text;
    bool bold = false;
};

// The rows of a dataset as a table: one column per visible field (or per column
// given), display text shown, edit text edited. It follows the dataset's row
// signals, so inserts, deletes, moves and edits show at once.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(Dataset& dataset, QObject* parent = nullptr);

    Dataset& dataset() const { return *m_dataset; }

    // The columns shown: every visible field, in field order, unless set here.
    void setColumns(const std::vector<GridColumn>& columns);
    const std::vector<GridColumn>& columns() const { return m_columns; }
    GridColumn& column(int column) { return m_columns[size_t(column)]; }
    Field& fieldAt(int column) const;
    int columnOf(const QString& fieldName) const; // -1 when not shown
    // Whether the dataset may be edited through the model at all.
    void setEditable(bool editable) { m_editable = editable; }
    bool editable() const { return m_editable; }
    // Whether a cell takes what is typed while the model is editable: its column,
    // its field and the per-cell rule decide, whatever setEditable says.
    bool takesTyping(int row, int column) const;

    // Per-cell hooks; the dataset's fields read the cell's row while they run.
    // Colour: an invalid colour keeps the column's. Editable: false locks the cell.
    std::function<QColor(const Field& field)> cellColor;
    std::function<bool(const Field& field)> cellEditable;
    // Background, text colour and weight of a cell; runs after cellColor.
    std::function<void(const Field& field, CellStyle& style)> cellStyle;
    // Whether a cell shows its whole text, as the view draws it: a fill column's
    // tooltip holds the whole text only where the cell cuts it (always when unset).
    std::function<bool(const QModelIndex& index)> cellShowsWhole;

    // A column's title; the header shows the change at once.
    void setColumnTitle(int column, const QString& title);
    // The number of text lines of the tallest title (the header's height).
    int titleLines() const;

    // Writes a text typed into a cell: moves the dataset to the row, puts it in edit
    // and sets the field's text (a lookup field sets its key fields). Throws the
    // refusal (ErroRegra, Abortar); callers run it inside protegido.
    void writeCell(const QModelIndex& index, const QString& text);
    // The values offered by a lookup column (the lookup dataset's result field).
    QStringList lookupValues(int column) const;
    // The same with each row's key (the lookup dataset's key fields' values), which
    // tells rows apart whose text is the same.
    struct LookupItem {
        QString text;
        QVariantList key;
    };
    std::vector<LookupItem> lookupItems(int column) const;
    // The key of the chosen lookup row goes to this dataset's key fields (an empty
    // key clears them). Throws the refusal, as writeCell does.
    void writeLookupKey(const QModelIndex& index, const QVariantList& key);
    // The values of a lookup column's key fields in the cell's row.
    QVariantList lookupKeyAt(const QModelIndex& index) const;
    // True while rows are being inserted, removed, moved or reset: a view that
    // reacts to it must not move the dataset meanwhile.
    bool changingRows() const { return m_changing > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    // Every role a view asks for one cell, worked out with the row read once.
    void multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // setData runs writeCell inside protegido: a refusal is shown and returns false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void defaultColumns();
    void reset();
    bool cellIsEditable(int row, int column) const;
    CellStyle styleOf(const Field& f, int column) const; // fields read the cell's row
    void detach();

    QPointer<Dataset> m_dataset;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fieldIndex; // per column: the dataset's field index
    bool m_explicitColumns = false;
    bool m_editable = true;
    bool m_moving = false;
    int m_changing = 0;
};
