#include "DataGrid.h"

#include "Ajuda.h"
#include "Dataset.h"
#include "Erros.h"
#include "MaskedEdit.h"
#include "Mensagens.h"
#include "PendingEdits.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QtNumeric>

#include <algorithm>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <utility>

namespace {
// The picture of a cell editor's "…" button: a small raised button with the
// ellipsis on it, in the edit's own colours and font, sharp on any screen.
QIcon iconeBotaoEdicao(const QLineEdit& edit) {
    const int lado = edit.style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, &edit);
    const qreal escala = edit.devicePixelRatioF();
    QPixmap imagem(QSize(lado, lado) * escala);
    imagem.setDevicePixelRatio(escala);
    imagem.fill(Qt::transparent);
    QPainter p(&imagem);
    p.setRenderHint(QPainter::Antialiasing);
    const QPalette& cores = edit.palette();
    const QRectF caixa(0.5, 0.5, lado - 1, lado - 1);
    p.setPen(cores.color(QPalette::Mid));
    p.setBrush(cores.color(QPalette::Button));
    p.drawRoundedRect(caixa, 2, 2);
    // Three dots, as wide as the button allows, on its baseline.
    p.setPen(Qt::NoPen);
    p.setBrush(cores.color(QPalette::ButtonText));
    const qreal raio = std::max<qreal>(1.0, lado / 12.0);
    const qreal passo = lado / 4.0;
    for (int i = 1; i <= 3; ++i)
        p.drawEllipse(QPointF(passo * i, lado * 0.62), raio, raio);
    p.end();
    return QIcon(imagem);
}
} // namespace

// Cell editors: a drop-down for lookup and pick-list columns, a masked line edit
// otherwise (with the field's mask and a "…" button when the column has one).
// A refused text is kept as an exception for the grid, which shows it: nothing is
// thrown back into the view's own code.
class GridDelegate : public QStyledItemDelegate {
public:
    explicit GridDelegate(DataGrid& grid) : QStyledItemDelegate(&grid), m_grid(grid) {}

    std::exception_ptr takeError() {
        std::exception_ptr e = m_error;
        m_error = nullptr;
        return e;
    }

    // A row with a caption band above it draws its cells below the band.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int band = m_grid.captionRect(index.row()).height();
        if (band == 0) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        QStyleOptionViewItem below(option);
        below.rect.setTop(option.rect.top() + band);
        QStyledItemDelegate::paint(painter, below, index);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override {
        QStyleOptionViewItem below(option);
        below.rect.setTop(option.rect.top() + m_grid.captionRect(index.row()).height());
        QStyledItemDelegate::updateEditorGeometry(editor, below, index);
        // A cell with a "…" button is as wide as its text and the button need while
        // it is edited: in a narrow column the button would cover what is typed.
        auto* edit = qobject_cast<MaskedEdit*>(editor);
        if (!edit || !edit->findChild<QAction*>(QStringLiteral("botaoEdicao"))) return;
        const QFontMetrics fm(edit->font());
        const int botao = edit->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, edit) + 8;
        const int texto =
            fm.horizontalAdvance(edit->displayText()) + fm.horizontalAdvance(QLatin1Char(' ')) + 6;
        const int precisa = texto + botao;
        QRect r = editor->geometry();
        if (r.width() >= precisa) return;
        r.setWidth(precisa);
        // Kept inside the grid: a cell at the right edge grows to the left.
        const int direita = m_grid.viewport()->width();
        if (r.right() >= direita) r.moveRight(direita - 1);
        if (r.left() < 0) r.moveLeft(0);
        editor->setGeometry(r);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&,
                          const QModelIndex& index) const override {
        DatasetModel* model = m_grid.datasetModel();
        if (!model || !m_grid.prepareEdit(index.row())) return nullptr;
        const GridColumn& c = model->column(index.column());
        const Field& f = model->fieldAt(index.column());
        QWidget* editor = nullptr;
        QStringList values;
        std::vector<DatasetModel::LookupItem> items;
        const bool keyed = c.pickList.isEmpty() && f.kind() == FieldKind::Lookup;
        if (keyed && !protegido([&] { items = model->lookupItems(index.column()); })) return nullptr;
        if (!c.pickList.isEmpty() && !protegido([&] { values = model->lookupValues(index.column()); }))
            return nullptr;
        if (!c.pickList.isEmpty() || f.kind() == FieldKind::Lookup) {
            auto* combo = new QComboBox(parent);
            combo->addItem(QString());
            // A lookup item keeps its row's key: rows whose texts are equal stay apart.
            combo->addItems(values);
            for (const auto& item : items)
                combo->addItem(item.text, QVariant(item.key));
            if (c.dropDownRows > 0) combo->setMaxVisibleItems(c.dropDownRows);
            // A column narrower than its texts still offers them whole in the list.
            QAbstractItemView* lista = combo->view();
            const int largura =
                lista->sizeHintForColumn(0) + lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
            if (QScreen* tela = m_grid.screen())
                lista->setMinimumWidth(std::min(largura, tela->availableGeometry().width()));
            editor = combo;
        } else {
            auto* edit = new MaskedEdit(parent);
            edit->setFrame(false);
            if (c.pickOnly)
                edit->setReadOnly(true);
            else if (!f.def().editMask.isEmpty())
                edit->setEditMask(f.def().editMask);
            else if (f.type() == ColumnType::Text && f.size() > 0)
                edit->setMaxLength(f.size());
            edit->setAlignment(f.alignment());
            if (c.onEditButton) {
                // The line edit draws only an action's icon: the "…" is drawn as one.
                QAction* botao = edit->addAction(iconeBotaoEdicao(*edit), QLineEdit::TrailingPosition);
                botao->setText(QStringLiteral("…"));
                botao->setObjectName(QStringLiteral("botaoEdicao"));
                const QPersistentModelIndex at = index;
                QObject::connect(botao, &QAction::triggered, edit,
                                 [this, edit, at] { m_grid.runEditButton(edit, at); });
                // Room for the value and the button: the column may be narrower.
                QObject::connect(edit, &QLineEdit::textChanged, &m_grid,
                                 [this] { m_grid.updateEditorGeometries(); });
            }
            editor = edit;
        }
        editor->installEventFilter(&m_grid);
        m_grid.m_editor = editor;
        m_grid.m_editorIndex = index;
        return editor;
    }

    // The view writes a line edit's text only when its mask counts it as complete:
    // an edit whose mask requires some positions ("!99/99/0000" requires the year)
    // could then be left empty neither with Tab, Shift+Tab nor Enter (the key was
    // swallowed and the cell kept the keyboard while it stayed shut to it), and a
    // value typed in part was dropped unwritten when the focus went. A masked cell
    // is written as every other one, and its field decides: an empty text stores
    // nothing, a partial one is refused with the field's own message.
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && m_grid.leaveByKey(*static_cast<QKeyEvent*>(event)))
            return true;
        // Alt and a menu letter lend the keyboard to the menu bar, which hands it back
        // to the widget that had it once the menu closes. The cell stays open meanwhile,
        // as it does for a menu opened with the mouse: closed, it would leave the menu
        // bar nothing to hand the keyboard back to, and after a command that keeps the
        // window (a close refused by a message, a dialog) every key would go to the menu
        // bar and be lost. A command that posts the row writes the cell first.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::MenuBarFocusReason) {
            if (auto* editor = qobject_cast<QWidget*>(object)) m_grid.lendToMenuBar(editor);
            return false;
        }
        // The application lost the focus (another program, another of its windows):
        // the cell is written as when it is left, and the keyboard is where the user
        // left it when the window is active again: in the cell when it refused its
        // text (its editor stays open with that text), else in the grid.
        if (event->type() == QEvent::FocusOut &&
            static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) {
            auto* editor = qobject_cast<QWidget*>(object);
            if (editor && !editor->hasFocus() && editor != m_grid.m_heldEditor) {
                const QPointer<QWidget> guarda(editor);
                QWidget* parent = editor->parentWidget();
                emit commitData(editor);
                emit closeEditor(editor, NoHint);
                if (guarda && guarda == m_grid.m_editor)
                    guarda->setFocus(Qt::OtherFocusReason);
                else if (parent)
                    parent->setFocus();
                return false;
            }
        }
        auto* edit = qobject_cast<MaskedEdit*>(object);
        if (!edit || edit->editMask().isEmpty() || edit->hasAcceptableInput())
            return QStyledItemDelegate::eventFilter(object, event);
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->matches(QKeySequence::Cancel)) return QStyledItemDelegate::eventFilter(object, event);
            switch (key->key()) {
            case Qt::Key_Tab:
            case Qt::Key_Backtab:
                emit commitData(edit);
                emit closeEditor(edit, key->key() == Qt::Key_Tab ? EditNextItem : EditPreviousItem);
                return true;
            case Qt::Key_Enter:
            case Qt::Key_Return:
                // As for every cell: the edit takes the key first, the cell is written next.
                QTimer::singleShot(0, edit, [this, edit] {
                    emit commitData(edit);
                    emit closeEditor(edit, SubmitModelCache);
                });
                return false;
            default:
                return false;
            }
        }
        if (event->type() == QEvent::FocusOut) {
            // The focus went to a part of the editor itself.
            for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
                if (w == edit) return false;
            emit commitData(edit);
            emit closeEditor(edit, NoHint);
            return false;
        }
        return QStyledItemDelegate::eventFilter(object, event);
    }

    void destroyEditor(QWidget* editor, const QModelIndex& index) const override {
        if (m_grid.m_editor == editor) m_grid.m_editor = nullptr;
        QStyledItemDelegate::destroyEditor(editor, index);
    }

    void setEditorData(QWidget* editor, const QModelIndex& index) const override {
        const QString text = index.data(Qt::EditRole).toString();
        if (auto* combo = qobject_cast<QComboBox*>(editor)) {
            int i = -1;
            DatasetModel* model = m_grid.datasetModel();
            if (model && combo->count() > 1 && combo->itemData(1).isValid()) {
                QVariantList key;
                protegido([&] { key = model->lookupKeyAt(index); });
                for (int k = 1; k < combo->count() && i < 0; ++k)
                    if (sameKey(combo->itemData(k).toList(), key)) i = k;
            } else {
                i = combo->findText(index.data(Qt::DisplayRole).toString());
            }
            combo->setCurrentIndex(i < 0 ? 0 : i);
        } else if (auto* edit = qobject_cast<MaskedEdit*>(editor)) {
            edit->defineValor(text);
        }
    }

    void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
        DatasetModel* model = m_grid.datasetModel();
        if (!model || model->column(index.column()).pickOnly) return;
        QString text;
        if (auto* combo = qobject_cast<QComboBox*>(editor);
            combo && combo->count() > 1 && combo->itemData(1).isValid()) {
            const QVariantList key = combo->currentData().toList();
            QVariantList current;
            try {
                current = model->lookupKeyAt(index);
                if (sameKey(key, current)) return;
                model->writeLookupKey(index, key);
            } catch (...) {
                m_error = std::current_exception();
            }
            return;
        }
        if (auto* combo = qobject_cast<QComboBox*>(editor))
            text = combo->currentText();
        else if (auto* edit = qobject_cast<MaskedEdit*>(editor))
            text = edit->valor();
        // An unchanged text writes nothing (and does not run the field's rules).
        if (text == index.data(Qt::EditRole).toString() ||
            (text.isEmpty() && index.data(Qt::EditRole).isNull()))
            return;
        try {
            model->writeCell(index, text);
        } catch (...) {
            m_error = std::current_exception();
        }
    }

private:
    static bool sameKey(const QVariantList& a, const QVariantList& b) {
        const bool emptyA = std::all_of(a.cbegin(), a.cend(), [](const QVariant& v) { return v.isNull(); });
        const bool emptyB = std::all_of(b.cbegin(), b.cend(), [](const QVariant& v) { return v.isNull(); });
        if (emptyA || emptyB) return emptyA && emptyB;
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (a[i].toString() != b[i].toString()) return false;
        return true;
    }

    DataGrid& m_grid;
    mutable std::exception_ptr m_error;
};

DataGrid::DataGrid(QWidget* parent) : QTableView(parent) {
    setItemDelegate(new GridDelegate(*this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed);
    setTabKeyNavigation(true);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    // Titles keep their weight: a bold one for the selected column would need more
    // room than its column keeps for it.
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One line per cell: a long text is cut by characters, showing as much as fits
    // (wrapped words would cut it after the last whole word that fits).
    setWordWrap(false);
    fixIndicatorWidth();
}

// The row indicator shows a different glyph while a row is browsed, edited or
// inserted; its column keeps the width of the widest, so nothing moves when a row
// goes into edit.
void DataGrid::fixIndicatorWidth() {
    QHeaderView* h = verticalHeader();
    QStyleOptionHeader opcao;
    opcao.initFrom(h);
    opcao.orientation = Qt::Vertical;
    opcao.fontMetrics = QFontMetrics(h->font());
    int largura = 0;
    for (const QString& glifo : {QStringLiteral("▶"), QStringLiteral("I"), QStringLiteral("*")}) {
        opcao.text = glifo;
        largura = std::max(
            largura, h->style()->sizeFromContents(QStyle::CT_HeaderSection, &opcao, QSize(), h).width());
    }
    h->setFixedWidth(largura);
}

// What one column's rows show, kept row by row so that a change reads only the rows
// it touched, found from the values without laying out every row: a number's text
// is widest at the largest or the smallest value, a date's is the same for every
// date, and a text is widest among the longest ones. Each row keeps its key (its
// text, or its value) and the keys are counted in order, so the few that decide the
// width are at hand after any insert, edit or delete, the widest one's included.
// Each of those few is measured once, on a row that shows it, as the view measures
// a cell. A column whose cells show a text of their own (a field's display handler,
// a lookup) is kept by the texts it shows, whatever is stored: "F" shown as
// "Física" is as wide as "Física".
class DataGrid::ColumnContent {
public:
    ColumnContent(const Dataset& ds, const Field& f, int index) : m_index(index) {
        if (f.def().onGetText || !f.isData()) {
            m_kind = Kind::Shown;
            // Calculated values that depend on more than their row are worked out
            // again when that changes, without a word to the grid: read again then.
            if (f.kind() == FieldKind::Calculated && ds.calcStamp) m_stamp = ds.calcStamp();
        } else {
            switch (f.type()) {
            case ColumnType::Amount:
            case ColumnType::Integer:
                m_kind = Kind::Number;
                break;
            case ColumnType::Date:
                m_kind = Kind::Date;
                break;
            case ColumnType::DateTime:
                m_kind = Kind::DateTime;
                break;
            default:
                m_kind = Kind::Stored;
                break;
            }
        }
    }

    int rows() const { return int(isText() ? m_texts.size() : m_values.size()); }
    // Whether the texts may have changed with nothing said to the grid.
    bool stale(const Dataset& ds) const {
        return m_stamp.isValid() && ds.calcStamp && ds.calcStamp() != m_stamp;
    }

    void read(const Dataset& ds, int rows) {
        m_texts.clear();
        m_values.clear();
        m_byText.clear();
        m_byValue.clear();
        insert(ds, 0, rows - 1);
    }
    // Rows first to last were put in (the dataset holds them already).
    void insert(const Dataset& ds, int first, int last) {
        const size_t n = size_t(last - first + 1);
        if (isText())
            m_texts.insert(m_texts.begin() + first, n, QString());
        else
            m_values.insert(m_values.begin() + first, n, qQNaN());
        for (int r = first; r <= last; ++r)
            load(ds, r);
    }
    void remove(int first, int last) {
        for (int r = first; r <= last; ++r)
            unload(r);
        if (isText())
            m_texts.erase(m_texts.begin() + first, m_texts.begin() + last + 1);
        else
            m_values.erase(m_values.begin() + first, m_values.begin() + last + 1);
    }
    void change(const Dataset& ds, int first, int last) {
        for (int r = first; r <= last; ++r) {
            unload(r);
            load(ds, r);
        }
    }
    // Rows first to last went before row `to` (counted before the move).
    void move(int first, int last, int to) {
        auto roda = [&](auto& v) {
            if (to > last)
                std::rotate(v.begin() + first, v.begin() + last + 1, v.begin() + to);
            else if (to < first)
                std::rotate(v.begin() + to, v.begin() + first, v.begin() + last + 1);
        };
        if (isText())
            roda(m_texts);
        else
            roda(m_values);
    }
    // A new font or style: every key is measured again when asked for.
    void forgetWidths() {
        for (auto& chave : m_byText)
            chave.second.width = -1;
        for (auto& chave : m_byValue)
            chave.second.width = -1;
    }

    // The width of the widest of the keys that decide it, measured (once each) by
    // `measure` on a row that shows it; 0 without any.
    int width(const std::function<int(int row)>& measure) {
        int largura = 0;
        auto mede = [&](Entry& e, auto&& showsIt) {
            if (e.width < 0) {
                int row = e.hint >= 0 && e.hint < rows() && showsIt(e.hint) ? e.hint : -1;
                for (int r = 0; r < rows() && row < 0; ++r)
                    if (showsIt(r)) row = r;
                e.hint = row;
                e.width = row >= 0 ? measure(row) : 0;
            }
            largura = std::max(largura, e.width);
        };
        if (isText()) {
            // The longest distinct texts (in characters): a few of them, as long texts
            // of one length differ little in width, and a text on many rows counts
            // once, so that the few a column shows are all measured.
            constexpr int poucos = 16;
            int vez = 0;
            for (auto it = m_byText.begin(); it != m_byText.end() && vez++ < poucos; ++it) {
                const QString& texto = it->first.second;
                mede(it->second, [&](int r) { return m_texts[size_t(r)] == texto; });
            }
        } else if (!m_byValue.empty()) {
            for (auto* it : {&*m_byValue.begin(), &*m_byValue.rbegin()}) {
                const double v = it->first;
                mede(it->second, [&](int r) { return m_values[size_t(r)] == v; });
            }
        }
        return largura;
    }

private:
    enum class Kind { Shown, Stored, Number, Date, DateTime };
    struct Entry {
        int rows = 0;   // how many rows show the key
        int width = -1; // measured; -1: not yet
        int hint = -1;  // a row that showed it (checked before it is used)
    };
    bool isText() const { return m_kind == Kind::Shown || m_kind == Kind::Stored; }

    void load(const Dataset& ds, int r) {
        try {
            switch (m_kind) {
            case Kind::Shown:
                m_texts[size_t(r)] = ds.displayTextAt(r, m_index);
                break;
            case Kind::Stored:
                m_texts[size_t(r)] = ds.valueAt(r, m_index).toString();
                break;
            default: {
                const QVariant v = ds.valueAt(r, m_index);
                m_values[size_t(r)] = v.isNull()                 ? qQNaN()
                                      : m_kind == Kind::Date     ? double(v.toDate().toJulianDay())
                                      : m_kind == Kind::DateTime ? double(v.toDateTime().toMSecsSinceEpoch())
                                                                 : v.toDouble();
                break;
            }
            }
        } catch (...) {
            excecaoEngolida("largura de coluna de grade");
        }
        count(r, +1);
    }
    void unload(int r) { count(r, -1); }
    void count(int r, int delta) {
        auto conta = [&](auto& mapa, auto&& chave) {
            if (delta > 0) {
                Entry& e = mapa[chave];
                ++e.rows;
                e.hint = r;
            } else if (auto it = mapa.find(chave); it != mapa.end() && --it->second.rows <= 0) {
                mapa.erase(it);
            }
        };
        if (isText()) {
            const QString& t = m_texts[size_t(r)];
            conta(m_byText, std::pair{t.size(), t});
        } else if (const double v = m_values[size_t(r)]; !qIsNaN(v)) {
            conta(m_byValue, v);
        }
    }

    Kind m_kind = Kind::Stored;
    int m_index;
    QVariant m_stamp;
    std::vector<QString> m_texts; // per row, for texts
    std::vector<double> m_values; // per row, for numbers and dates (NaN: empty)
    // How many rows show each key: the longest texts first; numbers in order.
    std::map<std::pair<qsizetype, QString>, Entry, std::greater<>> m_byText;
    std::map<double, Entry> m_byValue;
};

void DataGrid::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        fixIndicatorWidth();
        // The texts measure otherwise now.
        for (const std::unique_ptr<ColumnContent>& content : m_content)
            if (content) content->forgetWidths();
    }
}

DataGrid::~DataGrid() {
    PendingEdits::remove(this);
    for (const auto& c : m_connections)
        disconnect(c);
    // The model goes before the view: the view and its headers hear of it and let go
    // of it. Setting no model instead would first connect all three to Qt's empty
    // model, only for the view to be freed next.
    m_model.reset();
}

void DataGrid::setDataset(Dataset* dataset, const std::vector<GridColumn>& columns) {
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_content.clear();
    PendingEdits::remove(this);
    // The view goes straight from the old model to the new one: through no model it
    // would be connected to Qt's empty model and back, as costly as the change itself.
    // The old model is freed once the view has let go of it.
    const std::unique_ptr<DatasetModel> antigo = std::move(m_model);
    m_dataset = dataset;
    if (!dataset) {
        if (antigo) setModel(nullptr);
        setupFrozen();
        return;
    }
    m_model = std::make_unique<DatasetModel>(*dataset);
    if (!columns.empty()) m_model->setColumns(columns);
    m_model->setEditable(m_options.editing);
    m_model->cellShowsWhole = [this](const QModelIndex& i) {
        return measureRow(i.row(), i.column()) + (showGrid() ? 1 : 0) <= columnWidth(i.column());
    };
    setModel(m_model.get());
    setupFrozen();
    applyWidths();
    applyHidden();
    updateCaptions();
    // Fields of a query appear when it opens: the columns they bring get their widths.
    m_connections.push_back(connect(m_model.get(), &QAbstractItemModel::modelReset, this,
                                    [this, n = m_model->columnCount()]() mutable {
                                        if (m_model && m_model->columnCount() != n) {
                                            n = m_model->columnCount();
                                            applyWidths();
                                        }
                                    }));
    m_connections.push_back(connect(dataset, &Dataset::destroying, this, [this] {
        // The dataset goes first: the grid shows nothing and lets go of it.
        if (m_editor) QTableView::closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
        PendingEdits::remove(this);
        m_dataset = nullptr;
        m_captions.clear();
        m_content.clear();
    }));
    m_connections.push_back(connect(m_model.get(), &QAbstractItemModel::headerDataChanged, this,
                                    [this](Qt::Orientation o, int, int) {
                                        if (o != Qt::Horizontal) return;
                                        applyHidden();
                                        updateGeometries();
                                    }));
    m_connections.push_back(connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
        applyHidden();
        updateCaptions();
    }));
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        m_connections.push_back(
            connect(m_model.get(), signal, this, [this](const QModelIndex&, int, int) { updateCaptions(); }));
    m_connections.push_back(
        connect(m_model.get(), &QAbstractItemModel::rowsMoved, this, [this] { updateCaptions(); }));
    // The texts shown decide how far a column may give way: changed and new rows
    // fit again.
    m_connections.push_back(connect(m_model.get(), &QAbstractItemModel::dataChanged, this,
                                    [this](const QModelIndex& from, const QModelIndex& to) {
                                        if (m_rowCaption) updateCaptions();
                                        rowsChangedAt(from.row(), to.row(), from.column(), to.column());
                                        fitLater();
                                    }));
    m_connections.push_back(connect(m_model.get(), &QAbstractItemModel::rowsInserted, this,
                                    [this](const QModelIndex&, int first, int last) {
                                        rowsInsertedAt(first, last);
                                        fitLater();
                                    }));
    m_connections.push_back(connect(m_model.get(), &QAbstractItemModel::rowsRemoved, this,
                                    [this](const QModelIndex&, int first, int last) {
                                        rowsRemovedAt(first, last);
                                        fitLater();
                                    }));
    m_connections.push_back(connect(m_model.get(), &QAbstractItemModel::rowsMoved, this,
                                    [this](const QModelIndex&, int first, int last, const QModelIndex&,
                                           int to) { rowsMovedAt(first, last, to); }));
    m_connections.push_back(connect(m_model.get(), &QAbstractItemModel::modelReset, this, [this] {
        m_content.clear();
        fitLater();
    }));
    m_connections.push_back(
        connect(dataset, &Dataset::currentRowChanged, this, [this](int) { followDataset(); }));
    m_connections.push_back(connect(dataset, &Dataset::rowsReset, this, [this] { syncLater(); }));
    m_connections.push_back(connect(dataset, &Dataset::rowInserted, this, [this](int) { followDataset(); }));
    m_connections.push_back(connect(dataset, &Dataset::rowRemoved, this, [this](int) { followDataset(); }));
    m_connections.push_back(
        connect(dataset, &Dataset::rowMoved, this, [this](int, int) { followDataset(); }));
    m_connections.push_back(connect(dataset, &Dataset::dataStateChanged, this, [this](Dataset::State s) {
        // A row cancelled or posted elsewhere: an open cell editor no longer applies.
        if (s == Dataset::State::Browse && m_editor && !m_committing) {
            QWidget* e = m_editor;
            QTableView::closeEditor(e, QAbstractItemDelegate::RevertModelCache);
        }
    }));
    PendingEdits::add(dataset, this, [this] { return commitEditor(); });
    followDataset();
    if (onColumnChanged) protegido([&] { onColumnChanged(selectedColumn()); });
}

Dataset* DataGrid::dataset() const {
    return m_dataset;
}

void DataGrid::setOptions(const Options& options) {
    m_options = options;
    // A grid that only lists does not hold Tab. A grid whose editing is switched off
    // for the row it stands on keeps it: Tab goes on to the next cell that takes
    // typing, as from any other row.
    setTabKeyNavigation(options.tabs);
    if (m_model) m_model->setEditable(options.editing);
    setEditTriggers(options.editing ? (QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                                       QAbstractItemView::EditKeyPressed)
                                    : QAbstractItemView::NoEditTriggers);
}

GridColumn& DataGrid::column(const QString& fieldName) {
    const int c = m_model ? m_model->columnOf(fieldName) : -1;
    if (c < 0) throw ErroInterno(QStringLiteral("Coluna %1 inexistente.").arg(fieldName));
    return m_model->column(c);
}

int DataGrid::selectedColumn() const {
    const QModelIndex i = currentIndex();
    if (i.isValid()) return i.column();
    return m_model && m_model->columnCount() > 0 ? 0 : -1;
}

Field* DataGrid::selectedField() const {
    const int c = selectedColumn();
    return c < 0 ? nullptr : &m_model->fieldAt(c);
}

void DataGrid::selectColumn(int column) {
    if (!m_model || column < 0 || column >= m_model->columnCount() || !m_dataset) return;
    const int row = std::max(m_dataset->currentRow(), 0);
    if (m_model->rowCount() == 0) return;
    setCurrentIndex(m_model->index(row, column));
}

void DataGrid::focusFirstEditableColumn() {
    if (!m_model || !m_dataset) return;
    const int row = m_dataset->currentRow();
    if (row < 0 || row >= m_model->rowCount()) return;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QModelIndex at = m_model->index(row, c);
        if (isColumnHidden(c) || !(m_model->flags(at) & Qt::ItemIsEditable)) continue;
        if (m_editor && m_editorIndex != at) QTableView::closeEditor(m_editor, QAbstractItemDelegate::NoHint);
        setCurrentIndex(at);
        break;
    }
    setFocus(Qt::OtherFocusReason);
}

void DataGrid::setCellColor(std::function<QColor(const Field&)> fn) {
    if (m_model) m_model->cellColor = std::move(fn);
    viewport()->update();
}

void DataGrid::setCellEditable(std::function<bool(const Field&)> fn) {
    if (m_model) m_model->cellEditable = std::move(fn);
}

void DataGrid::setCellStyle(std::function<void(const Field&, CellStyle&)> fn) {
    if (m_model) m_model->cellStyle = std::move(fn);
    viewport()->update();
}

void DataGrid::setColumnTitle(const QString& fieldName, const QString& title) {
    column(fieldName); // raises when the column is not shown
    m_model->setColumnTitle(m_model->columnOf(fieldName), title);
    applyWidths();
}

void DataGrid::setColumnVisible(const QString& fieldName, bool visible) {
    column(fieldName).visible = visible;
    applyHidden();
}

void DataGrid::setColumnWidth(const QString& fieldName, int width) {
    column(fieldName).width = width;
    applyWidths();
}

void DataGrid::setColumnFill(const QString& fieldName) {
    column(fieldName); // raises when the column is not shown
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_model->column(c).fill = c == m_model->columnOf(fieldName);
    applyWidths();
}

void DataGrid::setColumnLeastWidth(const QString& fieldName, int width) {
    column(fieldName).leastWidth = width;
    applyWidths();
}

void DataGrid::applyHidden() {
    if (!m_model) return;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const GridColumn& col = m_model->column(c);
        const bool hidden = !col.visible || (col.followFieldVisibility && !m_model->fieldAt(c).visible());
        if (isColumnHidden(c) != hidden) setColumnHidden(c, hidden);
    }
    fitColumns();
    placeFrozen();
}

void DataGrid::setFirstColumnFrozen(bool frozen) {
    if (frozen == (m_frozen != nullptr)) return;
    if (!frozen) {
        delete m_frozen;
        m_frozen = nullptr;
        return;
    }
    // Scrolled by pixels, a column can stop right beside the frozen one.
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_frozen = new QTableView(this);
    m_frozen->setObjectName(QStringLiteral("colunaFixa"));
    m_frozen->setFocusPolicy(Qt::NoFocus);
    m_frozen->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_frozen->setSelectionMode(selectionMode());
    m_frozen->setSelectionBehavior(selectionBehavior());
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setWordWrap(false);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollMode(verticalScrollMode());
    m_frozen->verticalHeader()->hide();
    m_frozen->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->verticalHeader()->setDefaultSectionSize(verticalHeader()->defaultSectionSize());
    m_frozen->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_frozen->horizontalHeader()->setHighlightSections(false);
    m_frozen->viewport()->installEventFilter(this);
    // Both views show the same rows: scrolling either scrolls the other.
    QScrollBar* own = m_frozen->verticalScrollBar();
    connect(own, &QAbstractSlider::valueChanged, verticalScrollBar(), &QAbstractSlider::setValue);
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, own, &QAbstractSlider::setValue);
    connect(own, &QAbstractSlider::rangeChanged, this,
            [this] { m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value()); });
    connect(horizontalHeader(), &QHeaderView::sectionResized, m_frozen, [this](int column, int, int width) {
        if (column != 0) return;
        m_frozen->setColumnWidth(0, width);
        placeFrozen();
    });
    connect(verticalHeader(), &QHeaderView::sectionResized, m_frozen,
            [this](int row, int, int height) { m_frozen->setRowHeight(row, height); });
    setupFrozen();
}

void DataGrid::setupFrozen() {
    if (!m_frozen) return;
    if (m_frozen->model() != model()) {
        m_frozen->setModel(model());
        // The view made a selection of its own for the model: the grid's is shared.
        if (QItemSelectionModel* made = m_frozen->selectionModel(); model() && made != selectionModel()) {
            m_frozen->setSelectionModel(selectionModel());
            made->deleteLater();
        }
    }
    if (m_model) {
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_frozen->setColumnHidden(c, c != 0);
        if (m_model->columnCount() > 0) m_frozen->setColumnWidth(0, columnWidth(0));
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (m_frozen->rowHeight(r) != rowHeight(r)) m_frozen->setRowHeight(r, rowHeight(r));
    }
    placeFrozen();
}

void DataGrid::placeFrozen() {
    if (!m_frozen) return;
    const bool shown = m_model && m_model->columnCount() > 0 && !isColumnHidden(0);
    if (!shown) {
        m_frozen->hide();
        return;
    }
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_frozen->setGeometry(viewport()->x(), frameWidth(), columnWidth(0),
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->verticalScrollBar()->setValue(verticalScrollBar()->value());
    m_frozen->show();
}

void DataGrid::updateGeometries() {
    QTableView::updateGeometries();
    placeFrozen();
}

// With the first column frozen, a cell brought into view is not left under it; the
// frozen column itself is always in view, so choosing it scrolls only to its row.
void DataGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    if (!m_frozen || !index.isValid() || isColumnHidden(0)) {
        QTableView::scrollTo(index, hint);
        return;
    }
    QScrollBar* h = horizontalScrollBar();
    const int before = h->value();
    QTableView::scrollTo(index, hint);
    if (index.column() == 0) {
        h->setValue(before);
        return;
    }
    const int under = columnWidth(0) - columnViewportPosition(index.column());
    if (under > 0) h->setValue(h->value() - under);
}

int DataGrid::captionHeight() const {
    return fontMetrics().height() + 4;
}

void DataGrid::setRowCaption(std::function<QString(const Dataset&)> fn) {
    m_rowCaption = std::move(fn);
    updateCaptions();
}

void DataGrid::updateCaptions() {
    const bool had = !m_captions.empty();
    m_captions.clear();
    if (!m_model || !m_dataset || !m_rowCaption) {
        if (had && m_model)
            for (int r = 0; r < m_model->rowCount(); ++r)
                setRowHeight(r, verticalHeader()->defaultSectionSize());
        return;
    }
    const int rows = m_model->rowCount();
    m_captions.resize(size_t(rows));
    for (int r = 0; r < rows; ++r) {
        try {
            m_dataset->withRow(r, [&] { m_captions[size_t(r)] = m_rowCaption(*m_dataset); });
        } catch (...) {
            excecaoEngolida("legenda de grade");
        }
    }
    const int base = verticalHeader()->defaultSectionSize();
    for (int r = 0; r < rows; ++r) {
        const int h = m_captions[size_t(r)].isEmpty() ? base : base + captionHeight();
        if (rowHeight(r) != h) setRowHeight(r, h);
    }
    viewport()->update();
}

QString DataGrid::captionAbove(int row) const {
    return row >= 0 && size_t(row) < m_captions.size() ? m_captions[size_t(row)] : QString();
}

QRect DataGrid::captionRect(int row) const {
    if (captionAbove(row).isEmpty()) return {};
    return QRect(0, rowViewportPosition(row), viewport()->width(), captionHeight());
}

void DataGrid::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    // A grid without rows has no cell to show the focus on: its frame of rows shows
    // it instead, so the Tab stop is seen as every other one is.
    if (hasFocus() && !currentIndex().isValid()) {
        QPainter p(viewport());
        QStyleOptionFocusRect foco;
        foco.initFrom(this);
        // Shown however the focus came, as a cell editor's cursor is.
        foco.state |= QStyle::State_KeyboardFocusChange;
        foco.rect = viewport()->rect().adjusted(1, 1, -1, -1);
        foco.backgroundColor = palette().color(QPalette::Base);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &foco, &p, this);
    }
    if (m_captions.empty() || !m_model) return;
    QPainter p(viewport());
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    const int first = std::max(rowAt(0), 0);
    int last = rowAt(viewport()->height() - 1);
    if (last < 0) last = m_model->rowCount() - 1;
    for (int r = first; r <= last; ++r) {
        const QRect band = captionRect(r);
        if (band.isEmpty()) continue;
        p.fillRect(band, palette().button());
        p.setPen(palette().color(QPalette::ButtonText));
        p.drawText(band.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, captionAbove(r));
    }
}

int DataGrid::helpTopic() const {
    const int c = selectedColumn();
    if (m_model && c >= 0 && m_model->column(c).helpTopic != 0) return m_model->column(c).helpTopic;
    return m_helpTopic;
}

void DataGrid::applyWidths() {
    if (!m_model) return;
    QHeaderView* h = horizontalHeader();
    m_natural.assign(size_t(m_model->columnCount()), 0);
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (h->sectionResizeMode(c) == QHeaderView::Stretch && !h->stretchLastSection())
            h->setSectionResizeMode(c, QHeaderView::Interactive);
        m_natural[size_t(c)] = std::max(
            m_model->headerData(c, Qt::Horizontal, Qt::SizeHintRole).toSize().width(), titleWidth(c));
    }
    fitColumns();
}

// Every grid fits its width when it can: the fill columns (long texts, elided with
// the whole text as a tooltip where cut) take what the others leave; when that is
// less than their texts need whole, the other columns give up the room they keep
// beyond their title and the texts they show, in proportion to it, for the fill
// columns to have that much (or as much of it as there is, never less than their
// titles); when even the fill columns' titles do not fit, the others give up that
// room as far as it makes the grid fit. A column is never narrower than its title,
// so no head is cut and no number shown is cut either; only a grid whose titles and
// texts alone are wider than it scrolls sideways, its other columns as wide as they
// ask.
void DataGrid::fitColumns() {
    if (!m_model || m_natural.size() != size_t(m_model->columnCount())) return;
    // New widths may show or hide a scroll bar, which resizes the viewport meanwhile:
    // the grid fits again for the size it ends with.
    if (m_fitting) {
        m_refit = true;
        return;
    }
    m_fitting = true;
    for (int vez = 0; vez < 3; ++vez) {
        m_refit = false;
        fitOnce();
        if (!m_refit) break;
    }
    m_fitting = false;
}

void DataGrid::fitOnce() {
    const int n = m_model->columnCount();
    std::vector<int> width(m_natural);
    std::vector<int> shown;
    for (int c = 0; c < n; ++c)
        if (!isColumnHidden(c)) shown.push_back(c);
    const int available = viewport()->width();
    const int least = horizontalHeader()->minimumSectionSize();
    // The texts the rows show are read only when needed and kept row by row: a
    // resize reads and measures nothing, a change only the rows it touched.
    // The header makes no section narrower than its least size, nor the grid a
    // column narrower than the width it keeps.
    for (int c = 0; c < n; ++c)
        width[size_t(c)] = std::max({width[size_t(c)], least, m_model->column(c).leastWidth});
    std::vector<int> fills, others;
    for (int c : shown)
        (m_model->column(c).fill ? fills : others).push_back(c);
    // A number, an amount or a date is never cut: its column is as wide as the
    // widest one its rows show.
    for (int c : others) {
        const ColumnType t = m_model->fieldAt(c).type();
        if (t != ColumnType::Text && t != ColumnType::Memo && t != ColumnType::Logical)
            width[size_t(c)] = std::max(width[size_t(c)], contentWidth(c));
    }
    if (available > 0 && !shown.empty()) {
        auto sum = [&](const std::vector<int>& cols, const std::vector<int>& w) {
            int t = 0;
            for (int c : cols)
                t += w[size_t(c)];
            return t;
        };
        // Shares `total` among the columns in proportion to their weights.
        auto share = [&](const std::vector<int>& cols, const std::vector<int>& weight, int total,
                         const std::function<void(int, int)>& give) {
            // Cumulative rounding: the parts add up to the total, none above its
            // weight while the total is not.
            const qint64 weights = std::max<qint64>(1, sum(cols, weight));
            qint64 before = 0;
            int given = 0;
            for (int c : cols) {
                before += weight[size_t(c)];
                const int upTo = int((qint64(total) * before + weights / 2) / weights);
                give(c, upTo - given);
                given = upTo;
            }
        };
        int excess = sum(others, width) - available;
        // What the other columns can give up beyond their titles and the texts they
        // show (read only when the room is short).
        std::vector<int> slack;
        auto otherSlack = [&] {
            if (slack.empty()) {
                slack.assign(size_t(n), 0);
                for (int c : others) {
                    const int floor =
                        std::max({titleWidth(c), contentWidth(c), least, m_model->column(c).leastWidth});
                    slack[size_t(c)] = std::max(0, width[size_t(c)] - floor);
                }
            }
            return sum(others, slack);
        };
        if (!fills.empty()) {
            // A fill column's floor is its title (or its least width); what it wishes
            // for is its texts whole.
            std::vector<int> floor(size_t(n), 0), wish(size_t(n), 0);
            for (int c : fills) {
                floor[size_t(c)] = std::max({titleWidth(c), least, m_model->column(c).leastWidth});
                wish[size_t(c)] = std::max(floor[size_t(c)], contentWidth(c));
            }
            const int rest = -excess;
            if (rest >= sum(fills, wish)) {
                // Each its title, and what is left in proportion to what they ask.
                share(fills, m_natural, rest - sum(fills, floor),
                      [&](int c, int w) { width[size_t(c)] = floor[size_t(c)] + w; });
                excess = 0;
            } else {
                // Short of room, the long texts come before the others' spare room:
                // the others give way down to their titles and texts for the fill
                // columns to show theirs whole (or as much of them as that allows).
                const int room = std::min(sum(fills, wish), rest + otherSlack());
                std::vector<int> extra(size_t(n), 0);
                for (int c : fills)
                    extra[size_t(c)] = wish[size_t(c)] - floor[size_t(c)];
                for (int c : fills)
                    width[size_t(c)] = floor[size_t(c)];
                if (room > sum(fills, floor))
                    share(fills, extra, room - sum(fills, floor),
                          [&](int c, int w) { width[size_t(c)] += w; });
                excess = sum(shown, width) - available;
            }
        }
        if (excess > 0) {
            otherSlack();
            // Only when that makes the whole grid fit: a grid that scrolls anyway
            // (one not laid out yet among them) keeps its columns as they ask.
            if (excess <= sum(others, slack))
                share(others, slack, excess, [&](int c, int w) { width[size_t(c)] -= w; });
        }
    }
    for (int c = 0; c < n; ++c)
        if (columnWidth(c) != width[size_t(c)]) setColumnWidth(c, width[size_t(c)]);
}

// The width the widest value of a column needs (with the grid line), read from the
// dataset only for the rows not kept yet.
int DataGrid::contentWidth(int column) {
    Dataset* ds = m_dataset;
    if (!ds || !m_model) return 0;
    const int rows = m_model->rowCount();
    if (m_content.size() != size_t(m_model->columnCount())) {
        m_content.clear();
        m_content.resize(size_t(m_model->columnCount()));
    }
    const Field& f = m_model->fieldAt(column);
    const int index = ds->fieldIndex(f.name());
    if (index < 0 || rows == 0) return 0;
    std::unique_ptr<ColumnContent>& content = m_content[size_t(column)];
    if (!content || content->rows() != rows || content->stale(*ds)) {
        content = std::make_unique<ColumnContent>(*ds, f, index);
        content->read(*ds, rows);
    }
    return content->width([&](int r) { return measureRow(r, column); }) + (showGrid() ? 1 : 0);
}

// The width one cell asks for, as the view measures it.
int DataGrid::measureRow(int row, int column) const {
    QStyleOptionViewItem opcao;
    initViewItemOption(&opcao);
    const QModelIndex i = m_model->index(row, column);
    return itemDelegateForIndex(i)->sizeHint(opcao, i).width();
}

// The rows changed, came or went: only those are read again. A change across many
// rows or all of them (every row's text, as when a lookup's rows were read again)
// drops what the columns kept; they are read again when next needed, after the
// rows on screen were painted (and their calculated values worked out) once.
void DataGrid::rowsChangedAt(int first, int last, int firstColumn, int lastColumn) {
    if (!m_dataset || !m_model) return;
    const int rows = m_model->rowCount();
    for (int c = std::max(firstColumn, 0); c <= lastColumn && size_t(c) < m_content.size(); ++c) {
        std::unique_ptr<ColumnContent>& content = m_content[size_t(c)];
        if (!content) continue;
        if (content->rows() != rows || first < 0 || last >= rows || last - first >= 64 ||
            (first == 0 && last == rows - 1))
            content.reset();
        else
            content->change(*m_dataset, first, last);
    }
}

void DataGrid::rowsInsertedAt(int first, int last) {
    if (!m_dataset || !m_model) return;
    const int rows = m_model->rowCount();
    for (std::unique_ptr<ColumnContent>& content : m_content) {
        if (!content) continue;
        if (content->rows() + last - first + 1 != rows || first < 0 || last >= rows || last - first >= 64)
            content.reset();
        else
            content->insert(*m_dataset, first, last);
    }
}

void DataGrid::rowsRemovedAt(int first, int last) {
    if (!m_model) return;
    const int rows = m_model->rowCount();
    for (std::unique_ptr<ColumnContent>& content : m_content) {
        if (!content) continue;
        if (content->rows() - (last - first + 1) != rows || first < 0 || last >= content->rows())
            content.reset();
        else
            content->remove(first, last);
    }
}

void DataGrid::rowsMovedAt(int first, int last, int to) {
    for (std::unique_ptr<ColumnContent>& content : m_content) {
        if (!content) continue;
        if (first < 0 || last >= content->rows() || to < 0 || to > content->rows())
            content.reset();
        else
            content->move(first, last, to);
    }
}

void DataGrid::fitLater() {
    if (m_fitQueued) return;
    m_fitQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_fitQueued = false;
        fitColumns();
    });
}

bool DataGrid::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize) fitColumns();
    return QTableView::viewportEvent(event);
}

// The width a column's title needs to show whole, every line of it.
int DataGrid::titleWidth(int column) const {
    QHeaderView* h = horizontalHeader();
    const QFontMetrics fm(h->font());
    const int margins = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h) + 2;
    int w = 0;
    const QString title = m_model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    for (const QString& line : title.split(QLatin1Char('\n')))
        w = std::max(w, fm.horizontalAdvance(line) + margins);
    return w;
}

// The view follows the dataset's current row (moved by code, a navigator, a post
// that put the row in index order).
void DataGrid::followDataset() {
    if (!m_model || !m_dataset || m_syncing) return;
    if (m_inCurrentChanged) {
        syncLater();
        return;
    }
    const int row = m_dataset->currentRow();
    if (row < 0 || row >= m_model->rowCount()) return;
    if (currentIndex().row() == row && currentIndex().isValid()) return;
    m_syncing = true;
    int col = std::max(selectedColumn(), 0);
    if (col == 0) col = entryColumn(row);
    if (m_editor && !m_committing) QTableView::closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
    setCurrentIndex(m_model->index(row, col));
    m_syncing = false;
}

void DataGrid::syncLater() {
    if (m_syncQueued) return;
    m_syncQueued = true;
    QTimer::singleShot(0, this, [this] {
        m_syncQueued = false;
        followDataset();
    });
}

bool DataGrid::prepareEdit(int row) {
    if (!m_dataset) return false;
    if (row == m_refusedMoveRow && m_dataset->currentRow() != row) return false;
    return protegido([&] {
        if (m_dataset->currentRow() != row) moveDatasetTo(row);
        if (m_dataset->currentRow() != row) throw Abortar();
        if (!m_dataset->isEditing()) m_dataset->edit();
    });
}

// Moves the dataset to a row the user chose; posting the row being left may
// withdraw an empty new row or put the posted row in index order, so the target
// is the same row, wherever it is afterwards.
void DataGrid::moveDatasetTo(int row) {
    Dataset& ds = *m_dataset;
    if (!PendingEdits::flush(ds)) throw Abortar();
    const int count = ds.recordCount();
    const int from = ds.currentRow();
    const bool inserting = ds.state() == Dataset::State::Insert;
    ds.checkBrowseMode();
    int target = row;
    const int to = ds.currentRow();
    if (ds.recordCount() < count && inserting) {
        if (from < row) --target;
    } else if (to != from && ds.recordCount() == count) {
        if (from < row && row <= to)
            --target;
        else if (to <= row && row < from)
            ++target;
    }
    if (target != ds.currentRow()) ds.setRecNo(target + 1);
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    m_commitFailed = false;
    m_inCurrentChanged = true;
    QTableView::currentChanged(current, previous); // writes an open cell editor
    // The view moves its current index off a row being removed: the dataset is
    // already placing itself, the grid follows it afterwards.
    if (m_syncing || !m_dataset || !m_model || m_model->changingRows()) {
        if (m_model && m_model->changingRows()) syncLater();
        m_inCurrentChanged = false;
        return;
    }
    if (m_commitFailed) {
        // The cell refused its text: stay where the editor is.
        m_inCurrentChanged = false;
        if (previous.isValid()) {
            QTimer::singleShot(0, this, [this, r = previous.row(), c = previous.column()] {
                if (!m_model || r >= m_model->rowCount()) return;
                m_syncing = true;
                selectionModel()->setCurrentIndex(m_model->index(r, c), QItemSelectionModel::NoUpdate);
                m_syncing = false;
                if (m_editor) m_editor->setFocus();
            });
        }
        return;
    }
    if (current.isValid() && current.row() != m_dataset->currentRow() &&
        !protegido([&] { moveDatasetTo(current.row()); })) {
        // Tab out of a row's last cell moves and then opens the next cell's editor,
        // which would post the refused row again and say the same refusal twice.
        m_refusedMoveRow = current.row();
        QTimer::singleShot(0, this, [this] { m_refusedMoveRow = -1; });
    }
    m_inCurrentChanged = false;
    if (current.isValid() && current.row() != m_dataset->currentRow()) syncLater();
    if (current.column() != previous.column() || !previous.isValid()) columnChanged(current.column());
}

void DataGrid::columnChanged(int column) {
    if (hasFocus() || (m_editor && m_editor->hasFocus())) Ajuda::defineTopico(helpTopic());
    if (onColumnChanged) protegido([&] { onColumnChanged(column); });
}

void DataGrid::setHelpTopic(int topic) {
    m_helpTopic = topic;
    if (hasFocus() || (m_editor && m_editor->hasFocus())) Ajuda::defineTopico(helpTopic());
}

void DataGrid::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    if (!currentIndex().isValid()) viewport()->update();
    leftGrid(event->reason());
}

// The focus went somewhere: when it left the grid and its cell editor, an
// untouched new row is withdrawn and the window's exit handler runs. A cell that
// refused its text keeps the editor, and the grid is not left. Another window
// coming up (the message box of a refused post among them) does not leave the
// grid either: the focus comes back to it when that window goes, and posting
// again there would show the same refusal a second time.
void DataGrid::leftGrid(Qt::FocusReason reason) {
    // The menu bar only borrows the keyboard (see the cell editor's filter).
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::MenuBarFocusReason) return;
    QWidget* now = QApplication::focusWidget();
    if (now && (now == this || isAncestorOf(now))) return;
    if (m_editor || m_committing || !m_dataset) return;
    protegido([&] {
        if (m_dataset->state() == Dataset::State::Insert && !m_dataset->modified()) m_dataset->cancel();
    });
    if (onExit) protegido([&] { onExit(); });
}

// The menu bar gives the keyboard back to the cell, unless the user took it elsewhere
// meanwhile (a click after Alt): the cell is then left as on any focus change, its
// text written (a refused text keeps the cell and the keyboard). An open menu whose
// items are walked with the arrows takes the keyboard too: it is still the menu
// bar's, and the cell stays open for it to come back to.
void DataGrid::lendToMenuBar(QWidget* editor) {
    const QPointer<QWidget> lent(editor);
    auto connection = std::make_shared<QMetaObject::Connection>();
    *connection =
        connect(qApp, &QApplication::focusChanged, this, [this, lent, connection](QWidget*, QWidget* now) {
            if (qobject_cast<QMenuBar*>(now) || qobject_cast<QMenu*>(now)) return;
            disconnect(*connection);
            if (!lent || lent != m_editor || !now || now == lent || lent->isAncestorOf(now)) return;
            commitData(lent);
            if (lent) closeEditor(lent, QAbstractItemDelegate::NoHint);
            if (!m_editor && !hasFocus()) leftGrid(Qt::OtherFocusReason);
        });
}

void DataGrid::mousePressEvent(QMouseEvent* event) {
    // A caption band is no cell: a click on it selects nothing.
    const int row = rowAt(event->position().toPoint().y());
    if (row >= 0 && captionRect(row).contains(event->position().toPoint())) {
        event->accept();
        return;
    }
    if (onMousePress) protegido([&] { onMousePress(); });
    QTableView::mousePressEvent(event);
}

void DataGrid::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    if (!currentIndex().isValid()) viewport()->update();
    Ajuda::defineTopico(helpTopic());
}

namespace {
QString editorText(QWidget* editor) {
    if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->currentText();
    if (auto* edit = qobject_cast<MaskedEdit*>(editor)) return edit->valor();
    return {};
}
} // namespace

void DataGrid::commitData(QWidget* editor) {
    // A message shown while the cell is written takes the focus from the editor,
    // which would ask for the same write again.
    if (m_committing) return;
    // A search opened from the editor took the focus: the editor stays as it is.
    if (editor && editor == m_heldEditor) return;
    // One user action may reach here twice (the view takes the focus, then moves):
    // a text just refused is not written nor refused again in the same action.
    const QString text = editorText(editor);
    if (editor == m_refusedEditor && text == m_refusedText) {
        m_commitFailed = true;
        m_keepEditor = editor;
        return;
    }
    m_committing = true;
    auto* delegate = static_cast<GridDelegate*>(itemDelegate());
    const bool ok = protegido([&] {
        if (editor != m_editor || !m_editorIndex.isValid()) return;
        delegate->setModelData(editor, model(), m_editorIndex);
        if (std::exception_ptr e = delegate->takeError()) std::rethrow_exception(e);
    });
    m_committing = false;
    if (!ok) {
        m_commitFailed = true;
        m_keepEditor = editor;
        m_refusedEditor = editor;
        m_refusedText = text;
        QTimer::singleShot(0, this, [this] {
            m_refusedEditor = nullptr;
            m_refusedText.clear();
        });
    }
}

void DataGrid::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) {
    if (m_committing) return;
    if (editor && editor == m_heldEditor) return;
    if (editor && m_keepEditor == editor) {
        m_keepEditor = nullptr;
        editor->setFocus();
        return;
    }
    QTableView::closeEditor(editor, hint);
}

bool DataGrid::commitEditor() {
    if (!m_editor) return true;
    QWidget* editor = m_editor;
    m_commitFailed = false;
    commitData(editor);
    if (m_commitFailed) {
        m_keepEditor = nullptr;
        editor->setFocus();
        return false;
    }
    if (m_editor == editor) QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
    return true;
}

void DataGrid::deleteRecord() {
    if (!m_dataset || !m_options.remove) return;
    protegido([&] {
        Dataset& ds = *m_dataset;
        if (!ds.isActive() || ds.isEmpty() || ds.readOnly()) return;
        if (m_options.confirmDelete &&
            !Mensagens::confirma(QStringLiteral("Excluir o registro?"), QStringLiteral("Confirma?")))
            return;
        if (m_editor) QTableView::closeEditor(m_editor, QAbstractItemDelegate::RevertModelCache);
        ds.remove();
    });
}

// The editor's "…" button: the column's handler usually opens a search window,
// which takes the focus. The view would then write the cell and close (and free)
// its editor inside that window's own event loop, under the handler's feet; the
// editor is held open instead, with what was typed in it, until the handler
// returns. A value the handler put in the row then shows in the editor; a search
// left with Cancelar leaves the typed text as it was.
void DataGrid::runEditButton(QWidget* editor, const QPersistentModelIndex& at) {
    if (!m_model || !at.isValid()) return;
    const QPointer<QWidget> guarda(editor);
    const QVariant antes = at.data(Qt::EditRole);
    bool ok = false;
    {
        const HeldEditor segura(*this, editor);
        ok = protegido([&] { m_model->column(at.column()).onEditButton(); });
    }
    afterHeldEditor(guarda, at, ok && at.isValid() && at.data(Qt::EditRole) != antes);
}

void DataGrid::afterHeldEditor(const QPointer<QWidget>& editor, const QPersistentModelIndex& at,
                               bool changed) {
    if (!m_model) return;
    if (editor && editor == m_editor) {
        if (changed) static_cast<GridDelegate*>(itemDelegate())->setEditorData(editor, at);
        // The focus goes back to the editor (once the window is active again).
        editor->setFocus();
        return;
    }
    // The handler closed the editor itself (it moved, posted or cancelled the row):
    // the grid keeps the focus, back in the cell while its row is still edited.
    setFocus();
    if (at.isValid() && m_dataset && m_dataset->isEditing() && m_dataset->currentRow() == at.row() &&
        currentIndex() == at && state() != QAbstractItemView::EditingState)
        edit(at);
}

DataGrid::HeldEditor::HeldEditor(DataGrid& grid, QWidget* editor)
    : m_grid(grid), m_before(grid.m_heldEditor) {
    m_grid.m_heldEditor = editor;
}

DataGrid::HeldEditor::~HeldEditor() {
    m_grid.m_heldEditor = m_before;
}

bool DataGrid::runKeyHook(QKeyEvent& event) {
    if (!onKey) return false;
    bool swallowed = false;
    if (!protegido([&] { swallowed = onKey(event); })) swallowed = true;
    return swallowed;
}

bool DataGrid::eventFilter(QObject* watched, QEvent* event) {
    // A click on the frozen column chooses its row: the grid takes the keyboard on
    // the row's first cell beside the name, where what is typed next goes.
    if (m_frozen && watched == m_frozen->viewport()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress: {
            const int row = m_frozen->rowAt(static_cast<QMouseEvent*>(event)->position().toPoint().y());
            setFocus(Qt::MouseFocusReason);
            if (onMousePress) protegido([&] { onMousePress(); });
            if (row >= 0 && m_model) setCurrentIndex(m_model->index(row, entryColumn(row)));
            return true;
        }
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            return true;
        default:
            return QTableView::eventFilter(watched, event);
        }
    }
    if (watched == m_editor && event->type() == QEvent::KeyPress) {
        // A key handler may open a search too: the editor is held as for its button.
        auto* key = static_cast<QKeyEvent*>(event);
        const QPointer<QWidget> editor(m_editor);
        const QPersistentModelIndex at = m_editorIndex;
        const QVariant antes = at.data(Qt::EditRole);
        bool swallowed = false;
        {
            const HeldEditor segura(*this, editor);
            swallowed = runKeyHook(*key);
        }
        if (!editor || editor != m_editor) {
            afterHeldEditor(editor, at, false);
            return true; // the editor is gone: nothing is left to take the key
        }
        if (swallowed) {
            if (at.isValid() && at.data(Qt::EditRole) != antes) afterHeldEditor(editor, at, true);
            return true;
        }
    }
    // The editor is already closed (its text written) when its focus-out gets here.
    if (event->type() == QEvent::FocusOut && watched->parent() == viewport())
        leftGrid(static_cast<QFocusEvent*>(event)->reason());
    return QTableView::eventFilter(watched, event);
}

namespace {
// A key that types text into a cell (the view opens the cell editor with it).
bool typesText(const QKeyEvent& event) {
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = event.text();
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.isPrint(); });
}
} // namespace

// Tab goes to the next cell that can be typed into: a read-only column (a unit, a
// state, a calculated text) or row would take the keys typed after the Tab and drop
// them. The cells are judged as the grid edits them, also while its editing is
// switched off for the row it leaves. A grid with no such cell walks them all.
QModelIndex DataGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QTableView::moveCursor(action, modifiers);
    if ((action != MoveNext && action != MovePrevious) || !m_model) {
        // The frozen column names its row and takes no keys: an arrow or Home stops
        // beside it.
        if (m_frozen && next.isValid() && next.column() == 0 && !isColumnHidden(0))
            return m_model->index(next.row(), entryColumn(next.row()));
        return next;
    }
    // A grid that acts when a column is entered (a window opened from a column that
    // takes no typing) keeps every column on Tab's way.
    if (onColumnChanged) return next;
    const int cells = m_model->rowCount() * m_model->columnCount();
    QModelIndex at = next;
    for (int n = 0; at.isValid() && n < cells; ++n) {
        if (m_model->takesTyping(at.row(), at.column())) return at;
        at = tabStep(at, action == MoveNext);
    }
    return next;
}

// The visible cell after (or before) a cell, in the order the columns are shown,
// row after row; past the last row it starts again at the first, as Tab does.
QModelIndex DataGrid::tabStep(const QModelIndex& at, bool forward) const {
    const QHeaderView* h = horizontalHeader();
    const int columns = m_model->columnCount();
    const int rows = m_model->rowCount();
    if (columns == 0 || rows == 0) return {};
    int row = at.row();
    int visual = h->visualIndex(at.column());
    for (int n = 0; n < columns; ++n) {
        visual += forward ? 1 : -1;
        if (visual >= columns) {
            visual = 0;
            row = row + 1 < rows ? row + 1 : 0;
        } else if (visual < 0) {
            visual = columns - 1;
            row = row > 0 ? row - 1 : rows - 1;
        }
        const int logical = h->logicalIndex(visual);
        if (!isColumnHidden(logical)) return m_model->index(row, logical);
    }
    return {};
}

// Whether no cell before this one, in Tab's order, is a stop of Tab's (the cells
// moveCursor stops on).
bool DataGrid::firstTabStop(const QModelIndex& at) const {
    if (!at.isValid()) return false;
    const QHeaderView* h = horizontalHeader();
    const int columns = m_model->columnCount();
    const int visual = h->visualIndex(at.column());
    bool cellBefore = false;
    for (int r = 0; r <= at.row(); ++r)
        for (int v = 0; v < (r == at.row() ? visual : columns); ++v) {
            const int c = h->logicalIndex(v);
            if (isColumnHidden(c)) continue;
            if (onColumnChanged || m_model->takesTyping(r, c)) return false;
            cellBefore = true;
        }
    if (!cellBefore) return true;
    // A grid in which no cell takes typing walks them all.
    for (int r = 0; r < m_model->rowCount(); ++r)
        for (int c = 0; c < columns; ++c)
            if (!isColumnHidden(c) && m_model->takesTyping(r, c)) return true;
    return false;
}

// With the first column frozen, where the keyboard lands in a row: its first cell
// beside the name that takes typing, else its first cell beside the name (a row
// that takes none, as the home state's).
int DataGrid::entryColumn(int row) const {
    if (!m_frozen || !m_model || isColumnHidden(0)) return 0;
    const QHeaderView* h = horizontalHeader();
    int first = 0;
    for (int v = 0; v < m_model->columnCount(); ++v) {
        const int c = h->logicalIndex(v);
        if (c == 0 || isColumnHidden(c)) continue;
        if (first == 0) first = c;
        if (m_model->takesTyping(row, c)) return c;
    }
    return first;
}

bool DataGrid::leaveByKey(const QKeyEvent& event) {
    const auto mods = event.modifiers() & ~Qt::KeypadModifier;
    if (mods & (Qt::AltModifier | Qt::MetaModifier)) return false;
    if (event.key() != Qt::Key_Tab && event.key() != Qt::Key_Backtab) return false;
    const bool forward = event.key() == Qt::Key_Tab && !(mods & Qt::ShiftModifier);
    // Shift+Tab on the grid's first stop goes back the way Tab came in, to the
    // control before the grid, rather than round to the grid's last cell.
    if (!(mods & Qt::ControlModifier) &&
        (forward || !tabKeyNavigation() || !m_model || !firstTabStop(currentIndex())))
        return false;
    if (!commitEditor()) return true;
    // The window's own order, not the grid's cells.
    QWidget::focusNextPrevChild(forward);
    return true;
}

void DataGrid::keyPressEvent(QKeyEvent* event) {
    if (runKeyHook(*event)) {
        event->accept();
        return;
    }
    if (leaveByKey(*event)) {
        event->accept();
        return;
    }
    if (!m_dataset || !m_model || !m_dataset->isActive()) {
        QTableView::keyPressEvent(event);
        return;
    }
    Dataset& ds = *m_dataset;
    const bool canAdd = m_options.editing && m_options.insert && !ds.readOnly();
    const auto mods = event->modifiers() & ~Qt::KeypadModifier;
    // Typing into an empty grid starts its first row, as editing an empty table does:
    // the row is added and the key goes on to its first editable cell.
    if (canAdd && m_model->rowCount() == 0 && typesText(*event)) {
        if (!protegido([&] {
                if (!PendingEdits::flush(ds)) throw Abortar();
                ds.insert();
                focusFirstEditableColumn();
                const QModelIndex at = currentIndex();
                if (!at.isValid() || !(m_model->flags(at) & Qt::ItemIsEditable)) {
                    // No cell takes what was typed: no row either.
                    ds.cancel();
                    throw Abortar();
                }
            })) {
            event->accept();
            return;
        }
    }
    switch (event->key()) {
    case Qt::Key_Escape:
        if (ds.isEditing()) {
            protegido([&] { ds.cancel(); });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Insert:
        if (mods == Qt::NoModifier && canAdd) {
            protegido([&] {
                if (!commitEditor() || !PendingEdits::flush(ds)) throw Abortar();
                ds.insert();
                focusFirstEditableColumn();
            });
            event->accept();
            return;
        }
        break;
    case Qt::Key_Delete:
        if (mods == Qt::ControlModifier) {
            deleteRecord();
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        if (mods == Qt::NoModifier && canAdd && currentIndex().row() == m_model->rowCount() - 1) {
            protegido([&] {
                if (!commitEditor() || !PendingEdits::flush(ds)) throw Abortar();
                // An untouched new row is not followed by another one.
                if (ds.state() == Dataset::State::Insert && !ds.modified()) return;
                ds.append();
            });
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QTableView::keyPressEvent(event);
}
