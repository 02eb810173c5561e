#include "Canvas.h"

#include "DestinoImpressao.h"
#include "Impressora.h"

void Canvas::reinicia() {
    m_fonte = FonteImpressao();
    m_caneta = EstiloCaneta::Solida;
    m_x = 0;
    m_y = 0;
}

void Canvas::escreveTexto(int x, int y, const QString& texto) {
    const QSize tamanho = m_impressora.destino().medeTexto(m_fonte, texto);
    m_impressora.paginaAtual().elementos.push_back(
        TextoImpresso{x, y, texto, m_fonte, tamanho.width(), tamanho.height()});
}

int Canvas::larguraTexto(const QString& texto) const {
    return m_impressora.destino().medeTexto(m_fonte, texto).width();
}

int Canvas::alturaTexto(const QString& texto) const {
    return m_impressora.destino().medeTexto(m_fonte, texto).height();
}

QString Canvas::textoNaLargura(const QString& texto, int largura) const {
    if (larguraTexto(texto) <= largura) return texto;
    const QString reticencias = QStringLiteral("…");
    // The longest start that fits with the mark behind it: widths grow with the number
    // of characters, so the search halves the range each time.
    qsizetype cabe = -1;
    qsizetype de = 0, ate = texto.size() - 1;
    while (de <= ate) {
        const qsizetype meio = (de + ate) / 2;
        if (larguraTexto(texto.left(meio) + reticencias) <= largura) {
            cabe = meio;
            de = meio + 1;
        } else {
            ate = meio - 1;
        }
    }
    if (cabe < 0) return QString();
    QString inicio = texto.left(cabe);
    // A surrogate pair is never split, and no blank is left before the mark.
    if (!inicio.isEmpty() && inicio.back().isHighSurrogate()) inicio.chop(1);
    while (!inicio.isEmpty() && inicio.back().isSpace())
        inicio.chop(1);
    return inicio + reticencias;
}

void Canvas::movePara(int x, int y) {
    m_x = x;
    m_y = y;
}

void Canvas::linhaPara(int x, int y) {
    m_impressora.paginaAtual().elementos.push_back(LinhaImpressa{m_x, m_y, x, y, m_caneta});
    m_x = x;
    m_y = y;
}

void Canvas::retangulo(int x1, int y1, int x2, int y2) {
    m_impressora.paginaAtual().elementos.push_back(RetanguloImpresso{x1, y1, x2, y2, m_caneta});
}
