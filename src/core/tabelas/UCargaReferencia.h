#pragma once

#include <QMap>
#include <QSqlDatabase>
#include <QString>

// Reference rows shipped with the program: one CSV file per table in the seed folder,
// named after the table ("MUNICIP.csv"), UTF-8, comma-separated, fields with commas or
// quotes written between double quotes (a quote inside doubled). Lines starting with
// "#" are comments; the first other line names the columns (any of the table's, in any
// order; the key columns are required). Empty fields are NULL; numbers use a point for
// decimals; dates are "YYYY-MM-DD", date-times "YYYY-MM-DD HH:MM:SS"; logicals 0 or 1.

// The seed folder: "data/seed" beside the executable, in its share folder, or in the
// source tree of a development build. Empty when none of them exists.
QString PastaSeed();

// Loads every seed file of pastaSeed into its table of db when that table is still
// empty, all in one transaction; a table that already has rows is left alone, and its
// file is not read. Returns the number of rows loaded per table (tables left alone are
// absent). A file named after no table fails. A file that is read and does not fit its
// table (unknown column, wrong number of fields, a bad number, date or logical, text
// longer than its column, an empty or repeated key) fails with an ErroRegra naming
// the file and the line, and nothing at all is loaded.
QMap<QString, int> CarregaTabelasReferencia(QSqlDatabase db, const QString& pastaSeed);
