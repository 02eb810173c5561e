/*
 * Gives the current time as a base, either the system clock or a fixed instant, plus one shared
 * offset in milliseconds.
 */
#include "Relogio.h"

namespace {
qint64 deslocamentoMs = 0;
QDateTime fixo;
} // namespace

QDateTime Relogio::agora() {
    if (fixo.isValid()) return fixo.addMSecs(deslocamentoMs);
    return QDateTime::currentDateTime().addMSecs(deslocamentoMs);
}

QDate Relogio::hoje() {
    return agora().date();
}

void Relogio::ajusta(const QDateTime& dataHora) {
    const QDateTime base = fixo.isValid() ? fixo : QDateTime::currentDateTime();
    // Fixed at 10:00 and adjusted to 12:00, the offset becomes 7200000.
    deslocamentoMs = base.msecsTo(dataHora);
}

void Relogio::fixa(const QDateTime& dataHora) {
    fixo = dataHora;
    deslocamentoMs = 0;
}

void Relogio::restaura() {
    fixo = QDateTime();
    deslocamentoMs = 0;
}
