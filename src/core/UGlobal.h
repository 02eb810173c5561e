#pragma once

#include <QString>

// The activity letter of the taxpayer whose document was last opened through the
// taxpayer list: "C" commerce or services, "I" industry, "E" electric energy. The
// editor and the validation compare it with "E".
extern QString AtividadePrincipal;

// The application's title, the one a running copy is known by; message boxes that
// carry no caption of their own are titled with it.
inline QString TituloAplicacao() {
    return QStringLiteral("KOVA.");
}
