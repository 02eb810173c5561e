#pragma once

class QWidget;

// "Opening" an editor control gives it the window colour, makes it editable and
// puts it back in the tab order; "locking" gives it the button-face colour, makes it
// read-only and takes it out of the tab order (it can still be clicked to copy).
// Line edits, memos and spin boxes become read-only; other controls are disabled.
void abre(QWidget* controle);
void trava(QWidget* controle);
// True when the control was locked by trava.
bool travado(const QWidget* controle);
