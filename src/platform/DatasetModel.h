#pragma once

#include <QAbstractTableModel>
#include <QColor>
#include <QPointer>
#include <QStringList>

#include <functional>
#include <vector>

class Dataset;
class Field;

// One column of a grid over a dataset. Only `field` is needed; the rest refines
// what the field itself says (label, width, read-only).
struct GridColumn {
    GridColumn() = default;
    explicit GridColumn(QString fieldName) : field(std::move(fieldName)) {}

    QString field;
    QString title;         // the field's label when empty
    int width = 0;         // pixels; 0: from the field's display width
    QColor color;          // background of every cell; invalid: the grid's own
    bool readOnly = false; // never edited in the grid
    int helpTopic = 0;     // help topic while this column is selected; 0: the grid's
    QStringList pickList;  // a fixed list offered in a drop-down
    int dropDownRows = 0;  // rows of a drop-down (lookup field or pick list); 0: default
    // A button in the cell editor ("…"); the handler usually fills the field.
    std::function<void()> onEditButton;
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

    // Per-cell hooks; the dataset's fields read the cell's row while they run.
    // Colour: an invalid colour keeps the column's. Editable: false locks the cell.
    std::function<QColor(const Field& field)> cellColor;
    std::function<bool(const Field& field)> cellEditable;

    // Writes a text typed into a cell: moves the dataset to the row, puts it in edit
    // and sets the field's text (a lookup field sets its key fields). Throws the
    // refusal (ErroRegra, Abortar); callers run it inside protegido.
    void writeCell(const QModelIndex& index, const QString& text);
    // The values offered by a lookup column (the lookup dataset's result field).
    QStringList lookupValues(int column) const;
    // True while rows are being inserted, removed, moved or reset: a view that
    // reacts to it must not move the dataset meanwhile.
    bool changingRows() const { return m_changing > 0; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // setData runs writeCell inside protegido: a refusal is shown and returns false.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    void defaultColumns();
    void reset();
    bool cellIsEditable(int row, int column) const;

    QPointer<Dataset> m_dataset;
    std::vector<GridColumn> m_columns;
    std::vector<int> m_fieldIndex; // per column: the dataset's field index
    bool m_explicitColumns = false;
    bool m_editable = true;
    bool m_moving = false;
    int m_changing = 0;
};
