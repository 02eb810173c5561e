// The main window with a document open in the editor: panels, document commands,
// "Eliminar" and "Verificar Pendências...".
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Configuracao.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "DialogoRealTeste.h"
#include "DocumentoPendTeste.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "Mensagens.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UDMDia_MRESC.h"
#include "UDia.h"
#include "UGerar.h"
#include "UMRESCEstabelecimentos.h"
#include "UMRESCLiminares.h"
#include "UNovoDoc.h"
#include "UPend.h"
#include "UPrincip.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

namespace {
// Defaults for the tests here. The two tests that need another month, 03/2007 for the page sizes
// and 01/2008 for the coffee lines, overwrite the reference and keep this registration.
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("05/2010");

// Builds by hand the result the opening dialog would give, so a test can reach the editor without
// that dialog. It is returned by value: a test that needs another reference or other sections
// changes its own copy before calling abreNoEditor(), and the stored document must use the same
// registration and reference.
ResultadoAbrirDocumento documento(int forma = 0) {
    ResultadoAbrirDocumento r;
    r.ResultadoAbertura = 1;
    r.Inscricao = Insc;
    r.RazaoSocial = QStringLiteral("EMPRESA TESTE LTDA");
    r.Referencia = Ref;
    r.SecoesEspeciais = QStringLiteral("G");
    r.FormaApresentacao = forma;
    return r;
}

// True when the button and the three menu actions are all enabled. A false result can mean that
// just one of them is off, so it does not prove that they are disabled; the closing tests ask
// single items for that.
bool itensDocumentoHabilitados(const TF_Princip& janela) {
    bool todos = janela.SB_Verifica->isEnabled();
    for (const char* nome : {"Eliminar1", "Fechar1", "VerificarPendencias1"})
        todos = todos && janela.acao(QString::fromLatin1(nome))->isEnabled();
    return todos;
}
} // namespace

class TestDocumentoPrincipal : public QObject {
    Q_OBJECT

    // Opens the document as "Abrir..." hands it over once the set-up is confirmed.
    static void abre(TF_Princip& janela, int forma = 0) {
        janela.mostraDocumento(Insc, QStringLiteral("EMPRESA TESTE LTDA"));
        janela.abreNoEditor(documento(forma));
    }

private slots:
    // Qt Test calls init() before each test function and each data row, so a setting changed in
    // the global configuration by one test does not reach the next.
    void init() { Configuracao = TConfiguracao(); }

    // Opens a late document, checks what the window shows, then closes it from the menu and checks
    // that the same labels, actions and globals are empty, disabled or null again.
    void abrirMostraODocumentoEFecharFecha() {
        AmbienteTeste amb;
        insereReferenciasAbertura(amb.db(), Ref);
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        // The 3 here is the same form given to abre() below, so the stored document and the
        // opening result agree.
        amb.adicionaDocumento(Insc, Ref, 0, 3);
        // A late document: the date is confirmed before its fine is worked out.
        const RelogioFixo relogio(QDate(2010, 6, 1));
        // The rate is filed under year and month of the fixed clock, not of the document: 1 June
        // 2010 gives 201006, while the reference is 05/2010.
        insereLinhaTeste(
            amb.db(), QStringLiteral("UFIR"),
            {{QStringLiteral("AAMMREF"), QStringLiteral("201006")}, {QStringLiteral("VLUFIR"), 2.0}});
        // Accepts every dialog that comes up, the confirmation of the date among them. It must
        // exist before the window is shown, or a dialog would wait for a user.
        GanchoModalTeste modal([](QDialog&) { return int(QDialog::Accepted); });
        TF_Princip janela;
        janela.show();
        abre(janela, 3);
        QVERIFY(ExisteDocumentoAberto());
        QCOMPARE(janela.centralWidget(), F_Dia);
        QCOMPARE(F_Dia->TipoAbertura, 0);
        QCOMPARE(janela.P_DTRef->text(), Ref);
        // The space at the end belongs to the text the window shows; the comparison is exact and
        // fails without it.
        QCOMPARE(janela.P_Forma->text(), QStringLiteral("RET. FORA DO PRAZO "));
        QVERIFY(itensDocumentoHabilitados(janela));

        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Fechar1")));
        QVERIFY(!F_Dia);
        QVERIFY(!DMDia);
        QVERIFY(!janela.centralWidget());
        QVERIFY(janela.InscEst->text().isEmpty());
        QVERIFY(janela.P_DTRef->text().isEmpty());
        QVERIFY(janela.P_Forma->text().isEmpty());
        QVERIFY(!janela.acao(QStringLiteral("Fechar1"))->isEnabled());
        QVERIFY(!janela.SB_Verifica->isEnabled());
        // The script keeps each message shown, so an empty list proves that neither opening nor
        // closing raised one.
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // The window keeps the size it opens at: no page of the document raises its
    // minimum above that size (a page that needs more room scrolls inside the
    // window), and after every page was seen it can still be made that size.
    void paginasNaoAumentamAJanela() {
        const QString ref = QStringLiteral("03/2007");
        AmbienteTeste amb;
        insereReferenciasAbertura(amb.db(), ref);
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        // A fixed day just after the reference month keeps the result independent of the day the
        // test runs.
        const RelogioFixo relogio(QDate(2007, 4, 2));
        amb.adicionaContribuinte(Insc, QStringLiteral("EMPRESA TESTE LTDA"),
                                 {{QStringLiteral("TPMRESC"), QStringLiteral("T")}});
        amb.adicionaDocumento(Insc, ref);
        // The names have accents and are UTF-8 in this source, so they need fromUtf8(); read as
        // Latin-1, "São" would turn into four wrong characters. The codes are plain ASCII and read
        // the same either way.
        for (const auto& [sigla, nome] : {std::pair{"OV", "Ostrevia"}, std::pair{"RN", "Rio Grande do Norte"},
                                          std::pair{"SP", "São Paulo"}})
            amb.insere(QStringLiteral("ESTADOS"), {{QStringLiteral("SGLOCAL"), QString::fromLatin1(sigla)},
                                                   {QStringLiteral("DSLOCAL"), QString::fromUtf8(nome)}});
        GanchoModalTeste modal; // the news window, closed as it opens
        TF_Princip janela;
        janela.show();
        // Sizes are compared from here on, so the window has to be on screen first: before that,
        // its layouts may not have been applied.
        QVERIFY(QTest::qWaitForWindowExposed(&janela));
        const QSize abertura(900, 640);
        QCOMPARE(janela.size(), abertura);
        ResultadoAbrirDocumento r = documento();
        r.Referencia = ref;
        // Seven sections instead of the "G" of documento(), so that the loop below measures the
        // pages of a document with many special sections.
        r.SecoesEspeciais = QStringLiteral("ABCDEGH");
        janela.mostraDocumento(r.Inscricao, r.RazaoSocial);
        janela.abreNoEditor(r);
        QVERIFY(ExisteDocumentoAberto());

        // The layouts settle: a page shown for the first time asks for its room.
        const auto assenta = [] {
            // A new minimum climbs from a page to its parents through further LayoutRequest
            // events, and handling one can post another. One round could measure a half-settled
            // window, so the events are delivered three times.
            for (int vez = 0; vez < 3; ++vez) {
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QApplication::processEvents();
            }
        };
        auto* area = F_Dia->findChild<QScrollArea*>(QStringLiteral("sb_Paginas"));
        QVERIFY(area);
        // Measures the page in front. A failed QVERIFY2 normally returns from this lambda and not
        // from the test, so the loop goes on to the other pages and one run can report several of
        // them; the page name in the message tells them apart.
        const auto confere = [&](const QString& pagina) {
            assenta();
            // Both the set minimum and the one the layout asks for can keep the window large, so
            // the greater of each dimension counts: 800×500 and 700×600 give 800×600, which still
            // fits in 900×640.
            const QSize minimo = janela.minimumSize().expandedTo(janela.minimumSizeHint());
            QVERIFY2(minimo.width() <= abertura.width() && minimo.height() <= abertura.height() &&
                         janela.size() == abertura,
                     qPrintable(QStringLiteral("%1: mínimo %2×%3, janela %4×%5")
                                    .arg(pagina)
                                    .arg(minimo.width())
                                    .arg(minimo.height())
                                    .arg(janela.width())
                                    .arg(janela.height())));
            // The page keeps the room it needs, and what the window cannot show of it
            // scrolls into view: it is never squeezed below that room.
            QWidget* p = F_Dia->pc->currentWidget();
            const QSize precisa = p->minimumSizeHint();
            const QSize vista = area->viewport()->size();
            // The maximum of a scroll bar is how far the page can move, so the visible part plus
            // that maximum is what a user can reach. A page 1000 wide in a view of 700 needs a
            // maximum of at least 300.
            const QSize alcance(area->horizontalScrollBar()->maximum(), area->verticalScrollBar()->maximum());
            QVERIFY2(p->width() >= precisa.width() && p->height() >= precisa.height() &&
                         vista.width() + alcance.width() >= p->width() &&
                         vista.height() + alcance.height() >= p->height(),
                     qPrintable(QStringLiteral("%1: precisa de %2×%3, tem %4×%5, mostra %6×%7 e rola %8×%9")
                                    .arg(pagina)
                                    .arg(precisa.width())
                                    .arg(precisa.height())
                                    .arg(p->width())
                                    .arg(p->height())
                                    .arg(vista.width())
                                    .arg(vista.height())
                                    .arg(alcance.width())
                                    .arg(alcance.height())));
        };
        // Goes through the page numbers in order, using the same call as the navigation, so that
        // each page is really shown and its layout becomes active before it is measured.
        for (int pagina = TF_Dia::pgQuadroA; pagina < TF_Dia::QuantidadePaginas; ++pagina) {
            F_Dia->MostraPaginaNavegacao(pagina);
            const QString nome = F_Dia->pc->currentWidget()->objectName();
            confere(nome);
            // The coffee page has tabs of its own. The summary is measured separately while it is
            // in front, and the movement tab is put back so the page is left as it was found.
            if (pagina == TF_Dia::pgCafe) {
                F_Dia->pcCafe->setCurrentWidget(F_Dia->tabCafeResumo);
                confere(nome + QStringLiteral(", resumo"));
                F_Dia->pcCafe->setCurrentWidget(F_Dia->tabCafeMovimento);
            }
        }
        // resize() cannot go below the minimum of the window, so the size matches here just when
        // no visited page left a larger minimum behind.
        janela.resize(abertura);
        assenta();
        QCOMPARE(janela.size(), abertura);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // Runs the command twice on the same document, first answering No and then Yes. The first half
    // proves that a refusal leaves the editor and the stored row alone.
    void eliminarPerguntaAntes() {
        AmbienteTeste amb;
        insereReferenciasAbertura(amb.db(), Ref);
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        amb.adicionaDocumento(Insc, Ref);
        // This line and the INFESP row give the deletion something to remove outside the header;
        // without them the counts of zero at the end would prove nothing.
        amb.adicionaLinha(Insc, QStringLiteral("05/2010"), QStringLiteral("1100"), 5);
        amb.insere(QStringLiteral("INFESP"),
                   {{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), Ref}});
        TF_Princip janela;
        abre(janela);
        // The answer has to be queued before the action is triggered, because the question is
        // asked and answered inside triggerAction().
        roteiro->responde(Mensagens::Resposta::Nao);
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Eliminar1")));
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Deseja Eliminar o KOVA Ativo?")});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Confirma?"));
        QVERIFY(roteiro->exibidas().first().pergunta);
        QVERIFY(ExisteDocumentoAberto());
        QCOMPARE(amb.conta(QStringLiteral("SITDIA")), 1);

        // Yes: nothing half-typed is written (the header would refuse it), and the
        // document's rows go.
        F_Dia->T_DIA->beforePost = [](Dataset&) { throw ErroRegra(QStringLiteral("Cabeçalho gravado.")); };
        // Values are changed in the header and in a line and not posted, and a further table is
        // opened, so the deletion meets unsaved work that it must drop. Any attempt to post the
        // header would run the rule above and show up as an error.
        F_Dia->T_DIA->field(QStringLiteral("VLDEBPER")).setValue(10.0);
        F_Dia->T_Dia2->field(QStringLiteral("VLCONTABIL")).setValue(99.0);
        DMDia->t_CredAcumulado->open();
        // Forgets the first question; otherwise textos() would hold it twice and the comparison
        // below would fail.
        roteiro->limpa();
        roteiro->responde(Mensagens::Resposta::Sim);
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Eliminar1")));
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Deseja Eliminar o KOVA Ativo?")});
        QVERIFY(!F_Dia);
        QVERIFY(!DMDia);
        // This flag is global and outlives the document, so it must be true again here: a false
        // left behind would carry over to the next document.
        QVERIFY(GravaAoFechar);
        QCOMPARE(amb.conta(QStringLiteral("SITDIA")), 0);
        QCOMPARE(amb.conta(QStringLiteral("SITDIA2")), 0);
        QCOMPARE(amb.conta(QStringLiteral("INFESP")), 0);
        QVERIFY(!janela.acao(QStringLiteral("Eliminar1"))->isEnabled());
    }

    // Leaves unsaved data in the line, the header and a further table, then checks inside the
    // validation that all of it was already stored, and afterwards that the datasets are back in
    // edit.
    void verificarGravaAntesEVoltaAEditar() {
        AmbienteTeste amb;
        insereReferenciasAbertura(amb.db(), Ref);
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        amb.adicionaDocumento(Insc, Ref);
        amb.adicionaLinha(Insc, Ref, QStringLiteral("5100"), 5);
        TF_Princip janela;
        abre(janela);
        // As the line rules do, a posted line writes its total into the header (watched
        // through the signal, so the datasets' own rules stay free).
        QObject::connect(F_Dia->T_Dia3, &Dataset::dataStateChanged, F_Dia, [](Dataset::State estado) {
            // The signal comes with every change of state; the return to Browse is the one that
            // follows a post. Acting on the others would copy a total that is still being typed.
            if (estado != Dataset::State::Browse) return;
            Dataset* cab = F_Dia->T_DIA;
            // The header may already be out of edit when the line is posted, and a field needs the
            // dataset in edit to take a value. This is what makes the order of saving matter: a
            // header stored before its lines would be changed again afterwards.
            if (!cab->isEditing()) cab->edit();
            cab->field(QStringLiteral("VLDEBPER"))
                .setValue(F_Dia->T_Dia3->field(QStringLiteral("VLCONTABIL")).asFloat());
        });
        F_Dia->T_Dia3->field(QStringLiteral("VLCONTABIL")).setValue(300.0);
        F_Dia->T_DIA->field(QStringLiteral("DSOUTROS04")).setValue(QStringLiteral("OUTROS"));
        Dataset* cred = DMDia->t_CredAcumulado;
        // Equal lower and upper bounds narrow the table to the rows of this document. The row
        // appended below is left in Insert, so that the command has to post it.
        cred->setRange({Insc, Ref}, {Insc, Ref});
        cred->open();
        cred->append();
        cred->field(QStringLiteral("NRINSCEST")).setValue(Insc);
        cred->field(QStringLiteral("DTREF")).setValue(Ref);
        cred->field(QStringLiteral("VLREINCORP")).setValue(4.0);

        QStringList verificados;
        // Takes the place of the real validation and runs at the moment the window would call it.
        // The call is noted before the checks, so the count stays right even when one of them
        // fails and returns early.
        janela.verificaPendencias = [&](const QString& i, const QString& r) {
            // The validation reads what is stored.
            verificados << i + QLatin1Char(' ') + r;
            // Read from the table, not from the dataset. The value 300 was typed in the line,
            // reached the header when the line was posted, and is stored just if the header was
            // saved after that.
            QCOMPARE(valorUnico(QStringLiteral("SELECT VLDEBPER FROM SITDIA")).toDouble(), 300.0);
            QCOMPARE(valorUnico(QStringLiteral("SELECT DSOUTROS04 FROM SITDIA")).toString(),
                     QStringLiteral("OUTROS"));
            QCOMPARE(valorUnico(QStringLiteral("SELECT VLREINCORP FROM DMCAS")).toDouble(), 4.0);
            QCOMPARE(F_Dia->T_DIA->state(), Dataset::State::Browse);
        };
        janela.SB_Verifica->click();
        QCOMPARE(verificados, QStringList{Insc + QLatin1Char(' ') + Ref});
        QCOMPARE(F_Dia->T_DIA->state(), Dataset::State::Edit);
        // The row was in Insert before the command. Edit shows that it was posted and reopened as
        // an existing row, not left pending or appended again.
        QCOMPARE(cred->state(), Dataset::State::Edit);
        QVERIFY(ExisteDocumentoAberto());
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // Here the validation is not replaced, so the command goes all the way to the window that
    // lists the pending items.
    void verificarMostraAsPendenciasDoDocumento() {
        AmbienteTeste amb;
        insereReferenciasAbertura(amb.db(), Ref);
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        amb.adicionaDocumento(Insc, Ref, 0, 0, QuadroCZerado());
        TF_Princip janela;
        abre(janela);
        QStringList linhas;
        // The starting values are the opposite of what is expected; if the window never opened,
        // the checks below would fail instead of passing by chance.
        bool cancelarVisivel = true;
        Dataset::State estado = Dataset::State::Inactive;
        GanchoModalTeste modal([&](QDialog& d) -> int {
            auto& f = static_cast<TF_Pend&>(d);
            linhas = f.mm_Erro->toPlainText().split(QLatin1Char('\n'));
            // isHidden() tells whether the button itself was hidden. isVisible() would also be
            // false while the dialog is not yet on screen, and so would prove nothing.
            cancelarVisivel = !f.cb_Cancel->isHidden();
            // The document is saved and out of edit while the list is shown.
            estado = F_Dia->T_DIA->state();
            return QDialog::Accepted;
        });
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("VerificarPendencias1")));
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Pend")});
        // value() gives an empty string when the list is too short, so a missing line fails the
        // comparison rather than reading past the end.
        QCOMPARE(linhas.value(0), QStringLiteral("Erros"));
        QCOMPARE(linhas.value(2), QStringLiteral("Total de Erros        ===>    0"));
        QVERIFY(!cancelarVisivel);
        QCOMPARE(estado, Dataset::State::Browse);
        QCOMPARE(F_Dia->T_DIA->state(), Dataset::State::Edit);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // One of the datasets refuses to be saved. The message is shown, the validation does not run,
    // and the user gets the document back in edit with the refused row still pending.
    void verificarRecusadoNaoValidaEVoltaAEditar() {
        AmbienteTeste amb;
        insereReferenciasAbertura(amb.db(), Ref);
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        amb.adicionaDocumento(Insc, Ref);
        TF_Princip janela;
        abre(janela);
        F_Dia->T_DIA->field(QStringLiteral("VLDEBPER")).setValue(20.0);
        Dataset* estoque = DMDia->t_Estoque;
        estoque->setRange({Insc, Ref}, {Insc, Ref});
        estoque->open();
        estoque->append();
        estoque->field(QStringLiteral("NRINSCEST")).setValue(Insc); // no reference: refused
        int validacoes = 0;
        janela.verificaPendencias = [&](const QString&, const QString&) { ++validacoes; };
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("VerificarPendencias1")));
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("O campo DTREF deve ser preenchido.")});
        QCOMPARE(validacoes, 0);
        QCOMPARE(F_Dia->T_DIA->state(), Dataset::State::Edit);
        // The header was already stored when the stock row was refused, and it stays stored: a
        // refusal stops the command but does not undo what was saved before it.
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLDEBPER FROM SITDIA")).toDouble(), 20.0);
        QCOMPARE(estoque->state(), Dataset::State::Insert);
    }

    // A row that cannot be saved must stop the closing. The first attempt leaves the editor, the
    // labels and the commands as they were; the second, with the missing field filled in,
    // succeeds.
    void documentoQueNaoFechaContinuaMostrado() {
        AmbienteTeste amb;
        insereReferenciasAbertura(amb.db(), Ref);
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        amb.adicionaDocumento(Insc, Ref);
        TF_Princip janela;
        abre(janela);
        Dataset* estoque = DMDia->t_Estoque;
        estoque->setRange({Insc, Ref}, {Insc, Ref});
        estoque->open();
        estoque->append();
        estoque->field(QStringLiteral("NRINSCEST")).setValue(Insc); // no reference: refused
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Fechar1")));
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("O campo DTREF deve ser preenchido.")});
        QVERIFY(ExisteDocumentoAberto());
        // The global result of the closing must say that it did not happen, since a caller cannot
        // tell that from the command having run.
        QVERIFY(!DocumentoFechado);
        QCOMPARE(janela.InscEst->text(), Insc);
        QCOMPARE(janela.P_DTRef->text(), Ref);
        QVERIFY(itensDocumentoHabilitados(janela));

        estoque->field(QStringLiteral("DTREF")).setValue(Ref);
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("Fechar1")));
        QVERIFY(!F_Dia);
        // Nothing here posts the row, so the single record shows that the closing itself saved it.
        QCOMPARE(amb.conta(QStringLiteral("ESTOQUE")), 1);
    }

    // A coffee line whose first cell is still being typed, and the document closed by
    // the keyboard (Alt+D, F) or by the window's close button: the line is refused with
    // its message in a real box, not dropped with what was typed, and the keyboard is
    // back on the line, so Esc cancels it and the document then closes. The same
    // whatever the menus did before: items walked with the arrows before any document
    // (a menu that had the keyboard once took it again when it opened, and the menu
    // bar kept it), or in the same menu on the way to "Fechar".
    void fecharRecusadoDevolveOTecladoALinha_data() {
        // pelaBarra chooses between the menu keys and the close button, menusAntes uses the menus
        // before a document is open, and setas walks the items before "Fechar". setas has an
        // effect just with pelaBarra, because the close button opens no menu.
        QTest::addColumn<bool>("pelaBarra");
        QTest::addColumn<bool>("menusAntes");
        QTest::addColumn<bool>("setas");
        QTest::newRow("Alt+D, F") << true << false << false;
        QTest::newRow("botão fechar da janela") << false << false << false;
        QTest::newRow("menus usados antes, Alt+D, F") << true << true << false;
        QTest::newRow("Alt+D, setas, F") << true << false << true;
    }
    void fecharRecusadoDevolveOTecladoALinha() {
        QFETCH(bool, pelaBarra);
        QFETCH(bool, menusAntes);
        QFETCH(bool, setas);
        AmbienteTeste amb;
        insereReferenciasAbertura(amb.db(), QStringLiteral("01/2008"));
        GanchosDocumentoGuardados ganchos;
        amb.adicionaDocumento(Insc, QStringLiteral("01/2008"));
        // Unlike the other tests, this one uses no scripted messages: it is about where the focus
        // goes after a box closes, and that takes a box that really gets the keyboard.
        const CaixasReais caixas;
        TF_Princip janela;
        {
            // The hook lives just for this block. It must be gone before the document is closed,
            // so that the refusal appears as a real dialog.
            GanchoModalTeste novidades; // the news of the start, rejected
            QVERIFY(JanelaTeste(janela).mostra());
            QApplication::processEvents();
        }
        // Keys go where a keyboard sends them: the open menu, else the focus, else the
        // active window.
        auto tecla = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QWidget* alvo = QApplication::activePopupWidget();
            if (!alvo) alvo = QApplication::focusWidget();
            if (!alvo) alvo = QApplication::activeWindow();
            QVERIFY2(alvo, "nenhum widget recebe o teclado");
            QTest::keyClick(alvo, k, m);
            // Lets menus open and focus move before the next key, since the next call picks its
            // target from the state left by this one.
            QApplication::processEvents();
        };
        if (menusAntes) {
            // Before any document: "Documento", down to "Combustível", its submenu
            // opened, and all of it closed again with Esc.
            tecla(Qt::Key_D, Qt::AltModifier);
            QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
            tecla(Qt::Key_Down);
            tecla(Qt::Key_Right);
            QTRY_COMPARE(qobject_cast<QMenu*>(QApplication::activePopupWidget())->title(),
                         QStringLiteral("Combustível"));
            // One Esc for the submenu, one for the menu and one for the menu bar, which can keep
            // the keyboard after its menus are closed.
            for (int i = 0; i < 3; ++i)
                tecla(Qt::Key_Escape);
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
        ResultadoAbrirDocumento r = documento();
        r.Referencia = QStringLiteral("01/2008");
        r.SecoesEspeciais = QStringLiteral("D");
        janela.abreNoEditor(r);
        QVERIFY(F_Dia);
        DataGrid* g = nullptr;
        Dataset& linhas = *DMDia->t_MovCAFE;
        if (menusAntes) {
            // The section from the tree, which has the keyboard after the opening,
            // and Tab on to the grid.
            QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(F_Dia->tv_opcoes));
            // The limit of 40 keys, like the 4 below, ends the loop if the page or the grid is
            // never reached; the comparison after it then fails instead of the test hanging.
            for (int i = 0; i < 40 && F_Dia->paginaAtual() != TF_Dia::pgCafe; ++i)
                tecla(Qt::Key_Down);
            QCOMPARE(F_Dia->paginaAtual(), int(TF_Dia::pgCafe));
            g = F_Dia->dbg_Cafe;
            for (int i = 0; i < 4 && QApplication::focusWidget() != g; ++i)
                tecla(Qt::Key_Tab);
        } else {
            F_Dia->MostraPaginaNavegacao(TF_Dia::pgCafe);
            g = F_Dia->dbg_Cafe;
            g->setFocus();
        }
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g));
        // The first digit starts a new line and opens the cell editor, so the dataset is in Insert
        // although no field has changed yet. That is the state in which a careless close would
        // lose the text.
        tecla(Qt::Key_1);
        tecla(Qt::Key_2);
        tecla(Qt::Key_3);
        QCOMPARE(linhas.state(), Dataset::State::Insert);
        QVERIFY(!linhas.modified()); // "123" is still in the cell editor

        QStringList caixasVistas;
        // Answers the real dialogs while it exists and notes the text of each message box, so that
        // both the number and the wording can be checked.
        const RespondeDialogoReal resposta(true, [&](QDialog& d) {
            if (auto* caixa = qobject_cast<QMessageBox*>(&d)) caixasVistas << caixa->text();
        });
        const LimiteDeEspera limite;
        // Closes by the way the data row asks for, then waits until no modal window is left. The
        // checks that follow therefore see the state after the box was answered.
        auto fecha = [&] {
            if (pelaBarra) {
                tecla(Qt::Key_D, Qt::AltModifier);
                QTRY_VERIFY(qobject_cast<QMenu*>(QApplication::activePopupWidget()));
                if (setas) {
                    tecla(Qt::Key_Down);
                    tecla(Qt::Key_Up);
                }
                tecla(Qt::Key_F);
            } else {
                janela.close();
            }
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QApplication::processEvents();
        };
        fecha();
        QVERIFY(!limite.esgotado());
        QCOMPARE(caixasVistas, QStringList{QStringLiteral("[DMDIA-ERR025]\nPreencha a Data da Nota. Efetue a "
                                                          "correção ou tecle <Esc> para cancelar a linha")});
        QVERIFY(F_Dia);
        QVERIFY(janela.isVisible());
        QCOMPARE(linhas.state(), Dataset::State::Insert);
        // The text has moved from the cell editor into the field: the close tried to commit the
        // line, and its refusal kept what was typed.
        QCOMPARE(linhas[QStringLiteral("NRNOTA")].asString(), QStringLiteral("123"));
        // The window manager gives the window under the box its activation back.
        if (QApplication::activeWindow() != &janela) {
            janela.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&janela));
        }
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(g));
        QCOMPARE(g->currentIndex().row(), linhas.currentRow());
        // Sent to whatever has the focus, so it reaches the line just because the grid got the
        // keyboard back. A single Esc must discard the line and leave the table empty.
        tecla(Qt::Key_Escape);
        QCOMPARE(linhas.state(), Dataset::State::Browse);
        QCOMPARE(linhas.recordCount(), 0);

        // Emptied so that a second refusal would be noticed: with the line cancelled, closing must
        // raise no box and store no coffee row.
        caixasVistas.clear();
        fecha();
        QVERIFY(!limite.esgotado());
        QVERIFY(caixasVistas.isEmpty());
        QVERIFY(!F_Dia);
        QCOMPARE(amb.conta(QStringLiteral("MOVCAFE")), 0);
    }

    // With a document open the fuel windows work on the editor's own map: an
    // establishment added there is in the editor's module at once.
    void manterEstabelecimentosUsaOMapaDoDocumento() {
        AmbienteTeste amb;
        insereReferenciasAbertura(amb.db(), Ref);
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        amb.adicionaDocumento(Insc, Ref);
        amb.insere(QStringLiteral("ESTADOS"), {{QStringLiteral("SGLOCAL"), QStringLiteral("SP")},
                                               {QStringLiteral("DSLOCAL"), QStringLiteral("SAO PAULO")}});
        const RelogioFixo relogio(QDate(2010, 6, 1));
        TF_Princip janela;
        janela.show();
        janela.mostraDocumento(Insc, QStringLiteral("EMPRESA TESTE LTDA"));
        ResultadoAbrirDocumento r = documento();
        // The editor's map module used below belongs to this section, so the default "G" would not
        // do.
        r.SecoesEspeciais = QStringLiteral("H");
        janela.abreNoEditor(r);
        QVERIFY(ExisteDocumentoAberto());
        bool mesmoModulo = false;
        // Installed after the document is open, so it sees just the dialogs of the command. Any
        // other window is rejected, and the list of classes below would then show it.
        GanchoModalTeste modal([&](QDialog& d) {
            auto* w = qobject_cast<Tfrm_MRESCEstabelecimentos*>(&d);
            if (!w) return int(QDialog::Rejected);
            Dataset& e = *F_Dia->MRESCEditor->t_MRESCEstab();
            // Compares addresses: the grid must be bound to the very dataset of the editor, not to
            // another one over the same table.
            mesmoModulo = w->DBGrid_MRESCEstab->dataset() == &e;
            e.append();
            e.field(QStringLiteral("NRIDENT")).setValue(QStringLiteral("11222333000181"));
            e.field(QStringLiteral("DSRAZAOSOC")).setValue(QStringLiteral("DISTRIBUIDORA A"));
            e.field(QStringLiteral("CDUF")).setValue(QStringLiteral("SP"));
            // The row is not posted here. The window is left through its own button with the row
            // still in Insert, and the count of 1 below shows that it is stored all the same.
            w->CB_Cancelar->click();
            return w->result();
        });
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("ManterEstabelecimentos1")));
        QCOMPARE(modal.classes, QStringList{QStringLiteral("Tfrm_MRESCEstabelecimentos")});
        QVERIFY(mesmoModulo);
        QVERIFY(F_Dia->MRESCEditor->t_MRESCEstab()->locate(QStringLiteral("NRIDENT"),
                                                           {QStringLiteral("11222333000181")}));
        QCOMPARE(amb.conta(QStringLiteral("ESTABMRESC")), 1);
        QVERIFY(roteiro->exibidas().isEmpty());
        // Closes the document while the hooks and the test database are still in place, rather
        // than leaving it to the destructors.
        FechaDocumento();
    }

    // Without a document the command makes a map module of its own and frees it
    // after the window.
    void manterLiminaresSemDocumentoLiberaOModulo() {
        AmbienteTeste amb;
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        TF_Princip janela;
        // A QPointer becomes null when its object is destroyed, so it can be tested after the
        // command without touching freed memory.
        QPointer<TDMDia_MRESC> modulo;
        bool havia = false;
        GanchoModalTeste modal([&](QDialog&) {
            // While the dialog runs, the module is a child of the main window. havia records that
            // it was found; without it, the null pointer at the end could also mean that no module
            // was ever made.
            modulo = janela.findChild<TDMDia_MRESC*>();
            havia = !modulo.isNull();
            return int(QDialog::Rejected);
        });
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("ManterLiminares1")));
        QCOMPARE(modal.classes, QStringList{QStringLiteral("Tfrm_MRESCLiminares")});
        QVERIFY(havia);
        // Two separate facts: the window has no such child left, and the object seen before was
        // destroyed, not just given another parent.
        QVERIFY(janela.findChildren<TDMDia_MRESC*>().isEmpty());
        QVERIFY(modulo.isNull());
    }

    // "Gerar Arquivo VOR para transmissão..." shows the delivery window, its file name empty.
    void gerarArquivoAbreAJanelaDeEntrega() {
        AmbienteTeste amb;
        GanchosDocumentoGuardados ganchos;
        RoteiroInstalado roteiro;
        TF_Princip janela;
        // Starts with a text the window would not show, so that an empty name at the end can come
        // just from the label that was read.
        QString arquivo = QStringLiteral("?");
        GanchoModalTeste modal([&](QDialog& d) {
            if (auto* g = qobject_cast<TF_Gerar*>(&d)) arquivo = g->lb_Arquivo->text();
            return int(QDialog::Rejected);
        });
        QVERIFY(JanelaTeste(janela).triggerAction(QStringLiteral("GerarVOR1")));
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Gerar")});
        QVERIFY(arquivo.isEmpty());
    }
};

// Provides main() with a QApplication, which the widgets need. The class with Q_OBJECT is declared
// in this source, so its generated moc code has to be included after it.
QTEST_MAIN(TestDocumentoPrincipal)
#include "test_documento_principal.moc"
