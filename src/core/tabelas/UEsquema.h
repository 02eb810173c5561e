#pragma once

#include "Schema.h"

// The year and month "AAAAMM" of a "MM/AAAA" reference in SQL. A query that repeats
// it word for word on SITDIA's Regime Estimativa headers (DIATIPO = 1) is served by
// the index that stores it, so the start-up purge reads only what it deletes.
inline constexpr const char* SqlAnoMesReferencia = "substr(DTREF, 4, 4) || substr(DTREF, 1, 2)";
// The other way round: "MM/AAAA" of a DTREF written "AAAAMM" (the Regime Estimativa
// headers).
inline constexpr const char* SqlReferenciaAnoMes = "substr(DTREF, 5, 2) || '/' || substr(DTREF, 1, 4)";

// Every table of the data model, in column order, with keys and named indexes:
// the single source for CREATE TABLE, the column order that the control code
// hashes, the empty-to-NULL rule and the table catalogue.
QList<TableDef> TabelasKova();

// Fills the schema registry with TabelasKova(); called once at start-up.
void RegistraEsquema();
