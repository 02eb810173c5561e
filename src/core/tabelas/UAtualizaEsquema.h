#pragma once

#include <QString>

// Brings the tables of a database folder up to the current layout, in place,
// without losing rows. Each upgrade tests first and changes only what is missing;
// AdicionaCampoPadrao also fills the empty cells each time it is called (the start-up
// calls it only when that is needed, see below). Each returns false when a
// step failed (what it changed is rolled back); the start-up ignores the answer.
// "banco" is the database folder (its kova.db).

// The layout version written in PRAGMA user_version once the upgrades ran. A file
// of an older version gets its empty flags filled once more at the next start.
// 2: the index of the Regime Estimativa headers.
inline constexpr int VersaoEsquema = 2;

bool VerificaSitdia(const QString& banco);
bool AdicionaDiaTipo(const QString& banco);
bool AdicionaCnpjContribuinte(const QString& banco);
bool RecriaSitdia2(const QString& banco);
// Padrao is the default written into empty cells ("N"); surrounding double quotes,
// as older callers passed it, are ignored. It is always bound, never pasted in.
bool AdicionaCampoPadrao(const QString& banco, const QString& tabela, const QString& campo,
                         const QString& padrao, const QString& tipo);
bool AdicionaCampo(const QString& banco, const QString& tabela, const QString& campo, const QString& tipo);

// True when the table has the column (case-insensitive).
bool ExisteCampo(const QString& banco, const QString& tabela, const QString& campo);

// Runs every upgrade in the start-up's order on the folder's database. The default
// fills run only for a column just added or a file of an older layout version.
void AtualizaEsquemaInicio(const QString& banco);
