#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "GanchoModalTeste.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Relogio.h"
#include "UComandPrazos.h"
#include "USaidas.h"
#include "UUfir.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace {
const QString InscA = QStringLiteral("080.000.01-1");
const QString InscB = QStringLiteral("080.000.02-2");
const QString SemContribuinte = QStringLiteral("O contribuinte não foi selecionado!");
const QString JaExiste = QStringLiteral("Já existe um Total de Saídas para esta referência!");
const QString Aviso2001 = QStringLiteral("A Data de Início das Atividades deverá ser informada somente se "
                                         "posterior ao Mês de Referência 12/2001.");

// The window as the menu shows it, active, so keys and focus changes reach it.
struct Janela {
    TF_Saidas w;
    bool fechada = false;
    explicit Janela(const QString& inscricaoDocumento = QString()) {
        w.FormShow(inscricaoDocumento);
        JanelaTeste(w).mostra();
        w.grade->setFocus();
    }
    ~Janela() {
        if (!fechada) w.FormClose();
    }
    QAbstractItemModel* modelo() const { return w.grade->model(); }
    QString celula(int linha, int coluna) const { return modelo()->index(linha, coluna).data().toString(); }
    void clica(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }
    void escolhe(const QString& inscricao) { w.cbx_contr->setCurrentIndex(w.cbx_contr->findData(inscricao)); }
    // Opens the cell editor, types over the mask from its first position (a blank
    // skips a position) and writes the cell with Enter.
    QLineEdit* digita(int linha, int coluna, const QString& texto) {
        return JanelaTeste::digitaCelula(*w.grade, linha, coluna, texto);
    }
    // Types a start date (empty: clears the edit) and leaves the edit for the grid.
    void dataInicio(const QString& digitos) {
        w.ed_DtIni->setFocus();
        w.ed_DtIni->selectAll();
        QTest::keyClick(w.ed_DtIni, Qt::Key_Delete);
        w.ed_DtIni->home(false);
        QTest::keyClicks(w.ed_DtIni, digitos);
        w.grade->setFocus();
    }
};
} // namespace

class TestJanelaSaidas : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

    void saidas(const QString& insc, const QString& ref, double valor,
                const QVariant& dtIni = QVariant()) const {
        m_amb->insere(QStringLiteral("SAIDAS"),
                      {{"CDINSCEST", insc}, {"AAMMREF", ref}, {"VLTTSAI", valor}, {"DtIni", dtIni}});
    }
    QVariant totalDe(const QString& insc, const QString& ref) const {
        return valorUnico(QStringLiteral("SELECT VLTTSAI FROM SAIDAS WHERE CDINSCEST = ? AND AAMMREF = ?"),
                          {insc, ref});
    }

private slots:
    void init() {
        m_amb = std::make_unique<AmbienteTeste>();
        Relogio::fixa(QDateTime(QDate(2007, 1, 10), QTime(9, 0)));
        m_amb->adicionaContribuinte(InscA, QStringLiteral("ALFA COMERCIO LTDA"));
        m_amb->adicionaContribuinte(InscB, QStringLiteral("BETA INDUSTRIA SA"));
    }
    void cleanup() {
        m_amb.reset();
        Relogio::restaura();
    }

    void aparencia() {
        Janela j;
        QCOMPARE(j.w.windowTitle(), QStringLiteral("Saídas Acumuladas no Ano"));
        QStringList rotulos;
        for (QLabel* l : j.w.findChildren<QLabel*>())
            rotulos << l->text();
        QVERIFY(rotulos.contains(QStringLiteral("Contribuinte:")));
        QVERIFY(rotulos.contains(QStringLiteral("Data de Início das Atividades:")));
        QCOMPARE(j.w.cbx_contr->count(), 2);
        QCOMPARE(j.w.cbx_contr->itemText(1), QStringLiteral("BETA INDUSTRIA SA"));
        QCOMPARE(j.w.cbx_contr->currentIndex(), -1);
        QVERIFY(!j.w.t_SAIDAS.isActive());
        QCOMPARE(j.w.ed_DtIni->textoMascara(), QStringLiteral("  /  /    "));
        QCOMPARE(j.modelo()->columnCount(), 2);
        QCOMPARE(j.modelo()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Data"));
        QCOMPARE(j.modelo()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Valor"));
        for (const char* nome :
             {"cbx_contr", "grade", "ed_DtIni", "cb_Novo", "cb_Salva", "cb_Cancela", "cb_Exclui"})
            QVERIFY2(j.w.findChild<QWidget*>(QString::fromLatin1(nome)), nome);
        QCOMPARE(j.w.cb_Novo->toolTip(),
                 QStringLiteral("Cria um novo valor de UFIR em Branco para ser Preechido"));
        QVERIFY(j.w.cb_Salva->isDefault());
    }

    void semContribuinte_data() {
        QTest::addColumn<QString>("botao");
        QTest::newRow("Novo") << "cb_Novo";
        QTest::newRow("Excluir") << "cb_Exclui";
    }
    void semContribuinte() {
        QFETCH(QString, botao);
        RoteiroInstalado roteiro;
        Janela j;
        j.clica(j.w.findChild<QPushButton*>(botao));
        QCOMPARE(roteiro->textos(), QStringList{SemContribuinte});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        QCOMPARE(roteiro->exibidas().first().icone, Mensagens::Icone::Erro);
        QVERIFY(!j.w.t_SAIDAS.isActive());
    }

    // With a document open its taxpayer comes chosen, with only its months and its
    // start date; choosing another taxpayer shows that one's.
    void preseleciona() {
        saidas(InscA, QStringLiteral("200602"), 20);
        saidas(InscA, QStringLiteral("200601"), 10, QStringLiteral("2005-03-10"));
        saidas(InscB, QStringLiteral("200601"), 99);
        Janela j(InscA);
        QCOMPARE(j.w.cbx_contr->currentText(), QStringLiteral("ALFA COMERCIO LTDA"));
        QCOMPARE(j.w.inscricao(), InscA);
        QCOMPARE(j.modelo()->rowCount(), 2);
        QCOMPARE(j.celula(0, 0), QStringLiteral("01/2006"));
        QCOMPARE(j.celula(1, 0), QStringLiteral("02/2006"));
        QCOMPARE(j.celula(1, 1), QStringLiteral("20,00"));
        QCOMPARE(j.w.ed_DtIni->textoMascara(), QStringLiteral("10/03/2005"));

        j.escolhe(InscB);
        QCOMPARE(j.modelo()->rowCount(), 1);
        QCOMPARE(j.celula(0, 1), QStringLiteral("99,00"));
        QCOMPARE(j.w.ed_DtIni->textoMascara(), QStringLiteral("  /  /    "));
    }

    // A row added through the grid belongs to the chosen taxpayer; a second row
    // for the month is refused and kept, and the taxpayer cannot change under it.
    void incluiEDuplicada() {
        RoteiroInstalado roteiro;
        Janela j;
        j.escolhe(InscB);
        j.clica(j.w.cb_Novo);
        QCOMPARE(j.w.t_SAIDAS.state(), Dataset::State::Insert);
        j.digita(0, 0, QStringLiteral("3 06"));
        j.digita(0, 1, QStringLiteral("1234,5"));
        // Down on the last row posts it and offers a new one.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QTRY_COMPARE(j.w.t_SAIDAS.recordCount(), 2);
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(totalDe(InscB, QStringLiteral("200603")).toDouble(), 1234.5);
        QCOMPARE(j.celula(0, 1), QStringLiteral("1.234,50"));
        QCOMPARE(j.w.t_SAIDAS.state(), Dataset::State::Insert);

        j.digita(1, 0, QStringLiteral("032006"));
        j.digita(1, 1, QStringLiteral("1"));
        j.clica(j.w.cb_Salva);
        QCOMPARE(roteiro->textos(), QStringList{JaExiste});
        QVERIFY(j.w.isVisible());
        QCOMPARE(j.w.t_SAIDAS.state(), Dataset::State::Insert);
        QCOMPARE(j.w.t_SAIDAS.field(QStringLiteral("VLTTSAI")).asFloat(), 1.0);

        // Choosing another taxpayer first writes the row, which is refused: the
        // choice goes back and the row stays as typed.
        roteiro->limpa();
        j.escolhe(InscA);
        QCOMPARE(roteiro->textos(), QStringList{JaExiste});
        QCOMPARE(j.w.cbx_contr->currentData().toString(), InscB);
        QCOMPARE(j.w.inscricao(), InscB);
        QCOMPARE(j.w.t_SAIDAS.state(), Dataset::State::Insert);

        // The same month for the other taxpayer is fine.
        j.w.grade->setFocus();
        QTest::keyClick(j.w.grade, Qt::Key_Escape);
        QCOMPARE(j.w.t_SAIDAS.state(), Dataset::State::Browse);
        roteiro->limpa();
        j.escolhe(InscA);
        QCOMPARE(j.modelo()->rowCount(), 0);
        j.clica(j.w.cb_Novo);
        j.digita(0, 0, QStringLiteral("032006"));
        j.digita(0, 1, QStringLiteral("5"));
        j.clica(j.w.cb_Salva);
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(j.w.result(), int(QDialog::Accepted));
        QCOMPARE(totalDe(InscA, QStringLiteral("200603")).toDouble(), 5.0);
        QCOMPARE(totalDe(InscB, QStringLiteral("200603")).toDouble(), 1234.5);
        QCOMPARE(m_amb->conta(QStringLiteral("SAIDAS")), 2);
    }

    void referenciaRecusada() {
        RoteiroInstalado roteiro;
        Janela j(InscA);
        j.clica(j.w.cb_Novo);
        QLineEdit* ed = j.digita(0, 0, QStringLiteral("1 6"));
        QCOMPARE(roteiro->textos(), QStringList{MensagemReferenciaInvalida});
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed));
        QVERIFY(j.w.t_SAIDAS.field(QStringLiteral("AAMMREF")).isNull());
        QCOMPARE(m_amb->conta(QStringLiteral("SAIDAS")), 0);
    }

    // The start date is written when the edit is left: the month's row is created
    // (total 0) and shown; a date before 2002 and a date that does not exist are
    // refused and the stored one comes back; an empty edit clears it.
    void dataInicio() {
        RoteiroInstalado roteiro;
        saidas(InscA, QStringLiteral("200604"), 7);
        Janela j(InscA);
        j.dataInicio(QStringLiteral("10032005"));
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(LeDataInicioAtividade(InscA), QDate(2005, 3, 10));
        QCOMPARE(totalDe(InscA, QStringLiteral("200503")).toDouble(), 0.0);
        QCOMPARE(j.modelo()->rowCount(), 2);
        QCOMPARE(j.celula(0, 0), QStringLiteral("03/2005"));
        QCOMPARE(j.celula(0, 1), QStringLiteral("0,00"));

        j.dataInicio(QStringLiteral("15122001"));
        QCOMPARE(roteiro->textos(), QStringList{Aviso2001});
        QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Aviso!"));
        QCOMPARE(roteiro->exibidas().last().icone, Mensagens::Icone::Atencao);
        QCOMPARE(j.w.ed_DtIni->textoMascara(), QStringLiteral("10/03/2005"));
        QTRY_VERIFY(j.w.ed_DtIni->hasFocus());
        QCOMPARE(LeDataInicioAtividade(InscA), QDate(2005, 3, 10));

        roteiro->limpa();
        j.dataInicio(QStringLiteral("31022005"));
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Data de Início Inválida.")});
        QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Erro!"));
        QCOMPARE(j.w.ed_DtIni->textoMascara(), QStringLiteral("10/03/2005"));
        QCOMPARE(LeDataInicioAtividade(InscA), QDate(2005, 3, 10));

        // Another month takes the date; the old month keeps its row without it.
        roteiro->limpa();
        j.dataInicio(QStringLiteral("05042006"));
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(LeDataInicioAtividade(InscA), QDate(2006, 4, 5));
        QCOMPARE(totalDe(InscA, QStringLiteral("200604")).toDouble(), 7.0);
        QCOMPARE(m_amb->conta(QStringLiteral("SAIDAS"), QStringLiteral("DtIni IS NOT NULL")), 1);

        j.dataInicio(QString());
        QVERIFY(roteiro->exibidas().isEmpty());
        QVERIFY(!LeDataInicioAtividade(InscA).isValid());
        QCOMPARE(m_amb->conta(QStringLiteral("SAIDAS")), 2);
        QCOMPARE(m_amb->conta(QStringLiteral("SAIDAS"), QStringLiteral("CDINSCEST = ?"), {InscB}), 0);
    }

    // A click in the blanks of the start date while it has the focus goes on from
    // the first blank; a click on a typed digit corrects it. Every digit lands.
    void cliqueNaDataComFoco() {
        RoteiroInstalado roteiro;
        saidas(InscA, QStringLiteral("200604"), 7);
        Janela j(InscA);
        MaskedEdit& data = *j.w.ed_DtIni;
        clicaNoCampo(data, 0);
        QVERIFY(data.hasFocus());
        QTest::keyClicks(&data, QStringLiteral("10"));
        clicaNoCampo(data); // the empty right part
        QTest::keyClicks(&data, QStringLiteral("03"));
        clicaNoCampo(data, 8); // among the blanks of the year
        QTest::keyClicks(&data, QStringLiteral("2005"));
        QCOMPARE(data.textoMascara(), QStringLiteral("10/03/2005"));
        clicaNoCampo(data, 0);
        QTest::keyClicks(&data, QStringLiteral("2"));
        QCOMPARE(data.textoMascara(), QStringLiteral("20/03/2005"));
        j.w.grade->setFocus();
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(LeDataInicioAtividade(InscA), QDate(2005, 3, 20));
    }

    // Deleting the row that held the start date clears the edit.
    void excluiLinhaComData() {
        RoteiroInstalado roteiro;
        saidas(InscA, QStringLiteral("200503"), 0, QStringLiteral("2005-03-10"));
        saidas(InscA, QStringLiteral("200601"), 3);
        Janela j(InscA);
        QCOMPARE(j.w.ed_DtIni->textoMascara(), QStringLiteral("10/03/2005"));
        j.clica(j.w.cb_Exclui);
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(j.modelo()->rowCount(), 1);
        QCOMPARE(j.w.ed_DtIni->textoMascara(), QStringLiteral("  /  /    "));
        QVERIFY(!LeDataInicioAtividade(InscA).isValid());
        QCOMPARE(m_amb->conta(QStringLiteral("SAIDAS")), 1);
    }

    // A date typed last is saved when the window closes; the menu's function hands
    // over the open document's registration.
    void fechaGravaData() {
        RoteiroInstalado roteiro;
        QString escolhido;
        GanchoModalTeste modal([&](QDialog& d) {
            auto& w = static_cast<TF_Saidas&>(d);
            escolhido = w.inscricao();
            w.ed_DtIni->defineTextoMascara(QStringLiteral("01/02/2006"));
            return int(QDialog::Accepted);
        });
        MostraSaidas(nullptr, InscB);
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Saidas")});
        QCOMPARE(escolhido, InscB);
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(LeDataInicioAtividade(InscB), QDate(2006, 2, 1));
        QCOMPARE(totalDe(InscB, QStringLiteral("200602")).toDouble(), 0.0);
    }

    // Without a taxpayer a typed date has nowhere to go: it is refused, nothing stored.
    void dataSemContribuinte() {
        RoteiroInstalado roteiro;
        Janela j;
        j.dataInicio(QStringLiteral("10032005"));
        QCOMPARE(roteiro->textos(), QStringList{SemContribuinte});
        QCOMPARE(j.w.ed_DtIni->textoMascara(), QStringLiteral("  /  /    "));
        QCOMPARE(m_amb->conta(QStringLiteral("SAIDAS")), 0);
    }
};

QTEST_MAIN(TestJanelaSaidas)
#include "test_janela_saidas.moc"
