#include "JanelaTeste.h"
#include "MaskedEdit.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

// Masked edits as the identity edits use them: what the rules read is the text
// with a blank at each unfilled position, literals kept.
class TestMascaraEdit : public QObject {
    Q_OBJECT

private slots:
    void vazio_data() {
        QTest::addColumn<QString>("mascara");
        QTest::addColumn<QString>("vazio");
        QTest::newRow("inscrição") << "999.999.99-9;0;*"
                                   << "   .   .  - ";
        QTest::newRow("inscrição com literais") << "999\\.999\\.99\\-9;1;_"
                                                << "   .   .  - ";
        QTest::newRow("CNPJ") << "99.999.999/9999-99;1;_"
                              << "  .   .   /    -  ";
        QTest::newRow("CPF") << "999.999.999-99;1;_"
                             << "   .   .   -  ";
        QTest::newRow("produtor") << "9999999\\-99;1;_"
                                  << "       -  ";
        QTest::newRow("referência") << "!99/9999;1;_"
                                    << "  /    ";
        QTest::newRow("data") << "!99/99/0000;1;_"
                              << "  /  /    ";
    }
    void vazio() {
        QFETCH(QString, mascara);
        QFETCH(QString, vazio);
        MaskedEdit e(mascara);
        QCOMPARE(e.textoMascara(), vazio);
        QVERIFY(e.vazio());
        QCOMPARE(e.valor(), QString());
        // Typed and erased again: empty once more.
        e.show();
        e.setFocus();
        e.setCursorPosition(0);
        QTest::keyClicks(&e, QStringLiteral("1"));
        QVERIFY(!e.vazio());
        QTest::keyClick(&e, Qt::Key_Home);
        QTest::keyClick(&e, Qt::Key_Delete);
        QCOMPARE(e.textoMascara(), vazio);
        QVERIFY(e.vazio());
    }

    void digitado_data() {
        QTest::addColumn<QString>("mascara");
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("valor");
        QTest::newRow("inscrição completa") << "999.999.99-9;0;*"
                                            << "080000000"
                                            << "080.000.00-0"
                                            << "080000000";
        QTest::newRow("inscrição pela metade") << "999.999.99-9;0;*"
                                               << "0800"
                                               << "080.0  .  - "
                                               << "0800     ";
        QTest::newRow("CNPJ") << "99.999.999/9999-99;1;_"
                              << "11222333000181"
                              << "11.222.333/0001-81"
                              << "11.222.333/0001-81";
        QTest::newRow("CPF") << "999.999.999-99;1;_"
                             << "12345678909"
                             << "123.456.789-09"
                             << "123.456.789-09";
        // Month 3, the cursor moved on (">" is the right arrow), year 06: the rules
        // read the blanks where they are.
        QTest::newRow("referência curta") << "!99/9999;1;_"
                                          << "3>06"
                                          << "3 /06  "
                                          << "3 /06  ";
    }
    void digitado() {
        QFETCH(QString, mascara);
        QFETCH(QString, teclas);
        QFETCH(QString, texto);
        QFETCH(QString, valor);
        MaskedEdit e(mascara);
        e.show();
        e.setFocus();
        e.setCursorPosition(0);
        for (const QChar c : teclas) {
            if (c == QLatin1Char('>'))
                QTest::keyClick(&e, Qt::Key_Right);
            else
                QTest::keyClick(&e, c.toLatin1());
        }
        QCOMPARE(e.textoMascara(), texto);
        QCOMPARE(e.valor(), valor);
        QVERIFY(!e.vazio());
    }

    // A click into an empty edit, wherever it falls, and typing: every digit lands,
    // from the first position. A partly filled edit goes on after what it holds.
    void cliqueNoMeio_data() {
        QTest::addColumn<QString>("mascara");
        QTest::addColumn<QString>("antes");
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("texto");
        QTest::newRow("inscrição") << "999.999.99-9;0;*" << QString() << "080000000"
                                   << "080.000.00-0";
        QTest::newRow("data") << "!99/99/9999;1;_" << QString() << "01062010"
                              << "01/06/2010";
        QTest::newRow("CNPJ começado") << "99.999.999/9999-99;1;_"
                                       << "10.032.010/    -  "
                                       << "000170"
                                       << "10.032.010/0001-70";
    }
    void cliqueNoMeio() {
        QFETCH(QString, mascara);
        QFETCH(QString, antes);
        QFETCH(QString, teclas);
        QFETCH(QString, texto);
        QWidget janela;
        auto* outro = new QLineEdit(&janela);
        auto* e = new MaskedEdit(mascara, &janela);
        e->setGeometry(0, 40, 300, 24);
        if (!antes.isEmpty()) e->defineTextoMascara(antes);
        janela.resize(320, 80);
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        outro->setFocus();
        // Right of the middle of the edit: past the first blanks, or past the text.
        for (const int x : {e->width() / 2, e->width() - 10}) {
            outro->setFocus();
            QTest::mouseClick(e, Qt::LeftButton, Qt::NoModifier, QPoint(x, e->height() / 2));
            QVERIFY(e->hasFocus());
            QTest::keyClicks(e, teclas);
            QCOMPARE(e->textoMascara(), texto);
            e->defineTextoMascara(antes.isEmpty() ? EditMask(mascara).blankText() : antes);
        }
        // Entered by Tab, likewise.
        outro->setFocus();
        QTest::keyClick(outro, Qt::Key_Tab);
        QVERIFY(e->hasFocus());
        QTest::keyClicks(e, teclas);
        QCOMPARE(e->textoMascara(), texto);
    }

    // A focused CNPJ edit holding "11222": whatever the mouse selects in it is what
    // a plain line edit with the same mask selects, and typing replaces it. Only a
    // plain click with nothing selected goes to the first blank (above).
    void selecaoDoMouse_data() {
        QTest::addColumn<QString>("gesto");
        QTest::addColumn<QString>("teclas");
        QTest::addColumn<QString>("texto");
        QTest::newRow("clique triplo") << "triplo"
                                       << "99888777000155"
                                       << "99.888.777/0001-55";
        QTest::newRow("clique duplo") << "duplo"
                                      << "4" << QString();
        QTest::newRow("shift+clique") << "shift"
                                      << "4" << QString();
        QTest::newRow("arrasto") << "arrasto"
                                 << "4" << QString();
    }
    void selecaoDoMouse() {
        QFETCH(QString, gesto);
        QFETCH(QString, teclas);
        QFETCH(QString, texto);
        QWidget janela;
        auto* e = new MaskedEdit(QStringLiteral("99.999.999/9999-99;1;_"), &janela);
        auto* comum = new QLineEdit(&janela);
        comum->setInputMask(e->editMask().inputMask());
        e->setGeometry(0, 0, 300, 24);
        comum->setGeometry(0, 40, 300, 24);
        e->defineTextoMascara(QStringLiteral("11.222.   /    -  "));
        comum->setText(e->text());
        QCOMPARE(comum->displayText(), e->displayText());
        janela.resize(320, 80);
        janela.show();
        janela.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&janela));
        QWindow* w = janela.windowHandle();
        // Each edit in turn (a selection goes when the focus leaves): where its
        // selection starts, what it selects, and the text once the keys are typed.
        QStringList resultados;
        for (QLineEdit* ed : {static_cast<QLineEdit*>(e), comum}) {
            ed->setFocus();
            QTRY_VERIFY(ed->hasFocus());
            ed->setCursorPosition(6); // after what is typed
            const QPoint noFim = ed->mapTo(&janela, pontoNoCampo(*ed, 15));
            const QPoint noInicio = ed->mapTo(&janela, pontoNoCampo(*ed, 1));
            if (gesto == QLatin1String("triplo")) {
                clicaVariasVezesNoCampo(*ed, 3, 15);
            } else if (gesto == QLatin1String("duplo")) {
                clicaVariasVezesNoCampo(*ed, 2, 15);
            } else if (gesto == QLatin1String("shift")) {
                QTest::mouseClick(w, Qt::LeftButton, Qt::ShiftModifier, noFim);
            } else {
                // From the blanks back over the typed digits.
                QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, noFim);
                QTest::mouseMove(w, noInicio);
                QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, noInicio);
            }
            QVERIFY2(ed->hasSelectedText(), qPrintable(gesto));
            const QString selecao =
                QStringLiteral("%1 \"%2\"").arg(ed->selectionStart()).arg(ed->selectedText());
            QTest::keyClicks(ed, teclas);
            resultados << selecao + QStringLiteral(" -> ") + ed->displayText();
        }
        QCOMPARE(resultados.value(0), resultados.value(1));
        if (!texto.isEmpty()) QCOMPARE(e->textoMascara(), texto);
    }

    void inverso_data() {
        QTest::addColumn<QString>("mascara");
        QTest::addColumn<QString>("texto");
        QTest::newRow("buraco no meio") << "999.999.99-9;0;*"
                                        << "12 .4 6.  -9";
        QTest::newRow("referência") << "!99/9999;1;_"
                                    << "3 /06  ";
        QTest::newRow("telefone") << "!\\(999\\)9999-9999;0; "
                                  << "(0 7)3333-4444";
        QTest::newRow("vazio") << "99.999.999/9999-99;1;_"
                               << "  .   .   /    -  ";
    }
    // Setting a masked text keeps every character at its position.
    void inverso() {
        QFETCH(QString, mascara);
        QFETCH(QString, texto);
        MaskedEdit e(mascara);
        e.defineTextoMascara(texto);
        QCOMPARE(e.textoMascara(), texto);
    }

    void valorArmazenado() {
        MaskedEdit e(QStringLiteral("999.999.99-9;0;*"));
        e.defineValor(QStringLiteral("080000000"));
        QCOMPARE(e.textoMascara(), QStringLiteral("080.000.00-0"));
        e.defineValor(QString());
        QVERIFY(e.vazio());
    }

    // Without a mask it is a plain edit that refuses what Windows-1252 cannot hold.
    void semMascara() {
        MaskedEdit e;
        e.show();
        e.setFocus();
        // QTest types Latin-1 only: other characters arrive as key events with text.
        for (const QChar c : QStringLiteral("Ação €") + QChar(0x0101)) {
            QKeyEvent tecla(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(&e, &tecla);
        }
        QCOMPARE(e.textoMascara(), QStringLiteral("Ação €"));
        QVERIFY(!e.vazio());
    }
};

QTEST_MAIN(TestMascaraEdit)
#include "test_mascara_edit.moc"
