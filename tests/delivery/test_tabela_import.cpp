// The readers of the import's tables: a reader of a statement of the caller's own
// keeps what it bound, so that the table's other statements, run between two of its
// rows, neither stop it nor change what it reads.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "CargaTeste.h"
#include "UDMImport.h"

#include <QTest>

#include <memory>

namespace {
const QString Produtor = QStringLiteral("0012345-67");
// Of the same length as Produtor and Ref: its texts take the places of theirs.
const QString Outro = QStringLiteral("0098765-43");
const QString Ref = QStringLiteral("03/2010");
const QStringList Notas{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")};

const QStringList& camposNota() {
    static const QStringList c{QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("NRNOTA"),
                               QStringLiteral("VLNOTA")};
    return c;
}
} // namespace

class TestTabelaImport : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    void init() {
        m_amb = std::make_unique<AmbienteTeste>();
        contribuinteCarga(m_amb->db(), Produtor);
        contribuinteCarga(m_amb->db(), Outro);
    }
    void cleanup() { m_amb.reset(); }

    // Between two rows of the reader, one statement of another kind on the same table,
    // with other values in each text.
    void leitorLeTodasAsLinhasComOutroComandoNaTabela_data() {
        QTest::addColumn<QString>("comando");
        QTest::newRow("inserção") << "insere";
        QTest::newRow("atualização") << "atualiza";
        QTest::newRow("existência") << "existe";
        QTest::newRow("valor") << "valor";
        QTest::newRow("gravação do chamador") << "grava";
        QTest::newRow("outra leitura") << "le";
    }
    void leitorLeTodasAsLinhasComOutroComandoNaTabela() {
        QFETCH(QString, comando);
        TTabelaImport t(QStringLiteral("PRODUTORRURAL"), QStringLiteral("NRINSCEST;DTREF;NRNOTA"));
        t.abre(m_amb->db());
        for (const QString& n : Notas)
            t.insere(camposNota(), {Produtor, Ref, n, 10.0});
        t.insere(camposNota(), {Outro, Ref, QStringLiteral("9"), 20.0});

        TConsultaImport& q = t.consulta(
            QStringLiteral("SELECT NRNOTA, NRINSCEST FROM PRODUTORRURAL WHERE NRINSCEST = ? AND DTREF = ? "
                           "ORDER BY NRNOTA"),
            {Produtor, Ref});
        QStringList lidas;
        bool primeira = true;
        while (q.next()) {
            QCOMPARE(q.value(1).toString(), Produtor);
            lidas << q.value(0).toString();
            if (!primeira) continue;
            primeira = false;
            if (comando == QLatin1String("insere")) {
                t.insere(camposNota(), {Outro, Ref, QStringLiteral("8"), 30.0});
            } else if (comando == QLatin1String("atualiza")) {
                t.atualiza({QStringLiteral("VLNOTA")}, {40.0}, {Outro, Ref, QStringLiteral("9")});
            } else if (comando == QLatin1String("existe")) {
                QVERIFY(t.existe({Outro, Ref, QStringLiteral("9")}));
            } else if (comando == QLatin1String("valor")) {
                QCOMPARE(t.valor(QStringLiteral("VLNOTA"), {Outro, Ref, QStringLiteral("9")}).toDouble(),
                         20.0);
            } else if (comando == QLatin1String("grava")) {
                t.consulta(
                    QStringLiteral("UPDATE PRODUTORRURAL SET VLNOTA = ? WHERE NRINSCEST = ? AND DTREF = ?"),
                    {50.0, Outro, Ref}, true);
            } else {
                TConsultaImport& outra = t.consulta(
                    QStringLiteral("SELECT NRNOTA FROM PRODUTORRURAL WHERE NRINSCEST = ? AND DTREF = ?"),
                    {Outro, Ref});
                QVERIFY(outra.next());
                QCOMPARE(outra.value(0).toString(), QStringLiteral("9"));
                outra.finish();
            }
        }
        QCOMPARE(lidas, Notas);
        t.fecha();
    }
};

QTEST_GUILESS_MAIN(TestTabelaImport)
#include "test_tabela_import.moc"
