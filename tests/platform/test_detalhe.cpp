// The dataset layer's internals where a table of cases shows them best: the order
// of stored values (as an SQLite index orders them), named parameters, and the
// write-back statements.
#include "AmbienteTeste.h"
#include "ErroTeste.h"
#include "detail/NamedSql.h"
#include "detail/RowIndex.h"
#include "detail/TableSql.h"
#include "detail/Values.h"
#include "detail/WriteBack.h"

#include <QDate>
#include <QTest>

// Apart from comandosDeGravacao, the slots work on values built in memory and create no
// AmbienteTeste. Expected SQL is compared as whole strings, so a change in spacing, quoting or
// column order fails a test even if the statement means the same.
class TestDetalhe : public QObject {
    Q_OBJECT

private slots:
    // The storage class decides first, in the order null, number, text, blob; values are compared
    // only within one class. The expected result is exactly -1, 0 or 1, not just a sign.
    void ordemDosValores_data() {
        QTest::addColumn<QVariant>("a");
        QTest::addColumn<QVariant>("b");
        QTest::addColumn<bool>("semCaixa");
        QTest::addColumn<int>("ordem");
        QTest::newRow("nulos iguais") << QVariant() << QVariant() << false << 0;
        QTest::newRow("nulo antes de número") << QVariant() << QVariant(-5) << false << -1;
        // 99999 sorts before "0" because the text is not converted to a number.
        QTest::newRow("número antes de texto")
            << QVariant(99999) << QVariant(QStringLiteral("0")) << false << -1;
        QTest::newRow("texto antes de blob")
            << QVariant(QStringLiteral("z")) << QVariant(QByteArray("a")) << false << -1;
        QTest::newRow("inteiro e real") << QVariant(2) << QVariant(1.5) << false << 1;
        // These are 2^53 + 1 and 2^53. As doubles both would become 2^53 and compare equal, so two
        // integers have to be compared as integers.
        QTest::newRow("inteiros grandes")
            << QVariant(qint64(9007199254740993)) << QVariant(qint64(9007199254740992)) << false << 1;
        // Text goes by character code: B is 0x42 and a is 0x61, so the capital comes first until
        // case is ignored in the next row.
        QTest::newRow("maiúscula antes")
            << QVariant(QStringLiteral("B")) << QVariant(QStringLiteral("a")) << false << -1;
        QTest::newRow("sem caixa") << QVariant(QStringLiteral("B")) << QVariant(QStringLiteral("a")) << true
                                   << 1;
        // Ignoring case folds only A to Z, as SQLite's NOCASE does. É (U+00C9) therefore stays
        // below é (U+00E9) rather than equal to it; full Unicode folding would disagree with the
        // index order.
        QTest::newRow("sem caixa só ASCII")
            << QVariant(QStringLiteral("É")) << QVariant(QStringLiteral("é")) << true << -1;
        QTest::newRow("prefixo antes")
            << QVariant(QStringLiteral("080")) << QVariant(QStringLiteral("0800")) << false << -1;
        QTest::newRow("lógico é número") << QVariant(true) << QVariant(1) << false << 0;
    }
    void ordemDosValores() {
        QFETCH(QVariant, a);
        QFETCH(QVariant, b);
        QFETCH(bool, semCaixa);
        QFETCH(int, ordem);
        QCOMPARE(detail::compareStored(a, b, semCaixa), ordem);
        // Swapping the arguments must negate the result, which sorting and binary search rely on.
        // It also covers the opposite direction of each row without a second entry.
        QCOMPARE(detail::compareStored(b, a, semCaixa), -ordem);
    }

    // Dates are bound as zero-padded text from year to second, with a space before the time, so
    // text order is also date order. Booleans become integers, and null stays null instead of
    // turning into empty text.
    void formaLigada_data() {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QVariant>("ligado");
        QTest::newRow("data") << QVariant(QDate(2006, 3, 1)) << QVariant(QStringLiteral("2006-03-01"));
        QTest::newRow("data e hora") << QVariant(QDateTime(QDate(2006, 3, 1), QTime(8, 5, 9)))
                                     << QVariant(QStringLiteral("2006-03-01 08:05:09"));
        QTest::newRow("lógico") << QVariant(true) << QVariant(qint64(1));
        QTest::newRow("texto") << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("x"));
        QTest::newRow("nulo") << QVariant() << QVariant();
    }
    void formaLigada() {
        QFETCH(QVariant, valor);
        QFETCH(QVariant, ligado);
        QCOMPARE(detail::bindable(valor), ligado);
    }

    // Each :name becomes a positional ?, and its upper-cased name is appended to the list, so
    // names[i] tells which value belongs to the i-th placeholder.
    void parametrosNomeados_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("traduzido");
        QTest::addColumn<QStringList>("nomes");
        QTest::newRow("simples") << QStringLiteral("a = :x and b = :Y_1") << QStringLiteral("a = ? and b = ?")
                                 << QStringList{QStringLiteral("X"), QStringLiteral("Y_1")};
        // A repeated name is listed twice because each ? consumes its own bound value; removing
        // duplicates would shift the values after it.
        QTest::newRow("repetido") << QStringLiteral(":x or :x is null") << QStringLiteral("? or ? is null")
                                  << QStringList{QStringLiteral("X"), QStringLiteral("X")};
        // Colons inside single or double quotes belong to a literal or an identifier and are left
        // alone.
        QTest::newRow("dentro de texto") << QStringLiteral("a = ':x' and b = \":y\"")
                                         << QStringLiteral("a = ':x' and b = \":y\"") << QStringList();
        // The time is protected by its quotes, while the double colon of the cast must be
        // recognised outside them, or :text would be taken for a parameter.
        QTest::newRow("hora e cast") << QStringLiteral("'10:30' || a::text")
                                     << QStringLiteral("'10:30' || a::text") << QStringList();
        QTest::newRow("número não é nome")
            << QStringLiteral("a = :1") << QStringLiteral("a = :1") << QStringList();
    }
    void parametrosNomeados() {
        QFETCH(QString, sql);
        QFETCH(QString, traduzido);
        QFETCH(QStringList, nomes);
        const detail::NamedSql n = detail::translateNamed(sql);
        QCOMPARE(n.sql, traduzido);
        QCOMPARE(n.names, nomes);
    }

    // The expected WHERE text and its bound values are listed side by side because their order
    // must match: range start, range end, then filter values.
    void leituraDaTabela_data() {
        QTest::addColumn<QVariantList>("inicio");
        QTest::addColumn<QVariantList>("fim");
        QTest::addColumn<bool>("semCaixa");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("onde");
        QTest::addColumn<QVariantList>("ligados");
        const QVariantList doc{QStringLiteral("080.000.01-1"), QStringLiteral("03/2006")};
        QTest::newRow("tudo") << QVariantList() << QVariantList() << false << QString() << QString()
                              << QVariantList();
        // Equal start and end collapse into one equality per column, so the two values are bound
        // once, not twice. IS is used because in SQLite it also matches NULL with NULL, which =
        // does not.
        QTest::newRow("faixa de um documento")
            << doc << doc << false << QString() << QStringLiteral(" WHERE \"A\" IS ? AND \"B\" IS ?") << doc;
        // An empty end list leaves the range open above, and a start shorter than the index
        // restricts only the leading column.
        QTest::newRow("faixa aberta")
            << QVariantList{QStringLiteral("x")} << QVariantList() << false << QString()
            << QStringLiteral(" WHERE \"A\" >= ?") << QVariantList{QStringLiteral("x")};
        // Row values compare column by column, left to right, so (1, 5) lies between (1, 2) and
        // (1, 9). The start values are bound before the end values.
        QTest::newRow("faixa composta")
            << QVariantList{1, 2} << QVariantList{1, 9} << false << QString()
            << QStringLiteral(" WHERE (\"A\", \"B\") >= (?, ?) AND (\"A\", \"B\") <= (?, ?)")
            << QVariantList{1, 2, 1, 9};
        // The collation is part of the comparison, so the range follows the same order as the
        // ORDER BY. Parentheses around the filter keep an OR inside it from escaping the AND with
        // the range.
        QTest::newRow("sem caixa com filtro")
            << QVariantList{QStringLiteral("a")} << QVariantList{QStringLiteral("a")} << true
            << QStringLiteral("C > ?") << QStringLiteral(" WHERE \"A\" COLLATE NOCASE IS ? AND (C > ?)")
            << QVariantList{QStringLiteral("a"), 5};
    }
    void leituraDaTabela() {
        QFETCH(QVariantList, inicio);
        QFETCH(QVariantList, fim);
        QFETCH(bool, semCaixa);
        QFETCH(QString, filtro);
        QFETCH(QString, onde);
        QFETCH(QVariantList, ligados);
        detail::TableSelect s;
        s.table = QStringLiteral("T");
        s.columns = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
        s.indexFields = {QStringLiteral("A"), QStringLiteral("B")};
        s.caseInsensitive = semCaixa;
        s.rangeStart = inicio;
        s.rangeEnd = fim;
        s.filter = filtro;
        if (!filtro.isEmpty()) s.filterValues = {5};
        const detail::BoundSql r = detail::selectSql(s);
        // Sorting uses both index fields even when the range names one or none, and each field
        // needs its own COLLATE since the clause applies to a single term.
        const QString ordem = semCaixa
                                  ? QStringLiteral(" ORDER BY \"A\" COLLATE NOCASE, \"B\" COLLATE NOCASE")
                                  : QStringLiteral(" ORDER BY \"A\", \"B\"");
        QCOMPARE(r.sql, QStringLiteral("SELECT \"A\", \"B\", \"C\" FROM \"T\"") + onde + ordem);
        QCOMPARE(r.binds, ligados);
    }

    // Here tem is the stored value and quer the one sought. A prefix counts only with parcial set,
    // and case is ignored only with semCaixa set.
    void busca_data() {
        QTest::addColumn<QVariant>("tem");
        QTest::addColumn<QVariant>("quer");
        QTest::addColumn<bool>("semCaixa");
        QTest::addColumn<bool>("parcial");
        QTest::addColumn<bool>("acha");
        const QVariant ab(QStringLiteral("Abacate"));
        QTest::newRow("igual") << ab << QVariant(QStringLiteral("Abacate")) << false << false << true;
        QTest::newRow("caixa difere") << ab << QVariant(QStringLiteral("abacate")) << false << false << false;
        QTest::newRow("sem caixa") << ab << QVariant(QStringLiteral("abacate")) << true << false << true;
        QTest::newRow("prefixo") << ab << QVariant(QStringLiteral("Aba")) << false << true << true;
        QTest::newRow("prefixo sem parcial")
            << ab << QVariant(QStringLiteral("Aba")) << false << false << false;
        QTest::newRow("nulo acha nulo") << QVariant() << QVariant() << false << false << true;
        // An empty string is a prefix of any text, so parcial is on here to show that null is not
        // treated as text.
        QTest::newRow("nulo não acha vazio") << QVariant() << QVariant(QString()) << false << true << false;
        QTest::newRow("número") << QVariant(7) << QVariant(7.0) << false << false << true;
    }
    void busca() {
        QFETCH(QVariant, tem);
        QFETCH(QVariant, quer);
        QFETCH(bool, semCaixa);
        QFETCH(bool, parcial);
        QFETCH(bool, acha);
        QCOMPARE(detail::matches(tem, quer, semCaixa, parcial), acha);
    }

    void indiceDasLinhas() {
        std::vector<DatasetRow> linhas;
        for (const auto& [a, b] :
             {std::pair{"b", 2}, std::pair{"a", 9}, std::pair{"b", 1}, std::pair{"a", 9}}) {
            DatasetRow r;
            r.values = {QVariant(QString::fromLatin1(a)), QVariant(b)};
            // The id is the insertion position counted from 1, taken before the push, so the
            // sorted ids show where each row came from.
            r.id = linhas.size() + 1;
            linhas.push_back(r);
        }
        // The searches below assume this order, so they pass the same case flag, and lowerBound
        // the same field list. The result is (a,9), (a,9), (b,1), (b,2).
        detail::sortRows(linhas, {0, 1}, false);
        QList<quint64> ids;
        for (const DatasetRow& r : linhas)
            ids << r.id;
        QCOMPARE(ids, (QList<quint64>{2, 4, 3, 1})); // equal rows keep their order
        // A key shorter than the field list compares on its leading fields, so "b" finds the first
        // b row at position 2. Adding 2 as second value skips (b,1) and gives 3.
        QCOMPARE(detail::lowerBound(linhas, {0, 1}, {QStringLiteral("b")}, false), 2);
        QCOMPARE(detail::lowerBound(linhas, {0, 1}, {QStringLiteral("b"), 2}, false), 3);
        // With no row at or after the key, the result is the row count, one past the last row, so
        // it must be checked before being used as an index.
        QCOMPARE(detail::lowerBound(linhas, {0, 1}, {QStringLiteral("c")}, false), 4);
        // Field 1 is not the leading sort field, yet the match is found. The answer is a position,
        // 0, not the row id, which is 2.
        QCOMPARE(detail::findMatch(linhas, {1}, {9}, false, false), 0);
        // Unlike lowerBound, findMatch does not accept fewer values than fields: rows with "b"
        // exist, but the result is -1.
        QCOMPARE(detail::findMatch(linhas, {0, 1}, {QStringLiteral("b")}, false, false), -1);
    }

    void comandosDeGravacao() {
        AmbienteTeste amb;
        // The lower-case table name comes out in capitals. Values are bound with the keys first,
        // then the other columns. On a key conflict only the non-key columns are overwritten, with
        // excluded naming the row that was to be inserted; SQLite needs a unique constraint on
        // exactly those key columns for this.
        QCOMPARE(detail::upsertSql(
                     QStringLiteral("detenergia"),
                     {QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("CDMUNICIP")},
                     {QStringLiteral("VLGERACAO"), QStringLiteral("VLDISTRIB")}),
                 QStringLiteral(
                     "INSERT INTO \"DETENERGIA\" (\"NRINSCEST\", \"DTREF\", \"CDMUNICIP\", \"VLGERACAO\", "
                     "\"VLDISTRIB\") VALUES (?, ?, ?, ?, ?) ON CONFLICT (\"NRINSCEST\", \"DTREF\", "
                     "\"CDMUNICIP\") DO UPDATE SET \"VLGERACAO\" = excluded.\"VLGERACAO\", \"VLDISTRIB\" "
                     "= excluded.\"VLDISTRIB\""));
        QCOMPARE(detail::deleteByKeySql(QStringLiteral("DETTRANSP"), {QStringLiteral("NRINSCEST")}),
                 QStringLiteral("DELETE FROM \"DETTRANSP\" WHERE \"NRINSCEST\" = ?"));
        // Names are never taken from outside the schema registry.
        QVERIFY_THROWS_EXCEPTION(ErroInterno, detail::upsertSql(QStringLiteral("DETTRANSP"),
                                                                {QStringLiteral("NRINSCEST\" OR 1=1 --")},
                                                                {QStringLiteral("VLSERVICOS")}));
        QVERIFY_THROWS_EXCEPTION(ErroInterno,
                                 detail::deleteByKeySql(QStringLiteral("NAOEXISTE"), {QStringLiteral("A")}));
        // Text made only of spaces counts as empty, but zero is a real value and must not be
        // mistaken for a missing one.
        QVERIFY(detail::isEmptyValue(QStringLiteral("   ")));
        QVERIFY(!detail::isEmptyValue(0.0));
    }
};

QTEST_GUILESS_MAIN(TestDetalhe)
#include "test_detalhe.moc"
