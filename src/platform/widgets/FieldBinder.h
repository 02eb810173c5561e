#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include <memory>
#include <vector>

class Dataset;
class Field;
class QButtonGroup;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;

// Binds editor controls to the fields of a dataset. A control shows the field of
// the current row (display text, or edit text while it has the focus); the first
// keystroke puts the dataset in edit; what was typed is written to the field when
// the control is left. A refused text (the field's rules throw) is shown through
// Mensagens and stays in the control, which keeps the focus. Esc in a control with
// a pending text gives back the field's text. Combos and radio groups write at once.
//
// Controls may be bound while the dataset is closed: each takes the field's mask,
// length, alignment and label (its accessible name) when the dataset opens. A name
// the dataset has no field for raises ErroInterno at bind (tables, in-memory sets)
// or at open (queries). A dataset freed first leaves its controls empty.
//
// One binder serves a whole window; it lives as long as its controls.
class FieldBinder : public QObject {
    Q_OBJECT
public:
    explicit FieldBinder(QObject* parent = nullptr);
    ~FieldBinder() override;

    // A line edit; a MaskedEdit takes the field's edit mask (an empty masked edit
    // stores NULL). Text fields limit the length to their size.
    void bind(QLineEdit* edit, Dataset& dataset, const QString& field);
    // A memo: line breaks are stored as CR LF.
    void bind(QPlainTextEdit* memo, Dataset& dataset, const QString& field);
    // A drop-down of the rows of `list`: shows `listFields` ("NMMUNICIP;CDUF",
    // joined by " - ") and stores the row's `keyField` in the field. A key of
    // several fields names them all on both sides ("CDCOMBUST;DTINICOMB"); each
    // item keeps its row's key in its item data (a list for several fields). With
    // itemVazio the list starts with an empty item, whose pick empties the field.
    void bindLookup(QComboBox* combo, Dataset& dataset, const QString& field, Dataset& list,
                    const QString& keyField, const QString& listFields, bool itemVazio = false);
    // Radio buttons of a group, by their ids 0..n-1: the field stores values[id]
    // (the id itself when no values are given). No button is checked when the field
    // holds no value of the list.
    void bind(QButtonGroup* group, Dataset& dataset, const QString& field, const QVariantList& values = {});

    // Writes every pending text; false when one was refused (already shown).
    bool commit();
    // Shows the fields again, dropping pending texts.
    void refresh();

    class Link;

private:
    void add(std::unique_ptr<Link> link);
    std::vector<std::unique_ptr<Link>> m_links;
};
