/*
 * Checks the Windows-1252 conversion in both directions, and the test of whether text can be
 * encoded at all. Each _data slot fills the table that Qt Test feeds, row by row, to the slot of
 * the same name. Chosen strings pin the exact bytes, and a pass over all 256 byte values shows
 * that decoding and encoding again loses nothing.
 */
#include "Cp1252.h"

#include <QTest>

class TestCp1252 : public QObject {
    Q_OBJECT

private slots:
    void codifica_data();
    void codifica();
    void bloco80IdaEVolta();
    void todosOsBytesVoltamIguais();
    void aceitaNaEntrada_data();
    void aceitaNaEntrada();
};

void TestCp1252::codifica_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << "KOVA 123" << QByteArray("KOVA 123");
    // The literal is split after \xFA because a hex escape takes every hex digit that follows, and
    // the "ca" of "car" would be swallowed.
    QTest::newRow("latin1") << QStringLiteral("Açúcar São João")
                            << QByteArray("A\xE7\xFA"
                                          "car S\xE3o Jo\xE3o");
    QTest::newRow("euro e aspas") << QStringLiteral("€ “x” – ‰") << QByteArray("\x80 \x93x\x94 \x96 \x89");
    QTest::newRow("sem byte") << QStringLiteral("a\u0100b\u4E2Dc") << QByteArray("a?b?c");
    // Byte 0x80 stands for the euro sign, so the control character U+0080 has no byte of its own
    // and becomes '?'.
    QTest::newRow("controle C1 sem byte") << QStringLiteral("\u0080\u0085") << QByteArray("??");
    // The emoji fills two QString units but must give a single '?', so four units become three
    // bytes.
    QTest::newRow("par substituto vira um") << QStringLiteral("x\U0001F600y") << QByteArray("x?y");
    QTest::newRow("vazio") << QString() << QByteArray();
}

void TestCp1252::codifica() {
    QFETCH(QString, texto);
    QFETCH(QByteArray, bytes);
    QCOMPARE(Cp1252::encode(texto), bytes);
}

void TestCp1252::bloco80IdaEVolta() {
    // The printable characters of 0x80-0x9F, in byte order, without the undefined bytes.
    const QString bloco = QStringLiteral("€‚ƒ„…†‡ˆ‰Š‹ŒŽ‘’“”•–—˜™š›œžŸ");
    const QByteArray bytes(
        "\x80\x82\x83\x84\x85\x86\x87\x88\x89\x8A\x8B\x8C\x8E\x91\x92\x93\x94\x95\x96\x97\x98\x99"
        "\x9A\x9B\x9C\x9E\x9F");
    QCOMPARE(Cp1252::encode(bloco), bytes);
    QCOMPARE(Cp1252::decode(bytes), bloco);
}

void TestCp1252::todosOsBytesVoltamIguais() {
    QByteArray todos;
    for (int b = 0; b < 256; ++b)
        todos.append(char(b));
    // Bytes with no printable character must still decode to one distinct unit each, or the way
    // back could not restore them.
    const QString texto = Cp1252::decode(todos);
    QCOMPARE(texto.size(), 256);
    QCOMPARE(Cp1252::encode(texto), todos);
    QVERIFY(Cp1252::canEncode(texto));
}

void TestCp1252::aceitaNaEntrada_data() {
    QTest::addColumn<QString>("caractere");
    QTest::addColumn<bool>("aceito");
    QTest::newRow("letra") << "a" << true;
    QTest::newRow("cedilha") << QStringLiteral("Ç") << true;
    QTest::newRow("y trema") << QStringLiteral("ÿ") << true;
    QTest::newRow("euro") << QStringLiteral("€") << true;
    QTest::newRow("travessao") << QStringLiteral("—") << true;
    QTest::newRow("a macron") << QStringLiteral("ā") << false;
    QTest::newRow("controle C1") << QStringLiteral("\u0080") << false;
    QTest::newRow("cjk") << QStringLiteral("中") << false;
}

void TestCp1252::aceitaNaEntrada() {
    QFETCH(QString, caractere);
    QFETCH(bool, aceito);
    QCOMPARE(Cp1252::canEncode(caractere.at(0)), aceito);
    QCOMPARE(Cp1252::canEncode(QStringLiteral("ok") + caractere), aceito);
}

QTEST_GUILESS_MAIN(TestCp1252)
#include "test_cp1252.moc"
