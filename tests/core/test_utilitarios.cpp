/*
 * Checks small general helpers: date parts, text cuts, the zero test, waiting, emptying a folder
 * and version numbers. The pure functions run from tables of rows, while the others act on real
 * things: the event loop, files in temporary folders and the test program itself. Files are made
 * through one shared helper, and each folder test checks both what must go and what must stay. The
 * version tests tie the packed number to its three parts.
 */
#include "UComand.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

class TestUtilitarios : public QObject {
    Q_OBJECT

private slots:
    void extraiParteData_data();
    void extraiParteData();
    void copiaEsquerda_data();
    void copiaEsquerda();
    void ehZeroOuVazio_data();
    void ehZeroOuVazio();
    void removeEspacos();
    void aguardaSegundosDeixaOLacoCorrer();
    void aguardaZeroSegundos();
    void limpaPasta();
    void limpaPastaSemCaminhoNaoTocaNada();
    void versaoDoPrograma();
    void numeroVersao_data();
    void numeroVersao();

private:
    // Creates or truncates a file; it is closed when f goes out of scope, so the content is on
    // disk on return. A failing QVERIFY leaves only this helper: the test is marked failed but the
    // caller runs on.
    static void cria(const QString& caminho, const QByteArray& conteudo = "x") {
        QFile f(caminho);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
    }
};

void TestUtilitarios::extraiParteData_data() {
    QTest::addColumn<QString>("parte");
    QTest::addColumn<int>("esperado");
    QTest::newRow("a") << "a" << 2006;
    QTest::newRow("A") << "A" << 2006;
    QTest::newRow("m") << "m" << 11;
    QTest::newRow("M") << "M" << 11;
    QTest::newRow("d") << "d" << 15;
    QTest::newRow("D") << "D" << 15;
    // A letter other than a, m or d in either case gives 0, not an error.
    QTest::newRow("X") << "X" << 0;
    QTest::newRow("y") << "y" << 0;
}

void TestUtilitarios::extraiParteData() {
    QFETCH(QString, parte);
    QFETCH(int, esperado);
    // at(0) needs a text of at least one character, which holds for the rows above. The cast gives
    // both sides of QCOMPARE the same type.
    QCOMPARE(int(ExtraiParteData(parte.at(0), QDate(2006, 11, 15))), esperado);
}

void TestUtilitarios::copiaEsquerda_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("maior") << 9 << "ABCDE";
    QTest::newRow("igual") << 5 << "ABCDE";
    QTest::newRow("menor") << 2 << "AB";
    QTest::newRow("zero") << 0 << "";
    // A negative count gives an empty text, unlike QString::left, which returns the whole string
    // for it.
    QTest::newRow("negativo") << -1 << "";
}

void TestUtilitarios::copiaEsquerda() {
    QFETCH(int, n);
    QFETCH(QString, esperado);
    QCOMPARE(CopiaEsquerda(QStringLiteral("ABCDE"), n), esperado);
}

void TestUtilitarios::ehZeroOuVazio_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("esperado");
    QTest::newRow("vazio") << "" << true;
    // Blanks are not treated as empty: "" counts as zero, but "   " is a text that is not a number
    // and gives false.
    QTest::newRow("brancos nao sao numero") << "   " << false;
    QTest::newRow("zero") << "0" << true;
    QTest::newRow("zero com decimais") << "0,00" << true;
    // The value is compared, not the spelling, so decimals after a comma and a minus sign still
    // count as zero.
    QTest::newRow("zero negativo") << "-0,0" << true;
    QTest::newRow("numero") << "0,01" << false;
    QTest::newRow("negativo") << "-3" << false;
    QTest::newRow("letras") << "abc" << false;
    QTest::newRow("ponto decimal nao e numero") << "0.5" << false;
}

void TestUtilitarios::ehZeroOuVazio() {
    QFETCH(QString, texto);
    QFETCH(bool, esperado);
    QCOMPARE(EhZeroOuVazio(texto), esperado);
}

void TestUtilitarios::removeEspacos() {
    QCOMPARE(RemoveEspacos(QStringLiteral("  12  34 ")), QStringLiteral("1234"));
    QCOMPARE(RemoveEspacos(QString()), QString());
}

void TestUtilitarios::aguardaSegundosDeixaOLacoCorrer() {
    bool disparou = false;
    // The timer can fire only if the wait keeps the event loop running; a plain sleep of one
    // second would leave disparou false.
    QTimer::singleShot(20, this, [&] { disparou = true; });
    QElapsedTimer relogio;
    relogio.start();
    AguardaSegundos(1);
    QVERIFY(disparou);
    QVERIFY2(relogio.elapsed() >= 1000, qPrintable(QString::number(relogio.elapsed())));
}

void TestUtilitarios::aguardaZeroSegundos() {
    bool rodou = false;
    // A queued call runs when events are next processed, so even a wait of zero seconds has to
    // make one pass through the loop.
    QMetaObject::invokeMethod(
        this, [&] { rodou = true; }, Qt::QueuedConnection);
    AguardaSegundos(0);
    QVERIFY(rodou);
}

void TestUtilitarios::limpaPasta() {
    QTemporaryDir raiz;
    // A mixed-case name: the path must be used as given.
    const QString pasta = raiz.path() + QStringLiteral("/Envio Temp");
    QVERIFY(QDir().mkpath(pasta + QStringLiteral("/SubPasta")));
    const QString fora = raiz.path() + QStringLiteral("/fora.txt");
    cria(fora);
    cria(pasta + QStringLiteral("/a.txt"));
    cria(pasta + QStringLiteral("/.oculto"));
    cria(pasta + QStringLiteral("/SomenteLeitura.db"));
    // A read-only file must be deleted too; on Windows that fails until the attribute is cleared.
    QFile::setPermissions(pasta + QStringLiteral("/SomenteLeitura.db"), QFile::ReadOwner);
    cria(pasta + QStringLiteral("/SubPasta/fica.txt"));
    QVERIFY(QFile::link(fora, pasta + QStringLiteral("/atalho.txt")));
    QVERIFY(QFile::link(raiz.path(), pasta + QStringLiteral("/atalhoPasta")));
    // The link's target is made read-only so that a permission change made through the link would
    // show up in the last check.
    QFile::setPermissions(fora, QFile::ReadOwner);

    LimpaPasta(pasta + QLatin1Char('/'));

    // Hidden and System are needed here: without them a leftover such as .oculto would not be
    // listed and the test would pass wrongly.
    const QStringList restam = QDir(pasta).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    // Only files and the link to a file go. The subfolder stays with its content, and so does the
    // link to a folder, which here points back at the parent.
    QCOMPARE(restam, (QStringList{"SubPasta", "atalhoPasta"}));
    QVERIFY(QFile::exists(pasta + QStringLiteral("/SubPasta/fica.txt")));
    // The link went, its target stayed as it was.
    QVERIFY(QFile::exists(fora));
    QCOMPARE(QFile::permissions(fora) & QFile::WriteOwner, QFile::Permissions());
}

void TestUtilitarios::limpaPastaSemCaminhoNaoTocaNada() {
    QTemporaryDir dir;
    // Qt takes an empty path as the current folder, so a temporary folder is made current and
    // holds a file that would be lost if the path were not refused.
    const QString anterior = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    cria(dir.path() + QStringLiteral("/fica.txt"));
    LimpaPasta(QString());
    LimpaPasta(QStringLiteral("  "));
    LimpaPasta(dir.path() + QStringLiteral("/nao-existe"));
    // The old folder is restored before the check, so a failure doesn't leave later tests in a
    // folder that is about to be deleted.
    QDir::setCurrent(anterior);
    QVERIFY(QFile::exists(dir.path() + QStringLiteral("/fica.txt")));
}

void TestUtilitarios::versaoDoPrograma() {
    const QString programa = QCoreApplication::applicationFilePath();
    QCOMPARE(ObtemVersaoPrograma(programa), 20230100);
    // The 7s differ from the expected 2023, 1 and 0, so an output that was not written is noticed.
    quint16 maior = 7, menor = 7, release = 7;
    ObtemVersaoArquivo(programa, maior, menor, release);
    QCOMPARE(maior, quint16(2023));
    QCOMPARE(menor, quint16(1));
    QCOMPARE(release, quint16(0));

    // Any other file has no version information: 0, outputs untouched.
    QTemporaryDir dir;
    const QString outro = dir.path() + QStringLiteral("/outro.exe");
    cria(outro);
    QCOMPARE(ObtemVersaoPrograma(outro), 0);
    QCOMPARE(ObtemVersaoPrograma(dir.path() + QStringLiteral("/nao-existe")), 0);
    maior = menor = release = 7;
    ObtemVersaoArquivo(outro, maior, menor, release);
    QCOMPARE(maior, quint16(7));
    QCOMPARE(menor, quint16(7));
    QCOMPARE(release, quint16(7));
}

void TestUtilitarios::numeroVersao_data() {
    QTest::addColumn<int>("maior");
    QTest::addColumn<int>("menor");
    QTest::addColumn<int>("release");
    QTest::addColumn<int>("numero");
    QTest::newRow("3.12.5") << 3 << 12 << 5 << 31205;
    QTest::newRow("3.12.7") << 3 << 12 << 7 << 31207;
    QTest::newRow("2023.1.0") << 2023 << 1 << 0 << 20230100;
    QTest::newRow("1.0.0") << 1 << 0 << 0 << 10000;
    // The number is the parts written one after another, minor and release with at least two
    // digits: "1", "100" and "02" give 110002. Weights of 10000 and 100 would give 20002 here,
    // though they agree for 3.12.5 (31205).
    QTest::newRow("3 digitos no menor") << 1 << 100 << 2 << 110002;
}

void TestUtilitarios::numeroVersao() {
    QFETCH(int, maior);
    QFETCH(int, menor);
    QFETCH(int, release);
    QFETCH(int, numero);
    QCOMPARE(NumeroVersao(quint16(maior), quint16(menor), quint16(release)), numero);
}

QTEST_GUILESS_MAIN(TestUtilitarios)
#include "test_utilitarios.moc"
