#pragma once

#include "Schema.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

// Control code (Código de Controle) of a document: the RIPEMD-256 digest, as 44
// characters of Base64, of the text of every field of the taxpayer's row and of the
// document's rows, read in a fixed table and key order from Database (the caller's
// own connection: the program's database or a staged copy of it). Columns are taken
// in the schema registry's order, so the same rows give the same code in any copy.
//
// Referencia is "MM/AAAA". On failure (unknown table, closed database, a reference
// that is not a month, a stored value its column cannot hold) ErroRegra is raised
// with the routine's code and a line break before the message ("[COM-ERR012]" DIA,
// "[COM-ERR013]" DS, "[COM-ERR014]" Produtor Rural) and Controle is left unchanged.
// Tables without rows for the document add nothing and are no failure.
void CalculaControleDIA(const QString& Inscricao, const QString& Referencia, const QSqlDatabase& Database,
                        QString& Controle);
void CalculaControleDS(const QString& Inscricao, const QString& Referencia, const QSqlDatabase& Database,
                       QString& Controle);
void CalculaControlePRural(const QString& Inscricao, const QString& Referencia, const QSqlDatabase& Database,
                           QString& Controle);

// The Windows-1252 bytes one field contributes to the hashed text: nothing for NULL;
// text right-trimmed of blanks; a memo whole; integers in decimal; amounts in the
// 15-significant-digit general format with a decimal comma ("1500", "0,5", "1E-7");
// dates "dd/mm/yyyy"; date-times "dd/mm/yyyy hh:mm:ss" (the time left out at
// midnight); logicals "TRUE"/"FALSE". Only the letters a to z are then raised to
// upper case; accented letters stay as they are. A stored value the column's type
// cannot hold raises ErroRegra.
QByteArray TextoCampoControle(const QVariant& Valor, ColumnType Tipo);
