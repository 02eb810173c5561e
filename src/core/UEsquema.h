#pragma once

#include "Schema.h"

// Every table of the data model, in column order, with keys and named indexes:
// the single source for CREATE TABLE, the column order that the control code
// hashes, the empty-to-NULL rule and the table catalogue.
QList<TableDef> TabelasKova();

// Fills the schema registry with TabelasKova(); called once at start-up.
void RegistraEsquema();
