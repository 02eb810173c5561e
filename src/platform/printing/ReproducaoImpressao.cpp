#include "ReproducaoImpressao.h"

#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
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
    // The page in square cells, marked where some box of tinta reaches: a box
    // whose cells are all unmarked meets none, without looking at each box.
    static constexpr int LadoCelula = 128;
    static constexpr int Celulas = 128;
    std::vector<uint8_t> celulas = std::vector<uint8_t>(Celulas * Celulas, 0);

    // The cells a non-empty box reaches (coordinates past the grid fall on its edge).
    static void faixa(const QRect& r, int& x1, int& y1, int& x2, int& y2) {
        const auto celula = [](int v) { return std::clamp(v / LadoCelula, 0, Celulas - 1); };
        x1 = celula(r.left());
        y1 = celula(r.top());
        x2 = celula(r.right());
        y2 = celula(r.bottom());
    }

    bool cobreAlgo(const QRect& area) const {
        if (area.isEmpty()) return false;
        int x1, y1, x2, y2;
        faixa(area, x1, y1, x2, y2);
        bool marcada = false;
        for (int y = y1; y <= y2 && !marcada; ++y)
            for (int x = x1; x <= x2 && !marcada; ++x)
                marcada = celulas[size_t(y * Celulas + x)] != 0;
        return marcada &&
               std::any_of(tinta.begin(), tinta.end(), [&](const QRect& r) { return r.intersects(area); });
    }

    void pinta(const QRect& r) {
        tinta.push_back(r);
        if (r.isEmpty()) return; // meets nothing
        int x1, y1, x2, y2;
        faixa(r, x1, y1, x2, y2);
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x)
                celulas[size_t(y * Celulas + x)] = 1;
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
        pinta(caixa);
    }

    void operator()(const LinhaImpressa& l) {
        const QPen pen = caneta(l.caneta, resolucao);
        pintor.setPen(pen);
        pintor.drawLine(QPoint(l.x1, l.y1), QPoint(l.x2, l.y2));
        // Square caps reach half the width past each end.
        const int w = pen.width();
        pinta(QRect(QPoint(l.x1, l.y1), QPoint(l.x2, l.y2)).normalized().adjusted(-w, -w, w, w));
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
        pinta(QRect(x1, y1, x2 - x1, w));
        pinta(QRect(x1, y2 - w, x2 - x1, w));
        pinta(QRect(x1, y1, w, y2 - y1));
        pinta(QRect(x2 - w, y1, w, y2 - y1));
    }
};
} // namespace

void reproduzPagina(QPainter& pintor, const PaginaImpressa& pagina, int resolucao) {
    Pintura pintura{pintor, resolucao, std::nullopt, 0, {}};
    pintor.setPen(Qt::black);
    for (const auto& elemento : pagina.elementos)
        std::visit(pintura, elemento);
}

// One canvas font on the device: its metrics, the texts measured in it, and the
// advances (in 64ths of a pixel) of the numeric characters and their pairs, each
// measured the first time it is needed.
struct MedidorTexto::Fonte {
    static constexpr int32_t Desconhecido = std::numeric_limits<int32_t>::min();
    FonteImpressao fonte;
    QFontMetrics metrica;
    QFontMetricsF fina;
    QHash<QString, QSize> medidas;
    std::array<int32_t, QuantosNumericos> avanco;
    std::array<int32_t, QuantosNumericos * QuantosNumericos> ajuste;

    Fonte(const FonteImpressao& f, QPaintDevice* dispositivo)
        : fonte(f), metrica(fonteQt(f), dispositivo), fina(fonteQt(f), dispositivo) {
        avanco.fill(Desconhecido);
        ajuste.fill(Desconhecido);
    }

    int32_t sessentaQuatroAvos(const QString& texto) const {
        return int32_t(qRound64(fina.horizontalAdvance(texto) * 64));
    }
    int32_t avancoDe(int i) {
        if (avanco[i] == Desconhecido) avanco[i] = sessentaQuatroAvos(QString(QChar(Numericos[i])));
        return avanco[i];
    }
    int32_t ajusteDe(int a, int b) {
        int32_t& v = ajuste[a * QuantosNumericos + b];
        if (v == Desconhecido)
            v = sessentaQuatroAvos(QString(QChar(Numericos[a])) + QChar(Numericos[b])) - avancoDe(a) -
                avancoDe(b);
        return v;
    }

    // The width of a text of numeric characters only, or -1 for any other text.
    int larguraNumerica(const QString& texto) {
        int64_t soma = 0;
        int anterior = -1;
        for (const QChar c : texto) {
            const char16_t u = c.unicode();
            int i;
            if (u >= u'0' && u <= u'9')
                i = u - u'0';
            else if (u == u' ')
                i = 10;
            else if (u == u'.')
                i = 11;
            else if (u == u',')
                i = 12;
            else if (u == u'-')
                i = 13;
            else if (u == u'/')
                i = 14;
            else if (u == u':')
                i = 15;
            else
                return -1;
            soma += avancoDe(i);
            if (anterior >= 0) soma += ajusteDe(anterior, i);
            anterior = i;
        }
        // Rounded as the full measure rounds its fixed-point width.
        return int((soma + 32) >> 6);
    }
};

MedidorTexto::MedidorTexto(QPaintDevice* dispositivo) : m_dispositivo(dispositivo) {}

MedidorTexto::~MedidorTexto() = default;

void MedidorTexto::defineDispositivo(QPaintDevice* dispositivo) {
    m_dispositivo = dispositivo;
    m_fontes.clear();
    m_ultima = nullptr;
}

MedidorTexto::Fonte& MedidorTexto::fonte(const FonteImpressao& fonte) const {
    if (m_ultima && m_ultima->fonte == fonte) return *m_ultima;
    for (const auto& f : m_fontes)
        if (f->fonte == fonte) return *(m_ultima = f.get());
    m_fontes.push_back(std::make_unique<Fonte>(fonte, m_dispositivo));
    return *(m_ultima = m_fontes.back().get());
}

QSize MedidorTexto::mede(const FonteImpressao& fonte, const QString& texto) const {
    Fonte& f = this->fonte(fonte);
    auto it = f.medidas.constFind(texto);
    if (it != f.medidas.constEnd()) return it.value();
    int largura = texto.isEmpty() ? 0 : f.larguraNumerica(texto);
    if (largura < 0) largura = f.metrica.horizontalAdvance(texto);
    const QSize tamanho(largura, f.metrica.height());
    f.medidas.insert(texto, tamanho);
    return tamanho;
}
