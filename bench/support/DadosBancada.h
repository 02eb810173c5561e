#pragma once

// The data the benchmarks fill their databases with (the line codes of the summary of
// operations are the tests' own: LinhasResumoOperacoes2004, DadosTeste.h).

#include "DadosTeste.h"

#include <QString>
#include <QVariant>

struct ColumnDef;

namespace bancada {

// The state registration of taxpayer i (0 to 99,999): "080.iii.dd-0", i / 100 and
// i % 100 with leading zeros.
QString inscricao(int i);
// The state registration of taxpayer i (0 to 999) in the 081 series: "081.iii.00-0".
QString inscricao081(int i);

// A value of column c for the j-th row: the number j as text (cut to the column's
// size), 1234,56 + j, j, a day of January 2010, a fixed date and time, a two-line
// memo, or true.
QVariant valorDeExemplo(const ColumnDef& c, int j);

} // namespace bancada
