#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <memory>
#include <utility>
#include <vector>

// Special-section letters, the line codes of the summary of operations (SITDIA2)
// and the computations over its lines. References are "MM/AAAA"; a reference of
// another form raises ErroRegra and touches nothing. Line codes are texts: two
// digits up to 2003, four digits (CFOP groups) from 2004; ranges compare texts.

// The letters A to H of the flags at "S" of the document's INFESP row, in the
// order change of municipality, value added, GI/ICMS, raw coffee, stock, option of
// regime, accumulated credit, fuel summary map; empty when the row is missing.
// Failures come back as "[COM-ERR005]".
void LeInfEspeciais(const QString& Inscricao, const QString& Referencia, QString& Letras);

// The six line codes of one block of the summary for the era of the reference
// (1997-2002, 2003, from 2004): first, last, other operations (= last), transport,
// communication and electric energy. Ambito "DE" within the state, "FO" other
// states, "EX" abroad; Sentido "E" entries, anything else exits. An unknown scope or
// a reference before 1997 leaves the six outputs as they were. Failures (a
// reference that is not a month) come back as "[COM-ERR002]".
void ObtemLinhasCFOP(const QString& Ambito, const QString& Sentido, const QString& Referencia,
                     QString& LinhaInicial, QString& LinhaFinal, QString& LinhaOutras,
                     QString& LinhaTransporte, QString& LinhaComunicacao, QString& LinhaEnergia);

// The summary of operations was renumbered twice: era 1 up to 12/2002 (two-digit
// lines), era 2 in 2003 (two-digit lines again, other numbers) and era 3 from
// 01/2004 (four-digit CFOP groups). A reference that is not "MM/AAAA" raises ErroRegra.
int EraLinhasResumo(const QString& Referencia);
// Per era, one line per scope (within the state, other states, abroad): the first
// exit line of the block and its line of other operations.
struct LinhasEra {
    std::array<QString, 3> Saidas;       // 41/51/61, 49/61/73, 5100/6100/7100
    std::array<QString, 3> OutrasSaidas; // 48/58/66, 60/71/80, 5900/6900/7900
};
// The lines of era 1, 2 or 3 (any other number reads as era 3).
const LinhasEra& LinhasDaEra(int NumeroEra);

// Brings the document's lines into the numbering valid for its reference, from the
// DEFSCFOP group rows (TPCFOP "1") valid on the reference's first day: a line whose
// code is a row's IDSITDIA2_ANT takes that row's IDSITDIA2 (or is deleted when the
// document already has a line with it), lines with no valid code are deleted and a
// line with empty amounts is added for every valid code the document lacks. The
// changes are worked out first and written in one transaction, in line order. With
// no row valid for the reference the lines stay as they are and ErroRegra is raised.
void ConverteLinhasSitdia2(const QString& Inscricao, const QString& Referencia);
// The same for a caller that has just read the document's lines: Linhas are their
// codes as stored, in the table's key order (ORDER BY NRLINHA), so they are not read
// again. Returns whether anything was written (the caller's rows are then stale).
bool ConverteLinhasSitdia2(const QString& Inscricao, const QString& Referencia, const QStringList& Linhas);

// The line groups of every era (the DEFSCFOP rows of TPCFOP "1"), read once for a run
// over many documents during which the table does not change (the import of a load
// file): what is valid on a day is then worked out once per day from the rows in
// memory, not read again for each document.
class GruposLinhasResumo {
public:
    // One group row as stored.
    struct Grupo {
        QString Inicio;   // DTINICIAL, "AAAA-MM-DD"
        QString Fim;      // DTFINAL; null when open
        int Cfop = 0;     // CDCFOP_I
        QString Linha;    // IDSITDIA2
        QString Anterior; // IDSITDIA2_ANT
    };
    // What the line conversion needs of one day (worked out once per day).
    struct Conversao;

    // Reads every group row of the program's database, in the table's key order
    // (DTINICIAL, CDCFOP_I).
    GruposLinhasResumo();
    ~GruposLinhasResumo();
    GruposLinhasResumo(const GruposLinhasResumo&) = delete;
    GruposLinhasResumo& operator=(const GruposLinhasResumo&) = delete;

    // The rows with DTINICIAL on or before Inicio and DTFINAL on or after Fim or
    // empty, in key order, as the SQL filter on those dates selects them.
    const std::vector<const Grupo*>& Validos(const QDate& Inicio, const QDate& Fim);
    // The conversion of the lines of a reference whose first day is Dia.
    const Conversao& ConversaoDoDia(const QDate& Dia);

private:
    std::vector<Grupo> m_grupos;
    std::map<std::pair<qint64, qint64>, std::vector<const Grupo*>> m_validos;
    std::map<qint64, std::unique_ptr<Conversao>> m_conversoes;
};

// ConverteLinhasSitdia2 with the line groups read once for the run: the same
// changes and the same refusals, for a caller that converts many documents.
bool ConverteLinhasSitdia2(const QString& Inscricao, const QString& Referencia, const QStringList& Linhas,
                           GruposLinhasResumo& Grupos);

// Empty (NULL) the amounts a Regime Estimativa document does not carry.
// Entries: VLBASE, VLIMPOSTO, VLISENTOS and VLOUTROS of the entry lines (13-48 in
// 2003, 0-39 before, 1100-3900 from 2004).
void LimpaValoresEntradas(const QString& Inscricao, const QString& Referencia);
// Exits: VLIMPOSTO and VLISENTOS of the exit lines (49-84 in 2003, 40-69 before,
// 5100-7900 from 2004) and VLOUTROS of those lines except the three lines of other
// operations (60/71/80, 48/58/66, 5900/6900/7900). VLBASE stays. One transaction.
void LimpaValoresSaidas(const QString& Inscricao, const QString& Referencia);

// The estimated ICMS of a micro-enterprise, money to 2 decimals: the sum of VLBASE of
// the document's exit lines in VRTE, its ESTIMMEE band for the activity code
// (Atividade 2 uses code 1 from 08/2003 to 12/2003, everything else code 0) and the
// reference's VRTE. No band gives 0. A reference without a VRTE (or with a VRTE of
// zero) raises ErroRegra: the base cannot be expressed in VRTE.
double CalculaIcmsEstimativa(const QString& Inscricao, const QString& Referencia, quint16 Atividade);

// The micro-enterprise exits limit of the year Ano in money, to 2 decimals: the
// LIMITMEE limit in force on 1 January of Ano for the activity (Atividade 1 uses
// code 0, Atividade 2 code 1; any other raises ErroRegra), the new-company limit
// VLLIMNOV when Ano is before the reference's year and it is filled, times the VRTE
// of January of Ano. A missing or zero VRTE raises ErroRegra (it would make the
// limit 0). No limit row gives 0.
double CalculaLimiteMEE(const QString& Referencia, quint16 Ano, quint16 Atividade);

// The part of an annual value from Data to 31 December, to 4 decimals: a twelfth for
// each month after Data's month and Data's own month in proportion to its days from
// Data on; a date in January gives the whole value.
double CalculaValorProporcional(double Valor, const QDate& Data);
