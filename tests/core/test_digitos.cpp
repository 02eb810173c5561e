/*
 * Pins down the check-digit validators and the rule for typed amounts, as tables of inputs and
 * expected answers. The validators share one signature, so each is passed as a column value and a
 * single test body serves them all. They have two ways to refuse: a wrong digit or length answers
 * false, while certain bad characters raise an error with a code, and each way has its own table.
 * Amounts are judged by message text, where an empty message means accepted, and a last test runs
 * the same rule from a dataset field.
 */
#include "ErroTeste.h"
#include "UComand.h"

#include "Dataset.h"
#include "Erros.h"

#include <QTest>

#include <functional>

namespace {
using Validador = std::function<bool(const QString&)>;

// "" when fn answered, else the message it raised.
} // namespace

// QTest columns store values in QVariant, which needs the type registered. The macro specialises a
// Qt template, so it must stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Validador)

class TestDigitos : public QObject {
    Q_OBJECT

private slots:
    void digitos_data();
    void digitos();
    void caractereInvalido_data();
    void caractereInvalido();
    void valorDigitado_data();
    void valorDigitado();
    void valorDigitadoNoCampo();
};

void TestDigitos::digitos_data() {
    QTest::addColumn<Validador>("validador");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("valido");

    // The variable gives the function its column type; QTest checks that the type of streamed data
    // matches the column. The expected digits agree with weights 9 down to 2: 08012345 gives 64 +
    // 6 + 10 + 12 + 12 + 10 = 114, remainder 4 by 11, and 11 - 4 = 7.
    const Validador ie = ValidaInscricaoEstadual;
    QTest::newRow("ie valida") << ie << "080.123.45-7" << true;
    QTest::newRow("ie sem mascara") << ie << "082000000" << true;
    QTest::newRow("ie digito errado") << ie << "080.123.45-8" << false;
    // Remainders 0 and 1 both give digit 0: 08000001 sums to 64 + 2 = 66, remainder 0, and
    // 08000007 to 64 + 14 = 78, remainder 1.
    QTest::newRow("ie resto zero") << ie << "080.000.01-0" << true;
    QTest::newRow("ie resto um") << ie << "080.000.07-0" << true;
    // A blank counts as zero, in the check digit too. The third of these rows is refused because
    // its digit should be 7, not because of the blank.
    QTest::newRow("ie brancos como zeros") << ie << " 80.   .01-0" << true;
    QTest::newRow("ie branco no digito") << ie << "080.000.01- " << true;
    QTest::newRow("ie branco que nao e zero") << ie << "080.123.45- " << false;
    QTest::newRow("ie curta") << ie << "080.123.45" << false;
    QTest::newRow("ie longa") << ie << "0080.123.45-7" << false;
    QTest::newRow("ie vazia") << ie << "" << false;

    // Two digits, the second computed with the first included. With weights 8 to 2, 1234567 sums
    // to 112, remainder 2, digit 9; with weights 9 to 2, 12345679 sums to 158, remainder 4, digit
    // 7.
    const Validador pr = ValidaInscricaoProdutor;
    QTest::newRow("produtor valido") << pr << "1234567-97" << true;
    QTest::newRow("produtor sem hifen") << pr << "123456797" << true;
    QTest::newRow("produtor com pontos") << pr << "1.234.567-97" << true;
    // Remainder 1 gives 5 here, unlike the state registration, where it gives 0. For 0000006 the
    // sum is 6 * 2 = 12, remainder 1, so the first digit is 5; then 6 * 3 + 5 * 2 = 28, remainder
    // 6, gives 5 again.
    QTest::newRow("produtor resto um vale cinco") << pr << "0000006-55" << true;
    QTest::newRow("produtor resto um nao vale zero") << pr << "0000006-05" << false;
    // Here the second digit meets the special case: 1 * 4 + 8 * 3 + 3 * 2 = 34, remainder 1, so 5.
    QTest::newRow("produtor segundo resto um") << pr << "0000018-35" << true;
    QTest::newRow("produtor base curta") << pr << "6-55" << true;
    QTest::newRow("produtor segundo digito errado") << pr << "1234567-98" << false;
    // An all-zero base is refused although its sums are zero; compare the CNPJ and CPF rows, where
    // all zeros are accepted.
    QTest::newRow("produtor base zero") << pr << "0000000-00" << false;
    QTest::newRow("produtor curto") << pr << "12" << false;

    const Validador np = ValidaNumeroProcesso;
    QTest::newRow("processo valido") << np << "12345679" << true;
    QTest::newRow("processo digito errado") << np << "12345670" << false;
    // Read as 0000123 with digit 6: 1 * 4 + 2 * 3 + 3 * 2 = 16, remainder 5, and 11 - 5 = 6.
    QTest::newRow("processo curto completa com zeros") << np << "1236" << true;
    // For base 6 the sum is 12, remainder 1, and 11 - 1 = 10 does not fit one digit, so it becomes
    // 0.
    QTest::newRow("processo resto dez vale zero") << np << "60" << true;
    QTest::newRow("processo zero") << np << "0" << false;
    QTest::newRow("processo oito zeros") << np << "00000000" << false;
    QTest::newRow("processo nove digitos") << np << "123456797" << false;
    // A letter in the last place answers false, and so does the minus sign before zeros below,
    // while "-1234567" raises an error in the other table.
    QTest::newRow("processo com letra") << np << "1234567A" << false;
    QTest::newRow("processo negativo zero") << np << "-0000000" << false;
    QTest::newRow("processo vazio") << np << "" << false;

    const Validador cnpj = ValidaCNPJ;
    QTest::newRow("cnpj valido") << cnpj << "11.222.333/0001-81" << true;
    QTest::newRow("cnpj sem mascara") << cnpj << "04567890000179" << true;
    QTest::newRow("cnpj primeiro digito errado") << cnpj << "11.222.333/0001-91" << false;
    QTest::newRow("cnpj segundo digito errado") << cnpj << "11.222.333/0001-82" << false;
    // Accepted on purpose by this table: a change that starts refusing all zeros breaks this row
    // and the matching CPF one.
    QTest::newRow("cnpj catorze zeros") << cnpj << "00.000.000/0000-00" << true;
    QTest::newRow("cnpj quase zeros") << cnpj << "00000000000191" << true;
    QTest::newRow("cnpj curto") << cnpj << "11.222.333/0001-8" << false;
    QTest::newRow("cnpj vazio") << cnpj << "" << false;

    const Validador cpf = ValidaCPF;
    QTest::newRow("cpf valido") << cpf << "123.456.789-09" << true;
    QTest::newRow("cpf sem mascara") << cpf << "52998224725" << true;
    // The two wrong-digit rows alter one digit each, so a validator that skips either comparison
    // is caught.
    QTest::newRow("cpf primeiro digito errado") << cpf << "123.456.789-19" << false;
    QTest::newRow("cpf segundo digito errado") << cpf << "123.456.789-08" << false;
    QTest::newRow("cpf onze zeros") << cpf << "000.000.000-00" << true;
    QTest::newRow("cpf longo") << cpf << "123.456.789-091" << false;
}

void TestDigitos::digitos() {
    QFETCH(Validador, validador);
    QFETCH(QString, texto);
    QFETCH(bool, valido);
    QCOMPARE(validador(texto), valido);
}

void TestDigitos::caractereInvalido_data() {
    QTest::addColumn<Validador>("validador");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("codigo");
    QTest::newRow("cnpj") << Validador(ValidaCNPJ) << "11.222.3A3/0001-81"
                          << "[COM-ERR004]";
    // An empty mask is not the same as empty text: its blanks raise an error, while "" answers
    // false in the other table. Blanks also pass as zeros in the state registration but not here.
    QTest::newRow("cnpj em branco") << Validador(ValidaCNPJ) << "  .   .   /    -  "
                                    << "[COM-ERR004]";
    QTest::newRow("cpf") << Validador(ValidaCPF) << "123.456.78X-09"
                         << "[COM-ERR008]";
    QTest::newRow("processo negativo") << Validador(ValidaNumeroProcesso) << "-1234567"
                                       << "[COM-ERR003]";
    QTest::newRow("processo com sinal") << Validador(ValidaNumeroProcesso) << "+123"
                                        << "[COM-ERR003]";
    QTest::newRow("ie") << Validador(ValidaInscricaoEstadual) << "080.12A.45-7"
                        << "[COM-ERR007]";
    QTest::newRow("produtor") << Validador(ValidaInscricaoProdutor) << "12B4567-97"
                              << "[COM-ERR006]";
}

void TestDigitos::caractereInvalido() {
    QFETCH(Validador, validador);
    QFETCH(QString, texto);
    QFETCH(QString, codigo);
    // The answer is discarded on purpose. If the validator returned instead of raising, the
    // message would be empty and the next check would fail.
    const QString msg = mensagemDe([&] { validador(texto); });
    // The code must be followed at once by a carriage return, and the size check then demands some
    // text after it.
    QVERIFY2(msg.startsWith(codigo + QLatin1Char('\r')), qPrintable(msg));
    QVERIFY(msg.size() > codigo.size() + 1);
}

// The rows also fix the order of the checks, since a value breaking several rules must report just
// one: negative first, then the limit, then the decimals.
void TestDigitos::valorDigitado_data() {
    QTest::addColumn<double>("valor");
    QTest::addColumn<int>("inteiros");
    QTest::addColumn<int>("decimais");
    QTest::addColumn<QString>("mensagem");
    const QString excede10 = QStringLiteral("O valor digitado não pode exceder 9999999999,99");
    const QString duasCasas = QStringLiteral("O número pode ter no máximo duas casas decimais!");
    QTest::newRow("dez noves") << 9999999999.0 << 10 << 2 << "";
    // The limit is the one the message names, to the last decimal.
    QTest::newRow("dez noves e noventa e nove") << 9999999999.99 << 10 << 2 << "";
    // Half a cent over the limit and with three decimals, it must report the limit. A double still
    // tells it from 9999999999.99, as neighbouring values at this size lie about 0.000002 apart.
    QTest::newRow("dez noves e meio centavo") << 9999999999.995 << 10 << 2 << excede10;
    QTest::newRow("doze noves e noventa e nove") << 999999999999.99 << 12 << 2 << "";
    QTest::newRow("doze inteiros excedido")
        << 1000000000000.0 << 12 << 2 << QStringLiteral("O valor digitado não pode exceder 999999999999,99");
    QTest::newRow("nove noves e noventa e nove") << 999999999.99 << 9 << 2 << "";
    // The value is compared with the nines before its text is looked at.
    QTest::newRow("inteiro longo") << 12345678901.0 << 10 << 2 << excede10;
    QTest::newRow("doze inteiros") << 123456789012.34 << 12 << 2 << "";
    QTest::newRow("nove inteiros excedido")
        << 1000000000.0 << 9 << 2 << QStringLiteral("O valor digitado não pode exceder 999999999,99");
    QTest::newRow("tres decimais") << 12.345 << 9 << 2 << duasCasas;
    QTest::newRow("duas decimais") << 12.34 << 9 << 2 << "";
    QTest::newRow("zeros a direita nao contam") << 12.5 << 9 << 2 << "";
    QTest::newRow("zero") << 0.0 << 9 << 2 << "";
    QTest::newRow("negativo") << -1.0 << 9 << 2
                              << QStringLiteral("Os campos não podem ter valores negativos!");
    // Breaks all three rules at once, being negative, too large and with three decimals; the sign
    // wins.
    QTest::newRow("negativo antes de tudo")
        << -12345678901.123 << 10 << 2 << QStringLiteral("Os campos não podem ter valores negativos!");
    // Short number formats write this value with an exponent and no decimal places, so a check on
    // such text would let it through. It must count as having more than two.
    QTest::newRow("minusculo mostra as decimais") << 1e-7 << 9 << 2 << duasCasas;
    // The message spells the number of places in words, and the row for one place needs the
    // singular "casa decimal".
    QTest::newRow("quatro decimais") << 1.23456 << 12 << 4
                                     << QStringLiteral("O número pode ter no máximo quatro casas decimais!");
    QTest::newRow("uma decimal") << 1.25 << 9 << 1
                                 << QStringLiteral("O número pode ter no máximo uma casa decimal!");
}

void TestDigitos::valorDigitado() {
    QFETCH(double, valor);
    QFETCH(int, inteiros);
    QFETCH(int, decimais);
    QFETCH(QString, mensagem);
    QCOMPARE(mensagemDe([&] { ValidaValorDigitado(valor, inteiros, decimais); }), mensagem);
}

void TestDigitos::valorDigitadoNoCampo() {
    // From a field's validation handler: the refused value leaves the field as it was.
    Dataset ds;
    ds.setMemory();
    FieldDef def;
    def.name = QStringLiteral("VLBASE");
    def.type = ColumnType::Amount;
    // Uses the overload that takes the field itself, so the rule judges the value being assigned.
    // The handler is set before the definition goes to addField.
    def.onValidate = [](Field& f) { ValidaValorDigitado(f, 10, 2); };
    ds.addField(def);
    ds.createDataSet();
    ds.append();
    Field& campo = ds.field(QStringLiteral("VLBASE"));
    // An accepted value goes in first, so a refusal that cleared or replaced it would show in the
    // comparisons that follow.
    campo.setValue(12.34);
    QCOMPARE(mensagemDe([&] { campo.setValue(12.345); }),
             QStringLiteral("O número pode ter no máximo duas casas decimais!"));
    QCOMPARE(campo.asFloat(), 12.34);
    // A second refusal, for another reason, shows that the handler still works after the first and
    // that 12.34 survives both.
    QCOMPARE(mensagemDe([&] { campo.setValue(-1.0); }),
             QStringLiteral("Os campos não podem ter valores negativos!"));
    QCOMPARE(campo.asFloat(), 12.34);
}

QTEST_GUILESS_MAIN(TestDigitos)
#include "test_digitos.moc"
