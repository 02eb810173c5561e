#pragma once

#include <QString>
#include <QVariant>

// The activity letter of the taxpayer whose document was last opened through the
// taxpayer list: "C" commerce or services, "I" industry, "E" electric energy. The
// editor and the validation compare it with "E".
extern QString AtividadePrincipal;

// The activity letter of a taxpayer's activity code (SITCONTR.CDATV): empty or 0
// "C", 1 "I", 2 "E"; any other code has no letter (empty text), so no other
// taxpayer's letter is ever kept in its place.
QString AtividadeDoCodigo(const QVariant& CDATV);

// The application's title, the one a running copy is known by; message boxes that
// carry no caption of their own are titled with it.
inline QString TituloAplicacao() {
    return QStringLiteral("KOVA.");
}
