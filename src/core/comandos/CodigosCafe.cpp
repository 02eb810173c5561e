/*
 * Turns a coffee code into its caption by position in a fixed table, with an abbreviated variant
 * where one exists.
 */
#include "CodigosCafe.h"

#include <iterator>

namespace {
struct Legenda {
    const char* completa;
    const char* curta; // null: the same as the full one
};

// Position decides the code, not the number inside the text: entry 0 answers code 1, so rows must
// not be reordered.
const Legenda Legendas[] = {
    {"01 - Tributadas internas (dentro do Ostrevia)", nullptr},
    {"02 - Tributadas interestaduais (de outros Estados)", nullptr},
    {"03 - Tributadas para estabelecimento industrial (operação interna)",
     "03 - Tributadas p/ estabelecimento industrial (operação interna)"},
    {"04 - Não tributadas internas (com fim específico de exportação)",
     "04 - Não tributadas internas (c/ fim específico exportação)"},
    {"05 - Não tributadas interestaduais (com fim específico de exportação)",
     "05 - Não tributadas interestaduais (c/ fim específico exportação)"},
    {"06 - Diferidas para estabelecimento industrial exclusivamente exportador do Ostrevia",
     "06 - Diferidas p/ estabel. industrial exclusiv. exportador do OV"},
    {"07 - Remessa para armazenagem", nullptr},
    {"08 - Retorno de armazenagem", nullptr},
    {"09 - Devolução", nullptr},
    {"10 - Exportação", nullptr},
    {"11 - Diferidas", nullptr},
    {"12 - Armazém", nullptr},
};
} // namespace

QString LegendaCodigoCafe(int codigo, bool curta) {
    // Tested before the subtraction below, which keeps the index within 0 to 11; codes 0 and 13
    // give an empty string.
    if (codigo < 1 || codigo > int(std::size(Legendas))) return {};
    const Legenda& l = Legendas[codigo - 1];
    // Code 3 has a short form, but code 1 falls back to the full one.
    return QString::fromUtf8(curta && l.curta ? l.curta : l.completa);
}
