#pragma once

#include <QString>

// What the data layer keeps for a connection goes before the connection closes or is
// opened again under the same name: each part forgets its own, and Banco calls them all.
void esqueceUnidades(const QString& conexao);   // units of work and their savepoints
void esquecePreparados(const QString& conexao); // kept statements
void esqueceRepetidas();                        // the kept results of repeated reads
