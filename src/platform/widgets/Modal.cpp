/*
 * Routes every executaModal call through one replaceable hook kept in a function-local static; an
 * empty hook falls back to exec().
 */
#include "Modal.h"

#include <QDialog>

namespace {
GanchoModal& gancho() {
    static GanchoModal g;
    return g;
}
} // namespace

int executaModal(QDialog& dialogo) {
    if (gancho()) return gancho()(dialogo);
    return dialogo.exec();
}

GanchoModal instalaGanchoModal(GanchoModal novo) {
    GanchoModal anterior = std::move(gancho());
    gancho() = std::move(novo);
    return anterior;
}
