// The document window: section tree, navigation, opening, saving and closing.
#include "Ajuda.h"
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "ErroTeste.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "Lancador.h"
#include "LancadorRegistro.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UDia.h"
#include "UNovoDoc.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTest>
#include <QTreeWidget>

namespace {
// Shared by documento(), by Arvore and by the rows the tests insert. Because a test works with
// this one taxpayer, queries such as "SELECT VLDEBPER FROM SITDIA" can leave the taxpayer out and
// still read the right row.
const QString Insc = QStringLiteral("081.234.56-7");

// The node at a path of captions joined by "|".
QTreeWidgetItem* noEm(QTreeWidget* arvore, const QString& caminho) {
    // Captions are matched level by level, so equal captions under different parents stay apart:
    // "Quadro A" exists under both regimes and is told apart by its first part. A caption that
    // held the separator itself could not be reached.
    const QStringList partes = caminho.split(QLatin1Char('|'));
    QTreeWidgetItem* atual = nullptr;
    for (const QString& parte : partes) {
        QTreeWidgetItem* achado = nullptr;
        // While no node has been found yet the search runs over the roots; after the first part it
        // runs over the children of the last match. Among siblings with equal captions the first
        // one wins.
        const int n = atual ? atual->childCount() : arvore->topLevelItemCount();
        for (int i = 0; i < n && !achado; ++i) {
            QTreeWidgetItem* c = atual ? atual->child(i) : arvore->topLevelItem(i);
            if (c->text(0) == parte) achado = c;
        }
        // One missing step ends the whole search with null, which estado() turns into "ausente".
        if (!achado) return nullptr;
        atual = achado;
    }
    return atual;
}

// "vivo", "cinza" or "grupo" (a node without data), with its page: "vivo 12".
QString estado(const TF_Dia& janela, const QString& caminho) {
    // The order of the checks matters: a node must exist before its data can be asked for, and a
    // node without data has neither colour nor page to read. Page 0 is not the same as no data:
    // "GI / ICMS" gives "cinza 0", while "Detalhamento" gives "grupo".
    QTreeWidgetItem* no = noEm(janela.tv_opcoes, caminho);
    if (!no) return QStringLiteral("ausente");
    const TFDados* d = janela.DadosDe(no);
    if (!d) return QStringLiteral("grupo");
    // A colour other than the window's text colour counts as grey, so the answer rests on this one
    // comparison and is then checked against the selectable flag.
    const bool vivo = d->Cor == CorNo::TextoJanela;
    // The colour and what the view allows go together.
    if (vivo != bool(no->flags() & Qt::ItemIsSelectable)) return QStringLiteral("incoerente");
    return (vivo ? QStringLiteral("vivo ") : QStringLiteral("cinza ")) + QString::number(d->Pagina);
}

// Builds the result that AbreDocumentoNoEditor receives. The defaults stand for tipo 0, no special
// sections and forma 0, so a test names just what it depends on.
ResultadoAbrirDocumento documento(const QString& referencia, int tipo = 0, const QString& secoes = QString(),
                                  int forma = 0) {
    ResultadoAbrirDocumento r;
    r.ResultadoAbertura = 1;
    r.Inscricao = Insc;
    r.RazaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
    r.Referencia = referencia;
    r.TipoDocumento = tipo;
    r.FormaApresentacao = forma;
    r.SecoesEspeciais = secoes;
    return r;
}

// The main window's share of the document hooks, recorded; the hooks and flags as
// they were come back at the end, with the document closed.
struct GanchosPrincipal {
    // Declared first and so destroyed last: the closing in the destructor still runs with the
    // recording hooks in place and with the strings and the counter they write to alive.
    GanchosDocumentoGuardados guardados;
    QString referencia, forma;
    int habilitado = 0;
    GanchosPrincipal() {
        // The hooks capture this object's address, so it has to stay where it is for as long as
        // they are installed.
        guardados->mostraReferencia = [this](const QString& r, const QString& f) {
            referencia = r;
            forma = f;
        };
        guardados->habilitaItensDocumento = [this] { ++habilitado; };
    }
    ~GanchosPrincipal() {
        // A failed QVERIFY returns from the test at once and can leave the document open; closing
        // it here keeps it out of the next test. FechaDocumento can refuse, and an exception that
        // escaped a destructor would end the program, hence the call through protegido.
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
};
} // namespace

// Tests reach the window in two ways. Those on the tree and the pages use Arvore, which opens no
// document; those on saving, closing and keyboard focus go through AbreDocumentoNoEditor and the
// globals F_Dia and DMDia. Each test makes its AmbienteTeste before the window or document, so it
// is also destroyed after them.
class TestJanelaDia : public QObject {
    Q_OBJECT

    // A window with the identity set and its tree built, without opening the document.
    struct Arvore {
        // The window is built on this data module, so the module must be declared before it:
        // members are constructed in this order and destroyed in the reverse one.
        TDMDia dm;
        TF_Dia janela;
        Arvore(const QString& referencia, int tipo, const QString& secoes, int tipoAbertura) : janela(dm) {
            // The identity has to be complete before MontaArvoreSecoes runs, since the tree
            // follows from it: reference, type, kind of opening and special sections each change
            // the outcome in the tests below.
            janela.Inscricao = Insc;
            janela.Referencia = referencia;
            janela.TipoDocumento = tipo;
            janela.TipoAbertura = tipoAbertura;
            janela.SecoesEspeciais = secoes;
            janela.MontaArvoreSecoes(janela.tv_opcoes);
        }
    };

private slots:
    void arvoreRegimeNormalComSecoes_data() {
        QTest::addColumn<QString>("caminho");
        QTest::addColumn<QString>("esperado");
        const QString rn = QStringLiteral("Regime Normal Apuração|");
        // The path serves as the row's name too, so a failure names the node at fault. It must
        // therefore be unique within the table.
        auto linha = [&](const QString& c, const char* e) {
            QTest::newRow(qPrintable(c)) << c << QString::fromLatin1(e);
        };
        // Two nodes may share a page: "Quadro F" and "Totais" both lead to page 7.
        linha(rn + QStringLiteral("Quadro A"), "vivo 1");
        linha(rn + QStringLiteral("Quadro D e E"), "vivo 4");
        linha(rn + QStringLiteral("Quadro F"), "vivo 7");
        linha(rn + QStringLiteral("Entradas"), "vivo 5");
        linha(rn + QStringLiteral("Totais"), "vivo 7");
        linha(rn + QStringLiteral("Detalhamento"), "grupo");
        // A grey node keeps its page number although it cannot be chosen, so these rows check the
        // page as well as the colour.
        linha(rn + QStringLiteral("Detalhamento|Energia Elétrica"), "cinza 8");
        linha(rn + QStringLiteral("Detalhamento|Transportes"), "cinza 9");
        linha(rn + QStringLiteral("Detalhamento|Comunicações"), "cinza 10");
        linha(rn + QStringLiteral("Mudança de Município"), "vivo 11");
        linha(rn + QStringLiteral("Valor Adicionado por Município"), "cinza 12");
        // The parent has data but page 0; the real pages, 13 and 22, belong to its children.
        linha(rn + QStringLiteral("GI / ICMS"), "cinza 0");
        linha(rn + QStringLiteral("GI / ICMS|Entradas"), "cinza 13");
        linha(rn + QStringLiteral("GI / ICMS|Saídas"), "cinza 22");
        linha(rn + QStringLiteral("Estoque"), "cinza 14");
        linha(rn + QStringLiteral("Créditos Acumulados|Movimento Mês"), "cinza 16");
        linha(rn + QStringLiteral("Créditos Acumulados|Detalhamento"), "cinza 17");
        linha(rn + QStringLiteral("Movimento Café Cru"), "cinza 18");
        linha(rn + QStringLiteral("Mapa Resumo Combustível"), "grupo");
        linha(rn + QStringLiteral("Mapa Resumo Combustível|Movimento"), "vivo 19");
        linha(rn + QStringLiteral("Mapa Resumo Combustível|Totais"), "vivo 20");
        // The regime that is not the document's stays in the tree, but these nodes lose their
        // pages. Its "GI / ICMS" gets no children either, which is why the last path is "ausente"
        // and not grey.
        linha(QStringLiteral("Regime Estimativa|Quadro A"), "cinza 0");
        linha(QStringLiteral("Regime Estimativa|Totais"), "cinza 0");
        linha(QStringLiteral("Regime Estimativa|Mudança de Município"), "cinza 0");
        linha(QStringLiteral("Regime Estimativa|GI / ICMS"), "cinza 0");
        linha(QStringLiteral("Regime Estimativa|GI / ICMS|Entradas"), "ausente");
    }

    void arvoreRegimeNormalComSecoes() {
        QFETCH(QString, caminho);
        QFETCH(QString, esperado);
        AmbienteTeste amb;
        Arvore a(QStringLiteral("03/2006"), 0, QStringLiteral("AH"), 0);
        QCOMPARE(estado(a.janela, caminho), esperado);
    }

    void raizesDoRegimeNormal() {
        AmbienteTeste amb;
        Arvore a(QStringLiteral("03/2006"), 0, QStringLiteral("AH"), 0);
        QTreeWidget* t = a.janela.tv_opcoes;
        QTreeWidgetItem* rn = noEm(t, QStringLiteral("Regime Normal Apuração"));
        QTreeWidgetItem* re = noEm(t, QStringLiteral("Regime Estimativa"));
        // The current item and the selection are separate states in Qt, so both are checked: the
        // keyboard starts from the first, the user sees the second.
        QCOMPARE(t->currentItem(), rn);
        QVERIFY(rn->isSelected());
        QVERIFY(rn->isExpanded());
        QVERIFY(!re->isExpanded());
        // The window keeps direct pointers to these two nodes; they must be the very nodes of this
        // tree, not others with equal captions.
        QCOMPARE(a.janela.NoEnergia,
                 noEm(t, QStringLiteral("Regime Normal Apuração|Detalhamento|Energia Elétrica")));
        QCOMPARE(a.janela.NoComunicacoes,
                 noEm(t, QStringLiteral("Regime Normal Apuração|Detalhamento|Comunicações")));
    }

    void estimativaAbertaPeloMenu() {
        AmbienteTeste amb;
        // The mirror of the previous case: type 1, opened with TipoAbertura 1. The estimativa root
        // is now the current and expanded one, and the normal regime loses its live nodes.
        Arvore a(QStringLiteral("03/2006"), 1, QStringLiteral("AC"), 1);
        QTreeWidget* t = a.janela.tv_opcoes;
        QTreeWidgetItem* rn = noEm(t, QStringLiteral("Regime Normal Apuração"));
        QTreeWidgetItem* re = noEm(t, QStringLiteral("Regime Estimativa"));
        QVERIFY(!rn->isExpanded());
        QCOMPARE(t->currentItem(), re);
        QVERIFY(re->isExpanded());
        // The childless "GI / ICMS" has moved to the other regime, as only the document's own
        // regime gets the "Entradas" and "Saídas" below it.
        QCOMPARE(noEm(t, QStringLiteral("Regime Normal Apuração|GI / ICMS"))->childCount(), 0);
        QCOMPARE(estado(a.janela, QStringLiteral("Regime Normal Apuração|Quadro A")),
                 QStringLiteral("cinza 0"));
        // Not every node of the inactive regime drops its page: "Quadro A" goes to 0, but this one
        // is grey and keeps 20.
        QCOMPARE(estado(a.janela, QStringLiteral("Regime Normal Apuração|Mapa Resumo Combustível|Totais")),
                 QStringLiteral("cinza 20"));
        // With type 0 this pointer led to a node; here it has to be null, so code that uses it
        // must be ready for that.
        QVERIFY(!a.janela.NoEnergia);
        QCOMPARE(estado(a.janela, QStringLiteral("Regime Estimativa|Quadro A")), QStringLiteral("vivo 1"));
        QCOMPARE(estado(a.janela, QStringLiteral("Regime Estimativa|Totais")), QStringLiteral("vivo 7"));
        QCOMPARE(estado(a.janela, QStringLiteral("Regime Estimativa|Mudança de Município")),
                 QStringLiteral("vivo 11"));
        QCOMPARE(estado(a.janela, QStringLiteral("Regime Estimativa|Valor Adicionado por Município")),
                 QStringLiteral("cinza 12"));
        QCOMPARE(estado(a.janela, QStringLiteral("Regime Estimativa|GI / ICMS|Saídas")),
                 QStringLiteral("vivo 22"));
        QCOMPARE(estado(a.janela, QStringLiteral("Regime Estimativa|Estoque")), QStringLiteral("cinza 14"));

        // From the per-taxpayer list (TipoAbertura 0) the Regime Normal root is selected.
        a.janela.TipoAbertura = 0;
        a.janela.MontaArvoreSecoes(t);
        // The nodes are looked up again because pointers taken before the rebuild may no longer
        // belong to the tree.
        rn = noEm(t, QStringLiteral("Regime Normal Apuração"));
        re = noEm(t, QStringLiteral("Regime Estimativa"));
        QCOMPARE(t->currentItem(), rn);
        QVERIFY(rn->isExpanded());
        QVERIFY(!re->isExpanded());
    }

    void estimativaPorEpoca_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QStringList>("filhos");
        // An empty list means that the root is there without children. The root itself must exist,
        // since the test calls childCount() on it without a check.
        QTest::newRow("08/2007") << QStringLiteral("08/2007") << QStringList();
        // For this reference the three children are grey with page 0, so none of them can be
        // opened.
        QTest::newRow("12/2001") << QStringLiteral("12/2001")
                                 << QStringList{QStringLiteral("Saídas / Entradas cinza 0"),
                                                QStringLiteral("Apuração do Imposto cinza 0"),
                                                QStringLiteral("Quadro D e E cinza 0")};
        // The special section letters matter here as much as the reference. With "E", "Estoque" is
        // live and "Mudança de Município" grey; with "AC" in estimativaAbertaPeloMenu it is the
        // other way round.
        QTest::newRow("06/2007") << QStringLiteral("06/2007")
                                 << QStringList{QStringLiteral("Quadro A vivo 1"),
                                                QStringLiteral("Quadro B vivo 2"),
                                                QStringLiteral("Quadro C vivo 3"),
                                                QStringLiteral("Quadro D e E vivo 4"),
                                                QStringLiteral("Entradas vivo 5"),
                                                QStringLiteral("Saídas vivo 6"),
                                                QStringLiteral("Totais vivo 7"),
                                                QStringLiteral("Mudança de Município cinza 11"),
                                                QStringLiteral("Valor Adicionado por Município cinza 12"),
                                                QStringLiteral("GI / ICMS cinza 0"),
                                                QStringLiteral("Estoque vivo 14")};
    }

    void estimativaPorEpoca() {
        QFETCH(QString, referencia);
        QFETCH(QStringList, filhos);
        AmbienteTeste amb;
        Arvore a(referencia, 1, QStringLiteral("E"), 1);
        QTreeWidgetItem* re = noEm(a.janela.tv_opcoes, QStringLiteral("Regime Estimativa"));
        QStringList obtidos;
        // Walking the children, instead of asking for known paths, also catches a node too many
        // and a wrong order: the whole list must be equal.
        for (int i = 0; i < re->childCount(); ++i) {
            const QString texto = re->child(i)->text(0);
            obtidos << texto + QLatin1Char(' ') +
                           estado(a.janela, QStringLiteral("Regime Estimativa|") + texto);
        }
        QCOMPARE(obtidos, filhos);
    }

    void setaParaBaixoMostraCadaPaginaViva() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        Arvore a(QStringLiteral("03/2006"), 0, QStringLiteral("AH"), 0);
        // Size and exposure come before the keys, because the click further down needs a laid-out
        // view to find the rectangle of a node.
        a.janela.resize(800, 600);
        a.janela.show();
        QVERIFY(QTest::qWaitForWindowExposed(&a.janela));
        QStringList passos;
        QTreeWidgetItem* anterior = nullptr;
        // The loop ends when Down no longer moves the current item. Fifteen steps are expected, so
        // the sixteenth press stops it; the limit of 30 only keeps a tree that never settles from
        // looping for ever.
        for (int i = 0; i < 30; ++i) {
            QTest::keyClick(a.janela.tv_opcoes, Qt::Key_Down);
            QTreeWidgetItem* atual = a.janela.tv_opcoes->currentItem();
            if (atual == anterior) break;
            anterior = atual;
            passos << atual->text(0) + QStringLiteral(" > ") + a.janela.pc->currentWidget()->objectName();
        }
        // Grey nodes are stepped over: after "Mudança de Município" comes "Créditos Acumulados".
        // Nodes that open no page can be reached but leave the view as it was, so "Detalhamento"
        // still shows tabTotais, left there by "Totais" just before.
        QCOMPARE(
            passos,
            (QStringList{
                QStringLiteral("Quadro A > tabQuadroA"), QStringLiteral("Quadro B > tabQuadroB"),
                QStringLiteral("Quadro C > tabQuadroC"), QStringLiteral("Quadro D e E > tabQuadroDeE"),
                QStringLiteral("Quadro F > tabTotais"), QStringLiteral("Entradas > tabEntradas"),
                QStringLiteral("Saídas > tabSaidas"), QStringLiteral("Totais > tabTotais"),
                QStringLiteral("Detalhamento > tabTotais"),
                QStringLiteral("Mudança de Município > tabMudancaMunicipio"),
                QStringLiteral("Créditos Acumulados > tabMudancaMunicipio"),
                QStringLiteral("Mapa Resumo Combustível > tabMudancaMunicipio"),
                QStringLiteral("Movimento > TabMRESCMovimento"), QStringLiteral("Totais > TabMRESCTotais"),
                QStringLiteral("Regime Estimativa > TabMRESCTotais")}));
        // Enter on a live node opens it too; a click on a grey node changes nothing.
        a.janela.tv_opcoes->setCurrentItem(
            noEm(a.janela.tv_opcoes, QStringLiteral("Regime Normal Apuração|Quadro B")));
        QTest::keyClick(a.janela.tv_opcoes, Qt::Key_Return);
        QCOMPARE(a.janela.pc->currentWidget(), a.janela.tabQuadroB);
        QTreeWidgetItem* cinza = noEm(a.janela.tv_opcoes, QStringLiteral("Regime Normal Apuração|Estoque"));
        const QRect r = a.janela.tv_opcoes->visualItemRect(cinza);
        // An item that is not laid out gives an invalid rectangle, and the click would then miss
        // the grey node and prove nothing.
        QVERIFY(r.isValid());
        QTest::mouseClick(a.janela.tv_opcoes->viewport(), Qt::LeftButton, {}, r.center());
        // Had the click worked, "Estoque" would be current; both the node and the page have to
        // stay on "Quadro B".
        QCOMPARE(a.janela.tv_opcoes->currentItem()->text(0), QStringLiteral("Quadro B"));
        QCOMPARE(a.janela.pc->currentWidget(), a.janela.tabQuadroB);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // The document opens with the keyboard in the section tree: the arrows choose
    // sections at once. In "E) Observações" Tab goes on to the next control and
    // Shift+Tab comes back, and no tab is stored; F1, with the help file missing,
    // says so as the Help menu's manuals do.
    void tecladoNoDocumentoAberto() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchosPrincipal principal;
        const QString ref = QStringLiteral("04/2010");
        // References and document must be stored before the opening, which reads them.
        insereReferenciasAbertura(amb.db(), ref);
        amb.adicionaDocumento(Insc, ref);
        QMainWindow mw;
        mw.resize(900, 640);
        mw.show();
        // Keyboard focus reaches a widget only in an active window, so the test waits for
        // activation before it looks at focusWidget().
        QApplication::setActiveWindow(&mw);
        QVERIFY(QTest::qWaitForWindowActive(&mw));
        QVERIFY(AbreDocumentoNoEditor(&mw, documento(ref), 0));
        // Focus may arrive with a later event, so this retries for a while instead of comparing
        // once.
        QTRY_COMPARE(QApplication::focusWidget(), F_Dia->tv_opcoes);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(F_Dia->pc->currentWidget(), F_Dia->tabQuadroA);

        // A widget on a hidden page cannot hold the focus, so the page of the memo comes first.
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroDeE);
        auto* memo = F_Dia->findChild<QPlainTextEdit*>(QStringLiteral("DBMemo1"));
        QVERIFY(memo);
        memo->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), memo);
        QTest::keyClicks(memo, QStringLiteral("PAGO"));
        QTest::keyClick(memo, Qt::Key_Tab);
        QVERIFY(QApplication::focusWidget() != memo);
        QCOMPARE(memo->toPlainText(), QStringLiteral("PAGO"));
        // Shift+Tab goes to the control before it, and Tab from there comes back.
        memo->setFocus();
        QTest::keyClick(memo, Qt::Key_Backtab, Qt::ShiftModifier);
        QVERIFY(QApplication::focusWidget() != memo);
        // The key goes to whichever control now has the focus, so the test does not depend on
        // which one precedes the memo.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), memo);
        QCOMPARE(memo->toPlainText(), QStringLiteral("PAGO"));
        // A tab pasted in is a blank, as a line break is.
        memo->moveCursor(QTextCursor::End);
        // Inserting text directly skips the key handling that turns Tab into a change of focus, so
        // here a tab really gets into the memo. It follows "PAGO" because the cursor was moved to
        // the end.
        memo->insertPlainText(QStringLiteral("\tEM DIA"));
        QTest::keyClick(memo, Qt::Key_Tab);
        // The field is read once Tab has left the memo: "PAGO", a tab and "EM DIA" have become
        // "PAGO EM DIA".
        QCOMPARE(F_Dia->T_DIA->field(QStringLiteral("DSOBSER")).asString(), QStringLiteral("PAGO EM DIA"));
        QVERIFY(roteiro->exibidas().isEmpty());

        // F1 is pressed once in the tree and once in the memo, since a text control could keep the
        // key for itself. Two equal messages show that both reach the same help.
        F_Dia->tv_opcoes->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        memo->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        const QString falta =
            TextoErroAbertura(2) + QStringLiteral("\r\r") + Ajuda::localizacao(Ajuda::arquivo());
        QVERIFY(Ajuda::arquivo().endsWith(QStringLiteral("Help/KOVA2005.HLP")));
        QCOMPARE(roteiro->textos(), (QStringList{falta, falta}));
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
    }

    // F1 says why the help file did not open, only what is true, as the Help menu
    // does: the file missing, its folder missing, or no program that opens it.
    void f1DizOQueAconteceu_data() {
        QTest::addColumn<int>(
            "situacao"); // 0 it opens, 2 file missing, 3 folder missing, 31 nothing opens it
        QTest::addColumn<QString>("texto");
        // The empty text is never compared: in this case the test expects no message at all.
        QTest::newRow("abre") << 0 << QString();
        QTest::newRow("ausente") << 2 << QStringLiteral("O arquivo especificado não foi encontrado.");
        QTest::newRow("sem pasta") << 3 << QStringLiteral("O caminho especificado não foi encontrado.");
        QTest::newRow("sem programa")
            << 31 << QStringLiteral("Não existe nenhum aplicativo associado à extensão do nome do arquivo.");
    }
    void f1DizOQueAconteceu() {
        QFETCH(int, situacao);
        QFETCH(QString, texto);
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        // The launcher reports failure only in case 31. In cases 2 and 3 it would report success,
        // but it must not be called, which the list of opened files checks at the end.
        lancador->resultado = situacao != 31;
        GanchosPrincipal principal;
        const QString ref = QStringLiteral("04/2010");
        insereReferenciasAbertura(amb.db(), ref);
        amb.adicionaDocumento(Insc, ref);
        QMainWindow mw;
        mw.resize(900, 640);
        mw.show();
        QApplication::setActiveWindow(&mw);
        QVERIFY(QTest::qWaitForWindowActive(&mw));
        QVERIFY(AbreDocumentoNoEditor(&mw, documento(ref), 0));
        QTRY_COMPARE(QApplication::focusWidget(), F_Dia->tv_opcoes);
        const QString arquivo = Ajuda::arquivo();
        const QFileInfo info(arquivo);
        QCOMPARE(info.fileName(), QStringLiteral("KOVA2005.HLP"));
        // Case 2 needs no preparation: the folder is there and the file is not. Case 3 takes the
        // folder away, and cases 0 and 31 create the file.
        if (situacao == 3) {
            QVERIFY(QDir(info.absolutePath()).removeRecursively());
        } else if (situacao != 2) {
            QFile f(arquivo);
            // An empty file is enough, as only its presence counts. It is closed at the end of
            // this block, before F1 is pressed.
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        if (situacao == 0) {
            QCOMPARE(roteiro->textos(), QStringList());
        } else {
            // The message joins the reason, the file name and the folder with carriage returns,
            // and shows the folder with the platform's own separators.
            QCOMPARE(roteiro->textos(),
                     QStringList{texto + QStringLiteral("\r\rArquivo: KOVA2005.HLP\rPasta: ") +
                                 QDir::toNativeSeparators(info.absolutePath())});
            QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        }
        // Only a file that is there is handed to the desktop.
        QCOMPARE(lancador->abertos, situacao == 0 || situacao == 31 ? QStringList{arquivo} : QStringList());
    }

    void paginaMostradaRodaSeuTratador() {
        AmbienteTeste amb;
        Arvore a(QStringLiteral("03/2006"), 0, QString(), 0);
        int mostrada = 0;
        a.janela.defineAoMostrar(TF_Dia::pgQuadroC, [&] { ++mostrada; });
        a.janela.MostraPaginaNavegacao(TF_Dia::pgQuadroC);
        a.janela.MostraPaginaNavegacao(TF_Dia::pgQuadroC); // chosen again: already in view
        a.janela.MostraPaginaNavegacao(TF_Dia::pgQuadroA);
        a.janela.MostraPaginaNavegacao(TF_Dia::pgQuadroC);
        // Four calls give two runs: the first C counts, the second finds C already in view, A has
        // no handler here, and coming back to C counts again.
        QCOMPARE(mostrada, 2);
        // While the window sets its pages up, nothing moves and no handler runs.
        a.janela.MontandoJanela = true;
        a.janela.MostraPaginaNavegacao(TF_Dia::pgQuadroA);
        QCOMPARE(a.janela.pc->currentWidget(), a.janela.tabQuadroC);
        a.janela.MontandoJanela = false;
        // An unknown page number falls back to the initial page instead of leaving the view alone,
        // and the handler of page C does not run.
        a.janela.MostraPaginaNavegacao(99);
        QCOMPARE(a.janela.pc->currentWidget(), a.janela.tabInicial);
        QCOMPARE(mostrada, 2);
    }

    void codigosDeReceita_data() {
        QTest::addColumn<int>("tipo");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QStringList>("codigos");
        // The same type loses codes from one month to the next: in 06/2011 it offers four, in
        // 07/2011 only 1201. Type 1 still offers all six in 07/2011.
        QTest::newRow("RN 06/2011") << 0 << QStringLiteral("06/2011")
                                    << QStringList{QStringLiteral("1201"), QStringLiteral("1406"),
                                                   QStringLiteral("1414"), QStringLiteral("1422")};
        QTest::newRow("RN 07/2011") << 0 << QStringLiteral("07/2011") << QStringList{QStringLiteral("1201")};
        QTest::newRow("RE 07/2011") << 1 << QStringLiteral("07/2011")
                                    << QStringList{QStringLiteral("1201"), QStringLiteral("1333"),
                                                   QStringLiteral("1406"), QStringLiteral("1414"),
                                                   QStringLiteral("1422"), QStringLiteral("1546")};
    }

    void codigosDeReceita() {
        QFETCH(int, tipo);
        QFETCH(QString, referencia);
        QFETCH(QStringList, codigos);
        AmbienteTeste amb;
        for (const char* c : {"1201", "1333", "1406", "1414", "1422", "1546"})
            amb.insere(QStringLiteral("CODICMS"), {{QStringLiteral("CDICMS"), QString::fromLatin1(c)},
                                                   {QStringLiteral("DSICMS"), QStringLiteral("Receita")},
                                                   {QStringLiteral("STICMS"), QStringLiteral("S")}});
        // The status "N" keeps this code out of each expected list, so a query that ignored the
        // status would fail every row.
        amb.insere(QStringLiteral("CODICMS"), {{QStringLiteral("CDICMS"), QStringLiteral("9999")},
                                               {QStringLiteral("STICMS"), QStringLiteral("N")}});
        Arvore a(referencia, tipo, QString(), tipo);
        // Opening the header is what makes the code query active; the test never opens the query
        // itself.
        a.janela.T_DIA->open();
        Dataset* q = a.janela.q_CodICMS;
        QVERIFY(q->isActive());
        QCOMPARE(q->field(QStringLiteral("CDICMS")).label(), QStringLiteral("COD"));
        QStringList obtidos;
        // The codes are collected in the query's own order, so the comparison checks the sorting
        // too.
        for (q->first(); !q->eof(); q->next())
            obtidos << q->field(QStringLiteral("CDICMS")).asString();
        QCOMPARE(obtidos, codigos);
    }

    void abreDocumentoExistente() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchosPrincipal principal;
        amb.adicionaDocumento(Insc, QStringLiteral("04/2007"), 0, 2);
        insereReferenciasAbertura(amb.db(), QStringLiteral("04/2007"));
        insereReferenciasAbertura(amb.db(), QStringLiteral("05/2007"));
        for (const char* l : {"1100", "2100", "3900", "5100", "7900"})
            amb.adicionaLinha(Insc, QStringLiteral("04/2007"), QString::fromLatin1(l), 1);
        // The same line number in another month: it must not be counted among the lines of
        // 04/2007.
        amb.adicionaLinha(Insc, QStringLiteral("05/2007"), QStringLiteral("1100"), 1);
        // Late: the date is confirmed before the fine is worked out.
        const RelogioFixo relogio(QDate(2007, 5, 10));
        // Accepts each dialog the opening shows; without an answer a modal dialog would hold the
        // test up.
        GanchoModalTeste modal([](QDialog&) { return int(QDialog::Accepted); });
        QMainWindow mw;
        mw.show();
        QVERIFY(
            AbreDocumentoNoEditor(&mw, documento(QStringLiteral("04/2007"), 0, QStringLiteral("G"), 2), 0));
        QVERIFY(F_Dia->isVisible());
        QVERIFY(F_Dia);
        QVERIFY(DMDia);
        QCOMPARE(mw.centralWidget(), F_Dia);
        QCOMPARE(DMDia->janela, F_Dia);
        QCOMPARE(DMDia->NRINSCEST, Insc);
        QCOMPARE(DMDia->DTREF, QStringLiteral("04/2007"));
        QVERIFY(!F_Dia->DocumentoNovo);
        QVERIFY(ExisteDocumentoAberto());
        QCOMPARE(F_Dia->T_DIA->state(), Dataset::State::Edit);
        // Every line group of the era, those stored kept.
        QCOMPARE(F_Dia->T_Dia2->recordCount(), 34);
        QCOMPARE(F_Dia->T_Dia3->recordCount(), 34);
        QCOMPARE(F_Dia->T_Dia2->state(), Dataset::State::Edit);
        // The stored lines were 1100 and 2100, so 1150 in second place shows that the missing
        // lines were made and put in order. The value 1.0 in the first row shows that the stored
        // line was not overwritten.
        QCOMPARE(F_Dia->T_Dia2->valueAt(1, QStringLiteral("NRLINHA")).toString(), QStringLiteral("1150"));
        QCOMPARE(F_Dia->T_Dia2->valueAt(0, QStringLiteral("VLCONTABIL")).toDouble(), 1.0);
        QCOMPARE(principal.referencia, QStringLiteral("04/2007"));
        // The text that the main window receives follows from the document's forma, here 2.
        QCOMPARE(principal.forma, QStringLiteral("ORIG. FORA DO PRAZO"));
        QCOMPARE(principal.habilitado, 1);
        QCOMPARE(F_Dia->pc->currentWidget(), F_Dia->tabInicial);
        QVERIFY(roteiro->exibidas().isEmpty());

        // Opening another closes this one first, saving it.
        F_Dia->T_DIA->field(QStringLiteral("VLDEBPER")).setValue(33.0);
        QVERIFY(AbreDocumentoNoEditor(&mw, documento(QStringLiteral("05/2007")), 0));
        QCOMPARE(F_Dia->Referencia, QStringLiteral("05/2007"));
        QCOMPARE(mw.centralWidget(), F_Dia);
        // The value was set but never posted by the test, so finding 33 in the table proves that
        // the closing stored it.
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLDEBPER FROM SITDIA WHERE DTREF = '04/2007'")).toDouble(),
                 33.0);

        FechaDocumento();
        QVERIFY(!F_Dia);
        QVERIFY(!DMDia);
        QVERIFY(!mw.centralWidget());
        QVERIFY(!ExisteDocumentoAberto());
    }

    void documentoNovoGuardaTipoEForma() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchosPrincipal principal;
        QMainWindow mw;
        insereReferenciasAbertura(amb.db(), QStringLiteral("03/2006"));
        // Nothing was stored for this reference beforehand; the last argument, 1, makes the
        // opening create the header row itself, and the row is in the table before the document
        // closes.
        QVERIFY(AbreDocumentoNoEditor(&mw, documento(QStringLiteral("03/2006"), 1, QString(), 1), 1));
        QVERIFY(F_Dia->DocumentoNovo);
        QCOMPARE(amb.conta(QStringLiteral("SITDIA"),
                           QStringLiteral("CDINSCEST = ? AND DTREF = ? AND DIATIPO = 1 "
                                          "AND STTIPO = 1"),
                           {Insc, QStringLiteral("03/2006")}),
                 1);
        // The lines of the era were made for it.
        QCOMPARE(F_Dia->T_Dia2->recordCount(), 34);
        FechaDocumento();
        // Twice 34: the same count that T_Dia2 and T_Dia3 each hold in abreDocumentoExistente.
        QCOMPARE(amb.conta(QStringLiteral("SITDIA2")), 68);
        // The trailing blanks belong to the text: they fill it to 19 characters, the length of
        // "ORIG. FORA DO PRAZO".
        QCOMPARE(principal.forma, QStringLiteral("RET. NO PRAZO      "));
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    void dsDoMesRecusaSemGravar() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchosPrincipal principal;
        insereReferenciasAbertura(amb.db(), QStringLiteral("03/2006"));
        // This table writes the month as year and month together, "200603", where the document has
        // "03/2006"; the check has to match the two forms.
        amb.insere(QStringLiteral("DIASIMPL"), {{QStringLiteral("NRINSCEST"), Insc},
                                                {QStringLiteral("DTREF"), QStringLiteral("200603")}});
        QMainWindow mw;
        QVERIFY(!AbreDocumentoNoEditor(&mw, documento(QStringLiteral("03/2006")), 0));
        QCOMPARE(roteiro->textos(),
                 QStringList{QStringLiteral("Já existe uma DS para este contribuinte neste mês!")});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro"));
        QCOMPARE(amb.conta(QStringLiteral("SITDIA")), 0);
        QVERIFY(!F_Dia);
        QVERIFY(!DMDia);
        QVERIFY(!mw.centralWidget());
        QCOMPARE(principal.habilitado, 0);
        // A refused opening must leave this global on, or the next document would be affected by
        // it.
        QVERIFY(GravaAoFechar);
    }

    void fecharGravaLinhasAntesDoCabecalho() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchosPrincipal principal;
        const QString ref = QStringLiteral("04/2010");
        insereReferenciasAbertura(amb.db(), ref);
        amb.adicionaDocumento(Insc, ref);
        amb.adicionaLinha(Insc, ref, QStringLiteral("1100"), 10);
        QMainWindow mw;
        QVERIFY(AbreDocumentoNoEditor(&mw, documento(ref), 0));
        // As the line rules do, a posted line writes its total into the header (watched
        // through the signal, so the datasets' own rules stay free).
        QObject::connect(F_Dia->T_Dia2, &Dataset::dataStateChanged, F_Dia, [](Dataset::State estado) {
            // The dataset returns to Browse once the line is posted, and that is the moment its
            // total goes into the header.
            if (estado != Dataset::State::Browse) return;
            Dataset* cab = F_Dia->T_DIA;
            // The header may be out of edit mode when the total arrives, and a field can be set
            // only while its dataset is editing.
            if (!cab->isEditing()) cab->edit();
            cab->field(QStringLiteral("VLCREDPER"))
                .setValue(F_Dia->T_Dia2->field(QStringLiteral("VLCONTABIL")).asFloat());
        });
        // Both edits are left unposted on purpose. If the closing stored the header first, the
        // total of 250 would reach it too late and VLCREDPER would not be in the table.
        F_Dia->T_Dia2->field(QStringLiteral("VLCONTABIL")).setValue(250.0);
        F_Dia->T_DIA->field(QStringLiteral("VLDEBPER")).setValue(80.0);
        FechaDocumento();
        QVERIFY(!F_Dia);
        QCOMPARE(
            valorUnico(QStringLiteral("SELECT VLCONTABIL FROM SITDIA2 WHERE NRLINHA = '1100'")).toDouble(),
            250.0);
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLCREDPER FROM SITDIA")).toDouble(), 250.0);
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLDEBPER FROM SITDIA")).toDouble(), 80.0);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    void linhaCafeRecusadaMantemDocumentoAberto() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchosPrincipal principal;
        const QString ref = QStringLiteral("04/2010");
        insereReferenciasAbertura(amb.db(), ref);
        amb.adicionaDocumento(Insc, ref);
        QMainWindow mw;
        QVERIFY(AbreDocumentoNoEditor(&mw, documento(ref, 0, QStringLiteral("D")), 0));
        Dataset* mov = DMDia->t_MovCAFE;
        // Equal lower and upper bounds narrow the table to one taxpayer and one month, again
        // written as year and month.
        mov->setRange({Insc, QStringLiteral("201004")}, {Insc, QStringLiteral("201004")});
        mov->open();
        mov->append();
        // Only the taxpayer and the quantity are filled in, so the line is incomplete and its
        // posting is refused.
        mov->field(QStringLiteral("NRINSCEST")).setValue(Insc);
        mov->field(QStringLiteral("QTSACAS")).setValue(3.0);
        F_Dia->T_DIA->field(QStringLiteral("VLDEBPER")).setValue(80.0);
        QVERIFY(!mensagemDe([] { FechaDocumento(); }).isEmpty());
        QVERIFY(ExisteDocumentoAberto());
        QVERIFY(!DocumentoFechado);
        // After the refusal the line is still being inserted and the header still being edited, so
        // nothing typed is lost and the user can complete it. The count of 1 below comes from the
        // opening alone.
        QCOMPARE(mov->state(), Dataset::State::Insert);
        QCOMPARE(F_Dia->T_DIA->state(), Dataset::State::Edit);
        QCOMPARE(principal.habilitado, 1);

        // Completed, the line is stored when the document closes.
        const QVariantMap resto{{QStringLiteral("AAMMREF"), QStringLiteral("201004")},
                                {QStringLiteral("DTNOTA"), QDate(2010, 4, 2)},
                                {QStringLiteral("NRNOTA"), QStringLiteral("77")},
                                {QStringLiteral("NRINSCEST2"), QStringLiteral("081.000.00-0")},
                                {QStringLiteral("STMOVIMENT"), QStringLiteral("E")},
                                {QStringLiteral("SGLIGA"), QStringLiteral("AR")},
                                {QStringLiteral("TPCAFE"), QStringLiteral("C")},
                                {QStringLiteral("CDCONTROLE"), QStringLiteral("01")},
                                {QStringLiteral("CDLOCAL"), QStringLiteral("VIT")},
                                {QStringLiteral("CDCFOP"), QStringLiteral("5101")}};
        // These rows give the codes used in the line, such as "VIT" and "5101", something to refer
        // to in their own tables.
        amb.insere(QStringLiteral("CODIGOS"), {{QStringLiteral("CDCONTROLE"), QStringLiteral("01")}});
        amb.insere(QStringLiteral("MOVIMENT"), {{QStringLiteral("CDMOVIMENT"), QStringLiteral("E")}});
        amb.insere(QStringLiteral("LOCAIS"), {{QStringLiteral("SGLOCAL"), QStringLiteral("VIT")},
                                              {QStringLiteral("STLOCAL"), QStringLiteral("M")}});
        amb.insere(QStringLiteral("LIGAS"), {{QStringLiteral("SGLIGA"), QStringLiteral("AR")}});
        amb.insere(QStringLiteral("CFOP"),
                   {{QStringLiteral("CDCFOP"), QStringLiteral("5101")}, {QStringLiteral("VSCFOP"), 3}});
        // The values go into the same pending line, in the alphabetical order of the field names,
        // as a QVariantMap is sorted by key.
        for (auto it = resto.cbegin(); it != resto.cend(); ++it)
            mov->field(it.key()).setValue(it.value());
        FechaDocumento();
        QVERIFY(!F_Dia);
        // The quantity was set before the refusal, so finding it stored shows that the original
        // line survived and was not replaced.
        QCOMPARE(amb.conta(QStringLiteral("MOVCAFE"), QStringLiteral("QTSACAS = 3")), 1);
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLDEBPER FROM SITDIA")).toDouble(), 80.0);
    }

    void sairDoMovimentoDoCreditoGravaOuRecusa() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchosPrincipal principal;
        const QString ref = QStringLiteral("04/2010");
        insereReferenciasAbertura(amb.db(), ref);
        amb.adicionaDocumento(Insc, ref);
        QMainWindow mw;
        QVERIFY(AbreDocumentoNoEditor(&mw, documento(ref, 0, QStringLiteral("G")), 0));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgMovimentoMes);
        // Showing the page created the month's statement and stands on it.
        Dataset* cred = DMDia->t_CredAcumulado;
        QCOMPARE(cred->field(QStringLiteral("DTREF")).asString(), ref);
        cred->edit();
        // Emptying a required field makes the posting fail, and leaving the page is what triggers
        // that posting.
        cred->field(QStringLiteral("DTREF")).clear();
        cred->field(QStringLiteral("VLSAIEXT")).setValue(12.0);
        QCOMPARE(mensagemDe([] { F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroA); }),
                 QStringLiteral("[DIA-ERR054]\rO campo DTREF deve ser preenchido."));
        // The line is posted before the page changes, so a refusal keeps the user on the page
        // where the field can be corrected.
        QCOMPARE(F_Dia->pc->currentWidget(), F_Dia->tabMovimentoMes);
        cred->field(QStringLiteral("DTREF")).setValue(ref);
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroA);
        QCOMPARE(F_Dia->pc->currentWidget(), F_Dia->tabQuadroA);
        // Leaving the page was enough to store the statement: the test neither posts it nor closes
        // the document before this count.
        QCOMPARE(amb.conta(QStringLiteral("DMCAS"), QStringLiteral("VLSAIEXT = 12")), 1);
    }

    void paginaDoCafeTrocaAAjuda() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchosPrincipal principal;
        const QString ref = QStringLiteral("04/2010");
        insereReferenciasAbertura(amb.db(), ref);
        amb.adicionaDocumento(Insc, ref);
        QMainWindow mw;
        QVERIFY(AbreDocumentoNoEditor(&mw, documento(ref, 0, QStringLiteral("D")), 0));
        // The help file is shared state that follows the page in view: the coffee page sets its
        // own, and the next page has to bring the general one back.
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgCafe);
        QVERIFY(Ajuda::arquivo().endsWith(QStringLiteral("Help/ZeVezo.HLP")));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroB);
        QVERIFY(Ajuda::arquivo().endsWith(QStringLiteral("Help/KOVA2005.HLP")));
    }
};

// Provides main() with the QApplication that widgets need. The include after it is required
// because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestJanelaDia)
#include "test_janela_dia.moc"
