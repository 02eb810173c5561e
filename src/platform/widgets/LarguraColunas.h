#pragma once

class QFont;
class QTableView;
class QTableWidget;

// The width a table's cell needs to show a text of the given width whole: the text,
// the style's margins on both sides and the grid line.
int LarguraCelula(const QTableView& tabela, int larguraTexto);

// Widens the columns of a text table whose texts would be cut: each column keeps at
// least the width it has and takes what its widest text needs in the given font
// (cells spanning columns are left out); a table of fixed size grows with them.
void AlargaColunasAoTexto(QTableWidget& tabela, const QFont& fonte);
