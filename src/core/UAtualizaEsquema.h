#pragma once

#include <QString>

// Brings the tables of the data folder's database up to the current layout. Runs at
// every start-up after the database opens; a failing step does not stop the start.
void AtualizaEsquemaInicio(const QString& banco);
