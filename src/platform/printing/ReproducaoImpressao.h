#pragma once

#include "TrabalhoImpressao.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QSize>
#include <iterator>
#include <memory>
#include <vector>

class QPainter;

// The Qt font of a canvas font. "Arial" resolves to Liberation Sans, which has
// its metrics.
QFont fonteQt(const FonteImpressao& fonte);

// Draws a recorded page on a painter whose coordinates are the device pixels of
// the printable area. Text stands on its baseline at y + ascent; a text's box and
// a rectangle's inside are filled white first, since the canvas is opaque; pens
// are black, max(1, resolution / 300) pixels wide.
void reproduzPagina(QPainter& pintor, const PaginaImpressa& pagina, int resolucao);

class QPaintDevice;

// Measures texts in canvas fonts on a paint device and remembers what it measured:
// a mirror measures the same labels on every page, and each right-aligned text
// twice. Texts made only of digits, blanks and the signs of numbers and dates
// ("1.234,56", "081.000.01-1", "05/2010") are summed from their characters'
// advances and the adjustment of each pair of neighbours, both measured once:
// such a text is shaped as one run with pair kerning only, so the sum is the width
// the full measure gives, without shaping every amount of every page again.
class MedidorTexto {
public:
    explicit MedidorTexto(QPaintDevice* dispositivo = nullptr);
    ~MedidorTexto();
    MedidorTexto(const MedidorTexto&) = delete;
    MedidorTexto& operator=(const MedidorTexto&) = delete;
    void defineDispositivo(QPaintDevice* dispositivo);
    QSize mede(const FonteImpressao& fonte, const QString& texto) const;

    // The characters summed one by one.
    static constexpr char16_t Numericos[] = u"0123456789 .,-/:";
    static constexpr int QuantosNumericos = int(std::size(Numericos)) - 1;

private:
    struct Fonte;
    Fonte& fonte(const FonteImpressao& fonte) const;

    QPaintDevice* m_dispositivo;
    mutable std::vector<std::unique_ptr<Fonte>> m_fontes;
    mutable Fonte* m_ultima = nullptr;
};
