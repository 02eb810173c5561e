#pragma once

#include <QString>

// Brings the tables of a database folder up to the current layout, in place,
// without losing rows. Each upgrade tests first and changes only what is missing,
// except the default-value fill, which runs every time. Each returns false when a
// step failed (what it changed is rolled back); the start-up ignores the answer.
// "banco" is the database folder (its kova.db).

// The layout version written in PRAGMA user_version once the upgrades ran.
inline constexpr int VersaoEsquema = 1;

bool VerificaSitdia(const QString& banco);
bool AdicionaDiaTipo(const QString& banco);
bool AdicionaCnpjContribuinte(const QString& banco);
bool RecriaSitdia2(const QString& banco);
// Padrao is the default written into empty cells ("N"); surrounding double quotes,
// as older callers passed it, are ignored. It is always bound, never pasted in.
bool AdicionaCampoPadrao(const QString& banco, const QString& tabela, const QString& campo, const QString& padrao,
                         const QString& tipo);
bool AdicionaCampo(const QString& banco, const QString& tabela, const QString& campo, const QString& tipo);

// True when the table has the column (case-insensitive).
bool ExisteCampo(const QString& banco, const QString& tabela, const QString& campo);

// Runs every upgrade in the start-up's order on the folder's database.
void AtualizaEsquemaInicio(const QString& banco);
