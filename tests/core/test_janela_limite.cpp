/*
 * Exercises the window that edits the delivery date limits kept in LIMENTRE, driving it as a user
 * would, with typed cells and mouse clicks. Each test starts on a new AmbienteTeste with the clock
 * fixed, puts rows in the table if it needs them, builds a Janela and then compares the grid, the
 * dataset state and the stored rows. The two sides use different forms: the grid shows 01/2007 and
 * 15/02/2007 where the table holds 200701 and 2007-02-15. Messages are collected by a
 * RoteiroInstalado, and the last test enters through MostraLimiteEntrega with a modal hook instead
 * of a Janela.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "GanchoModalTeste.h"
#include "JanelaTeste.h"
#include "MensagensRoteiro.h"
#include "Relogio.h"
#include "ULimiteEntrega.h"
#include "UUfir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
// Expected twice in duplicada, once from the dataset's beforePost and once from the key refused by
// the database.
const QString JaExiste = QStringLiteral("Já existe uma Data Limite com esta referência!");

// The window as the menu shows it, active, so keys reach the grid and its editors.
struct Janela {
    TF_LimiteEntrega w;
    // FormShow is called by hand before the window is made visible, so a test inserts the rows it
    // wants to see before it builds a Janela.
    Janela() {
        w.FormShow();
        mostra();
    }
    // Pairs with the FormShow above. A Janela is local to its test, so this runs before cleanup
    // drops the environment that holds the table.
    ~Janela() { w.FormClose(); }
    void mostra() {
        JanelaTeste(w).mostra();
        w.Grade->setFocus();
    }
    QAbstractItemModel* modelo() const { return w.Grade->model(); }
    // Gives the text as displayed, not as stored: a stored 200612 is read here as 12/2006.
    QString celula(int linha, int coluna) const { return modelo()->index(linha, coluna).data().toString(); }
    void clica(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Opens the cell editor and types over the mask from its first position; a
    // blank skips a position.
    QLineEdit* digita(int linha, int coluna, const QString& texto) {
        // The editor returned lets a test check that a refused cell keeps the focus, and send it
        // Escape.
        return JanelaTeste::digitaCelula(*w.Grade, linha, coluna, texto);
    }
};
} // namespace

class TestJanelaLimite : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

    // Writes straight to the table, past the window's checks, so both arguments take the stored
    // form, such as 200701 and 2007-02-15.
    void limite(const QString& ref, const QString& data) const {
        m_amb->insere(QStringLiteral("LIMENTRE"), {{"AAMMREF", ref}, {"DTENTREGA", data}});
    }
    // Reads with its own query instead of the window's dataset, so a match proves that the change
    // reached the table.
    QString dataDe(const QString& ref) const {
        return valorUnico(QStringLiteral("SELECT DTENTREGA FROM LIMENTRE WHERE AAMMREF = ?"), {ref})
            .toString();
    }

private slots:
    // Qt Test calls this before each test and each data row, so row counts start from an empty
    // LIMENTRE.
    void init() {
        m_amb = std::make_unique<AmbienteTeste>();
        Relogio::fixa(QDateTime(QDate(2007, 1, 10), QTime(9, 0)));
    }
    // Runs after a failed test too, so the fixed clock does not reach the next one.
    void cleanup() {
        m_amb.reset();
        Relogio::restaura();
    }

    void aparencia() {
        limite(QStringLiteral("200612"), QStringLiteral("2007-01-15"));
        Janela j;
        QCOMPARE(j.w.windowTitle(), QStringLiteral("Data Limite de Entrega"));
        QCOMPARE(j.modelo()->columnCount(), 2);
        QCOMPARE(j.modelo()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Referência"));
        QCOMPARE(j.modelo()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Data"));
        QCOMPARE(j.celula(0, 0), QStringLiteral("12/2006"));
        QCOMPARE(j.celula(0, 1), QStringLiteral("15/01/2007"));
        QCOMPARE(j.w.cb_Novo->text(), QStringLiteral("Novo"));
        QCOMPARE(j.w.cb_Exclui->text(), QStringLiteral("Excluir"));
        QCOMPARE(j.w.cb_Salva->text(), QStringLiteral("OK"));
        QCOMPARE(j.w.cb_Cancela->text(), QStringLiteral("Cancelar"));
        QCOMPARE(j.w.cb_Exclui->toolTip(), QStringLiteral("Apaga o valor de UFIR atual"));
        QVERIFY(j.w.cb_Salva->isDefault());
    }

    // Novo, reference and date typed in the grid, OK.
    void inclui() {
        RoteiroInstalado roteiro;
        Janela j;
        j.clica(j.w.cb_Novo);
        QCOMPARE(j.w.t_LIMENTRE.state(), Dataset::State::Insert);
        // The blank skips the second month position and only two year digits are typed; the window
        // completes 1 and 07 to 01/2007, stored as 200701.
        QVERIFY(j.digita(0, 0, QStringLiteral("1 07")));
        QVERIFY(j.digita(0, 1, QStringLiteral("15022007")));
        j.clica(j.w.cb_Salva);
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(j.w.result(), int(QDialog::Accepted));
        QCOMPARE(dataDe(QStringLiteral("200701")), QStringLiteral("2007-02-15"));
        QCOMPARE(j.celula(0, 0), QStringLiteral("01/2007"));
    }

    // A second row for 01/2007: the table's message, the row kept in edit.
    void duplicada() {
        RoteiroInstalado roteiro;
        limite(QStringLiteral("200701"), QStringLiteral("2007-02-15"));
        Janela j;
        j.clica(j.w.cb_Novo);
        // Grid row 1, because the row already stored occupies row 0.
        j.digita(1, 0, QStringLiteral("012007"));
        j.digita(1, 1, QStringLiteral("20022007"));
        j.clica(j.w.cb_Salva);
        QCOMPARE(roteiro->textos(), QStringList{JaExiste});
        QVERIFY(j.w.isVisible());
        QCOMPARE(j.w.t_LIMENTRE.state(), Dataset::State::Insert);
        // The refused post keeps what was typed, so the user can correct the row without starting
        // again.
        QCOMPARE(j.w.t_LIMENTRE.field(QStringLiteral("DTENTREGA")).asDate(), QDate(2007, 2, 20));
        QCOMPARE(m_amb->conta(QStringLiteral("LIMENTRE")), 1);
        QCOMPARE(dataDe(QStringLiteral("200701")), QStringLiteral("2007-02-15"));

        // The database refuses the key with the same message.
        j.w.t_LIMENTRE.beforePost = nullptr;
        // Forgets the first message, otherwise the list would hold two. With beforePost removed,
        // the next click gets as far as the database.
        roteiro->limpa();
        j.clica(j.w.cb_Salva);
        QCOMPARE(roteiro->textos(), QStringList{JaExiste});
        QCOMPARE(m_amb->conta(QStringLiteral("LIMENTRE")), 1);
    }

    void semData() {
        RoteiroInstalado roteiro;
        Janela j;
        j.clica(j.w.cb_Novo);
        j.digita(0, 0, QStringLiteral("022007"));
        j.clica(j.w.cb_Salva);
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Preencha a Data Limite!")});
        QCOMPARE(j.w.t_LIMENTRE.state(), Dataset::State::Insert);
        QCOMPARE(m_amb->conta(QStringLiteral("LIMENTRE")), 0);
    }

    // A reference with a three-digit year is refused and nothing is stored.
    void referenciaRecusada() {
        RoteiroInstalado roteiro;
        Janela j;
        j.clica(j.w.cb_Novo);
        // Here the year has the digits 200. Two digits, as in inclui, are completed; three are
        // refused as soon as the cell is left, before OK.
        QLineEdit* ed = j.digita(0, 0, QStringLiteral("1 200"));
        QCOMPARE(roteiro->textos(), QStringList{MensagemReferenciaInvalida});
        // Retries while events are processed, since the focus may return to the editor only after
        // the message is dealt with.
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed));
        QVERIFY(j.w.t_LIMENTRE.field(QStringLiteral("AAMMREF")).isNull());
        // The first Escape goes to the editor, the second to whatever then has the focus; after
        // both, the inserted row is gone.
        QTest::keyClick(ed, Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(j.w.t_LIMENTRE.recordCount(), 0);
        QCOMPARE(m_amb->conta(QStringLiteral("LIMENTRE")), 0);
    }

    // A date left half-typed, or one that does not exist, names the field to
    // correct; nothing is stored.
    void dataIncompleta_data() {
        QTest::addColumn<QString>("texto");
        // 1502 lacks the year, 15 22007 leaves the tens of the month blank, and 31022007 fills the
        // mask with a day February does not have.
        QTest::newRow("pela metade") << "1502";
        QTest::newRow("branco no meio") << "15 22007";
        QTest::newRow("inexistente") << "31022007";
    }
    void dataIncompleta() {
        QFETCH(QString, texto);
        RoteiroInstalado roteiro;
        Janela j;
        j.clica(j.w.cb_Novo);
        j.digita(0, 0, QStringLiteral("022007"));
        QLineEdit* ed = j.digita(0, 1, texto);
        // OK is never clicked here: leaving the cell is enough to raise the message, and the field
        // stays null.
        QCOMPARE(roteiro->textos(),
                 QStringList{QStringLiteral("O campo Data deve ser preenchido corretamente.")});
        QVERIFY(j.w.t_LIMENTRE.field(QStringLiteral("DTENTREGA")).isNull());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed));
        QTest::keyClick(ed, Qt::Key_Escape);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QCOMPARE(m_amb->conta(QStringLiteral("LIMENTRE")), 0);
    }

    // The date of a month changes without any check, even with a document of
    // that month; a changed reference is stored under the new month.
    void altera() {
        RoteiroInstalado roteiro;
        limite(QStringLiteral("200701"), QStringLiteral("2007-02-15"));
        limite(QStringLiteral("200702"), QStringLiteral("2007-03-15"));
        m_amb->adicionaDocumento(QStringLiteral("080.000.01-1"), QStringLiteral("01/2007"));
        Janela j;
        j.digita(0, 1, QStringLiteral("16022007"));
        j.digita(1, 0, QStringLiteral("032007")); // moving to the second row posts the first
        j.clica(j.w.cb_Salva);
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(dataDe(QStringLiteral("200701")), QStringLiteral("2007-02-16"));
        QCOMPARE(dataDe(QStringLiteral("200703")), QStringLiteral("2007-03-15"));
        // Still two rows: 200702 became 200703 in place, with no extra row added.
        QCOMPARE(m_amb->conta(QStringLiteral("LIMENTRE")), 2);
    }

    // Excluir does nothing on an empty table and deletes the current row otherwise.
    void exclui() {
        RoteiroInstalado roteiro;
        {
            Janela j;
            j.clica(j.w.cb_Exclui);
            QCOMPARE(j.w.t_LIMENTRE.recordCount(), 0);
        }
        limite(QStringLiteral("200701"), QStringLiteral("2007-02-15"));
        limite(QStringLiteral("200702"), QStringLiteral("2007-03-15"));
        Janela j;
        // Moves off the first row, so that the surviving 200701 shows the current row was deleted
        // and not simply the first.
        j.w.t_LIMENTRE.last();
        j.clica(j.w.cb_Exclui);
        QCOMPARE(m_amb->conta(QStringLiteral("LIMENTRE")), 1);
        QCOMPARE(dataDe(QStringLiteral("200701")), QStringLiteral("2007-02-15"));
        QCOMPARE(j.modelo()->rowCount(), 1);
        // Covers both windows: neither the click on the empty table nor the real deletion asks for
        // confirmation.
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    void mostraModal() {
        limite(QStringLiteral("200701"), QStringLiteral("2007-02-15"));
        // Stays at -1 if the hook never runs, so the comparison with 1 also proves that the window
        // was shown.
        int linhas = -1;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& w = static_cast<TF_LimiteEntrega&>(d);
            linhas = w.Grade->model()->rowCount();
            w.t_LIMENTRE.append(); // left in edit: closing drops it
            return int(QDialog::Rejected);
        });
        MostraLimiteEntrega(nullptr);
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_LimiteEntrega")});
        QCOMPARE(linhas, 1);
        QCOMPARE(m_amb->conta(QStringLiteral("LIMENTRE")), 1);
    }
};

// Builds the QApplication the widgets need and runs the private slots. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp.
QTEST_MAIN(TestJanelaLimite)
#include "test_janela_limite.moc"
