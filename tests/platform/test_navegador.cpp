/*
 * Drives a RecordNavigator over an in-memory Dataset by clicking its real buttons, then checks
 * both the dataset and which buttons are enabled. The enabled states are read as one string of
 * eight digits, in the order first, prior, next, last, insert, delete, post, cancel. Questions and
 * error messages go to a scripted message handler, installed before the first click that needs it,
 * so no dialog waits for a user. The steps of a test build on each other: the row left by one
 * click is where the next one starts.
 */
#include "Dataset.h"
#include "Erros.h"
#include "MensagensRoteiro.h"
#include "RecordNavigator.h"

#include <QTest>
#include <QToolButton>

// The navigator's buttons follow the dataset's position and state.
class TestNavegador : public QObject {
    Q_OBJECT

    static void preenche(Dataset& ds, int linhas) {
        ds.setMemory();
        ds.addField({QStringLiteral("NRORDEM"), ColumnType::Integer});
        ds.createDataSet();
        // Counting from 1 makes NRORDEM equal to the row's recNo, and the final first() leaves row
        // 1 current, which the callers' first expectation relies on.
        for (int i = 1; i <= linhas; ++i) {
            ds.append();
            ds.field(QStringLiteral("NRORDEM")).setValue(i);
            ds.post();
        }
        ds.first();
    }
    static QString habilitados(const RecordNavigator& n) {
        QString r;
        for (const char* nome :
             {"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete", "nbPost", "nbCancel"})
            r += n.findChild<QToolButton*>(QString::fromLatin1(nome))->isEnabled() ? QLatin1Char('1')
                                                                                   : QLatin1Char('0');
        return r;
    }
    // A failed QVERIFY returns from this helper only, so the calling test goes on to its next line
    // and may report a second failure there.
    static void clica(RecordNavigator& n, const char* nome) {
        QToolButton* b = n.findChild<QToolButton*>(QString::fromLatin1(nome));
        QVERIFY(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
    }

private slots:
    // Casting 0 to 7 to Button ties the order of the enumerators to this list of hints. With no
    // dataset set, every button is disabled.
    void dicas() {
        RecordNavigator n;
        const QStringList esperadas = {
            "Primeiro Registro", "Registro Anterior", "Próximo Registro", "Último Registro",
            "Novo Registro",     "Apagar Registro",   "Gravar",           "Cancelar"};
        for (int i = 0; i < 8; ++i)
            QCOMPARE(n.button(RecordNavigator::Button(i))->toolTip(), esperadas[i]);
        QCOMPARE(habilitados(n), QStringLiteral("00000000"));
    }

    void estados() {
        RoteiroInstalado roteiro;
        // Declared before the navigator, so it is destroyed after the navigator that points to it.
        Dataset ds;
        preenche(ds, 3);
        RecordNavigator n;
        n.setDataset(&ds);
        n.show();
        QCOMPARE(habilitados(n), QStringLiteral("00111100")); // on the first row
        clica(n, "nbNext");
        QCOMPARE(ds.recNo(), 2);
        QCOMPARE(habilitados(n), QStringLiteral("11111100"));
        clica(n, "nbLast");
        QCOMPARE(ds.recNo(), 3);
        QCOMPARE(habilitados(n), QStringLiteral("11001100"));
        clica(n, "nbInsert");
        QCOMPARE(ds.state(), Dataset::State::Insert);
        QCOMPARE(habilitados(n).right(2), QStringLiteral("11"));
        ds.field(QStringLiteral("NRORDEM")).setValue(9);
        clica(n, "nbPost");
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(ds.recordCount(), 4);
        QCOMPARE(habilitados(n).right(2), QStringLiteral("00"));
        clica(n, "nbFirst");
        clica(n, "nbInsert");
        clica(n, "nbCancel");
        QCOMPARE(ds.recordCount(), 4);
        QCOMPARE(ds.state(), Dataset::State::Browse);

        // Delete asks first; "Não" keeps the row.
        roteiro->responde(Mensagens::Resposta::Nao);
        // The answer is scripted before the click because the question is asked and answered
        // inside it.
        clica(n, "nbDelete");
        QCOMPARE(ds.recordCount(), 4);
        QCOMPARE(roteiro->ultimo(), QStringLiteral("Excluir o registro?"));
        QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Confirma?"));
        roteiro->responde(Mensagens::Resposta::Sim);
        clica(n, "nbDelete");
        QCOMPARE(ds.recordCount(), 3);
        // Without its own confirmation it leaves the asking to the dataset's handler.
        n.setConfirmDelete(false);
        // Forgets the two earlier questions, so an empty list proves that this delete asked
        // nothing.
        roteiro->limpa();
        clica(n, "nbDelete");
        QCOMPARE(ds.recordCount(), 2);
        QVERIFY(roteiro->exibidas().isEmpty());

        ds.setReadOnly(true);
        ds.first(); // any signal refreshes the buttons
        n.setDataset(&ds);
        // Two rows are left and the first is current: next and last stay enabled, while insert and
        // delete go off with read-only.
        QCOMPARE(habilitados(n), QStringLiteral("00110000"));
    }

    // A refused post is shown and leaves the row in edit.
    void gravarRecusado() {
        RoteiroInstalado roteiro;
        Dataset ds;
        preenche(ds, 1);
        // Set after preenche, whose own post() would otherwise throw. The 5 typed below must
        // survive the refusal, not fall back to the stored 1.
        ds.beforePost = [](Dataset&) { throw ErroRegra(QStringLiteral("Preencha o valor da VRTE!")); };
        RecordNavigator n;
        n.setDataset(&ds);
        n.show();
        ds.edit();
        ds.field(QStringLiteral("NRORDEM")).setValue(5);
        clica(n, "nbPost");
        QCOMPARE(roteiro->ultimo(), QStringLiteral("Preencha o valor da VRTE!"));
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.field(QStringLiteral("NRORDEM")).asInteger(), 5);
    }
};

QTEST_MAIN(TestNavegador)
#include "test_navegador.moc"
