/*
 * Prints the mirror of a DIA declaration: a main job with the framed quadros and, in the detailed
 * form, further output after it. The constructor takes the keys from the document and fetches the
 * taxpayer's name and the transferred credits from other tables; imprime then draws from those
 * members and from the document's own fields. Positions are fixed columns and rows of a page grid,
 * so a moved row must keep clear of its neighbours and its frame. The control code and the counts
 * of quadro E are worked out while the job is open, so a database error can still interrupt it.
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
#include "UKOVAUtils.h"
#include "UTabelas.h"

#include <QSqlQuery>

namespace {
const QString Versao = QStringLiteral("Versão 2023.1");
const QString Governo = QStringLiteral("Governo do Estado do Ostrevia");
const QString Secretaria = QStringLiteral("Secretaria de Estado da Tesmaria");

// One row of quadros A to C: label, value and whether both are bold.
struct LinhaQuadro {
    // Grid row of the text; the dotted line goes two rows lower, so rows of one quadro need a
    // distance of at least two.
    int linha;
    QString rotulo;
    double valor;
    // The default lets ordinary rows leave the flag out; totals pass true.
    bool negrito = false;
};
} // namespace

void ImprimeEspelhoDIA(Impressora& Printer, Dataset& Documento, bool Caixas, bool Detalhado, bool Carimbo) {
    comCodigo(QStringLiteral("[REC-ERR001]"), [&] {
        try {
            // The constructor runs its queries inside the try, so when one of them fails
            // abortaDocumento is called although no job has been started yet.
            EspelhoDIA espelho(Printer, Documento, Caixas, Detalhado, Carimbo);
            espelho.imprime();
        } catch (...) {
            // The job under way goes nowhere; the jobs already ended stay printed.
            Printer.abortaDocumento();
            // Rethrown unchanged, so that the exception leaves the lambda and reaches comCodigo.
            throw;
        }
    });
}

// Holds references to the printer and the document, so both must outlive the object. The lookups
// run on the document's own database connection, before any job is started.
EspelhoDIA::EspelhoDIA(Impressora& impressora, Dataset& documento, bool caixas, bool detalhado, bool carimbo)
    : m_impressora(impressora), m_documento(documento), m_db(documento.database()), m_pg(impressora),
      m_caixas(caixas), m_detalhado(detalhado), m_carimbo(carimbo) {
    // Registration and reference are read first because the queries below and the control code
    // take them as keys.
    m_inscricao = texto("CDINSCEST");
    m_referencia = texto("DTREF");
    const QVariantList chave{m_inscricao, m_referencia};

    // A registration without a taxpayer row prints an empty name.
    m_razaoSocial = valorUnico(m_db,
                               QStringLiteral("select DSRAZAOSOC from SITCONTR where NRINSCEST = ? "
                                              "order by NRINSCEST"),
                               {m_inscricao})
                        .toString();

    // Field 02 is the sum of four columns of one DMCAS row: 100, 50, 0 and 25 give 175. Further
    // rows would be ignored.
    QSqlQuery transferido =
        executa(m_db,
                QStringLiteral("select VLRECTRANS, VLSAIEXT, VLPRESTEXP, VLOUTCREDG from DMCAS "
                               "where NRINSCEST = ? and DTREF = ? order by NRINSCEST, DTREF"),
                chave);
    // Without a DMCAS row m_campo02 keeps the value it had before the query.
    if (transferido.next())
        m_campo02 = numero(transferido.value(0)) + numero(transferido.value(1)) +
                    numero(transferido.value(2)) + numero(transferido.value(3));

    // Both lookups below use the same key pair. The second one tests CDNATUREZA for null
    // explicitly: in SQL, null not in (7, 8) is not true, so rows without a nature would otherwise
    // drop out of the sum.
    m_credReincorp =
        numero(valorUnico(m_db,
                          QStringLiteral("select VLREINCORP as CredReincorp from DMCAS "
                                         "where NRINSCEST = ? and DTREF = ? order by NRINSCEST, DTREF"),
                          chave));
    // Devolutions (natures 7 and 8) are no received credit.
    m_totalRecebido =
        numero(valorUnico(m_db,
                          QStringLiteral("select sum(VLRECEBIDO) as TotalRecebido from DMCASRCB "
                                         "where NRINSCEST = ? and DTREF = ? "
                                         "and (CDNATUREZA is null or CDNATUREZA not in (7, 8))"),
                          chave));
    // ImprimeCabecalhoPrimeiraPagina prints this number as it stands, while
    // ImprimeCabecalhoContinuacao raises it first.
    m_pagina = 1;
}

// The name is wrapped without being copied, so a caller that builds it in a QByteArray must keep
// that array alive until the call returns.
double EspelhoDIA::valor(const char* campo) const {
    return m_documento.field(QLatin1String(campo)).asFloat();
}

QString EspelhoDIA::texto(const char* campo) const {
    return m_documento.field(QLatin1String(campo)).asString();
}

QString EspelhoDIA::NomeDocumento() const {
    const Field& tipo = m_documento.field(QStringLiteral("DIATIPO"));
    // Type 0 is a real type, the normal regime, so a null field has to be told apart before it is
    // read as a number.
    if (tipo.isNull()) return QString();
    switch (tipo.asInteger()) {
    case 0:
        return QStringLiteral("Regime Normal de Apuração (ICMS)");
    case 1:
    case 2:
        return QStringLiteral("Regime Estimativa");
    default:
        // An unknown type gives an empty name, as null does; the heading then ends after its dash.
        return QString();
    }
}

// Works the code out on the first call and hands back the stored one afterwards, so the
// identification box and the continuation headings show the same code. The reference points into
// the object and is valid as long as it lives.
const QString& EspelhoDIA::CodigoControle() {
    if (!m_temControle) {
        CalculaControleDIA(m_inscricao, m_referencia, m_db, m_controle);
        // Set after the calculation: if that throws, the flag stays false and a later call
        // calculates again.
        m_temControle = true;
    }
    return m_controle;
}

// Opens a job. Title and orientation are set before iniciaDocumento, and the grid is recalculated
// last, once the job runs with its orientation; drawing through m_pg comes after that.
void EspelhoDIA::iniciaTrabalho(const QString& titulo, Orientacao orientacao) {
    m_impressora.defineTitulo(titulo);
    m_impressora.defineOrientacao(orientacao);
    m_impressora.iniciaDocumento();
    m_pg.recalcula();
}

void EspelhoDIA::imprime() {
    ImprimeTrabalhoPrincipal();
    if (!m_detalhado) return;
    // The detailed form's further jobs number their pages on from the CFOP page.
    m_pagina = 2;
    ImprimeDetalheCFOP();
    ImprimeDetalheSecoes();
    ImprimeCreditoAcumulado();
    ImprimeMapaResumo();
    ImprimeMovimentoCafe();
}

// Draws the whole main job, from iniciaTrabalho to encerraDocumento. An exception on the way skips
// encerraDocumento and leaves the open job to the handler in ImprimeEspelhoDIA.
void EspelhoDIA::ImprimeTrabalhoPrincipal() {
    iniciaTrabalho(QStringLiteral("KOVA - DIA - Espelho"), Orientacao::Retrato);
    m_pg.canvas().defineNomeFonte(QStringLiteral("Arial"));
    m_pg.tamanho(10);
    ImprimeCabecalhoPrimeiraPagina();
    ImprimeIdentificacao();
    // The comparison is exact: a lower case s or an added blank does not print the note.
    if (texto("IC_CAMPO49") == QLatin1String("S")) {
        m_pg.fonte(9, false);
        m_pg.texto(155, 19, QStringLiteral("Optante Regime Ordinário"));
        m_pg.texto(156, 22, QStringLiteral("(Lei 7468/03 Art.159 §3º)"));
    }
    ImprimeQuadroA();
    ImprimeQuadroB();
    ImprimeQuadroC();
    ImprimeQuadroD();
    ImprimeQuadroE();
    ImprimeCabecalhoResumo();
    ImprimeResumoOperacoes();
    ImprimeObservacoes(texto("DSOBSER"));
    if (m_caixas) ImprimeCaixasFinais(m_pg, m_carimbo);
    m_impressora.encerraDocumento();
}

// Leaves m_pagina alone, unlike the continuation heading, and ends with the font back at size 10.
void EspelhoDIA::ImprimeCabecalhoPrimeiraPagina() {
    m_pg.fonte(10, true);
    m_pg.texto(21, 1, Governo);
    m_pg.negrito(false);
    m_pg.texto(21, 5, Secretaria);
    m_pg.negrito(true);
    m_pg.texto(21, 9, QStringLiteral("Espelho do KOVA - ") + NomeDocumento());
    m_pg.fonte(8, false);
    m_pg.textoDireita(199, 1, Versao);
    m_pg.textoDireita(199, 5, QStringLiteral("Página ") + QString::number(m_pagina));
    m_pg.tamanho(10);
}

void EspelhoDIA::ImprimeIdentificacao() {
    CaixaIdentificacao caixa;
    caixa.Titulo = QStringLiteral("Identificação do Contribuinte");
    caixa.RotuloNome = QStringLiteral("Contribuinte");
    caixa.Nome = m_razaoSocial;
    caixa.RotuloInscricao = QStringLiteral("Inscrição Estadual");
    caixa.Inscricao = m_inscricao;
    caixa.Referencia = m_referencia;
    caixa.Apresentacao = TextoApresentacao(int(m_documento.field(QStringLiteral("STTIPO")).asInteger()));
    // First use of the control code in the main job, so this is where it is calculated.
    caixa.Controle = CodigoControle();
    ImprimeCaixaIdentificacao(m_pg, caixa);
}

namespace {
// A quadro's rows: label at the label column, a dotted line under it to the line
// end, the amount right-aligned at the value column. Amounts print to the cent as
// stored: a field holds ten integer digits, which the short money format rounds.
void imprimeLinhas(PaginaGrade& pg, const QList<LinhaQuadro>& linhas, int colunaRotulo, int fimLinha,
                   int colunaValor) {
    for (const LinhaQuadro& l : linhas) {
        // The font is set for each row, so a bold total does not carry over to the row after it.
        pg.fonte(7, l.negrito);
        pg.rotuloEValor(colunaRotulo, l.linha, l.rotulo, colunaValor, FormataMoedaLonga(l.valor));
        pg.linhaPontilhada(colunaRotulo, fimLinha, l.linha + 2, -3);
    }
    pg.negrito(false);
}

void imprimeMoldura(PaginaGrade& pg, int c1, int l1, int c2, int l2, int colunaTitulo,
                    const QString& titulo) {
    // Font and pen are set here so that the frame does not depend on what was drawn before it. The
    // title goes one row above the top edge: a frame from row 33 has its title at row 32.
    pg.fonte(8, false);
    pg.canvas().defineCaneta(EstiloCaneta::Solida);
    pg.retangulo(c1, l1, c2, l2);
    pg.texto(colunaTitulo, l1 - 1, titulo);
}
} // namespace

// Prints fields 01 to 18. Totals 06, 14 and 16 are calculated here, while 17 and 18 are printed as
// the document stores them and are not derived from those totals. The digits in the column names
// differ from the printed numbers: VLOUTROS04 is field 05 and VLOUTROS10 is field 13.
void EspelhoDIA::ImprimeQuadroA() {
    imprimeMoldura(m_pg, 0, 33, 100, 73, 2, QStringLiteral("A)Apuração do Imposto"));
    // Totals to the cent, as every printed total.
    using Formatos::arredondaCentavos;
    // Adds fields 01 to 05: 1000, 175, 200, 50 and 30 give 1455 in field 06.
    const double totalDebito = arredondaCentavos(valor("VLDEBPER") + valor("VLDEBOUT") + valor("VLESTCRED") +
                                                 valor("VLOUTROS04") + m_campo02);
    // Adds fields 07 to 13. The previous month's balance is left out here and comes in with field
    // 16.
    const double subTotal =
        arredondaCentavos(valor("VLCREDPER") + valor("VLCREDOUT") + valor("VLESTDEB") + valor("VLDEDUC") +
                          valor("VLOUTROS10") + m_credReincorp + m_totalRecebido);
    // Starts from the rounded subtotal, so field 16 agrees with the printed field 14: 900.00 plus
    // a balance of 100.00 gives 1000.00.
    const double totalCreditos = arredondaCentavos(subTotal + valor("VLSALDCRED"));
    imprimeLinhas(m_pg,
                  {
                      {35, QStringLiteral("01 - Débito do Período"), valor("VLDEBPER")},
                      {37, QStringLiteral("02 - Crédito Acumulado Apropriado"), m_campo02},
                      {39, QStringLiteral("03 - Outros Débitos"), valor("VLDEBOUT")},
                      {41, QStringLiteral("04 - Estorno de Créditos"), valor("VLESTCRED")},
                      {43, QStringLiteral("05 - ") + texto("DSOUTROS04"), valor("VLOUTROS04")},
                      {45, QStringLiteral("06 - Total do Débito"), totalDebito, true},
                      {47, QStringLiteral("07 - Crédito do Período"), valor("VLCREDPER")},
                      {49, QStringLiteral("08 - Crédito Acumulado Reincorporado"), m_credReincorp},
                      {51, QStringLiteral("09 - Crédito Acumulado Recebido"), m_totalRecebido},
                      {53, QStringLiteral("10 - Outros Créditos"), valor("VLCREDOUT")},
                      {55, QStringLiteral("11 - Estorno de Débitos"), valor("VLESTDEB")},
                      {57, QStringLiteral("12 - Deduções"), valor("VLDEDUC")},
                      {59, QStringLiteral("13 - ") + texto("DSOUTROS10"), valor("VLOUTROS10")},
                      {61, QStringLiteral("14 - SubTotal"), subTotal, true},
                      {63, QStringLiteral("15 - Saldo Cr do mês Ant."), valor("VLSALDCRED")},
                      {65, QStringLiteral("16 - Total dos Créditos"), totalCreditos, true},
                      {67, QStringLiteral("17 - ICMS a Recolher"), valor("VLICMSREC"), true},
                      {69, QStringLiteral("18 - Saldo Credor p/ mês seguinte"), valor("VLMESSEG"), true},
                  },
                  2, 90, 99);
}

// Prints fields 19 to 26 through the shared row printer and the total, field 27, separately,
// because its row 52 breaks the two-row step that ends at 49.
void EspelhoDIA::ImprimeQuadroB() {
    imprimeMoldura(m_pg, 101, 33, 200, 73, 103, QStringLiteral("B)ICMS a rec. não Inc. no Campo 17"));
    imprimeLinhas(m_pg,
                  {
                      {35, QStringLiteral("19 - Diferencial de Alíquota"), valor("VLICMSDIF")},
                      {37, QStringLiteral("20 - Substituição Tributária"), valor("VLICMSSUB")},
                      {39, QStringLiteral("21 - FUNDAP"), valor("VLICMSFUND")},
                      {41, QStringLiteral("22 - Dif. de Alíquota - EC 87/15"), valor("VLOUTROS19")},
                      {43, QStringLiteral("23 - Estabilização Fiscal 10.630/17"), valor("VLOUTROS20")},
                      {45, QStringLiteral("24 - ") + texto("DSOUTROS21"), valor("VLOUTROS21")},
                      {47, QStringLiteral("25 - ") + texto("DSOUTROS22"), valor("VLOUTROS22")},
                      {49, QStringLiteral("26 - ") + texto("DSOUTROS23"), valor("VLOUTROS23")},
                  },
                  103, 190, 199);
    // The line under the last row's place: the total's row 52 stands across it.
    m_pg.linhaPontilhada(103, 190, 53, -3);
    // Must add the same eight amounts as the rows above; a field added to the list has to be added
    // here too.
    const double total = Formatos::arredondaCentavos(
        valor("VLICMSDIF") + valor("VLICMSSUB") + valor("VLICMSFUND") + valor("VLOUTROS19") +
        valor("VLOUTROS20") + valor("VLOUTROS21") + valor("VLOUTROS22") + valor("VLOUTROS23"));
    m_pg.fonte(7, true);
    m_pg.texto(103, 52, QStringLiteral("27 - Total"));
    const QString textoTotal = FormataMoedaLonga(total);
    // With an empty formatted total the label stands alone.
    if (!textoTotal.isEmpty()) m_pg.textoDireita(199, 52, textoTotal);
    m_pg.negrito(false);
}

void EspelhoDIA::ImprimeQuadroC() {
    imprimeMoldura(m_pg, 0, 75, 100, 109, 2, QStringLiteral("C) Custos e Despesas."));
    QList<LinhaQuadro> linhas{
        {78, QStringLiteral("28 - Água"), valor("VLAGUA")},
        {80, QStringLiteral("29 - Energia elétrica"), valor("VLENERG")},
        {82, QStringLiteral("30 - Telefone"), valor("VLTELEF")},
        {84, QStringLiteral("31 - Aluguel/Condomínio"), valor("VLALUG")},
        {86, QStringLiteral("32 - Pró-labore/honorários"), valor("VLRETIRADA")},
        {88, QStringLiteral("33 - Tributos Federais"), valor("VLTRIBFED")},
        {90, QStringLiteral("34 - Contribuições Previdenciárias"), valor("VLCONTPREV")},
        {92, QStringLiteral("35 - Tributos Municipais"), valor("VLTRIBMUN")},
        {94, QStringLiteral("36 - Vlr. Bruto da Folha"), valor("VLBRUFOLHA")},
    };
    // The printed number runs three ahead of the column suffix: i = 0 reads DSOUTROS34 and
    // VLOUTROS34 for field 37 at row 96, and i = 5 reads suffix 39 for field 42 at row 106.
    for (int i = 0; i < 6; ++i) {
        const QByteArray ds = "DSOUTROS" + QByteArray::number(34 + i);
        const QByteArray vl = "VLOUTROS" + QByteArray::number(34 + i);
        linhas.append({96 + 2 * i, QString::number(37 + i) + QStringLiteral(" - ") + texto(ds.constData()),
                       valor(vl.constData())});
    }
    imprimeLinhas(m_pg, linhas, 2, 90, 99);
}

void EspelhoDIA::ImprimeQuadroD() {
    imprimeMoldura(m_pg, 101, 75, 200, 109, 103, QStringLiteral("D)Discriminação do ICMS a recolher"));
    m_pg.fonte(7, false);
    m_pg.texto(110, 78, QStringLiteral("Cod Receita"));
    m_pg.texto(150, 78, QStringLiteral("Data"));
    m_pg.textoDireita(199, 78, QStringLiteral("Valor"));
    double total = 0;
    // Eight payment slots, two rows apart: slot 40 stands at row 81 and slot 47 at row 95, which
    // leaves row 97 for the total. Code, date and amount are tested separately, so a slot with an
    // amount but no code still prints it and counts in the total.
    for (int n = 40; n <= 47; ++n) {
        const int linha = 81 + 2 * (n - 40);
        const QByteArray sufixo = QByteArray::number(n);
        const QString codigo = texto(("CDVENC" + sufixo).constData());
        if (!codigo.isEmpty()) m_pg.texto(110, linha, codigo);
        const QDate data = m_documento.field(QLatin1String("DTVENC" + sufixo)).asDate();
        if (data.isValid()) m_pg.texto(150, linha, data.toString(QStringLiteral("dd/MM/yyyy")));
        const double v = valor(("VLVENC" + sufixo).constData());
        total += v;
        const QString textoValor = FormataMoedaLonga(v);
        if (!textoValor.isEmpty()) m_pg.textoDireita(199, linha, textoValor);
    }
    m_pg.negrito(true);
    m_pg.texto(150, 97, QStringLiteral("Total"), 6);
    // The amounts are summed as read and rounded once, here.
    const QString textoTotal = FormataMoedaLonga(Formatos::arredondaCentavos(total));
    if (!textoTotal.isEmpty()) m_pg.textoDireita(199, 97, textoTotal, 6);
    m_pg.negrito(false);
}

// Lists the titles of the detail sections that have at least one row for this registration and
// reference. It runs one count per section, with the main job already open.
void EspelhoDIA::ImprimeQuadroE() {
    imprimeMoldura(m_pg, 0, 110, 200, 131, 2, QStringLiteral("E) Informações Especiais"));
    m_pg.fonte(7, false);
    TParametros parametros;
    // Filled once before the loop, since every section's filter takes its values from the same
    // set.
    MontaParametrosInscricao(0, m_inscricao, m_referencia, parametros);
    // One title a line down the box; a title that would stand on its bottom edge (and
    // under "F) Resumo das operações" below it) goes on in a second column instead.
    constexpr int primeiraLinha = 111, ultimaLinha = 129, segundaColuna = 100;
    int linha = primeiraLinha, coluna = 2;
    for (const TInfoEspTable& secao : SecoesDetalhe()) {
        TFiltroSQL filtro;
        SubstituiParametros(secao.Filtro, parametros, filtro);
        // The table name and the filter's condition become part of the statement text, while the
        // filter's values are passed separately as parameters.
        const QString sql = QStringLiteral("select count(*) as TOTAL from ") + secao.Tabela +
                            QStringLiteral(" where ") + filtro.SQL;
        qint64 total = 0;
        try {
            total = valorUnico(m_db, sql, filtro.Valores).toLongLong();
        } catch (const std::exception& e) {
            // The failed statement goes into the message, which shows the section that caused it.
            // The exception then ends the whole print instead of leaving a title out.
            throw ErroRegra(QStringLiteral("[REC-ERR004]\rProblemas com a instrução SQL: ") + sql +
                            QStringLiteral("\r") + textoExcecao(e));
        }
        if (total > 0) {
            // Rows 111 to 129 in steps of two hold ten titles; the eleventh finds linha at 131 and
            // starts again at row 111 in column 100.
            if (linha > ultimaLinha) {
                linha = primeiraLinha;
                coluna = segundaColuna;
            }
            m_pg.texto(coluna, linha, QStringLiteral(" - ") + secao.Titulo);
            // Moves on after a printed title only, so sections without rows leave no gap.
            linha += 2;
        }
    }
}

// Counts the page up and draws the heading of a further page. It has to be called once a page, or
// the numbering drifts.
void EspelhoDIA::ImprimeCabecalhoContinuacao() {
    ++m_pagina;
    m_pg.canvas().defineNomeFonte(QStringLiteral("Arial"));
    m_pg.fonte(10, true);
    m_pg.texto(21, 1, Governo);
    m_pg.fonte(8, false);
    m_pg.textoDireita(199, 1, Versao);
    m_pg.textoDireita(199, 5, QStringLiteral("Página ") + QString::number(m_pagina));
    m_pg.fonte(10, false);
    m_pg.texto(21, 5, Secretaria);
    m_pg.negrito(true);
    m_pg.texto(21, 9, QStringLiteral("Espelho do KOVA - ") + NomeDocumento());
    ImprimeLinhaDocumento();
    // ImprimeLinhaDocumento leaves the font at 8 regular; callers get size 10 bold back.
    m_pg.fonte(10, true);
}

void EspelhoDIA::ImprimeLinhaDocumento() {
    m_pg.fonte(8, false);
    m_pg.texto(21, 12, QStringLiteral("Insc. Estadual: ") + m_inscricao);
    m_pg.texto(61, 12, QStringLiteral("Referência: ") + m_referencia);
    const QString apresentacao =
        TextoApresentacaoContinuacao(int(m_documento.field(QStringLiteral("STTIPO")).asInteger()));
    // An empty text means there is nothing to say about the presentation, and column 100 stays
    // blank.
    if (!apresentacao.isEmpty()) m_pg.texto(100, 12, apresentacao);
    m_pg.texto(21, 14, QStringLiteral("Código de Controle: ") + CodigoControle());
}
