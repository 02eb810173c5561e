#pragma once

#include "DatasetModel.h"

#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class Dataset;
class Field;
class QKeyEvent;

// A grid over a dataset. Leaving a row posts it (a refused post keeps the grid on
// the row, in edit); an untouched new row is withdrawn when the row or the grid is
// left; Esc closes the cell editor, a second Esc cancels the row;
// Insert, Ctrl+Delete and the down arrow on the last row insert, delete and append
// when the options allow. A refused cell keeps its editor open with the typed text.
// Tab walks the cells that can be typed into (a read-only column or row is passed
// over, also from a row whose editing is switched off, and a grid with no such cell
// walks them all; a grid that acts when a column is entered keeps every column on
// Tab's way); Ctrl+Tab and Ctrl+Shift+Tab
// leave the grid for the next and the previous control, and so does Shift+Tab on
// the first cell Tab stops on. A grid that only lists (option `tabs` off) leaves
// with Tab itself. Every handler runs inside protegido.
class DataGrid : public QTableView {
    Q_OBJECT
public:
    struct Options {
        bool editing = true;       // cells may be edited
        bool insert = true;        // Insert and the down arrow on the last row add rows
        bool remove = true;        // Ctrl+Delete deletes the row
        bool confirmDelete = true; // "Excluir o registro?" titled "Confirma?" first
        bool tabs = true;          // Tab walks the cells; off for a grid that only lists
    };

    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    // Shows the dataset: every visible field, or the columns given.
    void setDataset(Dataset* dataset, const std::vector<GridColumn>& columns = {});
    Dataset* dataset() const;
    DatasetModel* datasetModel() const { return m_model.get(); }

    void setOptions(const Options& options);
    const Options& options() const { return m_options; }

    // A shown column by field name (throws ErroRegra when not shown); changes to its
    // colour or read-only flag show at the next repaint.
    GridColumn& column(const QString& fieldName);
    // The field of the selected column (nullptr without columns).
    Field* selectedField() const;
    int selectedColumn() const;
    void selectColumn(int column);

    // Per-cell colour and editability; the dataset's fields read the cell's row.
    void setCellColor(std::function<QColor(const Field&)> fn);
    void setCellEditable(std::function<bool(const Field&)> fn);
    // Per-cell background, text colour and weight.
    void setCellStyle(std::function<void(const Field&, CellStyle&)> fn);

    // A column's title ("\n" for a second line) or visibility, shown at once. A
    // column is never narrower than its title needs.
    void setColumnTitle(const QString& fieldName, const QString& title);
    void setColumnVisible(const QString& fieldName, bool visible);
    // A column's width in pixels, or the one column that fills the width the others
    // leave (see GridColumn::fill; a grid may give several columns the flag in its
    // column list, and they share that width), shown at once.
    // The grid fits its width: the fill columns give way first, down to the width
    // their texts need whole, then the others down to their titles and the texts
    // they show, then the fill columns down to their titles (or least widths); only
    // what is still too wide scrolls sideways. A column's width is what it asks for
    // when there is room. A fill column's cell that cuts its text shows the whole
    // text as its tooltip.
    void setColumnWidth(const QString& fieldName, int width);
    void setColumnFill(const QString& fieldName);
    // See GridColumn::leastWidth.
    void setColumnLeastWidth(const QString& fieldName, int width);
    using QTableView::setColumnWidth;

    // The first column stays in view while the others scroll sideways under it (a
    // row's name beside its amounts): a view of its own stands over it, on the same
    // rows and selection. The name takes no keys: the grid opens on a row's first
    // cell beside it that takes typing, a click on the name goes there, and an
    // arrow or Home stops there. Rows keep the grid's heights; a caption band is not
    // drawn over the frozen column.
    void setFirstColumnFrozen(bool frozen);
    // The view that shows the frozen column (null when the column is not frozen).
    QTableView* frozenView() const { return m_frozen; }
    // With the first column frozen, a cell is never left under it.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

    // Caption rows: the text returned for a row (its fields read it) is shown in a
    // band above it, across the grid, as a caption between groups of rows (an
    // empty text: none). A band is no row: it cannot be selected nor edited.
    void setRowCaption(std::function<QString(const Dataset&)> fn);
    QString captionAbove(int row) const;
    // The band's rectangle above a row in viewport coordinates (empty: none).
    QRect captionRect(int row) const;

    // A key pressed in the grid or typed into its cell editor; returning true
    // swallows it. Runs inside protegido (a throw swallows the key).
    std::function<bool(QKeyEvent& event)> onKey;
    // The focus left the grid (and its cell editor); a mouse button was pressed in
    // it. Both run inside protegido.
    std::function<void()> onExit;
    std::function<void()> onMousePress;
    // The selected column changed (also runs when the grid is shown on a dataset).
    std::function<void(int column)> onColumnChanged;

    // Help topic: the selected column's topic, else the grid's own.
    void setHelpTopic(int topic);
    int helpTopic() const;

    // Takes the focus on the current row's first editable column: where a new row
    // is typed from (after Insert, or a navigator's "+").
    void focusFirstEditableColumn();

    // True while a cell editor is open.
    bool isEditingCell() const { return !m_editor.isNull(); }
    // Writes and closes an open cell editor; false when the text was refused.
    bool commitEditor();
    // Asks "Excluir o registro?" (when the options say so) and deletes the row.
    void deleteRecord();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void updateGeometries() override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class GridDelegate;
    bool runKeyHook(QKeyEvent& event);
    // Ctrl+Tab (forward) or Ctrl+Shift+Tab: the cell is written and the focus leaves
    // the grid; a refused cell keeps it. True when the key was one of them.
    bool leaveByKey(const QKeyEvent& event);
    QModelIndex tabStep(const QModelIndex& at, bool forward) const;
    bool firstTabStop(const QModelIndex& at) const;
    int entryColumn(int row) const;
    void runEditButton(QWidget* editor, const QPersistentModelIndex& at);
    void afterHeldEditor(const QPointer<QWidget>& editor, const QPersistentModelIndex& at, bool changed);
    // Keeps an editor open (neither written nor closed when it loses the focus)
    // while a handler started from it runs.
    class HeldEditor {
    public:
        HeldEditor(DataGrid& grid, QWidget* editor);
        ~HeldEditor();
        HeldEditor(const HeldEditor&) = delete;
        HeldEditor& operator=(const HeldEditor&) = delete;

    private:
        DataGrid& m_grid;
        QPointer<QWidget> m_before;
    };
    void followDataset();
    void syncLater();
    void moveDatasetTo(int row);
    void columnChanged(int column);
    void fixIndicatorWidth();
    void applyWidths();
    void fitColumns();
    void fitOnce();
    void fitLater();
    int contentWidth(int column);
    int measureRow(int row, int column) const;
    void rowsChangedAt(int first, int last, int firstColumn, int lastColumn);
    void rowsInsertedAt(int first, int last);
    void rowsRemovedAt(int first, int last);
    void rowsMovedAt(int first, int last, int to);
    int titleWidth(int column) const;
    void applyHidden();
    // The frozen column's view follows the model, the first column's width, the
    // rows' heights and the grid's geometry.
    void setupFrozen();
    void placeFrozen();
    void updateCaptions();
    int captionHeight() const;
    bool prepareEdit(int row);
    void leftGrid(Qt::FocusReason reason);
    void lendToMenuBar(QWidget* editor);

    std::unique_ptr<DatasetModel> m_model;
    QPointer<Dataset> m_dataset;
    Options m_options;
    int m_helpTopic = 0;
    QPointer<QWidget> m_editor;
    QPersistentModelIndex m_editorIndex;
    QPointer<QWidget> m_keepEditor;
    QPointer<QWidget> m_heldEditor; // see HeldEditor
    QPointer<QWidget> m_refusedEditor;
    QString m_refusedText;
    bool m_committing = false;
    bool m_commitFailed = false;
    // The row a move was just refused for (its message shown): the editor the view
    // opens there next, in the same user action, does not try the move again.
    int m_refusedMoveRow = -1;
    bool m_syncing = false;
    bool m_inCurrentChanged = false;
    bool m_syncQueued = false;
    std::vector<QMetaObject::Connection> m_connections;
    std::function<QString(const Dataset&)> m_rowCaption;
    std::vector<QString> m_captions; // per row; empty without captions
    std::vector<int> m_natural;      // per column: the width it asks for
    // Per column: what its rows show, kept row by row (null: not read yet).
    class ColumnContent;
    std::vector<std::unique_ptr<ColumnContent>> m_content;
    QTableView* m_frozen = nullptr;
    bool m_fitting = false;
    bool m_refit = false;
    bool m_fitQueued = false;
};
