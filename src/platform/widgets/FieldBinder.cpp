#include "FieldBinder.h"

#include "Cp1252.h"
#include "Dataset.h"
#include "Erros.h"
#include "MaskedEdit.h"
#include "PendingEdits.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

// One bound control. It follows the dataset's signals and writes back what the
// user changed.
class FieldBinder::Link : public QObject {
public:
    Link(Dataset& dataset, QString field, QWidget* control)
        : m_dataset(&dataset), m_field(std::move(field)), m_control(control) {
        // A name no field has is a programming error: raised here for a table or an
        // in-memory set, when it opens for a query (whose fields come with its rows).
        for (const QString& name : m_field.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            dataset.expectField(this, name.trimmed());
        connect(&dataset, &Dataset::destroying, this, [this] { detach(); });
        connect(&dataset, &Dataset::currentRowChanged, this, [this](int) { show(true); });
        connect(&dataset, &Dataset::rowsReset, this, [this] {
            // Bound before the dataset opened: the control takes the field's mask,
            // length, alignment and label now.
            if (!m_configured && m_dataset && m_dataset->isActive()) configure();
            show(true);
        });
        connect(&dataset, &Dataset::allRowsChanged, this, [this] { show(false); });
        connect(&dataset, &Dataset::rowChanged, this, [this](int row) {
            if (m_dataset && row == m_dataset->currentRow()) show(false);
        });
        connect(&dataset, &Dataset::dataStateChanged, this, [this](Dataset::State s) {
            if (s == Dataset::State::Inactive)
                m_configured = false;
            else if (!m_configured)
                configure();
            show(s == Dataset::State::Browse || s == Dataset::State::Inactive);
        });
        PendingEdits::add(&dataset, this, [this] { return commit(); });
    }
    ~Link() override {
        PendingEdits::remove(this);
        if (m_dataset) m_dataset->forgetExpected(this);
    }

    // The dataset is going away: the control stops following it and shows nothing.
    void detach() {
        if (!m_dataset) return;
        Dataset* ds = m_dataset;
        m_dataset = nullptr;
        disconnect(ds, nullptr, this, nullptr);
        PendingEdits::remove(this);
        m_dirty = false;
        show(true);
    }

    // Writes a pending text; false when refused.
    virtual bool commit() { return true; }
    // Shows the field; `force` drops a pending text.
    void show(bool force) {
        if (!m_control || m_committing) return;
        if (m_dirty && !force) return;
        m_dirty = false;
        m_loading = true;
        // A text handler that fails leaves the control empty rather than stop here.
        try {
            load();
        } catch (...) {
            excecaoEngolida("controle ligado a um campo");
            clearControl();
        }
        m_loading = false;
    }

protected:
    // The field (the first of a composite key).
    Field* field() const {
        if (!m_dataset || !m_dataset->isActive()) return nullptr;
        return m_dataset->findField(m_field.section(QLatin1Char(';'), 0, 0).trimmed());
    }
    bool editable() const {
        const Field* f = field();
        return f && f->isData() && !f->readOnly() && !m_dataset->readOnly();
    }
    // Puts the dataset in edit before the user's first change; false refuses it.
    bool enterEdit() {
        if (!editable()) return false;
        if (m_dataset->isEditing()) return true;
        return protegido([&] { m_dataset->edit(); });
    }
    // Runs a write of the field; a refusal is shown and the focus comes back.
    bool write(const std::function<void(Field&)>& fn) {
        Field* f = field();
        if (!f) return true;
        m_committing = true;
        const bool ok = protegido([&] {
            if (!m_dataset->isEditing()) m_dataset->edit();
            fn(*f);
        });
        m_committing = false;
        return ok;
    }
    // Writes the text typed into the control: shown as stored when taken, kept with the
    // focus when refused.
    bool commitText(const QString& text) {
        if (write([&](Field& f) { f.setText(text); })) {
            m_dirty = false;
            show(true);
            return true;
        }
        keepFocus();
        return false;
    }
    // Esc over a pending text puts the field's text back and is consumed.
    bool escDescarta(const QKeyEvent* k) {
        if (k->key() != Qt::Key_Escape || !m_dirty) return false;
        show(true);
        return true;
    }
    // The user changed the text: the row goes into edit, or the text is put back.
    void textTyped() {
        if (m_loading) return;
        // Marked first: entering edit must not put the stored text back over it.
        m_dirty = true;
        if ((!m_dataset || !m_dataset->isEditing()) && !enterEdit()) show(true);
    }
    void keepFocus() {
        QPointer<QWidget> c = m_control;
        QTimer::singleShot(0, c, [c] {
            if (c) c->setFocus();
        });
    }
    virtual void load() = 0;
    virtual void clearControl() = 0;
    // Takes what the control needs of the field (mask, length, alignment, label);
    // runs when the field exists: at bind, or when the dataset opens.
    void configure() {
        Field* f = field();
        if (!f || !m_control) return;
        m_configured = true;
        if (!f->label().isEmpty()) m_control->setAccessibleName(f->label());
        configureFor(*f);
    }
    virtual void configureFor(Field&) {}
    // The control as what it was bound as; null once it is gone, and also while it
    // is being destroyed: the destructors of its bases still send it events (focus,
    // children removed) when it is no longer a line edit or a memo, and must find
    // nothing bound to act on.
    template <typename T> T* controlAs() const { return qobject_cast<T*>(m_control.data()); }

    QPointer<Dataset> m_dataset;
    QString m_field;
    QPointer<QWidget> m_control;
    bool m_dirty = false;
    bool m_loading = false;
    bool m_committing = false;
    bool m_configured = false;
};

namespace {

bool changesText(const QKeyEvent* k) {
    if (k->matches(QKeySequence::Paste) || k->matches(QKeySequence::Cut) || k->matches(QKeySequence::Undo) ||
        k->matches(QKeySequence::Redo))
        return true;
    if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) return true;
    const QString t = k->text();
    return !t.isEmpty() && t[0].isPrint() && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

// Line edits and masked edits.
class EditLink : public FieldBinder::Link {
public:
    EditLink(QLineEdit* edit, Dataset& ds, const QString& name) : Link(ds, name, edit) {
        configure();
        edit->installEventFilter(this);
        connect(edit, &QLineEdit::textEdited, this, [this] { textTyped(); });
        show(true);
    }

    bool commit() override {
        QLineEdit* ed = edit();
        if (!m_dirty || !ed || m_committing) return true;
        MaskedEdit* masked = qobject_cast<MaskedEdit*>(ed);
        return commitText(masked ? masked->valor() : ed->text());
    }

protected:
    void configureFor(Field& f) override {
        QLineEdit* ed = edit();
        if (!ed) return;
        MaskedEdit* masked = qobject_cast<MaskedEdit*>(ed);
        if (masked && !f.def().editMask.isEmpty()) masked->setEditMask(f.def().editMask);
        if (f.type() == ColumnType::Text && f.size() > 0 && f.def().editMask.isEmpty())
            ed->setMaxLength(f.size());
        ed->setAlignment(f.alignment() | Qt::AlignVCenter);
    }
    void load() override {
        QLineEdit* ed = edit();
        if (!ed) return;
        const Field* f = field();
        if (!f) {
            clearControl();
            return;
        }
        MaskedEdit* m = qobject_cast<MaskedEdit*>(ed);
        const bool masked = m && !m->editMask().isEmpty();
        const QString t = (masked || ed->hasFocus()) ? f->editText() : f->displayText();
        // The same text is left alone, so the cursor stays where the user put it.
        if (masked) {
            const EditMask& mask = m->editMask();
            const QString shown = t.isEmpty() ? mask.blankText() : mask.format(t);
            if (m->textoMascara() != shown) m->defineTextoMascara(shown);
        } else if (ed->text() != t) {
            ed->setText(t);
        }
    }
    void clearControl() override {
        QLineEdit* ed = edit();
        if (MaskedEdit* masked = qobject_cast<MaskedEdit*>(ed))
            masked->defineValor(QString());
        else if (ed)
            ed->clear();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        QLineEdit* ed = edit();
        if (!ed || watched != ed) return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            if (escDescarta(k)) return true;
            if (!ed->isReadOnly() && changesText(k)) {
                if (!Cp1252::canEncode(k->text())) return true;
                if (!m_dataset || !m_dataset->isEditing()) {
                    if (!enterEdit()) return true;
                    // The edit read the row again: show what is stored now.
                    if (!m_dirty) show(true);
                }
            }
            return false;
        }
        case QEvent::FocusIn:
            if (!m_dirty) show(true);
            return false;
        case QEvent::FocusOut:
            if (m_dirty)
                commit();
            else
                show(true);
            return false;
        default:
            return false;
        }
    }

private:
    QLineEdit* edit() const { return controlAs<QLineEdit>(); }
};

// Memos: the control holds LF, the field CR LF.
class MemoLink : public FieldBinder::Link {
public:
    MemoLink(QPlainTextEdit* memo, Dataset& ds, const QString& name) : Link(ds, name, memo) {
        memo->installEventFilter(this);
        connect(memo, &QPlainTextEdit::textChanged, this, [this] { textTyped(); });
        configure();
        show(true);
    }

    bool commit() override {
        QPlainTextEdit* memo = this->memo();
        if (!m_dirty || !memo || m_committing) return true;
        QString text = memo->toPlainText();
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"))
            .replace(QLatin1Char('\n'), QLatin1String("\r\n"));
        return commitText(text);
    }

protected:
    void load() override {
        QPlainTextEdit* memo = this->memo();
        if (!memo) return;
        const Field* f = field();
        QString t = f ? f->editText() : QString();
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        if (memo->toPlainText() != t) memo->setPlainText(t);
    }
    void clearControl() override {
        if (QPlainTextEdit* memo = this->memo()) memo->clear();
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        QPlainTextEdit* memo = this->memo();
        if (!memo || watched != memo) return false;
        switch (event->type()) {
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            if (escDescarta(k)) return true;
            const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
            if (!memo->isReadOnly() && (changesText(k) || enter)) {
                if (!Cp1252::canEncode(k->text())) return true;
                if ((!m_dataset || !m_dataset->isEditing()) && !enterEdit()) return true;
            }
            return false;
        }
        case QEvent::FocusOut:
            if (m_dirty) commit();
            return false;
        default:
            return false;
        }
    }

private:
    QPlainTextEdit* memo() const { return controlAs<QPlainTextEdit>(); }
};

// A drop-down over the rows of another dataset. Each item keeps the key of its
// row in its item data (a list when the key has several fields: a fuel's code and
// start date are not unique as text), and picking it writes the key fields.
class LookupLink : public FieldBinder::Link {
public:
    LookupLink(QComboBox* combo, Dataset& ds, const QString& name, Dataset& list, const QString& keyField,
               const QString& listFields, bool emptyItem)
        : Link(ds, name, combo), m_combo(combo), m_list(&list), m_fields(split(name)),
          m_keys(split(keyField)), m_listFields(split(listFields)), m_emptyItem(emptyItem) {
        if (m_fields.size() != m_keys.size())
            throw ErroInterno(QStringLiteral("A lista %1 tem %2 campos de chave para %3 campos.")
                                  .arg(combo->objectName())
                                  .arg(m_keys.size())
                                  .arg(m_fields.size()));
        for (const QString& k : m_keys)
            list.expectField(this, k);
        for (const QString& k : m_listFields)
            list.expectField(this, k);
        connect(&list, &Dataset::rowsReset, this, [this] { fill(); });
        connect(&list, &Dataset::destroying, this, [this] {
            m_list = nullptr;
            fill();
        });
        connect(combo, &QComboBox::activated, this, [this](int index) { picked(index); });
        configure();
        fill();
    }
    ~LookupLink() override {
        if (m_list) m_list->forgetExpected(this);
    }

protected:
    static QStringList split(const QString& names) {
        QStringList r;
        for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            r << n.trimmed();
        return r;
    }
    QVariant keyData(const QVariantList& key) const { return key.size() == 1 ? key.first() : QVariant(key); }
    QVariantList keyOf(const QVariant& data) const {
        return m_keys.size() == 1 ? QVariantList{data} : data.toList();
    }
    void fill() {
        if (!m_combo) return;
        m_loading = true;
        m_combo->clear();
        if (m_emptyItem) m_combo->addItem(QString(), keyData(QVariantList(m_keys.size(), QVariant())));
        // A text handler of the list that fails leaves the list as far as it got.
        if (m_list && m_list->isActive()) try {
                std::vector<int> keys, shown;
                for (const QString& k : m_keys)
                    keys.push_back(m_list->fieldIndex(k));
                for (const QString& n : m_listFields)
                    shown.push_back(m_list->fieldIndex(n));
                for (int row = 0; row < m_list->recordCount(); ++row) {
                    QStringList parts;
                    for (int c : shown)
                        if (c >= 0) parts << m_list->displayTextAt(row, c).trimmed();
                    QVariantList key;
                    for (int k : keys)
                        key << m_list->valueAt(row, k);
                    m_combo->addItem(parts.join(QStringLiteral(" - ")), keyData(key));
                }
            } catch (...) {
                excecaoEngolida("lista de consulta");
            }
        m_loading = false;
        show(true);
    }
    void picked(int index) {
        if (m_loading || index < 0) return;
        const QVariantList key = keyOf(m_combo->itemData(index));
        if (!enterEdit() || !write([&](Field&) {
                for (qsizetype i = 0; i < m_fields.size(); ++i)
                    m_dataset->field(m_fields[i]).setValue(i < key.size() ? key[i] : QVariant());
            }))
            show(true);
    }
    void load() override {
        int found = -1;
        if (field()) {
            QVariantList current;
            bool empty = true;
            for (const QString& n : m_fields) {
                const QVariant v = m_dataset->field(n).value();
                if (!v.isNull()) empty = false;
                current << v;
            }
            for (int i = 0; i < m_combo->count() && found < 0 && !empty; ++i) {
                const QVariantList key = keyOf(m_combo->itemData(i));
                bool same = key.size() == current.size();
                for (qsizetype k = 0; same && k < key.size(); ++k)
                    same = key[k].toString() == current[k].toString();
                if (same) found = i;
            }
        }
        m_combo->setCurrentIndex(found);
    }
    void clearControl() override {
        if (m_combo) m_combo->setCurrentIndex(-1);
    }

private:
    QPointer<QComboBox> m_combo;
    QPointer<Dataset> m_list;
    QStringList m_fields;
    QStringList m_keys;
    QStringList m_listFields;
    bool m_emptyItem = false;
};

// Radio buttons of a group.
class RadioLink : public FieldBinder::Link {
public:
    RadioLink(QButtonGroup* group, Dataset& ds, const QString& name, QVariantList values)
        : Link(ds, name, group->buttons().isEmpty() ? nullptr : group->buttons().first()->parentWidget()),
          m_group(group), m_values(std::move(values)) {
        connect(group, &QButtonGroup::idClicked, this, [this](int id) { picked(id); });
        configure();
        show(true);
    }

protected:
    QVariant valueOf(int id) const {
        if (m_values.isEmpty()) return id;
        return id >= 0 && id < m_values.size() ? m_values[id] : QVariant();
    }
    void picked(int id) {
        if (m_loading) return;
        const QVariant v = valueOf(id);
        if (!enterEdit() || !write([&](Field& f) { f.setValue(v); })) show(true);
    }
    void load() override {
        const Field* f = field();
        const QVariant v = f ? f->value() : QVariant();
        int id = -1;
        if (!v.isNull()) {
            const QList<QAbstractButton*> buttons = m_group->buttons();
            for (QAbstractButton* b : buttons) {
                const QVariant mine = valueOf(m_group->id(b));
                if (mine.isValid() && mine.toString() == v.toString()) id = m_group->id(b);
            }
        }
        check(id);
    }
    void clearControl() override { check(-1); }
    void check(int id) {
        if (!m_group) return;
        QAbstractButton* target = m_group->button(id);
        if (target) {
            target->setChecked(true);
            return;
        }
        // An exclusive group cannot uncheck its last button on its own.
        const bool exclusive = m_group->exclusive();
        m_group->setExclusive(false);
        const QList<QAbstractButton*> buttons = m_group->buttons();
        for (QAbstractButton* b : buttons)
            b->setChecked(false);
        m_group->setExclusive(exclusive);
    }

private:
    QPointer<QButtonGroup> m_group;
    QVariantList m_values;
};

} // namespace

FieldBinder::FieldBinder(QObject* parent) : QObject(parent) {}

FieldBinder::~FieldBinder() = default;

void FieldBinder::add(std::unique_ptr<Link> link) {
    m_links.push_back(std::move(link));
}

void FieldBinder::bind(QLineEdit* edit, Dataset& dataset, const QString& field) {
    add(std::make_unique<EditLink>(edit, dataset, field));
}

void FieldBinder::bind(QPlainTextEdit* memo, Dataset& dataset, const QString& field) {
    add(std::make_unique<MemoLink>(memo, dataset, field));
}

void FieldBinder::bindLookup(QComboBox* combo, Dataset& dataset, const QString& field, Dataset& list,
                             const QString& keyField, const QString& listFields, bool itemVazio) {
    add(std::make_unique<LookupLink>(combo, dataset, field, list, keyField, listFields, itemVazio));
}

void FieldBinder::bind(QButtonGroup* group, Dataset& dataset, const QString& field,
                       const QVariantList& values) {
    add(std::make_unique<RadioLink>(group, dataset, field, values));
}

bool FieldBinder::commit() {
    for (const auto& l : m_links)
        if (!l->commit()) return false;
    return true;
}

void FieldBinder::refresh() {
    for (const auto& l : m_links)
        l->show(true);
}
