#include "MaskedEdit.h"

#include "Cp1252.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QValidator>

namespace {
// Refuses text with characters that Windows-1252 cannot hold; with an input mask
// the mask itself decides.
class ValidadorCp1252 : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override {
        return Cp1252::canEncode(input) ? Acceptable : Invalid;
    }
};
} // namespace

MaskedEdit::MaskedEdit(QWidget* parent) : QLineEdit(parent) {
    setValidator(new ValidadorCp1252(this));
}

MaskedEdit::MaskedEdit(const QString& classicMask, QWidget* parent) : MaskedEdit(parent) {
    setEditMask(classicMask);
}

void MaskedEdit::setEditMask(const QString& classicMask) {
    m_mask = EditMask(classicMask);
    setInputMask(m_mask.inputMask());
}

QString MaskedEdit::textoMascara() const {
    if (m_mask.isEmpty()) return text();
    QString t = displayText();
    const QChar blank = m_mask.blank();
    for (int i = 0; i < t.size() && i < m_mask.length(); ++i)
        if (!m_mask.isLiteral(i) && t[i] == blank) t[i] = QLatin1Char(' ');
    if (t.size() < m_mask.length()) t = t.leftJustified(m_mask.length(), QLatin1Char(' '));
    return t;
}

void MaskedEdit::defineTextoMascara(const QString& texto) {
    if (m_mask.isEmpty()) {
        setText(texto);
        return;
    }
    // The line edit skips a character that does not fit a position and moves the
    // next one into it; the blank character keeps every position where it is.
    QString t = texto.left(m_mask.length());
    const QChar blank = m_mask.blank();
    for (int i = 0; i < t.size(); ++i)
        if (!m_mask.isLiteral(i) && t[i] == QLatin1Char(' ')) t[i] = blank;
    setText(t);
}

bool MaskedEdit::vazio() const {
    if (m_mask.isEmpty()) return text().isEmpty();
    return m_mask.isBlank(textoMascara());
}

QString MaskedEdit::valor() const {
    if (m_mask.isEmpty()) return text();
    return m_mask.fieldText(textoMascara());
}

void MaskedEdit::defineValor(const QString& valor) {
    if (m_mask.isEmpty()) {
        setText(valor);
        return;
    }
    defineTextoMascara(valor.isEmpty() ? m_mask.blankText() : m_mask.format(valor));
}

int MaskedEdit::fimDoPreenchido() const {
    if (m_mask.isEmpty()) return 0;
    const QString t = textoMascara();
    const QChar blank = m_mask.blank();
    int fim = 0;
    for (int i = 0; i < m_mask.length() && i < t.size(); ++i)
        if (!m_mask.isLiteral(i) && t[i] != QLatin1Char(' ') && t[i] != blank) fim = i + 1;
    return fim;
}

void MaskedEdit::vaiParaPrimeiraLacuna() {
    if (m_mask.isEmpty()) return;
    for (int i = fimDoPreenchido(); i < m_mask.length(); ++i)
        if (!m_mask.isLiteral(i)) {
            setCursorPosition(i);
            return;
        }
    // Filled to its last position: the cursor stays where the user put it.
}

void MaskedEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
    case Qt::MouseFocusReason:
        // A click that gave the focus is delivered next and places the cursor again
        // (mouseReleaseEvent).
        vaiParaPrimeiraLacuna();
        break;
    default:
        break;
    }
}

void MaskedEdit::mousePressEvent(QMouseEvent* event) {
    m_cliqueSimples = event->button() == Qt::LeftButton && !(event->modifiers() & Qt::ShiftModifier);
    QLineEdit::mousePressEvent(event);
}

void MaskedEdit::mouseReleaseEvent(QMouseEvent* event) {
    QLineEdit::mouseReleaseEvent(event);
    // Decided when the button comes up, once the line edit has done what the press
    // asked: a third click has selected everything, a drag has selected what it
    // crossed, a double click a word; that selection is what typing replaces and is
    // kept. Only a plain click that selects nothing and falls in the blanks after
    // what is filled goes to the first blank, whether the click gave the focus or the
    // edit had it already, so that nothing typed next leaves a gap or falls off the
    // end of the mask. A click on or before the last filled position leaves the
    // cursor where it fell, to correct what is there.
    const bool simples = m_cliqueSimples && event->button() == Qt::LeftButton;
    m_cliqueSimples = false;
    if (m_mask.isEmpty() || !simples || hasSelectedText()) return;
    if (cursorPosition() > fimDoPreenchido()) vaiParaPrimeiraLacuna();
}
