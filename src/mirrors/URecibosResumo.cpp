// The summary of operations of the DIA mirror: section F and the observations box
// of the main page, and the line-by-line page of the detailed form.
#include "URecibos.h"

#include "Banco.h"
#include "Canvas.h"
#include "Dataset.h"
#include "Field.h"
#include "Formatos.h"
#include "Impressora.h"
#include "UComandLinhas.h"
#include "UReferencia.h"

#include <QDate>
#include <QSqlQuery>
#include <algorithm>
#include <array>

namespace {
// The five amount columns: head and right edge.
struct ColunaValor {
    const char* cabecalho;
    int borda;
};
const std::array<ColunaValor, 5> Colunas{
    {{"Valor Contábil", 80}, {"Base de Cálculo", 110}, {"Imposto", 140}, {"Isentas", 170}, {"Outras", 200}}};

// The six groups of lines (entries, then exits; home state, other states, abroad)
// with the scope and direction that give their range of line codes.
struct Grupo {
    const char* rotulo;
    const char* ambito;
    const char* sentido;
};
const std::array<Grupo, 6> Grupos{{{"Entradas do Estado", "DE", "E"},
                                   {"Entradas de outros Estados", "FO", "E"},
                                   {"Entradas do Exterior", "EX", "E"},
                                   {"Saídas para o Estado", "DE", "S"},
                                   {"Saídas para outros Estados", "FO", "S"},
                                   {"Saidas para o Exterior", "EX", "S"}}};

// The line eras: up to 12/2002, the year 2003, from 01/2004.
struct Era {
    std::array<int, 6> limites; // position of the last row of each group
    int base;                   // bottom row of the CFOP page's table
    // Rows of the CFOP page's scope captions (other states, abroad, exits, state,
    // other states, abroad) and of its horizontal rules beyond rows 21 to 27.
    std::array<int, 6> legendas;
    std::array<int, 20> regras;
};
const Era Eras[3] = {
    {{8, 16, 22, 30, 38, 44}, 143, {45, 65, 83, 85, 105, 125}, {43,  45,  47,  63,  65,  67,  79,
                                                                81,  83,  85,  87,  103, 105, 107,
                                                                123, 125, 127, 139, 141, 143}},
    {{12, 23, 31, 43, 54, 62}, 179, {53, 79, 101, 103, 131, 157}, {51,  53,  55,  77,  79,  81,  97,
                                                                   99,  101, 103, 105, 129, 131, 133,
                                                                   155, 157, 159, 175, 177, 179}},
    {{13, 25, 34, 47, 59, 68}, 191, {55, 83, 107, 109, 139, 167}, {53,  55,  57,  81,  83,  85,  103,
                                                                   105, 107, 109, 111, 137, 139, 141,
                                                                   165, 167, 169, 187, 189, 191}},
};

// The era of a reference "MM/AAAA": its AAAAMM compared as text.
const Era& eraDe(const QString& referencia) {
    const QString anoMes = AnoMesReferencia(referencia);
    if (anoMes <= QLatin1String("200212")) return Eras[0];
    if (anoMes <= QLatin1String("200312")) return Eras[1];
    return Eras[2];
}

// The first and last line code of a group for the reference; false when the
// reference has no range for it (before 1997).
bool faixaDoGrupo(const Grupo& g, const QString& referencia, int& inicial, int& final_) {
    QString ini, fim, outras, transporte, comunicacao, energia;
    ObtemLinhasCFOP(QLatin1String(g.ambito), QLatin1String(g.sentido), referencia, ini, fim, outras,
                    transporte, comunicacao, energia);
    bool ok1 = false, ok2 = false;
    inicial = ini.toInt(&ok1);
    final_ = fim.toInt(&ok2);
    return ok1 && ok2;
}

// Amounts right-aligned at the column edges, two pixels to spare; zero prints nothing.
// Each prints to the cent: a line holds up to ten integer digits and a total of a
// direction twelve, more than the short money format keeps.
void escreveValores(const PaginaGrade& pg, int linha, const double (&valores)[5]) {
    for (size_t c = 0; c < Colunas.size(); ++c)
        pg.textoDireitaColuna(Colunas[c].borda, linha, FormataMoedaLonga(valores[c]),
                              c == 0 ? 50 : Colunas[c - 1].borda, 0, 2);
}

void acumula(double (&destino)[5], const double (&parcela)[5]) {
    for (int c = 0; c < 5; ++c)
        destino[c] += parcela[c];
}

void zera(double (&valores)[5]) {
    std::fill(std::begin(valores), std::end(valores), 0.0);
}

// A description starts at column 1, as the group captions and the other mirror
// texts do, and stays clear of the CFOP column's rule at column 50.
void escreveDescricao(const PaginaGrade& pg, int linha, const QString& descricao) {
    pg.textoColuna(1, linha, descricao, 50);
}
} // namespace

const std::vector<EspelhoDIA::LinhaResumo>& EspelhoDIA::LinhasDocumento() {
    if (m_linhasLidas) return m_linhas;
    QSqlQuery q = executa(m_db,
                          QStringLiteral("select NRLINHA, VLCONTABIL, VLBASE, VLIMPOSTO, VLISENTOS, VLOUTROS "
                                         "from SITDIA2 where CDINSCEST = ? and DTREF = ? order by NRLINHA"),
                          {m_inscricao, m_referencia});
    while (q.next()) {
        LinhaResumo l;
        l.codigo = q.value(0).toString().trimmed();
        bool ok = false;
        l.numero = l.codigo.toInt(&ok);
        // A code that is no number lies in no group.
        if (!ok) continue;
        for (int c = 0; c < 5; ++c)
            l.valores[c] = numero(q.value(c + 1));
        m_linhas.push_back(l);
    }
    std::stable_sort(m_linhas.begin(), m_linhas.end(),
                     [](const LinhaResumo& a, const LinhaResumo& b) { return a.numero < b.numero; });
    m_linhasLidas = true;
    return m_linhas;
}

void EspelhoDIA::ImprimeCabecalhoResumo() {
    Canvas& c = m_pg.canvas();
    m_pg.fonte(8, false);
    m_pg.texto(2, 132, QStringLiteral("F) Resumo das operações"));
    m_pg.tamanho(7);
    c.defineCaneta(EstiloCaneta::Solida);
    m_pg.linha(0, 135, 0, 162);
    for (size_t i = 0; i < Colunas.size(); ++i) {
        m_pg.textoDireita(Colunas[i].borda, 135, QString::fromUtf8(Colunas[i].cabecalho), 0, 1);
        const int esquerda = i == 0 ? 50 : Colunas[i - 1].borda;
        m_pg.linha(esquerda, 135, esquerda, 162);
    }
    m_pg.linha(200, 135, 200, 162);
    m_pg.linha(0, 135, 200, 135);
}

void EspelhoDIA::ImprimeResumoOperacoes() {
    m_pg.tamanho(7);
    const auto& linhas = LinhasDocumento();
    static constexpr int LinhaGrupo[6] = {138, 141, 144, 150, 153, 156};
    double totais[5] = {};
    for (size_t g = 0; g < Grupos.size(); ++g) {
        const int linha = LinhaGrupo[g];
        m_pg.texto(1, linha, QString::fromUtf8(Grupos[g].rotulo));
        // Lines are placed by their code: a document lacking a line leaves its place
        // empty instead of shifting every later line into the wrong group.
        double somas[5] = {};
        int inicial = 0, final_ = 0;
        if (faixaDoGrupo(Grupos[g], m_referencia, inicial, final_))
            for (const LinhaResumo& l : linhas)
                if (l.numero >= inicial && l.numero <= final_) acumula(somas, l.valores);
        escreveValores(m_pg, linha, somas);
        if (g == 0 || g == 3) zera(totais);
        acumula(totais, somas);
        if (g == 2 || g == 5) {
            const int linhaTotal = g == 2 ? 147 : 159;
            m_pg.negrito(true);
            m_pg.texto(1, linhaTotal,
                       g == 2 ? QStringLiteral("Total de Entradas") : QStringLiteral("Total de Saidas"));
            escreveValores(m_pg, linhaTotal, totais);
            m_pg.negrito(false);
        }
    }
    for (int linha = 138; linha <= 162; linha += 3)
        m_pg.linha(0, linha, 200, linha);
}

void EspelhoDIA::ImprimeObservacoes(const QString& Observacoes) {
    m_pg.fonte(8, false);
    m_pg.retangulo(0, 165, 200, 200);
    m_pg.texto(2, 164, QStringLiteral("Observações"));
    m_pg.tamanho(7);
    // The memo is walked in memory: its control characters (its own line breaks
    // among them) are dropped and a line breaks before whatever character would
    // take it past 190 columns. A line only grows wider as characters are added, so
    // that character is searched for: guessed from the widths of single characters
    // (each measured once), then found by exact measures of the line around the
    // guess, instead of measuring the line again after every character.
    const int largura = m_pg.grade().x(190);
    QString memo;
    memo.reserve(Observacoes.size());
    for (const QChar ch : Observacoes)
        if (ch.unicode() >= 32) memo += ch;
    const Canvas& canvas = m_pg.canvas();
    int linha = 167;
    qsizetype inicio = 0;
    while (linha < 198) {
        const qsizetype resto = memo.size() - inicio;
        const auto cabe = [&](qsizetype n) { return canvas.larguraTexto(memo.mid(inicio, n)) <= largura; };
        // The first character always starts a line, however wide it is. naoCabe
        // is the shortest line known not to fit, resto + 1 while the whole rest may.
        qsizetype cabeMaior = 1, naoCabe = resto + 1;
        if (resto >= 2) {
            qsizetype estimados = 0;
            for (int soma = 0; estimados < resto; ++estimados) {
                soma += canvas.larguraTexto(QString(memo.at(inicio + estimados)));
                if (soma > largura) break;
            }
            const qsizetype palpite = std::clamp<qsizetype>(estimados + 1, 2, resto);
            qsizetype passo = 1;
            if (cabe(palpite)) {
                cabeMaior = palpite;
                for (qsizetype n = palpite + 1; n < naoCabe; n = cabeMaior + (passo *= 2)) {
                    if (!cabe(n)) {
                        naoCabe = n;
                        break;
                    }
                    cabeMaior = n;
                }
            } else {
                naoCabe = palpite;
                for (qsizetype n = palpite - 1; n > cabeMaior; n = naoCabe - (passo *= 2)) {
                    if (cabe(n)) {
                        cabeMaior = n;
                        break;
                    }
                    naoCabe = n;
                }
            }
            while (naoCabe - cabeMaior > 1) {
                const qsizetype meio = cabeMaior + (naoCabe - cabeMaior) / 2;
                if (cabe(meio))
                    cabeMaior = meio;
                else
                    naoCabe = meio;
            }
        }
        if (naoCabe > resto) {
            m_pg.texto(1, linha, memo.mid(inicio));
            break;
        }
        m_pg.texto(1, linha, memo.mid(inicio, cabeMaior));
        linha += 3;
        inicio += cabeMaior;
    }
}

void EspelhoDIA::ImprimeDetalheCFOP() {
    iniciaTrabalho(QStringLiteral("KOVA - Espelho"), Orientacao::Retrato);
    m_pg.canvas().defineNomeFonte(QStringLiteral("Arial"));
    m_pg.tamanho(10);
    ImprimeCabecalhoPrimeiraPagina();
    ImprimeLinhaDocumento();
    m_pg.fonte(10, false);

    const Era& era = eraDe(m_referencia);
    const int quantidade = era.limites.back();

    // The summary's CFOP rows valid on the reference's first day, as many as the
    // era has rows.
    struct Descricao {
        QString texto;
        QString linha; // IDSITDIA2
    };
    std::vector<Descricao> descricoes;
    {
        const QDate primeiro = PrimeiroDiaReferencia(m_referencia);
        const QString dia = primeiro.toString(Qt::ISODate);
        QSqlQuery q =
            executa(m_db,
                    QStringLiteral("select DSCFOP, IDSITDIA2 from DEFSCFOP where TPCFOP = '1' "
                                   "and DTINICIAL <= ? and (DTFINAL >= ? or DTFINAL is null or DTFINAL = '') "
                                   "and substr(CDCFOP_A, 1, 1) in ('1', '2', '3', '5', '6', '7') "
                                   "order by DTINICIAL, CDCFOP_I"),
                    {dia, dia});
        while (q.next() && int(descricoes.size()) < quantidade)
            descricoes.push_back({q.value(0).toString().trimmed(), q.value(1).toString().trimmed()});
    }

    m_pg.fonte(8, true);
    m_pg.texto(0, 17, QStringLiteral("Resumo das Operações"));
    m_pg.fonte(7, false);

    Canvas& c = m_pg.canvas();
    c.defineCaneta(EstiloCaneta::Solida);
    m_pg.textoDireita(50, 21, QStringLiteral("CFOP"), 0, 1);
    for (const ColunaValor& col : Colunas)
        m_pg.textoDireita(col.borda, 21, QString::fromUtf8(col.cabecalho), 0, 1);
    for (int coluna : {0, 50, 80, 110, 140, 170, 200})
        m_pg.linha(coluna, 21, coluna, era.base);

    // Row i shows description i beside the line its IDSITDIA2 names; the rows after
    // the last description show the lines no description took, in code order.
    const auto& linhas = LinhasDocumento();
    std::vector<bool> tomada(linhas.size(), false);
    auto linhaDe = [&](const QString& codigo) -> const LinhaResumo* {
        bool ok = false;
        const int n = codigo.toInt(&ok);
        if (!ok) return nullptr;
        for (size_t k = 0; k < linhas.size(); ++k)
            if (linhas[k].numero == n && !tomada[k]) {
                tomada[k] = true;
                return &linhas[k];
            }
        return nullptr;
    };
    std::vector<const LinhaResumo*> porLinha;
    for (const Descricao& d : descricoes)
        porLinha.push_back(linhaDe(d.linha));
    for (size_t k = 0; k < linhas.size(); ++k)
        if (!tomada[k]) porLinha.push_back(&linhas[k]);

    double subtotais[5] = {};
    double totais[5] = {};
    int linha = 27;
    int grupo = 0;
    for (int i = 1; i <= quantidade; ++i) {
        const size_t indice = size_t(i - 1);
        if (indice < descricoes.size() && !descricoes[indice].texto.isEmpty())
            escreveDescricao(m_pg, linha, descricoes[indice].texto);
        if (indice < porLinha.size() && porLinha[indice]) {
            escreveValores(m_pg, linha, porLinha[indice]->valores);
            acumula(subtotais, porLinha[indice]->valores);
            acumula(totais, porLinha[indice]->valores);
        }
        linha += 2;
        if (i == era.limites[size_t(grupo)]) {
            m_pg.negrito(true);
            m_pg.textoDireita(49, linha, QStringLiteral("SubTotal"));
            escreveValores(m_pg, linha, subtotais);
            zera(subtotais);
            linha += 4;
            if (grupo == 2 || grupo == 5) {
                linha -= 2;
                m_pg.textoDireita(49, linha, QStringLiteral("Total"));
                escreveValores(m_pg, linha, totais);
                zera(totais);
                linha += 6;
            }
            m_pg.negrito(false);
            ++grupo;
        }
    }

    m_pg.fonte(7, true);
    m_pg.texto(1, 23, QStringLiteral("Entradas"));
    m_pg.negrito(false);
    m_pg.texto(1, 25, QStringLiteral("do Estado"));
    static const char* const Legendas[6] = {"de Outros Estados", "do Exterior",         "Saídas",
                                            "Para o Estado",     "Para Outros Estados", "Para o Exterior"};
    for (int k = 0; k < 6; ++k) {
        m_pg.negrito(k == 2);
        m_pg.texto(1, era.legendas[size_t(k)], QString::fromUtf8(Legendas[k]));
    }
    m_pg.negrito(false);

    for (int r : {21, 23, 25, 27})
        m_pg.linha(0, r, 200, r);
    for (int r : era.regras)
        m_pg.linha(0, r, 200, r);

    m_impressora.encerraDocumento();
}
