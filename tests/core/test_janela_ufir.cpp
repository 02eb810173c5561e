#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "ErroTeste.h"
#include "Field.h"
#include "GanchoModalTeste.h"
#include "JanelaTeste.h"
#include "MensagensRoteiro.h"
#include "Relogio.h"
#include "UUfir.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
const QString JaExiste = QStringLiteral("Já existe uma VRTE com esta referência!");

// The window as the menu shows it, on screen and active, so the keys typed reach
// the grid and its cell editors.
struct Janela {
    TF_Ufir w;
    Janela() {
        w.FormShow();
        mostra();
    }
    // Shows the window (again, after OK closed it) with the grid focused.
    void mostra() {
        JanelaTeste(w).mostra();
        w.Grade->setFocus();
    }
    ~Janela() { w.FormClose(); }

    QAbstractItemModel* modelo() const { return w.Grade->model(); }
    QString celula(int linha, int coluna) const { return modelo()->index(linha, coluna).data().toString(); }
    void clica(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    // Opens the cell editor and types over it from its first position, as a user
    // does; a blank in the text skips a position of the mask.
    QLineEdit* digita(int linha, int coluna, const QString& texto) {
        QLineEdit* ed = JanelaTeste::abreCelula(*w.Grade, linha, coluna);
        if (ed) digitaNoCampo(*ed, texto);
        return ed;
    }
    QLineEdit* editor() const { return qobject_cast<QLineEdit*>(QApplication::focusWidget()); }
    // Enter in a cell writes it once the events queued by the key have run.
    void enter() {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QApplication::processEvents();
    }
    void esc() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); }
};
} // namespace

class TestJanelaUfir : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

    void vrte(const QString& ref, double valor) const {
        m_amb->insere(QStringLiteral("UFIR"), {{"AAMMREF", ref}, {"VLUFIR", valor}});
    }
    QVariant valorDe(const QString& ref) const {
        return valorUnico(QStringLiteral("SELECT VLUFIR FROM UFIR WHERE AAMMREF = ?"), {ref});
    }

private slots:
    void init() {
        m_amb = std::make_unique<AmbienteTeste>();
        Relogio::fixa(QDateTime(QDate(2007, 1, 10), QTime(9, 0)));
    }
    void cleanup() {
        m_amb.reset();
        Relogio::restaura();
    }

    // The typed reference, its stored form, or the refusal; today decides the
    // century of a two-digit year.
    void referencia_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<QString>("gravada"); // empty: refused
        const QDate d2007(2007, 1, 10);
        QTest::newRow("mes e ano completos") << "11/2006" << d2007 << "200611";
        QTest::newRow("mes de um digito, ano de dois") << "3 /06  " << d2007 << "200603";
        QTest::newRow("ano de dois digitos em 1999") << "05/98  " << QDate(1999, 12, 31) << "199805";
        QTest::newRow("ano de dois digitos em 2000") << "05/98  " << QDate(2000, 1, 1) << "209805";
        QTest::newRow("primeiro ano aceito") << "01/1990" << d2007 << "199001";
        QTest::newRow("mes 13") << "13/2006" << d2007 << "";
        QTest::newRow("mes 00") << "00/2006" << d2007 << "";
        QTest::newRow("ano anterior a 1990") << "12/1989" << d2007 << "";
        QTest::newRow("ano de dois digitos anterior a 1990") << "12/89  " << QDate(1999, 1, 1) << "";
        QTest::newRow("ano de um digito") << "1 /6   " << d2007 << "";
        QTest::newRow("ano de tres digitos") << "1 /200 " << d2007 << "";
        QTest::newRow("sem mes") << "  /2006" << d2007 << "";
        QTest::newRow("vazia") << "  /    " << d2007 << "";
    }
    void referencia() {
        QFETCH(QString, texto);
        QFETCH(QDate, hoje);
        QFETCH(QString, gravada);
        Relogio::fixa(QDateTime(hoje, QTime(9, 0)));
        if (gravada.isEmpty()) {
            QCOMPARE(mensagemDe([&] { ReferenciaDigitada(texto); }), MensagemReferenciaInvalida);
        } else {
            QCOMPARE(ReferenciaDigitada(texto), gravada);
            QVERIFY(ReferenciaValida(gravada));
            QCOMPARE(ReferenciaExibida(gravada), gravada.mid(4) + QLatin1Char('/') + gravada.left(4));
        }
    }

    // What code writes into the field is held to the same rule as what is typed.
    void valorGravadoPeloPrograma_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("aceito");
        QTest::newRow("valida") << "200605" << true;
        QTest::newRow("ano de tres digitos") << "20003" << false;
        QTest::newRow("ano de um digito") << "603" << false;
        QTest::newRow("mes 13") << "200613" << false;
        QTest::newRow("letras") << "2006AB" << false;
    }
    void valorGravadoPeloPrograma() {
        QFETCH(QString, valor);
        QFETCH(bool, aceito);
        RoteiroInstalado roteiro;
        Janela j;
        j.w.t_Ufir.append();
        Field& ref = j.w.t_Ufir.field(QStringLiteral("AAMMREF"));
        const QString msg = mensagemDe([&] { ref.setValue(valor); });
        QCOMPARE(msg, aceito ? QString() : MensagemReferenciaInvalida);
        QCOMPARE(ref.isNull(), !aceito);
    }

    void aparencia() {
        vrte(QStringLiteral("200605"), 1.8326);
        Janela j;
        QCOMPARE(j.w.windowTitle(), QStringLiteral("Tabela de VRTE"));
        QCOMPARE(j.modelo()->columnCount(), 2);
        QCOMPARE(j.modelo()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Data"));
        QCOMPARE(j.modelo()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Valor"));
        QCOMPARE(j.celula(0, 0), QStringLiteral("05/2006"));
        QCOMPARE(j.celula(0, 1), QStringLiteral("1,8326"));
        const QStringList nomes = {"cb_Novo", "cb_Exclui", "cb_Salva", "cb_Cancela"};
        const QStringList textos = {"Novo", "Excluir", "OK", "Cancelar"};
        const QStringList dicas = {"Cria um novo valor de UFIR em Branco para ser Preechido",
                                   "Apaga o valor de UFIR atual", "Salva as edições da UFIR atual",
                                   "Cancela as edições atuais da UFIR"};
        for (int i = 0; i < nomes.size(); ++i) {
            auto* b = j.w.findChild<QPushButton*>(nomes[i]);
            QVERIFY2(b, qPrintable(nomes[i]));
            QCOMPARE(b->text(), textos[i]);
            QCOMPARE(b->toolTip(), dicas[i]);
        }
        QVERIFY(j.w.cb_Salva->isDefault());
        QVERIFY(j.w.findChild<DataGrid*>(QStringLiteral("Grade")));
    }

    // Novo, the reference typed as month 3 and year 06, the value, OK: stored and
    // the window closed with OK.
    void incluiPelaGrade() {
        RoteiroInstalado roteiro;
        vrte(QStringLiteral("200601"), 1.5);
        Janela j;
        j.clica(j.w.cb_Novo);
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Insert);
        QCOMPARE(j.modelo()->rowCount(), 2);
        QVERIFY(j.digita(1, 0, QStringLiteral("3 06")));
        j.enter(); // writes the cell and does not close the window
        QVERIFY(j.w.isVisible());
        QCOMPARE(j.w.t_Ufir.field(QStringLiteral("AAMMREF")).asString(), QStringLiteral("200603"));
        QVERIFY(j.digita(1, 1, QStringLiteral("1,6543")));
        j.clica(j.w.cb_Salva);
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(j.w.result(), int(QDialog::Accepted));
        QCOMPARE(valorDe(QStringLiteral("200603")).toDouble(), 1.6543);
        QCOMPARE(m_amb->conta(QStringLiteral("UFIR")), 2);
        QCOMPARE(j.celula(1, 0), QStringLiteral("03/2006"));
    }

    // "Novo" puts the cursor in the new row's reference, wherever it stood:
    // typing goes straight into the month.
    void novoVaiParaReferencia() {
        RoteiroInstalado roteiro;
        vrte(QStringLiteral("200601"), 1.5);
        Janela j;
        j.w.Grade->setCurrentIndex(j.modelo()->index(0, 1));
        j.clica(j.w.cb_Novo);
        QCOMPARE(j.w.Grade->currentIndex().row(), 1);
        QCOMPARE(j.w.Grade->currentIndex().column(), 0);
        QVERIFY(j.w.Grade->hasFocus());
        QTest::keyClick(j.w.Grade, Qt::Key_F2);
        QLineEdit* ed = j.editor();
        QVERIFY(ed);
        ed->home(false);
        QTest::keyClicks(ed, QStringLiteral("042006"));
        j.enter();
        QCOMPARE(j.w.t_Ufir.field(QStringLiteral("AAMMREF")).asString(), QStringLiteral("200604"));
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // "Novo" and "Excluir" by keyboard: Ctrl+Tab leaves the grid (where Tab walks
    // the cells) for "Novo", Tab goes on to "Excluir", and Enter presses the button
    // that has the focus; Ctrl+Shift+Tab goes back into the grid.
    void novoEExcluiPeloTeclado() {
        RoteiroInstalado roteiro;
        vrte(QStringLiteral("200601"), 1.5);
        vrte(QStringLiteral("200602"), 1.6);
        Janela j;
        j.w.Grade->setCurrentIndex(j.modelo()->index(0, 0));
        auto tecla = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
        };
        tecla(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), j.w.Grade);
        tecla(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), j.w.cb_Novo);
        tecla(Qt::Key_Return);
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Insert);
        QCOMPARE(QApplication::focusWidget(), j.w.Grade);
        QCOMPARE(j.w.Grade->currentIndex().row(), 2);
        tecla(Qt::Key_Escape);
        QTRY_COMPARE(j.modelo()->rowCount(), 2);

        j.w.Grade->setCurrentIndex(j.modelo()->index(0, 0));
        tecla(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget(), j.w.cb_Novo);
        tecla(Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), j.w.cb_Exclui);
        tecla(Qt::Key_Return);
        QCOMPARE(m_amb->conta(QStringLiteral("UFIR")), 1);
        tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), j.w.cb_Novo);
        tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), j.w.Grade);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // A refused reference: the message, the cell keeps what was typed, nothing
    // stored; Esc twice leaves the table as it was.
    void referenciaRecusadaNaGrade_data() {
        QTest::addColumn<QString>("texto");
        QTest::newRow("ano de um digito") << "1 6";
        QTest::newRow("ano de tres digitos") << "1 200";
        QTest::newRow("mes 13") << "132006";
        QTest::newRow("ano anterior a 1990") << "121989";
    }
    void referenciaRecusadaNaGrade() {
        QFETCH(QString, texto);
        RoteiroInstalado roteiro;
        Janela j;
        j.clica(j.w.cb_Novo);
        QLineEdit* ed = j.digita(0, 0, texto);
        QVERIFY(ed);
        const QString digitado = ed->text();
        j.enter();
        QCOMPARE(roteiro->textos(), QStringList{MensagemReferenciaInvalida});
        QTRY_COMPARE(j.editor(), ed);
        QCOMPARE(ed->text(), digitado);
        QVERIFY(j.w.t_Ufir.field(QStringLiteral("AAMMREF")).isNull());
        j.esc();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(j.w.Grade));
        j.esc();
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Browse);
        QCOMPARE(j.w.t_Ufir.recordCount(), 0);
        QCOMPARE(m_amb->conta(QStringLiteral("UFIR")), 0);
    }

    // A second row for a month: the table's own message, the typed row stays in
    // edit and the window stays open; the stored row is untouched.
    void duplicada() {
        RoteiroInstalado roteiro;
        vrte(QStringLiteral("200605"), 1.0);
        vrte(QStringLiteral("200606"), 1.1);
        Janela j;
        j.clica(j.w.cb_Novo);
        j.digita(2, 0, QStringLiteral("052006"));
        j.enter();
        j.digita(2, 1, QStringLiteral("2"));
        j.enter();
        j.clica(j.w.cb_Salva);
        QCOMPARE(roteiro->textos(), QStringList{JaExiste});
        QVERIFY(j.w.isVisible());
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Insert);
        QCOMPARE(j.w.t_Ufir.field(QStringLiteral("AAMMREF")).asString(), QStringLiteral("200605"));
        QCOMPARE(j.w.t_Ufir.field(QStringLiteral("VLUFIR")).asFloat(), 2.0);
        QCOMPARE(valorDe(QStringLiteral("200605")).toDouble(), 1.0);
        QCOMPARE(m_amb->conta(QStringLiteral("UFIR")), 2);

        // The same for a stored row moved onto another month.
        j.w.Grade->setFocus();
        j.esc(); // Esc in the grid drops the new row
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Browse);
        QCOMPARE(j.w.t_Ufir.recordCount(), 2);
        roteiro->limpa();
        j.digita(1, 0, QStringLiteral("052006"));
        j.enter();
        j.clica(j.w.cb_Salva);
        QCOMPARE(roteiro->textos(), QStringList{JaExiste});
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Edit);
        QCOMPARE(valorDe(QStringLiteral("200606")).toDouble(), 1.1);
    }

    // Without the window's own check the database refuses the key by its constraint
    // code, and the table's message is still the one shown.
    void duplicadaPeloBanco() {
        vrte(QStringLiteral("200607"), 9.0);
        Janela j;
        j.w.t_Ufir.beforePost = nullptr;
        j.w.t_Ufir.append();
        j.w.t_Ufir.field(QStringLiteral("AAMMREF")).setValue(QStringLiteral("200607"));
        j.w.t_Ufir.field(QStringLiteral("VLUFIR")).setValue(1.0);
        QCOMPARE(mensagemDe([&] { j.w.t_Ufir.post(); }), JaExiste);
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Insert);
        QCOMPARE(valorDe(QStringLiteral("200607")).toDouble(), 9.0);
    }

    // A VRTE of 0 is no value: refused as an empty one, nothing stored.
    void semValor_data() {
        QTest::addColumn<QString>("valor");
        QTest::newRow("vazio") << QString();
        QTest::newRow("zero") << QStringLiteral("0");
        QTest::newRow("zero com decimais") << QStringLiteral("0,0000");
    }
    void semValor() {
        QFETCH(QString, valor);
        RoteiroInstalado roteiro;
        Janela j;
        j.clica(j.w.cb_Novo);
        j.digita(0, 0, QStringLiteral("012007"));
        j.enter();
        if (!valor.isEmpty()) {
            j.digita(0, 1, valor);
            j.enter();
        }
        j.clica(j.w.cb_Salva);
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Preencha o valor da VRTE!")});
        QVERIFY(j.w.isVisible());
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Insert);
        QCOMPARE(m_amb->conta(QStringLiteral("UFIR")), 0);
    }

    // A stored VRTE changed to 0 keeps its value.
    void valorZeradoNaoGrava() {
        RoteiroInstalado roteiro;
        vrte(QStringLiteral("200605"), 1.5);
        Janela j;
        j.digita(0, 1, QStringLiteral("0"));
        j.enter();
        j.clica(j.w.cb_Salva);
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Preencha o valor da VRTE!")});
        QVERIFY(j.w.isVisible());
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Edit);
        QCOMPARE(valorDe(QStringLiteral("200605")).toDouble(), 1.5);
    }

    // A month used by a document keeps its reference and its row; its value may change.
    void mesComDocumento_data() {
        QTest::addColumn<bool>("simplificado");
        QTest::newRow("Regime Normal") << false;
        QTest::newRow("simplificado") << true;
    }
    void mesComDocumento() {
        QFETCH(bool, simplificado);
        RoteiroInstalado roteiro;
        vrte(QStringLiteral("200605"), 1.0);
        if (simplificado)
            m_amb->insere(QStringLiteral("DIASIMPL"), {{"NRINSCEST", "080.000.01-1"}, {"DTREF", "200605"}});
        else
            m_amb->adicionaDocumento(QStringLiteral("080.000.01-1"), QStringLiteral("05/2006"));
        Janela j;
        j.digita(0, 1, QStringLiteral("2,5"));
        j.enter();
        j.clica(j.w.cb_Salva);
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(valorDe(QStringLiteral("200605")).toDouble(), 2.5);
        QVERIFY(!j.w.isVisible());

        j.mostra();
        j.digita(0, 0, QStringLiteral("062006"));
        j.enter();
        j.clica(j.w.cb_Salva);
        QCOMPARE(roteiro->textos(),
                 QStringList{QStringLiteral(
                     "Existe um documento neste mes de referencia e esta VRTE não podera ser alterada")});
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Edit);
        j.w.Grade->setFocus();
        j.esc();
        QCOMPARE(j.w.t_Ufir.state(), Dataset::State::Browse);
        QCOMPARE(j.celula(0, 0), QStringLiteral("05/2006"));

        roteiro->limpa();
        j.clica(j.w.cb_Exclui);
        QCOMPARE(roteiro->textos(),
                 QStringList{QStringLiteral(
                     "Existe um documento neste mes de referencia e esta VRTE não podera ser apagada")});
        QCOMPARE(m_amb->conta(QStringLiteral("UFIR")), 1);
        QCOMPARE(j.w.t_Ufir.recordCount(), 1);

        // Deleting from the grid meets the same guard after the grid's question.
        roteiro->limpa();
        roteiro->responde(Mensagens::Resposta::Sim);
        j.w.Grade->setFocus();
        QTest::keyClick(j.w.Grade, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(roteiro->textos(),
                 (QStringList{
                     QStringLiteral("Excluir o registro?"),
                     QStringLiteral(
                         "Existe um documento neste mes de referencia e esta VRTE não podera ser apagada")}));
        QCOMPARE(m_amb->conta(QStringLiteral("UFIR")), 1);
    }

    // A month without documents changes its reference and can be deleted.
    void alteraEApaga() {
        RoteiroInstalado roteiro;
        vrte(QStringLiteral("200605"), 1.0);
        vrte(QStringLiteral("200606"), 1.1);
        m_amb->adicionaDocumento(QStringLiteral("080.000.01-1"), QStringLiteral("06/2006"));
        Janela j;
        j.digita(0, 0, QStringLiteral("042006"));
        QTest::keyClick(j.editor(), Qt::Key_Down); // leaving the row posts it
        QTRY_COMPARE(j.w.t_Ufir.state(), Dataset::State::Browse);
        QVERIFY(roteiro->exibidas().isEmpty());
        QVERIFY(valorDe(QStringLiteral("200604")).isValid());
        QVERIFY(!valorDe(QStringLiteral("200605")).isValid());
        QCOMPARE(j.celula(0, 0), QStringLiteral("04/2006"));

        j.w.t_Ufir.first();
        j.clica(j.w.cb_Exclui);
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(m_amb->conta(QStringLiteral("UFIR")), 1);
        QCOMPARE(j.modelo()->rowCount(), 1);
        QCOMPARE(j.celula(0, 0), QStringLiteral("06/2006"));
    }

    // Cancelar drops the row being typed and closes the window; Excluir on an
    // empty table does nothing.
    void cancelaEVazia() {
        RoteiroInstalado roteiro;
        Janela j;
        j.clica(j.w.cb_Exclui);
        QVERIFY(roteiro->exibidas().isEmpty());
        j.clica(j.w.cb_Novo);
        j.digita(0, 0, QStringLiteral("012007"));
        j.enter();
        j.clica(j.w.cb_Cancela);
        QCOMPARE(j.w.result(), int(QDialog::Rejected));
        QCOMPARE(j.w.t_Ufir.recordCount(), 0);
        QCOMPARE(m_amb->conta(QStringLiteral("UFIR")), 0);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // The menu's function shows the window modally with its table open.
    void mostraModal() {
        vrte(QStringLiteral("200605"), 1.0);
        int linhas = -1;
        GanchoModalTeste modal([&](QDialog& d) {
            linhas = static_cast<TF_Ufir&>(d).Grade->model()->rowCount();
            return int(QDialog::Rejected);
        });
        MostraTabelaUfir(nullptr);
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Ufir")});
        QCOMPARE(linhas, 1);
    }
};

QTEST_MAIN(TestJanelaUfir)
#include "test_janela_ufir.moc"
