#pragma once

#include <QString>

// The activity letter of the taxpayer whose document was last opened through the
// taxpayer list: "C" commerce or services, "I" industry, "E" electric energy. The
// editor and the validation compare it with "E".
extern QString AtividadePrincipal;
