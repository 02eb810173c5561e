/*
 * Parses a classic mask once, in the constructor, into a list of positions and the equivalent Qt
 * input mask. The other methods walk that list: format() goes from stored value to masked text and
 * fieldText() goes back. Masked text is matched by index, one character per position, so both
 * directions depend on blanks being kept as spaces. A mask without positions leaves values
 * unchanged.
 */
#include "EditMask.h"

namespace {
bool isInputChar(QChar c) {
    switch (c.unicode()) {
    case '0':
    case '9':
    case '#':
    case 'L':
    case 'l':
    case 'A':
    case 'a':
    case 'C':
    case 'c':
        return true;
    default:
        return false;
    }
}

// Qt gives the two digit characters the opposite meaning, 9 required and 0 optional, so they swap
// here. "999.999" becomes "000.000".
QChar qtInputChar(QChar c) {
    switch (c.unicode()) {
    case '0':
        return QLatin1Char('9'); // required digit
    case '9':
        return QLatin1Char('0'); // optional digit
    case 'L':
        return QLatin1Char('A');
    case 'l':
        return QLatin1Char('a');
    case 'A':
        return QLatin1Char('N');
    case 'a':
        return QLatin1Char('n');
    case 'C':
        return QLatin1Char('X');
    case 'c':
        return QLatin1Char('x');
    default:
        return c; // '#'
    }
}

// Characters that QLineEdit would read as mask syntax; as literals they need a backslash in the Qt
// mask.
bool qtSpecial(QChar c) {
    static const QString special = QStringLiteral("AaNnXx90Dd#HhBb><!;[]{}\\");
    return special.contains(c);
}

bool isBlankChar(QChar c, QChar blank) {
    return c == QLatin1Char(' ') || c == blank;
}
} // namespace

EditMask::EditMask(const QString& classic) : m_classic(classic) {
    if (classic.isEmpty()) return; // most fields have none
    // Split into mask, save flag and blank at the unescaped semicolons.
    QStringList parts;
    QString current;
    for (int i = 0; i < classic.size(); ++i) {
        const QChar c = classic[i];
        // The backslash stays in the part, because the second pass below needs it to recognise the
        // literal. An escaped semicolon therefore never splits.
        if (c == QLatin1Char('\\') && i + 1 < classic.size()) {
            current += c;
            current += classic[++i];
        } else if (c == QLatin1Char(';') && parts.size() < 2) {
            parts << current;
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current;
    const QString mask = parts.value(0);
    // Only "0" turns literal saving off; an empty or different second part leaves it on.
    if (parts.size() > 1) m_saveLiterals = parts[1].trimmed() != QLatin1String("0");
    // Not trimmed, unlike the flag: a single space is a valid blank character.
    if (parts.size() > 2 && !parts[2].isEmpty()) m_blank = parts[2][0];

    QString qt;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == QLatin1Char('!')) {
            m_leadingBlanks = true;
        } else if (c == QLatin1Char('<') && i + 1 < mask.size() && mask[i + 1] == QLatin1Char('>')) {
            // The pair must be tested before the single signs below, or "<>" would become two case
            // switches. Qt writes "case off" as "!".
            qt += QLatin1Char('!');
            ++i;
        } else if (c == QLatin1Char('>') || c == QLatin1Char('<')) {
            qt += c;
        } else if (c == QLatin1Char('\\')) {
            if (i + 1 >= mask.size()) break;
            const QChar lit = mask[++i];
            m_positions.push_back({lit, true});
            if (qtSpecial(lit)) qt += QLatin1Char('\\');
            qt += lit;
        } else if (isInputChar(c)) {
            m_positions.push_back({c, false});
            qt += qtInputChar(c);
        } else {
            m_positions.push_back({c, true});
            if (qtSpecial(c)) qt += QLatin1Char('\\');
            qt += c;
        }
    }
    // A mask made only of case signs has no positions and leaves the input mask empty.
    if (!m_positions.isEmpty()) m_inputMask = qt + QLatin1Char(';') + m_blank;
}

int EditMask::inputPositions() const {
    int n = 0;
    for (const auto& p : m_positions)
        if (!p.literal) ++n;
    return n;
}

QString EditMask::blankText() const {
    QString r;
    r.reserve(m_positions.size());
    for (const auto& p : m_positions)
        r += p.literal ? p.ch : QLatin1Char(' ');
    return r;
}

QString EditMask::format(const QString& value) const {
    if (m_positions.isEmpty()) return value;
    QString r;
    r.reserve(m_positions.size());
    if (m_saveLiterals) {
        // The stored value already holds the literals, position by position.
        for (int i = 0; i < m_positions.size(); ++i) {
            const auto& p = m_positions[i];
            if (p.literal)
                r += p.ch;
            else
                r += i < value.size() ? value[i] : QLatin1Char(' ');
        }
        return r;
    }
    // Here the value has no literals, so k advances only at input positions: "123456789" in
    // "999.999.99-9" gives "123.456.78-9".
    int k = 0;
    for (const auto& p : m_positions) {
        if (p.literal)
            r += p.ch;
        else
            r += k < value.size() ? value[k++] : QLatin1Char(' ');
    }
    return r;
}

bool EditMask::isBlank(const QString& text) const {
    for (int i = 0; i < m_positions.size(); ++i) {
        // Literals do not count as filled, and positions past the end of a short text count as
        // blank.
        if (m_positions[i].literal) continue;
        if (i < text.size() && !isBlankChar(text[i], m_blank)) return false;
    }
    return true;
}

QString EditMask::fieldText(const QString& text) const {
    if (m_positions.isEmpty()) return text;
    if (isBlank(text)) return QString();
    QString r;
    for (int i = 0; i < m_positions.size(); ++i) {
        const auto& p = m_positions[i];
        QChar c = i < text.size() ? text[i] : QLatin1Char(' ');
        if (p.literal) {
            if (m_saveLiterals) r += p.ch;
            continue;
        }
        // A blank is stored as a space rather than dropped, so format() can put the characters
        // after it back in their own positions.
        if (c == m_blank) c = QLatin1Char(' ');
        r += c;
    }
    return r;
}
