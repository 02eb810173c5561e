#pragma once

#include "EditMask.h"

#include <QLineEdit>

// A line edit with an edit mask in the program's classic syntax
// ("999.999.99-9;0;*", "!99/9999;1;_", "99.999.999/9999-99"). Without a mask it is
// a plain line edit. Text typed into it must be encodable in Windows-1252.
class MaskedEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit MaskedEdit(QWidget* parent = nullptr);
    explicit MaskedEdit(const QString& classicMask, QWidget* parent = nullptr);

    void setEditMask(const QString& classicMask);
    const EditMask& editMask() const { return m_mask; }

    // The text with its literals and a blank at each unfilled position: an empty
    // registration edit reads "   .   .  - ". Without a mask, the text.
    QString textoMascara() const;
    // The inverse: places a text shaped like the mask (blanks where nothing is
    // typed) position by position. Without a mask, sets the text.
    void defineTextoMascara(const QString& texto);
    // True when no input position is filled (always false without a mask when the
    // text is not empty).
    bool vazio() const;
    // The value the mask stores: without literals unless the mask keeps them; empty
    // when nothing is filled.
    QString valor() const;
    // Shows a stored value (as the mask stores it).
    void defineValor(const QString& valor);

protected:
    // Entered by Tab, an edit with a mask puts the cursor on its first blank
    // position after what is filled (the first input position when empty), so
    // nothing typed next falls off the end of the mask. A plain click does the same
    // when it falls in the blanks after what is filled, whether or not the edit had
    // the focus; a click on or before the last filled position puts the cursor
    // there. What selects text (a double or triple click, Shift+click, a drag) keeps
    // the selection the line edit gives, so typing replaces it.
    void focusInEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The position after the last filled input position (0 when none is filled).
    int fimDoPreenchido() const;
    void vaiParaPrimeiraLacuna();

    EditMask m_mask;
    // The left button went down without Shift: its release may move the cursor.
    bool m_cliqueSimples = false;
};
