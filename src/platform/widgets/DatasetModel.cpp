/*
 * Presents a dataset as a Qt table in which one list holds the columns and a parallel list holds
 * the dataset field index behind each. Dataset signals arrive in before/after pairs that become
 * Qt's begin/end calls, with a counter marking the time between them. Reads go through multiData,
 * which has the dataset's fields read the cell's row while texts and styles are worked out. Writes
 * go from setData to writeCell, which checks that the cell is editable, makes its row current and
 * starts an edit before setting fields. Once the dataset is destroyed, the model is left with no
 * rows or columns.
 */
#include "DatasetModel.h"

#include "Dataset.h"
#include "Erros.h"

#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>

DatasetModel::DatasetModel(Dataset& dataset, QObject* parent)
    : QAbstractTableModel(parent), m_dataset(&dataset) {
    // Runs before the connections and without a model reset, since no view can be attached during
    // construction.
    defaultColumns();
    // A dataset freed before its views leaves them empty.
    connect(&dataset, &Dataset::destroying, this, [this] { detach(); });
    connect(&dataset, &Dataset::fieldLayoutChanged, this, [this] {
        if (!m_dataset) return;
        // While rows are changing, another begin/end pair is already open and a second reset must
        // not be nested in it; the rowsReset handler rebuilds the default columns instead. Columns
        // set by hand keep their layout, and only their heads are refreshed.
        if (!m_explicitColumns && m_changing == 0) {
            beginResetModel();
            defaultColumns();
            endResetModel();
        } else if (columnCount() > 0) {
            emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
        }
    });
    connect(&dataset, &Dataset::rowsAboutToBeReset, this, [this] {
        // The counter goes up before the begin call and comes down after the end call, here and in
        // the pairs below, so a view reacting to Qt's own signals already finds changingRows()
        // true.
        ++m_changing;
        beginResetModel();
    });
    connect(&dataset, &Dataset::rowsReset, this, [this] {
        // The fields may differ after a reset, so the default columns are rebuilt while the reset
        // is still open and views read rows and columns together.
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
        // Qt wants the row before which the moved one lands, counted before the move. Going down
        // from 2 to 5 therefore passes 6, while going up from 5 to 2 passes 2. Qt refuses a move
        // onto the same place, and m_moving remembers whether a move was really opened.
        m_moving = from != to && beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    });
    connect(&dataset, &Dataset::rowMoved, this, [this](int, int) {
        // endMoveRows may only follow a beginMoveRows that returned true.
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
    // The vertical header draws a mark that depends on the current row and the dataset's state, so
    // a state change repaints it.
    connect(&dataset, &Dataset::dataStateChanged, this,
            [this](Dataset::State) { emit headerDataChanged(Qt::Vertical, 0, qMax(0, rowCount() - 1)); });
}

// Both column lists are emptied inside the reset along with the pointer, because fieldAt
// dereferences the dataset for any column that still exists.
void DatasetModel::detach() {
    beginResetModel();
    if (m_dataset) disconnect(m_dataset, nullptr, this, nullptr);
    m_dataset = nullptr;
    m_columns.clear();
    m_fieldIndex.clear();
    endResetModel();
}

void DatasetModel::setColumnTitle(int column, const QString& title) {
    if (column < 0 || column >= columnCount()) return;
    m_columns[size_t(column)].title = title;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

int DatasetModel::titleLines() const {
    int lines = 1;
    for (int c = 0; c < columnCount(); ++c) {
        const GridColumn& col = m_columns[size_t(c)];
        const QString t = col.title.isEmpty() ? fieldAt(c).label() : col.title;
        // A title with one line break counts as 2 lines; with no columns the result stays 1.
        lines = std::max(lines, int(t.count(QLatin1Char('\n'))) + 1);
    }
    return lines;
}

// Fills m_columns and m_fieldIndex in step: with fields 0, 1 and 2 where field 0 is invisible, the
// indexes become {1, 2} and column 0 shows field 1. It announces nothing to views, so callers with
// views attached must have a reset open.
void DatasetModel::defaultColumns() {
    // A column shown again keeps what was set on it (title, colour, visibility).
    std::vector<GridColumn> before = std::move(m_columns);
    // A moved-from vector has no guaranteed content, so it is cleared before being filled again.
    m_columns.clear();
    m_fieldIndex.clear();
    if (!m_dataset) return;
    for (int i = 0; i < m_dataset->fieldCount(); ++i) {
        const Field& f = m_dataset->field(i);
        if (!f.visible()) continue;
        GridColumn c;
        c.field = f.name();
        for (const GridColumn& old : before)
            if (old.field.compare(c.field, Qt::CaseInsensitive) == 0) c = old;
        m_columns.push_back(c);
        m_fieldIndex.push_back(i);
    }
}

void DatasetModel::setColumns(const std::vector<GridColumn>& columns) {
    beginResetModel();
    // From here on, layout changes and row resets no longer rebuild the columns from the visible
    // fields.
    m_explicitColumns = true;
    m_columns = columns;
    m_fieldIndex.clear();
    for (const GridColumn& c : m_columns) {
        const int i = m_dataset->fieldIndex(c.field);
        if (i < 0) {
            m_columns.clear();
            m_fieldIndex.clear();
            endResetModel();
            throw ErroInterno(QStringLiteral("Campo %1 inexistente.").arg(c.field));
        }
        m_fieldIndex.push_back(i);
    }
    endResetModel();
}

// The column must be in range and the dataset alive; neither is checked here.
Field& DatasetModel::fieldAt(int column) const {
    return m_dataset->field(m_fieldIndex[size_t(column)]);
}

int DatasetModel::columnOf(const QString& fieldName) const {
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (fieldAt(int(c)).name().compare(fieldName, Qt::CaseInsensitive) == 0) return int(c);
    return -1;
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, and an inactive dataset counts as empty even though its columns
    // remain.
    if (parent.isValid() || !m_dataset || !m_dataset->isActive()) return 0;
    return m_dataset->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

// Later sources win: the column's colour, then a valid colour from cellColor, then whatever
// cellStyle changes, which receives the background chosen so far. Both hooks read the field, so
// the caller must be inside withRow for the cell's row.
CellStyle DatasetModel::styleOf(const Field& f, int column) const {
    CellStyle style;
    style.background = m_columns[size_t(column)].color;
    if (cellColor) {
        const QColor hook = cellColor(f);
        if (hook.isValid()) style.background = hook;
    }
    if (cellStyle) cellStyle(f, style);
    return style;
}

// Goes through multiData with a single role, so both entry points give the same values and handle
// failures alike.
QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    QModelRoleData one(role);
    multiData(index, QModelRoleDataSpan(one));
    return one.data();
}

void DatasetModel::multiData(const QModelIndex& index, QModelRoleDataSpan roleDataSpan) const {
    // Roles left untouched below must come back empty, including on the early return.
    for (QModelRoleData& r : roleDataSpan)
        r.clearData();
    if (!m_dataset || !index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return;
    const int row = index.row();
    const int col = index.column();
    const int fieldIndex = m_fieldIndex[size_t(col)];
    // Handlers behind the texts and styles may throw; the cell then shows empty,
    // and the failure goes to the hook that logs it (and fails a test).
    try {
        m_dataset->withRow(row, [&] {
            const Field& f = m_dataset->field(fieldIndex);
            bool styled = false;
            CellStyle style;
            // Background, text colour and font share one style, so the hooks run at most once per
            // call, and not at all when none of these roles is asked for.
            auto ensureStyle = [&] {
                if (!styled && (cellColor || cellStyle || m_columns[size_t(col)].color.isValid()))
                    style = styleOf(f, col);
                styled = true;
            };
            for (QModelRoleData& r : roleDataSpan) {
                switch (r.role()) {
                case Qt::DisplayRole:
                    r.setData(f.displayText());
                    break;
                case Qt::EditRole:
                    r.setData(f.editText());
                    break;
                case Qt::ToolTipRole:
                    if (m_columns[size_t(col)].fill && !f.displayText().isEmpty()) r.setData(f.displayText());
                    break;
                case Qt::TextAlignmentRole:
                    r.setData(int(f.alignment() | Qt::AlignVCenter));
                    break;
                case Qt::BackgroundRole:
                    ensureStyle();
                    // An invalid colour leaves the role empty, and the view then uses its own.
                    if (style.background.isValid()) r.setData(style.background);
                    break;
                case Qt::ForegroundRole:
                    ensureStyle();
                    if (style.text.isValid()) r.setData(style.text);
                    break;
                case Qt::FontRole:
                    ensureStyle();
                    if (style.bold) {
                        QFont font = QGuiApplication::font();
                        font.setBold(true);
                        r.setData(font);
                    }
                    break;
                default:
                    break;
                }
            }
        });
    } catch (...) {
        excecaoEngolida("célula de grade");
        // Roles filled before the exception are wiped too, so the cell is not left half described.
        for (QModelRoleData& r : roleDataSpan)
            r.clearData();
        return;
    }
    // Asked once the row is let go of: the view measures the cell through the model.
    if (cellShowsWhole)
        for (QModelRoleData& r : roleDataSpan)
            if (r.role() == Qt::ToolTipRole && r.data().isValid() && cellShowsWhole(index)) r.clearData();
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
            // Without a set width, the column fits the field's display width plus one digit and 8
            // pixels: with a 7-pixel zero and a display width of 10, 7 * 11 + 8 = 85.
            if (w <= 0)
                w = fm.horizontalAdvance(QLatin1Char('0')) * (fieldAt(section).displayWidth() + 1) + 8;
            // The header takes its height from this hint too: a zero height hid the
            // titles, and every section asks for the lines of the tallest title.
            return QSize(w, fm.height() * titleLines() + 6);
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
    if (role == Qt::DisplayRole) return QString();
    return {};
}

bool DatasetModel::cellIsEditable(int row, int column) const {
    return m_editable && takesTyping(row, column);
}

// The fixed rules of dataset, column and field come first, and the cellEditable hook is asked only
// when they all allow typing. It can lock a cell but cannot unlock one.
bool DatasetModel::takesTyping(int row, int column) const {
    if (!m_dataset || m_dataset->readOnly() || column < 0 || column >= columnCount()) return false;
    const GridColumn& c = m_columns[size_t(column)];
    if (c.readOnly) return false;
    const Field& f = fieldAt(column);
    if (f.readOnly() || f.kind() == FieldKind::Calculated) return false;
    // Typing in a lookup column writes key fields found through the lookup dataset, so it needs
    // both.
    if (f.kind() == FieldKind::Lookup && (!f.def().lookupDataset || f.def().keyFields.isEmpty()))
        return false;
    if (cellEditable) {
        bool ok = true;
        try {
            m_dataset->withRow(row, [&] { ok = cellEditable(f); });
        } catch (...) {
            excecaoEngolida("edição de célula de grade");
            // A hook that throws locks the cell.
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
    // A pick list takes precedence, whatever the field's kind.
    if (!c.pickList.isEmpty()) return c.pickList;
    Dataset* list = f.def().lookupDataset;
    if (f.kind() != FieldKind::Lookup || !list || !list->isActive()) return r;
    const int result = list->fieldIndex(f.def().lookupResultField);
    if (result < 0) return r;
    for (int row = 0; row < list->recordCount(); ++row)
        r << list->displayTextAt(row, result);
    return r;
}

std::vector<DatasetModel::LookupItem> DatasetModel::lookupItems(int column) const {
    std::vector<LookupItem> r;
    const Field& f = fieldAt(column);
    Dataset* list = f.def().lookupDataset;
    if (f.kind() != FieldKind::Lookup || !list || !list->isActive()) return r;
    // Without key names of its own, the lookup dataset is taken to use the same names as this one.
    const QString target = f.def().lookupKeyFields.isEmpty() ? f.def().keyFields : f.def().lookupKeyFields;
    std::vector<int> keys;
    for (const QString& k : target.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        keys.push_back(list->fieldIndex(k.trimmed()));
    const int result = list->fieldIndex(f.def().lookupResultField);
    if (result < 0) return r;
    for (int row = 0; row < list->recordCount(); ++row) {
        LookupItem item;
        item.text = list->displayTextAt(row, result);
        for (int k : keys)
            item.key << (k >= 0 ? list->valueAt(row, k) : QVariant());
        r.push_back(std::move(item));
    }
    return r;
}

QVariantList DatasetModel::lookupKeyAt(const QModelIndex& index) const {
    QVariantList r;
    if (!m_dataset || !index.isValid()) return r;
    const Field& f = fieldAt(index.column());
    // Reads the keys of the cell's row, which need not be the current one, in the order of
    // keyFields.
    m_dataset->withRow(index.row(), [&] {
        for (const QString& k : f.def().keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            r << m_dataset->field(k.trimmed()).value();
    });
    return r;
}

void DatasetModel::writeLookupKey(const QModelIndex& index, const QVariantList& key) {
    if (!index.isValid() || !cellIsEditable(index.row(), index.column())) throw Abortar();
    Dataset& ds = *m_dataset;
    // Record numbers start at 1, so row 4 is record 5. The move comes before edit() so that the
    // edit opens on the cell's row; a row already current and in edit is left as it is.
    if (ds.currentRow() != index.row()) ds.setRecNo(index.row() + 1);
    if (!ds.isEditing()) ds.edit();
    const QStringList mine =
        fieldAt(index.column()).def().keyFields.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Missing values clear their fields: with key fields "A;B" and the key {7}, A gets 7 and B
    // null. Surplus values are ignored.
    for (qsizetype i = 0; i < mine.size(); ++i)
        ds.field(mine[i].trimmed()).setValue(i < key.size() ? key[i] : QVariant());
}

void DatasetModel::writeCell(const QModelIndex& index, const QString& text) {
    if (!index.isValid() || !cellIsEditable(index.row(), index.column())) throw Abortar();
    Dataset& ds = *m_dataset;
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
    const QStringList theirs = (d.lookupKeyFields.isEmpty() ? d.keyFields : d.lookupKeyFields)
                                   .split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // Key fields are paired by position, up to the shorter list. Empty text clears them; otherwise
    // each value is looked up by the text in the result field.
    for (qsizetype i = 0; i < mine.size() && i < theirs.size(); ++i) {
        const QVariant v = text.isEmpty()
                               ? QVariant()
                               : d.lookupDataset->lookup(d.lookupResultField, {text}, theirs[i].trimmed());
        // A null result for typed text is treated as no matching row and refused.
        if (!text.isEmpty() && v.isNull()) throw ErroRegra(QStringLiteral("Valor inválido: %1.").arg(text));
        ds.field(mine[i].trimmed()).setValue(v);
    }
}

bool DatasetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole) return false;
    // No dataChanged is emitted here: views are refreshed through the dataset's own row signals.
    return protegido([&] { writeCell(index, value.toString()); });
}
