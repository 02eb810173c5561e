#pragma once

#include <QString>
#include <QVector>

// An edit mask kept in the program's classic syntax ("999.999.99-9;0;*",
// "!99/9999;1;_", "!\(999\)9999-9999;0; ") and translated once to the form
// QLineEdit::inputMask understands. It also converts between a stored value and
// the text shown in a masked edit.
//
// Classic mask characters: 0 digit required, 9 digit optional, # digit or sign
// optional, L/l letter required/optional, A/a letter or digit required/optional,
// C/c any character required/optional, > upper case, < lower case, <> case off,
// \ next character is a literal, ! leading blanks; every other character is a
// literal. The optional second part says whether literals are stored (1, the
// default) or not (0); the optional third part is the blank character.
class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString& classic);

    bool isEmpty() const { return m_positions.isEmpty(); }
    const QString& classic() const { return m_classic; }
    // The same mask for QLineEdit::inputMask ("000.000.00-0;*").
    const QString& inputMask() const { return m_inputMask; }
    bool savesLiterals() const { return m_saveLiterals; }
    QChar blank() const { return m_blank; }
    bool leadingBlanks() const { return m_leadingBlanks; }

    // Number of character positions of the masked text.
    int length() const { return int(m_positions.size()); }
    bool isLiteral(int position) const { return m_positions[position].literal; }
    int inputPositions() const;

    // The text of an empty edit: a blank at every input position, literals kept
    // ("   .   .  - ").
    QString blankText() const;
    // A stored value as masked text: literals in place, a blank (space) at each
    // position the value does not fill.
    QString format(const QString& value) const;
    // The value a masked text stores: without literals unless the mask saves them;
    // empty when no input position is filled.
    QString fieldText(const QString& text) const;
    // True when no input position of the text is filled.
    bool isBlank(const QString& text) const;

private:
    struct Position {
        QChar ch; // the literal, or the classic input character
        bool literal = false;
    };
    QString m_classic;
    QString m_inputMask;
    QVector<Position> m_positions;
    bool m_saveLiterals = true;
    bool m_leadingBlanks = false;
    QChar m_blank = QLatin1Char('_');
};
