/*
 * Listens to the application's focus changes and moves each scroll bar just far enough to show the
 * page's newly focused control.
 */
#include "AreaRolagem.h"

#include <QApplication>
#include <QScrollBar>

namespace {
// Moves one bar so that the span [inicio, fim] of the page shows in the view.
void mostraTrecho(QScrollBar& barra, int inicio, int fim, int vista) {
    const int visivel = barra.value();
    if (fim - inicio + 1 > vista) {
        // A span larger than the view moves only when wholly outside it, so focusing a partly
        // visible one causes no jump.
        if (fim < visivel || inicio >= visivel + vista) barra.setValue(inicio);
    } else if (inicio < visivel) {
        barra.setValue(inicio);
    } else if (fim >= visivel + vista) {
        // The ends are inclusive: fim 250 in a view of 100 gives 151, showing 151 to 250.
        barra.setValue(fim - vista + 1);
    }
}
} // namespace

AreaRolagem::AreaRolagem(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setFocusPolicy(Qt::NoFocus);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) {
        // The signal covers every window, and agora is null when no widget has the focus.
        if (agora && widget() && widget()->isAncestorOf(agora)) mostraInteiro(*agora);
    });
}

void AreaRolagem::mostraInteiro(const QWidget& controle) {
    QWidget* pagina = widget();
    if (!pagina || !pagina->isAncestorOf(&controle)) return;
    const QRect r(controle.mapTo(pagina, QPoint(0, 0)), controle.size());
    mostraTrecho(*horizontalScrollBar(), r.left(), r.right(), viewport()->width());
    mostraTrecho(*verticalScrollBar(), r.top(), r.bottom(), viewport()->height());
}
