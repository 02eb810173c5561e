/*
 * Feeds classic masks through EditMask and checks both the translation and the conversions built
 * on it. One table pairs each mask with its Qt form, its blank text and its literal-saving flag; a
 * second pairs stored values with the text shown for them. Qt Test runs each _data slot first and
 * then the matching test once per row, so column names and types must agree with the QFETCH lines.
 * The last test covers short values, blank characters and a default-constructed mask, which the
 * tables leave out.
 */
#include "EditMask.h"

#include <QTest>

// Masks stay in the program's classic syntax and are translated once for the
// line edits; the same object turns stored values into masked text and back.
class TestDatasetMascara : public QObject {
    Q_OBJECT

private slots:
    void traducao_data() {
        QTest::addColumn<QString>("classica");
        QTest::addColumn<QString>("qt");
        QTest::addColumn<QString>("vazio");
        QTest::addColumn<bool>("salvaLiterais");
        // The parts are mask, literal flag and blank character: 0 gives false for savesLiterals(),
        // and * carries over to the Qt mask. blankText() still uses spaces, not *, giving 12
        // characters here.
        QTest::newRow("inscrição sem literais") << "999.999.99-9;0;*"
                                                << "000.000.00-0;*"
                                                << "   .   .  - " << false;
        // The leading ! has no counterpart in the Qt mask and takes no position in the blank text.
        QTest::newRow("referência") << "!99/9999;1;_"
                                    << "00/0000;_"
                                    << "  /    " << true;
        QTest::newRow("telefone") << "!\\(999\\)9999-9999;0; "
                                  << "(000)0000-0000; "
                                  << "(   )    -    " << false;
        QTest::newRow("inscrição com literais") << "999\\.999\\.99\\-9;1;_"
                                                << "000.000.00-0;_"
                                                << "   .   .  - " << true;
        // The digit codes swap meaning: classic 0 is a required digit and becomes Qt 9, while
        // classic 9 is optional and becomes Qt 0. Copying them unchanged would reverse which
        // digits must be typed.
        QTest::newRow("código de receita") << "000\\-0;0; "
                                           << "999-9; "
                                           << "   - " << false;
        QTest::newRow("CNPJ") << "99.999.999/9999-99;0;_"
                              << "00.000.000/0000-00;_"
                              << "  .   .   /    -  " << false;
        QTest::newRow("data") << "!99/99/0000;1;_"
                              << "00/00/9999;_"
                              << "  /  /    " << true;
        // Case switches take no position, so only L, L, l and c count and the blank text has four
        // spaces. The pair <> ends case conversion, which Qt writes as !.
        QTest::newRow("letras e caixa") << ">LL<l<>c;1;_"
                                        << ">AA<a!x;_"
                                        << "    " << true;
        // Classic A accepts letters and digits, so it must become N; Qt's own A accepts letters
        // alone.
        QTest::newRow("alfanumérico") << "AAa;1;_"
                                      << "NNn;_"
                                      << "   " << true;
        // X is a plain literal in the classic syntax but an input code in Qt, so the translation
        // has to add a backslash. The escaped 9 stays escaped for the same reason.
        QTest::newRow("literais especiais no Qt") << "X9\\9;1;_"
                                                  << "\\X0\\9;_"
                                                  << "X 9" << true;
        // Without the optional parts, literals are saved and the blank character is an underscore.
        QTest::newRow("sem partes") << "9999999"
                                    << "0000000;_"
                                    << "       " << true;
        QTest::newRow("dígito ou sinal") << "#99;0;_"
                                         << "#00;_"
                                         << "   " << false;
    }
    void traducao() {
        QFETCH(QString, classica);
        QFETCH(QString, qt);
        QFETCH(QString, vazio);
        QFETCH(bool, salvaLiterais);
        const EditMask m(classica);
        QCOMPARE(m.classic(), classica);
        QCOMPARE(m.inputMask(), qt);
        QCOMPARE(m.blankText(), vazio);
        QCOMPARE(m.savesLiterals(), salvaLiterais);
        QCOMPARE(m.length(), vazio.size());
        QVERIFY(m.isBlank(vazio));
        // Blank text yields an empty value even when literals are saved: "  /    " does not come
        // back as a lone slash.
        QCOMPARE(m.fieldText(vazio), QString());
    }

    void valoresETextos_data() {
        QTest::addColumn<QString>("classica");
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("texto");
        QTest::newRow("inscrição sem literais") << "999.999.99-9;0;*"
                                                << "080000000"
                                                << "080.000.00-0";
        QTest::newRow("telefone") << "!\\(999\\)9999-9999;0; "
                                  << "02733334444"
                                  << "(027)3333-4444";
        // When literals are saved, the stored value already holds the slash, so format() must not
        // insert another one.
        QTest::newRow("referência com literais") << "!99/9999;1;_"
                                                 << "11/2006"
                                                 << "11/2006";
        QTest::newRow("inscrição com literais") << "999\\.999\\.99\\-9;1;_"
                                                << "080.000.00-0"
                                                << "080.000.00-0";
        QTest::newRow("código de receita") << "000\\-0;0; "
                                           << "1406"
                                           << "140-6";
    }
    void valoresETextos() {
        QFETCH(QString, classica);
        QFETCH(QString, valor);
        QFETCH(QString, texto);
        const EditMask m(classica);
        // The two calls must undo each other for a complete value: 1406 becomes 140-6, and 140-6
        // gives 1406 again.
        QCOMPARE(m.format(valor), texto);
        QCOMPARE(m.fieldText(texto), valor);
        QVERIFY(!m.isBlank(texto));
    }

    void textoIncompleto() {
        const EditMask m(QStringLiteral("999.999.99-9;0;*"));
        // A short value leaves blanks; the blank character of the mask reads as one.
        QCOMPARE(m.format(QStringLiteral("0801")), QStringLiteral("080.1  .  - "));
        // Unfilled positions come back as spaces, so four digits plus five blanks keep the
        // nine-position width.
        QCOMPARE(m.fieldText(QStringLiteral("080.1**.**-*")), QStringLiteral("0801     "));
        QCOMPARE(m.fieldText(QStringLiteral("***.***.**-*")), QString());
        // A default mask is empty and passes text through unchanged.
        QVERIFY(EditMask().isEmpty());
        QCOMPARE(EditMask().format(QStringLiteral("abc")), QStringLiteral("abc"));
    }
};

QTEST_GUILESS_MAIN(TestDatasetMascara)
#include "test_dataset_mascara.moc"
