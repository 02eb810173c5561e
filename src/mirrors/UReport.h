#pragma once

#include <QString>
#include <QStringList>
#include <functional>

class Canvas;
class Dataset;
class Impressora;

// Printing in character cells instead of on the page grid: a column and a line are
// counted in cells of the canvas's current font. A cell is as wide as a tenth of
// "XXXXXXXXXX" (truncated) and as high as that text plus 3 pixels.
// The whole number a text holds; any other text raises ErroRegra, which stops the job.
int InteiroDoTexto(const QString& texto);
int LarguraCaractere(const Canvas& canvas);
int AlturaLinha(const Canvas& canvas);

// Prints Linhas from column ColunaInicial on line Linha, one item per cell. An item
// "$w1;w2;..." sets the column widths in cells for the items after it: a row then
// holds as many items as widths, item j starting at ColunaInicial plus the widths
// before it. Without widths every item is a line of its own. Leaves Linha on the
// line after the last completed row; a piece that is no whole number raises
// ErroRegra. Sets no font.
void ImprimeLinhas(Canvas& canvas, int ColunaInicial, const QStringList& Linhas, int& Linha);

// What a page break needs: the job that gets the pages, the canvas the header lines
// go on (in the form ImprimeLinhas prints) and the last line a page may hold.
struct TContextoQuebraPagina {
    ::Impressora* Impressora = nullptr;
    ::Canvas* Canvas = nullptr;
    QStringList Cabecalho;
    int LinhasPorPagina = 65;
};

// Called before every line a table prints: may start a new page and move Linha.
using TQuebraPagina = void (*)(const TContextoQuebraPagina& Contexto, int& Linha);

// Prints Fonte as a boxed table of the fields named in Campos ("A;B"; a field that
// is not visible gets no column), each column as wide as the larger of the field's
// label and display width plus 2 cells, measured in bold. An optional title line,
// then the header row in bold, then the rows in plain (their display texts), or one
// box "Não há registros." when there are none. A text wider than its cell is broken
// at blanks over as many lines as it needs, and its row grows to them: the page
// break is asked for the row's last line, so a row is never split across pages. With FonteDetalhe, every row
// is followed by a table of the fields CamposDetalhe of that dataset, two cells further in; AcompanhaDetalhe,
// when given, reads the detail again for the master's current row before it is printed. Quebra is called with
// Contexto before every line when Contexto is given. Leaves Fonte on its first row and Linha after the table.
// An unknown field name raises ErroInterno.
void ImprimeTabela(Canvas& canvas, int ColunaInicial, const QString& Titulo, Dataset& Fonte,
                   const QString& Campos, Dataset* FonteDetalhe, const QString& CamposDetalhe,
                   const std::function<void()>& AcompanhaDetalhe, TQuebraPagina Quebra,
                   const TContextoQuebraPagina* Contexto, int& Linha);
