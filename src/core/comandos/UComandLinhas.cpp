/*
 * Maintains the numbered lines of a document's summary of operations and computes the
 * microenterprise values that depend on them. A reference is first turned into the first day of
 * its month, which selects the numbering era or the DEFSCFOP definitions valid on that day. The
 * conversion then compares the document's lines with those definitions in memory and writes the
 * differences to SITDIA2 in one transaction. A GruposLinhasResumo object keeps the definitions and
 * the prepared conversions between calls, for callers that handle many documents. The estimate and
 * the limit read their tables in VRTE units and return rounded money amounts.
 */
#include "UComandLinhas.h"

#include "Banco.h"
#include "Erros.h"
#include "Formatos.h"
#include "UComandPrazos.h"
#include "UReferencia.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace {

// A reference "MM/AAAA" of digits with a month from 01 to 12 and a year from 0001,
// read without the general date parser: the line blocks ask for it many times per
// document. Invalid when it is not of that form.
QDate primeiroDiaDeDigitos(const QString& referencia) {
    if (referencia.size() != 7 || referencia.at(2) != QLatin1Char('/')) return {};
    // Index 0 gathers the month digits and index 1 the year digits: "03/2024" ends as 3 and 2024.
    int valor[2] = {0, 0};
    for (int i = 0; i < 7; ++i) {
        if (i == 2) continue;
        const char16_t ch = referencia.at(i).unicode();
        if (ch < u'0' || ch > u'9') return {};
        int& v = valor[i < 2 ? 0 : 1];
        v = v * 10 + (ch - u'0');
    }
    const int mes = valor[0];
    const int ano = valor[1];
    if (mes < 1 || mes > 12 || ano < 1) return {};
    return QDate(ano, mes, 1);
}

// The first day of a reference "MM/AAAA"; anything else is refused.
QDate primeiroDia(const QString& referencia) {
    QDate d = primeiroDiaDeDigitos(referencia);
    // The general parser gets only seven-character texts that the quick reader turned down, so
    // ordinary references never pay for it; other lengths go straight to the refusal.
    if (!d.isValid() && referencia.size() == 7)
        d = QDate::fromString(QStringLiteral("01/") + referencia, QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        throw ErroRegra(QStringLiteral("A referência \"%1\" não é válida: esperava-se mês e ano (MM/AAAA).")
                            .arg(referencia));
    return d;
}

// Year-first text sorts in date order, which lets both the SQL conditions and Validos compare
// dates as plain strings.
QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// The numbering eras of the summary of operations.
enum class Era { Ate2002, Ano2003, Desde2004 };

// Only the year decides: "12/2003" is still Ano2003 and "01/2004" is already Desde2004.
Era eraDe(const QDate& primeiro) {
    if (primeiro.year() >= 2004) return Era::Desde2004;
    if (primeiro.year() == 2003) return Era::Ano2003;
    return Era::Ate2002;
}

// The line ranges the clean-ups and the estimate work on, per era.
struct Faixas {
    const char* entradaDe;
    const char* entradaAte;
    const char* saidaDe;
    const char* saidaAte;
    // This range may be narrower than the exit range: in 2003 the clean-up covers 49 to 84 but the
    // estimate sums only 49 to 80. From 2004 on both are 5100 to 7900.
    const char* baseDe; // exit lines summed by the estimate
    const char* baseAte;
};

const Faixas& faixasDe(Era era) {
    static const Faixas ate2002{"0", "39", "40", "69", "41", "66"};
    static const Faixas ano2003{"13", "48", "49", "84", "49", "80"};
    static const Faixas desde2004{"1100", "3900", "5100", "7900", "5100", "7900"};
    switch (era) {
    case Era::Ate2002:
        return ate2002;
    case Era::Ano2003:
        return ano2003;
    case Era::Desde2004:
        break;
    }
    return desde2004;
}

// The VRTE of a month AAAAMM; a missing or non-positive value is refused with the
// reason given by the caller.
double vrte(const QString& aaaamm, const QString& finalidade) {
    // The estimate divides by this value, so going on without one is not an option; finalidade
    // only completes the message.
    const std::optional<double> valor = VrteDoMes(Banco::principal(), aaaamm);
    if (!valor)
        throw ErroRegra(
            QStringLiteral("O valor da VRTE de %1/%2 não está cadastrado: não é possível calcular %3.")
                .arg(MesDeAnoMes(aaaamm), AnoDeAnoMes(aaaamm), finalidade));
    return *valor;
}

// SUM over no rows yields null, and optional table columns may be null too; both count as zero in
// the calculations.
double numero(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

} // namespace

int EraLinhasResumo(const QString& Referencia) {
    // The era number is the enumerator's position plus one, so "06/2003" gives 2. Reordering Era
    // would change the numbers that LinhasDaEra expects.
    return int(eraDe(primeiroDia(Referencia))) + 1;
}

const LinhasEra& LinhasDaEra(int NumeroEra) {
    // Each triple follows the order DE, FO, EX and has to agree with the exit rows of
    // ObtemLinhasCFOP: here 41 to 48, 51 to 58 and 61 to 66 are the first and last exit lines of
    // each scope.
    static const LinhasEra era1{{QStringLiteral("41"), QStringLiteral("51"), QStringLiteral("61")},
                                {QStringLiteral("48"), QStringLiteral("58"), QStringLiteral("66")}};
    static const LinhasEra era2{{QStringLiteral("49"), QStringLiteral("61"), QStringLiteral("73")},
                                {QStringLiteral("60"), QStringLiteral("71"), QStringLiteral("80")}};
    static const LinhasEra era3{{QStringLiteral("5100"), QStringLiteral("6100"), QStringLiteral("7100")},
                                {QStringLiteral("5900"), QStringLiteral("6900"), QStringLiteral("7900")}};
    if (NumeroEra == 1) return era1;
    if (NumeroEra == 2) return era2;
    // Every number other than 1 and 2 ends here, so an out-of-range era is answered with the 2004
    // lines instead of an error.
    return era3;
}

void LeInfEspeciais(const QString& Inscricao, const QString& Referencia, QString& Letras) {
    // Cleared before the query, so a document without an INFESP row, or a failed read, leaves an
    // empty text and not the letters of an earlier call.
    Letras.clear();
    comCodigo(QStringLiteral("[COM-ERR005]"), [&] {
        ComandoPreparado c(
            Banco::principal(),
            QStringLiteral("SELECT STMUDAMUNI, STVLADICIO, STGIICMS, STMOVCACRU, STESTOQUE, STOPCREGAP, "
                           "STCREDACUM, STMRESC FROM INFESP WHERE NRINSCEST = ? AND DTREF = ?"),
            {Inscricao, Referencia});
        QSqlQuery& q = c.query();
        if (!q.next()) return;
        QString letras;
        // The column's position gives the letter, from A for STMUDAMUNI to H for STMRESC, so the
        // SELECT order must not change. "S" in the first and third columns alone gives "AC".
        for (int i = 0; i < 8; ++i)
            if (q.value(i).toString() == QLatin1String("S")) letras += QChar(QLatin1Char('A').unicode() + i);
        Letras = letras;
    });
}

void ObtemLinhasCFOP(const QString& Ambito, const QString& Sentido, const QString& Referencia,
                     QString& LinhaInicial, QString& LinhaFinal, QString& LinhaOutras,
                     QString& LinhaTransporte, QString& LinhaComunicacao, QString& LinhaEnergia) {
    comCodigo(QStringLiteral("[COM-ERR002]"), [&] {
        const QDate d = primeiroDia(Referencia);
        // For a month before January 1997, as for an unknown scope below, the routine returns
        // without an error and leaves the six output texts as they were; callers must give them a
        // starting value.
        if (d < QDate(1997, 1, 1)) return;
        int escopo;
        if (Ambito == QLatin1String("DE"))
            escopo = 0;
        else if (Ambito == QLatin1String("FO"))
            escopo = 1;
        else if (Ambito == QLatin1String("EX"))
            escopo = 2;
        else
            return;
        // Only "E" means entry; any other text is taken as exit.
        const int sentido = Sentido == QLatin1String("E") ? 0 : 1;
        // Per era, scope and direction: first, last, transport, communication, energy.
        static constexpr int ate2002[3][2][5] = {{{11, 18, 16, 15, 14}, {41, 48, 46, 45, 44}},
                                                 {{21, 28, 26, 25, 24}, {51, 58, 56, 55, 54}},
                                                 {{31, 36, 35, 34, 33}, {61, 66, 65, 64, 63}}};
        static constexpr int ano2003[3][2][5] = {{{13, 24, 18, 17, 16}, {49, 60, 54, 53, 52}},
                                                 {{25, 35, 30, 29, 28}, {61, 71, 66, 65, 64}},
                                                 {{37, 44, 41, 40, 39}, {73, 80, 77, 76, 75}}};
        std::array<int, 5> c{};
        switch (eraDe(d)) {
        case Era::Ate2002:
            std::copy(std::begin(ate2002[escopo][sentido]), std::end(ate2002[escopo][sentido]), c.begin());
            break;
        case Era::Ano2003:
            std::copy(std::begin(ano2003[escopo][sentido]), std::end(ano2003[escopo][sentido]), c.begin());
            break;
        case Era::Desde2004: {
            // The first digit of the CFOP: 1/2/3 entries, 5/6/7 exits, by scope.
            const int grupo = (escopo + 1 + 4 * sentido) * 1000;
            // These codes follow from the group without a table: FO and exit gives (1 + 1 + 4) *
            // 1000 = 6000, hence 6100, 6900, 6350, 6300 and 6250, in the same order as the rows
            // above.
            c = {grupo + 100, grupo + 900, grupo + 350, grupo + 300, grupo + 250};
            break;
        }
        }
        LinhaInicial = QString::number(c[0]);
        LinhaFinal = QString::number(c[1]);
        // The line for other operations is the last one of the range in each era.
        LinhaOutras = LinhaFinal;
        LinhaTransporte = QString::number(c[2]);
        LinhaComunicacao = QString::number(c[3]);
        LinhaEnergia = QString::number(c[4]);
    });
}

// What the line conversion needs of the groups valid on one day: the valid codes in
// key order with the code each replaces, the codes as a set, the first code that
// replaces each old one, and the shape of a document that holds exactly every valid
// line and nothing to renumber, which needs no change.
struct GruposLinhasResumo::Conversao {
    // A line code valid for a reference and the code it replaces (empty: none).
    struct Definicao {
        QString codigo;
        QString anterior;
    };
    std::vector<Definicao> definicoes;
    QSet<QString> validos;
    // The value is an index into definicoes, so that vector must not be reordered or shortened
    // once this is filled.
    QHash<QString, qsizetype> porAnterior;
    QStringList ordenadas; // every valid code once, in line order
    bool estavel = true;   // no valid code is renumbered into another
};

namespace {

using Definicao = GruposLinhasResumo::Conversao::Definicao;
using Conversao = GruposLinhasResumo::Conversao;

[[noreturn]] void recusaSemInscricao() {
    // The routine adds lines: without a registration they would belong to no one.
    throw ErroRegra(QStringLiteral("A inscrição estadual do documento não foi informada."));
}

[[noreturn]] void recusaSemDefinicoes(const QString& Referencia) {
    throw ErroRegra(
        QStringLiteral("Não há linhas do resumo de operações definidas (DEFSCFOP) para a referência %1. "
                       "As linhas do documento foram mantidas.")
            .arg(Referencia));
}

Conversao preparaConversao(std::vector<Definicao> definicoes) {
    Conversao c;
    // Moved in first, because the indexes stored in porAnterior refer to the vector held by the
    // result.
    c.definicoes = std::move(definicoes);
    for (qsizetype i = 0; i < qsizetype(c.definicoes.size()); ++i) {
        const Definicao& d = c.definicoes[size_t(i)];
        c.validos.insert(d.codigo);
        // The first row (in key order) that replaces each old code.
        if (!d.anterior.isEmpty() && !c.porAnterior.contains(d.anterior)) c.porAnterior.insert(d.anterior, i);
    }
    // The set removes codes defined by more than one row. Sorting as text lets converte compare
    // the list directly with lines read in NRLINHA order; the same lines in another order merely
    // take the longer path and still produce no change.
    c.ordenadas = QStringList(c.validos.cbegin(), c.validos.cend());
    c.ordenadas.sort();
    for (const QString& codigo : std::as_const(c.ordenadas)) {
        const auto def = c.porAnterior.constFind(codigo);
        // A row that names its own code as the one it replaces changes nothing, so it does not
        // count against estavel.
        if (def != c.porAnterior.cend() && c.definicoes[size_t(*def)].codigo != codigo) c.estavel = false;
    }
    return c;
}

// The line codes valid on the reference's first day, in the table's key order. None
// valid is refused: the document's lines are then left as they are.
std::vector<Definicao> definicoesDaReferencia(const QString& Inscricao, const QString& Referencia) {
    const QDate primeiro = primeiroDia(Referencia);
    if (Inscricao.trimmed().isEmpty()) recusaSemInscricao();
    const QSqlDatabase db = Banco::principal();
    const QString sql = QStringLiteral("SELECT IDSITDIA2, IDSITDIA2_ANT FROM DEFSCFOP WHERE TPCFOP = '1' "
                                       "AND DTINICIAL <= ? AND (DTFINAL >= ? OR DTFINAL IS NULL) "
                                       "ORDER BY DTINICIAL, CDCFOP_I");
    const QVariantList valores{iso(primeiro), iso(primeiro)};
    // The rows depend on the reference's first day alone: within a run of repeated
    // reads (LeiturasRepetidas) one reference's documents read them once, as long as
    // nothing is written.
    qint64 marca = -1;
    std::shared_ptr<const LeituraGuardada> lida = leituraGuardada(db, sql, valores, marca);
    if (!lida) {
        auto nova = std::make_shared<LeituraGuardada>();
        {
            // The inner block ends the prepared command before the rows are handed over for
            // keeping.
            ComandoPreparado c(db, sql, valores);
            QSqlQuery& q = c.query();
            nova->registro = q.record();
            while (q.next())
                nova->linhas.push_back({q.value(0), q.value(1)});
        }
        guardaLeitura(db, sql, valores, marca, nova);
        lida = std::move(nova);
    }
    std::vector<Definicao> definicoes;
    definicoes.reserve(lida->linhas.size());
    for (const std::vector<QVariant>& linha : lida->linhas) {
        // Codes are compared as exact text later on, so surrounding blanks go here. A row without
        // a code is skipped, or it would be added to the document as a line with an empty number.
        const QString codigo = linha[0].toString().trimmed();
        if (codigo.isEmpty()) continue;
        definicoes.push_back({codigo, linha[1].toString().trimmed()});
    }
    if (definicoes.empty()) recusaSemDefinicoes(Referencia);
    return definicoes;
}

// Works the changes out on the codes alone (each original line is looked at once, in
// the table's order) and writes them in one transaction. Whether anything was written.
bool converte(const QString& Inscricao, const QString& Referencia, const Conversao& conversao,
              const QStringList& linhas) {
    // A document with exactly every valid line, none to renumber: nothing to do.
    if (conversao.estavel && linhas == conversao.ordenadas) return false;
    const std::vector<Definicao>& definicoes = conversao.definicoes;
    const QSet<QString>& validos = conversao.validos;
    const QHash<QString, qsizetype>& porAnterior = conversao.porAnterior;

    struct Mudanca {
        QString de;
        QString para; // empty: delete the line
    };
    std::vector<Mudanca> mudancas;
    // Tracks the codes the document will hold after the changes decided so far; each later
    // decision looks here, not at the original list.
    QSet<QString> presentes(linhas.cbegin(), linhas.cend());
    for (const QString& linha : linhas) {
        const auto def = porAnterior.constFind(linha);
        if (def == porAnterior.cend()) continue;
        const QString& codigo = definicoes[size_t(*def)].codigo;
        if (codigo == linha) continue;
        presentes.remove(linha);
        if (presentes.contains(codigo)) {
            mudancas.push_back({linha, QString()});
        } else {
            mudancas.push_back({linha, codigo});
            // Recorded at once so that a second old code with the same successor finds it taken:
            // with 14 and 15 both replaced by 16, the first becomes 16 and the second is deleted.
            presentes.insert(codigo);
        }
    }
    // The lines left with no valid code go, in line order.
    QStringList invalidas;
    // Gathered in a separate list because the set cannot be changed while it is walked, and sorted
    // because a QSet has no fixed order. Renumbered lines never appear here: their new codes are
    // valid by construction.
    for (const QString& linha : std::as_const(presentes))
        if (!validos.contains(linha)) invalidas << linha;
    invalidas.sort();
    for (const QString& linha : std::as_const(invalidas)) {
        mudancas.push_back({linha, QString()});
        presentes.remove(linha);
    }
    QStringList novas;
    for (const Definicao& d : definicoes)
        if (!presentes.contains(d.codigo)) {
            novas << d.codigo;
            // Keeps a code defined by two rows from being inserted twice.
            presentes.insert(d.codigo);
        }

    // Leaving here avoids opening a transaction for a document that is already in order.
    if (mudancas.empty() && novas.isEmpty()) return false;
    // One statement per line, each kept prepared: a document of the old numbering
    // changes most of its lines.
    const QSqlDatabase db = Banco::principal();
    emTransacao(
        [&] {
            // The changes must run in the order they were found: an update may take a number that
            // an earlier change has just freed.
            for (const Mudanca& m : mudancas) {
                if (m.para.isEmpty())
                    ComandoPreparado apaga(
                        db,
                        QStringLiteral(
                            "DELETE FROM SITDIA2 WHERE CDINSCEST = ? AND DTREF = ? AND NRLINHA = ?"),
                        {Inscricao, Referencia, m.de});
                else
                    ComandoPreparado renumera(db,
                                              QStringLiteral("UPDATE SITDIA2 SET NRLINHA = ? WHERE CDINSCEST "
                                                             "= ? AND DTREF = ? AND NRLINHA = ?"),
                                              {m.para, Inscricao, Referencia, m.de});
            }
            // Added last, when the renumbered lines have settled. A new line names only its key
            // columns and brings no values.
            for (const QString& codigo : novas)
                ComandoPreparado acrescenta(
                    db, QStringLiteral("INSERT INTO SITDIA2 (CDINSCEST, DTREF, NRLINHA) VALUES (?, ?, ?)"),
                    {Inscricao, Referencia, codigo});
        },
        db);
    return true;
}

} // namespace

void ConverteLinhasSitdia2(const QString& Inscricao, const QString& Referencia) {
    // Read before the document's lines, so a bad reference, an empty registration or a month
    // without definitions is refused before SITDIA2 is touched.
    const std::vector<Definicao> definicoes = definicoesDaReferencia(Inscricao, Referencia);
    QStringList linhas;
    {
        ComandoPreparado c(
            Banco::principal(),
            QStringLiteral("SELECT NRLINHA FROM SITDIA2 WHERE CDINSCEST = ? AND DTREF = ? ORDER BY NRLINHA"),
            {Inscricao, Referencia});
        QSqlQuery& q = c.query();
        while (q.next())
            linhas << q.value(0).toString();
    }
    converte(Inscricao, Referencia, preparaConversao(definicoes), linhas);
}

// For callers that have already read the lines. True means the table was changed and Linhas no
// longer describes it.
bool ConverteLinhasSitdia2(const QString& Inscricao, const QString& Referencia, const QStringList& Linhas) {
    return converte(Inscricao, Referencia, preparaConversao(definicoesDaReferencia(Inscricao, Referencia)),
                    Linhas);
}

// Same outcome as the overload above, but the definitions come from Grupos, so a run over many
// documents prepares each month only once.
bool ConverteLinhasSitdia2(const QString& Inscricao, const QString& Referencia, const QStringList& Linhas,
                           GruposLinhasResumo& Grupos) {
    const QDate primeiro = primeiroDia(Referencia);
    if (Inscricao.trimmed().isEmpty()) recusaSemInscricao();
    const Conversao& c = Grupos.ConversaoDoDia(primeiro);
    // ConversaoDoDia returns an empty conversion without complaint, and converting with it would
    // delete every line of the document; the refusal therefore has to happen here.
    if (c.definicoes.empty()) recusaSemDefinicoes(Referencia);
    return converte(Inscricao, Referencia, c, Linhas);
}

GruposLinhasResumo::GruposLinhasResumo() {
    // Reads the groups of all periods at once; the lookups below then filter them in memory. The
    // key order matters, since the first row that replaces an old code wins.
    ComandoPreparado c(
        Banco::principal(),
        QStringLiteral("SELECT DTINICIAL, DTFINAL, CDCFOP_I, IDSITDIA2, IDSITDIA2_ANT FROM DEFSCFOP "
                       "WHERE TPCFOP = '1' ORDER BY DTINICIAL, CDCFOP_I"));
    QSqlQuery& q = c.query();
    while (q.next()) {
        Grupo g;
        // A null date stays null: it passes no comparison, as in SQL.
        g.Inicio = q.value(0).isNull() ? QString() : q.value(0).toString();
        g.Fim = q.value(1).isNull() ? QString() : q.value(1).toString();
        g.Cfop = q.value(2).toInt();
        g.Linha = q.value(3).toString();
        g.Anterior = q.value(4).toString();
        m_grupos.push_back(std::move(g));
    }
}

GruposLinhasResumo::~GruposLinhasResumo() = default;

const std::vector<const GruposLinhasResumo::Grupo*>& GruposLinhasResumo::Validos(const QDate& Inicio,
                                                                                 const QDate& Fim) {
    // Each pair of days is filtered once and the result kept, even when empty. The stored pointers
    // lead into m_grupos, which therefore must not grow or move while they are in use.
    auto [it, novo] = m_validos.try_emplace({Inicio.toJulianDay(), Fim.toJulianDay()});
    if (novo) {
        const QString inicio = iso(Inicio);
        const QString fim = iso(Fim);
        // A group must cover the whole span: one from 2003-01-01 to 2003-12-31 passes for June
        // 2003 but not for a span ending on 2004-01-31. A null end means still open, whereas a
        // null start never passes.
        for (const Grupo& g : m_grupos)
            if (!g.Inicio.isNull() && g.Inicio <= inicio && (g.Fim.isNull() || g.Fim >= fim))
                it->second.push_back(&g);
    }
    return it->second;
}

const GruposLinhasResumo::Conversao& GruposLinhasResumo::ConversaoDoDia(const QDate& Dia) {
    // The first request for a day creates an empty pointer, which is then filled; later requests
    // for that day return the same object.
    std::unique_ptr<Conversao>& c = m_conversoes[Dia.toJulianDay()];
    if (!c) {
        std::vector<Definicao> definicoes;
        // Giving the same day as start and end selects the groups in force on it, the same
        // condition as the SQL in definicoesDaReferencia.
        for (const Grupo* g : Validos(Dia, Dia)) {
            const QString codigo = g->Linha.trimmed();
            if (codigo.isEmpty()) continue;
            definicoes.push_back({codigo, g->Anterior.trimmed()});
        }
        c = std::make_unique<Conversao>(preparaConversao(std::move(definicoes)));
    }
    return *c;
}

void LimpaValoresEntradas(const QString& Inscricao, const QString& Referencia) {
    const Faixas& f = faixasDe(eraDe(primeiroDia(Referencia)));
    executa(QStringLiteral(
                "UPDATE SITDIA2 SET VLBASE = NULL, VLIMPOSTO = NULL, VLISENTOS = NULL, VLOUTROS = NULL "
                "WHERE CDINSCEST = ? AND DTREF = ? AND NRLINHA BETWEEN ? AND ?"),
            {Inscricao, Referencia, QString::fromLatin1(f.entradaDe), QString::fromLatin1(f.entradaAte)});
}

void LimpaValoresSaidas(const QString& Inscricao, const QString& Referencia) {
    const Era era = eraDe(primeiroDia(Referencia));
    const Faixas& f = faixasDe(era);
    const LinhasEra& linhas = LinhasDaEra(int(era) + 1);
    // The two updates form one unit, so a failure in the second does not leave the exits half
    // cleared. VLBASE is not touched, unlike in the clean-up of the entries.
    emTransacao([&] {
        executa(QStringLiteral("UPDATE SITDIA2 SET VLIMPOSTO = NULL, VLISENTOS = NULL "
                               "WHERE CDINSCEST = ? AND DTREF = ? AND NRLINHA BETWEEN ? AND ?"),
                {Inscricao, Referencia, QString::fromLatin1(f.saidaDe), QString::fromLatin1(f.saidaAte)});
        // VLOUTROS is kept on the lines for other exits, one per scope: in 2003 those are 60, 71
        // and 80.
        executa(QStringLiteral("UPDATE SITDIA2 SET VLOUTROS = NULL "
                               "WHERE CDINSCEST = ? AND DTREF = ? AND NRLINHA BETWEEN ? AND ? "
                               "AND NRLINHA NOT IN (?, ?, ?)"),
                {Inscricao, Referencia, QString::fromLatin1(f.saidaDe), QString::fromLatin1(f.saidaAte),
                 linhas.OutrasSaidas[0], linhas.OutrasSaidas[1], linhas.OutrasSaidas[2]});
    });
}

double CalculaIcmsEstimativa(const QString& Inscricao, const QString& Referencia, quint16 Atividade) {
    const QDate primeiro = primeiroDia(Referencia);
    const QString aaaamm = AnoMesData(primeiro);
    const Faixas& f = faixasDe(eraDe(primeiro));
    double base = numero(
        valorUnico(QStringLiteral("SELECT SUM(VLBASE) AS TOT FROM SITDIA2 "
                                  "WHERE CDINSCEST = ? AND DTREF = ? AND NRLINHA BETWEEN ? AND ?"),
                   {Inscricao, Referencia, QString::fromLatin1(f.baseDe), QString::fromLatin1(f.baseAte)}));
    const double valorVrte = vrte(aaaamm, QStringLiteral("o ICMS estimado da microempresa"));
    // The bands of ESTIMMEE are in VRTE, so the base is converted to find its band: with a VRTE of
    // 2.00, a base of 10000.00 becomes 5000.00.
    double baseVrte = Formatos::arredondaCentavos(base / valorVrte);

    // Code 1 applies only to activity 2 from August to December 2003; everything else uses code 0.
    // The text comparison is sound because AAAAMM has a fixed width: "200307" falls outside.
    const int atividade =
        (Atividade == 2 && aaaamm >= QLatin1String("200308") && aaaamm <= QLatin1String("200312")) ? 1 : 0;
    ComandoPreparado c(Banco::principal(),
                       QStringLiteral("SELECT perc, valor, vladici, vlincid FROM ESTIMMEE WHERE codatv = ? "
                                      "AND dtinicial <= ? AND (dtfinal >= ? OR dtfinal IS NULL) "
                                      "AND vlinicial <= ? AND (vlfinal >= ? OR vlfinal IS NULL) ORDER BY ID"),
                       {atividade, iso(primeiro), iso(primeiro), baseVrte, baseVrte});
    QSqlQuery& q = c.query();
    // A base outside every band owes nothing. When several bands match, the lowest ID wins.
    if (!q.next()) return 0.0;
    const bool percentual = q.value(0).toBool();
    const double valor = numero(q.value(1));
    const double adicional = numero(q.value(2));
    const double deducao = numero(q.value(3));
    // The deduction is in VRTE and comes after the band was chosen, so it never moves the base to
    // a lower band. With 5000.00, a deduction of 1000 and a VRTE of 2.00, the new base is 4000.00
    // VRTE, or 8000.00 in money.
    if (deducao > 0) {
        baseVrte = Formatos::arredondaCentavos(baseVrte - deducao);
        base = Formatos::arredondaCentavos(baseVrte * valorVrte);
    }
    // As a percentage, valor multiplies the base directly, so 0.05 stands for 5 percent: 8000.00
    // gives 400.00. Otherwise it is a fixed amount in VRTE. An addition of 10 VRTE at 2.00 brings
    // the 400.00 to 420.00.
    double icms = percentual ? valor * base : valor * valorVrte;
    if (adicional > 0) icms += adicional * valorVrte;
    return Formatos::arredondaCentavos(icms);
}

double CalculaLimiteMEE(const QString& Referencia, quint16 Ano, quint16 Atividade) {
    const QDate primeiro = primeiroDia(Referencia);
    if (Atividade != 1 && Atividade != 2)
        throw ErroRegra(
            QStringLiteral("Atividade %1 inválida para o limite da microempresa: esperava-se 1 ou 2.")
                .arg(Atividade));
    // Both the limit row and the VRTE are those of January of Ano; the reference only serves to
    // tell whether Ano is an earlier year.
    const QDate janeiro(Ano, 1, 1);
    const double valorVrte =
        vrte(janeiro.toString(QStringLiteral("yyyyMM")), QStringLiteral("o limite da microempresa"));
    // The table's codatv is one less than the activity, 0 for 1 and 1 for 2. Without a matching
    // row the limit stays 0.
    ComandoPreparado c(
        Banco::principal(),
        QStringLiteral("SELECT VLLIMITE, VLLIMNOV FROM LIMITMEE WHERE codatv = ? "
                       "AND dtinicial <= ? AND (dtfinal >= ? OR dtfinal IS NULL) ORDER BY rowid"),
        {Atividade == 1 ? 0 : 1, iso(janeiro), iso(janeiro)});
    QSqlQuery& q = c.query();
    double limite = 0.0;
    if (q.next()) {
        limite = numero(q.value(0));
        // For a year before the reference's, such as 2002 seen from "03/2003", VLLIMNOV takes
        // precedence when it is filled in; otherwise VLLIMITE stands.
        if (Ano < primeiro.year() && !q.value(1).isNull()) limite = q.value(1).toDouble();
    }
    return Formatos::arredondaCentavos(limite * valorVrte);
}

double CalculaValorProporcional(double Valor, const QDate& Data) {
    if (!Data.isValid())
        throw ErroRegra(QStringLiteral("Data inválida para o cálculo do valor proporcional."));
    // Any day in January earns the full value, returned without rounding.
    if (Data.month() == 1) return Valor;
    const double mes = Valor / 12;
    const QDate primeiro(Data.year(), Data.month(), 1);
    // Stepping back one day from the next month's first gives the right month length, leap years
    // included.
    const QDate ultimo = primeiro.addMonths(1).addDays(-1);
    const qint64 dias = primeiro.daysTo(ultimo) + 1;
    // The day of Data itself counts, hence the plus one: from 16 to 30 April there are 15 days.
    const qint64 restantes = Data.daysTo(ultimo) + 1;
    // The rest of the starting month by days, plus the whole months after it. For 1200 from 16
    // April: a month is 100, 15 of 30 days give 50, and eight full months give 800, 850 in total.
    const double soma = double(restantes) * (mes / double(dias)) + mes * (12 - Data.month());
    return Formatos::arredonda(soma, 4);
}
