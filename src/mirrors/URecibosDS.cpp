/*
 * Prints the one-page mirror of a DS declaration. The constructor does the lookups and calculates
 * the estimated tax, from gross amount through deductions to the net ICMS, before a job exists;
 * imprime then opens the job and draws the sections from top to bottom. The document's own fields
 * are read in both phases, so the dataset must stay on the same record until printing ends. The
 * net ICMS is used twice, as field 29 and as the first payment slot of section E. Any exception
 * aborts the print and goes on to the caller.
 */
#include "URecibos.h"

#include "Banco.h"
#include "Canvas.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "Formatos.h"
#include "Impressora.h"
#include "UComandControle.h"
#include "UComandPrazos.h"
#include "UFaixasEstimativa.h"
#include "UReferencia.h"

#include <QSqlQuery>

namespace {
// One field of sections A to D: its row, label, value text and style.
struct CampoDS {
    // Grid row of the text; ImprimeSecao draws the dotted line two rows below it.
    int linha;
    QString rotulo;
    // Already formatted, because the fields of one section can differ in format: field 01 is
    // formatted with 4 where the others have 2.
    QString valor;
    bool negrito = false;
};

// What the page prints, worked out before the job begins.
class EspelhoDS {
public:
    // Keeps references to both arguments, so they must outlive the object. Throws ErroRegra when
    // the month has no VRTE.
    EspelhoDS(Impressora& impressora, Dataset& documento, bool caixas, bool carimbo);
    void imprime();

private:
    // The field name is not copied; a name built in a QByteArray must live until the call returns.
    double valor(const char* campo) const { return m_documento.field(QLatin1String(campo)).asFloat(); }
    QString texto(const char* campo) const { return m_documento.field(QLatin1String(campo)).asString(); }
    void ImprimeCabecalho();
    void ImprimeIdentificacao();
    // Draws one framed section: the frame is given by two corners, fimLinha ends the dotted lines
    // and colunaValor places the amounts.
    void ImprimeSecao(int c1, int l1, int c2, int l2, const QString& titulo, const QList<CampoDS>& campos,
                      int fimLinha, int colunaValor);
    void ImprimeSecaoE();

    Impressora& m_impressora;
    Dataset& m_documento;
    QSqlDatabase m_db;
    PaginaGrade m_pg;
    bool m_caixas;
    bool m_carimbo;
    QString m_referencia; // MM/AAAA
    QString m_razaoSocial;
    QString m_controle;
    // Stays 0 until the constructor has found the month's value; the calculations that take it
    // come after that check.
    double m_vrte = 0;
    double m_bruto = 0;    // field 15
    double m_deducao = 0;  // field 16
    double m_subtotal = 0; // field 24
    double m_deducoes = 0; // field 26
    double m_icms = 0;     // field 27
    double m_liquido = 0;  // field 29 and slot 45
};

// The order matters: the reference is needed for the error text and the control code, the VRTE for
// each calculation, and every amount from m_subtotal on builds on the ones before it.
EspelhoDS::EspelhoDS(Impressora& impressora, Dataset& documento, bool caixas, bool carimbo)
    : m_impressora(impressora), m_documento(documento), m_db(documento.database()), m_pg(impressora),
      m_caixas(caixas), m_carimbo(carimbo) {
    const QString inscricao = texto("NRINSCEST");
    const QString dtref = texto("DTREF");
    // Converted form of DTREF. The VRTE lookup takes the raw dtref, while the control code and the
    // page take this one.
    m_referencia = ReferenciaAnoMes(dtref);

    // A month without its VRTE would print amounts worked out on nothing; a stored 0
    // or an empty value is no VRTE either.
    const std::optional<double> vrte = VrteDoMes(m_db, dtref);
    // Thrown before iniciaDocumento, so a month without VRTE does not leave a half-drawn page.
    if (!vrte) throw ErroRegra(QStringLiteral("VRTE não registrada para o mês %1.").arg(m_referencia));
    m_vrte = *vrte;

    // A registration without a taxpayer row prints an empty name.
    m_razaoSocial =
        valorUnico(m_db,
                   QStringLiteral("select DSRAZAOSOC from SITCONTR where NRINSCEST = ? order by NRINSCEST"),
                   {inscricao})
            .toString();
    CalculaControleDS(inscricao, m_referencia, m_db, m_controle);

    // The monthly revenue, field 02, is what the gross amount, the employee deduction and both
    // limits below are calculated from.
    const double receita = valor("VLRECMEN");
    m_bruto = CalculaRecolhimentoBruto(m_db, receita, m_vrte);
    m_deducao = CalculaDeducaoEmpregados(m_db, receita, valor("QTEMPREG"), m_vrte);
    // Totals are taken to the cent: deductions that cancel out print nothing.
    using Formatos::arredondaCentavos;
    // Adds fields 16 to 23, of which only field 16 is calculated here; the rest come from the
    // document. For example 100 for employees, 40 and 24 for goods and 0 for the others give 164
    // in field 24.
    m_subtotal =
        arredondaCentavos(m_deducao + valor("VLDEDAQ20") + valor("VLDEDAQ12") + valor("VLDEDEN12") +
                          valor("VLDEDSE12") + valor("VLDEDDEV") + valor("VLDEDINI") + valor("VLOUTRAS23"));
    // Field 25 takes deductions back: 164.00 less a reversal of 14.00 leaves 150.00 in field 26. A
    // reversal above the subtotal makes the result negative, and it is passed on like that.
    m_deducoes = arredondaCentavos(m_subtotal - valor("VLDEDEST"));
    // Fields 27 and 29 come from two separate functions fed with the same gross amount and
    // deductions. The net value is not field 27 less field 28 taken here, so a change in one rule
    // has to be checked against the other.
    m_icms = arredondaCentavos(CalculaLimitesDeducao(m_db, receita, m_bruto, m_deducoes, m_vrte));
    m_liquido = arredondaCentavos(
        CalculaIcmsRecolher(m_db, receita, m_bruto, m_deducoes, valor("VLCOMPICMS"), m_vrte));
}

// Draws the page in one job. The grid is recalculated after the job has started and before the
// first text is placed.
void EspelhoDS::imprime() {
    m_impressora.defineTitulo(QStringLiteral("KOVA - DS - Espelho"));
    m_impressora.defineOrientacao(Orientacao::Retrato);
    m_impressora.iniciaDocumento();
    m_pg.recalcula();
    m_pg.canvas().defineNomeFonte(QStringLiteral("Arial"));
    ImprimeCabecalho();
    ImprimeIdentificacao();

    // Section A uses n11 for its amounts, except field 01 with a format of its own; sections B to
    // D use n13.
    auto n11 = [](double v) { return FormataNumero(11, 2, v); };
    auto n13 = [](double v) { return FormataNumero(13, 2, v); };
    // Adds fields 02 to 06. Field 01 stays out, being a total for the year expressed in VRTE.
    const double totalSaidas = Formatos::arredondaCentavos(
        valor("VLRECMEN") + valor("VLSAIICMS") + valor("VLSAISUBS") + valor("VLSAIOUT") + valor("VLSAIOUT2"));
    ImprimeSecao(
        1, 38, 200, 57, QStringLiteral("A - Saídas"),
        {
            {41, QStringLiteral("01 - Receita Bruta Acumulada no Exercício em VRTE"),
             FormataNumero(13, 4, valor("VLRECEITA"))},
            {44, QStringLiteral("02 - Receita Bruta Mensal"), n11(valor("VLRECMEN"))},
            {46, QStringLiteral("03 - Saídas com recolhimento de ICMS no ato"), n11(valor("VLSAIICMS"))},
            {48, QStringLiteral("04 - Saídas sujeitas ao regime de substituição tributária"),
             n11(valor("VLSAISUBS"))},
            {50, QStringLiteral("05 - ") + texto("DSSAIDA"), n11(valor("VLSAIOUT"))},
            {52, QStringLiteral("06 - Demais saídas não incluídas nos campos 2 a 5"),
             n11(valor("VLSAIOUT2"))},
            {54, QStringLiteral("07 - Total das Saídas"), n11(totalSaidas), true},
        },
        180, 199);

    // The document stores the deduction, not the purchases, so the base is worked back from the
    // rate: a deduction of 40 at 20% stands for entries of 200.
    const double entradas20 = valor("VLDEDAQ20") / 0.2;
    // Three deductions share the 12% rate, for goods, energy and transport. With 12, 6 and 6 their
    // sum of 24 gives entries of 200.
    const double entradas12 = (valor("VLDEDAQ12") + valor("VLDEDEN12") + valor("VLDEDSE12")) / 0.12;
    const double totalEntradas =
        entradas20 + entradas12 + valor("VLENTSUBS") + valor("VLENTOUT") + valor("VLENTOUT2");
    ImprimeSecao(1, 62, 200, 78, QStringLiteral("B - Entradas"),
                 {
                     {65, QStringLiteral("08 - Entradas c/ dedução de 20%, excluído o IPI"), n13(entradas20)},
                     {67, QStringLiteral("09 - Entradas c/ dedução de 12%, excluído o IPI"), n13(entradas12)},
                     {69, QStringLiteral("10 - Entradas sujeitas ao regime de substituição tributária"),
                      n13(valor("VLENTSUBS"))},
                     {71, QStringLiteral("11 - ") + texto("DSENTRADA"), n13(valor("VLENTOUT"))},
                     {73, QStringLiteral("12 - Demais entradas não incluídas nos campos 8 a 11"),
                      n13(valor("VLENTOUT2"))},
                     {75, QStringLiteral("13 - Total das entradas"), n13(totalEntradas), true},
                 },
                 180, 199);

    // Fields 15, 16, 24, 26, 27 and 29 come from the constructor, the others straight from the
    // document. Rows stand three apart up to field 16 and two apart after it.
    ImprimeSecao(
        1, 83, 200, 122, QStringLiteral("C - Apuração do Imposto a recolher"),
        {
            {86, QStringLiteral("14 - ICMS recolhido no ato da saída"), n13(valor("VLICMSSAI"))},
            {89, QStringLiteral("15 - Valor do recolhimento bruto estimado"), n13(m_bruto)},
            {92, QStringLiteral("16 - Quantidade e Dedução relativa a empregados"), n13(m_deducao)},
            {94, QStringLiteral("17 - Dedução de 20% relativa a aquisição de mercadorias"),
             n13(valor("VLDEDAQ20"))},
            {96, QStringLiteral("18 - Dedução de 12% relativa a aquisição de mercadorias"),
             n13(valor("VLDEDAQ12"))},
            {98, QStringLiteral("19 - Dedução de 12% relativa a energia elétrica"), n13(valor("VLDEDEN12"))},
            {100, QStringLiteral("20 - Dedução de 12% relativa a serviços de transporte"),
             n13(valor("VLDEDSE12"))},
            {102, QStringLiteral("21 - Dedução referente devolução de mercadorias"), n13(valor("VLDEDDEV"))},
            {104, QStringLiteral("22 - Dedução do ICMS acumulado no início das atividades"),
             n13(valor("VLDEDINI"))},
            {106, QStringLiteral("23 - ") + texto("DSOUTRAS23"), n13(valor("VLOUTRAS23"))},
            {108, QStringLiteral("24 - Subtotal das deduções"), n13(m_subtotal)},
            {110, QStringLiteral("25 - Estorno referente às tranferências de matriz para filial"),
             n13(valor("VLDEDEST"))},
            {112, QStringLiteral("26 - Total das deduções"), n13(m_deducoes)},
            {114, QStringLiteral("27 - Valor do ICMS a recolher"), n13(m_icms), true},
            {116, QStringLiteral("28 - Compensação de ICMS a recolher"), n13(valor("VLCOMPICMS"))},
            {118, QStringLiteral("29 - ICMS a recolher Líquido"), n13(m_liquido), true},
        },
        180, 199);
    // Field 16 also shows the employees counted: a count, so 0 prints "0".
    const Field& empregados = m_documento.field(QStringLiteral("QTEMPREG"));
    // A null count prints nothing, which keeps an unanswered field distinct from a stored 0.
    if (!empregados.isNull()) {
        m_pg.fonte(7, false);
        // Row 92 is the row of field 16 in the list above, and the two must move together. Column
        // 160 keeps the count to the left of the amount, which ends at 199.
        m_pg.textoDireita(160, 92, Formatos::geral(empregados.asFloat()));
    }

    QList<CampoDS> custos{
        {127, QStringLiteral("30 - Água"), n13(valor("VLAGUA"))},
        {129, QStringLiteral("31 - Energia Elétrica"), n13(valor("VLENERG"))},
        {131, QStringLiteral("32 - Telefone"), n13(valor("VLTELEF"))},
        {133, QStringLiteral("33 - Aluguel/Condomínio"), n13(valor("VLALUG"))},
        {135, QStringLiteral("34 - Pró-Labore/Honorários"), n13(valor("VLRETIRADA"))},
        {137, QStringLiteral("35 - Tributos Federais"), n13(valor("VLTRIBFED"))},
        {139, QStringLiteral("36 - Contribuições Previdenciárias"), n13(valor("VLCONTPREV"))},
        {141, QStringLiteral("37 - Tributos Municipais"), n13(valor("VLTRIBMUN"))},
        {143, QStringLiteral("38 - Valor Bruto da Folha"), n13(valor("VLBRUFOLHA"))},
    };
    // Here the column suffix and the printed number are the same: i = 0 gives field 39 at row 145,
    // and i = 5 gives field 44 at row 155, inside the frame that ends at 158.
    for (int i = 0; i < 6; ++i) {
        const QByteArray ds = "DSOUTROS" + QByteArray::number(39 + i);
        const QByteArray vl = "VLOUTROS" + QByteArray::number(39 + i);
        custos.append({145 + 2 * i, QString::number(39 + i) + QStringLiteral(" - ") + texto(ds.constData()),
                       n13(valor(vl.constData()))});
    }
    // This frame stops at column 120 because section E stands beside it from column 121, over the
    // same rows.
    ImprimeSecao(1, 124, 120, 158, QStringLiteral("D - Custos e Despesas"), custos, 100, 119);
    ImprimeSecaoE();
    if (m_caixas) ImprimeCaixasFinais(m_pg, m_carimbo, 161, 166);
    m_impressora.encerraDocumento();
}

void EspelhoDS::ImprimeCabecalho() {
    m_pg.fonte(9, true);
    m_pg.texto(25, 1, QStringLiteral("Governo do Estado do Ostrevia"));
    m_pg.negrito(false);
    m_pg.texto(25, 4, QStringLiteral("Secretaria de Estado da Tesmaria"));
    m_pg.negrito(true);
    m_pg.texto(25, 8, QStringLiteral("Espelho de Entrega da DECLARAÇÃO SIMPLIFICADA \"MEE/EPPE\""));
    m_pg.texto(25, 12, QStringLiteral("DS - \"MEE/EPPE\""));
    m_pg.fonte(8, false);
    m_pg.textoDireita(199, 1, QStringLiteral("Versão 2023.1"));
    // The number is fixed because the whole mirror is one page.
    m_pg.textoDireita(199, 5, QStringLiteral("Página 1"));
}

// Fills the shared identification box with this page's own measures. Rows 18 to 33 place it
// between the heading and section A, whose frame starts at 38.
void EspelhoDS::ImprimeIdentificacao() {
    CaixaIdentificacao caixa;
    caixa.c1 = 1;
    caixa.l1 = 18;
    caixa.c2 = 200;
    caixa.l2 = 33;
    caixa.TamanhoTitulo = 9;
    caixa.Titulo = QStringLiteral("Identificação do contribuinte");
    caixa.ColunaRotulo = 20;
    caixa.ColunaValor = 60;
    caixa.RotuloNome = QStringLiteral("Contribuinte");
    caixa.Nome = m_razaoSocial;
    caixa.RotuloInscricao = QStringLiteral("Inscrição Estadual");
    caixa.Inscricao = texto("NRINSCEST");
    caixa.Referencia = m_referencia;
    // An empty or non-numeric kind prints no value, as one outside 0 to 3.
    bool numerico = false;
    // toInt returns 0 for a text it cannot read, and 0 is itself a valid kind, so the flag has to
    // decide whether there is a value.
    const int tipo = texto("STORIGINAL").trimmed().toInt(&numerico);
    caixa.Apresentacao = numerico ? TextoApresentacao(tipo) : QString();
    caixa.Controle = m_controle;
    m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
    ImprimeCaixaIdentificacao(m_pg, caixa);
}

// Draws the frame and title first, then the fields one by one. The title column 3 and the label
// column 20 are fixed and do not follow c1, so a section placed further right could not use this
// method as it is; section E draws its own frame.
void EspelhoDS::ImprimeSecao(int c1, int l1, int c2, int l2, const QString& titulo,
                             const QList<CampoDS>& campos, int fimLinha, int colunaValor) {
    Canvas& c = m_pg.canvas();
    m_pg.fonte(9, false);
    c.defineCaneta(EstiloCaneta::Solida);
    m_pg.retangulo(c1, l1, c2, l2);
    m_pg.texto(3, l1 - 1, titulo);
    m_pg.fonte(7, false);
    // Dotted for the field lines only; the frame above is drawn while the pen is still solid.
    c.defineCaneta(EstiloCaneta::Pontilhada);
    for (const CampoDS& campo : campos) {
        m_pg.linha(20, campo.linha + 2, fimLinha, campo.linha + 2, -1);
        m_pg.negrito(campo.negrito);
        m_pg.rotuloEValor(20, campo.linha, campo.rotulo, colunaValor, campo.valor);
        // Weight is set back after each field, so the last one, often a bold total, does not
        // affect what is drawn next.
        m_pg.negrito(false);
    }
    // Hands the pen back solid for whatever is drawn after the section.
    c.defineCaneta(EstiloCaneta::Solida);
}

// Draws the payment slots in the box to the right of section D, which it must match in rows 124 to
// 158.
void EspelhoDS::ImprimeSecaoE() {
    m_pg.fonte(9, false);
    m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
    m_pg.retangulo(121, 124, 200, 158);
    m_pg.texto(123, 123, QStringLiteral("E) Discriminação do ICMS a recolher"));
    m_pg.fonte(7, false);
    m_pg.texto(130, 127, QStringLiteral("Cod Receita"));
    m_pg.texto(150, 127, QStringLiteral("Vencimento"));
    m_pg.textoDireita(199, 127, QStringLiteral("Valor"));
    // Whole cents add up exactly, where sums of doubles can drift: 0.10 and 0.20 become 10 and 20,
    // and 30 goes back to 0.30.
    qint64 total = 0; // in cents
    // Eight slots, three rows apart: slot 45 stands at row 130 and slot 52 at row 151, which
    // leaves row 154 for the total.
    for (int n = 45; n <= 52; ++n) {
        const int linha = 130 + 3 * (n - 45);
        const QByteArray sufixo = QByteArray::number(n);
        const QString codigo = texto(("CDVENC" + sufixo).constData());
        if (!codigo.isEmpty()) m_pg.texto(130, linha, codigo);
        const QDate data = m_documento.field(QLatin1String("DTVENC" + sufixo)).asDate();
        // A slot without a valid date leaves the column blank, but its code and amount are still
        // handled.
        if (data.isValid()) m_pg.texto(150, linha, Formatos::data(data));
        // Slot 45 has no amount of its own: it carries the net ICMS.
        const double v = n == 45 ? m_liquido : valor(("VLVENC" + sufixo).constData());
        // Counted whether or not the slot has a code or a date, so the total covers every amount
        // shown.
        total += Formatos::centavos(v);
        const QString textoValor = FormataNumero(13, 2, v);
        if (!textoValor.isEmpty()) m_pg.textoDireita(199, linha, textoValor);
    }
    m_pg.negrito(true);
    m_pg.texto(130, 154, QStringLiteral("Total"));
    // Turned back from cents for formatting; an empty result leaves the label without an amount.
    const QString textoTotal = FormataNumero(13, 2, Formatos::deCentavos(total));
    if (!textoTotal.isEmpty()) m_pg.textoDireita(199, 154, textoTotal);
    m_pg.negrito(false);
}
} // namespace

void ImprimeEspelhoDS(Impressora& Printer, Dataset& Documento, bool Caixas, bool Detalhado, bool Carimbo) {
    // The summary and the detailed mirror of a DS document are the same page.
    (void)Detalhado;
    // The constructor stands inside the try, so a missing VRTE also passes through
    // abortaDocumento, at a time when no job has been started.
    try {
        EspelhoDS espelho(Printer, Documento, Caixas, Carimbo);
        espelho.imprime();
    } catch (...) {
        Printer.abortaDocumento();
        // The same exception goes on to the caller, which learns the reason after the job has been
        // dropped.
        throw;
    }
}
