/*
 * Checks the purge of obsolete documents in two ways: by the rows it leaves and by how the
 * database would run it. One test puts documents on both sides of the 06/2007 limit, runs
 * ExpurgaDocumentosObsoletos once and counts what remains. The other takes the statements from
 * Expurgo(), asks SQLite for their query plans without running them, and refuses a full scan of
 * the document tables. Both create an AmbienteTeste first, because the rows and the counts depend
 * on it.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "UExpurgo.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QTest>

class TestExpurgo : public QObject {
    Q_OBJECT

private slots:
    void expurgoRemoveExatamenteOQueDeve() {
        AmbienteTeste amb;
        const QString normal = QStringLiteral("081.111.11-1");
        const QString estimativa = QStringLiteral("082.222.22-2");
        const QString produtor = QStringLiteral("012.345.67-8");
        amb.adicionaContribuinte(normal);
        amb.adicionaContribuinte(estimativa);
        amb.adicionaContribuinte(produtor);
        // Regime Estimativa 07/2007 goes with its lines; 06/2007 stays.
        amb.adicionaDocumento(estimativa, QStringLiteral("07/2007"), 1);
        amb.adicionaLinha(estimativa, QStringLiteral("07/2007"), QStringLiteral("5100"), 10);
        amb.adicionaDocumento(estimativa, QStringLiteral("06/2007"), 1);
        amb.adicionaLinha(estimativa, QStringLiteral("06/2007"), QStringLiteral("5100"), 10);
        // The same taxpayer's Regime Normal document after 06/2007 keeps its lines.
        amb.adicionaDocumento(estimativa, QStringLiteral("08/2007"), 0);
        amb.adicionaLinha(estimativa, QStringLiteral("08/2007"), QStringLiteral("5100"), 10);
        // The year decides before the month: 01/2008 is after 06/2007.
        amb.adicionaDocumento(normal, QStringLiteral("01/2008"), 1);
        // With 01/2008 above, this pins the order by year: compared as text, 01/2008 sorts before
        // 06/2007 and 12/2006 after it, so a plain string comparison would keep the wrong one of
        // the two.
        amb.adicionaDocumento(normal, QStringLiteral("12/2006"), 1);
        // A type 0 document is outside the Regime Estimativa rule, so this one goes along with its
        // taxpayer; the SITCONTR count of 2 below shows that the taxpayer is gone too.
        amb.adicionaDocumento(produtor, QStringLiteral("01/2005"), 0);
        amb.insere(QStringLiteral("PRODUTORRURAL"),
                   {{QStringLiteral("NRINSCEST"), QStringLiteral("1234567-89")},
                    {QStringLiteral("DTREF"), QStringLiteral("01/2005")},
                    {QStringLiteral("NRNOTA"), QStringLiteral("1")}});

        ExpurgaDocumentosObsoletos();
        QCOMPARE(amb.conta(QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST = ?"), {estimativa}), 2);
        QCOMPARE(amb.conta(QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST = ? AND DTREF = '07/2007'"),
                           {estimativa}),
                 0);
        QCOMPARE(amb.conta(QStringLiteral("SITDIA2"), QStringLiteral("CDINSCEST = ?"), {estimativa}), 2);
        QCOMPARE(amb.conta(QStringLiteral("SITDIA2"), QStringLiteral("DTREF = '07/2007'")), 0);
        QCOMPARE(amb.conta(QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST = ?"), {normal}), 1);
        QCOMPARE(amb.conta(QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST = ?"), {produtor}), 0);
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 2);
        QCOMPARE(amb.conta(QStringLiteral("PRODUTORRURAL")), 0);
    }

    // With nothing to purge, a start must not read the document tables: every statement
    // of the purge reaches SITDIA and SITDIA2 through a key or an index.
    void planoNaoVarreCabecalhosNemLinhas() {
        AmbienteTeste amb;
        for (int i = 0; i < 20; ++i) {
            const QString insc = QStringLiteral("081.000.%1-0").arg(i, 2, 10, QLatin1Char('0'));
            amb.adicionaContribuinte(insc);
            // Ten documents of each type, dated before the limit, so none of them is due for
            // purging.
            amb.adicionaDocumento(insc, QStringLiteral("05/2006"), i % 2);
            amb.adicionaLinha(insc, QStringLiteral("05/2006"), QStringLiteral("5100"), 1);
        }
        const ComandosExpurgo& c = Expurgo();
        // SQLite starts a plan step with SCAN for a pass over a whole table or index and with
        // SEARCH for a keyed look-up.
        static const QRegularExpression varredura(QStringLiteral("^SCAN (SITDIA|SITDIA2)\\b"));
        QStringList planoProcura;
        for (const QString& sql : c.todos()) {
            // One value is bound for each placeholder; the limit serves for them all, since the
            // statement is only explained.
            QVariantList valores;
            for (int i = 0; i < sql.count(QLatin1Char('?')); ++i)
                valores << c.limite;
            QSqlQuery q = executa(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, valores);
            QStringList plano;
            // Column 3 of EXPLAIN QUERY PLAN holds the readable step.
            while (q.next())
                plano << q.value(3).toString();
            for (const QString& passo : plano)
                QVERIFY2(!varredura.match(passo).hasMatch(), qPrintable(sql + QStringLiteral(" → ") + passo));
            if (sql == c.procuraEstimativa) planoProcura = plano;
        }
        // The look-up for something to purge is one search of the Regime Estimativa index.
        QCOMPARE(planoProcura.size(), 1);
        QVERIFY2(planoProcura.first().startsWith(QStringLiteral("SEARCH SITDIA USING ")) &&
                     planoProcura.first().contains(QStringLiteral("INDEX SITDIA_IX_ESTIMATIVA")),
                 qPrintable(planoProcura.first()));
    }
};

QTEST_MAIN(TestExpurgo)
#include "test_expurgo.moc"
