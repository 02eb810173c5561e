/*
 * Opens and locks controls through one shared routine, which records the state in a dynamic
 * property on the widget itself, so no separate list of locked controls is kept.
 */
#include "AbreTrava.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace {
const char* const propriedade = "kovaTravado";

void defineEstado(QWidget* c, bool aberto) {
    if (!c) return;
    QPalette p = c->palette();
    // The control's own palette still holds the button colour after a lock, so the open colour
    // comes from the application's.
    const QPalette padrao = QApplication::palette(c);
    p.setColor(QPalette::Base, aberto ? padrao.color(QPalette::Base) : padrao.color(QPalette::Button));
    c->setPalette(p);
    if (auto* e = qobject_cast<QLineEdit*>(c))
        e->setReadOnly(!aberto);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(c))
        m->setReadOnly(!aberto);
    else if (auto* t = qobject_cast<QTextEdit*>(c))
        t->setReadOnly(!aberto);
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(c))
        s->setReadOnly(!aberto);
    else
        c->setEnabled(aberto);
    c->setFocusPolicy(aberto ? Qt::StrongFocus : Qt::ClickFocus);
    c->setProperty(propriedade, !aberto);
}
} // namespace

void abre(QWidget* controle) {
    defineEstado(controle, true);
}

void trava(QWidget* controle) {
    defineEstado(controle, false);
}

bool travado(const QWidget* controle) {
    // A control that never went through defineEstado has no such property, and the invalid
    // QVariant reads as false.
    return controle && controle->property(propriedade).toBool();
}
