#pragma once

#include "TrabalhoImpressao.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QSize>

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
// twice.
class MedidorTexto {
public:
    explicit MedidorTexto(QPaintDevice* dispositivo = nullptr) : m_dispositivo(dispositivo) {}
    void defineDispositivo(QPaintDevice* dispositivo);
    QSize mede(const FonteImpressao& fonte, const QString& texto) const;

private:
    const QFontMetrics& metrica(const FonteImpressao& fonte) const;

    QPaintDevice* m_dispositivo;
    mutable QHash<QString, QFontMetrics> m_metricas;
    mutable QHash<QString, QSize> m_medidas;
};
