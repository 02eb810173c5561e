// The detail sections of the detailed DIA mirror: one print job over as many pages
// as the document's detail lists need, every page under the continuation header.
#include "URecibos.h"

#include "Banco.h"
#include "Canvas.h"
#include "Erros.h"
#include "Formatos.h"
#include "Impressora.h"
#include "UComandLinhas.h"
#include "UReferencia.h"

#include <QCollator>
#include <QDate>
#include <QLocale>
#include <QSqlQuery>
#include <algorithm>
#include <array>
#include <functional>
#include <vector>

namespace {
// A row of a detail list: its name (municipality, CFOP description or place), its
// kind (GI/ICMS), its CFOP code (change of municipality) and up to seven amounts.
struct LinhaDetalhe {
    // Printed in the first column, where linhaLista limits it to the space before the second rule
    // column.
    QString nome;
    // Filled from the GI/ICMS query alone, with "E" taking the entries layout. The other queries
    // select an empty string here, so the sort by kind leaves their order to the name.
    QString tipo;
    // The change of municipality query puts the real code here and the other queries select 0. The
    // block loop compares it with numeric range limits, hence an integer.
    qint64 cfop = 0;
    // Zeroed at construction, so positions past the amounts a query selects stay 0. Their meaning
    // depends on the order of the select that filled them.
    std::array<double, 7> valores{};
};

// A per-municipality section: title, heads of the value columns and their columns,
// and the rule columns.
struct SecaoMunicipio {
    const char* titulo;
    // Kept in the order in which the section's query selects its amounts, because the heads and
    // the rows pair the two by position. The number is the grid column at which the text ends, one
    // unit left of a rule.
    std::vector<std::pair<const char*, int>> colunas;
    // Must be in ascending order with at least two entries: the first is the left edge, the second
    // closes the name column and the last is the right edge to which the horizontal lines run.
    std::vector<int> regras;
};

// The first head goes with VLGERACAO and the second with VLDISTRIB, as the query in
// ImprimeDetalheSecoes selects them. Changing the order in one place without the other would print
// amounts under the wrong head.
const SecaoMunicipio Energia{"Detalhamento de Energia Elétrica",
                             {{"Valor Geração", 90}, {"Valor Distribuição", 120}},
                             {0, 65, 91, 121}};
const SecaoMunicipio Comunicacao{
    "Detalhamento de Comunicações", {{"Valor Mercadoria", 90}, {"Valor Serviço", 120}}, {0, 65, 91, 121}};
const SecaoMunicipio Transportes{"Detalhamento de Transportes", {{"Valor Serviço", 90}}, {0, 65, 91}};
const SecaoMunicipio ValorAdicionado{
    "Valor Adicionado Por Município", {{"Valor Mercadoria", 90}}, {0, 65, 91}};

const QString MarcaContinuacao = QStringLiteral(" ( Continuação... )");

// The rows of a query: name, kind and code in the first three columns (as the query
// gives them), the amounts after.
std::vector<LinhaDetalhe> le(QSqlQuery q, int colunasValor) {
    // The query must already be executed and stand before its first row, since the loop begins
    // with next(). A query without rows gives an empty list, which callers take as "section
    // absent".
    std::vector<LinhaDetalhe> linhas;
    while (q.next()) {
        LinhaDetalhe l;
        l.nome = q.value(0).toString();
        l.tipo = q.value(1).toString();
        l.cfop = q.value(2).toLongLong();
        // Amount c comes from query column 3 + c, so seven amounts read columns 3 to 9.
        // colunasValor must not exceed the seven places of the array.
        for (int c = 0; c < colunasValor; ++c)
            l.valores[size_t(c)] = numero(q.value(3 + c));
        linhas.push_back(l);
    }
    return linhas;
}

// Names in the order of Brazilian Portuguese: "Águia Branca" before "Viana".
void ordenaPorNome(std::vector<LinhaDetalhe>& linhas) {
    // Comparing QString values directly goes by character code, which would put an accented
    // capital after the whole unaccented alphabet.
    QCollator collator{QLocale(QLocale::Portuguese, QLocale::Brazil)};
    // Stable, so rows with the same kind and name keep the order in which the query returned them.
    std::stable_sort(linhas.begin(), linhas.end(), [&](const LinhaDetalhe& a, const LinhaDetalhe& b) {
        // Kind comes before name: "E" sorts before "S", which gives the entries-then-exits order
        // that the GI/ICMS loop relies on to change heads once.
        if (a.tipo != b.tipo) return a.tipo < b.tipo;
        return collator.compare(a.nome, b.nome) < 0;
    });
}
} // namespace

namespace {
// Draws a per-municipality head or row; kept apart from EspelhoDIA so the four
// sections share it.
void tituloMunicipio(PaginaGrade& pg, const SecaoMunicipio& s, int r, bool continuacao) {
    // Takes five grid rows: the title at r, a gap, and the boxed heads from r + 3 to r + 5. The
    // first list row therefore belongs at r + 5, and callers advance by that amount themselves
    // because r is passed by value.
    pg.fonte(8, true);
    pg.canvas().defineCaneta(EstiloCaneta::Solida);
    const QString titulo = QString::fromUtf8(s.titulo) + (continuacao ? MarcaContinuacao : QString());
    pg.texto(2, r, titulo);
    const int ultima = s.regras.back();
    pg.linha(0, r + 3, ultima, r + 3);
    pg.linha(0, r + 5, ultima, r + 5);
    pg.tamanho(7);
    pg.texto(2, r + 3, QStringLiteral("Município"));
    for (const auto& [cabecalho, coluna] : s.colunas)
        pg.textoDireita(coluna, r + 3, QString::fromUtf8(cabecalho));
    for (int c : s.regras)
        pg.linha(c, r + 3, c, r + 5);
}

// A list row: texts, vertical rules from r to r + 2 and horizontal rules at r and
// r + 2 across to the last rule column. Amounts print to the cent as stored (a field
// holds ten integer digits, which the short money format rounds), in tamanhoValores
// points: a column narrower than such an amount at 7 points takes a smaller size.
void linhaLista(PaginaGrade& pg, int r, const QString& nome,
                const std::vector<std::pair<int, double>>& valores, const std::vector<int>& regras,
                double tamanhoValores = 7) {
    pg.fonte(7, false);
    pg.canvas().defineCaneta(EstiloCaneta::Solida);
    // The name before the first rule after the left edge, each amount right of the
    // rule before its column.
    pg.textoColuna(2, r, nome, regras.at(1));
    // Applies to the amounts alone; the name above is already drawn at 7 points.
    pg.tamanho(tamanhoValores);
    for (const auto& [coluna, valor] : valores) {
        // Finds the last rule left of the amount's column, which bounds the space the amount may
        // use. With rules 0, 65, 91 and 121, an amount ending at 120 gets 91 and one ending at 90
        // gets 65. This works because the rules ascend.
        int esquerda = regras.front();
        for (int c : regras)
            if (c < coluna) esquerda = c;
        pg.textoDireitaColuna(coluna, r, FormataMoedaLonga(valor), esquerda);
    }
    pg.tamanho(7);
    for (int c : regras)
        pg.linha(c, r, c, r + 2);
    // A row is two units high, so its bottom line at r + 2 falls on the top line of the next row
    // and the list forms a closed grid.
    pg.linha(0, r, regras.back(), r);
    pg.linha(0, r + 2, regras.back(), r + 2);
}

// Indexed by block number minus one, in the same order as the scope and direction pairs in
// ImprimeDetalheSecoes. The two tables must change together.
const char* const LegendasBloco[6] = {"Valores do Estado (entrada)",    "Valores Fora do Estado (entrada)",
                                      "Valores do Exterior (entrada)",  "Valores do Estado (saída)",
                                      "Valores Fora do Estado (saída)", "Valores do Exterior (saída)"};
} // namespace

// The four per-municipality title methods share this signature so that the section printer can
// receive one as a member pointer and call it for both the first head and the continuations.
void EspelhoDIA::ImprimeTituloEnergia(int Linha, bool Continuacao) {
    tituloMunicipio(m_pg, Energia, Linha, Continuacao);
}

void EspelhoDIA::ImprimeTituloComunicacao(int Linha, bool Continuacao) {
    tituloMunicipio(m_pg, Comunicacao, Linha, Continuacao);
}

void EspelhoDIA::ImprimeTituloTransportes(int Linha, bool Continuacao) {
    tituloMunicipio(m_pg, Transportes, Linha, Continuacao);
}

void EspelhoDIA::ImprimeTituloValorAdicionado(int Linha, bool Continuacao) {
    tituloMunicipio(m_pg, ValorAdicionado, Linha, Continuacao);
}

// Unlike the other title methods, this one takes the row by reference, because its height varies.
// It moves Linha past the title when one is shown, while the four rows of legend and column heads
// are left for the caller to add.
void EspelhoDIA::ImprimeTituloMudancaMunicipio(int& Linha, int Bloco, bool MostraTitulo, bool Continuacao) {
    m_pg.fonte(8, true);
    m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
    if (MostraTitulo) {
        m_pg.texto(2, Linha,
                   QStringLiteral("Mudança de Município") + (Continuacao ? MarcaContinuacao : QString()));
        // With the title at row 100, the legend goes to 103 and the caller's extra 4 puts the
        // first list row at 107. Without the title, that row would be 104.
        Linha += 3;
    }
    const int r = Linha;
    m_pg.linha(0, r, 200, r);
    m_pg.linha(0, r + 2, 200, r + 2);
    m_pg.linha(0, r, 0, r + 2);
    m_pg.linha(200, r, 200, r + 2);
    m_pg.tamanho(7);
    // The range check guards the array index; a block number outside 1 to 6 leaves the legend box
    // blank.
    if (Bloco >= 1 && Bloco <= 6) m_pg.texto(2, r, QString::fromUtf8(LegendasBloco[Bloco - 1]));
    m_pg.linha(0, r + 2, 200, r + 2);
    m_pg.linha(0, r + 4, 200, r + 4);
    m_pg.texto(2, r + 2, QStringLiteral("CFOP"));
    m_pg.textoDireita(90, r + 2, QStringLiteral("Valor Contábil"));
    for (int c : {0, 65, 91, 200})
        m_pg.linha(c, r + 2, c, r + 4);
}

// The height depends on the kind: entries take 8 rows before the first list row and exits take 10,
// because exits have a second tier of heads. The caller adds the matching amount.
void EspelhoDIA::ImprimeTituloGIICMS(int Linha, bool Continuacao, const QString& Tipo) {
    const int r = Linha;
    m_pg.fonte(8, true);
    m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
    // A continuation repeats the title for either kind. Otherwise the title goes with the entries
    // head alone, and an exits head starts at its "Saídas" line.
    if (Continuacao)
        m_pg.texto(2, r, QStringLiteral("GI / ICMS") + MarcaContinuacao);
    else if (Tipo == QLatin1String("E"))
        m_pg.texto(2, r, QStringLiteral("GI / ICMS"));
    m_pg.tamanho(7);
    if (Tipo == QLatin1String("E")) {
        m_pg.texto(2, r + 3, QStringLiteral("Entradas"));
        m_pg.linha(0, r + 6, 157, r + 6);
        m_pg.linha(0, r + 8, 157, r + 8);
        m_pg.texto(2, r + 6, QStringLiteral("Estado"), 1);
        const std::pair<const char*, int> cabecalhos[] = {{"Vl Contábil", 57},
                                                          {"Base Calculo", 81},
                                                          {"Outros", 108},
                                                          {"Petróleo/Energ", 132},
                                                          {"Outros Produtos", 156}};
        for (const auto& [texto, coluna] : cabecalhos)
            m_pg.textoDireita(coluna, r + 6, QString::fromUtf8(texto), 1);
        // These must match the rule columns that the caller gives linhaLista for entries, or the
        // vertical lines would break between head and rows.
        for (int c : {0, 31, 58, 82, 109, 133, 157})
            m_pg.linha(c, r + 6, c, r + 8);
    } else if (Tipo == QLatin1String("S")) {
        m_pg.texto(2, r + 3, QStringLiteral("Saídas"));
        // The upper tier groups the columns in pairs: 31 to 82 covers the two accounting values
        // and 82 to 133 the two tax bases. The lower tier then tells non-contributors from
        // contributors inside each pair.
        m_pg.linha(31, r + 6, 31, r + 8);
        m_pg.texto(47, r + 6, QStringLiteral("Valor Contábil"));
        m_pg.texto(97, r + 6, QStringLiteral("Base de Cálculo"));
        m_pg.linha(31, r + 6, 133, r + 6);
        m_pg.linha(0, r + 8, 181, r + 8);
        m_pg.linha(82, r + 6, 82, r + 8);
        m_pg.linha(133, r + 6, 133, r + 8);
        m_pg.texto(2, r + 8, QStringLiteral("Estado"), 1);
        const std::pair<const char*, int> cabecalhos[] = {{"Não Contrib.", 57},  {"Contrib.", 81},
                                                          {"Não Contrib.", 108}, {"Contrib.", 132},
                                                          {"Outros", 156},       {"ICMS - ST", 180}};
        for (const auto& [texto, coluna] : cabecalhos)
            m_pg.textoDireita(coluna, r + 8, QString::fromUtf8(texto), 1);
        // No horizontal line is drawn at r + 10, because the first list row starts there and draws
        // it as its own top line.
        for (int c : {0, 31, 58, 82, 109, 133, 157, 181})
            m_pg.linha(c, r + 8, c, r + 10);
    }
}

void EspelhoDIA::ImprimeDetalheSecoes() {
    // Bound by position, so the order must follow the statements, which test NRINSCEST before
    // DTREF.
    const QVariantList chave{m_inscricao, m_referencia};
    auto consulta = [&](const QString& sql, int colunasValor, const QVariantList& extra = {}) {
        return le(executa(m_db, sql, chave + extra), colunasValor);
    };
    // A municipality is listed when either amount is present, even if the other is null. The inner
    // join drops rows whose municipality code is not in MUNICIP.
    auto energia = consulta(QStringLiteral("select m.NMMUNICIP, '', 0, d.VLGERACAO, d.VLDISTRIB "
                                           "from DETENERGIA d join MUNICIP m on m.CDMUNICIP = d.CDMUNICIP "
                                           "where d.NRINSCEST = ? and d.DTREF = ? and m.CDUF = 'OV' "
                                           "and (d.VLDISTRIB is not null or d.VLGERACAO is not null)"),
                            2);
    auto comunicacao =
        consulta(QStringLiteral("select m.NMMUNICIP, '', 0, d.VLMERCADORIAS, d.VLSERVICOS "
                                "from DETCOMUNIC d join MUNICIP m on m.CDMUNICIP = d.CDMUNICIP "
                                "where d.NRINSCEST = ? and d.DTREF = ? and m.CDUF = 'OV' "
                                "and (d.VLMERCADORIAS is not null or d.VLSERVICOS is not null)"),
                 2);
    auto transportes = consulta(QStringLiteral("select m.NMMUNICIP, '', 0, d.VLSERVICOS "
                                               "from DETTRANSP d join MUNICIP m on m.CDMUNICIP = d.CDMUNICIP "
                                               "where d.NRINSCEST = ? and d.DTREF = ? and m.CDUF = 'OV' "
                                               "and d.VLSERVICOS is not null"),
                                1);
    // The CFOP definition valid on the first day of the document's month.
    const QString primeiroDia = PrimeiroDiaIso(m_referencia);
    // Bound in the order of the statement: the day twice, then the key.
    auto mudanca =
        le(executa(m_db,
                   QStringLiteral("select c.DSCFOP, '', d.CDCFOP_I, d.VLCONTABIL "
                                  "from DETMUDANCA d join DEFSCFOP c on c.CDCFOP_I = d.CDCFOP_I "
                                  "and c.DTINICIAL <= ? "
                                  "and (c.DTFINAL >= ? or c.DTFINAL is null or c.DTFINAL = '') "
                                  "where d.NRINSCEST = ? and d.DTREF = ? and d.VLCONTABIL is not null "
                                  "order by d.CDCFOP_I"),
                   {primeiroDia, primeiroDia, m_inscricao, m_referencia}),
           1);
    auto valorAdicionado =
        consulta(QStringLiteral("select m.NMMUNICIP, '', 0, d.VLMERCADORIAS "
                                "from DETVLADICIONADO d join MUNICIP m on m.CDMUNICIP = d.CDMUNICIP "
                                "where d.NRINSCEST = ? and d.DTREF = ? and m.CDUF = 'OV' "
                                "and d.VLMERCADORIAS is not null"),
                 1);
    // Each GI/ICMS row once, named by its code's first place row in key order.
    auto giicms =
        consulta(QStringLiteral(
                     "select (select l.DSLOCAL from LOCAIS l where l.SGLOCAL = g.SGLOCAL "
                     "order by l.SGLOCAL, l.STLOCAL limit 1), g.TIPO, 0, "
                     "g.VLCONTABIL, g.VLCONTABIL2, g.VLBASECALC, g.VLBASECALC2, g.VLOUTRAS, g.VLPETRENERG, "
                     "g.VLOUTRAS2 from GIICMS g "
                     "where g.NRINSCEST = ? and g.DTREF = ? "
                     "and exists (select 1 from LOCAIS l where l.SGLOCAL = g.SGLOCAL) "
                     "and (g.VLCONTABIL is not null or g.VLBASECALC is not null or g.VLCONTABIL2 is not null "
                     "or g.VLBASECALC2 is not null or g.VLOUTRAS is not null or g.VLPETRENERG is not null "
                     "or g.VLOUTRAS2 is not null)"),
                 7);
    // Stays open until the end of the method: the row reached by next() below is read when the
    // stock section is printed, after the other sections.
    QSqlQuery qEstoque =
        executa(m_db,
                QStringLiteral("select DTREF, VLESTINI, VLESTFIM, VLESTINIATU, VLESTFIMATU from ESTOQUE "
                               "where NRINSCEST = ? and DTREF = ? order by NRINSCEST, DTREF limit 1"),
                chave);
    const bool temEstoque = qEstoque.next();

    // All lists are loaded before the job is started, so a document without details leaves here
    // and no print job is opened for it.
    if (energia.empty() && comunicacao.empty() && transportes.empty() && mudanca.empty() &&
        valorAdicionado.empty() && giicms.empty() && !temEstoque)
        return;
    // The change of municipality list is left out on purpose of order: its query already sorts it
    // by CFOP code, and a sort by name would undo that.
    for (auto* lista : {&energia, &comunicacao, &transportes, &valorAdicionado, &giicms})
        ordenaPorNome(*lista);

    iniciaTrabalho(QStringLiteral("KOVA - Espelho"), Orientacao::Retrato);
    // The current grid row, shared by the lambdas and sections below, which each leave it just
    // under what they drew. The first page starts at 17, while later pages start at 16.
    int linha = 17;
    ImprimeCabecalhoContinuacao();
    // The page must be turned before the header is drawn, or the header would land on the old
    // page. Callers draw their own section head again afterwards, since this repeats the page
    // header alone.
    auto quebra = [&] {
        m_impressora.novaPagina();
        linha = 16;
        ImprimeCabecalhoContinuacao();
    };

    // The four per-municipality sections.
    auto secao = [&](const std::vector<LinhaDetalhe>& linhas, const SecaoMunicipio& s,
                     void (EspelhoDIA::*titulo)(int, bool), bool primeira) {
        // An empty list takes no space at all: neither title nor gap.
        if (linhas.empty()) return;
        if (!primeira) {
            linha += 3;
            // Keeps the five-row head from being left at the foot. From row 182 the gap leads to
            // 185, and 185 + 5 reaches 190, so the page turns; from 181 the head still goes on the
            // page at 184.
            if (linha + 5 >= 190) quebra();
        }
        (this->*titulo)(linha, false);
        linha += 5;
        for (const LinhaDetalhe& l : linhas) {
            // Tested before each row, so a new page is opened only when there is another row to
            // put on it. The last row of a page can start at 189.
            if (linha >= 190) {
                quebra();
                (this->*titulo)(16, true);
                // The repeated head stands at row 16, where the page break leaves the position,
                // plus its five rows.
                linha = 21;
            }
            std::vector<std::pair<int, double>> valores;
            // Pairs the section's column c with amount c of the row; a section with one column
            // ignores the remaining amounts.
            for (size_t c = 0; c < s.colunas.size(); ++c)
                valores.emplace_back(s.colunas[c].second, l.valores[c]);
            linhaLista(m_pg, linha, l.nome, valores, s.regras);
            linha += 2;
        }
    };
    // The flag drops the three-row gap above the section. It is fixed by position, so if this list
    // is empty the next section printed still leaves its gap below the page header.
    secao(energia, Energia, &EspelhoDIA::ImprimeTituloEnergia, true);
    secao(comunicacao, Comunicacao, &EspelhoDIA::ImprimeTituloComunicacao, false);
    secao(transportes, Transportes, &EspelhoDIA::ImprimeTituloTransportes, false);

    // Change of municipality: six blocks by the CFOP ranges of the reference's era.
    if (!mudanca.empty()) {
        linha += 3;
        // Stays true until a block has actually been printed, so the section title goes with the
        // first block that has rows, whichever number it has.
        bool primeiroBloco = true;
        static const char* const Ambitos[6][2] = {{"DE", "E"}, {"FO", "E"}, {"EX", "E"},
                                                  {"DE", "S"}, {"FO", "S"}, {"EX", "S"}};
        for (int bloco = 1; bloco <= 6; ++bloco) {
            QString ini, fim, outras, transporte, comunic, energ;
            // The limits depend on the document's reference, so they are fetched for each block
            // rather than fixed here. Of the six results, the block uses the first two, the start
            // and end codes.
            ObtemLinhasCFOP(QLatin1String(Ambitos[bloco - 1][0]), QLatin1String(Ambitos[bloco - 1][1]),
                            m_referencia, ini, fim, outras, transporte, comunic, energ);
            bool ok1 = false, ok2 = false;
            const qint64 de = ini.toLongLong(&ok1), ate = fim.toLongLong(&ok2);
            // Points into the change of municipality list, which must not grow or be reordered
            // while the blocks are printed. The rows keep the query's CFOP order.
            std::vector<const LinhaDetalhe*> doBloco;
            // Unless both limits are whole numbers the block stays empty and is skipped. Both ends
            // belong to the range.
            if (ok1 && ok2)
                for (const LinhaDetalhe& l : mudanca)
                    if (l.cfop >= de && l.cfop <= ate) doBloco.push_back(&l);
            if (doBloco.empty()) continue;
            // A block that opens a new page shows the section title again even if it is not the
            // first, but without the continuation mark, because none of its own rows came before.
            if (linha + 5 >= 190) {
                quebra();
                ImprimeTituloMudancaMunicipio(linha, bloco, true, false);
            } else {
                ImprimeTituloMudancaMunicipio(linha, bloco, primeiroBloco, false);
            }
            primeiroBloco = false;
            // Covers the legend and the column heads; the title's three rows, if any, were already
            // added through the reference.
            linha += 4;
            for (const LinhaDetalhe* l : doBloco) {
                // Stops five rows earlier than the per-municipality lists: a row at 184 is
                // printed, one due at 185 goes to the next page. There the title at 16 puts the
                // legend at 19 and the rows resume at 23.
                if (linha + 5 >= 190) {
                    quebra();
                    ImprimeTituloMudancaMunicipio(linha, bloco, true, true);
                    linha += 4;
                }
                linhaLista(m_pg, linha, l->nome, {{90, l->valores[0]}}, {0, 65, 91, 200});
                linha += 2;
            }
        }
    }

    secao(valorAdicionado, ValorAdicionado, &EspelhoDIA::ImprimeTituloValorAdicionado, false);

    // GI/ICMS: entries, then exits, each kind under its own head.
    if (!giicms.empty()) {
        linha += 3;
        if (linha + 5 >= 190) quebra();
        // The kind whose head was drawn last. The list is sorted by kind, so the first row is an
        // entry whenever there are any.
        QString tipo = giicms.front().tipo;
        ImprimeTituloGIICMS(linha, false, tipo);
        linha += tipo == QLatin1String("S") ? 10 : 8;
        for (const LinhaDetalhe& l : giicms) {
            // A full page and a change of kind both call for a new head, so one branch serves
            // both; a change of kind does not by itself turn the page.
            if (linha >= 190 || l.tipo != tipo) {
                // A change of kind near the foot of the page takes the check the
                // other heads take, so its head never runs off the page.
                bool continuacao = false;
                if (linha >= 190 || linha + 5 >= 190) {
                    quebra();
                    // Set by the page turn, not by the kind: exits that begin on a new page
                    // because of it also carry the continuation title.
                    continuacao = true;
                }
                ImprimeTituloGIICMS(linha, continuacao, l.tipo);
                linha += l.tipo == QLatin1String("S") ? 10 : 8;
            }
            // The two kinds draw different amounts from the same row. Entries skip CONTABIL2 and
            // BASECALC2; the other layout uses both, leaves out PETRENERG and puts OUTRAS2 under
            // "ICMS - ST".
            const bool entradas = l.tipo == QLatin1String("E");
            const auto& v = l.valores; // CONTABIL, CONTABIL2, BASECALC, BASECALC2, OUTRAS, PETRENERG, OUTRAS2
            // The columns of 23 grid units hold a ten-digit amount at 6 points, not at 7;
            // the whole table's amounts take that size.
            if (entradas)
                linhaLista(m_pg, linha, l.nome,
                           {{57, v[0]}, {81, v[2]}, {108, v[4]}, {132, v[5]}, {156, v[6]}},
                           {0, 31, 58, 82, 109, 133, 157}, 6);
            else
                linhaLista(m_pg, linha, l.nome,
                           {{57, v[0]}, {81, v[1]}, {108, v[2]}, {132, v[3]}, {156, v[4]}, {180, v[6]}},
                           {0, 31, 58, 82, 109, 133, 157, 181}, 6);
            linha += 2;
            tipo = l.tipo;
        }
    }

    // Stock: the first row's four values, years taken from its reference.
    if (temEstoque) {
        linha += 3;
        if (linha >= 190) {
            quebra();
            // On a fresh page the title goes to 21, five rows below the usual starting row. With
            // the list ending at 187, the gap gives 190 and the page turns; ending at 186, the
            // title stays at 189.
            linha += 5;
        }
        m_pg.fonte(8, true);
        m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
        m_pg.texto(2, linha, QStringLiteral("Estoque"));
        linha += 3;
        m_pg.fonte(7, false);
        const QString dtref = qEstoque.value(0).toString();
        bool ok = false;
        const int ano = AnoReferencia(dtref).toInt(&ok);
        // The labels are built from the year, so a reference whose year is not a number stops the
        // print with an error instead of naming a wrong year.
        if (!ok) throw ErroRegra(QStringLiteral("Referência inválida no estoque: \"%1\".").arg(dtref));
        const int r = linha;
        // For the year 2023, the first two labels read 2022 and the last two 2023.
        const QString anterior = QString::number(ano - 1), atual = QString::number(ano);
        // The number beside each label is the column of the stock query that holds its value;
        // column 0 is the reference. Reordering that select means changing these numbers.
        const std::pair<QString, int> rotulos[] = {
            {QStringLiteral("Valor Estoque Inicial em ") + anterior, 1},
            {QStringLiteral("Valor Estoque Final em ") + anterior, 2},
            {QStringLiteral("Valor Estoque Inicial em ") + atual, 3},
            {QStringLiteral("Valor Estoque Final em ") + atual, 4}};
        for (int k = 0; k < 4; ++k) {
            m_pg.texto(2, r + 2 * k, rotulos[k].first);
            // To the cent as stored, like every amount of the job.
            const QString valor = FormataMoedaLonga(numero(qEstoque.value(rotulos[k].second)));
            // An amount that formats to nothing leaves its cell blank, while its label and lines
            // are still drawn.
            if (!valor.isEmpty()) m_pg.textoDireita(90, r + 2 * k, valor);
        }
        for (int c : {0, 65, 91})
            m_pg.linha(c, r, c, r + 8);
        // Five lines, at offsets 0 to 8, close the four two-unit rows.
        for (int k = 0; k <= 8; k += 2)
            m_pg.linha(0, r + k, 91, r + k);
    }

    m_impressora.encerraDocumento();
}
