#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// What the tests and the benchmarks both build their data from. Nothing of the test
// framework is here, so that a benchmark uses it without the tests' services.

// The line codes of the summary of operations from 2004 on, in line order: entries
// within the state (13 lines, 1100..1900), from other states (12), from abroad (9),
// then exits to the state (13, 5100..5900), to other states (12) and abroad (9).
QStringList LinhasResumoOperacoes2004();

// Inserts one row into a table of any open database (columns not given stay NULL).
void insereLinhaTeste(QSqlDatabase db, const QString& tabela, const QVariantMap& valores);
