/*
 * Checks how numbers, money and dates are written in Brazilian form, read back from text, rounded
 * and compared to the cent. Each slot with a _data partner runs once per row of that table,
 * fetching the columns by name; the others hold their cases inline. The tables concentrate on
 * values where binary doubles and decimal text disagree, such as halves of a cent, carries and
 * amounts of twelve integer digits. Several slots also hold two functions against each other, so a
 * change in one rounding path shows up as a disagreement.
 */
#include "Formatos.h"

#include <QTest>

#include <cmath>
#include <limits>

// There are no fields, so each row stands alone and the slots do not depend on their order. QtTest
// finds a table by the slot's name plus "_data"; renaming one without the other separates them.
class TestFormatos : public QObject {
    Q_OBJECT

private slots:
    void mascara_data();
    void mascara();
    void geral_data();
    void geral();
    void geralSemExpoente();
    void arredondaValor_data();
    void arredondaValor();
    void moeda_data();
    void moeda();
    void dinheiroImpresso_data();
    void dinheiroImpresso();
    void leValor_data();
    void leValor();
    void leValorDevolveOQueGeralEscreve();
    void leValorDigitado_data();
    void leValorDigitado();
    void centavos_data();
    void centavos();
    void iguaisAoCentavo_data();
    void iguaisAoCentavo();
    void umCentavoEmQualquerGrandeza_data();
    void umCentavoEmQualquerGrandeza();
    void datas();
};

// Masks are written with "," for thousands and "." for decimals, but the result swaps them:
// 1234.56 under "#,##0.00" gives "1.234,56".
void TestFormatos::mascara_data() {
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("milhares") << 1234.56 << "#,##0.00"
                              << "1.234,56";
    QTest::newRow("milhoes") << 1234567.891 << "#,##0.00"
                             << "1.234.567,89";
    QTest::newRow("tres digitos sem separador") << 999.0 << "#,##0.00"
                                                << "999,00";
    QTest::newRow("zero") << 0.0 << "#,##0.00"
                          << "0,00";
    QTest::newRow("menor que um") << 0.5 << "#,##0.00"
                                  << "0,50";
    QTest::newRow("negativo") << -1234.5 << "#,##0.00"
                              << "-1.234,50";
    // The sign is decided after rounding: -0.001 becomes zero at two decimals and must not print
    // as "-0,00".
    QTest::newRow("negativo que vira zero") << -0.001 << "#,##0.00"
                                            << "0,00";
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 1,00. The expected 1,01 needs rounding on the decimal digits; 2.675 is the same case.
    QTest::newRow("meio para cima") << 1.005 << "0.00"
                                    << "1,01";
    QTest::newRow("meio 2,675") << 2.675 << "0.00"
                                << "2,68";
    // Halves move away from zero, so a negative amount mirrors the positive one.
    QTest::newRow("meio negativo") << -2.675 << "0.00"
                                   << "-2,68";
    QTest::newRow("abaixo do meio") << 2.67499 << "0.00"
                                    << "2,67";
    // The carry runs through every digit and adds a fourth integer digit, so separators have to be
    // placed after rounding.
    QTest::newRow("vai um ate os milhares") << 999.995 << "#,##0.00"
                                            << "1.000,00";
    QTest::newRow("edicao sem milhares") << 1234567.5 << "0.00"
                                         << "1234567,50";
    QTest::newRow("vrte") << 2.0 << "#0.0000"
                          << "2,0000";
    QTest::newRow("vrte arredonda") << 1.23456 << "#0.0000"
                                    << "1,2346";
    // A "#" decimal is dropped when it would be a trailing zero, where a "0" decimal is kept.
    QTest::newRow("decimais opcionais") << 1.5 << "0.##"
                                        << "1,5";
    // Rounding halves to even would give 1.234 here; the half goes up to 1.235.
    QTest::newRow("inteiro sem decimais") << 1234.5 << "#,##0"
                                          << "1.235";
}

// The slot and the fetched mask share the name of the function under test, so the call needs its
// Formatos:: qualifier.
void TestFormatos::mascara() {
    QFETCH(double, valor);
    QFETCH(QString, mascara);
    QFETCH(QString, esperado);
    QCOMPARE(Formatos::mascara(valor, mascara), esperado);
}

// The general form has no thousands separators and keeps at most fifteen significant digits.
void TestFormatos::geral_data() {
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("inteiro") << 1500.0 << "1500";
    QTest::newRow("meio") << 0.5 << "0,5";
    QTest::newRow("zero") << 0.0 << "0";
    // -0.0 equals 0.0 but carries a sign bit, which must not reach the text.
    QTest::newRow("zero negativo") << -0.0 << "0";
    QTest::newRow("centavos") << 100.01 << "100,01";
    QTest::newRow("negativo") << -12.25 << "-12,25";
    QTest::newRow("sem milhares") << 1234567.89 << "1234567,89";
    // The sum is 0.30000000000000004 as a double; fifteen digits bring it back to 0,3.
    QTest::newRow("quinze digitos") << 0.1 + 0.2 << "0,3";
    QTest::newRow("um decimo de milionesimo") << 1e-7 << "1E-7";
    // The smallest power of ten still written in plain decimals. The neighbouring rows, 0.0000015
    // and 1e-7, switch to an exponent, written without padding zeros.
    QTest::newRow("limite inferior") << 0.00001 << "0,00001";
    QTest::newRow("abaixo do limite") << 0.0000015 << "1,5E-6";
    QTest::newRow("quinze inteiros") << 123456789012345.0 << "123456789012345";
    // Sixteen integer digits no longer fit in fifteen, so the exponent form starts here and the
    // last digits round: 1,234567890123456 becomes 1,23456789012346.
    QTest::newRow("dezesseis inteiros") << 1234567890123456.0 << "1,23456789012346E15";
    QTest::newRow("grande") << 1.5e20 << "1,5E20";
    QTest::newRow("arredonda no decimo quinto") << 2.0 / 3.0 << "0,666666666666667";
}

void TestFormatos::geral() {
    QFETCH(double, valor);
    QFETCH(QString, esperado);
    QCOMPARE(Formatos::geral(valor), esperado);
}

// With false as second argument the exponent is never used at either end of the scale, and zeros
// fill the places: 1e-7 takes seven decimals and 1.5e17 takes eighteen digits.
void TestFormatos::geralSemExpoente() {
    QCOMPARE(Formatos::geral(1e-7, false), QStringLiteral("0,0000001"));
    QCOMPARE(Formatos::geral(1.5e17, false), QStringLiteral("150000000000000000"));
}

// Two roundings follow each other, first to four decimals and then to the mask. The order shows in
// the result: 1.00499 becomes 1.0050 and then 1.01, where a single rounding would give 1.00.
void TestFormatos::arredondaValor_data() {
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<double>("valor");
    QTest::addColumn<double>("esperado");
    QTest::newRow("1,005") << "0.00" << 1.005 << 1.01;
    QTest::newRow("2,675") << "0.00" << 2.675 << 2.68;
    QTest::newRow("negativo") << "0.00" << -2.675 << -2.68;
    // Four decimals already hold 2.6749 in full, so the first rounding changes nothing and the
    // mask sees a value below the half.
    QTest::newRow("abaixo do meio") << "0.00" << 2.6749 << 2.67;
    // The fixed point keeps four decimals first: 1,00499 is already 1,0050.
    QTest::newRow("ponto fixo antes da mascara") << "0.00" << 1.00499 << 1.01;
    QTest::newRow("quatro decimais") << "0.0000" << 153.333333333 << 153.3333;
    // An exact tie at the fourth decimal goes to the even ten-thousandth, as the
    // fixed-point amount takes it; the mask sees no half afterwards.
    QTest::newRow("empate no ponto fixo") << "0.0000" << 0.03125 << 0.0312;
    // 0.09375 is exact in binary and lies midway between 0.0937 and 0.0938; the even last digit is
    // 8, so this tie goes up while the one above goes down.
    QTest::newRow("empate no ponto fixo impar") << "0.0000" << 0.09375 << 0.0938;
    // A mask with thousands only sets the number of decimals here, since the result is a number
    // and not text.
    QTest::newRow("mascara de exibicao") << "#,##0.00" << 1234.565 << 1234.57;
    QTest::newRow("zero") << "0.00" << 0.0 << 0.0;
    QTest::newRow("grande") << "0.00" << 99999999999.995 << 100000000000.0;
}

void TestFormatos::arredondaValor() {
    QFETCH(QString, mascara);
    QFETCH(double, valor);
    QFETCH(double, esperado);
    // Exact: the result is the double nearest to the decimal text.
    QCOMPARE(ArredondaValor(mascara, valor), esperado);
}

// precisao is a count of significant digits and decimais the decimals printed. In these rows the
// ones with two decimals carry "R$", while those with four or none are plain numbers.
void TestFormatos::moeda_data() {
    QTest::addColumn<int>("precisao");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("moeda") << 11 << 2 << 1234.56 << "R$ 1.234,56";
    QTest::newRow("moeda negativa") << 11 << 2 << -1234.56 << "-R$ 1.234,56";
    QTest::newRow("centavo") << 11 << 2 << 0.01 << "R$ 0,01";
    // Zero prints as an empty text, unlike Formatos::moeda, which gives "R$ 0,00".
    QTest::newRow("zero vazio") << 11 << 2 << 0.0 << "";
    QTest::newRow("onze digitos") << 11 << 2 << 987654321.987 << "R$ 987.654.321,99";
    // Eleven integer digits use up the whole precision, so the 25 cents are lost, yet two decimals
    // are still printed. With fourteen digits, in the next row, they survive.
    QTest::newRow("alem de onze digitos") << 11 << 2 << 12345678901.25 << "R$ 12.345.678.901,00";
    QTest::newRow("longa catorze") << 14 << 2 << 12345678901.25 << "R$ 12.345.678.901,25";
    QTest::newRow("numero quatro decimais") << 13 << 4 << 1234.56789 << "1.234,5679";
    QTest::newRow("numero negativo") << 13 << 4 << -0.5 << "-0,5000";
    QTest::newRow("numero sem decimais") << 13 << 0 << 1234567.5 << "1.234.568";
}

// Besides FormataNumero itself, the two short forms are checked to be the same call with 11 and 14
// digits.
void TestFormatos::moeda() {
    QFETCH(int, precisao);
    QFETCH(int, decimais);
    QFETCH(double, valor);
    QFETCH(QString, esperado);
    QCOMPARE(FormataNumero(precisao, decimais, valor), esperado);
    if (decimais == 2 && precisao == 11) QCOMPARE(FormataMoeda(valor), esperado);
    if (decimais == 2 && precisao == 14) QCOMPARE(FormataMoedaLonga(valor), esperado);
}

void TestFormatos::dinheiroImpresso_data() {
    // Every way an amount is printed, side by side: moeda, the "#,##0.00" mask, the
    // mirrors' money texts (11 and 14 significant digits, empty for 0) and a number of
    // four decimals.
    QTest::addColumn<double>("valor");
    QTest::addColumn<QString>("moeda");
    QTest::addColumn<QString>("mascara");
    QTest::addColumn<QString>("curta");
    QTest::addColumn<QString>("longa");
    QTest::addColumn<QString>("quatroDecimais");
    QTest::newRow("negativo") << -1234.5 << "-R$ 1.234,50"
                              << "-1.234,50"
                              << "-R$ 1.234,50"
                              << "-R$ 1.234,50"
                              << "-1.234,5000";
    // Only the two Formatos columns print a zero; the FormataNumero ones leave it blank.
    QTest::newRow("zero") << 0.0 << "R$ 0,00"
                          << "0,00"
                          << ""
                          << ""
                          << "";
    QTest::newRow("um centavo") << 0.01 << "R$ 0,01"
                                << "0,01"
                                << "R$ 0,01"
                                << "R$ 0,01"
                                << "0,0100";
    QTest::newRow("meio centavo") << 0.005 << "R$ 0,01"
                                  << "0,01"
                                  << "R$ 0,01"
                                  << "R$ 0,01"
                                  << "0,0050";
    QTest::newRow("centavos") << 0.99 << "R$ 0,99"
                              << "0,99"
                              << "R$ 0,99"
                              << "R$ 0,99"
                              << "0,9900";
    QTest::newRow("milhares") << 1234.56 << "R$ 1.234,56"
                              << "1.234,56"
                              << "R$ 1.234,56"
                              << "R$ 1.234,56"
                              << "1.234,5600";
    QTest::newRow("milhoes") << 1234567.89 << "R$ 1.234.567,89"
                             << "1.234.567,89"
                             << "R$ 1.234.567,89"
                             << "R$ 1.234.567,89"
                             << "1.234.567,8900";
    QTest::newRow("negativo milhoes") << -7654321.1 << "-R$ 7.654.321,10"
                                      << "-7.654.321,10"
                                      << "-R$ 7.654.321,10"
                                      << "-R$ 7.654.321,10"
                                      << "-7.654.321,1000";
    QTest::newRow("meio centavo para cima") << 1.005 << "R$ 1,01"
                                            << "1,01"
                                            << "R$ 1,01"
                                            << "R$ 1,01"
                                            << "1,0050";
    QTest::newRow("meio centavo 2,675") << 2.675 << "R$ 2,68"
                                        << "2,68"
                                        << "R$ 2,68"
                                        << "R$ 2,68"
                                        << "2,6750";
    QTest::newRow("meio centavo negativo") << -2.675 << "-R$ 2,68"
                                           << "-2,68"
                                           << "-R$ 2,68"
                                           << "-R$ 2,68"
                                           << "-2,6750";
    // Each column rounds from the original value: four decimals give 2,6750, but two give 2,67.
    // Rounding the four-decimal result again would wrongly reach 2,68.
    QTest::newRow("abaixo do meio") << 2.67499 << "R$ 2,67"
                                    << "2,67"
                                    << "R$ 2,67"
                                    << "R$ 2,67"
                                    << "2,6750";
    QTest::newRow("vai um nos milhares") << 999.995 << "R$ 1.000,00"
                                         << "1.000,00"
                                         << "R$ 1.000,00"
                                         << "R$ 1.000,00"
                                         << "999,9950";
    // Thirteen significant digits: too many for the eleven of the short text, which rounds up to a
    // hundred billion, but within the thirteen and fourteen of the other two.
    QTest::newRow("onze digitos") << 99999999999.99 << "R$ 99.999.999.999,99"
                                  << "99.999.999.999,99"
                                  << "R$ 100.000.000.000,00"
                                  << "R$ 99.999.999.999,99"
                                  << "99.999.999.999,9900";
    // One digit more than above, so the four-decimal number, limited to thirteen, now rounds up as
    // well; only fourteen digits keep the cents.
    QTest::newRow("maior de doze digitos") << 999999999999.99 << "R$ 999.999.999.999,99"
                                           << "999.999.999.999,99"
                                           << "R$ 1.000.000.000.000,00"
                                           << "R$ 999.999.999.999,99"
                                           << "1.000.000.000.000,0000";
    QTest::newRow("menor de doze digitos") << -999999999999.99 << "-R$ 999.999.999.999,99"
                                           << "-999.999.999.999,99"
                                           << "-R$ 1.000.000.000.000,00"
                                           << "-R$ 999.999.999.999,99"
                                           << "-1.000.000.000.000,0000";
    // Shows each limit cutting the same value: eleven digits end at the tens (…010,00), thirteen
    // at the first decimal (…012,3000), and fourteen at the cents (…012,35).
    QTest::newRow("doze digitos com meio centavo") << 123456789012.345 << "R$ 123.456.789.012,35"
                                                   << "123.456.789.012,35"
                                                   << "R$ 123.456.789.010,00"
                                                   << "R$ 123.456.789.012,35"
                                                   << "123.456.789.012,3000";
    // The blank text is for an exact zero, not for an amount that rounds to it: -0.001 still
    // prints "R$ 0,00", without a sign. At four decimals the value does not vanish and the sign
    // stays.
    QTest::newRow("negativo que vira zero") << -0.001 << "R$ 0,00"
                                            << "0,00"
                                            << "R$ 0,00"
                                            << "R$ 0,00"
                                            << "-0,0010";
}

// The short and long texts are each checked through two calls, so that the named function and
// FormataNumero with its digits cannot drift apart.
void TestFormatos::dinheiroImpresso() {
    QFETCH(double, valor);
    QFETCH(QString, moeda);
    QFETCH(QString, mascara);
    QFETCH(QString, curta);
    QFETCH(QString, longa);
    QFETCH(QString, quatroDecimais);
    QCOMPARE(Formatos::moeda(valor), moeda);
    QCOMPARE(Formatos::mascara(valor, Formatos::MascaraValor), mascara);
    QCOMPARE(FormataMoeda(valor), curta);
    QCOMPARE(FormataNumero(11, 2, valor), curta);
    QCOMPARE(FormataMoedaLonga(valor), longa);
    QCOMPARE(FormataNumero(14, 2, valor), longa);
    QCOMPARE(FormataNumero(13, 4, valor), quatroDecimais);
}

// Reading is strict: a comma marks decimals, and dots may only separate full groups of three
// digits. Refused texts give an empty optional, never a zero.
void TestFormatos::leValor_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<double>("esperado");
    QTest::newRow("virgula") << "1234,56" << true << 1234.56;
    QTest::newRow("milhares") << "1.234,56" << true << 1234.56;
    QTest::newRow("milhoes") << "-1.234.567,5" << true << -1234567.5;
    QTest::newRow("zero com decimais") << "0,00" << true << 0.0;
    QTest::newRow("brancos em volta") << "  12,5 " << true << 12.5;
    QTest::newRow("so decimais") << ",5" << true << 0.5;
    // The exponent is accepted because geral writes very large and very small values that way.
    QTest::newRow("expoente") << "1,5E3" << true << 1500.0;
    QTest::newRow("expoente negativo") << "1E-7" << true << 1e-7;
    // Refused instead of guessed at, since a dot followed by one digit is neither a thousands
    // group nor a decimal mark.
    QTest::newRow("ponto decimal recusado") << "1.5" << false << 0.0;
    QTest::newRow("grupo curto") << "1.23,4" << false << 0.0;
    // Once a dot is used, the first group may have at most three digits.
    QTest::newRow("grupo longo") << "1234.567" << false << 0.0;
    QTest::newRow("letras") << "abc" << false << 0.0;
    QTest::newRow("vazio") << "" << false << 0.0;
    QTest::newRow("so sinal") << "-" << false << 0.0;
    QTest::newRow("duas virgulas") << "1,2,3" << false << 0.0;
    QTest::newRow("moeda") << "R$ 1,00" << false << 0.0;
    QTest::newRow("expoente sem digitos") << "1E" << false << 0.0;
}

// In refused rows esperado is only a filler; the value is compared, and the optional dereferenced,
// just when the row is valid.
void TestFormatos::leValor() {
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(double, esperado);
    const auto v = Formatos::leValor(texto);
    QCOMPARE(v.has_value(), valido);
    if (valido) QCOMPARE(*v, esperado);
}

// Each value has at most fifteen significant digits, so geral loses nothing and reading must
// return the same number. 1e-7 and 1.5e20 take the exponent form on the way.
void TestFormatos::leValorDevolveOQueGeralEscreve() {
    for (double v : {0.1, 1234567.891, -3.25, 1e-7, 1.5e20, 99999999.99})
        QCOMPARE(*Formatos::leValor(Formatos::geral(v)), v);
    // The mask does lose digits: the text is "1.234.567,89", so the third decimal does not come
    // back.
    QCOMPARE(*Formatos::leValor(Formatos::mascara(1234567.891, Formatos::MascaraValor)), 1234567.89);
}

// Typed input follows the same comma and group rules with two differences: exponents are refused,
// and so is a thousands group whose first digits start with zero.
void TestFormatos::leValorDigitado_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");
    QTest::addColumn<double>("esperado");
    QTest::newRow("como mostrado") << "4.000,00" << true << 4000.0;
    QTest::newRow("sem milhares") << "4000,00" << true << 4000.0;
    QTest::newRow("inteiro") << "4000" << true << 4000.0;
    // A comma with nothing after it is accepted, as is one with nothing before it in the next row.
    QTest::newRow("virgula no fim") << "12," << true << 12.0;
    QTest::newRow("so decimais") << ",5" << true << 0.5;
    QTest::newRow("maior valor") << "999.999.999.999,99" << true << 999999999999.99;
    QTest::newRow("expoente recusado") << "1E3" << false << 0.0;
    QTest::newRow("ponto decimal recusado") << "4,000.00" << false << 0.0;
    QTest::newRow("grupo curto") << "4.00,00" << false << 0.0;
    QTest::newRow("letras") << "12a" << false << 0.0;
    // A dot and three digits is read as thousands, so this is 1500 and not one and a half.
    QTest::newRow("um milhar") << "1.500" << true << 1500.0;
    QTest::newRow("milhoes") << "1.234.567,89" << true << 1234567.89;
    QTest::newRow("zero com decimais") << "0,500" << true << 0.5;
    // Leading zeros are harmless without a dot, because then nothing could be mistaken for a
    // decimal point.
    QTest::newRow("zeros a esquerda sem ponto") << "0500" << true << 500.0;
    // A first group starting with "0" is a decimal point typed, not thousands.
    QTest::newRow("zero ponto") << "0.500" << false << 0.0;
    QTest::newRow("zero ponto zero zero cinco") << "0.005" << false << 0.0;
    QTest::newRow("dois zeros ponto") << "00.250" << false << 0.0;
    QTest::newRow("zero a esquerda do milhar") << "01.500" << false << 0.0;
    // The sign does not hide the leading zero from the check.
    QTest::newRow("negativo zero ponto") << "-0.500" << false << 0.0;
    QTest::newRow("zero ponto com decimais") << "0.500,00" << false << 0.0;
}

// Refusal has to show as an empty optional; otherwise a mistyped amount could not be told from a
// typed zero.
void TestFormatos::leValorDigitado() {
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QFETCH(double, esperado);
    const auto v = Formatos::leValorDigitado(texto);
    QCOMPARE(v.has_value(), valido);
    if (valido) QCOMPARE(*v, esperado);
}

// Amounts become whole cents, with halves away from zero: -2.675 gives -268.
void TestFormatos::centavos_data() {
    QTest::addColumn<double>("valor");
    QTest::addColumn<qint64>("esperado");
    QTest::newRow("1,005") << 1.005 << qint64(101);
    QTest::newRow("2,675") << 2.675 << qint64(268);
    QTest::newRow("negativo") << -2.675 << qint64(-268);
    QTest::newRow("abaixo do meio centavo") << 1500.004 << qint64(150000);
    // Whatever binary residue the sum leaves is far below half a cent, so it counts as no cents at
    // all.
    QTest::newRow("resto de uma subtracao") << (100.10 + 200.20 + 300.30 - 600.60) << qint64(0);
    // 2661925113 cents is already above the 2147483647 a signed 32-bit integer holds, so the
    // result type must stay 64 bits wide.
    QTest::newRow("26.619.251,13") << 26619251.13 << qint64(2661925113);
    QTest::newRow("85.069.304,62") << 85069304.62 << qint64(8506930462);
    QTest::newRow("999.999.999,99") << 999999999.99 << qint64(99999999999);
    // Fourteen digits of cents are still far below 2^53, so they convert to double exactly in the
    // check that divides by 100.
    QTest::newRow("doze inteiros") << 999999999999.99 << qint64(99999999999999);
}

void TestFormatos::centavos() {
    QFETCH(double, valor);
    QFETCH(qint64, esperado);
    QCOMPARE(Formatos::centavos(valor), esperado);
    // Rounding to the cent gives the double nearest to that many cents.
    QCOMPARE(Formatos::arredondaCentavos(valor), double(esperado) / 100.0);
    // The two rounding paths must meet: 1500.004 stays 1500.0040 at four decimals and then becomes
    // 1500, the same as rounding straight to the cent.
    QCOMPARE(Formatos::arredondaCentavos(valor), ArredondaValor(Formatos::MascaraEdicao, valor));
}

void TestFormatos::iguaisAoCentavo_data() {
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<bool>("iguais");
    QTest::newRow("26.619.251,12 e ,13") << 26619251.12 << 26619251.13 << false;
    QTest::newRow("85.069.304,62 e ,63") << 85069304.62 << 85069304.63 << false;
    QTest::newRow("999.999.999,99 e ,98") << 999999999.99 << 999999999.98 << false;
    QTest::newRow("999.999.999,99 igual") << 999999999.99 << 999999999.99 << true;
    QTest::newRow("doze inteiros um centavo") << 999999999999.99 << 999999999999.98 << false;
    QTest::newRow("1.200,00 e 1.199,99") << 1200.0 << 1199.99 << false;
    QTest::newRow("0,25 e 0,26") << 0.25 << 0.26 << false;
    QTest::newRow("0,004 a mais") << 1500.0 << 1500.004 << true;
    // Less than a cent apart is equal.
    QTest::newRow("0,009 a mais") << 10.0 << 10.009 << true;
    QTest::newRow("meio centavo") << 1000.0 << 1000.005 << true;
    // The tolerance stays the same at a billion; it does not scale with the amount.
    QTest::newRow("0,0099 em um bilhao") << 1e9 << 1e9 + 0.0099 << true;
    QTest::newRow("dois centavos") << 10.0 << 10.02 << false;
    QTest::newRow("0,004 a mais grande") << 85069304.62 << 85069304.624 << true;
    QTest::newRow("soma e parcela") << (0.1 + 0.2) << 0.3 << true;
    QTest::newRow("resto de uma subtracao") << (100.10 + 200.20 + 300.30 - 600.60) << 0.0 << true;
}

// Both orders are tried, since the answer must not depend on which amount comes first.
void TestFormatos::iguaisAoCentavo() {
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(bool, iguais);
    QCOMPARE(Formatos::iguaisAoCentavo(a, b), iguais);
    QCOMPARE(Formatos::iguaisAoCentavo(b, a), iguais);
}

void TestFormatos::umCentavoEmQualquerGrandeza_data() {
    QTest::addColumn<qint64>("inicio"); // in cents
    QTest::newRow("perto de 16,8 milhoes") << qint64(1680000000);
    QTest::newRow("85 milhoes") << qint64(8506930400);
    // Starting 100000 cents below the top makes the last pair compared end exactly at
    // 999.999.999,99.
    QTest::newRow("999.999.999,99") << qint64(99999999999) - 100000;
    QTest::newRow("doze inteiros") << qint64(99999999999999) - 100000;
}

void TestFormatos::umCentavoEmQualquerGrandeza() {
    // Amounts as typed (the double nearest to each decimal amount), one cent apart.
    QFETCH(qint64, inicio);
    // Counts wrong answers of both kinds, so a single comparison after the loop covers 200000
    // checks per row.
    int iguais = 0;
    for (qint64 c = inicio; c < inicio + 100000; ++c) {
        // The cent count is exact as a double, so one division gives the double nearest to the
        // decimal amount, the same one that reading its text would give.
        const double a = double(c) / 100.0;
        const double b = double(c + 1) / 100.0;
        iguais += Formatos::iguaisAoCentavo(a, b);
        // The other side of the rule: 0.004 more must still be equal. It exceeds the gap between
        // neighbouring doubles even near 10^12, about 0.0001, so the sum really differs from a.
        iguais += !Formatos::iguaisAoCentavo(a, a + 0.004);
    }
    QCOMPARE(iguais, 0);
}

void TestFormatos::datas() {
    QCOMPARE(Formatos::data(QDate(2005, 3, 10)), QStringLiteral("10/03/2005"));
    // An invalid date writes as empty text, and empty text reads back as an invalid date in the
    // last check.
    QCOMPARE(Formatos::data(QDate()), QString());
    QCOMPARE(Formatos::leData(QStringLiteral("29/02/2008")), QDate(2008, 2, 29));
    // 2007 has no 29 February, so the text is refused rather than moved to 1 March.
    QVERIFY(!Formatos::leData(QStringLiteral("29/02/2007")).isValid());
    // Day and month need both digits; the reader takes only the form that data writes.
    QVERIFY(!Formatos::leData(QStringLiteral("1/3/2005")).isValid());
    QVERIFY(!Formatos::leData(QStringLiteral("2005-03-10")).isValid());
    QVERIFY(!Formatos::leData(QString()).isValid());
}

QTEST_GUILESS_MAIN(TestFormatos)
#include "test_formatos.moc"
