/*
 * Converts one column's value between three forms: the stored variant kept in the dataset's rows,
 * the typed value callers use, and the text shown or typed on screen. A field holds its definition
 * and slot but no value: reads fetch the stored variant through storedValue() and convert it.
 * Typed text goes through setText, parseText and setValue, then toStored checks it before the
 * dataset writes it. Dates are stored as ISO text and shown day first, so the two sets of parsers
 * are not interchangeable. Input that cannot be converted raises ErroRegra.
 */
#include "Field.h"

#include "Dataset.h"
#include "Erros.h"
#include "Formatos.h"

#include <QRegularExpression>

#include <cmath>

// ---------------------------------------------------------------------------
// Field

namespace {
// Typed amounts are read as the program shows them: a decimal comma, with or without
// "." between thousands ("4.000,00" as well as "4000,00").
double parseNumber(const QString& text, bool* ok) {
    // Unreadable text yields 0.0 with ok false, so callers must test ok before using the number.
    const std::optional<double> v = Formatos::leValorDigitado(text);
    *ok = v.has_value();
    return v.value_or(0.0);
}

bool isNumeric(ColumnType t) {
    return t == ColumnType::Amount || t == ColumnType::Integer;
}

// Leading spaces stay; only the end is trimmed.
QString rightTrimmed(const QString& s) {
    int n = int(s.size());
    while (n > 0 && s[n - 1].isSpace())
        --n;
    return s.left(n);
}

// Reads just the first ten characters, so "2024-03-05 14:30:00" also gives 5 March 2024. Text that
// is short, lacks the dashes or names an impossible date gives an invalid QDate, never an
// exception.
QDate parseIsoDate(const QString& s) {
    if (s.size() < 10 || s[4] != QLatin1Char('-') || s[7] != QLatin1Char('-')) return {};
    bool a, b, c;
    const int y = QStringView(s).mid(0, 4).toInt(&a);
    const int m = QStringView(s).mid(5, 2).toInt(&b);
    const int d = QStringView(s).mid(8, 2).toInt(&c);
    if (!a || !b || !c) return {};
    return QDate(y, m, d);
}

QDateTime parseIsoDateTime(const QString& s) {
    const QDate d = parseIsoDate(s);
    if (!d.isValid()) return {};
    // Below 19 characters there is no full "yyyy-MM-dd HH:mm:ss", so the value is taken as
    // midnight of that date.
    if (s.size() < 19) return QDateTime(d, QTime(0, 0));
    return QDateTime(d, QTime::fromString(s.mid(11, 8), QStringLiteral("HH:mm:ss")));
}

// Being noreturn, it lets the conversion switches end a case with this call and no return or break
// after it.
[[noreturn]] void invalid(const QString& text, const QString& what) {
    throw ErroRegra(QStringLiteral("'%1' não é %2.").arg(text, what));
}
} // namespace

// The mask is built from m_def because def has already been moved from; m_def must therefore stay
// declared before m_mask in the class.
Field::Field(Dataset& dataset, FieldDef def, int slot)
    : m_dataset(&dataset), m_def(std::move(def)), m_mask(m_def.editMask), m_slot(slot) {}

Field& Field::setEditMask(const QString& classic) {
    m_def.editMask = classic;
    // The mask object is derived from the definition's text, so the two must change together or
    // defaultText would format with the old mask.
    m_mask = EditMask(classic);
    return *this;
}

// A positive width in the definition wins; otherwise the type decides. A text field of size 40
// with no width set gives 40, and one with no size gives 20.
int Field::displayWidth() const {
    if (m_def.displayWidth > 0) return m_def.displayWidth;
    switch (m_def.type) {
    case ColumnType::Text:
        return m_def.size > 0 ? m_def.size : 20;
    case ColumnType::Amount:
        return 10;
    case ColumnType::Integer:
        return 6;
    case ColumnType::Date:
        return 10;
    case ColumnType::DateTime:
        return 18;
    case ColumnType::Memo:
        return 10;
    case ColumnType::Logical:
        return 5;
    }
    return 10;
}

Qt::Alignment Field::alignment() const {
    // Zero alignment flags mean none was chosen, and then numbers go right and everything else
    // left.
    if (m_def.alignment) return m_def.alignment;
    return isNumeric(m_def.type) ? Qt::AlignRight : Qt::AlignLeft;
}

// Data fields and the other kinds number their slots separately, so the kind must pick the
// accessor. The result refers to storage inside the dataset: copy it before moving, editing or
// reloading.
const QVariant& Field::storedValue() const {
    return m_def.kind == FieldKind::Data ? m_dataset->dataSlot(m_slot) : m_dataset->calcSlot(m_slot);
}

QVariant Field::value() const {
    return fromStored(storedValue());
}

QVariant Field::oldValue() const {
    // Only data fields have a value saved from when the edit began; the others answer with their
    // current one.
    if (m_def.kind != FieldKind::Data) return value();
    return fromStored(m_dataset->oldSlot(m_slot));
}

bool Field::isNull() const {
    const QVariant& v = storedValue();
    if (v.isNull()) return true;
    // With emptyAsBlank, toStored writes an empty string in place of null, so that string has to
    // count as null here too.
    return m_def.emptyAsBlank && v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

QVariant Field::blankText() {
    // A non-null empty string: the SQLite driver binds a null QString as NULL.
    static const QVariant vazio = [] {
        QString s;
        // Reserving allocates a buffer, which makes isNull() false while isEmpty() remains true.
        s.reserve(1);
        return QVariant(s);
    }();
    return vazio;
}

// A variant already of the expected type is returned as it is; others are converted, as SQLite may
// hold a different type than the column declares. An unreadable date comes back as an invalid one,
// without an exception.
QVariant Field::fromStored(const QVariant& v) const {
    if (v.isNull()) return {};
    switch (m_def.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        if (v.typeId() == QMetaType::QString) return v;
        return v.toString();
    case ColumnType::Amount:
        if (v.typeId() == QMetaType::Double) return v;
        return v.toDouble();
    case ColumnType::Integer:
        if (v.typeId() == QMetaType::LongLong) return v;
        return v.toLongLong();
    case ColumnType::Date:
        return parseIsoDate(v.toString());
    case ColumnType::DateTime:
        return parseIsoDateTime(v.toString());
    case ColumnType::Logical:
        return v.toLongLong() != 0;
    }
    return v;
}

// Counterpart of fromStored and the checkpoint for values passed to setValue: it normalises to the
// stored type or throws ErroRegra.
QVariant Field::toStored(const QVariant& v) const {
    if (!v.isValid() || v.isNull()) return m_def.emptyAsBlank ? blankText() : QVariant();
    switch (m_def.type) {
    case ColumnType::Text: {
        // Trimming comes before the length check, so "ABC  " fits a field of size 3, and text of
        // spaces alone is treated as empty.
        const QString s = rightTrimmed(v.toString());
        if (s.isEmpty()) return m_def.emptyAsBlank ? blankText() : QVariant();
        if (m_def.size > 0 && s.size() > m_def.size)
            throw ErroRegra(
                QStringLiteral("O campo %1 aceita no máximo %2 caracteres.").arg(label()).arg(m_def.size));
        return s;
    }
    case ColumnType::Memo: {
        // Memo text keeps its trailing spaces and has no length limit.
        const QString s = v.toString();
        if (s.isEmpty()) return {};
        return s;
    }
    case ColumnType::Amount: {
        double d = 0;
        bool ok = true;
        if (v.typeId() == QMetaType::QString)
            d = parseNumber(v.toString(), &ok);
        else
            d = v.toDouble(&ok);
        // A double variant holding NaN or infinity converts with ok true, hence the separate
        // finite test.
        if (!ok || !std::isfinite(d)) invalid(v.toString(), QStringLiteral("um valor válido"));
        return d;
    }
    case ColumnType::Integer: {
        bool ok = true;
        qint64 i = 0;
        if (v.typeId() == QMetaType::Double) {
            const double d = v.toDouble();
            // Whole doubles such as 3.0 are accepted; 3.5 is refused instead of being rounded
            // silently.
            ok = std::isfinite(d) && d == std::floor(d);
            i = qint64(d);
        } else if (v.typeId() == QMetaType::QString) {
            i = v.toString().trimmed().toLongLong(&ok);
        } else {
            i = v.toLongLong(&ok);
        }
        if (!ok) invalid(v.toString(), QStringLiteral("um número inteiro válido"));
        return i;
    }
    case ColumnType::Date: {
        QDate d;
        if (v.typeId() == QMetaType::QDate)
            d = v.toDate();
        else if (v.typeId() == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else
            d = parseIsoDate(v.toString());
        if (!d.isValid()) invalid(v.toString(), QStringLiteral("uma data válida"));
        // ISO text sorts in date order even when compared as plain strings.
        return d.toString(Qt::ISODate);
    }
    case ColumnType::DateTime: {
        QDateTime t;
        if (v.typeId() == QMetaType::QDateTime)
            t = v.toDateTime();
        else if (v.typeId() == QMetaType::QDate)
            t = QDateTime(v.toDate(), QTime(0, 0));
        else
            t = parseIsoDateTime(v.toString());
        if (!t.isValid()) invalid(v.toString(), QStringLiteral("uma data e hora válida"));
        // Exactly 19 characters, the length parseIsoDateTime needs to read the time back.
        return t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case ColumnType::Logical:
        return qint64(v.toBool() ? 1 : 0);
    }
    return v;
}

// Plain text of the value, without mask, display format or onGetText; defaultText falls back on
// it. Null gives an empty string.
QString Field::asString() const {
    const QVariant& v = storedValue();
    if (v.isNull()) return {};
    switch (m_def.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return v.toString();
    case ColumnType::Amount:
        return Formatos::geral(v.toDouble());
    case ColumnType::Integer:
        return QString::number(v.toLongLong());
    case ColumnType::Date:
        return parseIsoDate(v.toString()).toString(QStringLiteral("dd/MM/yyyy"));
    case ColumnType::DateTime:
        return parseIsoDateTime(v.toString()).toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case ColumnType::Logical:
        return v.toLongLong() != 0 ? QStringLiteral("S") : QStringLiteral("N");
    }
    return v.toString();
}

double Field::asFloat() const {
    const QVariant& v = storedValue();
    if (v.isNull()) return 0;
    // A text field can hold a number: it is read by the rules for typed amounts, and text that is
    // no number throws instead of counting as zero.
    if (v.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = parseNumber(v.toString(), &ok);
        if (!ok) invalid(v.toString(), QStringLiteral("um valor válido"));
        return d;
    }
    return v.toDouble();
}

qint64 Field::asInteger() const {
    const QVariant& v = storedValue();
    if (v.isNull()) return 0;
    // Rounds halves away from zero, so 2.5 reads as 3 and -2.5 as -3, whereas storing 2.5 in an
    // integer field is refused.
    if (v.typeId() == QMetaType::Double) return qint64(std::llround(v.toDouble()));
    bool ok = false;
    const qint64 i =
        v.typeId() == QMetaType::QString ? v.toString().trimmed().toLongLong(&ok) : v.toLongLong(&ok);
    if (!ok) invalid(v.toString(), QStringLiteral("um número inteiro válido"));
    return i;
}

QDate Field::asDate() const {
    const QVariant& v = storedValue();
    if (v.isNull()) return {};
    return parseIsoDate(v.toString());
}

QDateTime Field::asDateTime() const {
    const QVariant& v = storedValue();
    if (v.isNull()) return {};
    return parseIsoDateTime(v.toString());
}

bool Field::asBoolean() const {
    const QVariant& v = storedValue();
    if (v.isNull()) return false;
    // Text other than S, 1 or T, in either case, reads as false without an error.
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toUpper();
        return s == QLatin1String("S") || s == QLatin1String("1") || s == QLatin1String("T");
    }
    return v.toLongLong() != 0;
}

void Field::setValue(const QVariant& value) {
    // Conversion runs first, so a refused value throws before the dataset's row is touched.
    m_dataset->writeField(*this, toStored(value));
}

// The mask applies only to displayed text, while numbers have separate display and edit formats.
// Without a format the result is asString(), which for dates is the dd/MM/yyyy form parseText can
// read back.
QString Field::defaultText(bool display) const {
    const QVariant& v = storedValue();
    if (v.isNull()) return {};
    switch (m_def.type) {
    case ColumnType::Text:
        if (display && !m_mask.isEmpty()) return m_mask.format(v.toString());
        return v.toString();
    case ColumnType::Amount:
    case ColumnType::Integer: {
        const QString& fmt =
            display ? m_def.displayFormat : (m_def.editFormat.isEmpty() ? QString() : m_def.editFormat);
        if (!fmt.isEmpty()) return Formatos::mascara(v.toDouble(), fmt);
        return asString();
    }
    case ColumnType::Date:
    case ColumnType::DateTime:
        if (display && !m_def.displayFormat.isEmpty()) {
            // Parsing as date and time serves both types; a plain date simply gets midnight.
            const QDateTime t = parseIsoDateTime(v.toString());
            return t.toString(m_def.displayFormat);
        }
        return asString();
    case ColumnType::Memo:
    case ColumnType::Logical:
        return asString();
    }
    return asString();
}

QString Field::displayText() const {
    QString text = defaultText(true);
    // The handler runs after the default text is built, and its last argument tells display (true)
    // from editing (false). The cast is needed because this method is const and the handler is
    // given a modifiable field.
    if (m_def.onGetText) m_def.onGetText(const_cast<Field&>(*this), text, true);
    return text;
}

QString Field::editText() const {
    QString text = defaultText(false);
    if (m_def.onGetText) m_def.onGetText(const_cast<Field&>(*this), text, false);
    return text;
}

// Turns typed text into a typed value that setValue then passes to toStored. Blank input gives a
// null variant for every type but Text and Memo, whose text passes unchanged.
QVariant Field::parseText(const QString& text) const {
    switch (m_def.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return text;
    case ColumnType::Amount: {
        if (text.trimmed().isEmpty()) return {};
        bool ok = false;
        const double d = parseNumber(text, &ok);
        if (!ok) invalid(text, QStringLiteral("um valor válido"));
        return d;
    }
    case ColumnType::Integer: {
        if (text.trimmed().isEmpty()) return {};
        bool ok = false;
        const qint64 i = text.trimmed().toLongLong(&ok);
        if (!ok) invalid(text, QStringLiteral("um número inteiro válido"));
        return i;
    }
    case ColumnType::Date: {
        // An untouched mask such as "__/__/____" contains only these characters and counts as
        // empty, not as a bad date.
        static const QRegularExpression vazio(QStringLiteral("^[\\s/_]*$"));
        if (vazio.match(text).hasMatch()) return {};
        const QDate d = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
        // A date typed half-way into its mask, or one that does not exist: the user
        // is told which field to correct, not that a blank is no date.
        if (!d.isValid())
            throw ErroRegra(QStringLiteral("O campo %1 deve ser preenchido corretamente.").arg(label()));
        return d;
    }
    case ColumnType::DateTime: {
        static const QRegularExpression vazio(QStringLiteral("^[\\s/:_]*$"));
        if (vazio.match(text).hasMatch()) return {};
        QDateTime t = QDateTime::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm:ss"));
        // Seconds are optional: "05/03/2024 14:30" fails the first format and is read here with
        // zero seconds.
        if (!t.isValid()) t = QDateTime::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy HH:mm"));
        if (!t.isValid()) invalid(text, QStringLiteral("uma data e hora válida"));
        return t;
    }
    case ColumnType::Logical: {
        const QString s = text.trimmed().toUpper();
        if (s.isEmpty()) return {};
        if (s == QLatin1String("S") || s == QLatin1String("SIM") || s == QLatin1String("1")) return true;
        // NÃO needs a UTF-16 literal, since QLatin1String would take the bytes of a UTF-8 source
        // as separate Latin-1 characters.
        if (s == QLatin1String("N") || s == QStringLiteral("NÃO") || s == QLatin1String("0")) return false;
        invalid(text, QStringLiteral("um valor lógico válido"));
    }
    }
    return text;
}

// An onSetText handler replaces parsing and storing altogether, so it must set the value itself if
// one is to be written.
void Field::setText(const QString& text) {
    if (m_def.onSetText)
        m_def.onSetText(*this, text);
    else
        setValue(parseText(text));
}

// Like the other layout setters below, changes the definition before notifying, so that grids read
// the new value. The notice is not sent while a batch is open.
Field& Field::setLabel(const QString& label) {
    m_def.label = label;
    m_dataset->notifyFieldLayout();
    return *this;
}

Field& Field::setDisplayWidth(int width) {
    m_def.displayWidth = width;
    m_dataset->notifyFieldLayout();
    return *this;
}

Field& Field::setAlignment(Qt::Alignment alignment) {
    m_def.alignment = alignment;
    m_dataset->notifyFieldLayout();
    return *this;
}

Field& Field::setVisible(bool visible) {
    m_def.visible = visible;
    m_dataset->notifyFieldLayout();
    return *this;
}
