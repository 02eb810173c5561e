#pragma once

#include <QDate>
#include <QString>

#include <optional>

// Number, money and date texts as the program writes and reads them: decimal comma,
// "." between thousands, "R$" before money, dates "dd/mm/yyyy". Never the C or the
// system locale: every digit is placed here, so the output is the same on every
// machine.
namespace Formatos {

inline constexpr QChar SeparadorDecimal = QLatin1Char(',');
inline constexpr QChar SeparadorMilhar = QLatin1Char('.');
inline const QString SimboloMoeda = QStringLiteral("R$");

// The masks amounts are shown and edited with.
inline const QString MascaraValor = QStringLiteral("#,##0.00");
inline const QString MascaraEdicao = QStringLiteral("0.00");
inline const QString MascaraVrte = QStringLiteral("#0.0000");

// The value written with a number mask made of "#", "0", "," and ".": "0" before the
// point is a digit always written, a "," before the point asks for thousands
// separators, "0" after the point is a decimal always written and "#" after it one
// written only when it is not a trailing zero. Halves round away from zero, on the
// value as its 15 significant digits show it (so 1,005 gives 1,01 with "0.00").
// A result that rounds to zero carries no sign.
QString mascara(double valor, const QString& mascara);

// General format with at most 15 significant digits: no thousands separators, no
// trailing zeros nor an unneeded comma (1500 and 0,5), zero as "0". Values below
// 0,00001 in magnitude (zero excepted) or with more than 15 integer digits are
// written in exponent form ("1E-7", "1,5E20") unless permiteExpoente is false.
QString geral(double valor, bool permiteExpoente = true);

// Money "R$ 1.234,56" ("-R$ 1.234,56" below zero), with the given decimals and at
// most precisao significant digits (digits beyond them are written as zeros).
QString moeda(double valor, int decimais = 2, int precisao = 15);
// The same number without the currency text: "1.234,5678".
QString numero(double valor, int decimais, int precisao = 15);

// Reads a number written the program's way: optional blanks around it, a sign,
// digits with "." between groups of three, a decimal comma, an exponent ("1,5E3").
// Nothing is returned for any other text (a point as decimal separator included).
std::optional<double> leValor(QStringView texto);

// Dates "dd/mm/yyyy"; a null date is the empty text and reading a text that is not
// such a date gives a null date.
QString data(const QDate& data);
QDate leData(QStringView texto);

} // namespace Formatos

// Rounding of computed amounts: the value is first taken as a fixed-point amount of
// four decimals (to the nearest), then written with the number mask Formato ("0.00",
// "0.0000", ...) and read back, so "0.00" gives 1,01 for 1,005 and 2,68 for 2,675.
double ArredondaValor(const QString& Formato, double Valor);

// Money texts of the printed mirrors: the empty text for 0, else "R$ 1.234,56".
QString FormataMoeda(double Valor);      // at most 11 significant digits
QString FormataMoedaLonga(double Valor); // at most 14 significant digits
// The empty text for 0; money when Decimais is 2, else a number with thousands
// separators and Decimais decimals; at most Precisao significant digits.
QString FormataNumero(int Precisao, int Decimais, double Valor);
