#include "UComandDocumento.h"

#include <QCoreApplication>

bool GravaAoFechar = true;
bool DocumentoRecemAberto = false;
bool DocumentoFechado = true;

GanchosDocumento& ganchosDocumento() {
    static GanchosDocumento g;
    return g;
}

namespace {
bool pergunta(const std::function<bool()>& fn) {
    return fn && fn();
}
void executa(const std::function<void()>& fn) {
    if (fn) fn();
}
} // namespace

bool ExisteDocumentoAberto() {
    const auto& g = ganchosDocumento();
    return pergunta(g.existeJanela) && pergunta(g.cabecalhoAberto);
}

void FechaDocumento() {
    const auto& g = ganchosDocumento();
    // What may refuse comes first, so a document that stays open keeps its panels
    // and its commands.
    const bool fechadoAntes = DocumentoFechado;
    DocumentoFechado = true;
    try {
        if (pergunta(g.existeModuloDados)) executa(g.gravaDetalhes);
        if (pergunta(g.existeJanela)) {
            executa(g.gravaMRESC);
            executa(g.fechaCabecalhos);
        }
    } catch (...) {
        DocumentoFechado = fechadoAntes;
        throw;
    }
    executa(g.limpaPaineis);
    executa(g.desabilitaItensDocumento);
    if (pergunta(g.existeJanela)) {
        try {
            executa(g.liberaJanela);
        } catch (...) {
            // Freeing the window is best effort: the document is already saved.
            QCoreApplication::processEvents();
        }
    }
    if (pergunta(g.existeModuloDados)) executa(g.liberaModuloDados);
}
