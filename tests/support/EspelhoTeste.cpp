/*
 * Gives the mirror tests their input and their ways of looking at the output. A document is opened
 * through a parameterised filter, a print runs into memory or into a PDF, and the page helpers
 * then search the recorded texts by exact device pixel. sobreposicoes works on the same recorded
 * page, comparing each text with the vertical rules and box sides and with the texts after it.
 */
#include "EspelhoTeste.h"

#include "Erros.h"
#include "SessaoImpressao.h"

#include <algorithm>
#include <array>
#include <memory>

DocumentoEspelho::DocumentoEspelho(const AmbienteTeste& env, const QString& tabela,
                                   const QString& colunaInscricao, const QString& inscricao,
                                   const QString& referencia) {
    ds.setDatabase(env.db());
    ds.setTableName(tabela);
    ds.setFilter(colunaInscricao + QStringLiteral(" = ? and DTREF = ?"), {inscricao, referencia});
    ds.open();
}

const TrabalhoImpressao& ImpressaoMemoria::trabalho(const QString& titulo, int ordem) const {
    // The counter goes down only on a job whose title matches, because && stops before it
    // otherwise. With ordem = 1 the first match lowers it to 0 and the second match is returned.
    for (const auto& t : memoria.trabalhos)
        if (t.titulo == titulo && ordem-- == 0) return t;
    qFatal("no job %s", qPrintable(titulo));
}

QStringList ImpressaoMemoria::titulos() const {
    QStringList r;
    for (const auto& t : memoria.trabalhos)
        r << t.titulo;
    return r;
}

std::vector<TextoImpresso> textosNaAltura(const PaginaImpressa& p, int y) {
    std::vector<TextoImpresso> saida;
    for (const auto& t : p.textos())
        if (t.y == y) saida.push_back(t);
    return saida;
}

std::optional<TextoImpresso> textoQueComecaEm(const PaginaImpressa& p, int x, int y) {
    for (const auto& t : p.textos())
        if (t.x == x && t.y == y) return t;
    return std::nullopt;
}

std::optional<TextoImpresso> textoQueTerminaEm(const PaginaImpressa& p, int x, int y) {
    for (const auto& t : p.textos())
        if (t.x + t.largura == x && t.y == y) return t;
    return std::nullopt;
}

QStringList sobreposicoes(const PaginaImpressa& p) {
    QStringList r;
    const auto textos = p.textos();
    std::vector<std::array<int, 3>> verticais; // x, y from, y to
    for (const auto& l : p.linhas())
        if (l.x1 == l.x2) verticais.push_back({l.x1, std::min(l.y1, l.y2), std::max(l.y1, l.y2)});
    // A box counts as two vertical rules, at its left and right sides; its top and bottom are not
    // compared with the texts.
    for (const auto& c : p.retangulos())
        for (int x : {c.x1, c.x2})
            verticais.push_back({x, c.y1, c.y2});
    for (size_t i = 0; i < textos.size(); ++i) {
        const TextoImpresso& t = textos[i];
        if (t.texto.contains(QChar(0x2026))) r << QStringLiteral("cortado: ") + t.texto;
        const int meio = t.y + t.altura / 2;
        // Both x comparisons are strict, so a text may touch a rule: one at x = 100 with width 50
        // is reported for a rule at 101 to 149, but not at 100 or 150.
        for (const auto& [x, de, ate] : verticais)
            if (meio >= de && meio <= ate && t.x < x && x < t.x + t.largura)
                r << QStringLiteral("%1 cruza a linha em x = %2").arg(t.texto).arg(x);
        for (size_t j = i + 1; j < textos.size(); ++j) {
            const TextoImpresso& u = textos[j];
            // Starting at i + 1 reports each pair once, and texts that merely meet end to end do
            // not count as overlapping.
            if (u.y == t.y && u.x < t.x + t.largura && t.x < u.x + u.largura)
                r << QStringLiteral("%1 sobre %2").arg(t.texto, u.texto);
        }
    }
    return r;
}

QString imprimeEmPdf(const QString& arquivo, const std::function<void(Impressora&)>& imprime) {
    ConfiguracaoImpressao configuracao;
    configuracao.destino = ConfiguracaoImpressao::Destino::Pdf;
    configuracao.arquivoEscolhido = arquivo;
    QString falha;
    SessaoImpressao sessao(std::make_unique<DestinoPdf>(configuracao));
    // Only a rule's error becomes the returned message, and the session is still concluded after
    // it; any other exception leaves the function before conclui.
    try {
        imprime(sessao.impressora());
    } catch (const ErroRegra& e) {
        falha = e.mensagem();
    }
    sessao.conclui();
    return falha;
}
