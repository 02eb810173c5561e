#pragma once

#include "EditMask.h"
#include "Schema.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <functional>

class Dataset;
class Field;

// Data: a column of the row; Calculated: filled by the dataset's onCalcFields;
// Lookup: the result field of the row in another dataset that matches key fields.
enum class FieldKind { Data, Calculated, Lookup };

// What a field is and how it shows. The dataset creates one per table column,
// query column or declared memory column; calculated and lookup fields are added
// with Dataset::addField.
struct FieldDef {
    FieldDef() = default;
    FieldDef(QString name_, ColumnType type_ = ColumnType::Text, int size_ = 0,
             FieldKind kind_ = FieldKind::Data)
        : name(std::move(name_)), type(type_), size(size_), kind(kind_) {}

    QString name;
    ColumnType type = ColumnType::Text;
    int size = 0; // characters of a text field (0: unlimited)
    FieldKind kind = FieldKind::Data;

    QString label;                // caption in grids and messages; the name when empty
    int displayWidth = 0;         // characters; 0: from the type and size
    Qt::Alignment alignment = {}; // 0: numbers right, everything else left
    bool visible = true;
    bool readOnly = false; // controls do not edit it; code still may
    bool required = false; // a post refuses it empty
    // Text stored as '' rather than NULL when empty (a key part that may be empty);
    // isNull() still reads it as empty.
    bool emptyAsBlank = false;

    QString displayFormat; // numbers: "#,##0.00"; dates and times: "dd/MM/yyyy"
    QString editFormat;    // numbers: "0.00"
    QString editMask;      // classic syntax, see EditMask

    // Lookup fields: the values of keyFields (this dataset, "A;B") are looked up in
    // lookupKeyFields of lookupDataset and lookupResultField is the value.
    Dataset* lookupDataset = nullptr;
    QString keyFields;
    QString lookupKeyFields;
    QString lookupResultField;

    // Text shown (displayText true) or offered for editing; text arrives holding the
    // default text and the handler may replace it.
    std::function<void(Field&, QString& text, bool displayText)> onGetText;
    // Text typed into the field; replaces the default conversion (Field::parseText).
    std::function<void(Field&, const QString& text)> onSetText;
    // Runs after a new value is placed in the field, which already reads it; a throw
    // puts the previous value back and fails the assignment.
    std::function<void(Field&)> onValidate;
};

// One field of a dataset: reads and writes the current row (or the row buffer
// while the dataset is in edit or insert).
class Field {
public:
    Field(Dataset& dataset, FieldDef def, int slot);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    Dataset& dataset() const { return *m_dataset; }
    const FieldDef& def() const { return m_def; }
    FieldDef& def() { return m_def; }
    const QString& name() const { return m_def.name; }
    ColumnType type() const { return m_def.type; }
    FieldKind kind() const { return m_def.kind; }
    bool isData() const { return m_def.kind == FieldKind::Data; }
    int size() const { return m_def.size; }
    int slot() const { return m_slot; }

    QString label() const { return m_def.label.isEmpty() ? m_def.name : m_def.label; }
    int displayWidth() const;
    Qt::Alignment alignment() const;
    bool visible() const { return m_def.visible; }
    bool readOnly() const { return m_def.readOnly; }
    bool required() const { return m_def.required; }

    // Grids over the dataset follow these at once (titles, widths, shown columns).
    Field& setLabel(const QString& label);
    Field& setDisplayWidth(int width);
    Field& setAlignment(Qt::Alignment alignment);
    Field& setVisible(bool visible);
    Field& setReadOnly(bool readOnly) {
        m_def.readOnly = readOnly;
        return *this;
    }
    Field& setRequired(bool required) {
        m_def.required = required;
        return *this;
    }
    Field& setDisplayFormat(const QString& format) {
        m_def.displayFormat = format;
        return *this;
    }
    Field& setEditFormat(const QString& format) {
        m_def.editFormat = format;
        return *this;
    }
    Field& setEditMask(const QString& classic);

    // The translated mask (empty without one) and its QLineEdit form.
    const EditMask& mask() const { return m_mask; }
    QString inputMask() const { return m_mask.inputMask(); }

    // The value: QString, double, qint64, QDate, QDateTime or bool by type; an
    // invalid QVariant when the field is empty (NULL).
    QVariant value() const;
    // The value in its stored form (dates as "YYYY-MM-DD" text, logicals 0/1).
    const QVariant& storedValue() const;
    // The value when the edit began (the stored row), or the current one in browse.
    QVariant oldValue() const;
    bool isNull() const;

    QString asString() const; // text; numbers in the general format; dates dd/MM/yyyy
    double asFloat() const;   // 0 when empty
    qint64 asInteger() const; // 0 when empty
    QDate asDate() const;
    QDateTime asDateTime() const;
    bool asBoolean() const;

    // Writes the row buffer (dataset in edit or insert) or, inside onCalcFields, a
    // calculated field. Text is right-trimmed and empty text becomes NULL ('' for a
    // field marked emptyAsBlank); a zero stays a value. Runs onValidate.
    void setValue(const QVariant& value);
    void clear() { setValue(QVariant()); }

    QString displayText() const;
    QString editText() const;
    // Text typed by the user: onSetText when set, else setValue(parseText(text)).
    void setText(const QString& text);
    // The default conversion of typed text; throws ErroRegra when it is no value of
    // the field's type.
    QVariant parseText(const QString& text) const;

    // Converts a value to the field's stored form (throws ErroRegra when it does not fit).
    QVariant toStored(const QVariant& value) const;
    // The typed form of a stored value.
    QVariant fromStored(const QVariant& stored) const;

    // The stored form of empty text in a field marked emptyAsBlank: ''.
    static QVariant blankText();

private:
    friend class Dataset;
    QString defaultText(bool display) const;

    Dataset* m_dataset;
    FieldDef m_def;
    EditMask m_mask;
    int m_slot;
};
