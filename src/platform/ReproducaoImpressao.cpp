#include "ReproducaoImpressao.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <mutex>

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

struct Pintura {
    QPainter& pintor;
    int resolucao;

    void operator()(const TextoImpresso& t) const {
        pintor.setFont(fonteQt(t.fonte));
        pintor.fillRect(QRect(t.x, t.y, t.largura, t.altura), Qt::white);
        pintor.setPen(Qt::black);
        pintor.drawText(QPoint(t.x, t.y + pintor.fontMetrics().ascent()), t.texto);
    }

    void operator()(const LinhaImpressa& l) const {
        pintor.setPen(caneta(l.caneta, resolucao));
        pintor.drawLine(QPoint(l.x1, l.y1), QPoint(l.x2, l.y2));
    }

    void operator()(const RetanguloImpresso& r) const {
        const int x1 = std::min(r.x1, r.x2), x2 = std::max(r.x1, r.x2);
        const int y1 = std::min(r.y1, r.y2), y2 = std::max(r.y1, r.y2);
        if (x2 == x1 || y2 == y1) return;
        pintor.fillRect(QRect(x1, y1, x2 - x1, y2 - y1), Qt::white);
        const QPen pen = caneta(r.caneta, resolucao);
        pintor.setPen(pen);
        pintor.setBrush(Qt::NoBrush);
        // The stroke stays inside [x1, x2) x [y1, y2), as the edges it stands for.
        const double meia = pen.widthF() / 2;
        pintor.drawRect(QRectF(x1 + meia, y1 + meia, std::max(0.0, x2 - x1 - pen.widthF()),
                               std::max(0.0, y2 - y1 - pen.widthF())));
    }
};
} // namespace

void reproduzPagina(QPainter& pintor, const PaginaImpressa& pagina, int resolucao) {
    const Pintura pintura{pintor, resolucao};
    for (const auto& elemento : pagina.elementos)
        std::visit(pintura, elemento);
}
