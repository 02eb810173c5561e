#pragma once

#include <QString>

#include <functional>

// The open document: at most one at a time. The main window and the document
// window register what closing involves; until a document window exists every
// answer is "no document open".

// Closing the header table posts its pending edits only while this is true.
extern bool GravaAoFechar;
// Set each time a document is opened from the main window or the per-taxpayer list.
extern bool DocumentoRecemAberto;
// True once FechaDocumento ran; the document preparation does nothing while true.
extern bool DocumentoFechado;

struct GanchosDocumento {
    // The main window's part: clear the four panels and disable the document items.
    std::function<void()> limpaPaineis;
    std::function<void()> desabilitaItensDocumento;
    // Shows the open document's reference and presentation kind (a null forma leaves
    // that panel as it is) and enables the document items, once the document is ready.
    std::function<void(const QString& referencia, const QString& forma)> mostraReferencia;
    std::function<void()> habilitaItensDocumento;
    // The editor's part.
    std::function<bool()> existeJanela;      // the document window exists
    std::function<bool()> cabecalhoAberto;   // its header table is open
    std::function<bool()> existeModuloDados; // the editor's data module exists
    std::function<void()> gravaDetalhes;     // save the detail datasets
    std::function<void()> gravaMRESC;        // save the fuel summary map
    std::function<void()> fechaCabecalhos;   // close the three header tables (may throw)
    std::function<void()> liberaJanela;      // free the document window
    std::function<void()> liberaModuloDados; // close the detail datasets, free the module
};

GanchosDocumento& ganchosDocumento();

// True when the document window exists and its header table is open.
bool ExisteDocumentoAberto();
// Closes the open document, if any, and resets the main window. A failure while
// saving the details or closing the header tables leaves the document open, with the
// main window still showing it, and reaches the caller.
void FechaDocumento();
