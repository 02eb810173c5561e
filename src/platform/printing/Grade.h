#pragma once

#include <QPoint>
#include <QString>

class Canvas;
class Impressora;

// The 200 x 200 page grid of the mirrors: one unit is the printable width (or
// height) div 200, the remainder is left blank at the right and bottom.
class Grade {
public:
    Grade() = default;
    Grade(int larguraPagina, int alturaPagina);
    // The grid of the job under way.
    explicit Grade(const Impressora& impressora);

    int unidadeHorizontal() const { return m_uh; }
    int unidadeVertical() const { return m_uv; }
    int x(int coluna) const { return coluna * m_uh; }
    int y(int linha) const { return linha * m_uv; }
    QPoint ponto(int coluna, int linha) const { return QPoint(x(coluna), y(linha)); }
    // The x of a text that ends folga pixels left of the column, in the canvas's
    // current font.
    int xDireita(const Canvas& canvas, int coluna, const QString& texto, int folga = 0) const;

private:
    int m_uh = 0;
    int m_uv = 0;
};
