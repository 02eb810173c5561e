/*
 * Drives the real main window, TF_Princip, through its menu actions, buttons and close event, and
 * checks what the user would see and what ends up on disk. Each test builds its surroundings
 * first, then the window, then triggers an action and compares what the test doubles recorded:
 * messages in roteiro, dialog classes in modal, programs started or files opened in lancador. The
 * dialog hook also plays the user, filling in a dialog and returning its result in place of a
 * blocking modal loop. Global state is shared between tests, above all Configuracao, the document
 * hooks and the current help file, so each test sets up the part it depends on. The last tests
 * work on the settings file directly, through LeConfiguracao and GravaConfiguracao.
 */
#include "Ajuda.h"
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Configuracao.h"
#include "Dataset.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "Indexar.h"
#include "JanelaTeste.h"
#include "LancadorRegistro.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"
#include "Relogio.h"
#include "UAtualizaVersao.h"
#include "UComandDocumento.h"
#include "UNovidades.h"
#include "UNovoDoc.h"
#include "UPrincip.h"
#include "UProg.h"
#include "UTabelas.h"
#include "UTipoDoc.h"

#include <QSqlQuery>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>

// Qt Test runs the private slots in declaration order, and a slot whose name ends in _data
// supplies rows to the slot of the same name without it. Tests that use AmbienteTeste declare it
// before anything else, so it is destroyed last and the window, database connections and files are
// gone before it.
class TestPrincipal : public QObject {
    Q_OBJECT

    static QStringList textosMenu(QMenu* menu, bool soVisiveis) {
        // Separators are written as "-", so an expected list fixes the position of the dividing
        // lines as well as the order of the items.
        QStringList r;
        for (QAction* a : menu->actions()) {
            // The visibility test comes before the separator test, so a hidden separator is
            // dropped too. With soVisiveis false, hidden items and separators are both listed.
            if (soVisiveis && !a->isVisible()) continue;
            r << (a->isSeparator() ? QStringLiteral("-") : a->text());
        }
        return r;
    }

    // Replaces the whole settings file. The QFile destructor closes and flushes it on return, so
    // the caller can read the settings straight away. QVERIFY returns from the function it stands
    // in without a value, which is why this helper has to return void.
    static void escreveIni(const QString& texto) {
        QFile f(caminhoConfiguracao());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto.toUtf8());
    }

private slots:
    // Runs before each test function. Configuracao is global, so without this reset a setting read
    // or changed by one test would be the starting value of the next.
    void init() { Configuracao = TConfiguracao(); }

    // Fixes the state of a window that has just been created: the commands that need a document
    // are disabled, the others are enabled, and the menus hold exactly the listed items in the
    // listed order.
    void menusSemDocumentoAberto() {
        AmbienteTeste amb;
        TF_Princip janela;
        // The pointer is checked before it is used, so an action that was renamed or removed fails
        // with its name instead of crashing the test.
        for (const char* nome : {"Eliminar1", "Fechar1", "VerificarPendencias1"}) {
            QVERIFY2(janela.acao(QString::fromLatin1(nome)), nome);
            QVERIFY2(!janela.acao(QString::fromLatin1(nome))->isEnabled(), nome);
        }
        QVERIFY(!janela.SB_Verifica->isEnabled());
        QCOMPARE(janela.SB_Verifica->toolTip(), QStringLiteral("Verificar Pendencias"));
        QCOMPARE(janela.SB_Abrir->toolTip(), QStringLiteral("Abrir Documento"));
        for (const char* nome :
             {"Sair1", "TransmitirVOR1", "Sobre1", "ManualKova1", "Lei70001", "AjudaImportar1"})
            QVERIFY2(janela.acao(QString::fromLatin1(nome))->isEnabled(), nome);
        QCOMPARE(janela.acao(QStringLiteral("Abrir1"))->text(), QStringLiteral("&Abrir..."));
        QCOMPARE(janela.acao(QStringLiteral("Abrir1"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+A")));

        // The positions in this list are used below: 0 is "&Documento", 1 "&Internet", 2
        // "&Utilitários" and 3 "&Ajuda". A menu inserted or moved shifts every later index.
        const auto menus = janela.menuBar()->actions();
        QStringList titulos;
        for (QAction* m : menus)
            titulos << m->text();
        QCOMPARE(titulos, (QStringList{QStringLiteral("&Documento"), QStringLiteral("&Internet"),
                                       QStringLiteral("&Utilitários"), QStringLiteral("&Ajuda")}));
        // A hidden menu still counts among the bar's actions, so "&Internet" appears in the titles
        // above although the user does not see it.
        QVERIFY(!menus[1]->isVisible());
        QCOMPARE(textosMenu(menus[0]->menu(), true),
                 (QStringList{QStringLiteral("&Abrir..."), QStringLiteral("&Eliminar"),
                              QStringLiteral("&Fechar"), QStringLiteral("Combustível"),
                              QStringLiteral("&Consultar/Excluir Documentos por Contribuinte..."),
                              QStringLiteral("Emitir Espelho &Detalhado das Declarações..."),
                              QStringLiteral("E&mitir Espelho das Declarações..."),
                              QStringLiteral("Verificar &Pendências..."),
                              QStringLiteral("Gerar Arquivo &VOR para transmissão..."),
                              QStringLiteral("Transmitir Arquivo VOR..."), QStringLiteral("-"),
                              QStringLiteral("&Sair")}));
        QCOMPARE(textosMenu(menus[2]->menu(), true),
                 (QStringList{
                     QStringLiteral("&Tabela de VRTE..."), QStringLiteral("Limite de Entrega..."),
                     QStringLiteral("&Saídas Acumuladas no Ano..."), QStringLiteral("&Copia de Segurança..."),
                     QStringLiteral("&Importar Documentos..."), QStringLiteral("&Reorganizar Índices")}));
        QCOMPARE(
            textosMenu(menus[3]->menu(), false),
            (QStringList{
                QStringLiteral("Manual KOVA..."), QStringLiteral("Manual DIA-ICMS e DS - (Até Dez/2002) ..."),
                QStringLiteral("Manual DIA-ICMS e DS e DS Indústria - (Jan até Dez/2003) ..."),
                QStringLiteral("Manual DIA-ICMS e DS e DS Indústria - (A partir de Jan/2004) ..."),
                QStringLiteral("Lei 7000/2001..."), QStringLiteral("Lei 7468/2003..."),
                QStringLiteral("Lei 7684..."), QStringLiteral("-"),
                QStringLiteral("Manual DS-MEE/EPPE(Até 2001)..."), QStringLiteral("Decreto Nº 4.373-N/98..."),
                QStringLiteral("-"), QStringLiteral("Manual Decl. Movimento Café..."), QStringLiteral("-"),
                QStringLiteral("Importar Documentos..."), QStringLiteral("-"), QStringLiteral("Sobre...")}));
        // The full list above has 16 entries, separators included; 10 of them are shown, so six
        // entries of the help menu exist but are hidden. An item hidden or revealed by a change
        // must be reflected in this number.
        QCOMPARE(textosMenu(menus[3]->menu(), true).size(), 10);
    }

    // Within one menu no two shown items share their letter: each letter reaches one
    // item. "D" opens the detailed mirror, "M" the summary one.
    void letrasDosMenusDistintas() {
        AmbienteTeste amb;
        TF_Princip janela;
        // The lambda calls itself for submenus, so it needs a named std::function type; an auto
        // variable could not be used inside its own initializer.
        std::function<void(QMenu*)> confere = [&](QMenu* menu) {
            // A new map for each call keeps the letters of a submenu apart from those of its
            // parent: the same letter may be used at both levels, because only one menu takes the
            // key at a time.
            QMap<QChar, QString> letras;
            for (QAction* a : menu->actions()) {
                // Hidden items cannot be reached by a letter, so they may share one with a shown
                // item. Revealing such an item can therefore make this test fail.
                if (a->isSeparator() || !a->isVisible()) continue;
                // For "&Abrir..." mnemonic() gives Alt+A, and key() below takes the A without the
                // modifier. A text with no "&" gives an empty sequence and is skipped.
                const QKeySequence letra = QKeySequence::mnemonic(a->text());
                if (!letra.isEmpty()) {
                    const QChar c = QChar(letra[0].key()).toUpper();
                    QVERIFY2(
                        !letras.contains(c),
                        qPrintable(QStringLiteral("%1: \"%2\" e \"%3\"").arg(c, letras.value(c), a->text())));
                    letras.insert(c, a->text());
                }
                if (a->menu()) confere(a->menu());
            }
        };
        for (QAction* m : janela.menuBar()->actions())
            if (m->menu()) confere(m->menu());

        RoteiroInstalado roteiro;
        // Each dialog is turned down at once, so the mirror windows opened by the keys below are
        // recorded in modal.classes but do not hold up the test.
        GanchoModalTeste modal([](QDialog&) { return int(QDialog::Rejected); });
        QVERIFY(JanelaTeste(janela).mostra());
        // Both rounds open "&Documento" with Alt+D. The second key then picks the item: D for
        // "Emitir Espelho &Detalhado", M for "E&mitir Espelho".
        for (const Qt::Key letra : {Qt::Key_D, Qt::Key_M}) {
            QTest::keyClick(&janela, Qt::Key_D, Qt::AltModifier);
            // The popup is awaited before the letter is sent, since activePopupWidget() is null
            // until the menu is up and the key would have no target.
            QTRY_VERIFY(QApplication::activePopupWidget());
            QTest::keyClick(QApplication::activePopupWidget(), letra);
            // The menu must be gone before the next round, or the next Alt+D would go to a window
            // that still has a popup open.
            QTRY_VERIFY(!QApplication::activePopupWidget());
        }
        QCOMPARE(modal.classes.count(QStringLiteral("TF_Espelho")), 2);
    }

    // The bar's buttons never hold the keyboard focus: keys typed into a page cannot
    // press "Abrir" (which closes the open document).
    void botoesDaBarraNaoTomamOFoco() {
        AmbienteTeste amb;
        TF_Princip janela;
        for (QToolButton* b : {janela.SB_Abrir, janela.SB_Verifica}) {
            QVERIFY2(b->focusPolicy() == Qt::NoFocus, qPrintable(b->objectName()));
        }
    }

    // Fills the panels and enables the document items through the hooks, then checks that
    // FechaDocumento undoes both. Without the filling step, the empty panels at the end would
    // prove nothing.
    void fechaDocumentoSemDocumentoLimpaPaineis() {
        AmbienteTeste amb;
        TF_Princip janela;
        // The name contains "&" on purpose: the panel's text has to keep it as it is, with no
        // doubling or removal.
        janela.mostraDocumento(QStringLiteral("081.234.56-7"), QStringLiteral("A & B LTDA"));
        QCOMPARE(janela.RazSoc->text(), QStringLiteral("A & B LTDA"));
        // What the document window calls once the document is ready: a kind it cannot
        // name leaves the panel as it was.
        const auto& g = ganchosDocumento();
        g.mostraReferencia(QStringLiteral("05/2010"), QStringLiteral("ORIG. NO PRAZO     "));
        // The same reference with an empty kind. The checks below show that P_Forma keeps the text
        // of the first call, trailing spaces included.
        g.mostraReferencia(QStringLiteral("05/2010"), QString());
        QCOMPARE(janela.P_DTRef->text(), QStringLiteral("05/2010"));
        QCOMPARE(janela.P_Forma->text(), QStringLiteral("ORIG. NO PRAZO     "));
        g.habilitaItensDocumento();
        QVERIFY(janela.acao(QStringLiteral("Fechar1"))->isEnabled());
        QVERIFY(janela.SB_Verifica->isEnabled());
        FechaDocumento();
        QVERIFY(janela.InscEst->text().isEmpty());
        QVERIFY(janela.RazSoc->text().isEmpty());
        QVERIFY(janela.P_DTRef->text().isEmpty());
        QVERIFY(janela.P_Forma->text().isEmpty());
        QVERIFY(!janela.acao(QStringLiteral("Fechar1"))->isEnabled());
        QVERIFY(!janela.SB_Verifica->isEnabled());
        QVERIFY(DocumentoFechado);
        QVERIFY(!ExisteDocumentoAberto());
    }

    // A failed check while closing the document must keep the main window open, and the same
    // window must still be able to close once the cause is gone.
    void documentoQueRecusaFecharMantemAJanela() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        GanchosDocumentoGuardados guardados;
        auto& g = ganchosDocumento();
        bool aberto = true;
        bool recusa = true;
        // These hooks stand in for an open document window. The variable aberto answers both
        // questions about its existence, recusa makes closing the headers throw, and only
        // liberaJanela sets aberto to false.
        g.existeJanela = [&] { return aberto; };
        g.cabecalhoAberto = [&] { return aberto; };
        g.fechaCabecalhos = [&] {
            if (recusa) throw ErroRegra(QStringLiteral("O campo CNPJ deve ser preenchido."));
        };
        g.liberaJanela = [&] { aberto = false; };
        {
            TF_Princip janela;
            janela.show();
            // close() returns false when the window ignores the close event. The exception from
            // fechaCabecalhos has to be turned into the message checked below rather than leave
            // the event handler, because Qt does not support exceptions passing through event
            // delivery.
            QVERIFY(!janela.close());
            QVERIFY(janela.isVisible());
            QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("O campo CNPJ deve ser preenchido.")});
            recusa = false;
            QVERIFY(janela.close());
            // This also shows that the close went as far as liberaJanela, since nothing else in
            // the test clears aberto.
            QVERIFY(!ExisteDocumentoAberto());
        }
    }

    // protegido returns false for each of the four exceptions, but only two of them produce a
    // message.
    void excecoesMostradasMenosOAbortoSilencioso() {
        RoteiroInstalado roteiro;
        QVERIFY(!protegido([] { throw ErroRegra(QStringLiteral("Falhou.")); }));
        QVERIFY(!protegido([] { throw Abortar(); }));
        // An ErroRegra whose text is exactly "RaiseAbort" is silent as well, just like Abortar, so
        // that text cannot be used for an error the user should see.
        QVERIFY(!protegido([] { throw ErroRegra(QStringLiteral("RaiseAbort")); }));
        QVERIFY(!protegido([] {
            // Codes are put in front while the exception passes outwards. The inner call makes
            // "[KOVA-ERR001]\rx" and the outer one puts its own code before it, giving
            // "[COM-ERR004]\r[KOVA-ERR001]\rx".
            comCodigo(QStringLiteral("[COM-ERR004]"), [] {
                comCodigo(QStringLiteral("[KOVA-ERR001]"), [] { throw ErroRegra(QStringLiteral("x")); });
            });
        }));
        QCOMPARE(roteiro->textos(),
                 (QStringList{QStringLiteral("Falhou."), QStringLiteral("[COM-ERR004]\r[KOVA-ERR001]\rx")}));
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
    }

    // Takes the same command through three cases in turn: the transmitter is missing, it is
    // present and starts, and it is present but fails to start. The counts in lancador build up
    // from one case to the next.
    void transmissorAusenteInforma() {
        AmbienteTeste amb;
        LancadorInstalado lancador;
        RoteiroInstalado roteiro;
        QFile vor(Pastas::DirVOR() + QStringLiteral("KOVA2010051.VOR"));
        QVERIFY(vor.open(QIODevice::WriteOnly));
        vor.close();
        QString tipoArquivo;
        GanchoModalTeste modal([&](QDialog& d) {
            // A cast to a reference throws std::bad_cast if some other dialog is opened, so an
            // unexpected window does not pass unnoticed.
            auto& dlg = dynamic_cast<QFileDialog&>(d);
            if (auto* tipos = dlg.findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
                tipoArquivo = tipos->currentText();
            // The QFile is already closed here, but it keeps its name, which the hook and the
            // argument check further down both use.
            dlg.selectFile(vor.fileName());
            return int(QDialog::Accepted);
        });
        TF_Princip janela;
        // A path below the test's own root that is never created, so the result does not depend on
        // what is installed on the machine.
        Pastas::defineTransmissor(amb.raiz() + QStringLiteral("naoexiste/VOR"));
        janela.acao(QStringLiteral("TransmitirVOR1"))->trigger();
        // The file type is named as the program names it, without its pattern.
        QCOMPARE(tipoArquivo, QStringLiteral("Arquivos VOR"));
        QCOMPARE(roteiro->textos(),
                 QStringList{
                     QStringLiteral("O VOR não pôde ser localizado neste computador, \rproceda a instalação "
                                    "do VOR ou transmita a partir de outro computador!")});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Informação"));
        QVERIFY(lancador->iniciados.isEmpty());

        // With the program present it is started with the chosen file as its only argument.
        const QString programa = amb.raiz() + QStringLiteral("transmissor");
        // An empty file is enough for the program to count as present; the start itself is only
        // recorded by lancador.
        QFile p(programa);
        QVERIFY(p.open(QIODevice::WriteOnly));
        p.close();
        Pastas::defineTransmissor(programa);
        janela.acao(QStringLiteral("TransmitirVOR1"))->trigger();
        QCOMPARE(lancador->iniciados.size(), 1);
        QCOMPARE(lancador->iniciados.first().programa, programa);
        QCOMPARE(lancador->iniciados.first().argumentos, QStringList{QFileInfo(vor).absoluteFilePath()});

        // A program that does not start is not passed over in silence.
        lancador->resultado = false;
        janela.acao(QStringLiteral("TransmitirVOR1"))->trigger();
        // A start that fails is recorded too, so the count goes from 1 to 2 and shows that the
        // launch was tried before the error was shown.
        QCOMPARE(lancador->iniciados.size(), 2);
        QCOMPARE(roteiro->textos().last(),
                 QStringLiteral("Não foi possível iniciar o VOR:\r\r") + QDir::toNativeSeparators(programa));
        QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Erro!"));
    }

    // Follows "Abrir" from the button to the editor: choose a taxpayer, choose month and kind,
    // update the panels, hand the result to abreNoEditor.
    void abrirPassaODocumentoEscolhido() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        // The clock stands at 1 June 2010, so the month typed below, May 2010, is the one that has
        // just ended whatever the real date is.
        RelogioFixo relogio(QDate(2010, 6, 1));
        amb.adicionaContribuinte(QStringLiteral("082.000.00-1"), QStringLiteral("COMERCIO BETA LTDA"),
                                 {{QStringLiteral("CNPJ"), QStringLiteral("11.222.333/0001-81")},
                                  {QStringLiteral("DSENDERECO"), QStringLiteral("RUA A")},
                                  {QStringLiteral("CDMUNICIP"), QStringLiteral("00001")},
                                  {QStringLiteral("CDATV"), 0}});
        // The table keys its months with the year first. "201005" here is the same month as the
        // "052010" typed in the dialog and the "05/2010" delivered at the end.
        amb.insere(QStringLiteral("UFIR"),
                   {{QStringLiteral("AAMMREF"), QStringLiteral("201005")}, {QStringLiteral("VLUFIR"), 2.0}});
        // One hook answers both dialogs and tells them apart by class. A dialog of another class
        // is rejected and its name would show up in modal.classes.
        GanchoModalTeste modal([](QDialog& d) {
            d.show();
            if (auto* lista = qobject_cast<TF_NovoDoc*>(&d)) {
                lista->T_Contribuinte->setRecNo(1);
                lista->CB_Ok->click();
                // The dialog's own result is returned, not a fixed Accepted, so an OK that the
                // dialog refuses ends the flow and fails the checks below.
                return lista->result();
            }
            if (auto* tipo = qobject_cast<TF_TipoDoc*>(&d)) {
                tipo->me_Ref->setFocus();
                // Typing has to begin at the first position of the masked field. Only the six
                // digits are sent; the slash seen in "05/2010" is not typed.
                tipo->me_Ref->setCursorPosition(0);
                QTest::keyClicks(tipo->me_Ref, QStringLiteral("052010"));
                tipo->rb_OriginalPrazo->click();
                tipo->BtnOk->click();
                return tipo->result();
            }
            return int(QDialog::Rejected);
        });
        TF_Princip janela;
        QList<ResultadoAbrirDocumento> entregues;
        // Takes the place of the editor, so the test can inspect the delivered result.
        janela.abreNoEditor = [&](const ResultadoAbrirDocumento& r) { entregues << r; };
        QVERIFY(janela.SB_Abrir->isEnabled());
        janela.SB_Abrir->click();
        QCOMPARE(modal.classes, (QStringList{QStringLiteral("TF_NovoDoc"), QStringLiteral("TF_TipoDoc")}));
        QCOMPARE(janela.InscEst->text(), QStringLiteral("082.000.00-1"));
        QCOMPARE(janela.RazSoc->text(), QStringLiteral("COMERCIO BETA LTDA"));
        QCOMPARE(entregues.size(), 1);
        QCOMPARE(entregues.first().Referencia, QStringLiteral("05/2010"));
        // Zero is the kind that goes with the rb_OriginalPrazo button clicked in the hook.
        QCOMPARE(entregues.first().TipoDocumento, 0);
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    // The recorded classes must match the order in which the actions are triggered, so each
    // command is tied to its own window.
    void utilitariosAbremSuasJanelas() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        TF_Princip janela;
        for (const char* nome : {"TabelaVRTE1", "LimiteEntrega1", "SaidasAcumuladas1"})
            janela.acao(QString::fromLatin1(nome))->trigger();
        QCOMPARE(modal.classes, (QStringList{QStringLiteral("TF_Ufir"), QStringLiteral("TF_LimiteEntrega"),
                                             QStringLiteral("TF_Saidas")}));
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    void obterNovaVersaoAbreAJanelaEEncerraPeloFechamento() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        TF_Princip janela;
        // The spy is created before show(), so the signal cannot be emitted before anyone listens.
        QSignalSpy fim(&janela, &TF_Princip::inicioConcluido);
        janela.show();
        QVERIFY(fim.wait());
        // Start-up may open dialogs of its own, such as the news window, and these are recorded
        // too. Clearing the list after inicioConcluido leaves only what the command opens.
        modal.classes.clear();
        // The command stays in its hidden menu, but it is wired and enabled.
        QAction* acao = janela.acao(QStringLiteral("ObterNovaVersao1"));
        QVERIFY(acao);
        QCOMPARE(acao->text(), QStringLiteral("&Obter Nova Versão"));
        QVERIFY(acao->isEnabled());
        QVERIFY(!janela.menuBar()->actions().at(1)->isVisible());
        // A successful attempt asks the program to end: the main window closes as the
        // user would close it, writing the settings.
        QFile::remove(caminhoConfiguracao());
        // Plays a successful update by calling encerraPrograma, the callback the main window is
        // expected to have set on the dialog. If it was not set, nothing closes and the wait for
        // the window below fails.
        modal.define([](QDialog& d) {
            auto* atualiza = qobject_cast<TF_AtualizaVersao*>(&d);
            if (atualiza && atualiza->encerraPrograma) atualiza->encerraPrograma();
            return int(QDialog::Accepted);
        });
        acao->trigger();
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_AtualizaVersao")});
        // The wait allows the window to close after trigger() has returned, once the dialog is
        // finished.
        QTRY_VERIFY(!janela.isVisible());
        // The file was removed just before the command, so its presence means that this close
        // wrote it.
        QVERIFY(QFile::exists(caminhoConfiguracao()));
        QVERIFY(roteiro->exibidas().isEmpty());
    }

    void reorganizarIndicesInformaAoFim() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        TF_Princip janela;
        QVERIFY(janela.acao(QStringLiteral("ReorganizarIndices1"))->isEnabled());
        janela.acao(QStringLiteral("ReorganizarIndices1"))->trigger();
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Reorganização Completa.")});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Atenção"));
    }

    // The command given again from inside the rebuild (the events run at every step)
    // starts no second rebuild.
    void reorganizarIndicesNaoComecaOutra() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        TF_Princip janela;
        int vezes = 0;
        QTimer durante;
        // With interval 0 the timer fires whenever events are processed, so it gets its chance
        // inside the rebuild, which processes events while it works.
        durante.setInterval(0);
        QObject::connect(&durante, &QTimer::timeout, [&] {
            // Acts once, and only while the progress window is visible, so the second command is
            // given in the middle of a rebuild and not before or after it.
            if (vezes > 0 || !F_Prog || !F_Prog->isVisible()) return;
            // Counted before the trigger: if the nested call processes events, the timer can fire
            // again inside it, and the guard must already see that the attempt was made.
            ++vezes;
            janela.acao(QStringLiteral("ReorganizarIndices1"))->trigger();
        });
        durante.start();
        janela.acao(QStringLiteral("ReorganizarIndices1"))->trigger();
        // Confirms that the second command really was given. Without this check the single message
        // below could also mean that the timer never fired at the right time.
        QCOMPARE(vezes, 1);
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("Reorganização Completa.")});
        QVERIFY(F_Prog->isModal());
        QCOMPARE(F_Prog->Gauge->value(), F_Prog->Gauge->maximum());
    }

    // Another program holds the database: each table that cannot be rebuilt is
    // named, no engine text is shown, and the command still ends as complete.
    void reorganizarIndicesComBancoEmUso() {
        // A second connection plays the other program. The count at the end considers only indexes
        // with SQL text, because SQLite stores a null there for those it creates itself for keys
        // and unique constraints, and these would be present in any case.
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        // The timeout is in milliseconds and applies to each attempt. With a long one, the test
        // would wait that long again for every table in the catalogue.
        executa(amb.db(), QStringLiteral("PRAGMA busy_timeout = 50"));
        TF_Princip janela;
        {
            // The inner block destroys the QSqlDatabase and QSqlQuery objects before
            // removeDatabase is called, which Qt requires: removing a connection still in use
            // gives a warning and leaves its queries invalid.
            QSqlDatabase outro =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outro_programa"));
            outro.setDatabaseName(Banco::arquivo(Pastas::DirTabelas()));
            QVERIFY(outro.open());
            QSqlQuery trava(outro);
            // BEGIN IMMEDIATE takes SQLite's write lock at once, without changing any data. Reads
            // by the program still work but its writes are refused until the ROLLBACK.
            QVERIFY(trava.exec(QStringLiteral("BEGIN IMMEDIATE")));
            janela.acao(QStringLiteral("ReorganizarIndices1"))->trigger();
            QVERIFY(trava.exec(QStringLiteral("ROLLBACK")));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("outro_programa"));
        // One message for each table in catalogue order, then the final one. Building the list
        // from CatalogoTabelas keeps the test valid when tables are added.
        QStringList esperadas;
        for (const TInfoTable& t : CatalogoTabelas())
            esperadas << QStringLiteral("Tabela %1 está em uso.").arg(t.Nome);
        esperadas << QStringLiteral("Reorganização Completa.");
        QCOMPARE(roteiro->textos(), esperadas);
        // The indexes it could not drop are still there.
        QVERIFY(valorUnico(amb.db(),
                           QStringLiteral(
                               "SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL"))
                    .toInt() > 0);
    }

    // A help document or manual that does not open says why, only what is true: the
    // file missing, its folder missing, or no program on the machine that opens it;
    // each names the file and the folder it was looked for in.
    void documentoDeAjudaDizOQueAconteceu_data() {
        QTest::addColumn<QString>("acao");
        QTest::addColumn<QString>("arquivo");
        QTest::addColumn<int>("situacao"); // 2 file missing, 3 folder missing, 31 nothing opens it
        QTest::addColumn<QString>("texto");
        // The three documents differ in menu command and in file type, PDF or HLP, to show that
        // the message does not depend on either.
        const struct {
            const char* nome;
            const char* acao;
            const char* arquivo;
        } itens[] = {{"lei", "Lei70001", "Lei7000.PDF"},
                     {"manual pdf", "ManualKova1", "KOVA_Manual_2005.PDF"},
                     {"manual hlp", "ManualCafe1", "CAFEManu.HLP"}};
        const struct {
            const char* nome;
            int codigo;
            const char* texto;
        } situacoes[] = {
            {"ausente", 2, "O arquivo especificado não foi encontrado."},
            {"sem pasta", 3, "O caminho especificado não foi encontrado."},
            {"sem programa", 31, "Não existe nenhum aplicativo associado à extensão do nome do arquivo."}};
        // Every document is paired with every situation, which makes nine rows with names such as
        // "lei, sem pasta".
        for (const auto& i : itens)
            for (const auto& s : situacoes)
                QTest::addRow("%s, %s", i.nome, s.nome)
                    << QString::fromLatin1(i.acao) << QString::fromLatin1(i.arquivo) << s.codigo
                    << QString::fromUtf8(s.texto);
    }
    void documentoDeAjudaDizOQueAconteceu() {
        QFETCH(QString, acao);
        QFETCH(QString, arquivo);
        QFETCH(int, situacao);
        QFETCH(QString, texto);
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        // Opening is made to fail for all rows, but only situation 31 gets as far as trying it.
        lancador->resultado = false;
        TF_Princip janela;
        // Removes the trailing slash, so that joining with "/" below gives a single separator and
        // the path matches the one shown in the message.
        const QString pasta = QDir::cleanPath(Pastas::DirAjuda());
        // Situation 2 needs no preparation: the help folder is there and the file is not.
        if (situacao == 3) {
            QVERIFY(QDir(pasta).removeRecursively());
        } else if (situacao == 31) {
            // The file is empty and is closed at the end of this block, before the command runs.
            // Its existence is what separates this case from a missing file.
            QFile f(pasta + QLatin1Char('/') + arquivo);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        janela.acao(acao)->trigger();
        QCOMPARE(roteiro->textos(), QStringList{QStringLiteral("%1\r\rArquivo: %2\rPasta: %3")
                                                    .arg(texto, arquivo, QDir::toNativeSeparators(pasta))});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        // Only a file that is there is handed to the desktop.
        QCOMPARE(lancador->abertos,
                 situacao == 31 ? QStringList{pasta + QLatin1Char('/') + arquivo} : QStringList());
    }

    void documentoDeAjudaAusenteInformaCodigo() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        TF_Princip janela;
        janela.acao(QStringLiteral("Lei70001"))->trigger();
        QCOMPARE(roteiro->textos().size(), 1);
        // Only the start is compared, because the message goes on with the file and folder, which
        // the test above checks in full.
        QVERIFY(roteiro->textos().first().startsWith(
            QStringLiteral("O arquivo especificado não foi encontrado.")));
        QFile pdf(Pastas::DirAjuda() + QStringLiteral("Lei7468.PDF"));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.close();
        janela.acao(QStringLiteral("Lei74681"))->trigger();
        // A count of 1 after two commands shows that the missing law was not handed to the
        // desktop.
        QCOMPARE(lancador->abertos.size(), 1);
        QVERIFY(lancador->abertos.first().endsWith(QStringLiteral("Help/Lei7468.PDF")));
    }

    // Opening this manual makes it the current help file, a global value. Whether the default
    // comes back afterwards depends on a document window existing, not on its header being open.
    void manualSoRestauraAjudaComJanelaDoDocumento() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        LancadorInstalado lancador;
        QFile manual(Pastas::DirAjuda() + QStringLiteral("KOVA_Manual_2005.HLP"));
        QVERIFY(manual.open(QIODevice::WriteOnly));
        manual.close();
        TF_Princip janela;
        // The default is checked first, so the change seen after the command is known to come from
        // it.
        QVERIFY(Ajuda::arquivo().endsWith(QStringLiteral("Help/KOVA2005.HLP")));

        // No document window: the manual stays the help file.
        janela.acao(QStringLiteral("Manual20021"))->trigger();
        QCOMPARE(lancador->abertos.size(), 1);
        QVERIFY(lancador->abertos.first().endsWith(QStringLiteral("Help/KOVA_Manual_2005.HLP")));
        QVERIFY(Ajuda::arquivo().endsWith(QStringLiteral("Help/KOVA_Manual_2005.HLP")));

        // A document window, even one whose header is not open, brings the default back.
        GanchosDocumentoGuardados guardados;
        // Only existeJanela is replaced. The next check shows that this alone does not count as an
        // open document, which is exactly the case to be tested.
        guardados->existeJanela = [] { return true; };
        QVERIFY(!ExisteDocumentoAberto());
        // The help file is still the manual from the first call, so finding the default below
        // means that this second call restored it.
        janela.acao(QStringLiteral("Manual20021"))->trigger();
        QCOMPARE(lancador->abertos.size(), 2);
        QVERIFY(Ajuda::arquivo().endsWith(QStringLiteral("Help/KOVA2005.HLP")));
        QCOMPARE(roteiro->textos(), QStringList());
    }

    // The news window appears on the first start, and unticking its box is remembered in the
    // settings file so that a second start does not show it.
    void novidadesSeguemOArquivo() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        bool marcado = false;
        GanchoModalTeste modal([&](QDialog& d) {
            auto* nov = qobject_cast<TF_NovidadesAbertura*>(&d);
            if (!nov) return int(QDialog::Rejected);
            // The state is read before the box is unticked, because the test also checks that the
            // box starts ticked.
            marcado = nov->Chk_Exibir->isChecked();
            nov->Chk_Exibir->setChecked(false); // the user unticks "Sempre exibir"
            nov->accept();
            return int(QDialog::Accepted);
        });
        {
            TF_Princip janela;
            janela.show();
            // The news window opens some time after show() returns, so its class has to be
            // awaited.
            QTRY_COMPARE(modal.classes, QStringList{QStringLiteral("TF_NovidadesAbertura")});
            QVERIFY(marcado);
            QCOMPARE(janela.windowTitle(), QStringLiteral("KOVA - Versão 2023.1"));
            // The settings are read from the file only after this close, which is when the main
            // window writes them.
            QVERIFY(janela.close());
        }
        QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Novidades/Abertura")).toString(), QStringLiteral("0"));
        modal.classes.clear();
        {
            TF_Princip janela;
            QSignalSpy fim(&janela, &TF_Princip::inicioConcluido);
            janela.show();
            // The absence of a window can only be judged once start-up is over; checking right
            // after show() would pass even if the news were about to open.
            QVERIFY(fim.wait());
            QVERIFY(modal.classes.isEmpty());
        }
    }

    void arquivoSoComNovidadesGanhaAsChavesGravadas() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        GanchoModalTeste modal;
        // A file with a single key, so the other keys found after the close must have been added
        // by the program.
        escreveIni(QStringLiteral("[Novidades]\nAbertura=0\n"));
        {
            TF_Princip janela;
            QSignalSpy fim(&janela, &TF_Princip::inicioConcluido);
            janela.show();
            QVERIFY(fim.wait());
            QVERIFY(modal.classes.isEmpty());
            // The file has no [Parametros] section, so these are the defaults. PortaSocket is
            // among the keys written below, while TimeOutEnvio is not, although it has a default
            // too.
            QCOMPARE(Configuracao.PortaSocket, 1081);
            QCOMPARE(Configuracao.TimeOutEnvio, 600);
            QVERIFY(janela.close());
        }
        QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
        QStringList chaves = ini.allKeys();
        // Sorted so that the comparison does not depend on the order in which the keys are
        // returned.
        chaves.sort();
        QCOMPARE(
            chaves,
            (QStringList{QStringLiteral("Novidades/Abertura"), QStringLiteral("Novidades/Atualiza"),
                         QStringLiteral("Novidades/Envio"), QStringLiteral("Parametros/FtpPassivo"),
                         QStringLiteral("Parametros/IPProxy"), QStringLiteral("Parametros/IpServidor"),
                         QStringLiteral("Parametros/PortaFtp"), QStringLiteral("Parametros/PortaProxy"),
                         QStringLiteral("Parametros/PortaSocket"), QStringLiteral("Parametros/UsarProxy")}));
        // The key that was already there keeps its "0", while Envio, which was missing, gets its
        // default "1".
        QCOMPARE(ini.value(QStringLiteral("Novidades/Abertura")).toString(), QStringLiteral("0"));
        QCOMPARE(ini.value(QStringLiteral("Novidades/Envio")).toString(), QStringLiteral("1"));
    }

    // Some keys are read but not written back. Saving must leave them in the file, so
    // GravaConfiguracao has to update single keys and not replace the contents as a whole.
    void valoresLidosENaoGravadosSobrevivem() {
        AmbienteTeste amb;
        escreveIni(
            QStringLiteral("[Parametros]\nSocketRetry=3\nTimeOutEnvio=abc\nUsarProxy=1\nIPProxy=10.0.0.1\n"
                           "PortaProxy=8080\nFtpPassivo=true\nTimeOutAtualiza=30\n"
                           "ServidorAtualizacao=ftp.exemplo.ov\n[Novidades]\nAbertura=0\n"));
        LeConfiguracao();
        QCOMPARE(Configuracao.SocketRetry, 3);
        QCOMPARE(Configuracao.TimeOutEnvio, 600); // not a number: the default
        QVERIFY(Configuracao.UsarProxy);
        QCOMPARE(Configuracao.IPProxy, QStringLiteral("10.0.0.1"));
        QCOMPARE(Configuracao.PortaProxy, 8080);
        QVERIFY(Configuracao.FtpPassivo);
        QCOMPARE(Configuracao.TimeOutAtualiza, 30);
        QCOMPARE(Configuracao.ServidorAtualizacao, QStringLiteral("ftp.exemplo.ov"));
        // Changed in memory only to show that saving ignores it; with the value unchanged, the
        // check on the file could not tell the two cases apart.
        Configuracao.ServidorAtualizacao = QStringLiteral("mudado");
        GravaConfiguracao();
        QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Parametros/SocketRetry")).toString(), QStringLiteral("3"));
        // Read as "true" and saved as "1": both forms are accepted on reading, but writing uses
        // digits.
        QCOMPARE(ini.value(QStringLiteral("Parametros/FtpPassivo")).toString(), QStringLiteral("1"));
        // The update server's host is never written: the file keeps its own.
        QCOMPARE(ini.value(QStringLiteral("Parametros/ServidorAtualizacao")).toString(),
                 QStringLiteral("ftp.exemplo.ov"));
        QCOMPARE(ini.value(QStringLiteral("Parametros/TimeOutAtualiza")).toString(), QStringLiteral("30"));
    }

    // A run that changed no setting leaves the file untouched: its comment stays,
    // which a rewrite would drop.
    void configuracaoSemMudancaNaoRegravaOArquivo() {
        AmbienteTeste amb;
        escreveIni(QStringLiteral("[Novidades]\nAbertura=0\n"));
        LeConfiguracao();
        // This first save completes the file, so that the second one below has nothing left to
        // add. Without it, the missing keys alone would cause a rewrite.
        GravaConfiguracao(); // the keys the file lacked are written
        QFile f(caminhoConfiguracao());
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The comment is added after the first save because QSettings drops comments when it
        // rewrites a file, and that loss is how the test detects a rewrite.
        const QByteArray comComentario = "; escrito à mão\n" + f.readAll();
        f.close();
        // Makes sure that the first save did add the missing keys; otherwise the unchanged file
        // below could mean that saving does nothing at all.
        QVERIFY(comComentario.contains("PortaSocket=1081"));
        escreveIni(QString::fromUtf8(comComentario));
        // Reading again brings the settings in memory level with the file, which is the condition
        // for the save to leave it alone.
        LeConfiguracao();
        GravaConfiguracao();
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The comparison is byte for byte, so a change in order, spacing or line ends would also
        // fail.
        QCOMPARE(f.readAll(), comComentario);
        f.close();
        // A changed setting is written.
        Configuracao.Abertura = true;
        // The opposite case: Abertura goes from 0 to 1 and must reach the file, so skipping the
        // save when nothing changed does not also skip real changes.
        GravaConfiguracao();
        QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
        QCOMPARE(ini.value(QStringLiteral("Novidades/Abertura")).toString(), QStringLiteral("1"));
    }
};

// Supplies main() with a QApplication, which widgets need. The .moc file is included after the
// class because Q_OBJECT is used in a source file, and the generated code needs the full class
// definition.
QTEST_MAIN(TestPrincipal)
#include "test_principal.moc"
