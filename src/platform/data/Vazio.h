#pragma once

#include <QString>
#include <QVariant>

class Dataset;
class Field;

// What "empty" means for a stored value, in one place.
//
// The program stores empty text as NULL (Field::setValue trims and turns '' into
// NULL), so the rows it writes hold no '' and no text of blanks; rows written by
// other programs may. VazioOuBranco is the rule for "is it filled in": NULL, '' and
// text of blanks are alike. Nulo asks only whether the row holds NULL, for the checks
// that have always asked just that; on rows the program wrote the two agree.
//
//   value                       Nulo   VazioOuBranco
//   NULL                        yes    yes
//   '' (emptyAsBlank field)     yes    yes
//   '' (any other field)        no     yes
//   "   "                       no     yes
//   0, a date                   no     no

// NULL, or text that is blank (only white space). Numbers and dates are never blank.
bool VazioOuBranco(const QVariant& Valor);
// The field is NULL, or it shows nothing but blanks (asString()): text of blanks, or a
// date that does not read.
bool VazioOuBranco(const Field& Campo);
// The field holds NULL ('' too when it is marked emptyAsBlank).
bool Nulo(const Field& Campo);

// A stored or read value as text; NULL reads as the null QString.
QString TextoDe(const QVariant& Valor);
// The field's stored value as text (a date as "AAAA-MM-DD"), not as it shows.
QString TextoGuardado(const Field& Campo);

// The value of the current row of a sum query; 0 when the query gave no row (an empty
// sum, NULL, reads 0 too).
double ValorOuZero(const Dataset& Consulta, const QString& Campo);
