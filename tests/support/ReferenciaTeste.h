#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Reference rows that many tests need, built here rather than read from data/seed so
// that no test depends on the shipped files. Single rows go through insereLinhaTeste
// (AmbienteTeste.h).

// The line codes of the summary of operations from 2004 on, in line order: entries
// within the state (13 lines, 1100..1900), from other states (12), from abroad (9),
// then exits to the state (13, 5100..5900), to other states (12) and abroad (9).
QStringList LinhasResumoOperacoes2004();

// Inserts into DEFSCFOP one group row (TPCFOP "1") per line of LinhasResumoOperacoes2004,
// valid from dtInicial ("YYYY-MM-DD") to dtFinal (empty: open), with CDCFOP_A "x.yyy",
// CDCFOP_I and IDSITDIA2 the line code and DSCFOP "x.yyy Linha de teste".
void insereGruposCFOP2004(QSqlDatabase db, const QString& dtInicial = QStringLiteral("2004-01-01"),
                          const QString& dtFinal = QString());

// What opening a document of the reference ("MM/AAAA", from 2004) needs: the VRTE of
// its month and the line groups of the 2004 era (added once per database).
void insereReferenciasAbertura(QSqlDatabase db, const QString& referencia, double vrte = 2.0);
