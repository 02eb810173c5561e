// The accumulated-credit job of the detailed DIA mirror: the statement in four
// boxes, then the credit transferred, received and used, over as many pages as
// they need; after it, or in its place, the fuel summary map.
#include "URecibos.h"

#include "Banco.h"
#include "Canvas.h"
#include "Dataset.h"
#include "Field.h"
#include "Formatos.h"
#include "Impressora.h"
#include "UComandUtil.h"
#include "UReferencia.h"

#include <QDate>

#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>

namespace {
const QString MarcaContinuacao = QStringLiteral(" ( Continuação... )");
// A list row that would start at this grid row or further down goes to a new page.
constexpr int LimiteCredito = 185;
// The column heads of a list on a page of its own: its title stands three rows above
// them, on row 16 under the page header, as the continued detail sections' do.
constexpr int CabecasNovaPagina = 19;

// A field as the lists print it: numbers in the general format, dates dd/mm/yyyy,
// an empty field as nothing.
QString textoCampo(const QVariant& v, bool data = false) {
    if (v.isNull()) return QString();
    if (data) return Formatos::data(QDate::fromString(v.toString(), Qt::ISODate));
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return Formatos::geral(v.toDouble());
    return v.toString();
}

// One of the three lists: its item table, the kind of nature it names and where its
// fields are.
struct ListaCredito {
    const char* tabela;
    const char* tipoNatureza;
    const char* nome;  // name field, or nullptr
    const char* cnpj;  // CNPJ field, or nullptr
    const char* valor; // value field
};

const ListaCredito Transferido{"DMCASTRN", "T", "DSRZSOCDES", "NRCNPJDEST", "VLTRANSF"};
const ListaCredito Recebido{"DMCASRCB", "R", "DSRZSOCORG", "NRCNPJORIG", "VLRECEBIDO"};
const ListaCredito Utilizado{"DMCASUTL", "U", nullptr, nullptr, "VLUTILIZ"};

const int BordasNotas[] = {0, 12, 69, 93, 107, 121, 163, 188, 200};
const int BordasUtilizado[] = {0, 12, 69, 163, 188, 200};
} // namespace

// The reference as the validity of natures is written: year and month, AAAAMM.
static int referenciaAAAAMM(const QString& referencia) {
    return AnoMesReferencia(referencia).toInt();
}

void EspelhoDIA::ImprimeCreditoAcumulado() {
    const QVariantList chave{m_inscricao, m_referencia};
    QSqlQuery demonstrativo =
        executa(m_db, QStringLiteral("select * from DMCAS where NRINSCEST = ? and DTREF = ?"), chave);
    if (!demonstrativo.next()) return;
    auto campo = [&](const char* nome) { return numero(demonstrativo.value(QLatin1String(nome))); };
    auto soma = [&](const QString& sql) {
        return Formatos::arredondaCentavos(numero(valorUnico(m_db, sql, chave)));
    };
    const double recebidoDevolucao =
        soma(QStringLiteral("select sum(VLRECEBIDO) from DMCASRCB where NRINSCEST = ? and DTREF = ? "
                            "and CDNATUREZA in (7, 8)"));
    const double transferido =
        soma(QStringLiteral("select sum(VLTRANSF) from DMCASTRN where NRINSCEST = ? and DTREF = ? "
                            "and (CDNATUREZA is null or CDNATUREZA not in (7, 8))"));
    const double devolvido = soma(QStringLiteral("select sum(VLTRANSF) from DMCASTRN where NRINSCEST = ? "
                                                 "and DTREF = ? and CDNATUREZA in (7, 8)"));
    const double compensado =
        soma(QStringLiteral("select sum(VLUTILIZ) from DMCASUTL where NRINSCEST = ? and DTREF = ?"));

    iniciaTrabalho(QStringLiteral("KOVA - Espelho"), Orientacao::Retrato);
    ImprimeCabecalhoContinuacao();

    struct Item {
        int linha;
        QString rotulo;
        double valor;
    };
    // A box: its rectangle, title on the row above it, the items with their dotted
    // lines two rows below and the last item, the total, in bold.
    auto caixa = [&](int c1, int l1, int c2, int l2, const QString& titulo, int colunaValor, int fimLinha,
                     const QList<Item>& itens) {
        m_pg.fonte(8, true);
        m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
        m_pg.retangulo(c1, l1, c2, l2);
        m_pg.texto(c1 + 2, l1 - 1, titulo);
        m_pg.fonte(7, false);
        m_pg.canvas().defineCaneta(EstiloCaneta::Pontilhada);
        for (qsizetype i = 0; i < itens.size(); ++i) {
            const Item& item = itens[i];
            if (i == itens.size() - 1) m_pg.negrito(true);
            m_pg.rotuloEValor(c1 + 2, item.linha, item.rotulo, colunaValor, FormataMoedaLonga(item.valor));
            m_pg.linha(c1 + 2, item.linha + 2, fimLinha, item.linha + 2);
        }
        m_pg.negrito(false);
    };

    // Totals to the cent: a credit used up exactly leaves nothing for the next month.
    using Formatos::arredondaCentavos;
    const double t1 = arredondaCentavos(campo("VLTRANSANT") + campo("VLRECTRANS") + recebidoDevolucao);
    const double t2 = arredondaCentavos(campo("VLSAIEXT") + campo("VLPRESTEXP") + campo("VLOUTCREDG"));
    const double t3 = arredondaCentavos(campo("VLREINCORP") + transferido + devolvido + compensado);
    caixa(0, 17, 100, 32, QStringLiteral("1) Crédito Acumulado Utilizável"), 100, 90,
          {{20, QStringLiteral("1.1 - Transportado Mês Anterior"), campo("VLTRANSANT")},
           {22, QStringLiteral("1.2 - Recebido por Transferência"), campo("VLRECTRANS")},
           {24, QStringLiteral("1.3 - Recebido por Devolução"), recebidoDevolucao},
           {26, QStringLiteral("1.4 - Total Crédito Acumulado Utilizável"), t1}});
    caixa(102, 17, 200, 32, QStringLiteral("2) Crédito Acumulado Gerado"), 200, 190,
          {{20, QStringLiteral("2.1 - Saídas para o Exterior"), campo("VLSAIEXT")},
           {22, QStringLiteral("2.2 - Prestações para o Exterior"), campo("VLPRESTEXP")},
           {24,
            QStringLiteral("2.3 - ") +
                CopiaEsquerda(demonstrativo.value(QStringLiteral("DSOUTCREDG")).toString(), 52),
            campo("VLOUTCREDG")},
           {26, QStringLiteral("2.4 - Total Gerado / Apropriado"), t2}});
    caixa(0, 34, 100, 49, QStringLiteral("3) Crédito Acumulado Utilizado"), 100, 90,
          {{37, QStringLiteral("3.1 - Transferência"), transferido},
           {39, QStringLiteral("3.2 - Reincorporação"), campo("VLREINCORP")},
           {41, QStringLiteral("3.3 - Devolução"), devolvido},
           {43, QStringLiteral("3.4 - Compensação"), compensado},
           {45, QStringLiteral("3.5 - Total Utilizado"), t3}});
    caixa(102, 34, 200, 49, QStringLiteral("4) Crédito Acumulado Utilizável Mês Seguinte"), 200, 190,
          {{37, QStringLiteral("4.1 - Utilizável (1.4)"), t1},
           {39, QStringLiteral("4.2 - Apropriado (2.4) "), t2},
           {41, QStringLiteral("4.3 - Utilizado (3.5)"), t3},
           {43, QStringLiteral("4.4 - Mês Seguinte"), arredondaCentavos(t1 + t2 - t3)}});

    // The lists. Each item is listed once, with the description of its nature's row
    // of the list's kind in force in the reference (the latest start), or none.
    const int aaaamm = referenciaAAAAMM(m_referencia);
    int r = 54;
    auto lista = [&](const ListaCredito& l, void (EspelhoDIA::*titulo)(int, bool), bool primeira) {
        if (!primeira) r += 8;
        const QString tabela = QString::fromLatin1(l.tabela);
        QSqlQuery q = executa(
            m_db,
            QStringLiteral(
                "select i.*, (select n.DSNATUREZA from NATUREZAS n where n.CDNATUREZA = i.CDNATUREZA "
                "and n.TPNATUREZA = ? and n.DTINIVIG <= ? "
                "and (n.DTFIMVIG is null or n.DTFIMVIG >= ?) "
                "order by n.DTINIVIG desc limit 1) as DSNATUREZA_LISTA from ") +
                tabela + QStringLiteral(" i where i.NRINSCEST = ? and i.DTREF = ? order by i.NRORDEM"),
            {QString::fromLatin1(l.tipoNatureza), aaaamm, aaaamm, m_inscricao, m_referencia});
        if (!q.next()) return;
        if (!primeira && r + 2 >= LimiteCredito) {
            m_impressora.novaPagina();
            r = CabecasNovaPagina;
            ImprimeCabecalhoContinuacao();
        }
        (this->*titulo)(r, false);
        m_pg.negrito(false);
        const bool notas = l.nome != nullptr;
        do {
            if (r >= LimiteCredito) {
                m_impressora.novaPagina();
                r = CabecasNovaPagina;
                (this->*titulo)(r, true);
                m_pg.negrito(false);
            }
            const int y = r + 2;
            m_pg.fonte(7, false);
            // Each text stays in its column: left-aligned ones before the next rule,
            // the value and the process number right of the rule before them.
            auto escreve = [&](int coluna, const QString& t, int borda) {
                m_pg.textoColuna(coluna, y, t, borda);
            };
            escreve(2, textoCampo(q.value(QStringLiteral("NRORDEM"))), 12);
            const QString natureza = q.value(QStringLiteral("DSNATUREZA_LISTA")).toString();
            if (notas) {
                // The whole name: the column shortens it, marked, as it does every text.
                escreve(13, q.value(QLatin1String(l.nome)).toString(), 69);
                escreve(70, q.value(QLatin1String(l.cnpj)).toString(), 93);
                escreve(94, textoCampo(q.value(QStringLiteral("NRNOTA"))), 107);
                escreve(108, textoCampo(q.value(QStringLiteral("DTNOTA")), true), 121);
                escreve(122, natureza, 163);
            } else {
                escreve(13, natureza, 69);
                escreve(70, q.value(QStringLiteral("DSCMPOUT")).toString(), 163);
            }
            m_pg.textoDireitaColuna(187, y, FormataMoedaLonga(numero(q.value(QLatin1String(l.valor)))), 163);
            m_pg.textoDireitaColuna(200, y, textoCampo(q.value(QStringLiteral("NRPROCESSO"))), 188);
            m_pg.canvas().defineCaneta(EstiloCaneta::Solida);
            if (notas)
                for (int c : BordasNotas)
                    m_pg.linha(c, y, c, y + 2);
            else
                for (int c : BordasUtilizado)
                    m_pg.linha(c, y, c, y + 2);
            m_pg.linha(0, y, 200, y);
            m_pg.linha(0, y + 2, 200, y + 2);
            r += 2;
        } while (q.next());
    };
    lista(Transferido, &EspelhoDIA::ImprimeTituloCreditoTransferido, true);
    lista(Recebido, &EspelhoDIA::ImprimeTituloCreditoRecebido, false);
    lista(Utilizado, &EspelhoDIA::ImprimeTituloCreditoUtilizado, false);
    m_impressora.encerraDocumento();
}

namespace {
struct CabecaColuna {
    const char* texto;
    int coluna;
    bool direita;
};

const CabecaColuna CabecasNotas[] = {
    {"Ordem", 2, false},     {"Razão Social", 13, false}, {"CNPJ", 70, false},  {"Nr Nota", 94, false},
    {"Dt Nota", 108, false}, {"Natureza", 122, false},    {"Valor", 187, true}, {"Processo", 200, true}};
const CabecaColuna CabecasUtilizado[] = {{"Ordem", 2, false},
                                         {"Natureza", 13, false},
                                         {"Descrição Outras Situações", 70, false},
                                         {"Valor", 187, true},
                                         {"Processo", 200, true}};

template <size_t NC, size_t NB>
void cabecaLista(EspelhoDIA& e, int l, bool continuacao, const QString& titulo,
                 const CabecaColuna (&cabecas)[NC], const int (&bordas)[NB]) {
    PaginaGrade& pg = e.desenho();
    if (continuacao) e.ImprimeCabecalhoContinuacao();
    // The title keeps its size on a continuation page too.
    pg.fonte(8, true);
    pg.canvas().defineCaneta(EstiloCaneta::Solida);
    // A line of this size is taller than two rows on a fine grid: the title drops by
    // the difference, so that on a new page its box stays clear of the header's
    // "Código de Controle" line two rows above it, while it still stands on its row.
    const QString textoTitulo = continuacao ? titulo + MarcaContinuacao : titulo;
    const int queda = std::max(0, pg.canvas().alturaTexto(textoTitulo) - 2 * pg.grade().unidadeVertical());
    pg.texto(2, l - 3, textoTitulo, queda);
    pg.linha(0, l, 200, l);
    pg.linha(0, l + 2, 200, l + 2);
    pg.tamanho(7);
    for (const CabecaColuna& c : cabecas) {
        const QString t = QString::fromUtf8(c.texto);
        if (c.direita)
            pg.textoDireita(c.coluna, l, t);
        else
            pg.texto(c.coluna, l, t);
    }
    for (int b : bordas)
        pg.linha(b, l, b, l + 2);
}
} // namespace

void EspelhoDIA::ImprimeTituloCreditoTransferido(int Linha, bool Continuacao) {
    cabecaLista(*this, Linha, Continuacao, QStringLiteral("Crédito Acumulado Transferido"), CabecasNotas,
                BordasNotas);
}

void EspelhoDIA::ImprimeTituloCreditoRecebido(int Linha, bool Continuacao) {
    cabecaLista(*this, Linha, Continuacao, QStringLiteral("Crédito Acumulado Recebido"), CabecasNotas,
                BordasNotas);
}

void EspelhoDIA::ImprimeTituloCreditoUtilizado(int Linha, bool Continuacao) {
    cabecaLista(*this, Linha, Continuacao, QStringLiteral("Crédito Acumulado Utilizado"), CabecasUtilizado,
                BordasUtilizado);
}

void EspelhoDIA::ImprimeMapaResumo() {
    // The document's own registration: the map is found even without a taxpayer row.
    const Field& sttipo = m_documento.field(QStringLiteral("STTIPO"));
    const QString apresentacao =
        sttipo.isNull() ? QString() : TextoApresentacao(int(sttipo.asInteger())).mid(2);
    ImprimeEspelhoMRESC(m_impressora, m_impressora.canvas(), m_razaoSocial, m_inscricao, m_referencia,
                        apresentacao, m_pagina);
}
