#pragma once

#include <QString>

// The caption of a tax-situation code of the raw-coffee summary (1 to 12), "01 - …":
// as the printout gives it, or in the shorter form the document's summary grid shows
// (some words abbreviated to fit the column). Empty for any other code.
QString LegendaCodigoCafe(int codigo, bool curta);
