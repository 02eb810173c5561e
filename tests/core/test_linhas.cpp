/*
 * Tests the functions that number, convert, clear and total the summary lines a document keeps in
 * SITDIA2, one row per line code. A fixture object is built before a test or data row and
 * destroyed after it, so tables are filled from the start in each one. The usual path is to insert
 * group rows in DEFSCFOP and lines in SITDIA2, call the function, then read the document back as a
 * map from code to five amounts and compare the whole map. The valid codes depend on the reference
 * month, with separate numberings for 1997 to 2002, for 2003 and from 2004 on, so many tests
 * repeat the same steps per period. Refusals are checked through the message text and by showing
 * that the stored lines did not change.
 */
#include "ErroTeste.h"
#include "UComand.h"

#include "AmbienteTeste.h"
#include "Banco.h"
#include "Erros.h"
#include "ReferenciaTeste.h"

#include <QMap>
#include <QSqlQuery>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

namespace {
const QString Inscricao = QStringLiteral("080.123.45-7");
// The order here fixes the positions in the lists that linhas() returns, and limpaValores compares
// by position: 0 is VLCONTABIL, 1 VLBASE, 2 VLIMPOSTO, 3 VLISENTOS, 4 VLOUTROS. Reordering the
// names without changing those expected lists breaks that test.
const QStringList Valores = {QStringLiteral("VLCONTABIL"), QStringLiteral("VLBASE"),
                             QStringLiteral("VLIMPOSTO"), QStringLiteral("VLISENTOS"),
                             QStringLiteral("VLOUTROS")};

using Faixas = QList<QPair<int, int>>;

// Group rows of an era numbered with two digits: every code of each range.
void insereEraDoisDigitos(QSqlDatabase db, const QString& inicio, const QString& fim, const Faixas& faixas) {
    // Both ends of a range are included, so {11, 18} gives eight rows. The code goes in twice, as
    // a number in CDCFOP_I and as text in IDSITDIA2, and IDSITDIA2_ANT is left out, so these rows
    // name no predecessor unless a test sets one later.
    for (const auto& [de, ate] : faixas)
        for (int c = de; c <= ate; ++c)
            insereLinhaTeste(db, QStringLiteral("DEFSCFOP"),
                             {{QStringLiteral("DTINICIAL"), inicio},
                              {QStringLiteral("DTFINAL"), fim},
                              {QStringLiteral("CDCFOP_I"), c},
                              {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                              {QStringLiteral("IDSITDIA2"), QString::number(c)}});
}

// Expands ranges into text codes in the order of the ranges. Text order and numeric order agree
// for two-digit codes but not once "1100" and "13" meet, so callers sort the list before comparing
// it with the keys of a map.
QStringList codigos(const Faixas& faixas) {
    QStringList r;
    for (const auto& [de, ate] : faixas)
        for (int c = de; c <= ate; ++c)
            r << QString::number(c);
    return r;
}

// The six ranges match the six blocks that linhasCFOP_data expects, in the order DE, FO, EX for
// incoming and then DE, FO, EX for outgoing. The holes between them (19, 20, 29, 30, 37 to 40 and
// so on) are codes the period does not have. This gives 44 codes here and 62 in the 2003 list
// below.
const Faixas Era1997 = {{11, 18}, {21, 28}, {31, 36}, {41, 48}, {51, 58}, {61, 66}};
const Faixas Era2003 = {{13, 24}, {25, 35}, {37, 44}, {49, 60}, {61, 71}, {73, 80}};

struct Bloco {
    QString inicial, final_, outras, transporte, comunicacao, energia;
};

// Gathers the six output parameters in one value. The fields start as null strings, so an ambito
// or period for which ObtemLinhasCFOP writes nothing would come back as empty codes; the tests for
// that case call the function directly with marked strings instead.
Bloco bloco(const QString& ambito, const QString& sentido, const QString& referencia) {
    Bloco b;
    ObtemLinhasCFOP(ambito, sentido, referencia, b.inicial, b.final_, b.outras, b.transporte, b.comunicacao,
                    b.energia);
    return b;
}
} // namespace

class TestLinhas : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before and cleanup after each test function, and again for each row of a
    // function that has a _data slot. No row can therefore count on data inserted by an earlier
    // one.
    void init();
    void cleanup();

    void letrasEspeciais_data();
    void letrasEspeciais();
    void letrasSemLinha();

    void linhasCFOP_data();
    void linhasCFOP();
    void linhasCFOPInalteradas_data();
    void linhasCFOPInalteradas();
    void linhasCFOPReferenciaInvalida();

    void linhasDasTresEras_data();
    void linhasDasTresEras();
    void converte2003Para2004();
    void converteComLinhasLidas();
    void converteNumaLeituraRepetida();
    void converteSemDefinicoes_data();
    void converteSemDefinicoes();
    void converteInterrompidaNaoMudaNada();
    void converteSemInscricao();
    void converteComGruposLidosUmaVez_data();
    void converteComGruposLidosUmaVez();
    void converteComGruposLidosUmaVezRecusa();

    void limpaValores_data();
    void limpaValores();

    void estimativa_data();
    void estimativa();
    void estimativaSemFaixa();
    void estimativaSemVrte_data();
    void estimativaSemVrte();

    void limiteMEE_data();
    void limiteMEE();
    void limiteMEEFalhas();

    void valorProporcional_data();
    void valorProporcional();

private:
    // Held by pointer so that cleanup can destroy the environment and init can build another while
    // the test object itself lives on. It is null outside a running test, so the helpers below may
    // be called only from test bodies.
    std::unique_ptr<AmbienteTeste> m_amb;

    // Stores one line with the same amount in all five columns, which lets a test follow a line by
    // a single number after renumbering. Tests that need only a base, or a NULL base, insert into
    // SITDIA2 themselves.
    void linha(const QString& referencia, const QString& codigo, double valor) const {
        QVariantMap v{{QStringLiteral("CDINSCEST"), Inscricao},
                      {QStringLiteral("DTREF"), referencia},
                      {QStringLiteral("NRLINHA"), codigo}};
        for (const QString& c : Valores)
            v.insert(c, valor);
        m_amb->insere(QStringLiteral("SITDIA2"), v);
    }
    // Every line of the document with its five amounts (NULL as an invalid value).
    QMap<QString, QVariantList> linhas(const QString& referencia) const {
        // The map keeps its keys in text order, so keys() compares directly with a sorted list. A
        // code stored twice would collapse into one entry, since insert replaces the earlier
        // value.
        QMap<QString, QVariantList> r;
        QSqlQuery q =
            executa(QStringLiteral("SELECT NRLINHA, %1 FROM SITDIA2 WHERE CDINSCEST = ? AND DTREF = ?")
                        .arg(Valores.join(QLatin1Char(','))),
                    {Inscricao, referencia});
        while (q.next()) {
            QVariantList v;
            // Starts at 1 because column 0 of the query is NRLINHA. NULL becomes an invalid
            // QVariant and not 0.0, so a cleared or newly added amount can be told from a stored
            // zero.
            for (int i = 1; i <= Valores.size(); ++i)
                v << (q.value(i).isNull() ? QVariant() : QVariant(q.value(i).toDouble()));
            r.insert(q.value(0).toString(), v);
        }
        return r;
    }
    // The key is year then month without a separator, "200505", while the documents use "05/2005".
    // An invalid QVariant as the value stores a row whose VLUFIR is NULL, which estimativaSemVrte
    // needs.
    void vrte(const QString& aaaamm, const QVariant& valor) const {
        m_amb->insere(QStringLiteral("UFIR"),
                      {{QStringLiteral("AAMMREF"), aaaamm}, {QStringLiteral("VLUFIR"), valor}});
    }
};

void TestLinhas::init() {
    m_amb = std::make_unique<AmbienteTeste>();
    // A failure inside init makes Qt Test skip the test function, so the tests do not run against
    // an environment that did not open.
    QVERIFY(m_amb->valido());
}

void TestLinhas::cleanup() {
    m_amb.reset();
}

void TestLinhas::letrasEspeciais_data() {
    QTest::addColumn<QStringList>("marcadas");
    QTest::addColumn<QString>("letras");
    // The position in this list gives the letter: the first column is A and the eighth is H.
    // STGIICMS is third and STMRESC eighth, hence "CH" in the first row.
    const QStringList todas = {QStringLiteral("STMUDAMUNI"), QStringLiteral("STVLADICIO"),
                               QStringLiteral("STGIICMS"),   QStringLiteral("STMOVCACRU"),
                               QStringLiteral("STESTOQUE"),  QStringLiteral("STOPCREGAP"),
                               QStringLiteral("STCREDACUM"), QStringLiteral("STMRESC")};
    QTest::newRow("GI e mapa") << QStringList{QStringLiteral("STGIICMS"), QStringLiteral("STMRESC")}
                               << QStringLiteral("CH");
    QTest::newRow("todas") << todas << QStringLiteral("ABCDEFGH");
    QTest::newRow("nenhuma") << QStringList() << QString();
    // The columns are listed in reverse on purpose of the check: STCREDACUM is G and STMOVCACRU is
    // D, and "DG" shows that the letters follow the fixed column order and not the order in which
    // they were marked.
    QTest::newRow("cafe e credito") << QStringList{QStringLiteral("STCREDACUM"), QStringLiteral("STMOVCACRU")}
                                    << QStringLiteral("DG");
}

void TestLinhas::letrasEspeciais() {
    QFETCH(QStringList, marcadas);
    QFETCH(QString, letras);
    // The row holds "S" or "N" in nine columns, one more than there are letters. STMRCOMBUSTIVEL
    // is "N" in all the data rows, so these cases say nothing about what an "S" there would do.
    QVariantMap v{{QStringLiteral("NRINSCEST"), Inscricao},
                  {QStringLiteral("DTREF"), QStringLiteral("05/2010")}};
    for (const char* c : {"STMUDAMUNI", "STVLADICIO", "STGIICMS", "STMOVCACRU", "STESTOQUE", "STOPCREGAP",
                          "STCREDACUM", "STMRESC", "STMRCOMBUSTIVEL"})
        v.insert(QLatin1String(c),
                 marcadas.contains(QLatin1String(c)) ? QStringLiteral("S") : QStringLiteral("N"));
    // Only "S" counts; a lower-case "s" does not.
    if (marcadas.isEmpty()) v.insert(QStringLiteral("STGIICMS"), QStringLiteral("s"));
    m_amb->insere(QStringLiteral("INFESP"), v);
    // Starting from a filled string shows that LeInfEspeciais replaces the content; if it
    // appended, the result would be "XYZCH" and not "CH".
    QString lidas = QStringLiteral("XYZ");
    LeInfEspeciais(Inscricao, QStringLiteral("05/2010"), lidas);
    QCOMPARE(lidas, letras);
}

void TestLinhas::letrasSemLinha() {
    m_amb->insere(QStringLiteral("INFESP"), {{QStringLiteral("NRINSCEST"), Inscricao},
                                             {QStringLiteral("DTREF"), QStringLiteral("06/2010")},
                                             {QStringLiteral("STGIICMS"), QStringLiteral("S")}});
    // With no INFESP row for 05/2010 the output must still be emptied, or a caller would go on
    // with the letters of the document read before. The row stored for 06/2010 would yield "C" if
    // the lookup ignored the reference.
    QString lidas = QStringLiteral("AB");
    LeInfEspeciais(Inscricao, QStringLiteral("05/2010"), lidas);
    QCOMPARE(lidas, QString());
}

void TestLinhas::linhasCFOP_data() {
    QTest::addColumn<QString>("ambito");
    QTest::addColumn<QString>("sentido");
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<QStringList>("esperado");
    // Turns the numbers into the text codes the function returns. Their order is that of the Bloco
    // fields: first line, last line, outras, transporte, comunicacao, energia. In all the rows
    // below outras equals the last line of the block.
    auto l = [](std::initializer_list<int> c) {
        QStringList r;
        for (int v : c)
            r << QString::number(v);
        return r;
    };
    QTest::newRow("1997 DE E") << "DE"
                               << "E"
                               << "01/1997" << l({11, 18, 18, 16, 15, 14});
    QTest::newRow("2002 DE S") << "DE"
                               << "S"
                               << "12/2002" << l({41, 48, 48, 46, 45, 44});
    QTest::newRow("2000 FO E") << "FO"
                               << "E"
                               << "03/2000" << l({21, 28, 28, 26, 25, 24});
    // A sentido of "X" gets the outgoing block, 51 to 58, so "E" is the value that selects
    // incoming lines and this other one is not refused.
    QTest::newRow("2000 FO saida qualquer") << "FO"
                                            << "X"
                                            << "03/2000" << l({51, 58, 58, 56, 55, 54});
    // The EX block of this period is shorter and its special lines sit closer to the end: 35, 34
    // and 33 after a last line of 36, against 16, 15 and 14 after 18 for DE. The offsets cannot be
    // shared between blocks.
    QTest::newRow("2001 EX E") << "EX"
                               << "E"
                               << "06/2001" << l({31, 36, 36, 35, 34, 33});
    QTest::newRow("2001 EX S") << "EX"
                               << "S"
                               << "06/2001" << l({61, 66, 66, 65, 64, 63});
    // January 2003 is the first month of the second numbering and 12/2002 above is the last of the
    // first one; the pair 12/2003 and 01/2004 marks the next change in the same way.
    QTest::newRow("2003 DE E") << "DE"
                               << "E"
                               << "01/2003" << l({13, 24, 24, 18, 17, 16});
    QTest::newRow("2003 DE S") << "DE"
                               << "S"
                               << "02/2003" << l({49, 60, 60, 54, 53, 52});
    QTest::newRow("2003 FO E") << "FO"
                               << "E"
                               << "07/2003" << l({25, 35, 35, 30, 29, 28});
    QTest::newRow("2003 FO S") << "FO"
                               << "S"
                               << "07/2003" << l({61, 71, 71, 66, 65, 64});
    QTest::newRow("2003 EX E") << "EX"
                               << "E"
                               << "12/2003" << l({37, 44, 44, 41, 40, 39});
    QTest::newRow("2003 EX S") << "EX"
                               << "S"
                               << "12/2003" << l({73, 80, 80, 77, 76, 75});
    // From 2004 the codes have four digits and the first digit tells the block: 1, 2, 3 for
    // incoming DE, FO, EX and 5, 6, 7 for outgoing. The rest is regular, with x100 to x900 as the
    // limits and x350, x300, x250 for the last three.
    QTest::newRow("2004 DE E") << "DE"
                               << "E"
                               << "01/2004" << l({1100, 1900, 1900, 1350, 1300, 1250});
    QTest::newRow("2010 DE S") << "DE"
                               << "S"
                               << "05/2010" << l({5100, 5900, 5900, 5350, 5300, 5250});
    QTest::newRow("2010 FO E") << "FO"
                               << "E"
                               << "05/2010" << l({2100, 2900, 2900, 2350, 2300, 2250});
    QTest::newRow("2018 FO S") << "FO"
                               << "S"
                               << "12/2018" << l({6100, 6900, 6900, 6350, 6300, 6250});
    QTest::newRow("2010 EX E") << "EX"
                               << "E"
                               << "05/2010" << l({3100, 3900, 3900, 3350, 3300, 3250});
    QTest::newRow("2010 EX S") << "EX"
                               << "S"
                               << "05/2010" << l({7100, 7900, 7900, 7350, 7300, 7250});
}

void TestLinhas::linhasCFOP() {
    QFETCH(QString, ambito);
    QFETCH(QString, sentido);
    QFETCH(QString, referencia);
    QFETCH(QStringList, esperado);
    const Bloco b = bloco(ambito, sentido, referencia);
    QCOMPARE((QStringList{b.inicial, b.final_, b.outras, b.transporte, b.comunicacao, b.energia}), esperado);
}

void TestLinhas::linhasCFOPInalteradas_data() {
    QTest::addColumn<QString>("ambito");
    QTest::addColumn<QString>("referencia");
    QTest::newRow("antes de 1997") << "DE"
                                   << "12/1996";
    QTest::newRow("ambito desconhecido") << "XX"
                                         << "05/2010";
    QTest::newRow("ambito em minusculas") << "de"
                                          << "05/2010";
}

void TestLinhas::linhasCFOPInalteradas() {
    QFETCH(QString, ambito);
    QFETCH(QString, referencia);
    // Six different marks show that none of the outputs is written and that none is swapped with
    // another. A caller has to set its own defaults, because these inputs raise no error either.
    QString a = QStringLiteral("a"), b = QStringLiteral("b"), c = QStringLiteral("c"),
            d = QStringLiteral("d"), e = QStringLiteral("e"), f = QStringLiteral("f");
    ObtemLinhasCFOP(ambito, QStringLiteral("E"), referencia, a, b, c, d, e, f);
    QCOMPARE((QStringList{a, b, c, d, e, f}), (QStringList{"a", "b", "c", "d", "e", "f"}));
}

void TestLinhas::linhasCFOPReferenciaInvalida() {
    QString a, b, c, d, e, f;
    // The bad forms are a month outside 01 to 12, year 0000, a wrong separator, a letter in the
    // month, a missing leading zero, no month and an empty string. All must be refused with the
    // same message code, unlike the well-formed months before 1997, which are accepted and leave
    // the outputs alone.
    for (const QString& ref :
         {QStringLiteral("13/2005"), QStringLiteral("00/2005"), QStringLiteral("05/0000"),
          QStringLiteral("05-2005"), QStringLiteral("o5/2005"), QStringLiteral("5/2005"),
          QStringLiteral("2005"), QString()}) {
        const QString msg = mensagemDe(
            [&] { ObtemLinhasCFOP(QStringLiteral("DE"), QStringLiteral("E"), ref, a, b, c, d, e, f); });
        QVERIFY2(msg.startsWith(QStringLiteral("[COM-ERR002]\r")), qPrintable(msg));
    }
}

void TestLinhas::linhasDasTresEras_data() {
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<QStringList>("esperadas");
    QTest::newRow("1997-2002") << QStringLiteral("06/2001") << codigos(Era1997);
    QTest::newRow("2003") << QStringLiteral("07/2003") << codigos(Era2003);
    QTest::newRow("desde 2004") << QStringLiteral("05/2010") << LinhasResumoOperacoes2004();
}

// One DEFSCFOP with the three numberings, each closed where the next begins: a
// document gets exactly its era's lines, and the blocks of ObtemLinhasCFOP cover
// them.
void TestLinhas::linhasDasTresEras() {
    QFETCH(QString, referencia);
    QFETCH(QStringList, esperadas);
    // All three numberings are in the table at once, so the conversion has to choose by the
    // validity dates. With just the period under test inserted, a query that ignored the dates
    // would pass too.
    insereEraDoisDigitos(m_amb->db(), QStringLiteral("1997-01-01"), QStringLiteral("2002-12-31"), Era1997);
    insereEraDoisDigitos(m_amb->db(), QStringLiteral("2003-01-01"), QStringLiteral("2003-12-31"), Era2003);
    insereGruposCFOP2004(m_amb->db());
    // Lines of the other eras and one no era knows.
    for (const char* c : {"11", "13", "5100", "99"})
        linha(referencia, QLatin1String(c), 7);

    ConverteLinhasSitdia2(Inscricao, referencia);
    const QMap<QString, QVariantList> lidas = linhas(referencia);
    QStringList ordenadas = esperadas;
    ordenadas.sort();
    QCOMPARE(lidas.keys(), ordenadas);
    // A line valid in the era keeps its amounts; an added one has none.
    for (const QString& c : lidas.keys()) {
        const bool tinha = c == QLatin1String("11") || c == QLatin1String("13") || c == QLatin1String("5100");
        QCOMPARE(lidas[c].value(0), tinha ? QVariant(7.0) : QVariant());
    }

    // Counts how many lines fall inside each of the six blocks. A line outside all blocks makes
    // the total too small and one inside two blocks makes it too large. For 1997 the sum is 8 + 8
    // + 6 + 8 + 8 + 6 = 44, the size of the list.
    int cobertas = 0;
    for (const char* ambito : {"DE", "FO", "EX"})
        for (const char* sentido : {"E", "S"}) {
            const Bloco b = bloco(QLatin1String(ambito), QLatin1String(sentido), referencia);
            for (const QString& c : {b.inicial, b.final_, b.outras, b.transporte, b.comunicacao, b.energia})
                QVERIFY2(esperadas.contains(c), qPrintable(c));
            for (const QString& c : esperadas)
                if (c.toInt() >= b.inicial.toInt() && c.toInt() <= b.final_.toInt()) ++cobertas;
        }
    QCOMPARE(cobertas, esperadas.size());
}

void TestLinhas::converte2003Para2004() {
    const QString ref = QStringLiteral("05/2005");
    insereGruposCFOP2004(m_amb->db());
    // The pairs are current code and former code. A stored line with the former code is renumbered
    // and keeps its amounts, so 13 with 10 becomes 1100 with 10. 6100 has a former code 61 that
    // the document lacks, so it is simply added without amounts.
    const QList<QPair<QString, QString>> anteriores = {{"1100", "13"}, {"1250", "16"}, {"5100", "49"},
                                                       {"5900", "60"}, {"6100", "61"}, {"1200", "1200"}};
    for (const auto& [codigo, anterior] : anteriores)
        executa(QStringLiteral("UPDATE DEFSCFOP SET IDSITDIA2_ANT = ? WHERE IDSITDIA2 = ?"),
                {anterior, codigo});
    linha(ref, QStringLiteral("13"), 10);
    linha(ref, QStringLiteral("16"), 20);
    linha(ref, QStringLiteral("49"), 30); // its new code is already there
    linha(ref, QStringLiteral("5100"), 77);
    linha(ref, QStringLiteral("60"), 40);
    linha(ref, QStringLiteral("1200"), 5);                     // a code that is its own predecessor stays
    linha(ref, QStringLiteral("99"), 50);                      // no code of the period
    linha(QStringLiteral("06/2005"), QStringLiteral("13"), 1); // another document

    ConverteLinhasSitdia2(Inscricao, ref);
    const QMap<QString, QVariantList> lidas = linhas(ref);
    QCOMPARE(lidas.size(), LinhasResumoOperacoes2004().size());
    QStringList esperadas = LinhasResumoOperacoes2004();
    esperadas.sort();
    QCOMPARE(lidas.keys(), esperadas);
    const QMap<QString, double> comValor = {
        {"1100", 10}, {"1250", 20}, {"5100", 77}, {"5900", 40}, {"1200", 5}};
    for (const QString& c : lidas.keys()) {
        const QVariant esperado = comValor.contains(c) ? QVariant(comValor[c]) : QVariant();
        for (const QVariant& v : lidas[c])
            QCOMPARE(v, esperado);
    }
    QCOMPARE(linhas(QStringLiteral("06/2005")).keys(), QStringList{QStringLiteral("13")});

    // Running again changes nothing.
    ConverteLinhasSitdia2(Inscricao, ref);
    QCOMPARE(linhas(ref), lidas);
}

// A caller that has just read the lines hands their codes over: the same changes,
// and whether anything was written.
void TestLinhas::converteComLinhasLidas() {
    const QString ref = QStringLiteral("05/2005");
    insereGruposCFOP2004(m_amb->db());
    executa(QStringLiteral("UPDATE DEFSCFOP SET IDSITDIA2_ANT = '13' WHERE IDSITDIA2 = '1100'"));
    linha(ref, QStringLiteral("13"), 10);
    linha(ref, QStringLiteral("99"), 50);

    // The last argument must match what is stored, since it stands in for the reading of SITDIA2.
    // Here 13 is renumbered, 99 is removed and the remaining codes are added, so the call returns
    // true.
    QVERIFY(ConverteLinhasSitdia2(Inscricao, ref, {QStringLiteral("13"), QStringLiteral("99")}));
    const QMap<QString, QVariantList> lidas = linhas(ref);
    QStringList esperadas = LinhasResumoOperacoes2004();
    esperadas.sort();
    QCOMPARE(lidas.keys(), esperadas);
    QCOMPARE(lidas[QStringLiteral("1100")].value(0), QVariant(10.0));

    // SQLite's total_changes() counts the rows inserted, updated or deleted on the connection
    // since it was opened. An equal count proves that nothing was written, even an update that
    // would leave the same values, which comparing the lines alone cannot show.
    const QVariant antes = valorUnico(QStringLiteral("SELECT total_changes()"));
    QVERIFY(!ConverteLinhasSitdia2(Inscricao, ref, lidas.keys()));
    QCOMPARE(valorUnico(QStringLiteral("SELECT total_changes()")), antes);
    QCOMPARE(linhas(ref), lidas);
}

// Within a run of repeated reads the group rows of a reference may be reused from one
// document to the next; a change to them in between is seen all the same.
void TestLinhas::converteNumaLeituraRepetida() {
    const QString ref = QStringLiteral("05/2005");
    insereGruposCFOP2004(m_amb->db());
    // The object has to be a named variable: it lives until the test returns and so spans all the
    // calls below. An unnamed temporary would be destroyed at the end of this line, before the
    // first conversion.
    const LeiturasRepetidas run;
    // An empty list says the document has no lines yet, so the complete set is inserted and the
    // result is true.
    QVERIFY(ConverteLinhasSitdia2(Inscricao, ref, {}));
    QStringList esperadas = LinhasResumoOperacoes2004();
    esperadas.sort();
    QCOMPARE(linhas(ref).keys(), esperadas);
    // Nothing written: the second document of the reference reuses the first one's rows.
    QVERIFY(!ConverteLinhasSitdia2(Inscricao, ref, esperadas));
    QVERIFY(!ConverteLinhasSitdia2(Inscricao, ref, esperadas));

    // The group is renamed while the run is still open. If the conversion went on using rows kept
    // from before the update, it would find 1100 valid and return false; instead 1100 is removed,
    // 1101 is added and the number of lines stays the same.
    executa(QStringLiteral("UPDATE DEFSCFOP SET IDSITDIA2 = '1101' WHERE IDSITDIA2 = '1100'"));
    QVERIFY(ConverteLinhasSitdia2(Inscricao, ref, esperadas));
    const QStringList depois = linhas(ref).keys();
    QVERIFY(depois.contains(QStringLiteral("1101")));
    QVERIFY(!depois.contains(QStringLiteral("1100")));
    QCOMPARE(depois.size(), esperadas.size());
}

void TestLinhas::converteSemDefinicoes_data() {
    QTest::addColumn<QString>("caso");
    QTest::newRow("tabela vazia") << QStringLiteral("vazia");
    QTest::newRow("encerradas antes") << QStringLiteral("encerradas");
    QTest::newRow("comecam depois") << QStringLiteral("futuras");
    QTest::newRow("outro tipo") << QStringLiteral("tipo");
}

void TestLinhas::converteSemDefinicoes() {
    QFETCH(QString, caso);
    const QString ref = QStringLiteral("05/2005");
    // The closing date is the day before 1 May 2005, and the case below opens on 2 May. Both leave
    // 05/2005 without groups, so the day that counts for a reference is the first of its month,
    // not any day within it.
    if (caso == QLatin1String("encerradas"))
        insereGruposCFOP2004(m_amb->db(), QStringLiteral("2004-01-01"), QStringLiteral("2005-04-30"));
    if (caso == QLatin1String("futuras")) insereGruposCFOP2004(m_amb->db(), QStringLiteral("2005-05-02"));
    if (caso == QLatin1String("tipo")) {
        insereGruposCFOP2004(m_amb->db());
        // The rows keep valid dates and differ only in the type, so this case fails if the
        // conversion stops filtering on TPCFOP = '1'.
        executa(QStringLiteral("UPDATE DEFSCFOP SET TPCFOP = '2'"));
    }
    linha(ref, QStringLiteral("5100"), 100);
    linha(ref, QStringLiteral("13"), 5);
    const QMap<QString, QVariantList> antes = linhas(ref);

    // The refusal protects the data: with no valid group, all stored lines would count as
    // belonging to no code and be deleted. The message has to name the reference and say that the
    // lines were kept.
    const QString msg = mensagemDe([&] { ConverteLinhasSitdia2(Inscricao, ref); });
    QVERIFY2(msg.contains(ref) && msg.contains(QStringLiteral("mantidas")), qPrintable(msg));
    QCOMPARE(linhas(ref), antes);
}

void TestLinhas::converteInterrompidaNaoMudaNada() {
    const QString ref = QStringLiteral("05/2005");
    insereGruposCFOP2004(m_amb->db());
    executa(QStringLiteral("UPDATE DEFSCFOP SET IDSITDIA2_ANT = '13' WHERE IDSITDIA2 = '1100'"));
    // Both lines must be stored before the trigger below is created, because it aborts any INSERT
    // into SITDIA2, including those made by this helper.
    linha(ref, QStringLiteral("13"), 10);
    linha(ref, QStringLiteral("99"), 50);
    const QMap<QString, QVariantList> antes = linhas(ref);
    // The renumbering and the clean-up run first; the added lines fail.
    executa(QStringLiteral(
        "CREATE TRIGGER falha BEFORE INSERT ON SITDIA2 BEGIN SELECT RAISE(ABORT, 'falha simulada'); END"));
    QVERIFY(mensagemDe([&] { ConverteLinhasSitdia2(Inscricao, ref); })
                .startsWith(QStringLiteral(
                    "Não foi possível concluir a operação no banco de dados.\nOs dados foram recusados por "
                    "uma regra do banco de dados.\n\nMensagem do banco de dados: falha simulada")));
    // By the time the insert fails, 13 has become 1100 and 99 has been deleted. Finding both lines
    // as before shows that the steps share one transaction and are rolled back together.
    QCOMPARE(linhas(ref), antes);
}

void TestLinhas::converteSemInscricao() {
    insereGruposCFOP2004(m_amb->db());
    // Three blanks are treated like an empty registration. Without the refusal a full set of lines
    // would be inserted under a blank key, which the count of SITDIA2 below would reveal.
    for (const QString& insc : {QString(), QStringLiteral("   ")})
        QVERIFY(mensagemDe([&] {
                    ConverteLinhasSitdia2(insc, QStringLiteral("05/2005"));
                }).contains(QStringLiteral("inscrição")));
    QCOMPARE(m_amb->conta(QStringLiteral("SITDIA2")), 0);
}

void TestLinhas::converteComGruposLidosUmaVez_data() {
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<QStringList>("codigos");
    QTest::newRow("1997-2002, linhas de outras eras")
        << QStringLiteral("06/2001") << QStringList{"11", "13", "5100", "99"};
    // Code 81 lies just past the last range of 2003, 73 to 80, so it is removed, while 13, 49 and
    // 60 stay.
    QTest::newRow("2003") << QStringLiteral("07/2003") << QStringList{"13", "49", "60", "81"};
    QTest::newRow("desde 2004, renumeradas")
        << QStringLiteral("05/2005") << QStringList{"1200", "13", "16", "49", "5100", "60", "99"};
    QStringList todas = LinhasResumoOperacoes2004();
    todas.sort();
    // The two rows here test the edge of the return value: the complete list needs no writing and
    // gives false, while mid(1) leaves out just the first code in text order, so one insert is
    // enough to give true.
    QTest::newRow("desde 2004, completa") << QStringLiteral("05/2010") << todas;
    QTest::newRow("desde 2004, sem uma") << QStringLiteral("11/2012") << todas.mid(1);
    QTest::newRow("desde 2004, sem linhas") << QStringLiteral("12/2018") << QStringList();
}

// The groups of every era read once give each document the changes that reading them
// for the document gives, and again for the next document of the same day.
void TestLinhas::converteComGruposLidosUmaVez() {
    QFETCH(QString, referencia);
    QFETCH(QStringList, codigos);
    insereEraDoisDigitos(m_amb->db(), QStringLiteral("1997-01-01"), QStringLiteral("2002-12-31"), Era1997);
    insereEraDoisDigitos(m_amb->db(), QStringLiteral("2003-01-01"), QStringLiteral("2003-12-31"), Era2003);
    insereGruposCFOP2004(m_amb->db());
    const QList<QPair<QString, QString>> anteriores = {{"1100", "13"}, {"1250", "16"}, {"5100", "49"},
                                                       {"5900", "60"}, {"6100", "61"}, {"1200", "1200"}};
    for (const auto& [codigo, anterior] : anteriores)
        executa(QStringLiteral("UPDATE DEFSCFOP SET IDSITDIA2_ANT = ? WHERE IDSITDIA2 = ?"),
                {anterior, codigo});
    // One object serves both passes of the loop at the end, so the second document works with
    // whatever the first call left in it. Creating it inside the loop would no longer test the
    // reuse.
    GruposLinhasResumo grupos;
    // Brings the document back to its starting lines before each conversion, since the previous
    // one has already renumbered, removed and added rows. Without this the second call would have
    // nothing to do and the results could not be compared.
    auto prepara = [&] {
        executa(QStringLiteral("DELETE FROM SITDIA2"));
        for (const QString& c : codigos)
            linha(referencia, c, 7);
    };
    QStringList ordenadas = codigos;
    ordenadas.sort();

    prepara();
    // The overload without grupos serves as the reference: its return value and resulting lines
    // are what the overload with grupos has to reproduce.
    const bool escreveu = ConverteLinhasSitdia2(Inscricao, referencia, ordenadas);
    const QMap<QString, QVariantList> esperadas = linhas(referencia);
    // Guards the comparison below, which would also hold between two empty maps.
    QVERIFY(!esperadas.isEmpty());
    for (int documento = 0; documento < 2; ++documento) {
        prepara();
        QCOMPARE(ConverteLinhasSitdia2(Inscricao, referencia, ordenadas, grupos), escreveu);
        QCOMPARE(linhas(referencia), esperadas);
    }
}

// The same refusals: no group valid for the reference, no registration.
void TestLinhas::converteComGruposLidosUmaVezRecusa() {
    insereGruposCFOP2004(m_amb->db());
    GruposLinhasResumo grupos;
    // Only the groups from 2004 on are in the table, so a month of 2003 finds none valid. The two
    // overloads can be called one after the other on the same line because a refusal leaves it in
    // place.
    const QString ref = QStringLiteral("05/2003");
    linha(ref, QStringLiteral("13"), 5);
    const QMap<QString, QVariantList> antes = linhas(ref);
    const QString msg =
        mensagemDe([&] { ConverteLinhasSitdia2(Inscricao, ref, {QStringLiteral("13")}, grupos); });
    QCOMPARE(msg, mensagemDe([&] { ConverteLinhasSitdia2(Inscricao, ref, {QStringLiteral("13")}); }));
    QVERIFY2(msg.contains(ref) && msg.contains(QStringLiteral("mantidas")), qPrintable(msg));
    QCOMPARE(linhas(ref), antes);
    for (const QString& insc : {QString(), QStringLiteral("   ")})
        QVERIFY(mensagemDe([&] {
                    ConverteLinhasSitdia2(insc, QStringLiteral("05/2005"), {}, grupos);
                }).contains(QStringLiteral("inscrição")));
    QCOMPARE(m_amb->conta(QStringLiteral("SITDIA2")), 1);
}

void TestLinhas::limpaValores_data() {
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<QStringList>("codigos");
    QTest::addColumn<QStringList>("entradas");
    QTest::addColumn<QStringList>("saidas");
    QTest::addColumn<QStringList>("outras");
    // The codes sit on the limits of the ranges: 39 is the last incoming line, 40 the first
    // outgoing, 69 the last, and 70 belongs to neither. 39, 40 and 69 are not codes of Era1997, so
    // the clearing goes by range. The last list names the outgoing lines that also keep VLOUTROS,
    // which are the outras lines of the three outgoing blocks.
    QTest::newRow("2002") << QStringLiteral("06/2002")
                          << QStringList{"11", "36", "39", "40", "41", "48", "58", "66", "69", "70"}
                          << QStringList{"11", "36", "39"} << QStringList{"40", "41", "48", "58", "66", "69"}
                          << QStringList{"48", "58", "66"};
    // Here 12 and 85 lie just outside, and the change from incoming to outgoing falls between 48
    // and 49.
    QTest::newRow("2003") << QStringLiteral("07/2003")
                          << QStringList{"12", "13", "48", "49", "60", "71", "80", "84", "85"}
                          << QStringList{"13", "48"} << QStringList{"49", "60", "71", "80", "84"}
                          << QStringList{"60", "71", "80"};
    // From 2004 every line of the period, from a DEFSCFOP fixture.
    QStringList entradas, saidas;
    // Four-digit codes are split by their first digit: 1, 2 and 3 are incoming, 5, 6 and 7
    // outgoing.
    for (const QString& c : LinhasResumoOperacoes2004())
        (c.at(0) < QLatin1Char('5') ? entradas : saidas) << c;
    QTest::newRow("2005") << QStringLiteral("05/2005") << QStringList() << entradas << saidas
                          << QStringList{"5900", "6900", "7900"};
    QTest::newRow("2018") << QStringLiteral("12/2018") << QStringList() << entradas << saidas
                          << QStringList{"5900", "6900", "7900"};
}

void TestLinhas::limpaValores() {
    QFETCH(QString, referencia);
    QFETCH(QStringList, codigos);
    QFETCH(QStringList, entradas);
    QFETCH(QStringList, saidas);
    QFETCH(QStringList, outras);
    // An empty list of codes asks for the full set from 2004. The conversion adds lines without
    // amounts, so the update fills them with 1 first; otherwise there would be nothing to clear
    // and the test would pass with functions that do nothing.
    if (codigos.isEmpty()) {
        insereGruposCFOP2004(m_amb->db());
        ConverteLinhasSitdia2(Inscricao, referencia);
        executa(QStringLiteral(
            "UPDATE SITDIA2 SET VLCONTABIL = 1, VLBASE = 1, VLIMPOSTO = 1, VLISENTOS = 1, VLOUTROS = 1"));
        codigos = LinhasResumoOperacoes2004();
    } else {
        for (const QString& c : codigos)
            linha(referencia, c, 1);
    }
    linha(QStringLiteral("01/2019"), codigos.first(), 1); // another document stays whole

    // Amounts by column: VLCONTABIL, VLBASE, VLIMPOSTO, VLISENTOS, VLOUTROS.
    const QVariant um(1.0), nulo;
    // The lines are checked between the two calls, which shows that clearing the incoming half
    // leaves the outgoing lines whole. Incoming lines keep VLCONTABIL alone.
    LimpaValoresEntradas(Inscricao, referencia);
    QMap<QString, QVariantList> lidas = linhas(referencia);
    QCOMPARE(lidas.size(), codigos.size());
    for (const QString& c : codigos) {
        const QVariantList esperado = entradas.contains(c) ? QVariantList{um, nulo, nulo, nulo, nulo}
                                                           : QVariantList{um, um, um, um, um};
        QVERIFY2(lidas[c] == esperado, qPrintable(c));
    }
    LimpaValoresSaidas(Inscricao, referencia);
    lidas = linhas(referencia);
    for (const QString& c : codigos) {
        QVariantList esperado{um, um, um, um, um};
        if (entradas.contains(c)) esperado = {um, nulo, nulo, nulo, nulo};
        if (saidas.contains(c)) esperado = {um, um, nulo, nulo, outras.contains(c) ? um : nulo};
        QVERIFY2(lidas[c] == esperado, qPrintable(c));
    }
    QCOMPARE(linhas(QStringLiteral("01/2019")).first(), (QVariantList{um, um, um, um, um}));
}

void TestLinhas::estimativa_data() {
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<int>("atividade");
    QTest::addColumn<QVariantMap>("bases");
    QTest::addColumn<double>("esperado");
    // VRTE 2,00 in 05/2005, 1,50 in 09/2003, 1,00 in 06/2002. Bands of activity 0:
    // up to 4000 VRTE 30 VRTE + 5 VRTE; up to 10000 VRTE 5% of the base; above it
    // 7% of the base less 1000 VRTE. Activity 1 in 2003: 10% of the base.
    QTest::newRow("percentual")
        << "05/2005" << 1
        << QVariantMap{{"5100", 4000.0}, {"6100", 3000.0}, {"7900", 3000.0}, {"1100", 99999.0}} << 500.0;
    // 6000 / 2 = 3000 VRTE falls in the first band, whose amounts are in VRTE: (30 + 5) * 2 = 70.
    // A document with no lines has base 0 and pays the same fixed amount, as the next row shows.
    QTest::newRow("fixa com adicional") << "05/2005" << 1 << QVariantMap{{"5100", 6000.0}} << 70.0;
    QTest::newRow("sem linhas") << "05/2005" << 1 << QVariantMap{} << 70.0;
    // A NULL base counts as 0. Activity 2 has a band of its own, codatv 1, only from August to
    // December 2003, so in 05/2005 the 70 comes from the bands of codatv 0.
    QTest::newRow("linhas sem base") << "05/2005" << 2 << QVariantMap{{"5100", QVariant()}} << 70.0;
    // 30000 / 2 = 15000 VRTE falls in the last band. The 1000 VRTE are taken off the base before
    // the rate is applied: (30000 - 1000 * 2) * 0.07 = 1960. Taking them off the tax would give
    // 100.
    QTest::newRow("deducao da base") << "05/2005" << 1 << QVariantMap{{"7100", 30000.0}} << 1960.0;
    QTest::newRow("atividade 2 em 2003")
        << "09/2003" << 2 << QVariantMap{{"49", 1500.0}, {"80", 1500.0}, {"48", 9999.0}, {"81", 9999.0}}
        << 300.0;
    // The same base under activity 1 uses codatv 0: 3000 / 1.5 = 2000 VRTE, so 35 * 1.5 = 52.5.
    QTest::newRow("atividade 1 em 2003")
        << "09/2003" << 1 << QVariantMap{{"49", 1500.0}, {"80", 1500.0}} << 52.5;
    QTest::newRow("2002") << "06/2002" << 1
                          << QVariantMap{{"41", 100.0}, {"66", 100.0}, {"40", 999.0}, {"67", 999.0}} << 35.0;
}

void TestLinhas::estimativa() {
    QFETCH(QString, referencia);
    QFETCH(int, atividade);
    QFETCH(QVariantMap, bases);
    QFETCH(double, esperado);
    vrte(QStringLiteral("200505"), 2.0);
    vrte(QStringLiteral("200309"), 1.5);
    vrte(QStringLiteral("200206"), 1.0);
    // perc chooses how valor is read: with 0 it is an amount in VRTE, to which vladici is added,
    // and with 1 it is a fraction of the base. A NULL vlfinal leaves the band open upwards and a
    // NULL dtfinal leaves it in force. The lower limits start 0.01 above the previous upper limit,
    // so the bands do not overlap.
    auto faixa = [&](int id, int codatv, const QString& ini, const QVariant& fim, double de,
                     const QVariant& ate, int perc, double valor, const QVariant& adici,
                     const QVariant& incid) {
        m_amb->insere(QStringLiteral("ESTIMMEE"), {{"ID", id},
                                                   {"codatv", codatv},
                                                   {"dtinicial", ini},
                                                   {"dtfinal", fim},
                                                   {"vlinicial", de},
                                                   {"vlfinal", ate},
                                                   {"perc", perc},
                                                   {"valor", valor},
                                                   {"vladici", adici},
                                                   {"vlincid", incid}});
    };
    faixa(1, 0, "2000-01-01", QVariant(), 0, 4000.0, 0, 30, 5.0, QVariant());
    faixa(2, 0, "2000-01-01", QVariant(), 4000.01, 10000.0, 1, 0.05, 0.0, 0.0);
    faixa(3, 0, "2000-01-01", QVariant(), 10000.01, QVariant(), 1, 0.07, QVariant(), 1000.0);
    faixa(4, 1, "2003-08-01", "2003-12-31", 0, QVariant(), 1, 0.10, QVariant(), QVariant());
    for (auto it = bases.cbegin(); it != bases.cend(); ++it)
        m_amb->insere(
            QStringLiteral("SITDIA2"),
            {{"CDINSCEST", Inscricao}, {"DTREF", referencia}, {"NRLINHA", it.key()}, {"VLBASE", it.value()}});
    QCOMPARE(CalculaIcmsEstimativa(Inscricao, referencia, quint16(atividade)), esperado);
}

void TestLinhas::estimativaSemFaixa() {
    vrte(QStringLiteral("200505"), 2.0);
    m_amb->insere(QStringLiteral("ESTIMMEE"), {{"ID", 1},
                                               {"codatv", 0},
                                               {"dtinicial", "2006-01-01"},
                                               {"vlinicial", 0.0},
                                               {"perc", 0},
                                               {"valor", 30.0}});
    linha(QStringLiteral("05/2005"), QStringLiteral("5100"), 1000);
    // The only band starts in 2006, so none applies to 05/2005 and the result is 0 without an
    // error. The month has a VRTE and the line has a base, which leaves the missing band as the
    // sole reason.
    QCOMPARE(CalculaIcmsEstimativa(Inscricao, QStringLiteral("05/2005"), 1), 0.0);
}

void TestLinhas::estimativaSemVrte_data() {
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<bool>("cadastra");
    QTest::newRow("sem linha") << QVariant() << false;
    QTest::newRow("vazia") << QVariant() << true;
    QTest::newRow("zero") << QVariant(0.0) << true;
}

void TestLinhas::estimativaSemVrte() {
    QFETCH(QVariant, valor);
    QFETCH(bool, cadastra);
    if (cadastra) vrte(QStringLiteral("200505"), valor);
    // The following month has a usable VRTE, so a lookup that fell back on another month would
    // return a tax and not raise the expected error. A missing row, a NULL and a zero are all
    // refused: the base is divided by this value to find the band.
    vrte(QStringLiteral("200506"), 2.0);
    m_amb->insere(QStringLiteral("ESTIMMEE"), {{"ID", 1},
                                               {"codatv", 0},
                                               {"dtinicial", "2000-01-01"},
                                               {"vlinicial", 0.0},
                                               {"perc", 1},
                                               {"valor", 0.05}});
    linha(QStringLiteral("05/2005"), QStringLiteral("5100"), 1000);
    const QString msg = mensagemDe([] { CalculaIcmsEstimativa(Inscricao, QStringLiteral("05/2005"), 1); });
    QVERIFY2(msg.contains(QStringLiteral("VRTE")) && msg.contains(QStringLiteral("05/2005")),
             qPrintable(msg));
}

void TestLinhas::limiteMEE_data() {
    QTest::addColumn<int>("ano");
    QTest::addColumn<int>("atividade");
    QTest::addColumn<double>("esperado");
    // Reference 05/2010; VRTE 2,00 in 01/2010 and 1,50 in 01/2009. Activity 1 (code
    // 0): 1000, new company 500; activity 2 (code 1): 3000, no new-company limit.
    QTest::newRow("ano da referencia") << 2010 << 1 << 2000.0;
    // The limit is multiplied by the VRTE of January of the given year. For 2009, a year before
    // the reference, the new-company limit applies: 500 * 1.5 = 750, against 1000 * 2 = 2000 for
    // 2010.
    QTest::newRow("ano anterior") << 2009 << 1 << 750.0;
    QTest::newRow("atividade 2") << 2010 << 2 << 6000.0;
    // With VLLIMNOV empty the ordinary limit is used in its place: 3000 * 1.5 = 4500. Reading the
    // NULL as 0 would give a limit of zero.
    QTest::newRow("atividade 2 ano anterior sem limite novo") << 2009 << 2 << 4500.0;
}

void TestLinhas::limiteMEE() {
    QFETCH(int, ano);
    QFETCH(int, atividade);
    QFETCH(double, esperado);
    vrte(QStringLiteral("201001"), 2.0);
    vrte(QStringLiteral("200901"), 1.5);
    m_amb->insere(QStringLiteral("LIMITMEE"),
                  {{"codatv", 0}, {"dtinicial", "2000-01-01"}, {"VLLIMITE", 1000.0}, {"VLLIMNOV", 500.0}});
    m_amb->insere(QStringLiteral("LIMITMEE"),
                  {{"codatv", 1}, {"dtinicial", "2000-01-01"}, {"VLLIMITE", 3000.0}});
    QCOMPARE(CalculaLimiteMEE(QStringLiteral("05/2010"), quint16(ano), quint16(atividade)), esperado);
}

// The accepted activities are 1 and 2; 0 and 3 are refused by number before any limit is returned.
// A year without a January VRTE is reported with that month, "01/2011", and a reference without
// its leading zero is refused with the expected format.
void TestLinhas::limiteMEEFalhas() {
    vrte(QStringLiteral("201001"), 2.0);
    m_amb->insere(QStringLiteral("LIMITMEE"),
                  {{"codatv", 0}, {"dtinicial", "2000-01-01"}, {"VLLIMITE", 1000.0}});
    QVERIFY(mensagemDe([] {
                CalculaLimiteMEE(QStringLiteral("05/2010"), 2010, 0);
            }).contains(QStringLiteral("Atividade 0")));
    QVERIFY(mensagemDe([] {
                CalculaLimiteMEE(QStringLiteral("05/2010"), 2010, 3);
            }).contains(QStringLiteral("Atividade 3")));
    QVERIFY(mensagemDe([] {
                CalculaLimiteMEE(QStringLiteral("05/2010"), 2011, 1);
            }).contains(QStringLiteral("01/2011")));
    QVERIFY(mensagemDe([] {
                CalculaLimiteMEE(QStringLiteral("5/2010"), 2010, 1);
            }).contains(QStringLiteral("MM/AAAA")));
}

void TestLinhas::valorProporcional_data() {
    QTest::addColumn<double>("valor");
    QTest::addColumn<QDate>("data");
    QTest::addColumn<double>("esperado");
    // One twelfth, 100, is due per month, and the month of the date counts by the days left in it,
    // that day included: 15 to 30 November is 16 of 30 days, 53.3333, plus 100 for December.
    // QCOMPARE allows doubles only a tiny relative difference, so the function has to round to
    // four decimals.
    QTest::newRow("15 de novembro") << 1200.0 << QDate(2010, 11, 15) << 153.3333;
    // January is charged as a whole year whatever the day. Counting by days would give 1100 + 100
    // / 31 = 1103.2258.
    QTest::newRow("31 de janeiro") << 1200.0 << QDate(2010, 1, 31) << 1200.0;
    QTest::newRow("1 de janeiro") << 1000.0 << QDate(2010, 1, 1) << 1000.0;
    QTest::newRow("1 de fevereiro") << 1200.0 << QDate(2010, 2, 1) << 1100.0;
    QTest::newRow("31 de dezembro") << 1200.0 << QDate(2010, 12, 31) << 3.2258;
    // The leap year sets the divisor: one day of 29 gives 3.4483, added to 1000 for March to
    // December.
    QTest::newRow("29 de fevereiro") << 1200.0 << QDate(2012, 2, 29) << 1003.4483;
    QTest::newRow("zero") << 0.0 << QDate(2010, 6, 10) << 0.0;
}

void TestLinhas::valorProporcional() {
    QFETCH(double, valor);
    QFETCH(QDate, data);
    QFETCH(double, esperado);
    QCOMPARE(CalculaValorProporcional(valor, data), esperado);
}

// Starts a QCoreApplication, without a graphical one, so the tests run with no display and must
// not create widgets. The .moc include that follows is needed because a class with Q_OBJECT is
// defined in a source file.
QTEST_GUILESS_MAIN(TestLinhas)
#include "test_linhas.moc"
