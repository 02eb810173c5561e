/*
 * Gives back a recorded page's elements by type, as copies in drawing order, and finds a text by
 * its exact content.
 */
#include "TrabalhoImpressao.h"

namespace {
template <typename T> std::vector<T> doTipo(const std::vector<ElementoImpresso>& elementos) {
    std::vector<T> saida;
    for (const auto& e : elementos)
        if (const T* item = std::get_if<T>(&e)) saida.push_back(*item);
    return saida;
}
} // namespace

std::vector<TextoImpresso> PaginaImpressa::textos() const {
    return doTipo<TextoImpresso>(elementos);
}

std::vector<LinhaImpressa> PaginaImpressa::linhas() const {
    return doTipo<LinhaImpressa>(elementos);
}

std::vector<RetanguloImpresso> PaginaImpressa::retangulos() const {
    return doTipo<RetanguloImpresso>(elementos);
}

// The pointer refers to an element inside elementos, so it goes stale once that vector reallocates
// or is destroyed.
const TextoImpresso* PaginaImpressa::procuraTexto(const QString& texto) const {
    for (const auto& e : elementos)
        if (const auto* t = std::get_if<TextoImpresso>(&e); t && t->texto == texto) return t;
    return nullptr;
}
