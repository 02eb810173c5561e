#pragma once

class QFont;
class QLineEdit;
class QString;
class QTableView;
class QTableWidget;

// The width a table's cell needs to show a text of the given width whole: the text,
// the style's margins on both sides and the grid line.
int LarguraCelula(const QTableView& tabela, int larguraTexto);

// Widens the columns of a text table whose texts would be cut: each column keeps at
// least the width it has and takes what its widest text needs in the given font
// (cells spanning columns are left out); a table of fixed size grows with them.
void AlargaColunasAoTexto(QTableWidget& tabela, const QFont& fonte);

// The width a line edit needs to show a text whole, in its font, inside its frame
// and margins (as the edit lays its text out).
int LarguraEdit(const QLineEdit& edit, const QString& texto);

// Keeps a line edit at least as wide as a text needs: the layout it is in can then
// not make it narrower, nor its window smaller than that asks. A value shown right-
// aligned in a narrower edit loses its first digits.
void AlargaEditAoTexto(QLineEdit& edit, const QString& texto);

// The widest amount an amount field of a document shows ("-9.999.999.999,99"), and
// the widest date ("00/00/0000"), in the digits of the program's number format.
QString TextoValorMaisLargo();
QString TextoDataMaisLarga();
