#pragma once

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <optional>

// Delivery deadlines, late-filing fines and the activity start date. "Today" is
// Relogio::hoje(). The deadline of a reference AAAAMM is DTENTREGA of its LIMENTRE
// row, else the 15th of the following month. A reference that is not a month of the
// expected form raises ErroRegra.

// The delivery deadline of AAMMREF ("AAAAMM"): DTENTREGA of its LIMENTRE row, else
// the 15th of the following month.
QDate PrazoEntrega(const QString& AAMMREF);

// Referencia "MM/AAAA": true when today is more than 40 days after the deadline.
bool VerificaPrazoExcedido(const QString& Referencia);
// AAMMREF "AAAAMM"; Forma is the presentation kind (0 original on time, 1 rectifying
// on time, 2 original late, 3 rectifying late). Result in VRTE: 50 for any kind but
// 2; for kind 2 after the deadline 20 up to 201707 and 100 from 201708; for kind 2
// on or before the deadline 0, which callers take as "no fine".
double CalculaMultaForma(const QString& AAMMREF, int Forma);
// AAMMREF "AAAAMM". Result in VRTE: 5 up to deadline + 20 days, 10 up to deadline +
// 30 days, 20 afterwards.
double CalculaMultaDias(const QString& AAMMREF);

// The VRTE of a month as UFIR.VLUFIR holds it: a missing row, an empty value or a
// value that is not above zero is no VRTE (a fine or a limit worked out on it would
// be 0), and every reader treats it as not registered.
std::optional<double> ValorVrte(const QVariant& VLUFIR);
// The registered VRTE of AAMMREF ("AAAAMM") in Banco, by the rule of ValorVrte.
std::optional<double> VrteDoMes(QSqlDatabase Banco, const QString& AAMMREF);

// The taxpayer's activity start date kept in SAIDAS.DtIni; a null date when none.
QDate LeDataInicioAtividade(const QString& Inscricao);
// Stores Data as the activity start (a null date clears it): the date kept before is
// cleared and Data goes into the taxpayer's SAIDAS row of its month, which is created
// with a total of exits 0 when missing. All or nothing.
void GravaDataInicioAtividade(const QString& Inscricao, const QDate& Data);

// The reception date-time (ADC.DtHrConexao, first row) of the database in the
// folder DatabaseName. The database is opened read-only and nothing is created;
// a missing database, table or value raises ErroRegra.
QDateTime LeDataHoraConexao(const QString& DatabaseName);
