/*
 * Exercises the taxpayer list, TF_NovoDoc, alone and as the first step of opening a document. A
 * Roteiro plays the user: when a dialog would run modally, the callback for its class clicks and
 * types in it, and the dialog's result goes back to the caller. Dialogs nest, so a click inside
 * the list's callback may run the callback of TF_Cont or TF_TipoDoc before it returns. Most checks
 * on the list sit inside its callback, while results, messages, table rows and the globals
 * AtividadePrincipal, DocumentoRecemAberto and DocumentoFechado are compared after the list
 * returns.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Relogio.h"
#include "UComandDocumento.h"
#include "UContri.h"
#include "UGlobal.h"
#include "UNovoDoc.h"
#include "UTipoDoc.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace {

// The list is ordered by registration, so with both taxpayers present PRODUTOR is row 0 and
// CONTRIBUINTE row 1, whichever was inserted first. The tests that pick a row by number depend on
// this.
const QString CONTRIBUINTE = QStringLiteral("082.000.00-1");
const QString PRODUTOR = QStringLiteral("081.000.00-5");

// Drives each modal dialog by its class; a dialog without a driver is cancelled.
class Roteiro {
public:
    // Set these before the dialog opens. One left empty means that dialog is shown and closed
    // untouched, which its caller sees as a cancel.
    std::function<void(TF_NovoDoc&)> lista;
    std::function<void(TF_TipoDoc&)> tipoDoc;
    std::function<void(TF_Cont&)> cadastro;

    // The hook captures this, so a Roteiro has to stay where it was built for as long as dialogs
    // may open.
    Roteiro()
        : m_gancho([this](QDialog& d) {
              // Really shown, because the drivers test visibility, move the focus and click at
              // positions on the grid.
              d.show();
              const QString classe = QString::fromLatin1(d.metaObject()->className());
              // The exact class name is compared before each cast, which is what makes the
              // static_cast valid.
              if (classe == QLatin1String("TF_NovoDoc") && lista) lista(static_cast<TF_NovoDoc&>(d));
              if (classe == QLatin1String("TF_TipoDoc") && tipoDoc) tipoDoc(static_cast<TF_TipoDoc&>(d));
              if (classe == QLatin1String("TF_Cont") && cadastro) cadastro(static_cast<TF_Cont&>(d));
              // Read after the driver has run: a button that accepts the dialog has set its result
              // by now, and an untouched dialog still has QDialog::Rejected, which is 0.
              const int r = d.result();
              d.hide();
              return r;
          }) {}
    // Class names in the order the dialogs opened, so a nested one comes after the one that opened
    // it.
    QStringList classes() const { return m_gancho.classes; }

private:
    // Declared last, so the callbacks exist before the hook is installed and are still alive when
    // it is removed.
    GanchoModalTeste m_gancho;
};

QString celula(const TF_NovoDoc& l, int linha, int coluna) {
    const auto* m = l.DB_Grade->datasetModel();
    return m->data(m->index(linha, coluna)).toString();
}

// Record numbers start at 1 and grid rows at 0, so row 1 is record 2.
void escolheLinha(TF_NovoDoc& l, int linha) {
    l.T_Contribuinte->setRecNo(linha + 1);
}

} // namespace

// The taxpayer list: its grid and buttons, the hand-over to the set-up and the
// open command's result.
class TestJanelaNovoDoc : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> amb;

    // The defaults describe a taxpayer that OK accepts. An entry in extra replaces the default of
    // the same name, so {CNPJ, QVariant()} gives one without a CNPJ.
    void contribuinte(const QVariantMap& extra = {}) {
        QVariantMap v{{QStringLiteral("CNPJ"), QStringLiteral("11.222.333/0001-81")},
                      {QStringLiteral("DSENDERECO"), QStringLiteral("RUA A")},
                      {QStringLiteral("CDMUNICIP"), QStringLiteral("00001")},
                      {QStringLiteral("CDATV"), 1},
                      {QStringLiteral("TPMRESC"), QStringLiteral("N")}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            v.insert(it.key(), it.value());
        amb->adicionaContribuinte(CONTRIBUINTE, QStringLiteral("COMERCIO BETA LTDA"), v);
    }
    // The rural producer is identified by CPF instead of CNPJ and has no CDATV, which
    // abreDocumento relies on when it expects the activity letter C.
    void produtor(const QVariantMap& extra = {}) {
        QVariantMap v{{QStringLiteral("CPF"), QStringLiteral("111.444.777-35")},
                      {QStringLiteral("DSENDERECO"), QStringLiteral("SITIO B")},
                      {QStringLiteral("CDMUNICIP"), QStringLiteral("00001")}};
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            v.insert(it.key(), it.value());
        amb->adicionaContribuinte(PRODUTOR, QStringLiteral("JOAO PRODUTOR"), v);
    }
    // One digit per button, in the order OK, Novo, Alterar, Excluir: 0100 means that only Novo can
    // be pressed, 1111 that the four can.
    static QString botoes(const TF_NovoDoc& l) {
        QString r;
        for (const QPushButton* b : {l.CB_Ok, l.BitBtn1, l.BitBtn2, l.BitBtn3})
            r += b->isEnabled() ? "1" : "0";
        return r;
    }
    // The list run on its own, as the open command runs it.
    int executaLista(TF_NovoDoc& l) {
        // The table has to be open before Executa; here the test does it, since there is no open
        // command around the list.
        l.T_Contribuinte->open();
        const int r = l.Executa();
        return r;
    }

private slots:
    void init() {
        amb = std::make_unique<AmbienteTeste>();
        Relogio::fixa(QDateTime(QDate(2010, 6, 1), QTime(9, 0)));
        // These globals outlive a test and abreDocumento changes them, so they go back to "no
        // document open" each time. AtividadePrincipal is not reset here; the tests that compare
        // it give it a starting value themselves.
        DocumentoRecemAberto = false;
        DocumentoFechado = true;
    }
    void cleanup() {
        amb.reset();
        Relogio::restaura();
    }

    void grade() {
        contribuinte();
        produtor();
        Roteiro roteiro;
        TF_NovoDoc l;
        // A comparison that fails inside a callback leaves only the callback. The test is marked
        // as failed, but the list still closes and the lines after it still run.
        roteiro.lista = [&](TF_NovoDoc& t) {
            QCOMPARE(t.windowTitle(), QStringLiteral("Novo Documento"));
            QCOMPARE(t.gb_Contribuintes->title(), QStringLiteral("Contribuintes Cadastrados"));
            const auto* m = t.DB_Grade->datasetModel();
            QCOMPARE(m->columnCount(), 3);
            QCOMPARE(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Inscrição Estadual"));
            QCOMPARE(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Razão Social"));
            QCOMPARE(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Doc."));
            QCOMPARE(celula(t, 0, 0), PRODUTOR); // registration order
            // The third column follows the kind of taxpayer: the producer shows PRODUTOR RURAL,
            // the company KOVA.
            QCOMPARE(celula(t, 0, 2), QStringLiteral("PRODUTOR RURAL"));
            QCOMPARE(celula(t, 1, 1), QStringLiteral("COMERCIO BETA LTDA"));
            QCOMPARE(celula(t, 1, 2), QStringLiteral("KOVA"));
            QCOMPARE(t.CB_Ok->text(), QStringLiteral("&OK"));
            QCOMPARE(t.BC_Cancel->text(), QStringLiteral("&Cancelar"));
            QCOMPARE(t.BitBtn1->text() + t.BitBtn2->text() + t.BitBtn3->text(),
                     QStringLiteral("&Novo&Alterar&Excluir"));
        };
        // No button was pressed, so the list gives 0, nothing to open.
        QCOMPARE(executaLista(l), 0);
    }

    void estadosDosBotoes() {
        RoteiroInstalado mensagens;
        Roteiro roteiro;
        TF_NovoDoc l;
        // Plays the part of the registry by inserting the row directly, without filling in the
        // form.
        roteiro.cadastro = [&](TF_Cont&) {
            // What the registry stores shows in the list when the dialog returns.
            contribuinte();
        };
        roteiro.lista = [&](TF_NovoDoc& t) {
            // With no taxpayer there is nothing to open, change or delete, so Novo alone is
            // enabled.
            QCOMPARE(botoes(t), QStringLiteral("0100"));
            // The click returns only after TF_Cont has closed, so the next lines already see the
            // list read again, with its one row and the four buttons enabled.
            t.BitBtn1->click();
            QCOMPARE(botoes(t), QStringLiteral("1111"));
            QCOMPARE(t.T_Contribuinte->recordCount(), 1);
            t.BC_Cancel->click();
        };
        QCOMPARE(executaLista(l), 0);
        QCOMPARE(roteiro.classes(), (QStringList{"TF_NovoDoc", "TF_Cont"}));
    }

    void alterarAbreOEscolhido() {
        contribuinte();
        produtor();
        Roteiro roteiro;
        TF_NovoDoc l;
        QString mostrada;
        // Starts as true so that the final check fails if the registry never opened.
        bool habilitada = true;
        roteiro.cadastro = [&](TF_Cont& c) {
            mostrada = c.ME_InscEst->textoMascara();
            habilitada = c.ME_InscEst->isEnabled();
        };
        roteiro.lista = [&](TF_NovoDoc& t) {
            // Row 1 and not the initial row 0, so the test can tell the chosen taxpayer from the
            // first one.
            escolheLinha(t, 1);
            t.BitBtn2->click();
            // Coming back from the registry leaves the list on the same taxpayer.
            QCOMPARE(t.T_Contribuinte->field(QStringLiteral("NRINSCEST")).asString(), CONTRIBUINTE);
        };
        executaLista(l);
        QCOMPARE(mostrada, CONTRIBUINTE);
        QVERIFY(!habilitada);
    }

    void excluir_data() {
        QTest::addColumn<bool>("comDocumento");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("excluido");
        // An answer of -1 means that no question is expected: a taxpayer with a document is
        // refused before any confirmation.
        QTest::newRow("com documento em SITDIA") << true << -1 << false;
        QTest::newRow("só DS e informações, sim") << false << int(Mensagens::Resposta::Sim) << true;
        QTest::newRow("só DS e informações, não") << false << int(Mensagens::Resposta::Nao) << false;
    }
    void excluir() {
        QFETCH(bool, comDocumento);
        QFETCH(int, resposta);
        QFETCH(bool, excluido);
        contribuinte();
        if (comDocumento) amb->adicionaDocumento(CONTRIBUINTE, QStringLiteral("05/2010"));
        // One row in each of four related tables. The checks at the end separate those deleted
        // with the taxpayer from those that stay.
        amb->insere(QStringLiteral("DIASIMPL"), {{QStringLiteral("NRINSCEST"), CONTRIBUINTE},
                                                 {QStringLiteral("DTREF"), QStringLiteral("200505")}});
        amb->insere(QStringLiteral("INFESP"), {{QStringLiteral("NRINSCEST"), CONTRIBUINTE},
                                               {QStringLiteral("DTREF"), QStringLiteral("05/2010")}});
        amb->insere(QStringLiteral("MRESC"), {{QStringLiteral("NRINSCEST"), CONTRIBUINTE},
                                              {QStringLiteral("DTREF"), QStringLiteral("05/2010")}});
        amb->insere(QStringLiteral("LIMMRESC"), {{QStringLiteral("NRINSCEST"), CONTRIBUINTE},
                                                 {QStringLiteral("TPAMBITO"), QStringLiteral("E")},
                                                 {QStringLiteral("NRLIMINAR"), QStringLiteral("1")}});
        RoteiroInstalado mensagens;
        Roteiro roteiro;
        TF_NovoDoc l;
        roteiro.lista = [&](TF_NovoDoc& t) {
            // Queued before the click, because the question is asked and answered while the click
            // is being handled.
            if (resposta >= 0) mensagens->responde(Mensagens::Resposta(resposta));
            t.BitBtn3->click();
            // The only taxpayer is gone after a yes, so the buttons return to the empty-list
            // state; after a refusal or a no they do not change.
            QCOMPARE(botoes(t), excluido ? QStringLiteral("0100") : QStringLiteral("1111"));
        };
        executaLista(l);
        if (comDocumento) {
            QCOMPARE(mensagens->textos(),
                     QStringList{"Existe um KOVA cadastrado para este usuário! Impossivel deletar."});
            QCOMPARE(mensagens->exibidas().last().titulo, QStringLiteral("Erro!"));
        } else {
            QCOMPARE(mensagens->textos(), QStringList{"Confirma Deleção?"});
        }
        QCOMPARE(amb->conta(QStringLiteral("SITCONTR")), excluido ? 0 : 1);
        // One row in each table, so the sum is 2 while the taxpayer exists and 0 once it is
        // deleted.
        QCOMPARE(amb->conta(QStringLiteral("MRESC")) + amb->conta(QStringLiteral("LIMMRESC")),
                 excluido ? 0 : 2);
        // DIASIMPL and INFESP keep their rows in the three cases, even when the taxpayer is
        // deleted.
        QCOMPARE(amb->conta(QStringLiteral("DIASIMPL")) + amb->conta(QStringLiteral("INFESP")), 2);
    }

    void confirmacaoRecusada_data() {
        QTest::addColumn<bool>("ehProdutor");
        QTest::addColumn<QString>("mensagem");
        // Each row lacks a single required item. The messages differ in the last one they name,
        // CNPJ for a company and CPF for a producer.
        QTest::newRow("contribuinte sem CNPJ")
            << false << "O Contribuinte não possui Endereço/Municipio/CNPJ preenchidos!";
        QTest::newRow("produtor sem endereço")
            << true << "O Contribuinte não possui Endereço/Municipio/CPF preenchidos!";
    }
    void confirmacaoRecusada() {
        QFETCH(bool, ehProdutor);
        QFETCH(QString, mensagem);
        if (ehProdutor)
            produtor({{QStringLiteral("DSENDERECO"), QVariant()}});
        else
            contribuinte({{QStringLiteral("CNPJ"), QVariant()}});
        RoteiroInstalado mensagens;
        Roteiro roteiro;
        TF_NovoDoc l;
        roteiro.lista = [&](TF_NovoDoc& t) {
            t.CB_Ok->click();
            // The refusal leaves the list open with its result unchanged, so the user can choose
            // another taxpayer or correct this one.
            QVERIFY(t.isVisible());
            QCOMPARE(t.result(), int(QDialog::Rejected));
        };
        QCOMPARE(executaLista(l), 0);
        QCOMPARE(mensagens->textos(), QStringList{mensagem});
        // TF_TipoDoc is absent: the check comes before the set-up opens.
        QCOMPARE(roteiro.classes(), QStringList{"TF_NovoDoc"});
    }

    void atividadePrincipal_data() {
        QTest::addColumn<QVariant>("cdatv");
        QTest::addColumn<QString>("letra");
        QTest::newRow("vazio") << QVariant() << "C";
        QTest::newRow("0") << QVariant(0) << "C";
        QTest::newRow("1") << QVariant(1) << "I";
        QTest::newRow("2") << QVariant(2) << "E";
        QTest::newRow("outro") << QVariant(7) << "X";
    }
    void atividadePrincipal() {
        QFETCH(QVariant, cdatv);
        QFETCH(QString, letra);
        contribuinte({{QStringLiteral("CDATV"), cdatv}});
        // A letter that no known code produces, to tell "left alone" from "set".
        AtividadePrincipal = QStringLiteral("X");
        Roteiro roteiro;
        TF_NovoDoc l;
        roteiro.lista = [&](TF_NovoDoc& t) { t.CB_Ok->click(); };
        // Cancelling the set-up closes the list too, with nothing to open.
        QCOMPARE(executaLista(l), 0);
        QCOMPARE(roteiro.classes(), (QStringList{"TF_NovoDoc", "TF_TipoDoc"}));
        // The letter is set when OK is pressed in the list, so it has changed even though the
        // set-up was cancelled.
        QCOMPARE(AtividadePrincipal, letra);
    }

    void duploClique() {
        contribuinte();
        produtor();
        Roteiro roteiro;
        TF_NovoDoc l;
        QString inscricao;
        // Starts as the opposite of what is expected, so the last check depends on the set-up
        // having opened.
        bool ehProdutor = true;
        roteiro.tipoDoc = [&](TF_TipoDoc& t) {
            inscricao = t.Inscricao;
            ehProdutor = t.EhProdutor;
        };
        roteiro.lista = [&](TF_NovoDoc& t) {
            // The window must be on screen before visualRect gives a position that can be clicked.
            QVERIFY(QTest::qWaitForWindowExposed(&t));
            const QRect r = t.DB_Grade->visualRect(t.DB_Grade->datasetModel()->index(1, 1));
            // Makes row 1 current before the double click. An item view takes its mouse events
            // through the viewport, so the clicks go there and not to the grid itself.
            QTest::mouseClick(t.DB_Grade->viewport(), Qt::LeftButton, {}, r.center());
            QTest::mouseDClick(t.DB_Grade->viewport(), Qt::LeftButton, {}, r.center());
        };
        executaLista(l);
        QCOMPARE(roteiro.classes(), (QStringList{"TF_NovoDoc", "TF_TipoDoc"}));
        QCOMPARE(inscricao, CONTRIBUINTE);
        QVERIFY(!ehProdutor);
    }

    // Enter in the list (the main keyboard's or the keypad's) chooses the current
    // taxpayer as a double click does; in an empty list, OK disabled, it does
    // nothing.
    void enterNaLista_data() {
        QTest::addColumn<int>("tecla");
        QTest::addColumn<int>("modificadores");
        // Qt has separate codes for the two keys, so a handler that knew only one of them would
        // fail one of these rows.
        QTest::newRow("Enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
        QTest::newRow("Enter do teclado numérico") << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
    }
    void enterNaLista() {
        QFETCH(int, tecla);
        QFETCH(int, modificadores);
        contribuinte();
        produtor();
        Roteiro roteiro;
        TF_NovoDoc l;
        QString inscricao;
        roteiro.tipoDoc = [&](TF_TipoDoc& t) { inscricao = t.Inscricao; };
        roteiro.lista = [&](TF_NovoDoc& t) {
            QVERIFY(QTest::qWaitForWindowExposed(&t));
            const QRect r = t.DB_Grade->visualRect(t.DB_Grade->datasetModel()->index(1, 1));
            // Puts CONTRIBUINTE under the cursor; if Enter took the first row instead, the set-up
            // would receive PRODUTOR.
            QTest::mouseClick(t.DB_Grade->viewport(), Qt::LeftButton, {}, r.center());
            QTest::keyClick(t.DB_Grade, Qt::Key(tecla), Qt::KeyboardModifiers(modificadores));
        };
        executaLista(l);
        QCOMPARE(roteiro.classes(), (QStringList{"TF_NovoDoc", "TF_TipoDoc"}));
        QCOMPARE(inscricao, CONTRIBUINTE);
    }
    // The list does not hold the keyboard: Tab goes from it to the buttons in the
    // order they stand, Enter presses the one that has the focus, Shift+Tab goes back.
    void tabSaiDaListaParaOsBotoes() {
        contribuinte();
        produtor();
        Roteiro roteiro;
        TF_NovoDoc l;
        QStringList caminho;
        QString inscricao;
        roteiro.tipoDoc = [&](TF_TipoDoc& t) { inscricao = t.Inscricao; };
        roteiro.lista = [&](TF_NovoDoc& t) {
            // Tab only moves the focus in an active window, and QApplication::focusWidget() would
            // be null without one.
            QVERIFY(JanelaTeste(t).mostra());
            t.DB_Grade->setFocus();
            t.DB_Grade->setCurrentIndex(t.DB_Grade->datasetModel()->index(1, 0));
            // Backwards from the list the focus wraps round to Cancelar, the last stop in the tab
            // order, and one Tab returns it to the list.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            QCOMPARE(QApplication::focusWidget(), t.BC_Cancel);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), t.DB_Grade);
            // Four steps are expected. The limit of 6 ends the loop if OK never gets the focus,
            // and caminho then shows where the focus went.
            for (int i = 0; i < 6 && QApplication::focusWidget() != t.CB_Ok; ++i) {
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                caminho << QApplication::focusWidget()->objectName();
            }
            QCOMPARE(caminho, (QStringList{"BitBtn1", "BitBtn2", "BitBtn3", "CB_Ok"}));
            // The Tab keys moved the focus only; had the grid taken one, the current row or the
            // path would differ.
            QCOMPARE(t.T_Contribuinte->currentRow(), 1);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        };
        executaLista(l);
        QCOMPARE(roteiro.classes(), (QStringList{"TF_NovoDoc", "TF_TipoDoc"}));
        QCOMPARE(inscricao, CONTRIBUINTE);
    }
    void enterNaListaVazia() {
        Roteiro roteiro;
        TF_NovoDoc l;
        roteiro.lista = [&](TF_NovoDoc& t) {
            // No taxpayer is inserted in this test, so the list is empty and OK has nothing to act
            // on.
            QVERIFY(!t.CB_Ok->isEnabled());
            t.DB_Grade->setFocus();
            QTest::keyClick(t.DB_Grade, Qt::Key_Return);
            QVERIFY(t.isVisible());
        };
        QCOMPARE(executaLista(l), 0);
        QCOMPARE(roteiro.classes(), QStringList{"TF_NovoDoc"});
    }

    void abreDocumento_data() {
        QTest::addColumn<QString>("caso");
        QTest::addColumn<int>("resultado");
        // The number is the opening result: 1 for a normal taxpayer, 3 for a rural producer, and 0
        // for the three ways in which nothing opens.
        QTest::newRow("Regime Normal") << "normal" << 1;
        QTest::newRow("Produtor Rural") << "produtor" << 3;
        QTest::newRow("abertura cancelada") << "cancelada" << 0;
        QTest::newRow("falha na passagem") << "falha" << 0;
        QTest::newRow("documento ainda aberto") << "aberto" << 0;
    }
    void abreDocumento() {
        QFETCH(QString, caso);
        QFETCH(int, resultado);
        contribuinte();
        produtor();
        // Gives the month typed in the set-up, 05/2010, its UFIR, stored under 201005.
        amb->insere(QStringLiteral("UFIR"),
                    {{QStringLiteral("AAMMREF"), "201005"}, {QStringLiteral("VLUFIR"), 2.0}});
        GanchosDocumentoGuardados guardados;
        // Both hooks report a document already open. The command then stops before showing the
        // list, so no dialog is recorded for this case.
        if (caso == QLatin1String("aberto")) {
            guardados->existeJanela = [] { return true; };
            guardados->cabecalhoAberto = [] { return true; };
        }
        // Emptied so that the letter compared below can only come from this run.
        AtividadePrincipal.clear();
        RoteiroInstalado mensagens;
        Roteiro roteiro;
        const int linha = caso == QLatin1String("produtor") ? 0 : 1;
        roteiro.lista = [&](TF_NovoDoc& t) {
            QCOMPARE(t.windowTitle(), QStringLiteral("Abrir Documento"));
            escolheLinha(t, linha);
            // Dropped after the list has loaded and just before OK, so the failure happens in the
            // hand-over. The one error shown must not be followed by the set-up.
            if (caso == QLatin1String("falha")) executa(amb->db(), QStringLiteral("DROP TABLE SITCONTR"));
            t.CB_Ok->click();
        };
        roteiro.tipoDoc = [&](TF_TipoDoc& t) {
            // Returning without a click leaves the set-up rejected, which cancels the whole
            // opening.
            if (caso == QLatin1String("cancelada")) return;
            t.me_Ref->setFocus();
            // The reference field has a mask, so typing starts at its first position: 052010
            // becomes 05/2010.
            t.me_Ref->setCursorPosition(0);
            QTest::keyClicks(t.me_Ref, QStringLiteral("052010"));
            t.rb_OriginalPrazo->click();
            // Ticked for the normal taxpayer only; it is what gives the B expected in
            // SecoesEspeciais, which stays empty for the producer.
            if (caso == QLatin1String("normal")) t.cb_ValorAdicionado->click();
            t.BtnOk->click();
        };
        const ResultadoAbrirDocumento r = AbreDocumentoPelaLista(nullptr);

        QCOMPARE(r.ResultadoAbertura, resultado);
        // The two flags move together and in opposite directions: an opening sets the first and
        // clears the second, and a result of 0 leaves them as init set them.
        QCOMPARE(DocumentoRecemAberto, resultado != 0);
        QCOMPARE(DocumentoFechado, resultado == 0);
        if (caso == QLatin1String("aberto")) QCOMPARE(roteiro.classes(), QStringList());
        if (caso == QLatin1String("falha")) {
            QCOMPARE(mensagens->exibidas().size(), 1);
            QCOMPARE(mensagens->exibidas().last().titulo, QStringLiteral("Erro!"));
            QCOMPARE(roteiro.classes(), (QStringList{"TF_NovoDoc"}));
        } else {
            QCOMPARE(mensagens->textos(), QStringList());
        }
        if (caso == QLatin1String("normal")) {
            QCOMPARE(r.Inscricao, CONTRIBUINTE);
            QCOMPARE(r.RazaoSocial, QStringLiteral("COMERCIO BETA LTDA"));
            QCOMPARE(r.Referencia, QStringLiteral("05/2010"));
            QCOMPARE(r.TipoDocumento, 0);
            QCOMPARE(r.FormaApresentacao, 0);
            QCOMPARE(r.SecoesEspeciais, QStringLiteral("B"));
            // The CDATV of 1 given by contribuinte() comes back as the activity and also sets the
            // letter I.
            QCOMPARE(r.Atividade, 1);
            QCOMPARE(AtividadePrincipal, QStringLiteral("I"));
        }
        if (caso == QLatin1String("produtor")) {
            QCOMPARE(r.Inscricao, PRODUTOR);
            QCOMPARE(r.RazaoSocial, QStringLiteral("JOAO PRODUTOR"));
            QCOMPARE(r.Referencia, QStringLiteral("05/2010"));
            QCOMPARE(r.TipoDocumento, 3);
            QCOMPARE(r.FormaApresentacao, 0);
            QCOMPARE(r.SecoesEspeciais, QString());
            QCOMPARE(AtividadePrincipal, QStringLiteral("C"));
        }
        // In the cancelled case a taxpayer had already been chosen, yet the result carries neither
        // registration nor reference.
        if (resultado == 0) {
            QCOMPARE(r.Inscricao, QString());
            QCOMPARE(r.Referencia, QString());
        }
    }
};

QTEST_MAIN(TestJanelaNovoDoc)
#include "test_janela_novodoc.moc"
