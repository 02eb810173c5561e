// The raw-coffee job of the detailed DIA mirror: the month's movement lines with
// their certificates of origin, the opening and closing stock and the monthly
// summary of sacks by tax situation, in landscape.
#include "URecibos.h"
#include "UReferencia.h"
#include "UReport.h"

#include "Banco.h"
#include "Canvas.h"
#include "CodigosCafe.h"
#include "Erros.h"
#include "Formatos.h"
#include "Impressora.h"

#include <QDate>
#include <QSqlQuery>
#include <array>
#include <cmath>

namespace {
// A number as its plain text: the general format, nothing when empty.
QString textoNumero(const QVariant& v) {
    // Only a null gives the empty text; a stored 0 is still printed as a number, so a blank box
    // means that nothing was recorded.
    return v.isNull() ? QString() : Formatos::geral(v.toDouble());
}

QString textoDe(const QVariant& v) {
    return v.isNull() ? QString() : v.toString();
}

// The whole number a code holds; any other text stops the job.
int inteiro(const QString& valor) {
    return InteiroDoTexto(valor.trimmed());
}

// The values from 0 to 2 index the second dimension of the summary and the printed columns in the
// same order, left to right. Nenhuma is negative and must be tested before it is used as an index.
enum ColunaResumo { Entradas = 0, SaidasTributadas = 1, SaidasNaoTributadas = 2, Nenhuma = -1 };

// Sixteen edges bound the fifteen boxes of a movement line. They repeat the edges of the column
// heads in ImprimeTituloColunasCafe and the limits given to each text, so a change to one has to
// be made in all three.
const int BordasLinha[] = {1, 11, 24, 43, 54, 60, 70, 80, 91, 99, 121, 132, 153, 176, 195, 200};

// The column of the summary a movement line adds its sacks to, or none: by the
// tax-situation code, the movement ("E", "S"), for exits under 7 and 8 the kind of
// the line's place (when that place has a LOCAIS row), and for exits under 9
// whether ICMS was paid or a certificate carries a value.
int ColunaResumoCafe(int Codigo, const QString& Movimento, const QString& TipoLocal, bool TemLocal,
                     bool TributoOuCertificado) {
    const bool entrada = Movimento == QLatin1String("E");
    const bool saida = Movimento == QLatin1String("S");
    // Tested before the movement, so code 10 goes to this column even for an entry; below the test
    // of entrada, its entries would move to Entradas.
    if (Codigo == 10) return SaidasNaoTributadas;
    // Keeps every accepted code within the twelve rows of the summary, which the caller indexes
    // with the code less 1. A line under 0 or 13 is still printed but adds to no total.
    if (Codigo < 1 || Codigo > 12) return Nenhuma;
    if (entrada) return Entradas;
    if (!saida) return Nenhuma;
    switch (Codigo) {
    case 1:
    case 2:
    case 3:
        return SaidasTributadas;
    case 4:
    case 5:
    case 11:
    case 12:
        return SaidasNaoTributadas;
    case 7:
    case 8:
        // A place without its row says nothing about the exit.
        if (!TemLocal) return Nenhuma;
        // This "E" is the kind of the place, unrelated to the "E" of the movement: an exit to a
        // place of kind "E" counts as taxed.
        if (TipoLocal == QLatin1String("E")) return SaidasTributadas;
        if (TipoLocal == QLatin1String("M")) return SaidasNaoTributadas;
        return Nenhuma;
    case 9:
        return TributoOuCertificado ? SaidasTributadas : SaidasNaoTributadas;
    // Code 10 and the codes out of range have already returned, so 6 alone gets here: its entries
    // are counted above, its exits nowhere.
    default: // 6
        return Nenhuma;
    }
}

} // namespace

void EspelhoDIA::ImprimeCabecalhoCafe(const QString& AAMMREF, const QString& STORIGINAL) {
    // The counter is shared with the mirror's other jobs, so the coffee pages go on from their
    // numbers. Call this once for each page, after the page has begun.
    ++m_pagina;
    m_pg.canvas().defineNomeFonte(QStringLiteral("Arial"));
    m_pg.fonte(14, true);
    m_pg.texto(21, 1, QStringLiteral("Governo do Estado do Ostrevia"));
    m_pg.fonte(12, true);
    m_pg.texto(21, 6, QStringLiteral("Secretaria de Estado da Tesmaria"));
    m_pg.negrito(false);
    m_pg.textoDireita(200, 15, QStringLiteral("KOVA - DECLARAÇÃO DE MOVIMENTO DO CAFÉ CRU"));
    m_pg.fonte(8, false);
    m_pg.textoDireita(199, 1, QStringLiteral("Versão 2023.1"));
    m_pg.textoDireita(199, 6, QStringLiteral("Página ") + QString::number(m_pagina));
    m_pg.tamanho(10);
    m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
    m_pg.retangulo(1, 20, 200, 28);
    // The document's own registration, whatever the taxpayer row holds.
    m_pg.texto(1, 22, QStringLiteral("Contribuinte: ") + m_razaoSocial + QStringLiteral("   ") + m_inscricao);
    m_pg.texto(141, 22, QStringLiteral("Referência:"));
    m_pg.negrito(true);
    m_pg.texto(160, 22, ReferenciaAnoMes(AAMMREF));
    m_pg.negrito(false);
    QString apresentacao;
    // A whole number outside 0 to 3 leaves the text empty and nothing is printed after the
    // reference. A text that holds no whole number stops the job here, when the page is already
    // partly drawn.
    switch (inteiro(STORIGINAL)) {
    case 0:
        apresentacao = QStringLiteral(": Orig. no prazo");
        break;
    case 1:
        apresentacao = QStringLiteral(": Ret. no prazo");
        break;
    case 2:
        apresentacao = QStringLiteral(": Orig. fora do prazo");
        break;
    case 3:
        apresentacao = QStringLiteral(": Ret. fora do prazo");
        break;
    default:
        break;
    }
    if (!apresentacao.isEmpty()) m_pg.texto(180, 22, apresentacao);
}

void EspelhoDIA::ImprimeTituloColunasCafe() {
    // A box of the head with up to two lines of text, on rows 29 and 34; nullptr leaves that row
    // blank. The field coluna is where the text starts, or where it ends when direita is set.
    struct Cabeca {
        int c1, c2, l1, l2;
        const char* linha29;
        const char* linha34;
        int coluna;
        bool direita;
    };
    // The certificate head is split: a band over columns 121 to 153 with two half-height boxes
    // under it. That is why there are sixteen heads for fifteen columns. The heads end at row 38,
    // where the first line's boxes begin.
    static const Cabeca cabecas[] = {
        {1, 11, 28, 38, "Nr.Nota", "Fiscal", 2, false},
        {11, 24, 28, 38, "Data de", "Emissão", 12, false},
        {24, 43, 28, 38, "Insc. Estadual", nullptr, 25, false},
        {43, 54, 28, 38, "Situação", "Tributária", 44, false},
        {54, 60, 28, 38, "Mov.", nullptr, 55, false},
        {60, 70, 28, 38, "Municipio", "UF/País", 61, false},
        {70, 80, 28, 38, "Liga/", "Espécie", 71, false},
        {80, 91, 28, 38, "Quant.", "Sacas", 89, true},
        {91, 99, 28, 38, "CFOP", nullptr, 92, false},
        {99, 121, 28, 38, "Número", "CSIC", 100, false},
        {121, 153, 28, 33, "Certificado Origem/Aproveit.", nullptr, 124, false},
        {121, 132, 33, 38, nullptr, "Número", 122, false},
        {132, 153, 33, 38, nullptr, "Valor", 152, true},
        {153, 176, 28, 38, "ICMS", "Recolhido", 175, true},
        {176, 195, 28, 38, "Insc. Estadual", "Descarga", 177, false},
        {195, 200, 28, 38, "UF", nullptr, 196, false},
    };
    m_pg.fonte(8, false);
    m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
    for (const Cabeca& c : cabecas) {
        m_pg.retangulo(c.c1, c.l1, c.c2, c.l2);
        for (const auto& [t, linha] : {std::pair{c.linha29, 29}, std::pair{c.linha34, 34}}) {
            if (!t) continue;
            const QString s = QString::fromUtf8(t);
            if (c.direita)
                m_pg.textoDireita(c.coluna, linha, s);
            else
                m_pg.texto(c.coluna, linha, s);
        }
    }
}

void EspelhoDIA::ImprimeMovimentoCafe() {
    // The three coffee tables DECCAFE, MOVCAFE and CERTIFIC are keyed by this year-and-month form,
    // not by the reference as the document writes it.
    const QString aammref = AnoMesReferencia(m_referencia);
    QSqlQuery declaracao = executa(
        m_db,
        QStringLiteral(
            "select STORIGINAL, QTGLOBINI, QTGLOBFIM from DECCAFE where NRINSCEST = ? and AAMMREF = ?"),
        {m_inscricao, aammref});
    // Leaving before iniciaTrabalho means that no job is opened and the page counter stays as it
    // was.
    if (!declaracao.next()) return;
    const QString storiginal = textoDe(declaracao.value(0));
    const QVariant inicial = declaracao.value(1);
    const QVariant final_ = declaracao.value(2);

    QSqlQuery linhas = executa(
        m_db,
        QStringLiteral("select NRNOTA, DTNOTA, NRINSCEST2, CDCONTROLE, STMOVIMENT, CDLOCAL, SGLIGA, TPCAFE, "
                       "QTSACAS, CDCFOP, NRCSIC, VLICMSREC, NRINSCEST3, CDUF, NRSEQ from MOVCAFE "
                       "where NRINSCEST = ? and AAMMREF = ? "
                       "order by DTNOTA, NRNOTA, NRINSCEST2, STMOVIMENT, SGLIGA, TPCAFE"),
        {m_inscricao, aammref});
    // The first row is fetched here to know whether column heads are needed. The loop below
    // therefore starts on the row already read and advances only at its end; calling next() first
    // would lose that row.
    const bool temLinhas = linhas.next();

    iniciaTrabalho(QStringLiteral("Movimento de Café Cru - Espelho"), Orientacao::Paisagem);
    ImprimeCabecalhoCafe(aammref, storiginal);
    if (temLinhas) ImprimeTituloColunasCafe();
    int y = 38;
    // One row for each tax code (code less 1) and one column for each ColunaResumo value, all
    // starting at 0.
    std::array<std::array<double, 3>, 12> resumo{};

    for (bool ha = temLinhas; ha; ha = linhas.next()) {
        // The line's certificates: how many, their sum (an empty amount adds 0) and
        // the text shown.
        QSqlQuery certificados =
            executa(m_db,
                    QStringLiteral("select NRCERTIFIC, VLCERTIFIC from CERTIFIC where NRINSCEST = ? "
                                   "and AAMMREF = ? and NRSEQ = ? order by NRCERTIFIC"),
                    {m_inscricao, aammref, linhas.value(14)});
        // The text keeps the number of the last certificate read, so it stands only when there is
        // exactly one. Two certificates of 100 and 50 print dashes as the number and 150 as the
        // value.
        int quantos = 0;
        double soma = 0;
        QString certificado;
        while (certificados.next()) {
            ++quantos;
            soma += numero(certificados.value(1));
            certificado = textoDe(certificados.value(0));
        }
        if (quantos == 0)
            certificado = QStringLiteral("0");
        else if (quantos > 1)
            certificado = QStringLiteral("-------");

        // Lines are 5 rows high from row 38, so the 32nd starts at 38 + 31 x 5 = 193 and ends at
        // 198; the next would start at 198 and goes to a new page. Testing before drawing avoids a
        // last page with heads and no line.
        if (y > 193) {
            m_impressora.novaPagina();
            y = 38;
            ImprimeCabecalhoCafe(aammref, storiginal);
            ImprimeTituloColunasCafe();
        }
        m_pg.fonte(8, false);
        m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
        for (size_t i = 0; i + 1 < std::size(BordasLinha); ++i)
            m_pg.retangulo(BordasLinha[i], y, BordasLinha[i + 1], y + 5);
        // The texts stand one row below the top of their boxes. This row and the 4 added after the
        // texts make up the height of the line.
        ++y;
        // Each text stays in its box: left-aligned ones before the box's right edge,
        // the right-aligned ones clear of its left edge.
        auto escreve = [&](int coluna, const QString& t, int borda) {
            m_pg.textoColuna(coluna, y, t, borda);
        };
        auto escreveDireita = [&](int coluna, const QString& t, int borda) {
            m_pg.textoDireitaColuna(coluna, y, t, borda);
        };
        const QString movimento = textoDe(linhas.value(4));
        const QString local = textoDe(linhas.value(5));
        escreve(2, textoDe(linhas.value(0)), 11);
        escreve(12, Formatos::data(QDate::fromString(textoDe(linhas.value(1)), Qt::ISODate)), 24);
        escreve(25, textoDe(linhas.value(2)), 43);
        escreve(44, textoDe(linhas.value(3)), 54);
        escreve(55, movimento, 60);
        escreve(61, local, 70);
        escreve(71, textoDe(linhas.value(6)) + QLatin1Char(' ') + textoDe(linhas.value(7)), 80);
        escreveDireita(89, textoNumero(linhas.value(8)), 80);
        escreve(92, textoDe(linhas.value(9)), 99);
        escreve(100, textoDe(linhas.value(10)), 121);
        escreve(122, certificado, 132);
        escreveDireita(152, Formatos::mascara(soma, Formatos::MascaraValor), 132);
        escreveDireita(175, textoNumero(linhas.value(11)), 153);
        escreve(177, textoDe(linhas.value(12)), 195);
        escreve(196, textoDe(linhas.value(13)), 200);
        y += 4;

        // The code was printed as stored; its number serves only the summary. A code that holds no
        // whole number stops the job here.
        const int codigo = inteiro(textoDe(linhas.value(3)));
        QString tipoLocal;
        bool temLocal = false;
        // Only exits under 7 and 8 depend on the place, so other lines are spared the query.
        if ((codigo == 7 || codigo == 8) && movimento == QLatin1String("S")) {
            // SGLOCAL may have several rows; the order makes the choice fixed, the first STLOCAL,
            // so "E" wins over "M".
            QSqlQuery l = executa(m_db,
                                  QStringLiteral("select STLOCAL from LOCAIS where SGLOCAL = ? "
                                                 "order by SGLOCAL, STLOCAL limit 1"),
                                  {local});
            temLocal = l.next();
            if (temLocal) tipoLocal = textoDe(l.value(0));
        }
        const int coluna = ColunaResumoCafe(codigo, movimento, tipoLocal, temLocal,
                                            numero(linhas.value(11)) != 0 || soma != 0);
        // A column other than Nenhuma also guarantees a code from 1 to 12, which makes the index
        // valid. Sacks are rounded line by line before adding: two lines of 2.4 add 4, not 5.
        // Halves go to the even number in the default rounding mode.
        if (coluna != Nenhuma)
            resumo[size_t(codigo - 1)][size_t(coluna)] += std::nearbyint(numero(linhas.value(8)));
    }

    // The stock and the summary end 91 rows below y. After 11 lines y is 93 and they end at row
    // 184; after 12 it is 98 and they take a new page. There y restarts at 25, putting the stock
    // box at row 30, just under the header box, and no column heads are needed.
    if (y > 94) {
        m_impressora.novaPagina();
        ImprimeCabecalhoCafe(aammref, storiginal);
        y = 25;
    }
    m_pg.fonte(8, false);
    m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
    y += 5;
    m_pg.retangulo(1, y, 180, y + 7);
    m_pg.tamanho(10);
    m_pg.texto(3, y - 1, QStringLiteral("Estoques"));
    m_pg.tamanho(8);
    m_pg.texto(3, y + 3,
               QStringLiteral("Inicial ...........................................................:"));
    const QString textoInicial = textoNumero(inicial);
    // A null stock leaves the dotted label without an amount.
    if (!textoInicial.isEmpty()) m_pg.textoDireita(68, y + 3, textoInicial);
    m_pg.texto(113, y + 3,
               QStringLiteral("Final ..........................................................:"));
    const QString textoFinal = textoNumero(final_);
    if (!textoFinal.isEmpty()) m_pg.textoDireita(178, y + 3, textoFinal);

    y += 9;
    m_pg.retangulo(1, y, 180, y + 7);
    m_pg.tamanho(10);
    m_pg.texto(2, y + 2, QStringLiteral("Resumo Mensal da Movimentação de Café Cru"));

    y += 7;
    m_pg.tamanho(8);
    m_pg.retangulo(1, y, 180, y + 70);
    m_pg.texto(40, y + 4, QStringLiteral("Situação Tributária:"));
    m_pg.linha(120, y, 120, y + 70);
    m_pg.linha(140, y, 140, y + 70);
    // This rule starts 4 rows lower than the others because the "Saídas" head spans both exit
    // columns above it.
    m_pg.linha(160, y + 4, 160, y + 70);
    m_pg.linha(140, y + 4, 180, y + 4);
    m_pg.texto(157, y, QStringLiteral("Saídas"), 1);
    m_pg.textoDireita(139, y + 5, QStringLiteral("Entradas"));
    m_pg.textoDireita(159, y + 5, QStringLiteral("Tributadas"));
    m_pg.textoDireita(179, y + 5, QStringLiteral("Não Tributadas"));

    y += 5;
    // Right ends of the amounts, one grid unit short of the rules at 140, 160 and 180, in the
    // order of ColunaResumo.
    const int colunas[3] = {139, 159, 179};
    for (int i = 1; i <= 12; ++i) {
        // Each code takes 5 rows. With the summary box starting at row T, y is now T + 5, so code
        // 1 stands at T + 10 and code 12 at T + 65, ending on the box's bottom edge at T + 70.
        const int linha = y + 5 * i;
        m_pg.linha(1, linha, 180, linha);
        m_pg.texto(2, linha, LegendaCodigoCafe(i, false), 1);
        for (int c = 0; c < 3; ++c) {
            const QString valor = FormataNumero(6, 0, resumo[size_t(i - 1)][size_t(c)]);
            if (!valor.isEmpty()) m_pg.textoDireita(colunas[c], linha, valor, 3);
        }
    }
    // Reached on every normal path once the job has begun; a failure leaves by exception instead,
    // and the job is then aborted by ImprimeEspelhoDIA.
    m_impressora.encerraDocumento();
}
