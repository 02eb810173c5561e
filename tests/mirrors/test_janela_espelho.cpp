// The mirrors' print dialog, driven as a user would, with a recording mirror runner.
#include "AmbienteTeste.h"
#include "Canvas.h"
#include "ConfiguracaoImpressao.h"
#include "Dataset.h"
#include "DestinoMemoria.h"
#include "Field.h"
#include "GanchoModalTeste.h"
#include "Impressora.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Relogio.h"
#include "SessaoImpressao.h"
#include "UEspelho.h"

#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The first eight characters of A sort before those of B, and the tests below rely on that order
// for the lines of the lists and the order of the calls.
const QString A = QStringLiteral("081.000.01-1");
const QString B = QStringLiteral("082.000.02-2");

// The dialog with a recording runner: "kind registration reference detailed".
struct Dialogo {
    // The dialog is declared before the helper that refers to it, so it is built first and
    // destroyed last.
    TF_Espelho f;
    JanelaTeste j{f};
    // One string per call of the runner, in call order, so that a comparison checks both which
    // documents were printed and in what sequence.
    QStringList chamadas;
    int sessoes = 0;
    Dialogo() {
        // This takes the place of the routine that prints one document. Both lambdas capture this,
        // so a Dialogo must stay where it was built and not be copied or moved.
        f.imprimeDocumento = [this](Impressora&, Dataset& ds, int tipo, bool detalhado) {
            // The two kinds come from datasets with different registration columns: kind 1 has
            // CDINSCEST, the other NRINSCEST. DTREF is recorded as the dataset gives it, so the
            // same month reads 05/2010 for kind 1 and 201005 for kind 2.
            const QString insc =
                ds.field(tipo == 1 ? QStringLiteral("CDINSCEST") : QStringLiteral("NRINSCEST")).asString();
            // The placeholders are filled from the lowest number up, and the middle call fills two
            // at once. A detailed DS of A for May 2010 becomes "2 081.000.01-1 201005 D".
            chamadas << QStringLiteral("%1 %2 %3 %4")
                            .arg(tipo)
                            .arg(insc, ds.field(QStringLiteral("DTREF")).asString())
                            .arg(detalhado ? QStringLiteral("D") : QStringLiteral("R"));
        };
        // The session writes to memory, so pressing OK needs neither a printer nor a file.
        // Counting the sessions shows whether several documents shared one.
        f.criaSessao = [this] {
            ++sessoes;
            return std::make_unique<SessaoImpressao>(std::make_unique<DestinoMemoria>());
        };
    }
    // Gives the text of the rows in display order, selected or not.
    QStringList linhasDoc() const {
        QStringList r;
        for (int i = 0; i < f.lb_Doc->count(); ++i)
            r << f.lb_Doc->item(i)->text();
        return r;
    }
};
} // namespace

// Qt Test runs each private slot on its own, with init before it and cleanup after it, and does
// the same for each row of a data-driven test. A test usually adds its documents first, then shows
// the dialog, acts on its widgets and compares what the runner and the message script recorded.
// The documents go in before the dialog is shown because the lists are checked straight after
// that.
class TestJanelaEspelho : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void modos();
    void estadoInicial();
    void referenciaMes_data();
    void referenciaMes();
    void saiDeRefDocInvalida();
    void linhasDaLista();
    void titulosSobreSuasColunas_data();
    void titulosSobreSuasColunas();
    void semRegimesListaVazia();
    void porMesLimpaSelecao();
    void okPorMes();
    void okPorContribuinte();
    void okDocumentos();
    void impressoraCancelada();
    void impressoraEscolheArquivo();

private:
    // Rebuilt for each test, so documents added by one test do not reach the next.
    std::unique_ptr<AmbienteTeste> m_env;
};

void TestJanelaEspelho::init() {
    m_env = std::make_unique<AmbienteTeste>();
    m_env->adicionaContribuinte(A, QStringLiteral("ALFA LTDA"));
    m_env->adicionaContribuinte(B, QStringLiteral("BETA LTDA"));
    // A fixed clock keeps the results independent of the day the test runs. It holds for the whole
    // process until cleanup restores it.
    Relogio::fixa(QDateTime(QDate(2011, 3, 4), QTime(10, 0)));
    // The configuration is shared by the whole process. Without this reset, a file or paper chosen
    // in one test would still be set in the next.
    ConfiguracaoImpressao::atual() = ConfiguracaoImpressao();
}

// Qt Test calls this even after a failed check, which merely returns from the test function, so
// the clock is restored in that case too.
void TestJanelaEspelho::cleanup() {
    m_env.reset();
    Relogio::restaura();
}

void TestJanelaEspelho::modos() {
    TF_Espelho f;
    // The detailed mode is set first so that the second half proves the switch back, of the title
    // as well as the flag.
    f.DefineModoDetalhado();
    QVERIFY(f.EspelhoDetalhado());
    QCOMPARE(f.windowTitle(), QStringLiteral("Parâmetros para Emissão de Espelho Detalhado das Declarações"));
    f.DefineModoResumido();
    QVERIFY(!f.EspelhoDetalhado());
    QCOMPARE(f.windowTitle(), QStringLiteral("Parâmetros para Emissão de Espelho das Declarações"));
}

void TestJanelaEspelho::estadoInicial() {
    Dialogo d;
    QVERIFY(d.j.mostra());
    QVERIFY(d.f.cbx_Estimativa->isChecked());
    QVERIFY(d.f.cbx_Normal->isChecked());
    QVERIFY(!d.f.cbx_Rural->isChecked());
    // A widget reports itself visible only once its window is shown, so this check says something
    // about the check box only because it comes after mostra().
    QVERIFY(!d.f.cbx_Rural->isVisible());
    QVERIFY(d.f.rb_Periodo->isChecked());
    // An empty field still holds its mask: two blanks, the slash and four blanks. The tests type
    // this same text to clear a field.
    QCOMPARE(d.f.me_MMAARef->textoMascara(), QStringLiteral("  /    "));
    QCOMPARE(d.f.lb_Contr->count(), 2);
    QCOMPARE(d.f.lb_Contr->item(0)->text(), A + QStringLiteral("  ALFA LTDA"));
    QCOMPARE(d.f.config->text(), QStringLiteral("Impressora"));
    QCOMPARE(d.f.CancelBtn->text(), QStringLiteral("Cancelar"));
}

// An empty mensagem marks a row that must print, and campo is then the text the field must end up
// with. In the other rows campo is not looked at.
void TestJanelaEspelho::referenciaMes_data() {
    QTest::addColumn<QString>("digitado");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("campo");
    // A one-digit month and a two-digit year, each padded with blanks to fill the mask, are
    // completed to 05/2010 before the search.
    QTest::newRow("5/10") << QStringLiteral("5 /10  ") << QString() << QStringLiteral("05/2010");
    QTest::newRow("13/2010") << QStringLiteral("13/2010") << QStringLiteral("Referência Invalida")
                             << QString();
    QTest::newRow("00/2010") << QStringLiteral("00/2010") << QStringLiteral("Referência Invalida")
                             << QString();
    QTest::newRow("01/1989") << QStringLiteral("01/1989") << QStringLiteral("Referência Invalida")
                             << QString();
    QTest::newRow("vazio") << QStringLiteral("  /    ") << QStringLiteral("Referência Invalida") << QString();
    // A three-digit year is not refused as a reference. It goes on to the search, finds no
    // document, and so ends with a different message from the rows above.
    QTest::newRow("ano 205") << QStringLiteral("05/205 ")
                             << QStringLiteral("Nenhum documento selecionado para Impressão") << QString();
}

void TestJanelaEspelho::referenciaMes() {
    QFETCH(QString, digitado);
    QFETCH(QString, mensagem);
    QFETCH(QString, campo);
    // The one document in the database matches the only valid row, so that row must give exactly
    // one call.
    m_env->adicionaDocumento(A, QStringLiteral("05/2010"));
    RoteiroInstalado roteiro;
    Dialogo d;
    QVERIFY(d.j.mostra());
    d.f.me_MMAARef->defineTextoMascara(digitado);
    QVERIFY(d.j.clica(QStringLiteral("OKBtn")));
    if (mensagem.isEmpty()) {
        QCOMPARE(d.f.me_MMAARef->textoMascara(), campo);
        // The dialog was given no mode, and the expected R shows that it starts in the summary
        // one.
        QCOMPARE(d.chamadas, QStringList{QStringLiteral("1 %1 05/2010 R").arg(A)});
        QCOMPARE(roteiro->ultimo(), QStringLiteral("Espelho(s) Impresso(s) corretamente!"));
        QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Atenção"));
        QCOMPARE(roteiro->exibidas().last().icone, Mensagens::Icone::Informacao);
        QCOMPARE(d.f.result(), int(QDialog::Accepted));
    } else {
        // A refused reference must print nothing and leave the dialog open for another try.
        QCOMPARE(roteiro->ultimo(), mensagem);
        QVERIFY(d.chamadas.isEmpty());
        QVERIFY(d.f.isVisible());
    }
}

void TestJanelaEspelho::saiDeRefDocInvalida() {
    m_env->adicionaDocumento(A, QStringLiteral("05/2010"));
    RoteiroInstalado roteiro;
    Dialogo d;
    QVERIFY(d.j.mostra());
    const QStringList antes = d.linhasDoc();
    QCOMPARE(antes.size(), 1);
    // Setting the text is enough to trigger the check; no button is pressed. The filter refuses
    // month 13 and the list keeps its earlier rows.
    d.f.me_RefDoc->defineTextoMascara(QStringLiteral("13/2010"));
    // The accent matters: this field's message is spelled "Inválida", while the month field's in
    // referenciaMes is "Invalida", and the comparison is exact.
    QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Referência Inválida")});
    QCOMPARE(d.linhasDoc(), antes);
    // A valid month filters the list; clearing the field lists everything again.
    d.f.me_RefDoc->defineTextoMascara(QStringLiteral("04/2010"));
    QVERIFY(d.linhasDoc().isEmpty());
    d.f.me_RefDoc->defineTextoMascara(QStringLiteral("  /    "));
    QCOMPARE(d.linhasDoc(), antes);
}

void TestJanelaEspelho::linhasDaLista() {
    // The last argument selects the wording of the line: 0 and 2 give an original, 1 and 3 a
    // "Ret.", and from 2 on it is "fora do prazo". With c = 2 the document is 03/2010 and reads
    // "Orig. fora do prazo".
    for (int c = 0; c <= 3; ++c)
        m_env->adicionaDocumento(A, QStringLiteral("0%1/2010").arg(c + 1), 0, c);
    // A document with the value 5 must not be listed: seven documents are inserted here and six
    // lines are expected.
    m_env->adicionaDocumento(A, QStringLiteral("06/2010"), 0, 5);
    m_env->adicionaDocumento(B, QStringLiteral("01/2010"), 1, 1);
    // The DS stores its month as 201002 but is listed as 02/2010, after the other lines.
    m_env->insere(QStringLiteral("DIASIMPL"), {{"NRINSCEST", B}, {"DTREF", "201002"}, {"STORIGINAL", "1"}});
    Dialogo d;
    QVERIFY(d.j.mostra());
    // Trailing blanks count. "Ret. no prazo " ends in a blank for the DIA lines but not for the DS
    // line.
    QCOMPARE(d.linhasDoc(),
             (QStringList{A + QStringLiteral("  01/2010  KOVA - Reg. Norm. Orig. no prazo"),
                          A + QStringLiteral("  02/2010  KOVA - Reg. Norm. Ret. no prazo "),
                          A + QStringLiteral("  03/2010  KOVA - Reg. Norm. Orig. fora do prazo"),
                          A + QStringLiteral("  04/2010  KOVA - Reg. Norm. Ret. fora do prazo"),
                          B + QStringLiteral("  01/2010  KOVA - Reg. Est. Ret. no prazo "),
                          B + QStringLiteral("  02/2010  KOVA - Reg. Est. Ret. no prazo")}));
    // A row carries its document as item data, so the code that uses a selection need not take the
    // row's text apart. The sixth row is the DS, with Tipo 2 and the reference already in MM/AAAA
    // form.
    const auto ds = d.f.lb_Doc->item(5)->data(Qt::UserRole).value<TDocumentoEspelho>();
    QCOMPARE(ds.Inscricao, B);
    QCOMPARE(ds.Referencia, QStringLiteral("02/2010"));
    QCOMPARE(ds.Tipo, 2);
    QCOMPARE(d.f.DocumentosEspelho().size(), size_t(6));
}

// Each title of a list stands over the first character of its column, and ends
// before the next column starts.
void TestJanelaEspelho::titulosSobreSuasColunas_data() {
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QStringList>("titulos");
    // The text whose first occurrence in the first row marks where a column starts, in the same
    // order as the titles.
    QTest::addColumn<QStringList>("inicios");
    QTest::newRow("documentos") << QStringLiteral("lb_Doc")
                                << QStringList{QStringLiteral("Insc. Estadual"), QStringLiteral("Mês Ref."),
                                               QStringLiteral("Tipo")}
                                << QStringList{A, QStringLiteral("03/2010"), QStringLiteral("KOVA")};
    QTest::newRow("contribuintes") << QStringLiteral("lb_Contr")
                                   << QStringList{QStringLiteral("Insc. Estadual"),
                                                  QStringLiteral("Razão Social")}
                                   << QStringList{A, QStringLiteral("ALFA")};
}

void TestJanelaEspelho::titulosSobreSuasColunas() {
    QFETCH(QString, lista);
    QFETCH(QStringList, titulos);
    QFETCH(QStringList, inicios);
    // Both lists need a first row to measure, and this document supplies the one in lb_Doc.
    m_env->adicionaDocumento(A, QStringLiteral("03/2010"), 0, 0);
    Dialogo d;
    QVERIFY(d.j.mostra());
    auto* l = d.f.findChild<QListWidget*>(lista);
    QVERIFY(l);
    QListWidgetItem* item = l->item(0);
    QVERIFY(item);
    const QString texto = item->text();
    const QFontMetrics fm(l->font());
    // Qt's common style draws an item's text this far in from the item's edge, so the margin has
    // to be added to the item's left side.
    const int margem = l->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, l) + 1;
    // Lists and labels sit in different parents. Mapping to the dialog's coordinates makes their
    // positions comparable.
    const int x0 = l->viewport()->mapTo(&d.f, l->visualItemRect(item).topLeft()).x() + margem;
    QList<QLabel*> rotulos;
    for (const QString& t : titulos) {
        QLabel* achado = nullptr;
        // "Insc. Estadual" is a title of both lists, so the text alone does not identify a label.
        // Among the visible labels with that text above the list, the lowest one, nearest to the
        // list, is taken.
        for (QLabel* r : d.f.findChildren<QLabel*>())
            if (r->text() == t && r->isVisible() &&
                r->mapTo(&d.f, QPoint(0, 0)).y() < l->mapTo(&d.f, QPoint(0, 0)).y() &&
                (!achado || r->mapTo(&d.f, QPoint(0, 0)).y() > achado->mapTo(&d.f, QPoint(0, 0)).y()))
                achado = r;
        QVERIFY2(achado, qPrintable(t));
        rotulos << achado;
    }
    for (int k = 0; k < titulos.size(); ++k) {
        // In "081.000.01-1  03/2010  KOVA" the columns start at characters 0, 14 and 23.
        const int coluna = int(texto.indexOf(inicios[k]));
        QVERIFY(coluna >= 0);
        // The width of the text before the column is measured in the list's own font, so the
        // result also holds for a proportional font.
        const int x = x0 + fm.horizontalAdvance(texto.left(coluna));
        const QRect r(rotulos[k]->mapTo(&d.f, QPoint(0, 0)), rotulos[k]->size());
        const int margemTexto = rotulos[k]->contentsRect().left();
        // One pixel is allowed for rounding.
        QVERIFY2(
            qAbs(r.left() + margemTexto - x) <= 1,
            qPrintable(QStringLiteral("%1 at %2, its column at %3").arg(titulos[k]).arg(r.left()).arg(x)));
        if (k + 1 < titulos.size()) {
            const int proxima = x0 + fm.horizontalAdvance(texto.left(texto.indexOf(inicios[k + 1])));
            // The width of the title's text is used, not that of the label, which may be wider
            // than what it draws. The last title has no next column to run into.
            QVERIFY2(r.left() + rotulos[k]->fontMetrics().horizontalAdvance(titulos[k]) < proxima,
                     qPrintable(titulos[k]));
        }
        // Right above its list.
        QVERIFY(l->mapTo(&d.f, QPoint(0, 0)).y() - (r.bottom() + 1) < 10);
    }
}

void TestJanelaEspelho::semRegimesListaVazia() {
    m_env->adicionaDocumento(A, QStringLiteral("05/2010"));
    RoteiroInstalado roteiro;
    Dialogo d;
    QVERIFY(d.j.mostra());
    // Both boxes start checked, so these clicks clear them and no regime is left to list.
    QVERIFY(d.j.clica(QStringLiteral("cbx_Normal")));
    QVERIFY(d.j.clica(QStringLiteral("cbx_Estimativa")));
    QVERIFY(d.linhasDoc().isEmpty());
    // The month is valid and has a document, so the message can only come from the cleared
    // regimes.
    d.f.me_MMAARef->defineTextoMascara(QStringLiteral("05/2010"));
    QVERIFY(d.j.clica(QStringLiteral("OKBtn")));
    QCOMPARE(roteiro->ultimo(), QStringLiteral("Nenhum documento selecionado para Impressão"));
}

void TestJanelaEspelho::porMesLimpaSelecao() {
    m_env->adicionaDocumento(A, QStringLiteral("05/2010"));
    Dialogo d;
    QVERIFY(d.j.mostra());
    // The dialog opens with rb_Periodo checked. Another mode has to be chosen first for the later
    // click to be a change of mode.
    QVERIFY(d.j.clica(QStringLiteral("rb_Doc")));
    d.f.lb_Doc->item(0)->setSelected(true);
    // A row is selected in the other list as well, to show that going back to the month mode
    // clears both.
    d.f.lb_Contr->item(1)->setSelected(true);
    QVERIFY(d.j.clica(QStringLiteral("rb_Periodo")));
    QVERIFY(d.f.lb_Doc->selectedItems().isEmpty());
    QVERIFY(d.f.lb_Contr->selectedItems().isEmpty());
}

void TestJanelaEspelho::okPorMes() {
    // B is inserted before A, yet A must be printed first: the order comes from the registration,
    // not from insertion.
    m_env->adicionaDocumento(B, QStringLiteral("05/2010"), 1);
    m_env->adicionaDocumento(A, QStringLiteral("05/2010"), 0);
    // Another month of the same taxpayer, which must stay out of the calls.
    m_env->adicionaDocumento(A, QStringLiteral("06/2010"), 0);
    m_env->insere(QStringLiteral("DIASIMPL"), {{"NRINSCEST", A}, {"DTREF", "201005"}, {"STORIGINAL", "0"}});
    RoteiroInstalado roteiro;
    Dialogo d;
    d.f.DefineModoDetalhado();
    QVERIFY(d.j.mostra());
    d.f.me_MMAARef->defineTextoMascara(QStringLiteral("05/2010"));
    QVERIFY(d.j.clica(QStringLiteral("OKBtn")));
    QCOMPARE(d.chamadas,
             (QStringList{QStringLiteral("1 %1 05/2010 D").arg(A), QStringLiteral("1 %1 05/2010 D").arg(B),
                          QStringLiteral("2 %1 201005 D").arg(A)}));
    // The three documents, DIA and DS together, share one session.
    QCOMPARE(d.sessoes, 1);
}

// The calls are grouped by taxpayer: the DIA documents of A, then the DS of A, and only then the
// document of B.
void TestJanelaEspelho::okPorContribuinte() {
    m_env->adicionaDocumento(A, QStringLiteral("02/2010"));
    m_env->adicionaDocumento(A, QStringLiteral("01/2011"));
    m_env->adicionaDocumento(B, QStringLiteral("01/2010"));
    m_env->insere(QStringLiteral("DIASIMPL"), {{"NRINSCEST", A}, {"DTREF", "201003"}, {"STORIGINAL", "0"}});
    RoteiroInstalado roteiro;
    Dialogo d;
    QVERIFY(d.j.mostra());
    QVERIFY(d.j.clica(QStringLiteral("rb_Contr")));
    d.f.lb_Contr->item(0)->setSelected(true);
    d.f.lb_Contr->item(1)->setSelected(true);
    QVERIFY(d.j.clica(QStringLiteral("OKBtn")));
    // January of every year before February: the reference is compared as MM/AAAA.
    QCOMPARE(d.chamadas,
             (QStringList{QStringLiteral("1 %1 01/2011 R").arg(A), QStringLiteral("1 %1 02/2010 R").arg(A),
                          QStringLiteral("2 %1 201003 R").arg(A), QStringLiteral("1 %1 01/2010 R").arg(B)}));
    QCOMPARE(d.sessoes, 1);
}

void TestJanelaEspelho::okDocumentos() {
    m_env->adicionaDocumento(A, QStringLiteral("02/2010"));
    m_env->adicionaDocumento(B, QStringLiteral("01/2010"));
    m_env->insere(QStringLiteral("DIASIMPL"), {{"NRINSCEST", A}, {"DTREF", "201003"}, {"STORIGINAL", "0"}});
    RoteiroInstalado roteiro;
    Dialogo d;
    QVERIFY(d.j.mostra());
    QVERIFY(d.j.clica(QStringLiteral("rb_Doc")));
    // Lines: A 02/2010, B 01/2010, then the DS of A.
    d.f.lb_Doc->item(2)->setSelected(true);
    // The rows are selected from the bottom up, yet the calls must follow the order of the list.
    // The unselected first row is not printed.
    d.f.lb_Doc->item(1)->setSelected(true);
    QVERIFY(d.j.clica(QStringLiteral("OKBtn")));
    QCOMPARE(d.chamadas,
             (QStringList{QStringLiteral("1 %1 01/2010 R").arg(B), QStringLiteral("2 %1 201003 R").arg(A)}));
}

void TestJanelaEspelho::impressoraCancelada() {
    RoteiroInstalado roteiro;
    QTemporaryDir pasta;
    ConfiguracaoImpressao::atual().ultimoPdf = pasta.filePath(QStringLiteral("anterior.pdf"));
    QString oferecido;
    // The hook answers a modal dialog in the user's place, and the value it returns stands for the
    // button pressed.
    GanchoModalTeste gancho([&](QDialog& dlg) {
        // Casting to a reference throws if some other kind of dialog comes up, so a wrong dialog
        // cannot pass unnoticed.
        QPrinter* p = dynamic_cast<QPrintDialog&>(dlg).printer();
        oferecido = p->outputFileName();
        // The printer is changed before the dialog is rejected, so the checks below prove that the
        // change is dropped.
        p->setOutputFileName(pasta.filePath(QStringLiteral("outro.pdf")));
        return int(QDialog::Rejected);
    });
    Dialogo d;
    QVERIFY(d.j.mostra());
    QVERIFY(d.j.clica(QStringLiteral("config")));
    QCOMPARE(gancho.classes, QStringList{QStringLiteral("QPrintDialog")});
    // The set-up offers the last file; giving it up changes nothing.
    QCOMPARE(oferecido, pasta.filePath(QStringLiteral("anterior.pdf")));
    const ConfiguracaoImpressao& c = ConfiguracaoImpressao::atual();
    QCOMPARE(c.destino, ConfiguracaoImpressao::Destino::Pdf);
    QVERIFY(c.arquivoEscolhido.isEmpty());
    QCOMPARE(c.ultimoPdf, pasta.filePath(QStringLiteral("anterior.pdf")));
    QVERIFY(roteiro->textos().isEmpty());
    QVERIFY(d.f.isVisible());
}

void TestJanelaEspelho::impressoraEscolheArquivo() {
    m_env->adicionaDocumento(A, QStringLiteral("05/2010"));
    RoteiroInstalado roteiro;
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("escolhido.pdf"));
    QStringList oferecidos;
    // The set-up prints to a file; a save dialog, if one were shown, is given up.
    GanchoModalTeste gancho([&](QDialog& dlg) {
        // Two kinds of dialog may arrive here, so this cast is to a pointer, which is null for the
        // save dialog.
        if (auto* impressao = dynamic_cast<QPrintDialog*>(&dlg)) {
            impressao->printer()->setOutputFileName(arquivo);
            impressao->printer()->setPageSize(QPageSize(QPageSize::Letter));
            return int(QDialog::Accepted);
        }
        // value(0) gives an empty string when nothing is selected, where indexing would go out of
        // range.
        oferecidos << dynamic_cast<QFileDialog&>(dlg).selectedFiles().value(0);
        return int(QDialog::Rejected);
    });
    // Each document is one job with its registration on the page.
    auto desenha = [](Impressora& imp, Dataset& ds, int, bool) {
        imp.defineTitulo(QStringLiteral("KOVA - DIA - Espelho"));
        imp.iniciaDocumento();
        imp.canvas().escreveTexto(100, 100, ds.field(QStringLiteral("CDINSCEST")).asString());
        imp.encerraDocumento();
    };
    // The configuration is read when a session is created, not when this function is assigned, so
    // a session opened by OK sees the file chosen in the set-up.
    auto sessaoReal = [] { return std::make_unique<SessaoImpressao>(ConfiguracaoImpressao::atual()); };
    {
        // The inner block destroys this dialog before the second one is built, while the hook and
        // the message script live on across both.
        Dialogo d;
        d.f.imprimeDocumento = desenha;
        d.f.criaSessao = sessaoReal;
        QVERIFY(d.j.mostra());
        QVERIFY(d.j.clica(QStringLiteral("config")));
        // The set-up prints nothing.
        QCOMPARE(gancho.classes, QStringList{QStringLiteral("QPrintDialog")});
        QVERIFY(roteiro->textos().isEmpty());
        // Accepting the set-up records the choice but must not create the file yet.
        QVERIFY(!QFile::exists(arquivo));
        const ConfiguracaoImpressao& c = ConfiguracaoImpressao::atual();
        QCOMPARE(c.destino, ConfiguracaoImpressao::Destino::Pdf);
        QCOMPARE(c.arquivoEscolhido, arquivo);
        QCOMPARE(c.papel, QPageSize::Letter);

        // OK writes there without asking for a file again.
        d.f.me_MMAARef->defineTextoMascara(QStringLiteral("05/2010"));
        QVERIFY(d.j.clica(QStringLiteral("OKBtn")));
        // The list still holds just the set-up dialog, so OK opened no save dialog.
        QCOMPARE(gancho.classes, QStringList{QStringLiteral("QPrintDialog")});
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Espelho(s) Impresso(s) corretamente!")});
        QFile escrito(arquivo);
        QVERIFY(escrito.open(QIODevice::ReadOnly));
        // A PDF file begins with these five bytes, so the file has real content once the click
        // returns.
        QVERIFY(escrito.read(5) == "%PDF-");
    }
    // The choice served that command only: the next one asks, offering the same file,
    // so what was written is never replaced unseen.
    roteiro->limpa();
    // A new dialog over the same configuration, which is not reset in between, so the file offered
    // next must come from what the first run left there.
    Dialogo d;
    d.f.imprimeDocumento = desenha;
    d.f.criaSessao = sessaoReal;
    QVERIFY(d.j.mostra());
    d.f.me_MMAARef->defineTextoMascara(QStringLiteral("05/2010"));
    QVERIFY(d.j.clica(QStringLiteral("OKBtn")));
    // The hook keeps its list across both dialogs: the first entry is from the earlier set-up, the
    // second from this OK.
    QCOMPARE(gancho.classes, (QStringList{QStringLiteral("QPrintDialog"), QStringLiteral("QFileDialog")}));
    QCOMPARE(oferecidos, QStringList{arquivo});
    // Giving up the save dialog is not an error: no message appears and the dialog stays open.
    QVERIFY(roteiro->textos().isEmpty());
    QVERIFY(d.f.isVisible());
}

// The macro supplies main() with the application object that widgets need. The .moc include after
// it is required because a class with Q_OBJECT is declared in a .cpp file.
QTEST_MAIN(TestJanelaEspelho)
#include "test_janela_espelho.moc"
