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

// The lines a text takes in a cell: the text itself when it stays within the box
// (`caixa` pixels: a left-aligned text 10 pixels in would not cross its right
// border), else broken at blanks into lines that fit the cell's text area
// (`largura` pixels; a word wider than that is broken between characters). Nothing
// of the text is lost.
QStringList quebraTexto(const Canvas& canvas, const QString& texto, int caixa, int largura) {
    if (canvas.larguraTexto(texto) <= caixa) return {texto};
    largura = std::max(largura, 1);
    QStringList linhas;
    QString atual;
    auto cabe = [&](const QString& t) { return canvas.larguraTexto(t) <= largura; };
    for (const QString& palavra : texto.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString junta = atual.isEmpty() ? palavra : atual + QLatin1Char(' ') + palavra;
        if (cabe(junta)) {
            atual = junta;
            continue;
        }
        if (!atual.isEmpty()) linhas << atual;
        atual = palavra;
        // A word too wide for the cell goes on over as many lines as it needs, each
        // holding at least one character.
        while (!cabe(atual)) {
            qsizetype n = 1;
            while (n < atual.size() && cabe(atual.left(n + 1)))
                ++n;
            linhas << atual.left(n);
            atual = atual.mid(n);
        }
    }
    if (!atual.isEmpty()) linhas << atual;
    return linhas;
}

// The first column keeps its box from the left edge; only its text moves in.
int inicioTexto(int x, bool primeira, int ColunaInicial) {
    return primeira ? x + ColunaInicial : x;
}
int larguraTexto(const Coluna& c, bool primeira, int ColunaInicial) {
    return primeira ? c.largura - ColunaInicial : c.largura;
}

// The texts of a row's cells, each broken into the lines its cell needs (escreveCelula
// keeps 10 pixels clear on each side), given by texto(field). A text that eats into
// the margins or the indentation of the first column but stays within its box is
// left whole, as ever.
template <typename Texto>
std::vector<QStringList> textosLinhaTabela(const Canvas& canvas, int ColunaInicial,
                                           const std::vector<Coluna>& colunas, int cw, Texto texto) {
    std::vector<QStringList> r;
    bool primeira = true;
    for (const Coluna& c : colunas) {
        const int largura = larguraTexto(c, primeira, ColunaInicial) * cw - 20;
        r.push_back(quebraTexto(canvas, texto(*c.campo), c.largura * cw - 10, largura));
        primeira = false;
    }
    return r;
}

// How many lines a row takes: those of its tallest cell.
int alturaLinhaTabela(const std::vector<QStringList>& textos) {
    qsizetype n = 1;
    for (const QStringList& t : textos)
        n = std::max(n, t.size());
    return int(n);
}

// One row of boxes from line `linha`, as high as its tallest cell, each cell's lines
// one under the other.
void imprimeLinhaTabela(Canvas& canvas, int ColunaInicial, const std::vector<Coluna>& colunas, int linha,
                        int cw, int lh, const std::vector<QStringList>& textos) {
    const int altura = alturaLinhaTabela(textos);
    int x = 0;
    bool primeira = true;
    for (size_t i = 0; i < colunas.size(); ++i) {
        const Coluna& c = colunas[i];
        canvas.retangulo(x * cw, linha * lh, (x + c.largura) * cw + 1, (linha + altura) * lh + 1);
        const int xt = inicioTexto(x, primeira, ColunaInicial);
        const int wt = larguraTexto(c, primeira, ColunaInicial);
        for (qsizetype k = 0; k < textos[i].size(); ++k)
            escreveCelula(canvas, xt, wt, c, linha + int(k), textos[i][k], cw, lh);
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
    // Before a row of `linhas` lines: its last line must fit the page too.
    auto quebra = [&](int linhas = 1) {
        if (!Quebra || !Contexto) return;
        int ultima = Linha + linhas - 1;
        Quebra(*Contexto, ultima);
        if (ultima != Linha + linhas - 1) Linha = ultima;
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

    const auto cabecalho =
        textosLinhaTabela(canvas, ColunaInicial, colunas, cw, [](Field& f) { return f.label(); });
    quebra(alturaLinhaTabela(cabecalho));
    canvas.defineNegrito(true);
    imprimeLinhaTabela(canvas, ColunaInicial, colunas, Linha, cw, lh, cabecalho);
    Linha += alturaLinhaTabela(cabecalho);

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
        // Measured in the plain style the row is printed in.
        canvas.defineNegrito(false);
        const auto textos =
            textosLinhaTabela(canvas, ColunaInicial, colunas, cw, [](Field& f) { return f.displayText(); });
        quebra(alturaLinhaTabela(textos));
        canvas.defineNegrito(false);
        imprimeLinhaTabela(canvas, ColunaInicial, colunas, Linha, cw, lh, textos);
        Linha += alturaLinhaTabela(textos);
        if (FonteDetalhe) {
            if (AcompanhaDetalhe) AcompanhaDetalhe();
            ImprimeTabela(canvas, ColunaInicial + 2, QString(), *FonteDetalhe, CamposDetalhe, nullptr,
                          QString(), nullptr, Quebra, Contexto, Linha);
        }
        Fonte.next();
    }
    Fonte.first();
}
