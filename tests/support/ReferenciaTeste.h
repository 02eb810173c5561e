#pragma once

#include "DadosTeste.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// Reference rows that many tests need, built here rather than read from data/seed so
// that no test depends on the shipped files. Single rows go through insereLinhaTeste
// (DadosTeste.h).

// Inserts into DEFSCFOP one group row (TPCFOP "1") per line of LinhasResumoOperacoes2004,
// valid from dtInicial ("YYYY-MM-DD") to dtFinal (empty: open), with CDCFOP_A "x.yyy",
// CDCFOP_I and IDSITDIA2 the line code and DSCFOP "x.yyy Linha de teste".
void insereGruposCFOP2004(QSqlDatabase db, const QString& dtInicial = QStringLiteral("2004-01-01"),
                          const QString& dtFinal = QString());

// What opening a document of the reference ("MM/AAAA", from 2004) needs: the VRTE of
// its month and the line groups of the 2004 era (added once per database).
void insereReferenciasAbertura(QSqlDatabase db, const QString& referencia, double vrte = 2.0);
