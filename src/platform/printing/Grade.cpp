/*
 * Derives grid units by integer division: a width of 4760 gives units of 23, so column 200 stands
 * at 4600.
 */
#include "Grade.h"

#include "Canvas.h"
#include "Impressora.h"

Grade::Grade(int larguraPagina, int alturaPagina) : m_uh(larguraPagina / 200), m_uv(alturaPagina / 200) {}

Grade::Grade(const Impressora& impressora) : Grade(impressora.larguraPagina(), impressora.alturaPagina()) {}

int Grade::xDireita(const Canvas& canvas, int coluna, const QString& texto, int folga) const {
    return x(coluna) - canvas.larguraTexto(texto) - folga;
}
