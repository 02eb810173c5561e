// The fuel summary map mirror: a landscape job of the map's tables laid out in
// character cells, the header lines repeated at the top of every page.
#include "URecibos.h"

#include "Banco.h"
#include "Canvas.h"
#include "Dataset.h"
#include "Field.h"
#include "Impressora.h"
#include "UDMDia_MRESC.h"
#include "UReport.h"

#include <memory>
#include <vector>

namespace {
// Widest table of the map, in cells: the size is chosen so that it fits the page.
constexpr int CelulasTabela = 171;

// A display width changed for the print and put back afterwards, whatever happens.
class LarguraTemporaria {
public:
    LarguraTemporaria(Field& campo, int largura) : m_campo(campo), m_anterior(campo.def().displayWidth) {
        m_campo.setDisplayWidth(largura);
    }
    ~LarguraTemporaria() { m_campo.setDisplayWidth(m_anterior); }
    LarguraTemporaria(const LarguraTemporaria&) = delete;
    LarguraTemporaria& operator=(const LarguraTemporaria&) = delete;

private:
    Field& m_campo;
    int m_anterior;
};

// At 8 points the map's widest tables and 66 lines do not fit an A4 or Letter page:
// the largest size up to 8 points, in halves, at which the widest table fits the
// printable width. Leaves the canvas in Arial bold at that size.
void ajustaFonte(Canvas& canvas, int larguraPagina) {
    canvas.defineNomeFonte(QStringLiteral("Arial"));
    canvas.defineNegrito(true);
    for (double tamanho = 8; tamanho >= 0.5; tamanho -= 0.5) {
        canvas.defineTamanhoFonte(tamanho);
        if (CelulasTabela * LarguraCaractere(canvas) + 1 <= larguraPagina) return;
    }
}
} // namespace

void QuebraPagina(const TContextoQuebraPagina& Contexto, int& Linha) {
    if (Linha <= Contexto.LinhasPorPagina) return;
    Contexto.Impressora->novaPagina();
    Linha = 0;
    Contexto.Canvas->defineNegrito(true);
    ImprimeLinhas(*Contexto.Canvas, 0, Contexto.Cabecalho, Linha);
    ++Linha;
}

int LinhasPorPaginaMRESC(const Canvas& canvas, int alturaPagina) {
    // The last line's box ends one pixel below the line: it must stay on the page.
    return std::min(65, (alturaPagina - 1) / AlturaLinha(canvas) - 1);
}

void ImprimeEspelhoMRESC(Impressora& Printer, Canvas& canvas, const QString& RazaoSocial,
                         const QString& Inscricao, const QString& Referencia, const QString& Apresentacao,
                         int& Pagina) {
    // Most documents have no map: the data module is not even built for them.
    if (!valorUnico(QStringLiteral("select 1 from MRESC where NRINSCEST = ? and DTREF = ?"),
                    {Inscricao, Referencia})
             .isValid())
        return;
    auto mapa = std::make_unique<TDMDia_MRESC>();
    if (!mapa->AbreMRESC(Inscricao, Referencia, false)) return;
    ImprimeMapaMRESC(Printer, canvas, *mapa, RazaoSocial, Inscricao, Referencia, Apresentacao, Pagina);
}

void ImprimeMapaMRESC(Impressora& Printer, Canvas& canvas, TDMDia_MRESC& Mapa, const QString& RazaoSocial,
                      const QString& Inscricao, const QString& Referencia, const QString& Apresentacao,
                      int& Pagina) {
    Printer.defineTitulo(QStringLiteral("KOVA - Espelho da Declaração de Mapa Resumo Combustível"));
    Printer.defineOrientacao(Orientacao::Paisagem);
    Printer.iniciaDocumento();
    try {
        const QStringList cabecalho{
            QStringLiteral("$100"),
            QStringLiteral("Governo do Estado do Ostrevia"),
            QStringLiteral("Secretaria de Estado da Tesmaria"),
            QStringLiteral("Espelho da Declaração de Mapa Resumo Combustível"),
            QString(),
            QStringLiteral("$20;60"),
            QStringLiteral("Contribuinte:"),
            RazaoSocial,
            QStringLiteral("Inscrição Estadual:"),
            Inscricao,
            QStringLiteral("Referência:"),
            Referencia,
            QStringLiteral("Forma de Apresentação:"),
            Apresentacao,
            QString(),
        };
        ++Pagina;

        PaginaGrade pg(Printer);
        pg.recalcula();
        canvas.defineNomeFonte(QStringLiteral("Arial"));
        pg.fonte(8, false);
        pg.textoDireita(199, 1, QStringLiteral("Versão 2023.1"));
        pg.textoDireita(199, 5, QStringLiteral("Página ") + QString::number(Pagina));

        ajustaFonte(canvas, Printer.larguraPagina());
        int linha = 0;
        ImprimeLinhas(canvas, 0, cabecalho, linha);

        TContextoQuebraPagina contexto;
        contexto.Impressora = &Printer;
        contexto.Canvas = &canvas;
        contexto.Cabecalho = cabecalho;
        contexto.LinhasPorPagina = LinhasPorPaginaMRESC(canvas, Printer.alturaPagina());
        ++linha;

        const QString camposMovimento =
            QStringLiteral("NRORDEM;DSCOMBUST_LK;NRVOLUME;DSUNIDADE_LK;DSFORNEC_CALC;UF_CALC;DSLIMINAR_CALC");
        {
            LarguraTemporaria largura(Mapa.t_MRESCMV_Entrada->field(QStringLiteral("DSFORNEC_CALC")), 55);
            ImprimeTabela(canvas, 0, QStringLiteral("Entradas de Combustível"), *Mapa.t_MRESCMV_Entrada,
                          camposMovimento, nullptr, QString(), nullptr, QuebraPagina, &contexto, linha);
        }
        ++linha;
        {
            LarguraTemporaria largura(Mapa.t_MRESCMV_Saida->field(QStringLiteral("DSFORNEC_CALC")), 55);
            ImprimeTabela(canvas, 0, QStringLiteral("Saídas de Combustível"), *Mapa.t_MRESCMV_Saida,
                          camposMovimento, nullptr, QString(), nullptr, QuebraPagina, &contexto, linha);
        }
        ++linha;
        ImprimeTabela(canvas, 0, QStringLiteral("Totais de Combustível"), *Mapa.q_MRESCTotais,
                      QStringLiteral("DSCOMBUST;CDUF;VOLUMETOTAL;DSUNIDADE;DSMOVIMENT_CALC"), nullptr,
                      QString(), nullptr, QuebraPagina, &contexto, linha);
        ++linha;
        {
            LarguraTemporaria largura(Mapa.t_MRESCEstoque->field(QStringLiteral("DSOBSERV")), 73);
            ImprimeTabela(canvas, 0, QStringLiteral("Estoque de Combustível"), *Mapa.t_MRESCEstoque,
                          QStringLiteral("DSCOMBUST_LK;NRVOLINI;NRVOLUMEFINAL_CALC;DSUNIDADE_LK;DSOBSERV"),
                          nullptr, QString(), nullptr, QuebraPagina, &contexto, linha);
        }
        if (Mapa.ds_obterLiminaresVigentesHabilitado()) {
            ++linha;
            Dataset& liminares = *Mapa.q_obterLiminaresVigentes();
            Dataset& combustiveis = *Mapa.q_obterCombLimVigentes();
            LarguraTemporaria observacao(liminares.field(QStringLiteral("DSOBSERV")), 118);
            LarguraTemporaria unidade(combustiveis.field(QStringLiteral("DSUNIDADE")), 127);
            // The fuels of the injunction the list stands on.
            auto acompanha = [&] {
                combustiveis.close();
                combustiveis.setParam(QStringLiteral("NRINSCEST"), Inscricao);
                combustiveis.setParam(QStringLiteral("TPAMBITO"),
                                      liminares.field(QStringLiteral("TPAMBITO")).storedValue());
                combustiveis.setParam(QStringLiteral("NRLIMINAR"),
                                      liminares.field(QStringLiteral("NRLIMINAR")).storedValue());
                combustiveis.open();
            };
            ImprimeTabela(canvas, 0, QStringLiteral("Liminares Vigentes"), liminares,
                          QStringLiteral("TPAMBITO;NRLIMINAR;DTCONCESS;DTCASSACAO;DSOBSERV"), &combustiveis,
                          QStringLiteral("DSCOMBUST;DSUNIDADE"), acompanha, QuebraPagina, &contexto, linha);
        }
        Printer.encerraDocumento();
    } catch (...) {
        // Half a map must not print as if it were whole.
        Printer.abortaDocumento();
        throw;
    }
}
