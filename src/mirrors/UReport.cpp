#include "UReport.h"

#include "Canvas.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "UTools.h"

#include <cmath>
#include <vector>

namespace {
const QString Medida = QStringLiteral("XXXXXXXXXX");

// Halves go to the even neighbour (the default rounding mode).
int arredonda(double valor) {
    return int(std::nearbyint(valor));
}

struct Coluna {
    Field* campo = nullptr;
    int largura = 0; // cells
    Qt::Alignment alinhamento;
};

// The text of a cell starting at column x, w cells wide, on line `linha`.
void escreveCelula(Canvas& canvas, int x, int w, const Coluna& coluna, int linha, const QString& texto,
                   int cw, int lh) {
    const int y = linha * lh + arredonda((lh - canvas.alturaTexto(texto)) / 2.0);
    int px;
    const Qt::Alignment h = coluna.alinhamento & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignRight)
        px = (x + w) * cw - canvas.larguraTexto(texto) - 10;
    else if (h & Qt::AlignHCenter)
        px = x * cw + arredonda((w * cw) / 2.0 - canvas.larguraTexto(texto) / 2.0);
    else
        px = x * cw + 10;
    canvas.escreveTexto(px, y, texto);
}

// One line of boxes, the text of each cell given by texto(field).
template <typename Texto>
void imprimeLinhaTabela(Canvas& canvas, int ColunaInicial, const std::vector<Coluna>& colunas, int linha,
                        int cw, int lh, Texto texto) {
    int x = 0;
    bool primeira = true;
    for (const Coluna& c : colunas) {
        canvas.retangulo(x * cw, linha * lh, (x + c.largura) * cw + 1, (linha + 1) * lh + 1);
        // The first column keeps its box from the left edge; only its text moves in.
        const int xt = primeira ? x + ColunaInicial : x;
        const int wt = primeira ? c.largura - ColunaInicial : c.largura;
        escreveCelula(canvas, xt, wt, c, linha, texto(*c.campo), cw, lh);
        x += c.largura;
        primeira = false;
    }
}
} // namespace

int InteiroDoTexto(const QString& texto) {
    bool ok = false;
    const int valor = texto.toInt(&ok);
    if (!ok) throw ErroRegra(QStringLiteral("'%1' não é um valor inteiro válido.").arg(texto));
    return valor;
}

int LarguraCaractere(const Canvas& canvas) {
    return canvas.larguraTexto(Medida) / 10;
}

int AlturaLinha(const Canvas& canvas) {
    return canvas.alturaTexto(Medida) + 3;
}

void ImprimeLinhas(Canvas& canvas, int ColunaInicial, const QStringList& Linhas, int& Linha) {
    const int cw = LarguraCaractere(canvas);
    const int lh = AlturaLinha(canvas);
    std::vector<int> larguras;
    int x = ColunaInicial;
    size_t k = 1;
    for (const QString& item : Linhas) {
        if (item.startsWith(QLatin1Char('$'))) {
            QStringList pecas;
            SeparaTexto(pecas, item.mid(1), QStringLiteral(";"));
            std::vector<int> novas;
            for (const QString& p : pecas)
                novas.push_back(InteiroDoTexto(p));
            larguras = std::move(novas);
            x = ColunaInicial;
            k = 1;
            continue;
        }
        canvas.escreveTexto(x * cw, Linha * lh, item);
        if (larguras.size() > k) {
            x += larguras[k - 1];
            ++k;
        } else {
            x = ColunaInicial;
            k = 1;
            ++Linha;
        }
    }
}

void ImprimeTabela(Canvas& canvas, int ColunaInicial, const QString& Titulo, Dataset& Fonte,
                   const QString& Campos, Dataset* FonteDetalhe, const QString& CamposDetalhe,
                   const std::function<void()>& AcompanhaDetalhe, TQuebraPagina Quebra,
                   const TContextoQuebraPagina* Contexto, int& Linha) {
    auto quebra = [&] {
        if (Quebra && Contexto) Quebra(*Contexto, Linha);
    };
    canvas.defineCaneta(EstiloCaneta::Solida);
    canvas.defineNegrito(true);
    const int cw = LarguraCaractere(canvas);
    const int lh = AlturaLinha(canvas);

    QStringList nomes;
    SeparaTexto(nomes, Campos, QStringLiteral(";"));
    std::vector<Coluna> colunas;
    int larguraTotal = 0;
    for (const QString& nome : nomes) {
        Field& f = Fonte.field(nome);
        if (!f.visible()) continue;
        const int w = int(std::max(f.label().size(), qsizetype(f.displayWidth()))) + 2;
        colunas.push_back({&f, w, f.alignment()});
        larguraTotal += w * cw;
    }

    if (!Titulo.isEmpty()) {
        quebra();
        canvas.defineNegrito(true);
        canvas.escreveTexto(ColunaInicial * cw, Linha * lh, Titulo);
        ++Linha;
    }

    quebra();
    canvas.defineNegrito(true);
    imprimeLinhaTabela(canvas, ColunaInicial, colunas, Linha, cw, lh, [](Field& f) { return f.label(); });
    ++Linha;

    Fonte.first();
    if (Fonte.eof()) {
        quebra();
        canvas.defineNegrito(false);
        canvas.retangulo(0, Linha * lh, larguraTotal + 1, (Linha + 1) * lh + 1);
        const QString vazio = QStringLiteral("Não há registros.");
        canvas.escreveTexto(10, Linha * lh + arredonda((lh - canvas.alturaTexto(vazio)) / 2.0), vazio);
        ++Linha;
        return;
    }
    while (!Fonte.eof()) {
        quebra();
        canvas.defineNegrito(false);
        imprimeLinhaTabela(canvas, ColunaInicial, colunas, Linha, cw, lh,
                           [](Field& f) { return f.displayText(); });
        ++Linha;
        if (FonteDetalhe) {
            if (AcompanhaDetalhe) AcompanhaDetalhe();
            ImprimeTabela(canvas, ColunaInicial + 2, QString(), *FonteDetalhe, CamposDetalhe, nullptr,
                          QString(), nullptr, Quebra, Contexto, Linha);
        }
        Fonte.next();
    }
    Fonte.first();
}
