#pragma once

#include "UKOVAUtils.h"

#include <QString>

class TF_Prog;

// Rebuilding the indexes of the catalogue's tables and packing the database.

// For each catalogue row of Modo (1 delivery, 2 backup, any other value every row),
// in order: with RecriaIndices its named indexes are dropped, created again from the
// table registry and rebuilt; a table that cannot be reached (missing, or the
// database busy with another program) is reported "Tabela X está em uso." when Avisa
// and skipped. With Compacta the database is packed at the end. Progresso is called
// with Valor once per row of the mode. False when any table was skipped; never throws
// for a database error.
bool ReorganizaTabelas(const QString& Pasta, bool RecriaIndices, bool Compacta, bool Avisa, int Modo,
                       const TPassoProgresso& Progresso = {}, int Valor = 0);

// Drops every named index of the folder's database, also those of tables outside
// the catalogue (they are not created again).
void ApagaIndices(const QString& Pasta);

// Rebuilds the data folder: every index dropped, the catalogue's created again,
// every table packed, F_Prog advancing once per catalogue row.
void ReindexaTabelas();

// The menu command: closes the open document (stops if it stays open), shows the
// progress window counting the catalogue's tables and rebuilds the data folder.
// Called again while it runs (the events run at every step), it raises Abortar.
void ReorganizaIndices();

// The progress window of the rebuild; created at the first use and kept.
extern TF_Prog* F_Prog;
