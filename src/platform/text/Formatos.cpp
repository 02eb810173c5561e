/*
 * Turns doubles into Brazilian-style number, currency and date texts, reads such texts back, and
 * rounds amounts. Text output goes through Decimal: decompoe() extracts the significant digits,
 * arredonda() cuts them at the wanted decimal, and escreve() lays them out with separators.
 * Rounding to at most four decimals goes through 64-bit integers in ten-thousandths instead, with
 * a digit-based path in Formatos::arredonda() for values too large for that. Rounding must come
 * before writing, since escreve() prints every digit it receives.
 */
#include "Formatos.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

// A decimal number as significant digits: value = 0.d1d2d3... x 10^expoente.
// No leading or trailing zeros are kept; zero has no digits.
struct Decimal {
    bool negativo = false;
    std::string digitos;
    int expoente = 0;

    bool zero() const { return digitos.empty(); }

    // Restores the form the other functions rely on. Dropping a leading zero moves the point, so
    // "0012" with expoente 4 becomes "12" with expoente 2, still 12. Zero loses its sign, which
    // keeps "-0" out of the output.
    void normaliza() {
        while (!digitos.empty() && digitos.back() == '0')
            digitos.pop_back();
        std::size_t inicio = 0;
        while (inicio < digitos.size() && digitos[inicio] == '0')
            ++inicio;
        if (inicio > 0) {
            digitos.erase(0, inicio);
            expoente -= int(inicio);
        }
        if (digitos.empty()) {
            negativo = false;
            expoente = 0;
        }
    }
};

constexpr int DigitosSignificativos = 15;

// The value rounded to `precisao` significant digits (to the nearest).
Decimal decompoe(double valor, int precisao = DigitosSignificativos) {
    Decimal d;
    if (valor == 0) return d;
    d.negativo = valor < 0;
    char buf[64];
    // Scientific notation puts one digit before the point, hence precisao - 1 decimals. 1234.5
    // comes out as 1.23450000000000e+03, which ends as digits "12345" with expoente 4.
    const auto r =
        std::to_chars(buf, buf + sizeof buf, std::fabs(valor), std::chars_format::scientific, precisao - 1);
    const std::string texto(buf, r.ptr);
    const std::size_t e = texto.find('e');
    for (std::size_t i = 0; i < e; ++i)
        if (texto[i] != '.') d.digitos.push_back(texto[i]);
    int exp10 = 0;
    const char* inicio = texto.data() + e + 1;
    // std::from_chars does not accept a leading plus sign.
    if (*inicio == '+') ++inicio;
    std::from_chars(inicio, texto.data() + texto.size(), exp10);
    // The text has its point after the first digit, while Decimal has it before, so the exponent
    // grows by one.
    d.expoente = exp10 + 1;
    d.normaliza();
    return d;
}

// A fixed-point amount given in ten-thousandths.
Decimal deMilesimos(std::int64_t quantia) {
    Decimal d;
    d.negativo = quantia < 0;
    // Negating in unsigned arithmetic also works for the smallest 64-bit value, whose positive
    // counterpart does not fit the signed type.
    const std::uint64_t absoluto =
        quantia < 0 ? std::uint64_t(0) - std::uint64_t(quantia) : std::uint64_t(quantia);
    d.digitos = std::to_string(absoluto);
    // Four of the digits are decimals: 12345 gives expoente 1, that is 1.2345. For 5 the result is
    // -3, that is 0.0005.
    d.expoente = int(d.digitos.size()) - 4;
    d.normaliza();
    return d;
}

// Keeps `posicao` significant digits, rounding the half away from zero.
void arredonda(Decimal& d, int posicao) {
    if (d.zero() || posicao >= int(d.digitos.size())) return;
    // The cut lies before the first digit, so the digit that decides the rounding is an implied
    // zero and the value becomes zero.
    if (posicao < 0) {
        d = Decimal{};
        return;
    }
    const bool sobe = d.digitos[std::size_t(posicao)] >= '5';
    d.digitos.resize(std::size_t(posicao));
    if (sobe) {
        int i = posicao - 1;
        // Carries through the nines. 9.96 cut to one decimal keeps "99", turns it into "00", and
        // the inserted 1 with a higher expoente makes it 10.
        while (i >= 0 && d.digitos[std::size_t(i)] == '9') {
            d.digitos[std::size_t(i)] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digitos[std::size_t(i)];
        } else {
            d.digitos.insert(d.digitos.begin(), '1');
            ++d.expoente;
        }
    }
    d.normaliza();
}

QString agrupa(const QString& inteiro) {
    QString r;
    const int n = int(inteiro.size());
    for (int i = 0; i < n; ++i) {
        // A separator goes wherever a multiple of three digits remains: "1234567" gets one before
        // the 2 and one before the 5.
        if (i > 0 && (n - i) % 3 == 0) r += Formatos::SeparadorMilhar;
        r += inteiro[i];
    }
    return r;
}

// Writes the digits in fixed notation. The value must already be rounded to at most
// maxDecimais decimals.
QString escreve(const Decimal& d, int minInteiros, int minDecimais, bool milhares) {
    QString inteiro;
    QString fracao;
    const int n = int(d.digitos.size());
    // Positions beyond the stored digits are the trailing zeros normaliza() removed: "12" with
    // expoente 4 is written 1200.
    if (d.expoente > 0) {
        for (int i = 0; i < d.expoente; ++i)
            inteiro += i < n ? QLatin1Char(d.digitos[std::size_t(i)]) : QLatin1Char('0');
        for (int i = d.expoente; i < n; ++i)
            fracao += QLatin1Char(d.digitos[std::size_t(i)]);
    } else {
        // A value below 1 gets the zeros between point and first digit back: "125" with expoente
        // -1 has the fraction "0125". The integer part stays empty unless minInteiros asks for a
        // zero.
        fracao = QString(-d.expoente, QLatin1Char('0')) + QString::fromLatin1(d.digitos.data(), n);
    }
    while (inteiro.size() < minInteiros)
        inteiro.prepend(QLatin1Char('0'));
    while (fracao.size() < minDecimais)
        fracao += QLatin1Char('0');
    if (milhares) inteiro = agrupa(inteiro);
    QString r = d.negativo ? QStringLiteral("-") : QString();
    r += inteiro;
    if (!fracao.isEmpty()) r += Formatos::SeparadorDecimal + fracao;
    // A zero under a mask that demands no digits would otherwise be an empty text.
    if (inteiro.isEmpty() && fracao.isEmpty()) r = QStringLiteral("0");
    return r;
}

QString naoFinito(double valor) {
    if (std::isnan(valor)) return QStringLiteral("NAN");
    return valor < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

struct Mascara {
    int minInteiros = 0;
    int minDecimais = 0;
    int maxDecimais = 0;
    bool milhares = false;
};

// Mask symbols are fixed, "," for thousands and "." for the decimal point, whatever separators the
// output uses. "#,##0.00" asks for one integer digit, grouping and exactly two decimals; "0.00##"
// allows two to four.
Mascara leMascara(const QString& mascara) {
    Mascara m;
    const qsizetype ponto = mascara.indexOf(QLatin1Char('.'));
    const QStringView inteira = ponto < 0 ? QStringView(mascara) : QStringView(mascara).left(ponto);
    m.minInteiros = int(inteira.count(QLatin1Char('0')));
    m.milhares = inteira.contains(QLatin1Char(','));
    if (ponto >= 0) {
        const QStringView decimal = QStringView(mascara).mid(ponto + 1);
        m.minDecimais = int(decimal.count(QLatin1Char('0')));
        m.maxDecimais = m.minDecimais + int(decimal.count(QLatin1Char('#')));
    }
    return m;
}

// Writes the digits as an integer with an exponent and lets std::from_chars find the double:
// "12345" with expoente 3 becomes "12345e-2", that is 123.45.
double paraDouble(const Decimal& d) {
    if (d.zero()) return 0.0;
    std::string texto =
        (d.negativo ? "-" : "") + d.digitos + "e" + std::to_string(d.expoente - int(d.digitos.size()));
    double r = 0;
    std::from_chars(texto.data(), texto.data() + texto.size(), r);
    return r;
}

QString moedaOuNumero(double valor, int decimais, int precisao, bool comMoeda) {
    if (!std::isfinite(valor)) return naoFinito(valor);
    decimais = std::max(decimais, 0);
    precisao = std::clamp(precisao, 1, DigitosSignificativos);
    Decimal d = decompoe(valor);
    // The tighter of the two limits wins. With precisao 11 and two decimals, 12345678901.23 keeps
    // only its 11 integer digits, and the cents are written as 00.
    arredonda(d, std::min(precisao, d.expoente + decimais));
    // Read after rounding, so -0.001 with two decimals shows no minus sign. The sign is then taken
    // off the number because it belongs before the currency symbol.
    const bool negativo = d.negativo;
    d.negativo = false;
    const QString numero = escreve(d, 1, decimais, true);
    if (!comMoeda) return negativo ? QStringLiteral("-") + numero : numero;
    return (negativo ? QStringLiteral("-") : QString()) + Formatos::SimboloMoeda + QLatin1Char(' ') + numero;
}

// Ten-thousandths beyond this no longer fit a 64-bit integer.
constexpr double LimiteMilesimos = 9.0e18;
// Indexed by a number of decimals, directly and as 4 - decimais, so decimais must already be
// within 0 to 4.
constexpr double Potencias10[] = {1.0, 10.0, 100.0, 1000.0, 10000.0};

// The value in units of 10^-decimais (0 to 4): first to the nearest ten-thousandth,
// ties to even, as a currency amount takes a floating value; then to the unit, the
// half away from zero. Values too large for ten-thousandths (far beyond any amount)
// are rounded directly, and saturate.
std::int64_t emUnidades(double valor, int decimais) {
    if (std::isnan(valor)) return 0;
    const double milesimos = valor * 10000.0;
    if (std::fabs(milesimos) >= LimiteMilesimos) {
        const double r = std::round(valor * Potencias10[decimais]);
        if (r >= LimiteMilesimos) return std::numeric_limits<std::int64_t>::max();
        if (r <= -LimiteMilesimos) return std::numeric_limits<std::int64_t>::min();
        return std::int64_t(r);
    }
    // This first step absorbs binary noise in the product. 2.345 with two decimals becomes 23450
    // here, then 234 with remainder 50, and the half moves it to 235.
    const std::int64_t t = std::int64_t(std::nearbyint(milesimos));
    const std::int64_t divisor = std::int64_t(Potencias10[4 - decimais]);
    std::int64_t q = t / divisor;
    const std::int64_t resto = t % divisor;
    // Division truncates toward zero and the remainder carries the sign of t, so negative amounts
    // step down: -2.345 gives -235.
    if (2 * (resto < 0 ? -resto : resto) >= divisor) q += t < 0 ? -1 : 1;
    return q;
}

// The value in ten-thousandths as its 15 significant digits write it: the decimal
// amount a typed or summed value stands for, exact up to 12 integer digits (where a
// double still tells 999.999.999.999,99 from ,98). |valor| x 10000 must fit.
std::int64_t milesimosEscritos(double valor) {
    Decimal d = decompoe(valor);
    // Keeps four decimals. The loops then rebuild the integer and pad the dropped zeros: 12.5 has
    // digits "125" and expoente 2, so it is filled to six digits, 125000.
    arredonda(d, d.expoente + 4);
    if (d.zero()) return 0;
    std::int64_t r = 0;
    for (char c : d.digitos)
        r = r * 10 + (c - '0');
    for (int i = int(d.digitos.size()); i < d.expoente + 4; ++i)
        r *= 10;
    return d.negativo ? -r : r;
}

} // namespace

namespace Formatos {

QString mascara(double valor, const QString& mascara) {
    if (!std::isfinite(valor)) return naoFinito(valor);
    const Mascara m = leMascara(mascara);
    Decimal d = decompoe(valor);
    arredonda(d, d.expoente + m.maxDecimais);
    return escreve(d, m.minInteiros, m.minDecimais, m.milhares);
}

QString geral(double valor, bool permiteExpoente) {
    if (!std::isfinite(valor)) return naoFinito(valor);
    const Decimal d = decompoe(valor);
    if (d.zero()) return QStringLiteral("0");
    const int expoenteCientifico = d.expoente - 1;
    // Plain notation covers magnitudes from 0.00001 up to 15 integer digits; 1.5e15 already has 16
    // and is written with an exponent.
    if (permiteExpoente && (d.expoente > DigitosSignificativos || expoenteCientifico < -5)) {
        QString r = d.negativo ? QStringLiteral("-") : QString();
        r += QLatin1Char(d.digitos[0]);
        if (d.digitos.size() > 1)
            r +=
                SeparadorDecimal + QString::fromLatin1(d.digitos.data() + 1, qsizetype(d.digitos.size() - 1));
        return r + QLatin1Char('E') + QString::number(expoenteCientifico);
    }
    return escreve(d, 1, 0, false);
}

QString moeda(double valor, int decimais, int precisao) {
    return moedaOuNumero(valor, decimais, precisao, true);
}

QString numero(double valor, int decimais, int precisao) {
    return moedaOuNumero(valor, decimais, precisao, false);
}

// Checks the text by hand while building a copy in the syntax std::from_chars reads, without
// grouping and with "." as decimal point. An unexpected character, or one left over at the end,
// makes the whole text invalid.
std::optional<double> leValor(QStringView texto) {
    texto = texto.trimmed();
    std::string c;
    qsizetype i = 0;
    const qsizetype n = texto.size();
    auto digito = [&](qsizetype k) {
        return k < n && texto[k] >= QLatin1Char('0') && texto[k] <= QLatin1Char('9');
    };
    if (i < n && (texto[i] == QLatin1Char('-') || texto[i] == QLatin1Char('+'))) {
        // A plus sign is accepted but not copied, since std::from_chars rejects it before the
        // mantissa.
        if (texto[i] == QLatin1Char('-')) c += '-';
        ++i;
    }
    // Integer part, with "." only between groups of exactly three digits. A first
    // group starting with "0" is no thousands group: "0.500" and "00.250" are a
    // decimal point typed, not 500 and 250.
    const qsizetype inicioInteiro = i;
    int digitosMantissa = 0;
    int grupo = 0;
    bool agrupado = false;
    while (i < n) {
        if (digito(i)) {
            c += char(texto[i].unicode());
            ++grupo;
            ++digitosMantissa;
            ++i;
        } else if (texto[i] == SeparadorMilhar) {
            // The first group may have one to three digits, later ones exactly three. "1.234.567"
            // passes, while "1234.567", "1.23.456" and a separator without digits before it fail.
            if (grupo == 0 || (agrupado && grupo != 3) || (!agrupado && grupo > 3)) return std::nullopt;
            if (!agrupado && texto[inicioInteiro] == QLatin1Char('0')) return std::nullopt;
            agrupado = true;
            grupo = 0;
            ++i;
        } else {
            break;
        }
    }
    // The last group is closed by no separator, so it is checked here; this refuses "12.34".
    if (agrupado && grupo != 3) return std::nullopt;
    if (i < n && texto[i] == SeparadorDecimal) {
        c += '.';
        ++i;
        while (digito(i)) {
            c += char(texto[i].unicode());
            ++digitosMantissa;
            ++i;
        }
    }
    // Digits on one side of the decimal separator are enough, but a lone sign or separator is no
    // number.
    if (digitosMantissa == 0) return std::nullopt;
    if (i < n && (texto[i] == QLatin1Char('E') || texto[i] == QLatin1Char('e'))) {
        c += 'e';
        ++i;
        if (i < n && (texto[i] == QLatin1Char('-') || texto[i] == QLatin1Char('+'))) {
            c += char(texto[i].unicode());
            ++i;
        }
        if (!digito(i)) return std::nullopt;
        while (digito(i)) {
            c += char(texto[i].unicode());
            ++i;
        }
    }
    if (i != n) return std::nullopt;
    double r = 0;
    const char* fim = c.data() + c.size();
    const auto res = std::from_chars(c.data(), fim, r);
    // Also refuses values a double cannot hold, such as "1E999".
    if (res.ec != std::errc() || res.ptr != fim) return std::nullopt;
    return r;
}

std::optional<double> leValorDigitado(QStringView texto) {
    if (texto.contains(QLatin1Char('E')) || texto.contains(QLatin1Char('e'))) return std::nullopt;
    return leValor(texto);
}

// The clamp keeps emUnidades() inside its table of powers. NaN gives 0, and infinities saturate.
qint64 unidades(double valor, int decimais) {
    return qint64(emUnidades(valor, std::clamp(decimais, 0, 4)));
}

qint64 centavos(double valor) {
    return unidades(valor, 2);
}

double deCentavos(qint64 centavos) {
    return double(centavos) / 100.0;
}

double arredondaCentavos(double valor) {
    return arredonda(valor, 2);
}

double arredonda(double valor, int decimais) {
    if (!std::isfinite(valor)) return valor;
    decimais = std::clamp(decimais, 0, 4);
    // The integer route would saturate here, so large values are rounded on their decimal digits.
    if (std::fabs(valor * 10000.0) >= LimiteMilesimos) {
        Decimal d = decompoe(valor);
        ::arredonda(d, d.expoente + decimais);
        return paraDouble(d);
    }
    // Dividing a whole number by a power of ten gives the double nearest to the decimal amount;
    // multiplying by 0.01 would add a second error.
    return double(emUnidades(valor, decimais)) / Potencias10[decimais];
}

bool iguaisAoCentavo(double a, double b) {
    // Equal infinities match; NaN matches nothing, not even itself.
    if (!std::isfinite(a) || !std::isfinite(b)) return a == b;
    if (std::fabs(a) * 10000.0 >= LimiteMilesimos || std::fabs(b) * 10000.0 >= LimiteMilesimos)
        return std::fabs(a - b) < 0.01;
    // Compared as whole ten-thousandths, because a difference of doubles can fall just beside
    // 0.01. 10.00 and 10.009 differ by 90 and are equal; 10.00 and 10.01 differ by 100 and are
    // not.
    const std::int64_t diferenca = milesimosEscritos(a) - milesimosEscritos(b);
    return (diferenca < 0 ? -diferenca : diferenca) < 100;
}

QString data(const QDate& valor) {
    if (!valor.isValid()) return QString();
    return valor.toString(QStringLiteral("dd/MM/yyyy"));
}

QDate leData(QStringView texto) {
    const QString t = texto.trimmed().toString();
    // Day and month need their leading zeros and the year four digits. A date that does not exist
    // also comes back invalid.
    if (t.size() != 10) return QDate();
    return QDate::fromString(t, QStringLiteral("dd/MM/yyyy"));
}

} // namespace Formatos

// Takes only the number of decimals from the mask. Beyond four decimals the value is still fixed
// to ten-thousandths first, so 1.23456789 under a six-decimal mask gives 1.2346.
double ArredondaValor(const QString& Formato, double Valor) {
    if (!std::isfinite(Valor)) return Valor;
    const Mascara m = leMascara(Formato);
    if (m.maxDecimais <= 4) return Formatos::arredonda(Valor, m.maxDecimais);
    Decimal d;
    const double milesimos = Valor * 10000.0;
    if (std::fabs(milesimos) < 9.0e18) {
        // The fixed-point step rounds to the nearest ten-thousandth, ties to even,
        // as a currency amount takes a floating value.
        d = deMilesimos(std::int64_t(std::nearbyint(milesimos)));
    } else {
        d = decompoe(Valor);
    }
    arredonda(d, d.expoente + m.maxDecimais);
    return paraDouble(d);
}

QString FormataNumero(int Precisao, int Decimais, double Valor) {
    // Only an exact zero is left empty; 0.001 with two decimals is still written, as a zero
    // amount.
    if (Valor == 0) return QString();
    // Two decimals mean money and bring the currency symbol; other counts give a plain number.
    return Decimais == 2 ? Formatos::moeda(Valor, Decimais, Precisao)
                         : Formatos::numero(Valor, Decimais, Precisao);
}

// Eleven digits keep the cents up to 999.999.999,99; larger amounts lose them to rounding.
QString FormataMoeda(double Valor) {
    return FormataNumero(11, 2, Valor);
}

QString FormataMoedaLonga(double Valor) {
    return FormataNumero(14, 2, Valor);
}
