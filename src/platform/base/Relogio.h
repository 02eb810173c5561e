#pragma once

#include <QDate>
#include <QDateTime>

// Today and now for the whole program. The date confirmation shifts the program's
// notion of time for the rest of the run; the system clock itself is never changed.
class Relogio {
public:
    static QDateTime agora();
    static QDate hoje();
    // Shifts "now" so that it reads dataHora from this moment on.
    static void ajusta(const QDateTime& dataHora);
    // Tests: a fixed instant (an invalid value returns to the real clock).
    static void fixa(const QDateTime& dataHora);
    static void restaura();
};
