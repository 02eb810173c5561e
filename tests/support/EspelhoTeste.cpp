#include "EspelhoTeste.h"

DocumentoEspelho::DocumentoEspelho(const AmbienteTeste& env, const QString& tabela,
                                   const QString& colunaInscricao, const QString& inscricao,
                                   const QString& referencia) {
    ds.setDatabase(env.db());
    ds.setTableName(tabela);
    ds.setFilter(colunaInscricao + QStringLiteral(" = ? and DTREF = ?"), {inscricao, referencia});
    ds.open();
}

const TrabalhoImpressao& ImpressaoMemoria::trabalho(const QString& titulo, int ordem) const {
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
