#pragma once

#include <QDate>
#include <QString>

#include <array>

// The reference month of a document, in one place. A reference is written "MM/AAAA"
// in windows, keys and most tables, and "AAAAMM" in the tables that sort by it
// (AAMMREF and the like).
//
// Two kinds of routine live here:
//  - the positional ones read the text by place, month in columns 1-2 and year in
//    columns 4-7, and check nothing: an empty or malformed text gives what those
//    places hold (an empty text gives an empty result, a date that does not exist an
//    invalid QDate). Callers that got the reference from a mask or a key rely on that;
//  - the checked ones (Calcula*) read "MM/AAAA" or "M/AAAA" around blanks and raise
//    ErroRegra for anything that is not a month.

// ---------------------------------------------------------------- positional

// The year "AAAA" and the month "MM" of "MM/AAAA".
QString AnoReferencia(const QString& Referencia);
QString MesReferencia(const QString& Referencia);
// "MM/AAAA" written "AAAAMM".
QString AnoMesReferencia(const QString& Referencia);
// The same, but empty unless the text has the shape "??/????".
QString AnoMesOuVazio(const QString& Referencia);
// "AAAAMM" written "MM/AAAA".
QString ReferenciaAnoMes(const QString& AnoMes);
// The year "AAAA" and the month "MM" of "AAAAMM".
QString AnoDeAnoMes(const QString& AnoMes);
QString MesDeAnoMes(const QString& AnoMes);
// ContaMeses of "AAAAMM".
int ContaMesesAnoMes(const QString& AnoMes);
// The month before "AAAAMM", written "AAAAMM" (January gives December of the year
// before).
QString AnoMesAnterior(const QString& AnoMes);
// A year typed with two digits completed with its century: "20" from 01/01/2000 on
// (by the program's clock), "19" before. Any other text is returned as it is.
QString AnoQuatroDigitos(const QString& Ano);
// The month of a date as "AAAAMM".
QString AnoMesData(const QDate& Data);
// The first day of the reference month; an invalid date when the text is none.
QDate PrimeiroDiaReferencia(const QString& Referencia);
// That day as "AAAA-MM-DD"; empty when the text is no reference.
QString PrimeiroDiaIso(const QString& Referencia);
// Year and month as one count of months (Ano * 12 + Mes - 1), so that months compare
// and subtract across the turn of a year.
int ContaMeses(int Ano, int Mes);
// The reference Meses months later (-12 to 12), month without leading zero: "7/2005".
QString SomaMeses(const QString& Referencia, int Meses);
// SomaMeses for a reference written year first ("AAAAMM").
QString SomaMesesDS(const QString& Referencia, int Meses);

// ---------------------------------------------------------------- checked

// Day counts indexed by month 0 to 12 (February of a common year).
inline constexpr std::array<int, 13> DiasMes{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// The month before the reference, "MM/AAAA" (January gives December of the year
// before). A text that is not a reference raises ErroRegra.
void CalculaMesAnterior(const QString& Referencia, QString& Resultado);
// The same for a reference written exactly "MM/AAAA", the year written with four
// digits; anything else raises ErroRegra with its own message.
QString ReferenciaAnterior(const QString& Referencia);
// 0 for month 0, else the days of the month (29 for February of a leap year). A
// month outside 0 to 12 raises ErroRegra.
int CalculaDiasMes(int Mes, int Ano);
// First and last day of the reference; a text that is not a reference raises ErroRegra.
QDate CalculaInicioReferencia(const QString& Referencia);
QDate CalculaFimReferencia(const QString& Referencia);

// ---------------------------------------------------------------- accepted months

// The months the program takes documents for: from 01/2006 (earlier months belong to
// the older program) to 12/2018 (taxpayers deliver nothing from 01/2019 on).
inline constexpr int AnoPrimeiroMesAceito = 2006;
inline constexpr int MesPrimeiroMesAceito = 1;
inline constexpr int AnoUltimoMesAceito = 2018;
inline constexpr int MesUltimoMesAceito = 12;

// Whether Mes names a month of the year (1 to 12). Callers ask it before they place
// a typed month among the accepted ones: month 13 is no January of the next year.
bool MesExiste(int Mes);
// Where the month falls: before the accepted months (-1), among them (0) or after
// them (1). A month outside 1 to 12 falls nowhere: it raises ErroRegra.
int PosicaoNosMesesAceitos(int Ano, int Mes);
// Whether the reference ("MM/AAAA" or "M/AAAA" around blanks) is an accepted month;
// false for a text that is not a month.
bool MesAceito(const QString& Referencia);
