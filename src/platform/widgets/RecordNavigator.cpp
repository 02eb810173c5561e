/*
 * Drives a dataset from a row of eight buttons and keeps their enabled state in step with it.
 * setDataset() ties the dataset's signals to updateButtons(), which works out every button's state
 * afresh. A click passes through click(), which runs beforeAction, then writes pending text where
 * the action needs it, then calls the dataset. The button table, m_buttons and the Button enum
 * share one order, so an index in one is valid in the others.
 */
#include "RecordNavigator.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Mensagens.h"
#include "PendingEdits.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
struct Botao {
    const char* name;
    const char* text;
    const char* hint;
};
// Must stay in the order of RecordNavigator::Button: the constructor turns index i into Button(i),
// so swapping two rows would give a button the other one's action.
const Botao botoes[8] = {
    {"nbFirst", "|◀", "Primeiro Registro"},
    {"nbPrior", "◀", "Registro Anterior"},
    {"nbNext", "▶", "Próximo Registro"},
    {"nbLast", "▶|", "Último Registro"},
    {"nbInsert", "+", "Novo Registro"},
    {"nbDelete", "−", "Apagar Registro"},
    {"nbPost", "✓", "Gravar"},
    {"nbCancel", "✗", "Cancelar"},
};

// The grid the rows of the dataset are typed in: a shown grid over it, the nearest
// one to the navigator in its window.
DataGrid* gradeDoConjunto(QWidget* navegador, const Dataset* ds) {
    // Widens the search one parent at a time, so a grid in the same panel is found before one
    // elsewhere in the window.
    for (QWidget* w = navegador->parentWidget(); w; w = w->parentWidget()) {
        const QList<DataGrid*> grades = w->findChildren<DataGrid*>();
        for (DataGrid* g : grades)
            if (g->dataset() == ds && g->isVisible()) return g;
        // Tested after the search, so the window itself is still covered but the window that owns
        // a dialog is not.
        if (w->isWindow()) break;
    }
    return nullptr;
}
} // namespace

RecordNavigator::RecordNavigator(QWidget* parent) : QWidget(parent) {
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (int i = 0; i < 8; ++i) {
        auto* b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(botoes[i].name));
        b->setText(QString::fromUtf8(botoes[i].text));
        b->setToolTip(QString::fromUtf8(botoes[i].hint));
        // A click leaves the focus in the control being edited, so its text is written by the
        // flush in click() and not by the control losing focus.
        b->setFocusPolicy(Qt::NoFocus);
        b->setMinimumWidth(26);
        layout->addWidget(b);
        m_buttons[size_t(i)] = b;
        connect(b, &QToolButton::clicked, this, [this, i] { click(Button(i)); });
    }
    // Needs m_buttons filled, since it dereferences all eight; with no dataset yet it disables
    // them.
    updateButtons();
}

// Disconnects while the members still exist, so no dataset signal can reach updateButtons() during
// the rest of the destruction.
RecordNavigator::~RecordNavigator() {
    for (const auto& c : m_connections)
        disconnect(c);
}

// Accepts null, which leaves all buttons disabled. The old connections go first, or the previous
// dataset would go on refreshing this navigator.
void RecordNavigator::setDataset(Dataset* dataset) {
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataset = dataset;
    if (dataset) {
        auto update = [this] { updateButtons(); };
        m_connections.push_back(connect(dataset, &Dataset::currentRowChanged, this, update));
        m_connections.push_back(connect(dataset, &Dataset::rowsReset, this, update));
        m_connections.push_back(connect(dataset, &Dataset::rowInserted, this, update));
        m_connections.push_back(connect(dataset, &Dataset::rowRemoved, this, update));
        m_connections.push_back(connect(dataset, &Dataset::rowMoved, this, update));
        m_connections.push_back(connect(dataset, &Dataset::dataStateChanged, this, update));
    }
    updateButtons();
}

Dataset* RecordNavigator::dataset() const {
    return m_dataset;
}

void RecordNavigator::updateButtons() {
    const Dataset* ds = m_dataset;
    const bool active = ds && ds->isActive();
    const bool writable = active && !ds->readOnly();
    const bool editing = active && ds->isEditing();
    // An inactive dataset counts as row -1 of 0, which turns off every movement button. On row 0
    // of 3, First and Prior are off while Next and Last are on.
    const int row = active ? ds->currentRow() : -1;
    const int count = active ? ds->recordCount() : 0;
    const bool up = active && row > 0;
    const bool down = active && row >= 0 && row < count - 1;
    m_buttons[size_t(Button::First)]->setEnabled(up);
    m_buttons[size_t(Button::Prior)]->setEnabled(up);
    m_buttons[size_t(Button::Next)]->setEnabled(down);
    m_buttons[size_t(Button::Last)]->setEnabled(down);
    m_buttons[size_t(Button::Insert)]->setEnabled(writable);
    m_buttons[size_t(Button::Delete)]->setEnabled(writable && count > 0);
    m_buttons[size_t(Button::Post)]->setEnabled(writable && editing);
    m_buttons[size_t(Button::Cancel)]->setEnabled(writable && editing);
}

void RecordNavigator::click(Button which) {
    Dataset* ds = m_dataset;
    if (!ds) return;
    protegido([&] {
        // Runs before the flush, so a handler that throws here leaves the pending text unwritten.
        if (beforeAction) beforeAction(which);
        // Cancel and delete drop what was typed; everything else writes it first.
        if (which != Button::Cancel && which != Button::Delete && !PendingEdits::flush(*ds)) throw Abortar();
        switch (which) {
        case Button::First:
            ds->first();
            break;
        case Button::Prior:
            ds->prior();
            break;
        case Button::Next:
            ds->next();
            break;
        case Button::Last:
            ds->last();
            break;
        case Button::Insert:
            ds->insert();
            if (DataGrid* grade = gradeDoConjunto(this, ds)) grade->focusFirstEditableColumn();
            break;
        case Button::Delete:
            // Declining returns from the lambda only; updateButtons() below still runs.
            if (m_confirmDelete &&
                !Mensagens::confirma(QStringLiteral("Excluir o registro?"), QStringLiteral("Confirma?")))
                return;
            ds->remove();
            break;
        case Button::Post:
            ds->post();
            break;
        case Button::Cancel:
            ds->cancel();
            break;
        }
    });
    updateButtons();
}
