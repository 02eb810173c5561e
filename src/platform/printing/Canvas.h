#pragma once

#include "TrabalhoImpressao.h"

#include <QString>

class Impressora;

// The page canvas of a print job. Font and pen stay until changed; a job begins
// with Arial 10 plain and a solid pen. Positions are device pixels of the page's
// printable area; text is placed by its top-left corner.
class Canvas {
public:
    const FonteImpressao& fonte() const { return m_fonte; }
    void defineFonte(const FonteImpressao& fonte) { m_fonte = fonte; }
    void defineNomeFonte(const QString& nome) { m_fonte.nome = nome; }
    // Points; halves are kept.
    void defineTamanhoFonte(double pontos) { m_fonte.tamanho = pontos; }
    void defineNegrito(bool negrito) { m_fonte.negrito = negrito; }

    EstiloCaneta caneta() const { return m_caneta; }
    void defineCaneta(EstiloCaneta caneta) { m_caneta = caneta; }

    void escreveTexto(int x, int y, const QString& texto);
    int larguraTexto(const QString& texto) const;
    int alturaTexto(const QString& texto) const;
    // The text as it fits in largura pixels in the current font: whole when it fits,
    // else cut by characters and ended with "…"; empty when not even "…" fits. Every
    // text printed in a column of a mirror goes through here, so that all of them are
    // shortened the same way and none runs over the column's rule.
    QString textoNaLargura(const QString& texto, int largura) const;

    void movePara(int x, int y);
    // A line from the current point to (x, y), which becomes the current point.
    void linhaPara(int x, int y);
    // The box from (x1, y1) to (x2, y2) without its right and bottom edge, its inside
    // white.
    void retangulo(int x1, int y1, int x2, int y2);

private:
    friend class Impressora;
    explicit Canvas(Impressora& impressora) : m_impressora(impressora) {}
    void reinicia();

    Impressora& m_impressora;
    FonteImpressao m_fonte;
    EstiloCaneta m_caneta = EstiloCaneta::Solida;
    int m_x = 0;
    int m_y = 0;
};
