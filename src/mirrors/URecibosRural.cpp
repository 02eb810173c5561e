/*
 * Prints the Produtor Rural mirror from a dataset of notes, one ruled line per note, under a
 * heading repeated on each page. The entry function at the end builds a short-lived object and
 * runs it, aborting the print job if anything throws. The main loop walks the dataset's cursor,
 * and both the heading and the note lines read whatever record that cursor stands on, so neither
 * may be called before it is positioned. Heading and notes take their column edges from one table,
 * which keeps the rules continuous down the page.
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

namespace {
// Left edges of the note columns, as (column, pixels), and where their texts start.
struct ColunaRural {
    int coluna;
    int regua; // pixels added to the column for the rule before it
    int texto; // pixels added to the column for its text
};
// The rule before column 25 is drawn 4 pixels to its left and the text starts 2 pixels to its
// right, so 6 pixels part them. The sixth entry has no text drawn from this table: it gives the
// rule at 155 and ends the room of the fifth text.
constexpr ColunaRural Colunas[] = {{0, 0, 4},   {25, -4, 2},  {50, -4, 2},
                                   {70, -4, 2}, {125, -4, 2}, {155, -4, 0}};

// One call of the Produtor Rural mirror.
class EspelhoRural {
public:
    EspelhoRural(Impressora& impressora, Dataset& notas, bool caixas, bool carimbo)
        : m_impressora(impressora), m_notas(notas), m_db(notas.database()), m_pg(impressora),
          m_caixas(caixas), m_carimbo(carimbo) {}

    void imprime();

private:
    void ImprimeCabecalhoRural();
    void imprimeNota(int y);
    void reguaVertical(int coluna, int deslocamento, int linha1, int linha2) const;
    QString texto(const char* campo) const { return m_notas.field(QLatin1String(campo)).asString(); }

    Impressora& m_impressora;
    Dataset& m_notas;
    // A copy of a QSqlDatabase shares the connection of the original, so these queries run where
    // the notes come from.
    QSqlDatabase m_db;
    PaginaGrade m_pg;
    bool m_caixas;
    bool m_carimbo;
};

void EspelhoRural::reguaVertical(int coluna, int deslocamento, int linha1, int linha2) const {
    const Grade& g = m_pg.grade();
    m_pg.canvas().movePara(g.x(coluna) + deslocamento, g.y(linha1));
    m_pg.canvas().linhaPara(g.x(coluna) + deslocamento, g.y(linha2));
}

void EspelhoRural::imprime() {
    m_impressora.defineTitulo(QStringLiteral("KOVA - Rural - Espelho"));
    m_impressora.defineOrientacao(Orientacao::Retrato);
    m_impressora.iniciaDocumento();
    m_pg.recalcula();
    // Notes start at row 38 and take two rows each: 79 fit below 195 (rows 38 to 194), and 61
    // below 160 (rows 38 to 158). The lower limit holds on every page, since the loop can't tell
    // beforehand which page will be the last and carry the final boxes.
    const int limite = m_caixas ? 160 : 195;
    int y = 38;
    // No document key equals it: the first note always opens a page.
    std::optional<QString> anterior;
    m_notas.first();
    while (!m_notas.eof()) {
        // Only a change from the previous note is noticed, so the notes of one inscription and
        // reference must be adjacent or their pages are split. The underscore keeps pairs such as
        // 12 and 3 apart from 1 and 23.
        const QString chave = texto("NRINSCEST") + QLatin1Char('_') + texto("DTREF");
        if (y >= limite || chave != anterior) {
            // The page break comes before the heading, which prints the current page number. The
            // first note needs no break because the document has just been started.
            if (anterior) m_impressora.novaPagina();
            ImprimeCabecalhoRural();
            y = 38;
            anterior = chave;
        }
        imprimeNota(y);
        y += 2;
        m_notas.next();
    }
    if (m_caixas) ImprimeCaixasFinais(m_pg, m_carimbo);
    m_impressora.encerraDocumento();
}

void EspelhoRural::imprimeNota(int y) {
    const Grade& g = m_pg.grade();
    Canvas& c = m_pg.canvas();
    m_pg.fonte(7, false);

    const QString sgLocal = texto("SGLOCAL");
    QString local;
    // An empty code makes no query and leaves the column blank. This lookup and the next use the
    // main database, not the connection of the notes.
    if (!sgLocal.isEmpty())
        local = valorUnico(
                    Banco::principal(),
                    QStringLiteral("select DSLOCAL from LOCAIS where SGLOCAL = ? order by SGLOCAL, STLOCAL"),
                    {sgLocal})
                    .toString();
    const Field& natureza = m_notas.field(QStringLiteral("NTOPERACAO"));
    QString operacao;
    if (!natureza.isNull())
        operacao = valorUnico(Banco::principal(),
                              QStringLiteral("select DSOPERACAO from NATOPERA where NTOPERACAO = ? "
                                             "order by NTOPERACAO"),
                              {natureza.asInteger()})
                       .toString();
    const QDate emissao = m_notas.field(QStringLiteral("DTEMISSAO")).asDate();
    const QString textos[] = {texto("NRNOTA"), Formatos::data(emissao), texto("NRINSCDEST"), local, operacao};

    for (int i = 0; i < 6; ++i)
        reguaVertical(Colunas[i].coluna, Colunas[i].regua, y, y + 2);
    // Each text ends short of the next column's rule.
    for (int i = 0; i < 5; ++i) {
        const int x = g.x(Colunas[i].coluna) + Colunas[i].texto;
        // The room ends at the next rule less its clearance. For the second text that is x(50) - 4
        // - FolgaRegua - (x(25) + 2).
        const int largura = g.x(Colunas[i + 1].coluna) + Colunas[i + 1].regua - PaginaGrade::FolgaRegua - x;
        const QString cabe = c.textoNaLargura(textos[i], largura);
        if (!cabe.isEmpty()) c.escreveTexto(x, g.y(y), cabe);
    }
    m_pg.textoDireitaColuna(
        181, y, Formatos::mascara(m_notas.field(QStringLiteral("VLNOTA")).asFloat(), Formatos::MascaraValor),
        155);
    reguaVertical(182, 0, y, y + 2);
    m_pg.textoDireitaColuna(
        199, y, Formatos::mascara(m_notas.field(QStringLiteral("VLICMS")).asFloat(), Formatos::MascaraValor),
        182);
    reguaVertical(200, 0, y, y + 2);
    // This bottom rule also serves as the top of the next note; the first note on a page has the
    // heading's box above it, ending at row 38.
    m_pg.linha(0, y + 2, 200, y + 2);
}

void EspelhoRural::ImprimeCabecalhoRural() {
    m_pg.canvas().defineNomeFonte(QStringLiteral("Arial"));
    m_pg.fonte(10, true);
    m_pg.texto(21, 1, QStringLiteral("Governo do Estado do Ostrevia"));
    m_pg.negrito(false);
    m_pg.texto(21, 5, QStringLiteral("Secretaria de Estado da Tesmaria"));
    m_pg.negrito(true);
    m_pg.texto(21, 9, QStringLiteral("Espelho da Declaração do Produtor Rural"));
    m_pg.fonte(8, false);
    m_pg.textoDireita(199, 1, QStringLiteral("Versão 2023.1"));
    m_pg.textoDireita(199, 5, QStringLiteral("Página ") + QString::number(m_impressora.numeroPagina()));

    const QString inscricao = texto("NRINSCEST");
    const QString referencia = texto("DTREF");
    // A producer without a taxpayer row prints an empty name.
    const QString produtor =
        valorUnico(m_db,
                   QStringLiteral("select DSRAZAOSOC from SITCONTR where NRINSCEST = ? order by NRINSCEST"),
                   {inscricao})
            .toString();

    CaixaIdentificacao caixa;
    caixa.Titulo = QStringLiteral("Identificação do Produtor");
    caixa.RotuloNome = QStringLiteral("Produtor Rural");
    caixa.Nome = produtor;
    caixa.RotuloInscricao = QStringLiteral("Inscrição do Produtor");
    caixa.Inscricao = inscricao;
    caixa.Referencia = referencia;
    caixa.Apresentacao = TextoApresentacao(int(m_notas.field(QStringLiteral("STTIPO")).asInteger()));
    // The control must be worked out before the box is printed, as the box is handed over with all
    // its values at once.
    CalculaControlePRural(inscricao, referencia, m_db, caixa.Controle);
    m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
    ImprimeCaixaIdentificacao(m_pg, caixa);

    m_pg.fonte(9, false);
    m_pg.retangulo(0, 35, 200, 38);
    m_pg.fonte(8, true);
    const Grade& g = m_pg.grade();
    Canvas& c = m_pg.canvas();
    const QString titulos[] = {QStringLiteral("Nota Fiscal"), QStringLiteral("Emissão"),
                               QStringLiteral("IE Destino"), QStringLiteral("Município UF ou País"),
                               QStringLiteral("Natureza Operação")};
    for (int i = 0; i < 6; ++i)
        reguaVertical(Colunas[i].coluna, Colunas[i].regua, 35, 38);
    for (int i = 0; i < 5; ++i)
        c.escreveTexto(g.x(Colunas[i].coluna) + Colunas[i].texto, g.y(35), titulos[i]);
    m_pg.texto(165, 35, QStringLiteral("Valor Nota"));
    reguaVertical(182, 0, 35, 38);
    m_pg.texto(191, 35, QStringLiteral("ICMS"));
}
} // namespace

void ImprimeEspelhoRural(Impressora& Printer, Dataset& Notas, bool Caixas, bool Detalhado, bool Carimbo) {
    // The detailed form of this mirror is the same page.
    (void)Detalhado;
    comCodigo(QStringLiteral("[REC-ERR003]"), [&] {
        try {
            EspelhoRural espelho(Printer, Notas, Caixas, Carimbo);
            espelho.imprime();
        } catch (...) {
            // The job under way goes nowhere; it is not ended with half a mirror.
            Printer.abortaDocumento();
            throw;
        }
    });
}
