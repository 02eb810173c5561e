// "Consultar/Excluir Documentos por Contribuinte...": the documents of a taxpayer in
// reference order, their deletion, and the opening of one in the editor.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Configuracao.h"
#include "DialogoRealTeste.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UConsult.h"
#include "UDMDia.h"
#include "UData.h"
#include "UDia.h"
#include "UEsquema.h"
#include "UGlobal.h"
#include "UPrincip.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

namespace {
const QString Insc = QStringLiteral("081.234.56-7");
const QString Energia = QStringLiteral("082.345.67-8");

void insereDS(const AmbienteTeste& amb, const QString& anoMes) {
    amb.insere(QStringLiteral("DIASIMPL"),
               {{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), anoMes}});
}

// The taxpayer of the listing: a DS and a Regime Normal document of 03/2006, a
// Regime Normal of 11/2001 marked as an estimate, a DIATIPO 2 of 05/2006 and ten
// producer notes of 03/2006.
void insereDocumentos(const AmbienteTeste& amb) {
    amb.adicionaContribuinte(Insc, QStringLiteral("COMERCIO TESTE LTDA"), {{QStringLiteral("CDATV"), 0}});
    amb.adicionaDocumento(Insc, QStringLiteral("05/2006"), 2);
    amb.adicionaDocumento(Insc, QStringLiteral("03/2006"), 0, 1);
    amb.adicionaDocumento(Insc, QStringLiteral("11/2001"), 1);
    insereDS(amb, QStringLiteral("200603"));
    for (int n = 1; n <= 10; ++n)
        amb.insere(QStringLiteral("PRODUTORRURAL"), {{QStringLiteral("NRINSCEST"), Insc},
                                                     {QStringLiteral("DTREF"), QStringLiteral("03/2006")},
                                                     {QStringLiteral("NRNOTA"), QString::number(n)}});
}

QStringList linhas(const TF_Consult& c) {
    QStringList r;
    for (int i = 0; i < c.Grade->rowCount(); ++i) {
        auto texto = [&](int col) {
            return c.Grade->item(i, col) ? c.Grade->item(i, col)->text() : QString();
        };
        r << texto(0) + QLatin1Char('|') + texto(1);
    }
    return r;
}

// A row of one Regime Normal document in every table that holds such documents'
// rows: the registration and the reference (as the table writes it) in their columns,
// any other key column filled with a value of its type. Producer notes, the DS, the
// yearly exits and the protocols of transmitted documents are not this document's.
void insereEmCadaTabelaDoDocumento(const AmbienteTeste& amb, const QString& inscricao,
                                   const QString& referencia) {
    static const QStringList outras{QStringLiteral("PRODUTORRURAL"), QStringLiteral("DIASIMPL"),
                                    QStringLiteral("SAIDAS"), QStringLiteral("DOCSTRAN")};
    for (const TableDef& t : TabelasKova()) {
        const bool temInscricao =
            t.column(QStringLiteral("NRINSCEST")) || t.column(QStringLiteral("CDINSCEST"));
        const bool temReferencia = t.column(QStringLiteral("DTREF")) || t.column(QStringLiteral("AAMMREF"));
        if (!temInscricao || !temReferencia || outras.contains(t.name)) continue;
        if (t.name == QLatin1String("SITDIA")) {
            amb.adicionaDocumento(inscricao, referencia);
            continue;
        }
        QVariantMap linha;
        for (const QString& chave : t.primaryKey) {
            const QString nome = chave.toUpper();
            if (nome == QLatin1String("NRINSCEST") || nome == QLatin1String("CDINSCEST"))
                linha.insert(nome, inscricao);
            else if (nome == QLatin1String("DTREF"))
                linha.insert(nome, referencia);
            else if (nome == QLatin1String("AAMMREF"))
                linha.insert(nome, referencia.mid(3) + referencia.left(2));
            else if (t.column(nome)->type == ColumnType::Date)
                linha.insert(nome, QStringLiteral("2006-03-01"));
            else if (t.column(nome)->type == ColumnType::Text)
                linha.insert(nome, QStringLiteral("1"));
            else
                linha.insert(nome, 1);
        }
        amb.insere(t.name, linha);
    }
}

void escolhe(TF_Consult& c, const QString& inscricao) {
    c.cbx_Contr->setCurrentIndex(c.cbx_Contr->findData(inscricao));
}

// A double click on a row's first cell. The press is sent apart from the double
// click itself, so that clicks on several rows in a row are never read as one
// triple click.
void duploClique(TF_Consult& c, int linha) {
    if (!QTest::qWaitForWindowExposed(&c)) JanelaTeste::falha(QStringLiteral("F_Consult não foi mostrada."));
    c.Grade->setCurrentCell(linha, 0);
    const QPoint p = c.Grade->visualItemRect(c.Grade->item(linha, 0)).center();
    QTest::mousePress(c.Grade->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseRelease(c.Grade->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(c.Grade->viewport(), Qt::LeftButton, {}, p);
}
} // namespace

class TestConsulta : public QObject {
    Q_OBJECT

private slots:
    void init() { Configuracao = TConfiguracao(); }

    void listaEmOrdemDeReferencia() {
        AmbienteTeste amb;
        insereDocumentos(amb);
        amb.adicionaContribuinte(Energia, QStringLiteral("ENERGIA TESTE SA"));
        TF_Consult c(nullptr);
        c.show();
        QCOMPARE(c.cbx_Contr->count(), 2);
        QCOMPARE(c.cbx_Contr->itemText(0), Insc + QStringLiteral(" COMERCIO TESTE LTDA"));
        QCOMPARE(c.cbx_Contr->currentIndex(), -1);
        QCOMPARE(c.Grade->horizontalHeaderItem(0)->text(), QStringLiteral("Ref."));
        QCOMPARE(c.Grade->horizontalHeaderItem(1)->text(), QStringLiteral("Tipo do Documento"));
        QCOMPARE(c.Grade->rowCount(), 1);

        // Typed keys choose nothing.
        c.cbx_Contr->setFocus();
        QTest::keyClicks(c.cbx_Contr, QStringLiteral("08"));
        QTest::keyClick(c.cbx_Contr, Qt::Key_Delete);
        QCOMPARE(c.cbx_Contr->currentIndex(), -1);

        escolhe(c, Insc);
        QCOMPARE(linhas(c), (QStringList{QStringLiteral("11/2001|KOVA-Regime Normal"),
                                         QStringLiteral("03/2006|KOVA-Regime Estimativa"),
                                         QStringLiteral("03/2006|KOVA-Regime Normal"),
                                         QStringLiteral("05/2006|KOVA-Regime Estimativa"),
                                         QStringLiteral("03/2006|Produtor Rural")}));
        QCOMPARE(c.Tipos, (QList<int>{1, 2, 1, 1, 3}));
        escolhe(c, Energia);
        QCOMPARE(linhas(c), QStringList{QStringLiteral("|")});
        QVERIFY(c.Tipos.isEmpty());
    }

    void excluir() {
        AmbienteTeste amb;
        insereDocumentos(amb);
        RoteiroInstalado roteiro;
        TF_Consult c(nullptr);
        c.show();
        QVERIFY(JanelaTeste(c).clica(QStringLiteral("BitBtn2")));
        QCOMPARE(roteiro->exibidas().size(), 1);
        QCOMPARE(roteiro->exibidas()[0].texto, QStringLiteral("Nenhum documento selecionado."));
        QCOMPARE(roteiro->exibidas()[0].titulo, QStringLiteral("Aviso!"));
        roteiro->limpa();

        escolhe(c, Insc);
        c.Grade->setCurrentCell(1, 0); // the DS of 03/2006
        roteiro->responde(Mensagens::Resposta::Nao);
        QVERIFY(JanelaTeste(c).clica(QStringLiteral("BitBtn2")));
        QCOMPARE(roteiro->exibidas()[0].texto, QStringLiteral("Deseja excluir o documento selecionado?"));
        QCOMPARE(roteiro->exibidas()[0].titulo, QStringLiteral("Questão?"));
        QCOMPARE(amb.conta(QStringLiteral("DIASIMPL")), 1);
        QCOMPARE(c.Grade->rowCount(), 5);

        roteiro->responde(Mensagens::Resposta::Sim);
        QVERIFY(JanelaTeste(c).clica(QStringLiteral("BitBtn2")));
        QCOMPARE(amb.conta(QStringLiteral("DIASIMPL")), 0);
        QCOMPARE(amb.conta(QStringLiteral("SITDIA")), 3);
        QCOMPARE(c.Grade->rowCount(), 4);
        QCOMPARE(c.Grade->item(1, 1)->text(), QStringLiteral("KOVA-Regime Normal"));

        c.Grade->setCurrentCell(3, 0); // the producer notes
        roteiro->responde(Mensagens::Resposta::Sim);
        QVERIFY(JanelaTeste(c).clica(QStringLiteral("BitBtn2")));
        QCOMPARE(amb.conta(QStringLiteral("PRODUTORRURAL")), 0);
        QCOMPARE(c.Grade->rowCount(), 3);
        QVERIFY(c.isVisible());
    }

    // "Excluir" on a Regime Normal line: the document's rows go from every table that
    // holds them; the taxpayer's other documents and other taxpayers' stay as they were.
    void excluirRegimeNormal() {
        AmbienteTeste amb;
        insereDocumentos(amb);
        amb.adicionaContribuinte(Energia, QStringLiteral("ENERGIA TESTE SA"));
        insereEmCadaTabelaDoDocumento(amb, Insc, QStringLiteral("04/2006"));
        insereEmCadaTabelaDoDocumento(amb, Energia, QStringLiteral("03/2006"));
        executa(amb.db(), QStringLiteral("DELETE FROM SITDIA WHERE CDINSCEST = ? AND DTREF = '03/2006'"),
                {Insc});
        const QStringList semODocumento = amb.retrato();
        insereEmCadaTabelaDoDocumento(amb, Insc, QStringLiteral("03/2006"));
        QVERIFY(amb.conta(QStringLiteral("MOVCAFE"), QStringLiteral("NRINSCEST = ? AND AAMMREF = '200603'"),
                          {Insc}) == 1);
        RoteiroInstalado roteiro;
        TF_Consult c(nullptr);
        c.show();
        escolhe(c, Insc);
        QCOMPARE(linhas(c), (QStringList{QStringLiteral("11/2001|KOVA-Regime Normal"),
                                         QStringLiteral("03/2006|KOVA-Regime Estimativa"),
                                         QStringLiteral("03/2006|KOVA-Regime Normal"),
                                         QStringLiteral("04/2006|KOVA-Regime Normal"),
                                         QStringLiteral("05/2006|KOVA-Regime Estimativa"),
                                         QStringLiteral("03/2006|Produtor Rural")}));
        c.Grade->setCurrentCell(2, 0);
        roteiro->responde(Mensagens::Resposta::Sim);
        QVERIFY(JanelaTeste(c).clica(QStringLiteral("BitBtn2")));
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Deseja excluir o documento selecionado?")});
        QCOMPARE(amb.retrato(), semODocumento);
        QCOMPARE(linhas(c), (QStringList{QStringLiteral("11/2001|KOVA-Regime Normal"),
                                         QStringLiteral("03/2006|KOVA-Regime Estimativa"),
                                         QStringLiteral("04/2006|KOVA-Regime Normal"),
                                         QStringLiteral("05/2006|KOVA-Regime Estimativa"),
                                         QStringLiteral("03/2006|Produtor Rural")}));
    }

    // Esc closes the window, as it closes every dialog, wherever the focus stands:
    // on the taxpayer list (which takes no other key) or on the grid. Shown for real
    // from the main window's command.
    void escFecha_data() {
        QTest::addColumn<bool>("naGrade");
        QTest::newRow("na lista de contribuintes") << false;
        QTest::newRow("na grade") << true;
    }
    void escFecha() {
        QFETCH(bool, naGrade);
        AmbienteTeste amb;
        insereDocumentos(amb);
        RoteiroInstalado roteiro;
        TF_Princip janela;
        QString foco;
        bool fechouComEsc = false;
        TF_Consult* vista = nullptr;
        std::function<void()> conduz = [&] {
            vista = qobject_cast<TF_Consult*>(QApplication::activeModalWidget());
            if (!vista || !QTest::qWaitForWindowExposed(vista)) {
                QTimer::singleShot(10, &janela, conduz);
                return;
            }
            TF_Consult& c = *vista;
            if (naGrade) {
                const int i = c.cbx_Contr->findData(Insc);
                c.cbx_Contr->setCurrentIndex(i); // the list is chosen from, not typed into
                const QPoint p = c.Grade->visualItemRect(c.Grade->item(1, 0)).center();
                QTest::mouseClick(c.Grade->viewport(), Qt::LeftButton, {}, p);
            }
            foco = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            fechouComEsc = !c.isVisible();
            if (c.isVisible()) c.reject(); // the test goes on either way
        };
        QTimer::singleShot(0, &janela, conduz);
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Consultar1")));
        QCOMPARE(foco, naGrade ? QStringLiteral("Grade") : QStringLiteral("cbx_Contr"));
        QVERIFY(fechouComEsc);
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(amb.conta(QStringLiteral("SITDIA")), 3);
    }

    // The keyboard moves through the window as through any other: Tab from the
    // taxpayer list to the documents, the buttons and round again, Shift+Tab back, the
    // arrows choose a document, and Enter on the taxpayer list presses OK. Typed
    // characters still choose no taxpayer.
    void tabEEnterSeguemAdiante() {
        AmbienteTeste amb;
        insereDocumentos(amb);
        amb.adicionaContribuinte(Energia, QStringLiteral("ENERGIA TESTE SA"));
        RoteiroInstalado roteiro;
        TF_Consult c(nullptr);
        c.show();
        QApplication::setActiveWindow(&c);
        QVERIFY(QTest::qWaitForWindowActive(&c));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(c.cbx_Contr));
        auto tecla = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QWidget* foco = QApplication::focusWidget();
            QVERIFY2(foco, "nenhum widget recebe o teclado");
            QTest::keyClick(foco, k, m);
            QApplication::processEvents();
        };
        auto foco = [] { return QApplication::focusWidget(); };
        tecla(Qt::Key_0);
        QCOMPARE(c.cbx_Contr->currentIndex(), -1);
        escolhe(c, Insc);

        const QList<QWidget*> ordem{c.Grade, c.BitBtn1, c.BitBtn2, c.cbx_Contr};
        for (QWidget* proximo : ordem) {
            tecla(Qt::Key_Tab);
            QTRY_COMPARE(foco(), proximo);
        }
        for (auto it = ordem.crbegin() + 1; it != ordem.crend(); ++it) {
            tecla(Qt::Key_Backtab, Qt::ShiftModifier);
            QTRY_COMPARE(foco(), *it);
        }
        tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(foco(), static_cast<QWidget*>(c.cbx_Contr));

        // The list: a row chosen with the arrows, Tab goes on to OK.
        tecla(Qt::Key_Tab);
        QTRY_COMPARE(foco(), static_cast<QWidget*>(c.Grade));
        c.Grade->setCurrentCell(0, 0);
        tecla(Qt::Key_Down);
        QCOMPARE(c.Grade->currentRow(), 1); // the DS of 03/2006, which opens nothing
        tecla(Qt::Key_Tab);
        QTRY_COMPARE(foco(), static_cast<QWidget*>(c.BitBtn1));
        QCOMPARE(c.Grade->currentRow(), 1);

        // Enter on the taxpayer list is OK's: the window closes.
        tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        tecla(Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_COMPARE(foco(), static_cast<QWidget*>(c.cbx_Contr));
        QCOMPARE(c.cbx_Contr->currentData().toString(), Insc);
        tecla(Qt::Key_Return);
        QTRY_VERIFY(!c.isVisible());
        QCOMPARE(c.result(), int(QDialog::Accepted));
        QVERIFY(roteiro->exibidas().isEmpty());
        QCOMPARE(amb.conta(QStringLiteral("DIASIMPL")), 1);
    }

    // Once a taxpayer is chosen, its first document is the list's current, selected
    // row: OK, or Enter on the taxpayer list, opens it with no click on the list.
    void primeiroDocumentoAbreSemCliqueNaLista_data() {
        QTest::addColumn<bool>("comEnter");
        QTest::newRow("OK") << false;
        QTest::newRow("Enter na lista de contribuintes") << true;
    }
    void primeiroDocumentoAbreSemCliqueNaLista() {
        QFETCH(bool, comEnter);
        AmbienteTeste amb;
        amb.adicionaContribuinte(Insc, QStringLiteral("COMERCIO TESTE LTDA"), {{QStringLiteral("CDATV"), 0}});
        amb.adicionaDocumento(Insc, QStringLiteral("04/2010"));
        insereReferenciasAbertura(amb.db(), QStringLiteral("04/2010"));
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        TF_Princip janela;
        janela.show();
        int atual = -2;
        bool selecionada = false;
        GanchoModalTeste modal([&](QDialog& d) {
            // The date confirmation of the opening is accepted as shown.
            auto* consulta = qobject_cast<TF_Consult*>(&d);
            if (!consulta) return int(QDialog::Accepted);
            TF_Consult& c = *consulta;
            if (!JanelaTeste(c).mostra()) return int(QDialog::Rejected);
            c.cbx_Contr->setFocus();
            escolhe(c, Insc);
            atual = c.Grade->currentRow();
            selecionada = c.Grade->selectionModel()->isRowSelected(0, {});
            if (comEnter)
                QTest::keyClick(c.cbx_Contr, Qt::Key_Return);
            else
                QTest::mouseClick(c.BitBtn1, Qt::LeftButton);
            return c.result();
        });
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Consultar1")));
        QCOMPARE(atual, 0);
        QVERIFY(selecionada);
        QVERIFY(roteiro->exibidas().isEmpty());
        QVERIFY(F_Dia);
        QCOMPARE(F_Dia->Inscricao, Insc);
        QCOMPARE(F_Dia->Referencia, QStringLiteral("04/2010"));
        QCOMPARE(janela.InscEst->text(), Insc);
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Fechar1")));
    }

    // Through the main window: a DS or producer line opens nothing; a Regime Normal
    // line opens with its stored kind, presentation and sections.
    void abreDocumento() {
        AmbienteTeste amb;
        insereDocumentos(amb);
        insereReferenciasAbertura(amb.db(), QStringLiteral("03/2006"));
        amb.insere(QStringLiteral("INFESP"), {{QStringLiteral("NRINSCEST"), Insc},
                                              {QStringLiteral("DTREF"), QStringLiteral("03/2006")},
                                              {QStringLiteral("STGIICMS"), QStringLiteral("S")},
                                              {QStringLiteral("STESTOQUE"), QStringLiteral("S")}});
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        TF_Princip janela;
        janela.show();
        bool dsFicou = false, produtorFicou = false, fechou = false;
        GanchoModalTeste modal([&](QDialog& d) {
            // The date confirmation of the opening is accepted as shown.
            auto* consulta = qobject_cast<TF_Consult*>(&d);
            if (!consulta) return int(QDialog::Accepted);
            TF_Consult& c = *consulta;
            c.show();
            escolhe(c, Insc);
            duploClique(c, 1);
            dsFicou = c.isVisible() && !F_Dia;
            duploClique(c, 4);
            produtorFicou = c.isVisible() && !F_Dia;
            duploClique(c, 2);
            fechou = !c.isVisible() && c.result() == QDialog::Accepted;
            return c.result();
        });
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Consultar1")));
        QCOMPARE(modal.classes.value(0), QStringLiteral("TF_Consult"));
        QVERIFY(dsFicou);
        QVERIFY(produtorFicou);
        QVERIFY(fechou);
        QVERIFY(roteiro->exibidas().isEmpty());
        QVERIFY(F_Dia);
        QCOMPARE(F_Dia->Inscricao, Insc);
        QCOMPARE(F_Dia->Referencia, QStringLiteral("03/2006"));
        QCOMPARE(F_Dia->TipoDocumento, 0);
        QCOMPARE(F_Dia->TipoAbertura, 0);
        QCOMPARE(F_Dia->FormaApresentacao, 1);
        QCOMPARE(F_Dia->SecoesEspeciais, QStringLiteral("CE"));
        QCOMPARE(F_Dia->tv_opcoes->currentItem()->text(0), QStringLiteral("Regime Normal Apuração"));
        QCOMPARE(janela.InscEst->text(), Insc);
        QCOMPARE(janela.RazSoc->text(), QStringLiteral("COMERCIO TESTE LTDA"));
        QCOMPARE(janela.P_DTRef->text(), QStringLiteral("03/2006"));
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Fechar1")));
    }

    // The date confirmation of a late document cancelled: nothing opens, and the
    // main window is the active one again, with a focus, so its menus answer the
    // keyboard (Alt+D opens "Documento").
    void dataCanceladaDevolveAJanelaPrincipal() {
        AmbienteTeste amb;
        amb.adicionaContribuinte(Insc, QStringLiteral("COMERCIO TESTE LTDA"), {{QStringLiteral("CDATV"), 0}});
        amb.adicionaDocumento(Insc, QStringLiteral("03/2006"), 0, 2);
        insereReferenciasAbertura(amb.db(), QStringLiteral("03/2006"));
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        GanchoModalTeste modal([&](QDialog& d) {
            auto* consulta = qobject_cast<TF_Consult*>(&d);
            if (qobject_cast<TF_Data*>(&d)) {
                // The date confirmation, shown and cancelled.
                d.show();
                if (!QTest::qWaitForWindowActive(&d)) return int(QDialog::Accepted);
                return int(QDialog::Rejected);
            }
            if (!consulta) return int(QDialog::Rejected); // the news of the start
            TF_Consult& c = *consulta;
            c.show();
            if (!QTest::qWaitForWindowActive(&c)) return int(QDialog::Rejected);
            escolhe(c, Insc);
            duploClique(c, 0);
            return c.result();
        });
        TF_Princip janela;
        QVERIFY(JanelaTeste(janela).mostra());
        QApplication::processEvents();
        modal.classes.clear();
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Consultar1")));
        QCOMPARE(modal.classes, (QStringList{QStringLiteral("TF_Consult"), QStringLiteral("TF_Data")}));
        QVERIFY(!F_Dia);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&janela));
        QWidget* foco = QApplication::focusWidget();
        QVERIFY(foco && foco->window() == &janela);
        // Alt+D, as the keyboard sends it, opens "Documento".
        QTest::keyClick(foco, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QCOMPARE(menu->title(), QStringLiteral("&Documento"));
        menu->close();
    }

    // The same through the real modal loops: the list's double click opens the date
    // confirmation inside its own loop. Each dialog is answered by a watcher of its
    // own (a watcher busy in the list's double click cannot answer the dialog opened
    // from it); any dialog still open after a while is closed, so the test fails
    // rather than hangs.
    void dataCanceladaDevolveAJanelaPrincipalComDialogosReais() {
        AmbienteTeste amb;
        amb.adicionaContribuinte(Insc, QStringLiteral("COMERCIO TESTE LTDA"), {{QStringLiteral("CDATV"), 0}});
        amb.adicionaDocumento(Insc, QStringLiteral("03/2006"), 0, 2);
        insereReferenciasAbertura(amb.db(), QStringLiteral("03/2006"));
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        TF_Princip janela;
        {
            GanchoModalTeste novidades; // the news of the start, rejected
            QVERIFY(JanelaTeste(janela).mostra());
            QApplication::processEvents();
        }
        QStringList respondidos;
        const VigiaDialogoReal vigiaConsulta(
            respondidos, [](QDialog* d) { return qobject_cast<TF_Consult*>(d) != nullptr; },
            [](QDialog& d) {
                auto& c = static_cast<TF_Consult&>(d);
                escolhe(c, Insc);
                duploClique(c, 0);
                if (c.isVisible()) c.reject();
            });
        const VigiaDialogoReal vigiaData(
            respondidos, [](QDialog* d) { return qobject_cast<TF_Data*>(d) != nullptr; },
            [](QDialog& d) { static_cast<TF_Data&>(d).btn_cancelar->click(); });
        {
            const LimiteDeEspera limite;
            QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Consultar1")));
            QVERIFY(!limite.esgotado());
        }
        QCOMPARE(respondidos, (QStringList{QStringLiteral("TF_Consult"), QStringLiteral("TF_Data")}));
        QVERIFY(!F_Dia);
        QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget*>(&janela));
        QWidget* foco = QApplication::focusWidget();
        QVERIFY(foco && foco->window() == &janela);
        QTest::keyClick(foco, Qt::Key_D, Qt::AltModifier);
        QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        QCOMPARE(qobject_cast<QMenu*>(QApplication::activePopupWidget())->title(),
                 QStringLiteral("&Documento"));
        QApplication::activePopupWidget()->close();
    }

    // The energy taxpayer's letter is its own, not the one the last document left.
    void atividadeDoContribuinte() {
        AmbienteTeste amb;
        const QString ref = QStringLiteral("06/2006");
        insereReferenciasAbertura(amb.db(), ref);
        amb.adicionaContribuinte(Insc, QStringLiteral("COMERCIO TESTE LTDA"), {{QStringLiteral("CDATV"), 0}});
        amb.adicionaContribuinte(Energia, QStringLiteral("ENERGIA TESTE SA"), {{QStringLiteral("CDATV"), 2}});
        amb.adicionaDocumento(Insc, ref);
        amb.adicionaDocumento(Energia, ref);
        amb.adicionaLinha(Energia, ref, QStringLiteral("5250"), 100.0);
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        const QString antes = AtividadePrincipal;
        TF_Princip janela;
        janela.show();
        // The commerce taxpayer's document, opened as "Abrir..." leaves the letter.
        AtividadePrincipal = AtividadeDoCodigo(0);
        ResultadoAbrirDocumento r;
        r.ResultadoAbertura = 1;
        r.Inscricao = Insc;
        r.Referencia = ref;
        janela.abreNoEditor(r);
        QVERIFY(F_Dia);
        GanchoModalTeste modal([&](QDialog& d) {
            // The date confirmation of the opening is accepted as shown.
            auto* consulta = qobject_cast<TF_Consult*>(&d);
            if (!consulta) return int(QDialog::Accepted);
            TF_Consult& c = *consulta;
            c.show();
            escolhe(c, Energia);
            c.Grade->setCurrentCell(0, 0);
            c.BitBtn1->click();
            return c.result();
        });
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Consultar1")));
        QCOMPARE(AtividadePrincipal, QStringLiteral("E"));
        QVERIFY(F_Dia);
        QCOMPARE(F_Dia->Inscricao, Energia);
        QCOMPARE(F_Dia->DadosDe(F_Dia->NoEnergia)->Cor, CorNo::TextoJanela);
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Fechar1")));
        AtividadePrincipal = antes;
    }

    // A month without VRTE refuses the opening: its message, no document, the
    // window closed.
    void semVrte() {
        AmbienteTeste amb;
        insereGruposCFOP2004(amb.db());
        amb.adicionaContribuinte(Insc);
        amb.adicionaDocumento(Insc, QStringLiteral("07/2006"));
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        TF_Princip janela;
        janela.show();
        bool aberta = true;
        GanchoModalTeste modal([&](QDialog& d) {
            // The date confirmation of the opening is accepted as shown.
            auto* consulta = qobject_cast<TF_Consult*>(&d);
            if (!consulta) return int(QDialog::Accepted);
            TF_Consult& c = *consulta;
            c.show();
            escolhe(c, Insc);
            duploClique(c, 0);
            aberta = c.isVisible();
            return c.result();
        });
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Consultar1")));
        QCOMPARE(roteiro->textos(),
                 QStringList{
                     QStringLiteral("VRTE não registrada para o mês solicitado. Acesse a tabela de VRTE no "
                                    "menu e informe o valor.")});
        QVERIFY(!aberta);
        QVERIFY(!F_Dia);
        QVERIFY(!DMDia);
        QVERIFY(!ExisteDocumentoAberto());
        QVERIFY(janela.InscEst->text().isEmpty());
    }
};

QTEST_MAIN(TestConsulta)
#include "test_consulta.moc"
