/*
 * Runs the text helpers on small inputs and compares the results with expected values: splitting,
 * joining, padding, pulling out digits, the CNPJ and CPF masks and the coffee code captions. Qt
 * Test calls a slot whose name ends in _data first, then runs its partner once per row and hands
 * over the columns through QFETCH, so column names and types must agree in both. One slot stands
 * apart: it works on shared state, the current help file, and steers it through a replaced hook.
 */
#include "UTools.h"

#include "Ajuda.h"
#include "CodigosCafe.h"
#include "GuardasTeste.h"
#include "Pastas.h"
#include "UComandDocumento.h"

#include <QTemporaryDir>
#include <QTest>

class TestTextos : public QObject {
    Q_OBJECT

private slots:
    void separaTexto_data();
    void separaTexto();
    void juntaLista();
    void completaTexto_data();
    void completaTexto();
    void extracoes();
    void mascaras_data();
    void mascaras();
    void restauraArquivoAjuda();
    void legendaCodigoCafe_data();
    void legendaCodigoCafe();
};

void TestTextos::separaTexto_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("separador");
    QTest::addColumn<QStringList>("pecas");
    // Empty pieces are dropped: "A;;B" adds only A and B after the X that was already in the list.
    QTest::newRow("pecas vazias") << "A;;B"
                                  << ";" << QStringList{"X", "A", "B"};
    QTest::newRow("separador nas pontas") << ";A;B;"
                                          << ";" << QStringList{"X", "A", "B"};
    // The separator is matched as a unit, so the text is cut at three "<>" and the empty piece
    // between the two adjacent ones is left out.
    QTest::newRow("separador longo") << "1<>2<><>3"
                                     << "<>" << QStringList{"X", "1", "2", "3"};
    QTest::newRow("sem separador") << "ABC"
                                   << ";" << QStringList{"X", "ABC"};
    QTest::newRow("texto vazio") << ""
                                 << ";" << QStringList{"X"};
    // An empty separator gives nothing to cut at, so the text goes in as one piece, semicolon
    // included.
    QTest::newRow("separador vazio") << "A;B"
                                     << "" << QStringList{"X", "A;B"};
}

void TestTextos::separaTexto() {
    QFETCH(QString, texto);
    QFETCH(QString, separador);
    QFETCH(QStringList, pecas);
    QStringList lista{QStringLiteral("X")}; // the list is not cleared first
    SeparaTexto(lista, texto, separador);
    QCOMPARE(lista, pecas);
}

void TestTextos::juntaLista() {
    QCOMPARE(JuntaLista({"A", "B", "C"}, QStringLiteral(", ")), QStringLiteral("A, B, C"));
    QCOMPARE(JuntaLista({"A"}, QStringLiteral(",")), QStringLiteral("A"));
    // An empty list joins to an empty string, with no stray separator.
    QCOMPARE(JuntaLista({}, QStringLiteral(",")), QString());
}

void TestTextos::completaTexto_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("preenchimento");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<bool>("esquerda");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("esquerda") << "7"
                              << "0" << 2 << true << "07";
    QTest::newRow("direita") << "7"
                             << "0" << 2 << false << "70";
    QTest::newRow("ordem de tres") << "5"
                                   << "0" << 3 << true << "005";
    // The size is a minimum: a longer text comes back whole, not cut to 3.
    QTest::newRow("ja maior") << "12345"
                              << "0" << 3 << true << "12345";
    // An empty filler can't lengthen the text, so it is returned as it is although 5 is not
    // reached.
    QTest::newRow("preenchimento vazio") << "7"
                                         << "" << 5 << true << "7";
    // The filler is added whole until the size is reached, so the result may pass it: "7", "7ab"
    // (3), "7abab" (5) for a size of 4.
    QTest::newRow("preenchimento longo passa") << "7"
                                               << "ab" << 4 << false << "7abab";
}

void TestTextos::completaTexto() {
    QFETCH(QString, texto);
    QFETCH(QString, preenchimento);
    QFETCH(int, tamanho);
    QFETCH(bool, esquerda);
    QFETCH(QString, esperado);
    QCOMPARE(CompletaTexto(texto, preenchimento, tamanho, esquerda), esperado);
}

void TestTextos::extracoes() {
    // The decimal comma stays while the currency sign, the blank and the thousands point go, so
    // the result is still a decimal number.
    QCOMPARE(ExtraiNumero(QStringLiteral("R$ 1.234,56")), QStringLiteral("1234,56"));
    QCOMPARE(ExtraiNumero(QStringLiteral("abc")), QString());
    QCOMPARE(ExtraiDigitos(QStringLiteral("080.123.45-7")), QStringLiteral("080123457"));
    QCOMPARE(ExtraiDigitos(QString()), QString());
    QCOMPARE(CompletaBrancosDireita(QStringLiteral("AB"), 4), QStringLiteral("AB  "));
    // Like CompletaTexto, the fixed-width helpers pad but don't cut, so a caller that needs exact
    // columns has to limit the length itself.
    QCOMPARE(CompletaBrancosDireita(QStringLiteral("ABCDE"), 4), QStringLiteral("ABCDE"));
    QCOMPARE(CompletaZerosEsquerda(QStringLiteral("12"), 5), QStringLiteral("00012"));
    QCOMPARE(CompletaZerosEsquerda(QStringLiteral("123456"), 5), QStringLiteral("123456"));
}

void TestTextos::mascaras_data() {
    QTest::addColumn<bool>("cnpj");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("cnpj") << true << "11222333000181"
                          << "11.222.333/0001-81";
    // Masking is repeatable: a value that already has its punctuation comes out the same.
    QTest::newRow("cnpj ja formatado") << true << "11.222.333/0001-81"
                                       << "11.222.333/0001-81";
    // Digits fill the mask from the left and "*" marks each place without one: 1122 takes the
    // first four places and leaves ten stars.
    QTest::newRow("cnpj curto") << true << "1122"
                                << "11.22*.***/****-**";
    QTest::newRow("cpf") << false << "12345678909"
                         << "123.456.789-09";
    QTest::newRow("cpf ja formatado") << false << "123.456.789-09"
                                      << "123.456.789-09";
}

void TestTextos::mascaras() {
    QFETCH(bool, cnpj);
    QFETCH(QString, valor);
    QFETCH(QString, esperado);
    QCOMPARE(cnpj ? FormataCNPJ(valor) : FormataCPF(valor), esperado);
}

void TestTextos::restauraArquivoAjuda() {
    QTemporaryDir dir;
    Pastas::InicializaPastas(dir.path());
    GanchosDocumentoGuardados ganchos;
    bool janela = false;
    // The hook captures janela by reference, so changing the variable later changes its answer
    // without installing it again.
    ganchos->existeJanela = [&] { return janela; };

    // While the hook reports no window, the help file set here must survive the call.
    Ajuda::defineArquivo(QStringLiteral("IMPORTAR.HLP"));
    RestauraArquivoAjuda();
    QCOMPARE(Ajuda::arquivo(), QStringLiteral("IMPORTAR.HLP"));

    janela = true;
    RestauraArquivoAjuda();
    // Only the end of the path is compared because the temporary folder in front of it differs
    // from run to run.
    QVERIFY2(Ajuda::arquivo().endsWith(QStringLiteral("/Help/KOVA2005.HLP")), qPrintable(Ajuda::arquivo()));
}

// The coffee summary's code captions: the page's grid shortens some of the printed ones.
void TestTextos::legendaCodigoCafe_data() {
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QString>("impressa");
    QTest::addColumn<QString>("curta");
    QTest::newRow("01") << 1 << QStringLiteral("01 - Tributadas internas (dentro do Ostrevia)")
                        << QStringLiteral("01 - Tributadas internas (dentro do Ostrevia)");
    // The short form writes "para" as "p/"; the rest of this caption is the same in both.
    QTest::newRow("03") << 3
                        << QStringLiteral(
                               "03 - Tributadas para estabelecimento industrial (operação interna)")
                        << QStringLiteral("03 - Tributadas p/ estabelecimento industrial (operação interna)");
    QTest::newRow("05")
        << 5 << QStringLiteral("05 - Não tributadas interestaduais (com fim específico de exportação)")
        << QStringLiteral("05 - Não tributadas interestaduais (c/ fim específico exportação)");
    QTest::newRow("06")
        << 6
        << QStringLiteral(
               "06 - Diferidas para estabelecimento industrial exclusivamente exportador do Ostrevia")
        << QStringLiteral("06 - Diferidas p/ estabel. industrial exclusiv. exportador do OV");
    QTest::newRow("12") << 12 << QStringLiteral("12 - Armazém") << QStringLiteral("12 - Armazém");
    // Codes 0 and 13, just outside 1 to 12, give an empty caption in both forms and not an error.
    QTest::newRow("0") << 0 << QString() << QString();
    QTest::newRow("13") << 13 << QString() << QString();
}

void TestTextos::legendaCodigoCafe() {
    QFETCH(int, codigo);
    QFETCH(QString, impressa);
    QFETCH(QString, curta);
    QCOMPARE(LegendaCodigoCafe(codigo, false), impressa);
    QCOMPARE(LegendaCodigoCafe(codigo, true), curta);
}

QTEST_GUILESS_MAIN(TestTextos)
#include "test_textos.moc"
