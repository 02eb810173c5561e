#pragma once

// The data the benchmarks fill their databases with (the line codes of the summary of
// operations are the tests' own: LinhasResumoOperacoes2004, DadosTeste.h).

#include "DadosTeste.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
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

// How the tables the backup takes are filled (preencheTabelasDaCopia).
struct PreenchimentoCopia {
    QStringList inscricoes; // the taxpayers
    int meses = 12;         // months 1 to `meses` of 2010
    int linhasResumo = 8;   // summary lines (SITDIA2) per document
    // Every document header (SITDIA) a Regime Normal document: DIATIPO and STTIPO 0.
    bool regimeNormal = false;
    QStringList vazias; // tables left empty
};

// Fills in `db`, in one unit of work, every table of the catalogue that the backup
// takes: a table keyed by taxpayer and month gets one row per document (the summary
// `linhasResumo`), one keyed by taxpayer one row each, one keyed by month one row per
// month, and a shared one a row per taxpayer. Values come from valorDeExemplo; the
// reference month is "MM/2010", or "2010MM" where the table stores it so.
void preencheTabelasDaCopia(QSqlDatabase db, const PreenchimentoCopia& p);

} // namespace bancada
