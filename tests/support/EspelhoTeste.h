#pragma once

#include "AmbienteTeste.h"
#include "ConfiguracaoImpressao.h"
#include "Dataset.h"
#include "DestinoMemoria.h"
#include "DestinoPdf.h"
#include "Impressora.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

// What the mirror tests share: the document's row as the print dialog hands it over,
// a print into memory, and the texts found on a printed page by their place.

// One document: `tabela` opened on the database of env, filtered by its registration
// column (CDINSCEST or NRINSCEST) and its reference (DTREF).
struct DocumentoEspelho {
    Dataset ds;
    DocumentoEspelho(const AmbienteTeste& env, const QString& tabela, const QString& colunaInscricao,
                     const QString& inscricao, const QString& referencia);
};

// A printer on a memory destination, and the jobs it finished.
struct ImpressaoMemoria {
    DestinoMemoria memoria;
    Impressora impressora{memoria};

    const TrabalhoImpressao& trabalho(std::size_t i = 0) const { return memoria.trabalhos.at(i); }
    // The job with this title (the ordem-th of that title, from 0); the test stops when
    // there is none.
    const TrabalhoImpressao& trabalho(const QString& titulo, int ordem = 0) const;
    const PaginaImpressa& pagina(std::size_t trabalho = 0, std::size_t pagina = 0) const {
        return memoria.trabalhos.at(trabalho).paginas.at(pagina);
    }
    // The titles of the jobs, in order.
    QStringList titulos() const;
};

// The texts of a page, in drawing order, by device pixels: those whose baseline
// stands at y, and the first one that starts or ends at x on it.
std::vector<TextoImpresso> textosNaAltura(const PaginaImpressa& p, int y);
std::optional<TextoImpresso> textoQueComecaEm(const PaginaImpressa& p, int x, int y);
std::optional<TextoImpresso> textoQueTerminaEm(const PaginaImpressa& p, int x, int y);

// The memory layout of a PDF print: its page and its text metrics.
struct DestinoComoPdf : DestinoMemoria {
    ConfiguracaoImpressao configuracao;
    DestinoPdf pdf{configuracao};
    DestinoComoPdf() {
        retrato = pdf.areaImpressao(Orientacao::Retrato);
        paisagem = pdf.areaImpressao(Orientacao::Paisagem);
    }
    QSize medeTexto(const FonteImpressao& fonte, const QString& texto) const override {
        return pdf.medeTexto(fonte, texto);
    }
};

// What on a page is cut or drawn over: a text shortened with "…", a text that
// crosses a rule or a box's side beside it, two texts of one row that overlap.
QStringList sobreposicoes(const PaginaImpressa& p);

// Prints into a PDF file through one print command, as the program does; the rule's
// message that stopped it, or an empty text.
QString imprimeEmPdf(const QString& arquivo, const std::function<void(Impressora&)>& imprime);
