#pragma once

#include <QSize>
#include <QString>
#include <variant>
#include <vector>

enum class Orientacao { Retrato, Paisagem };

// Pens are always black; only the style changes.
enum class EstiloCaneta { Solida, Pontilhada };

// A canvas font: name, size in points (halves allowed) and plain or bold.
struct FonteImpressao {
    QString nome = QStringLiteral("Arial");
    double tamanho = 10;
    bool negrito = false;
    bool operator==(const FonteImpressao&) const = default;
};

// A text placed by its top-left corner, with the size it measured when it was drawn.
struct TextoImpresso {
    int x = 0;
    int y = 0;
    QString texto;
    FonteImpressao fonte;
    int largura = 0;
    int altura = 0;
};

struct LinhaImpressa {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    EstiloCaneta caneta = EstiloCaneta::Solida;
};

// The box from (x1, y1) to (x2, y2), its right and bottom edge excluded; its inside
// is white.
struct RetanguloImpresso {
    int x1 = 0;
    int y1 = 0;
    int x2 = 0;
    int y2 = 0;
    EstiloCaneta caneta = EstiloCaneta::Solida;
};

using ElementoImpresso = std::variant<TextoImpresso, LinhaImpressa, RetanguloImpresso>;

// One page in drawing order: what is drawn later covers what was drawn before.
struct PaginaImpressa {
    std::vector<ElementoImpresso> elementos;

    std::vector<TextoImpresso> textos() const;
    std::vector<LinhaImpressa> linhas() const;
    std::vector<RetanguloImpresso> retangulos() const;
    // The first text equal to texto, or nullptr.
    const TextoImpresso* procuraTexto(const QString& texto) const;
};

// A print job as the mirror drew it, in device pixels of the destination.
struct TrabalhoImpressao {
    QString titulo;
    Orientacao orientacao = Orientacao::Retrato;
    QSize pagina;      // printable area
    int resolucao = 0; // device pixels per inch
    std::vector<PaginaImpressa> paginas;
};
