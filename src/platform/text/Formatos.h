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

// Reads an amount as the user types it into a money edit or grid cell: what leValor
// reads, without the exponent form ("4.000,00", "4000,00", "4000", ",5").
std::optional<double> leValorDigitado(QStringView texto);

// Amounts to the cent: the one rule every comparison, total and rounding of money
// follows. A value is first taken as a fixed-point amount of four decimals (to the
// nearest, so the binary error of a typed or summed amount goes), then rounded to
// the cent with halves away from zero: 1,005 gives 1,01 and 2,675 gives 2,68, as
// the masks write them. Exact for every amount up to 12 integer digits.
qint64 centavos(double valor);
// The value in whole units of its last decimal (decimais 0 to 4) by the same rule:
// unidades(v, 2) is centavos(v). Limits written as nines to the last decimal compare
// with it.
qint64 unidades(double valor, int decimais);
// The amount of a number of cents (centavos / 100, the double nearest to it).
double deCentavos(qint64 centavos);
// The value rounded to the cent: deCentavos(centavos(valor)).
double arredondaCentavos(double valor);
// The value rounded to 0 to 4 decimals by the same rule.
double arredonda(double valor, int decimais);
// Equal to the cent: the decimal amounts differ by less than 0,01, compared in whole
// ten-thousandths of the amounts as their 15 significant digits write them. So
// 1.500,00 and 1.500,004 are equal and amounts exactly 0,01 apart never are, at any
// size up to 12 integer digits, whatever binary remainder a sum has left.
bool iguaisAoCentavo(double a, double b);

// Dates "dd/mm/yyyy"; a null date is the empty text and reading a text that is not
// such a date gives a null date.
QString data(const QDate& data);
QDate leData(QStringView texto);

} // namespace Formatos

// Rounding of computed amounts: the value is first taken as a fixed-point amount of
// four decimals (to the nearest), then written with the number mask Formato ("0.00",
// "0.0000", ...) and read back, so "0.00" gives 1,01 for 1,005 and 2,68 for 2,675.
// Masks of up to four decimals round as Formatos::arredonda; code that knows its
// decimals calls that (or Formatos::arredondaCentavos) directly.
double ArredondaValor(const QString& Formato, double Valor);

// Money texts of the printed mirrors: the empty text for 0, else "R$ 1.234,56".
QString FormataMoeda(double Valor);      // at most 11 significant digits
QString FormataMoedaLonga(double Valor); // at most 14 significant digits
// The empty text for 0; money when Decimais is 2, else a number with thousands
// separators and Decimais decimals; at most Precisao significant digits.
QString FormataNumero(int Precisao, int Decimais, double Valor);
