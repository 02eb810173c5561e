/*
 * reject() and closeEvent() ask ocupado() first, then either report the refusal or hand over to
 * QDialog.
 */
#include "DialogoOcupado.h"

#include <QCloseEvent>

void DialogoOcupado::reject() {
    if (ocupado()) {
        fechamentoRecusado();
        return;
    }
    QDialog::reject();
}

void DialogoOcupado::closeEvent(QCloseEvent* e) {
    if (ocupado()) {
        fechamentoRecusado();
        e->ignore();
        return;
    }
    QDialog::closeEvent(e);
}
