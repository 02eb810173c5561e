#pragma once

#include "Grade.h"
#include "TrabalhoImpressao.h"

#include <QSqlDatabase>
#include <QString>
#include <vector>

class Canvas;
class Dataset;
class Impressora;
class TDMDia_MRESC;
struct TContextoQuebraPagina;

// The printed mirrors of the documents. Every mirror draws on the 200 x 200 page
// grid of its print job, in Arial of 7 to 10 points.

// The mirror of a Regime Normal or Regime Estimativa document. Documento stands on
// the document's SITDIA row; every query runs on its database. Caixas adds the
// taxpayer's declaration and the reception box, Carimbo puts the reception stamp in
// that box. Any failure aborts the job under way (jobs already ended stay printed)
// and is raised as "[REC-ERR001]" + CR + its message.
void ImprimeEspelhoDIA(Impressora& Printer, Dataset& Documento, bool Caixas, bool Detalhado, bool Carimbo);

// The mirror of Produtor Rural documents: every note of Notas (PRODUTORRURAL rows in
// key order, possibly filtered) in one print job, a new page with its header for
// every registration and reference. Detalhado changes nothing. Any failure aborts the
// job and is raised as "[REC-ERR003]" + CR + its message.
void ImprimeEspelhoRural(Impressora& Printer, Dataset& Notas, bool Caixas, bool Detalhado, bool Carimbo);

// The mirror of a simplified declaration (DS, a DIASIMPL row): one page with the
// gross payment, the deduction for employees and the ICMS to pay worked out from the
// month's VRTE and the band tables. A month without a VRTE row is refused before the
// job begins. Detalhado changes nothing. Failures reach the caller as they are,
// after the job under way is aborted.
void ImprimeEspelhoDS(Impressora& Printer, Dataset& Documento, bool Caixas, bool Detalhado, bool Carimbo);

// The date and time of the reception stamp: the value of Parametros/Adicional in
// "adc.ini" of the temp folder, overridden by the reception time of the temp folder's
// database (kova.db, table ADC) when that file exists; when it cannot be read, the
// current date and time. Texto keeps what it held when neither file exists. Other
// failures are raised as "[REC-ERR002]" + CR + the message.
void ObtemTextoRecepcao(QString& Texto);
// The amount a stored value holds; an empty one is 0.
double numero(const QVariant& v);

// ---- Fuel summary map mirror (character cells)

// The page break of a print in character cells: when Linha has passed the context's
// last line, a new page begins with the header lines in bold from line 0 and one
// empty line under them.
void QuebraPagina(const TContextoQuebraPagina& Contexto, int& Linha);

// The mirror of a taxpayer's fuel summary map for the reference ("MM/AAAA"), as a
// landscape job of its own: header lines, then the entries, exits, totals, stock
// and, for a TRR, the injunctions in force with their fuels, in character cells of
// Arial bold at the largest size up to 8 points at which the widest table fits the
// page. Without a map for the reference nothing is printed and Pagina stays as it
// is; otherwise Pagina goes up by 1 and shows on the first page only. A failure
// aborts the job and passes on.
void ImprimeEspelhoMRESC(Impressora& Printer, Canvas& canvas, const QString& RazaoSocial,
                         const QString& Inscricao, const QString& Referencia, const QString& Apresentacao,
                         int& Pagina);
// The same for a map already opened by AbreMRESC; the display widths changed for the
// print are put back on every path.
void ImprimeMapaMRESC(Impressora& Printer, Canvas& canvas, TDMDia_MRESC& Mapa, const QString& RazaoSocial,
                      const QString& Inscricao, const QString& Referencia, const QString& Apresentacao,
                      int& Pagina);
// The last line a page of the map holds, in the canvas's current font: 65, or fewer
// when the page is not high enough for them.
int LinhasPorPaginaMRESC(const Canvas& canvas, int alturaPagina);

// Presentation texts by STTIPO (0 to 3; any other value gives an empty text): the
// identification box's (": Original no prazo") and the continuation header's
// ("Forma de Apresentação: Original no prazo").
QString TextoApresentacao(int STTIPO);
QString TextoApresentacaoContinuacao(int STTIPO);

// Drawing on the grid of the job under way, with the canvas's current font and pen.
class PaginaGrade {
public:
    explicit PaginaGrade(Impressora& impressora);
    // Computes the grid units of the job that has just begun.
    void recalcula();
    const Grade& grade() const { return m_grade; }
    Canvas& canvas() const;

    void fonte(double tamanho, bool negrito);
    void negrito(bool negrito);
    void tamanho(double tamanho);
    void texto(int coluna, int linha, const QString& texto, int deslocamentoY = 0) const;
    // The text ends folga pixels left of the column.
    void textoDireita(int coluna, int linha, const QString& texto, int deslocamentoY = 0,
                      int folga = 0) const;
    // Pixels a text in a column keeps clear of the column's rule. The mirrors' columns
    // are laid out for their texts to run close to the rules: a CNPJ or a date fills
    // its column almost to the pixel.
    static constexpr int FolgaRegua = 1;
    // A text in a column whose rule stands at grid column borda: left-aligned from
    // coluna and ending short of the rule on its right, or right-aligned at coluna and
    // starting clear of the rule on its left. What does not fit loses its end to "…"
    // (Canvas::textoNaLargura); an empty text prints nothing.
    void textoColuna(int coluna, int linha, const QString& texto, int borda, int deslocamentoY = 0) const;
    void textoDireitaColuna(int coluna, int linha, const QString& texto, int borda, int deslocamentoY = 0,
                            int folga = 0) const;
    // A label and its amount on one row: the amount right-aligned at colunaValor (an
    // empty one prints nothing) and the label from colunaRotulo, kept one grid unit
    // short of the amount, or of colunaValor when there is none, by the same rule.
    void rotuloEValor(int colunaRotulo, int linha, const QString& rotulo, int colunaValor,
                      const QString& valor) const;
    void retangulo(int c1, int l1, int c2, int l2) const;
    void linha(int c1, int l1, int c2, int l2, int deslocamentoY = 0) const;
    // A dotted line from column c1 to c2 at grid row l, dy pixels below.
    void linhaPontilhada(int c1, int c2, int l, int dy) const;

private:
    Impressora& m_impressora;
    Grade m_grade;
};

// The identification box at the top of a mirror's first page: the box (its title
// over the top edge, two columns in from the left one, in TamanhoTitulo points) and,
// from three rows below its top, every second row: the name and the registration
// under their labels, the reference in bold, the form of presentation (an empty text
// prints no value) and the control code in bold, one size larger. The labels start
// at ColunaRotulo and the values at ColunaValor. Drawn with the canvas's current pen.
struct CaixaIdentificacao {
    // Where the DIA and rural producer mirrors draw it; the DS page sets its own.
    int c1 = 0, l1 = 15, c2 = 200, l2 = 30;
    double TamanhoTitulo = 8;
    QString Titulo;
    int ColunaRotulo = 2, ColunaValor = 30;
    QString RotuloNome, Nome;
    QString RotuloInscricao, Inscricao;
    QString Referencia;
    QString Apresentacao;
    QString Controle;
};
void ImprimeCaixaIdentificacao(PaginaGrade& pg, const CaixaIdentificacao& Caixa);

// The taxpayer's declaration box (rows Topo to 200, left half, its two lines of text
// from row Declaracao) and the reception box (right half), with the reception stamp
// when Carimbo is set, else the lines for place, date and the servant's signature.
// The DS page puts them higher (161 and 166).
void ImprimeCaixasFinais(PaginaGrade& pg, bool Carimbo, int Topo = 163, int Declaracao = 169);
// The reception stamp inside the reception box.
void ImprimeCarimbo(PaginaGrade& pg);

// One call of the DIA mirror: the values its set-up reads and the page counter its
// jobs share.
class EspelhoDIA {
public:
    EspelhoDIA(Impressora& impressora, Dataset& documento, bool caixas, bool detalhado, bool carimbo);

    // Every job of the mirror, in order.
    void imprime();
    // Sets the title and orientation, begins the job and computes its grid.
    void iniciaTrabalho(const QString& titulo, Orientacao orientacao);
    // The header of a further page: counts the page and prints the short header;
    // lists under it start at row 16. Leaves the font at Arial 10 bold.
    void ImprimeCabecalhoContinuacao();

    int pagina() const { return m_pagina; }
    void definePagina(int pagina) { m_pagina = pagina; }
    PaginaGrade& desenho() { return m_pg; }

    // Set-up values: field 02, the reincorporated credit and the received credit.
    double Campo02() const { return m_campo02; }
    double CredReincorp() const { return m_credReincorp; }
    double TotalRecebido() const { return m_totalRecebido; }
    // The title line after "Espelho do KOVA - ".
    QString NomeDocumento() const;
    // The control code of the document, computed once per call.
    const QString& CodigoControle();

    // Section F of the main page: its head (title, column heads and rules), the six
    // groups of lines with the entries and exits totals, and the observations box.
    void ImprimeCabecalhoResumo();
    void ImprimeResumoOperacoes();
    void ImprimeObservacoes(const QString& Observacoes);
    // The detailed form's second job: the summary of operations line by line, with
    // the CFOP descriptions of the reference's era.
    void ImprimeDetalheCFOP();

    // The detailed form's third job: electric energy, communications and transport
    // per municipality, change of municipality in six CFOP blocks, value added,
    // GI/ICMS per state and stock, begun only when one of them has rows.
    void ImprimeDetalheSecoes();
    // Section heads of that job, their top at the row; the per-municipality heads
    // take 5 rows, the GI/ICMS head 8 (entries) or 10 (exits).
    void ImprimeTituloEnergia(int Linha, bool Continuacao);
    void ImprimeTituloComunicacao(int Linha, bool Continuacao);
    void ImprimeTituloTransportes(int Linha, bool Continuacao);
    void ImprimeTituloValorAdicionado(int Linha, bool Continuacao);
    // The optional section title (3 rows) and the two bands of a block head (4 rows,
    // which the caller adds).
    void ImprimeTituloMudancaMunicipio(int& Linha, int Bloco, bool MostraTitulo, bool Continuacao);
    void ImprimeTituloGIICMS(int Linha, bool Continuacao, const QString& Tipo);

    // ---- The detailed form's last jobs: accumulated credit, fuel map, raw coffee
    // The statement in four boxes and the lists of credit transferred, received and
    // used, begun only when the document has its DMCAS row.
    void ImprimeCreditoAcumulado();
    // List heads with their column heads on row Linha; Continuacao first prints the
    // page header and marks the title as continued.
    void ImprimeTituloCreditoTransferido(int Linha, bool Continuacao);
    void ImprimeTituloCreditoRecebido(int Linha, bool Continuacao);
    void ImprimeTituloCreditoUtilizado(int Linha, bool Continuacao);
    // The fuel summary map mirror of the document's registration and reference.
    void ImprimeMapaResumo();
    // The raw-coffee movement, begun only when DECCAFE holds the document's month:
    // lines with their certificates, 32 to a page, then the stock and the summary of
    // sacks by tax situation. A code or presentation kind that holds no whole number
    // stops it with ErroRegra.
    void ImprimeMovimentoCafe();
    // The page header of the coffee job (counts the page; leaves Arial 10 plain) and
    // the column head of its lines (rows 28 to 38).
    void ImprimeCabecalhoCafe(const QString& AAMMREF, const QString& STORIGINAL);
    void ImprimeTituloColunasCafe();

    // One line of the document's summary of operations.
    struct LinhaResumo {
        QString codigo;         // NRLINHA
        int numero = 0;         // the code as a number
        double valores[5] = {}; // VLCONTABIL, VLBASE, VLIMPOSTO, VLISENTOS, VLOUTROS
    };
    // The document's lines with a numeric code, in code order (read once per call).
    const std::vector<LinhaResumo>& LinhasDocumento();

private:
    void ImprimeTrabalhoPrincipal();
    void ImprimeCabecalhoPrimeiraPagina();
    // The document line of the further pages' header: registration, reference,
    // presentation and control code, in plain 8.
    void ImprimeLinhaDocumento();
    void ImprimeIdentificacao();
    void ImprimeQuadroA();
    void ImprimeQuadroB();
    void ImprimeQuadroC();
    void ImprimeQuadroD();
    void ImprimeQuadroE();
    double valor(const char* campo) const;
    QString texto(const char* campo) const;

    Impressora& m_impressora;
    Dataset& m_documento;
    QSqlDatabase m_db;
    PaginaGrade m_pg;
    bool m_caixas;
    bool m_detalhado;
    bool m_carimbo;
    QString m_inscricao;
    QString m_referencia;
    QString m_razaoSocial;
    double m_campo02 = 0;
    double m_credReincorp = 0;
    double m_totalRecebido = 0;
    int m_pagina = 0;
    QString m_controle;
    bool m_temControle = false;
    std::vector<LinhaResumo> m_linhas;
    bool m_linhasLidas = false;
};
