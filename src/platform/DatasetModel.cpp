/*
 * Presents a Dataset to Qt views as a flat table and writes typed cell texts back to it. The
 * dataset's paired row signals are turned into Qt's begin and end calls, with m_changing raised
 * around each pair so that views can tell a change is under way. m_columns and m_fieldIndex run in
 * parallel and lead from a view column to a dataset field. Edits go from setData through
 * writeCell, which asks cellIsEditable first, then moves the dataset to the row and changes its
 * fields.
 */
#include "DatasetModel.h"

#include "Dataset.h"
#include "Erros.h"

#include <QFontMetrics>
#include <QGuiApplication>

DatasetModel::DatasetModel(Dataset& dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(&dataset) {
    defaultColumns();
    // A dataset freed before its views leaves them empty.
    connect(&dataset, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_columns.clear();
        m_fieldIndex.clear();
        endResetModel();
    });
    connect(&dataset, &Dataset::rowsAboutToBeReset, this, [this] {
        // Raised before Qt's begin call and lowered after its end call, so changingRows() is
        // already true when views react to either. A counter, unlike a flag, also survives nested
        // changes.
        ++m_changing;
        beginResetModel();
    });
    connect(&dataset, &Dataset::rowsReset, this, [this] {
        // The fields may differ after a reset, so default columns are rebuilt while views still
        // expect a changed shape; columns given by setColumns are kept.
        if (!m_explicitColumns) defaultColumns();
        endResetModel();
        --m_changing;
    });
    connect(&dataset, &Dataset::rowAboutToBeInserted, this, [this](int row) {
        ++m_changing;
        beginInsertRows({}, row, row);
    });
    connect(&dataset, &Dataset::rowInserted, this, [this](int) {
        endInsertRows();
        --m_changing;
    });
    connect(&dataset, &Dataset::rowAboutToBeRemoved, this, [this](int row) {
        ++m_changing;
        beginRemoveRows({}, row, row);
    });
    connect(&dataset, &Dataset::rowRemoved, this, [this](int) {
        endRemoveRows();
        --m_changing;
    });
    connect(&dataset, &Dataset::rowAboutToBeMoved, this, [this](int from, int to) {
        ++m_changing;
        // Qt wants the position before which the row lands, counted before the move: row 2 going
        // to 5 passes 6, row 5 going to 2 passes 2. Moving a row onto itself is refused by Qt, and
        // endMoveRows may then not be called, hence m_moving.
        m_moving = from != to && beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    });
    connect(&dataset, &Dataset::rowMoved, this, [this](int, int) {
        if (m_moving) endMoveRows();
        m_moving = false;
        --m_changing;
    });
    connect(&dataset, &Dataset::rowChanged, this, [this](int row) {
        if (row >= 0 && row < rowCount() && columnCount() > 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
    connect(&dataset, &Dataset::allRowsChanged, this, [this] {
        if (rowCount() > 0 && columnCount() > 0)
            emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    });
    // The row header's symbol depends on the dataset's state, so the whole vertical header is
    // refreshed.
    connect(&dataset, &Dataset::dataStateChanged, this,
            [this](Dataset::State) { emit headerDataChanged(Qt::Vertical, 0, qMax(0, rowCount() - 1)); });
}

// Opens no model reset of its own: call it before any view is attached or between beginResetModel
// and endResetModel. With fields A, B (not visible) and C, m_fieldIndex becomes 0, 2, so column 1
// is field 2.
void DatasetModel::defaultColumns() {
    m_columns.clear();
    m_fieldIndex.clear();
    for (int i = 0; i < m_dataset->fieldCount(); ++i) {
        const Field& f = m_dataset->field(i);
        if (!f.visible()) continue;
        GridColumn c;
        c.field = f.name();
        m_columns.push_back(c);
        m_fieldIndex.push_back(i);
    }
}

void DatasetModel::setColumns(const std::vector<GridColumn>& columns) {
    beginResetModel();
    m_explicitColumns = true;
    m_columns = columns;
    m_fieldIndex.clear();
    for (const GridColumn& c : m_columns) {
        const int i = m_dataset->fieldIndex(c.field);
        if (i < 0) {
            // An unknown name leaves the model without columns, and the reset is closed before the
            // throw because views would otherwise stay stuck in it.
            m_columns.clear();
            m_fieldIndex.clear();
            endResetModel();
            throw ErroRegra(QStringLiteral("Campo %1 inexistente.").arg(c.field));
        }
        m_fieldIndex.push_back(i);
    }
    endResetModel();
}

// Checks nothing: the dataset must be alive and the column between 0 and columnCount() - 1.
Field& DatasetModel::fieldAt(int column) const {
    return m_dataset->field(m_fieldIndex[size_t(column)]);
}

int DatasetModel::columnOf(const QString& fieldName) const {
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (fieldAt(int(c)).name().compare(fieldName, Qt::CaseInsensitive) == 0) return int(c);
    return -1;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    // A valid parent means a cell, and cells have no children in a flat table. A freed or inactive
    // dataset has no rows.
    if (parent.isValid() || !m_dataset || !m_dataset->isActive()) return 0;
    return m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!m_dataset || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const int row = index.row();
    const int col = index.column();
    const Field& f = fieldAt(col);
    // Handlers behind the texts may throw; a cell then shows empty.
    try {
        switch (role) {
        case Qt::DisplayRole:
            return m_dataset->displayTextAt(row, m_fieldIndex[size_t(col)]);
        case Qt::EditRole:
            return m_dataset->editTextAt(row, m_fieldIndex[size_t(col)]);
        case Qt::TextAlignmentRole:
            return int(f.alignment() | Qt::AlignVCenter);
        case Qt::BackgroundRole: {
            // The column's colour is the default, a valid colour from the hook replaces it, and
            // with neither the view paints its own background.
            QColor c = m_columns[size_t(col)].color;
            if (cellColor) {
                QColor hook;
                // withRow makes the fields read the painted row, not the current one, while the
                // hook runs.
                m_dataset->withRow(row, [&] { hook = cellColor(f); });
                if (hook.isValid()) c = hook;
            }
            if (c.isValid()) return c;
            return {};
        }
        default:
            return {};
        }
    } catch (const std::exception&) {
        return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= columnCount()) return {};
        if (role == Qt::DisplayRole) {
            const GridColumn& c = m_columns[size_t(section)];
            return c.title.isEmpty() ? fieldAt(section).label() : c.title;
        }
        if (role == Qt::SizeHintRole) {
            const GridColumn& c = m_columns[size_t(section)];
            const QFontMetrics fm(QGuiApplication::font());
            int w = c.width;
            // One digit more than the display width, plus 8 pixels: with digits 7 pixels wide and
            // a display width of 10, 7 * 11 + 8 = 85.
            if (w <= 0) w = fm.horizontalAdvance(QLatin1Char('0')) * (fieldAt(section).displayWidth() + 1) + 8;
            // The header takes its height from this hint too: a zero height hid the titles.
            return QSize(w, fm.height() + 6);
        }
        return {};
    }
    if (role == Qt::DisplayRole && m_dataset && section == m_dataset->currentRow()) {
        switch (m_dataset->state()) {
        case Dataset::State::Edit:
            return QStringLiteral("I");
        case Dataset::State::Insert:
            return QStringLiteral("*");
        default:
            return QStringLiteral("▶");
        }
    }
    // Rows other than the current one get an empty text; the base class would show row numbers.
    if (role == Qt::DisplayRole) return QString();
    return {};
}

bool DatasetModel::cellIsEditable(int row, int column) const {
    if (!m_editable || !m_dataset || m_dataset->readOnly()) return false;
    const GridColumn& c = m_columns[size_t(column)];
    if (c.readOnly) return false;
    const Field& f = fieldAt(column);
    if (f.readOnly() || f.kind() == FieldKind::Calculated) return false;
    // A lookup field is written through its key fields, so without a lookup dataset or key fields
    // there is nothing to store.
    if (f.kind() == FieldKind::Lookup && (!f.def().lookupDataset || f.def().keyFields.isEmpty()))
        return false;
    if (cellEditable) {
        bool ok = true;
        try {
            m_dataset->withRow(row, [&] { ok = cellEditable(f); });
        } catch (const std::exception&) {
            // A hook that fails locks the cell.
            ok = false;
        }
        return ok;
    }
    return true;
}

Qt::ItemFlags DatasetModel::flags(const QModelIndex& index) const {
    if (!m_dataset || !index.isValid() || index.column() >= columnCount()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (cellIsEditable(index.row(), index.column())) fl |= Qt::ItemIsEditable;
    return fl;
}

QStringList DatasetModel::lookupValues(int column) const {
    QStringList r;
    const Field& f = fieldAt(column);
    const GridColumn& c = m_columns[size_t(column)];
    // A fixed pick list wins over the lookup dataset, whatever the field's kind.
    if (!c.pickList.isEmpty()) return c.pickList;
    Dataset* list = f.def().lookupDataset;
    if (f.kind() != FieldKind::Lookup || !list || !list->isActive()) return r;
    const int result = list->fieldIndex(f.def().lookupResultField);
    if (result < 0) return r;
    for (int row = 0; row < list->recordCount(); ++row)
        r << list->displayTextAt(row, result);
    return r;
}

void DatasetModel::writeCell(const QModelIndex& index, const QString& text) {
    // A locked cell ends in the silent abort, so setData returns false without a message.
    if (!index.isValid() || !cellIsEditable(index.row(), index.column())) throw Abortar();
    Dataset& ds = *m_dataset;
    // Record numbers start at 1, model rows at 0. The move comes before edit(), which acts on the
    // current record.
    if (ds.currentRow() != index.row()) ds.setRecNo(index.row() + 1);
    if (!ds.isEditing()) ds.edit();
    Field& f = fieldAt(index.column());
    if (f.kind() != FieldKind::Lookup) {
        f.setText(text);
        return;
    }
    // A lookup column stores the key of the chosen row in this dataset's key fields.
    const FieldDef& d = f.def();
    const QStringList mine = d.keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Key fields are paired by position: "A;B" with lookup keys "X;Y" stores X in A and Y in B.
    // Without lookup keys the names are the same on both sides.
    const QStringList theirs = (d.lookupKeyFields.isEmpty() ? d.keyFields : d.lookupKeyFields)
                                   .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < mine.size() && i < theirs.size(); ++i) {
        // Searches the result field for the typed text and takes the key from the row found; an
        // empty text clears the key instead.
        const QVariant v = text.isEmpty()
                               ? QVariant()
                               : d.lookupDataset->lookup(d.lookupResultField, {text}, theirs[i].trimmed());
        if (!text.isEmpty() && v.isNull()) throw ErroRegra(QStringLiteral("Valor inválido: %1.").arg(text));
        ds.field(mine[i].trimmed()).setValue(v);
    }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    return protegido([&] { writeCell(index, value.toString()); });
}
