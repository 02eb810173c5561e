/*
 * Checks typed amounts against digit limits and verifies the check digits of registrations,
 * process numbers, CNPJ and CPF. The check-digit routines share a pattern: strip the punctuation,
 * weight the digits, reduce the sum modulo 11 and compare with the digits typed. They run inside
 * resultado, which ties each one's error code to a failed digit conversion. DigitosConferem wraps
 * them for callers that want a plain false instead of an exception.
 */
#include "UComandDigitos.h"

#include <QRegularExpression>

#include "Erros.h"
#include "Field.h"
#include "Formatos.h"

#include <cmath>

// Feminine forms, to agree with "casas" in the message.
const std::array<QString, 9> NumerosPorExtenso = {
    QString(),
    QString(),
    QStringLiteral("duas"),
    QStringLiteral("três"),
    QStringLiteral("quatro"),
    QStringLiteral("cinco"),
    QStringLiteral("seis"),
    QStringLiteral("sete"),
    QStringLiteral("oito"),
};

namespace {

QString mensagemCasasDecimais(int decimais) {
    if (decimais <= 0) return QStringLiteral("O número não pode ter casas decimais!");
    if (decimais == 1) return QStringLiteral("O número pode ter no máximo uma casa decimal!");
    // From nine decimals on there is no word in the table, so the figure itself is shown.
    const QString extenso = decimais < int(NumerosPorExtenso.size())
                                ? NumerosPorExtenso[std::size_t(decimais)]
                                : QString::number(decimais);
    return QStringLiteral("O número pode ter no máximo %1 casas decimais!").arg(extenso);
}

// Accepts only ASCII 0 to 9; other Unicode digits raise the error as letters do.
int digito(QChar c) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9'))
        throw ErroRegra(QStringLiteral("'%1' não é um valor inteiro válido.").arg(c));
    return c.unicode() - '0';
}

// Remainders 0 and 1 give the check digit 0.
int digitoModulo11(int soma) {
    const int r = soma % 11;
    return r < 2 ? 0 : 11 - r;
}

// The producer registration's rule: remainder 1 gives 5.
int digitoProdutor(int soma) {
    const int r = soma % 11;
    if (r == 0) return 0;
    if (r == 1) return 5;
    return 11 - r;
}

QString semCaracteres(QString texto, const char* removidos) {
    for (const char* p = removidos; *p; ++p)
        texto.remove(QLatin1Char(*p));
    return texto;
}

// Runs a check under its error code. The answer travels through a captured variable because
// comCodigo is given a block that returns nothing.
bool resultado(const QString& codigo, const std::function<bool()>& fn) {
    bool r = false;
    comCodigo(codigo, [&] { r = fn(); });
    return r;
}

} // namespace

void ValidaValorDigitado(double Valor, int Inteiros, int Decimais) {
    if (Valor < 0) throw ErroRegra(QStringLiteral("Os campos não podem ter valores negativos!"));
    QString limite = QString(Inteiros, QLatin1Char('9'));
    if (Decimais > 0) limite += Formatos::SeparadorDecimal + QString(Decimais, QLatin1Char('9'));
    const QString excede = QStringLiteral("O valor digitado não pode exceder ") + limite;
    // The limit is the one the message names, nines to the last decimal: compared in
    // whole units of the last decimal, so 12 integer nines and ",99" are admitted.
    if (Decimais >= 0 && Decimais <= 4) {
        // With 10 integer digits and 2 decimals the limit is 999999999999 units: 9999999999,99
        // equals it and passes, while 10000000000,00 is one unit above and is refused.
        if (double(Formatos::unidades(Valor, Decimais)) > std::pow(10.0, Inteiros + Decimais) - 1)
            throw ErroRegra(excede);
    } else if (Valor > std::pow(10.0, Inteiros) - 1) {
        throw ErroRegra(excede);
    }
    // The digits are then counted on the text, which finds surplus decimals that the limit cannot:
    // 0,125 with two decimals is far below the maximum but has three places after the comma.
    const QString texto = Formatos::geral(Valor, false);
    const qsizetype separador = texto.indexOf(Formatos::SeparadorDecimal);
    if (separador >= 0) {
        // The separator's index equals the number of characters before it, hence the integer
        // digits, as negative values have already been refused.
        if (separador > Inteiros) throw ErroRegra(excede);
        if (texto.size() - separador - 1 > Decimais) throw ErroRegra(mensagemCasasDecimais(Decimais));
    } else if (texto.size() > Inteiros) {
        throw ErroRegra(excede + QLatin1Char('!'));
    }
}

void ValidaValorDigitado(const Field& Campo, int Inteiros, int Decimais) {
    ValidaValorDigitado(Campo.asFloat(), Inteiros, Decimais);
}

bool ValidaInscricaoEstadual(const QString& Texto) {
    return resultado(QStringLiteral("[COM-ERR007]"), [&] {
        QString t = semCaracteres(Texto, ".,-");
        // Done after the punctuation is removed and before the length test, so a blank left in the
        // mask holds its place as a zero.
        t.replace(QLatin1Char(' '), QLatin1Char('0'));
        if (t.size() != 9) return false;
        int soma = 0;
        // Weights run from 9 down to 2 over the first eight digits. For "080.000.00-2" the sum is
        // 8 x 8 = 64, which gives 2 and matches the last digit.
        for (int i = 0; i < 8; ++i)
            soma += digito(t[i]) * (9 - i);
        return digitoModulo11(soma) == digito(t[8]);
    });
}

bool ValidaInscricaoProdutor(const QString& Texto) {
    return resultado(QStringLiteral("[COM-ERR006]"), [&] {
        if (Texto.size() < 3) return false;
        QString t = Texto;
        // Without a hyphen the last two characters are taken as the check digits, so "191" is read
        // as "1-91".
        if (!t.contains(QLatin1Char('-'))) t.insert(t.size() - 2, QLatin1Char('-'));
        QString trabalho = semCaracteres(t, ".");
        trabalho.replace(QLatin1Char(' '), QLatin1Char('0'));
        QString base = trabalho.left(trabalho.indexOf(QLatin1Char('-')));
        // Short numbers are filled with zeros on the left, which keeps each digit under its proper
        // weight.
        while (base.size() < 7)
            base.prepend(QLatin1Char('0'));
        base = base.left(7);
        int b[7];
        bool zero = true;
        for (int i = 0; i < 7; ++i) {
            b[i] = digito(base[i]);
            if (b[i] != 0) zero = false;
        }
        // An all-zero base is refused before the sums are made.
        if (zero) return false;
        int s1 = 0;
        for (int i = 0; i < 7; ++i)
            s1 += b[i] * (8 - i);
        const int d1 = digitoProdutor(s1);
        // The first check digit enters the second sum with weight 2. For "1-91" the first sum is 2
        // and gives 9; the second is 18 + 3 = 21, which leaves 10 and gives 1.
        int s2 = d1 * 2;
        for (int i = 0; i < 7; ++i)
            s2 += b[i] * (9 - i);
        const int d2 = digitoProdutor(s2);
        return t[t.size() - 2] == QLatin1Char(char('0' + d1)) &&
               t[t.size() - 1] == QLatin1Char(char('0' + d2));
    });
}

bool ValidaNumeroProcesso(const QString& Texto) {
    return resultado(QStringLiteral("[COM-ERR003]"), [&] {
        // An integer (a sign allowed) of up to 8 characters and not 0; a sign
        // then fails as a digit below, as any other character that is not one.
        static const QRegularExpression inteiro(QStringLiteral("^[+-]?[0-9]+$"));
        if (Texto.size() > 8 || !inteiro.match(Texto).hasMatch() || Texto.toLongLong() == 0) return false;
        QString t = Texto;
        // Padding puts the check digit at index 7 whatever the length typed: "19" becomes
        // "00000019".
        while (t.size() < 8)
            t.prepend(QLatin1Char('0'));
        if (t == QLatin1String("00000000")) return false;
        int soma = 0;
        for (int i = 0; i < 7; ++i)
            soma += digito(t[i]) * (8 - i);
        // Multiplying by 10 gives the check digit directly, and the final % 10 turns a remainder
        // of 10 into 0. For "00000019" the sum is 2, and 20 % 11 = 9 matches.
        return (soma * 10 % 11) % 10 == digito(t[7]);
    });
}

bool ValidaCNPJ(const QString& Texto) {
    return resultado(QStringLiteral("[COM-ERR004]"), [&] {
        const QString t = semCaracteres(Texto, ".-/");
        if (t.size() != 14) return false;
        int d[14];
        // All fourteen characters are converted before any sum, so a letter anywhere raises the
        // error, even among the check digits.
        for (int i = 0; i < 14; ++i)
            d[i] = digito(t[i]);
        static constexpr int p1[12] = {5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
        static constexpr int p2[12] = {6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3};
        int s1 = 0;
        int s2 = 0;
        for (int i = 0; i < 12; ++i) {
            s1 += d[i] * p1[i];
            s2 += d[i] * p2[i];
        }
        const int dv1 = digitoModulo11(s1);
        // The weight tables cover the twelve base digits; the thirteenth weight, 2, is applied
        // here to the computed first digit.
        const int dv2 = digitoModulo11(s2 + dv1 * 2);
        return dv1 == d[12] && dv2 == d[13];
    });
}

bool ValidaCPF(const QString& Texto) {
    return resultado(QStringLiteral("[COM-ERR008]"), [&] {
        const QString t = semCaracteres(Texto, ".-");
        if (t.size() != 11) return false;
        int d[11];
        for (int i = 0; i < 11; ++i)
            d[i] = digito(t[i]);
        int s1 = 0;
        for (int i = 0; i < 9; ++i)
            s1 += d[i] * (10 - i);
        // The second sum includes d[9], so it is made only once that digit is known to be right.
        if (digitoModulo11(s1) != d[9]) return false;
        int s2 = 0;
        for (int i = 0; i < 10; ++i)
            s2 += d[i] * (11 - i);
        return digitoModulo11(s2) == d[10];
    });
}

bool DigitosConferem(bool (*Rotina)(const QString&), const QString& Texto) {
    try {
        return Rotina(Texto);
    } catch (const ErroRegra&) {
        // Only ErroRegra becomes false; an exception of another type still reaches the caller.
        return false;
    }
}
