#include "ReproducaoImpressao.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

QFont fonteQt(const FonteImpressao& fonte) {
    static std::once_flag substituicao;
    std::call_once(substituicao, [] {
        QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    });
    QFont f(fonte.nome);
    f.setPointSizeF(fonte.tamanho);
    f.setBold(fonte.negrito);
    return f;
}

namespace {
QPen caneta(EstiloCaneta estilo, int resolucao) {
    QPen pen(Qt::black);
    pen.setWidth(std::max(1, resolucao / 300));
    pen.setStyle(estilo == EstiloCaneta::Pontilhada ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(estilo == EstiloCaneta::Pontilhada ? Qt::FlatCap : Qt::SquareCap);
    pen.setJoinStyle(Qt::MiterJoin);
    return pen;
}

// The key of a canvas font in the measuring caches.
QString chaveFonte(const FonteImpressao& fonte) {
    return fonte.nome + QLatin1Char('|') + QString::number(fonte.tamanho) + (fonte.negrito ? u'b' : u'r');
}

// Paints the elements of a page in order. The canvas is opaque: a text's box and a
// rectangle's inside cover what was drawn before them. Covering is only painted
// where something already stands, which gives the same page with far fewer
// operations (most texts stand on white paper).
struct Pintura {
    QPainter& pintor;
    int resolucao;
    // The font set on the painter and its ascent: set again only when it changes.
    std::optional<FonteImpressao> fonte;
    int ascendente = 0;
    // Boxes that hold everything painted so far on the page.
    std::vector<QRect> tinta;

    bool cobreAlgo(const QRect& area) const {
        return std::any_of(tinta.begin(), tinta.end(), [&](const QRect& r) { return r.intersects(area); });
    }

    void operator()(const TextoImpresso& t) {
        if (!fonte || !(*fonte == t.fonte)) {
            pintor.setFont(fonteQt(t.fonte));
            ascendente = pintor.fontMetrics().ascent();
            fonte = t.fonte;
        }
        const QRect caixa(t.x, t.y, t.largura, t.altura);
        if (cobreAlgo(caixa)) pintor.fillRect(caixa, Qt::white);
        // Every pen is black: the text takes its colour from whichever is set.
        pintor.drawText(QPoint(t.x, t.y + ascendente), t.texto);
        tinta.push_back(caixa);
    }

    void operator()(const LinhaImpressa& l) {
        const QPen pen = caneta(l.caneta, resolucao);
        pintor.setPen(pen);
        pintor.drawLine(QPoint(l.x1, l.y1), QPoint(l.x2, l.y2));
        // Square caps reach half the width past each end.
        const int w = pen.width();
        tinta.push_back(QRect(QPoint(l.x1, l.y1), QPoint(l.x2, l.y2)).normalized().adjusted(-w, -w, w, w));
    }

    void operator()(const RetanguloImpresso& r) {
        const int x1 = std::min(r.x1, r.x2), x2 = std::max(r.x1, r.x2);
        const int y1 = std::min(r.y1, r.y2), y2 = std::max(r.y1, r.y2);
        if (x2 == x1 || y2 == y1) return;
        const QRect dentro(x1, y1, x2 - x1, y2 - y1);
        if (cobreAlgo(dentro)) pintor.fillRect(dentro, Qt::white);
        const QPen pen = caneta(r.caneta, resolucao);
        pintor.setPen(pen);
        pintor.setBrush(Qt::NoBrush);
        // The stroke stays inside [x1, x2) x [y1, y2), as the edges it stands for.
        const double meia = pen.widthF() / 2;
        pintor.drawRect(QRectF(x1 + meia, y1 + meia, std::max(0.0, x2 - x1 - pen.widthF()),
                               std::max(0.0, y2 - y1 - pen.widthF())));
        const int w = pen.width();
        tinta.push_back(QRect(x1, y1, x2 - x1, w));
        tinta.push_back(QRect(x1, y2 - w, x2 - x1, w));
        tinta.push_back(QRect(x1, y1, w, y2 - y1));
        tinta.push_back(QRect(x2 - w, y1, w, y2 - y1));
    }
};
} // namespace

void reproduzPagina(QPainter& pintor, const PaginaImpressa& pagina, int resolucao) {
    Pintura pintura{pintor, resolucao, std::nullopt, 0, {}};
    pintor.setPen(Qt::black);
    for (const auto& elemento : pagina.elementos)
        std::visit(pintura, elemento);
}

void MedidorTexto::defineDispositivo(QPaintDevice* dispositivo) {
    m_dispositivo = dispositivo;
    m_metricas.clear();
    m_medidas.clear();
}

const QFontMetrics& MedidorTexto::metrica(const FonteImpressao& fonte) const {
    const QString chave = chaveFonte(fonte);
    auto it = m_metricas.find(chave);
    if (it == m_metricas.end()) it = m_metricas.insert(chave, QFontMetrics(fonteQt(fonte), m_dispositivo));
    return it.value();
}

QSize MedidorTexto::mede(const FonteImpressao& fonte, const QString& texto) const {
    const QString chave = chaveFonte(fonte) + QChar(0x1f) + texto;
    auto it = m_medidas.constFind(chave);
    if (it != m_medidas.constEnd()) return it.value();
    const QFontMetrics& m = metrica(fonte);
    const QSize tamanho(m.horizontalAdvance(texto), m.height());
    m_medidas.insert(chave, tamanho);
    return tamanho;
}
