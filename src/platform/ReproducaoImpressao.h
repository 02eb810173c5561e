#pragma once

#include "TrabalhoImpressao.h"

#include <QFont>

class QPainter;

// The Qt font of a canvas font. "Arial" resolves to Liberation Sans, which has
// its metrics.
QFont fonteQt(const FonteImpressao& fonte);

// Draws a recorded page on a painter whose coordinates are the device pixels of
// the printable area. Text stands on its baseline at y + ascent; a text's box and
// a rectangle's inside are filled white first, since the canvas is opaque; pens
// are black, max(1, resolution / 300) pixels wide.
void reproduzPagina(QPainter& pintor, const PaginaImpressa& pagina, int resolucao);
