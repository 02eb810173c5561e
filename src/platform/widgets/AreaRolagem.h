#pragma once

#include <QScrollArea>

// A scroll area round a page of controls, for a page that may need more room than
// its window gives. It is never a stop of its own: a click in its empty space or a
// Tab leaves the keyboard where it was, in the page's controls. Whatever control of
// the page takes the keyboard (Tab, Shift+Tab, a click, the program) is scrolled
// into view whole, as far as it fits: a field cut at the edge would hide what is
// typed into it.
class AreaRolagem : public QScrollArea {
public:
    explicit AreaRolagem(QWidget* parent = nullptr);

private:
    // Scrolls the page so that the control (one of its own) shows whole; one larger
    // than the view is only brought into it.
    void mostraInteiro(const QWidget& controle);
};
