/*
 * Checks the load reader from the bottom up: lines out of bytes, fields out of a line, then
 * numbers, dates and masks out of a field. A table-driven test takes its rows from the function of
 * the same name ending in _data, which Qt Test runs first. The line tests go through leTudo, which
 * turns a byte array into one list, so a single comparison covers content, line count and bytes
 * consumed. Bad data must raise ErroConversao, while wrong arguments from the calling program must
 * raise std::logic_error.
 */
#include "ULeitorCarga.h"

#include <QBuffer>
#include <QTest>

#include <stdexcept>

namespace {
QStringList leTudo(const QByteArray& bytes) {
    // QBuffer takes a pointer to a non-const array and does not own it, hence the copy. It is
    // declared before the buffer so that it outlives it.
    QByteArray dados = bytes;
    QBuffer b(&dados);
    b.open(QIODevice::ReadOnly);
    TLeitorCarga leitor(b);
    QStringList r;
    QString linha;
    while (leitor.Le(linha))
        r << linha;
    // A wrong byte count becomes an extra list entry: a count of 5 for 6 bytes appends "<bytes
    // lidos: 5>", and the caller's comparison fails showing the number.
    if (leitor.BytesLidos() != bytes.size())
        r << QStringLiteral("<bytes lidos: %1>").arg(leitor.BytesLidos());
    return r;
}
} // namespace

class TestLeitorCarga : public QObject {
    Q_OBJECT
private slots:
    void linhas_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("linhas");
        QTest::newRow("vazio") << QByteArray() << QStringList();
        QTest::newRow("lf") << QByteArray("1a\n2b\n") << QStringList{"1a", "2b"};
        QTest::newRow("crlf") << QByteArray("1a\r\n2b\r\n") << QStringList{"1a", "2b"};
        QTest::newRow("última sem quebra") << QByteArray("1a\n2b") << QStringList{"1a", "2b"};
        // Three terminators, LF, CR LF and LF, give three empty lines. Nothing follows the last
        // one, so no fourth line appears.
        QTest::newRow("linhas vazias") << QByteArray("\n\r\n\n") << QStringList{"", "", ""};
        QTest::newRow("cr no meio fica") << QByteArray("a\rb\n") << QStringList{"a\rb"};
        // Bytes 0x80, 0x93 and 0x94 are control characters in Latin-1 but the euro sign and curly
        // quotes in Windows-1252, so this row tells the two decodings apart.
        QTest::newRow("windows-1252")
            << QByteArray("Jo\xe3o \x80 \x93x\x94\n") << QStringList{QStringLiteral("João € “x”")};
        // The explicit length 4 is needed because building from a plain char pointer would stop at
        // the zero byte and leave just "a".
        QTest::newRow("nulo") << QByteArray("a\0b\n", 4)
                              << QStringList{QString(QStringLiteral("a")) + QChar(0) + QStringLiteral("b")};
    }
    void linhas() {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, linhas);
        QCOMPARE(leTudo(bytes), linhas);
    }

    void linhasEntreBlocos() {
        // Lines that cross the reader's 64 KiB blocks, CR LF split between two of them.
        QByteArray bytes;
        QStringList esperado;
        // Each line takes 11 bytes with its CR LF, so 9000 of them make 99,000 bytes, more than
        // one block. The numbers differ, so a lost, repeated or swapped line shows up.
        for (int i = 0; i < 9000; ++i) {
            const QString l = QStringLiteral("O%1").arg(i, 8, 10, QLatin1Char('0'));
            esperado << l;
            bytes += l.toLatin1() + "\r\n";
        }
        QCOMPARE(leTudo(bytes), esperado);
    }

    void linhaLongaDemaisECortada() {
        QByteArray longa(TLeitorCarga::TamanhoMaximoLinha * 3, 'x');
        longa.prepend('1');
        const QStringList r = leTudo(longa + "\r\nD\n");
        // Two entries prove two things: the cut-off tail does not come back as further lines, and
        // the dropped bytes still count in BytesLidos, otherwise leTudo would add a third entry.
        QCOMPARE(r.size(), 2);
        QCOMPARE(r[0].size(), TLeitorCarga::TamanhoMaximoLinha);
        QVERIFY(r[0].startsWith(QLatin1Char('1')));
        QCOMPARE(r[1], QStringLiteral("D"));
    }

    void campoNuncaPassaDaLinha_data() {
        QTest::addColumn<QString>("linha");
        QTest::addColumn<int>("coluna");
        QTest::addColumn<int>("largura");
        QTest::addColumn<QString>("campo");
        // Columns count from 1: column 2, width 9 skips the leading "2" and yields "081234567".
        QTest::newRow("dentro") << QStringLiteral("2081234567032010") << 2 << 9
                                << QStringLiteral("081234567");
        QTest::newRow("corta no fim") << QStringLiteral("2081234") << 2 << 9 << QStringLiteral("081234");
        QTest::newRow("depois do fim") << QStringLiteral("2081") << 5 << 9 << QString();
        // Column 4 is the last character of "2081", so a width of 3 still finds one character.
        QTest::newRow("logo após o fim") << QStringLiteral("2081") << 4 << 3 << QStringLiteral("1");
        QTest::newRow("largura zero") << QStringLiteral("2081") << 2 << 0 << QString();
        QTest::newRow("linha vazia") << QString() << 1 << 1 << QString();
        // This row and the next use the largest int. Adding column and width would overflow, so
        // the cut has to be worked out without that sum.
        QTest::newRow("largura enorme") << QStringLiteral("abc") << 2 << 2147483647 << QStringLiteral("bc");
        QTest::newRow("coluna enorme") << QStringLiteral("abc") << 2147483647 << 5 << QString();
    }
    void campoNuncaPassaDaLinha() {
        QFETCH(QString, linha);
        QFETCH(int, coluna);
        QFETCH(int, largura);
        QFETCH(QString, campo);
        QCOMPARE(CampoCarga(linha, coluna, largura).toString(), campo);
    }

    // Running past the end of a line is normal data and gives an empty field, but a column below 1
    // or a negative width is a mistake in the calling code and must not pass quietly.
    void colunaZeroEhErroDoPrograma() {
        QVERIFY_THROWS_EXCEPTION(std::logic_error, CampoCarga(QStringLiteral("abc"), 0, 1));
        QVERIFY_THROWS_EXCEPTION(std::logic_error, CampoCarga(QStringLiteral("abc"), 1, -1));
    }

    void valores_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("valido");
        QTest::addColumn<double>("valor");
        QTest::newRow("zeros") << QStringLiteral("00000000000") << true << 0.0;
        // The last two digits are the cents: 00000123456 reads as 1234.56. A decimal separator in
        // the text is therefore an error, as the rows below show.
        QTest::newRow("centavos") << QStringLiteral("00000123456") << true << 1234.56;
        QTest::newRow("negativo") << QStringLiteral("-0000012345") << true << -123.45;
        QTest::newRow("mais") << QStringLiteral("+12") << true << 0.12;
        QTest::newRow("brancos em volta") << QStringLiteral("   12345   ") << true << 123.45;
        QTest::newRow("máximo") << QStringLiteral("99999999999") << true << 999999999.99;
        QTest::newRow("só brancos") << QStringLiteral("           ") << false << 0.0;
        QTest::newRow("vazio") << QString() << false << 0.0;
        QTest::newRow("só sinal") << QStringLiteral("-") << false << 0.0;
        QTest::newRow("branco no meio") << QStringLiteral("123 45") << false << 0.0;
        QTest::newRow("vírgula") << QStringLiteral("123,45") << false << 0.0;
        QTest::newRow("ponto") << QStringLiteral("123.45") << false << 0.0;
        QTest::newRow("letra") << QStringLiteral("12a45") << false << 0.0;
        QTest::newRow("sinal depois") << QStringLiteral("12345-") << false << 0.0;
        // These 19 digits still fit a signed 64-bit integer, so an overflow check alone would not
        // refuse them.
        QTest::newRow("dígitos demais") << QStringLiteral("1234567890123456789") << false << 0.0;
        // Unicode classifies these Arabic-Indic characters as digits, so a test with
        // QChar::isDigit would let them through.
        QTest::newRow("dígito de outra escrita") << QStringLiteral("١٢") << false << 0.0;
    }
    void valores() {
        QFETCH(QString, texto);
        QFETCH(bool, valido);
        QFETCH(double, valor);
        try {
            const double v = LeValorCarga(texto);
            // A value returned for a row marked invalid fails here; an exception for a valid row
            // fails in the handler. The message must quote the text as received, outer blanks
            // included.
            QVERIFY2(valido, qPrintable(texto));
            QCOMPARE(v, valor);
        } catch (const ErroConversao& e) {
            QVERIFY2(!valido, qPrintable(texto));
            QCOMPARE(e.mensagem(), QLatin1Char('\'') + texto + QStringLiteral("' não é um número válido."));
        }
    }

    void inteiroForaDoIntervalo() {
        QCOMPARE(LeInteiroCarga(QStringLiteral("2147483647")), 2147483647);
        QVERIFY_THROWS_EXCEPTION(ErroConversao, LeInteiroCarga(QStringLiteral("2147483648")));
    }

    void datas_data() {
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QDate>("data");
        QTest::newRow("válida") << QStringLiteral("15032010") << QDate(2010, 3, 15);
        QTest::newRow("bissexto") << QStringLiteral("29022008") << QDate(2008, 2, 29);
        // An invalid QDate in the expected column means that the text must be refused.
        QTest::newRow("31 de fevereiro") << QStringLiteral("31022010") << QDate();
        QTest::newRow("29 de fevereiro comum") << QStringLiteral("29022010") << QDate();
        QTest::newRow("mês 13") << QStringLiteral("01132010") << QDate();
        QTest::newRow("zeros") << QStringLiteral("00000000") << QDate();
        QTest::newRow("brancos") << QStringLiteral("        ") << QDate();
        QTest::newRow("curta") << QStringLiteral("150320") << QDate();
        QTest::newRow("longa") << QStringLiteral("150320101") << QDate();
        // The last character is the letter O, not a zero.
        QTest::newRow("letra") << QStringLiteral("1503201O") << QDate();
    }
    void datas() {
        QFETCH(QString, digitos);
        QFETCH(QDate, data);
        // The digits pass through the formatter first, so wrong lengths and letters must survive
        // it and be refused by LeDataCarga, whose message quotes the formatted text.
        const QString texto = FormataDataDigitos(digitos);
        if (data.isValid()) {
            QCOMPARE(LeDataCarga(texto), data);
            return;
        }
        try {
            LeDataCarga(texto);
            QFAIL("data aceita");
        } catch (const ErroConversao& e) {
            QCOMPARE(e.mensagem(), QLatin1Char('\'') + texto + QStringLiteral("' não é uma data válida."));
        }
    }

    void formasDaInscricao() {
        QCOMPARE(FormataInscricaoCarga(QStringLiteral("081234567")), QStringLiteral("081.234.56-7"));
        QCOMPARE(FormataInscricaoProdutorCarga(QStringLiteral("001234567")), QStringLiteral("0012345-67"));
        QCOMPARE(FormataDataDigitos(QStringLiteral("15032010")), QStringLiteral("15/03/2010"));
        // Trailing blanks go and leading ones stay. A field of blanks alone must come back null,
        // not merely empty, which is why the next check uses isNull.
        QCOMPARE(TextoCarga(QStringLiteral(" A B  ")).toString(), QStringLiteral(" A B"));
        QVERIFY(TextoCarga(QStringLiteral("    ")).isNull());
    }
};

QTEST_MAIN(TestLeitorCarga)
#include "test_leitor_carga.moc"
