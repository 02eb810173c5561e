/*
 * Runs the document set-up dialog, TF_TipoDoc, on a new AmbienteTeste for each test and checks how
 * a typed month decides which kinds, presentations and sections can be chosen, what makes OK
 * refuse, and which values the caller reads afterwards. Most tests pass a step to mostra, which
 * hooks the modal run so that the step works on the visible dialog while Executa is waiting. The
 * controls are compared as short strings, one character each, so a mismatch shows a whole group at
 * once. Results depend on today's date, so tests that type a month set Relogio first, and cleanup
 * restores it.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DialogoRealTeste.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Relogio.h"
#include "UTipoDoc.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTest>

namespace {

// The registration that contribuinte stores and mostra hands to Executa. Both must use the same
// one, or the dialog would be set up for a taxpayer with no row in the test database.
const QString INSC = QStringLiteral("081.234.56-7");

// One character per control: x ticked, X ticked but disabled, - free, . disabled.
QString estado(const QAbstractButton* b) {
    // The tick is looked at before the enabled state, so a choice that is ticked but locked gives
    // "X" and is not lost among the plain disabled ones. For example "X.--" is a ticked, locked
    // first radio, a disabled second one and two free ones.
    if (b->isChecked()) return b->isEnabled() ? QStringLiteral("x") : QStringLiteral("X");
    return b->isEnabled() ? QStringLiteral("-") : QStringLiteral(".");
}
// Regime Normal, Regime Estimativa, Produtor Rural.
QString tipos(const TF_TipoDoc& d) {
    return estado(d.rb_RegNormalApuracao) + estado(d.rb_RegEstimativa) + estado(d.rb_ProRural);
}
// By STTIPO code: original on time, rectifying on time, original late, rectifying late.
QString formas(const TF_TipoDoc& d) {
    // The position in the string equals the FormaApresentacao code: a tick in the second place is
    // 1, one in the fourth place is 3.
    return estado(d.rb_OriginalPrazo) + estado(d.rb_RetifPrazo) + estado(d.rb_OriginalForaPrazo) +
           estado(d.rb_RetifForaPrazo);
}
// The first seven section boxes in control order.
QString caixas(const TF_TipoDoc& d) {
    QString r;
    // cb_MRCombustivel is left out and has to be checked apart. Places count from the left:
    // cb_GIICMS is third, cb_Estoque fourth, cb_CreditoAcumulado sixth. The INFESP columns read in
    // confirmacao follow a different order.
    for (const QCheckBox* c : {d.cb_MudancaMunicipio, d.cb_ValorAdicionado, d.cb_GIICMS, d.cb_Estoque,
                               d.cb_OpcRegApuracao, d.cb_CreditoAcumulado, d.cb_MovimentoCafeCru})
        r += estado(c);
    return r;
}

// Types the month as real key presses, so the mask and the change handler run as they do for a
// user. The edit is emptied and the cursor put at the start first, so digits of an earlier month
// cannot mix in. "052010" ends up as 05/2010, and an empty string just leaves the edit blank.
void digita(TF_TipoDoc& d, const QString& digitos) {
    d.me_Ref->setFocus();
    d.me_Ref->clear();
    d.me_Ref->setCursorPosition(0);
    QTest::keyClicks(d.me_Ref, digitos);
}

// Runs the set-up of INSC; `passo` drives the dialog while it is shown.
int mostra(TF_TipoDoc& d, const std::function<void(TF_TipoDoc&)>& passo) {
    // The hook has to exist before Executa is called and stay alive until it returns, which is why
    // it is a local of this function. What its lambda returns stands for the outcome of the modal
    // run.
    GanchoModalTeste gancho([&](QDialog& dlg) {
        dlg.show();
        dlg.activateWindow();
        // Focus checks need an active window, since QApplication::focusWidget() is null without
        // one. A failed activation only warns here; tests that look at the focus then fail by
        // themselves.
        if (!QTest::qWaitForWindowActive(&dlg)) qWarning("janela não ativa");
        // The cast is unchecked and holds as long as the dialog run through the hook is the
        // TF_TipoDoc. A QCOMPARE that fails inside `passo` returns from `passo` alone: the dialog
        // is still hidden and the checks after mostra still run.
        passo(static_cast<TF_TipoDoc&>(dlg));
        // A dialog that was neither accepted nor rejected has result 0, which is
        // QDialog::Rejected. So a step that leaves the dialog open after a refused OK makes mostra
        // return Rejected.
        const int r = dlg.result();
        dlg.hide();
        return r;
    });
    return d.Executa(INSC);
}

} // namespace

// The document set-up: reference rules, kinds, presentation and the hand-back.
class TestJanelaTipoDoc : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> amb;

    void contribuinte(const QVariantMap& extra = {}) {
        QVariantMap v{{QStringLiteral("CNPJ"), QStringLiteral("11.222.333/0001-81")},
                      {QStringLiteral("DSENDERECO"), QStringLiteral("RUA A")},
                      {QStringLiteral("CDMUNICIP"), QStringLiteral("00001")},
                      {QStringLiteral("TPMRESC"), QStringLiteral("N")}};
        // QVariantMap::insert replaces the value of an existing key, so an entry in `extra` wins
        // over the default above.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            v.insert(it.key(), it.value());
        amb->adicionaContribuinte(INSC, QStringLiteral("EMPRESA TESTE LTDA"), v);
    }
    // Takes the month with the year first, "201005" for 05/2010. The amount only has to be
    // positive: vrteSemValor shows that zero, null and negative values count as no VRTE.
    void vrte(const QString& aaaamm) {
        amb->insere(QStringLiteral("UFIR"),
                    {{QStringLiteral("AAMMREF"), aaaamm}, {QStringLiteral("VLUFIR"), 2.5}});
    }

private slots:
    // The environment comes first because contribuinte writes through `amb`. The clock is left
    // alone here, so each test that depends on today's date has to set it.
    void init() {
        amb = std::make_unique<AmbienteTeste>();
        contribuinte();
    }
    // QtTest calls this after a failed test as well, so a date set by one test does not leak into
    // the next.
    void cleanup() {
        amb.reset();
        Relogio::restaura();
    }

    // Looks at the dialog as constructed, without Executa and without showing it.
    void controles() {
        TF_TipoDoc d;
        QCOMPARE(d.windowTitle(), QStringLiteral("Abrir Documento"));
        QCOMPARE(d.me_Ref->editMask().classic(), QStringLiteral("!99/9999;1;_"));
        QCOMPARE(d.me_Ref->textoMascara(), QStringLiteral("  /    "));
        // 3 kinds, 4 presentations, 7 sections and cb_MRCombustivel make 15 characters. All dots
        // means that nothing is ticked and nothing can be ticked before a month is typed.
        QCOMPARE(tipos(d) + formas(d) + caixas(d) + estado(d.cb_MRCombustivel),
                 QStringLiteral("...............").left(15));
        // isHidden() is true only for a widget that was hidden explicitly. isVisible() would prove
        // nothing here, as it is false for every child of a dialog that has not been shown.
        QVERIFY(d.rb_ProRural->isHidden());
        QVERIFY(d.cb_OpcRegApuracao->isHidden());
        QCOMPARE(d.gb_InformacoesEspeciais->title(), QStringLiteral("Informações Especiais"));
        QCOMPARE(d.cb_MovimentoCafeCru->text(), QStringLiteral("Movimento Café Cru"));
        QCOMPARE(d.BtnCancelar->text(), QStringLiteral("Cancelar"));
    }

    void referencia_data() {
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<QString>("prazo"); // LIMENTRE of the month; empty: no row
        QTest::addColumn<QString>("tipos");
        QTest::addColumn<QString>("formas");
        QTest::addColumn<QString>("caixas");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("mensagem");

        // The deadline day itself still counts as on time: 15/05 against a limit of 15/05 leaves
        // the two on-time presentations free. April also has the third and fourth sections,
        // cb_GIICMS and cb_Estoque, ticked and locked, unlike the March rows.
        QTest::newRow("abril no dia do prazo") << "042010" << QDate(2010, 5, 15) << "2010-05-15"
                                               << "x.."
                                               << "--.."
                                               << "--XX---" << true << "";
        // One day later the pairs swap: the on-time presentations are disabled and the late ones
        // are free.
        QTest::newRow("abril depois do prazo") << "042010" << QDate(2010, 5, 16) << "2010-05-15"
                                               << "x.."
                                               << "..--"
                                               << "--XX---" << true << "";
        // Without a LIMENTRE row the limit is the 15th of the following month, so 03/2010 is on
        // time up to 15/04/2010 and late from the 16th, as the next row shows.
        QTest::newRow("sem prazo gravado, dia 15 do mês seguinte") << "032010" << QDate(2010, 4, 15) << ""
                                                                   << "x.."
                                                                   << "--.."
                                                                   << "--.----" << true << "";
        QTest::newRow("sem prazo gravado, dia 16 do mês seguinte") << "032010" << QDate(2010, 4, 16) << ""
                                                                   << "x.."
                                                                   << "..--"
                                                                   << "--.----" << true << "";
        // With both regimes allowed none is ticked in advance, so the user has to choose. For
        // 08/2007 only one is left and it comes ticked.
        QTest::newRow("06/2007 deixa os dois regimes") << "062007" << QDate(2010, 1, 4) << ""
                                                       << "--."
                                                       << "..--"
                                                       << "--.----" << true << "";
        QTest::newRow("08/2007 só Regime Normal") << "082007" << QDate(2010, 1, 4) << ""
                                                  << "x.."
                                                  << "..--"
                                                  << "--.----" << true << "";
        // The current month is not a future one, and its limit, 15/06/2010, is still ahead, so it
        // counts as on time.
        QTest::newRow("mês corrente aceito") << "052010" << QDate(2010, 5, 20) << ""
                                             << "x.."
                                             << "--.."
                                             << "--.----" << true << "";
        // The only row refused while typing: the message appears at once, the edit goes blank and
        // OK is disabled.
        QTest::newRow("mês futuro") << "062010" << QDate(2010, 5, 20) << ""
                                    << "..."
                                    << "...."
                                    << "......." << false << "Referência maior que o mês corrente!";
        // Typing 12/2005 sets up the choices like any other month of that time. Its refusal comes
        // when OK is pressed, see confirmacaoRecusada.
        QTest::newRow("12/2005 avaliada ao digitar") << "122005" << QDate(2010, 1, 4) << ""
                                                     << "--."
                                                     << "..--"
                                                     << "--.----" << true << "";
        // Month 13 and 2019 leave every choice disabled but OK enabled and no message shown. The
        // user learns the reason on pressing OK.
        QTest::newRow("13/2010 não avaliada") << "132010" << QDate(2010, 1, 4) << ""
                                              << "..."
                                              << "...."
                                              << "......." << true << "";
        QTest::newRow("05/2019 não avaliada") << "052019" << QDate(2020, 1, 4) << ""
                                              << "..."
                                              << "...."
                                              << "......." << true << "";
    }
    void referencia() {
        QFETCH(QString, digitos);
        QFETCH(QDate, hoje);
        QFETCH(QString, prazo);
        QFETCH(QString, tipos);
        QFETCH(QString, formas);
        QFETCH(QString, caixas);
        QFETCH(bool, ok);
        QFETCH(QString, mensagem);
        RoteiroInstalado roteiro;
        // Set before the month is typed, because both the on-time test and the future-month test
        // compare with this date.
        Relogio::fixa(QDateTime(hoje, QTime(10, 0)));
        // An empty column means that no row is stored, which makes the dialog use its default
        // limit. Otherwise the key is turned round: "042010" gives "2010" + "04" = "201004".
        if (!prazo.isEmpty())
            amb->insere(QStringLiteral("LIMENTRE"),
                        {{QStringLiteral("AAMMREF"), digitos.mid(2) + digitos.left(2)},
                         {QStringLiteral("DTENTREGA"), prazo}});
        TF_TipoDoc d;
        mostra(d, [&](TF_TipoDoc& t) {
            digita(t, digitos);
            // The `::` is needed because the fetched QStrings have the same names as the helper
            // functions and hide them.
            QCOMPARE(::tipos(t), tipos);
            QCOMPARE(::formas(t), formas);
            QCOMPARE(::caixas(t), caixas);
            QCOMPARE(t.BtnOk->isEnabled(), ok);
            if (mensagem.isEmpty()) {
                QCOMPARE(roteiro->textos(), QStringList());
            } else {
                // The list must hold exactly one text, so this also fails if blanking the edit
                // after the message brings up a second one.
                QCOMPARE(roteiro->textos(), QStringList{mensagem});
                QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("KOVA."));
                QCOMPARE(t.me_Ref->textoMascara(), QStringLiteral("  /    "));
                QCOMPARE(QApplication::focusWidget(), t.me_Ref);
            }
        });
    }

    // Tab reaches the kind and the presentation on their chosen radio buttons, not
    // on the frames around them, and every stop shows that it has the focus.
    void ordemDoTab() {
        RoteiroInstalado roteiro;
        Relogio::fixa(QDateTime(QDate(2010, 6, 1), QTime(10, 0)));
        vrte(QStringLiteral("201005"));
        TF_TipoDoc d;
        QStringList paradas;
        mostra(d, [&](TF_TipoDoc& t) {
            digita(t, QStringLiteral("052010"));
            // Tab enters a radio group on its ticked button. 05/2010 ticks the kind by itself but
            // no presentation, so one is ticked here to give that group a known stop.
            t.rb_OriginalPrazo->setChecked(true);
            paradas = JanelaTeste(t).paradasDeTab();
        });
        // Two sections are missing on purpose: cb_GIICMS is disabled for 05/2010 and
        // cb_OpcRegApuracao is hidden, so Tab passes over both.
        QCOMPARE(paradas,
                 (QStringList{QStringLiteral("me_Ref"), QStringLiteral("rb_RegNormalApuracao"),
                              QStringLiteral("rb_OriginalPrazo"), QStringLiteral("cb_MudancaMunicipio"),
                              QStringLiteral("cb_ValorAdicionado"), QStringLiteral("cb_Estoque"),
                              QStringLiteral("cb_CreditoAcumulado"), QStringLiteral("cb_MovimentoCafeCru"),
                              QStringLiteral("BtnOk"), QStringLiteral("BtnCancelar")}));
        QVERIFY(roteiro->textos().isEmpty());
    }

    void confirmacaoRecusada_data() {
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("foco"); // where the keyboard is after the message, shown there
        // All rows run on 01/06/2010 with a VRTE stored for 05/2010 only, and each expects a
        // single message.
        QTest::newRow("vazia") << ""
                               << "Informe a referência do documento."
                               << "Atenção"
                               << "me_Ref";
        QTest::newRow("mês 13") << "132010"
                                << "Referência inválida."
                                << "Erro!"
                                << "me_Ref";
        QTest::newRow("2019") << "052019"
                              << "Contribuinte desobrigado a apresentar o KOVA a partir de 01/2019."
                              << "Erro!"
                              << "me_Ref";
        QTest::newRow("2005")
            << "122005"
            << "Para declarar referências anteriores a 01/2006, utilize o programa da MERUL."
            << "Erro!"
            << "me_Ref";
        // 06/2007 allows both regimes and ticks neither, so the kind is missing. The keyboard goes
        // to the first kind that can be taken.
        QTest::newRow("sem tipo") << "062007"
                                  << "Selecione um Tipo de Declaração"
                                  << "Erro!"
                                  << "rb_RegNormalApuracao";
        // 05/2010 ticks its only regime, so the kind passes and the presentation is what is
        // missing. On 01/06 the month is still on time, which makes rb_OriginalPrazo the first
        // free choice.
        QTest::newRow("sem forma") << "052010"
                                   << "Selecione uma Forma de Apresentação"
                                   << "Erro!"
                                   << "rb_OriginalPrazo";
        // Past the deadline "Original no prazo" cannot be taken: the next one can.
        QTest::newRow("sem forma, fora do prazo") << "042010"
                                                  << "Selecione uma Forma de Apresentação"
                                                  << "Erro!"
                                                  << "rb_OriginalForaPrazo";
    }
    void confirmacaoRecusada() {
        QFETCH(QString, digitos);
        QFETCH(QString, mensagem);
        QFETCH(QString, titulo);
        QFETCH(QString, foco);
        RoteiroInstalado roteiro;
        Relogio::fixa(QDateTime(QDate(2010, 6, 1), QTime(10, 0)));
        // The rows for 06/2007 and 04/2010 have no VRTE and still get the message about the
        // missing choice, which shows that the choices are checked before the VRTE.
        vrte(QStringLiteral("201005"));
        TF_TipoDoc d;
        const int r = mostra(d, [&](TF_TipoDoc& t) {
            digita(t, digitos);
            t.BtnOk->click();
            QCOMPARE(roteiro->textos(), QStringList{mensagem});
            QCOMPARE(roteiro->exibidas().last().titulo, titulo);
            // The tab stops are counted from the widget that has the focus, so there must be one.
            // value(0) gives an empty string for an empty list, which then fails the comparison
            // without an index error.
            QVERIFY(QApplication::focusWidget());
            QCOMPARE(JanelaTeste(t).paradasDeTab().value(0), foco);
            QVERIFY(t.isVisible());
        });
        QCOMPARE(r, int(QDialog::Rejected));
        QCOMPARE(d.CodigoAbertura, 0);
        // These refusals come before the section switches are written. The missing VRTE in
        // confirmacao comes after, and leaves a row.
        QCOMPARE(amb->conta(QStringLiteral("INFESP")), 0);
    }

    // The same refusal in the real modal loops, the dialog's and its message box's:
    // once the box is answered the keyboard is back in the dialog, on the first
    // presentation it can take, and shows it there; Down moves it on.
    void recusaComCaixaRealDevolveOTecladoAEscolha() {
        Relogio::fixa(QDateTime(QDate(2010, 6, 1), QTime(10, 0)));
        const CaixasReais caixas;
        // Checked at the end through esgotado(), so a run that used up its waiting time fails
        // there.
        const LimiteDeEspera limite;
        QStringList respondidos;
        QStringList paradas;
        QString depoisDaSeta;
        TF_TipoDoc d;
        // Has to be in place before Executa, which does not return until the dialog closes. The
        // first lambda picks the dialog to act on, the second works on it from inside its own
        // loop.
        const VigiaDialogoReal vigia(
            respondidos, [](QDialog* dlg) { return qobject_cast<TF_TipoDoc*>(dlg) != nullptr; },
            [&](QDialog& dlg) {
                auto& t = static_cast<TF_TipoDoc&>(dlg);
                digita(t, QStringLiteral("042010"));
                // Set up before the key press for the same reason: Return opens the message box,
                // and keyClick comes back only after the box has been accepted.
                const VigiaDialogoReal caixa(
                    respondidos, [](QDialog* m) { return qobject_cast<QMessageBox*>(m) != nullptr; },
                    [](QDialog& m) { m.accept(); });
                QTest::keyClick(t.me_Ref, Qt::Key_Return); // the default button, OK
                // The box is gone: the dialog is active again, as a window manager makes
                // the window under a box once it closes (offscreen, none does).
                t.activateWindow();
                // Activation arrives through the event loop, so it is waited for. The null test
                // comes first because no widget has the focus while the active window changes.
                QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget()->window() == &t);
                paradas = JanelaTeste(t).paradasDeTab();
                // Arrow keys move within a radio group and skip disabled buttons, so Down goes
                // from the late original to the late rectifying one.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
                depoisDaSeta = QApplication::focusWidget()->objectName();
                // Ends the modal loop. Without it Executa would go on waiting.
                t.reject();
            });
        QCOMPARE(d.Executa(INSC), int(QDialog::Rejected));
        QVERIFY(!limite.esgotado());
        // The order matters: the dialog is met first, and the box opens from inside its step.
        QCOMPARE(respondidos, (QStringList{QStringLiteral("TF_TipoDoc"), QStringLiteral("QMessageBox")}));
        QCOMPARE(paradas.value(0), QStringLiteral("rb_OriginalForaPrazo"));
        QCOMPARE(depoisDaSeta, QStringLiteral("rb_RetifForaPrazo"));
    }

    void confirmacao() {
        RoteiroInstalado roteiro;
        Relogio::fixa(QDateTime(QDate(2010, 6, 1), QTime(10, 0)));
        // The month before the one typed below, with its accumulated credit switch on. Note the
        // "MM/yyyy" form of DTREF, against the year-first key of UFIR.
        amb->insere(QStringLiteral("INFESP"), {{QStringLiteral("NRINSCEST"), INSC},
                                               {QStringLiteral("DTREF"), QStringLiteral("04/2010")},
                                               {QStringLiteral("STCREDACUM"), QStringLiteral("S")}});
        TF_TipoDoc d;
        const int r = mostra(d, [&](TF_TipoDoc& t) {
            digita(t, QStringLiteral("052010"));
            // click() is used and not setChecked() so that the clicked handlers run as they do for
            // a user.
            t.rb_RetifPrazo->click();
            t.cb_ValorAdicionado->click();
            t.cb_CreditoAcumulado->click(); // the month before had the section: no warning
            t.BtnOk->click();
            // Without the month's VRTE the dialog stays, but the switches are written.
            QCOMPARE(
                roteiro->textos(),
                QStringList{"VRTE não registrada para o mês solicitado. Acesse a tabela de VRTE no menu e "
                            "informe o valor."});
            QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Erro"));
            QCOMPARE(roteiro->exibidas().last().icone, Mensagens::Icone::Erro);
            QVERIFY(t.isVisible());
            QCOMPARE(amb->conta(QStringLiteral("INFESP"), QStringLiteral("DTREF = '05/2010'")), 1);
            // The row is added while the dialog is open and the next OK succeeds, so the VRTE has
            // to be read at each OK and not kept from the first one.
            vrte(QStringLiteral("201005"));
            t.BtnOk->click();
        });
        QCOMPARE(r, int(QDialog::Accepted));
        QCOMPARE(d.Referencia(), QStringLiteral("05/2010"));
        QCOMPARE(d.TipoDocumento, 0);
        QCOMPARE(d.FormaApresentacao, 1);
        // The letters follow the column order of the SELECT below: STVLADICIO is second, hence B,
        // and STCREDACUM seventh, hence G. On the dialog cb_CreditoAcumulado is the sixth box, so
        // the two orders must not be mixed.
        QCOMPARE(d.SecoesEspeciais, QStringLiteral("BG"));
        QCOMPARE(d.CodigoAbertura, 1);
        // The eight switches are joined into one text. In SQL a NULL in any of them makes the
        // whole result NULL, so the comparison also proves that each unticked section was written
        // as "N".
        QSqlQuery q = executa(
            amb->db(), QStringLiteral("SELECT STMUDAMUNI||STVLADICIO||STGIICMS||STMOVCACRU||STESTOQUE||"
                                      "STOPCREGAP||STCREDACUM||STMRESC FROM INFESP WHERE DTREF = '05/2010'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("NSNNNNSN"));
    }

    // A month whose stored VRTE is 0 or empty (old data) has no VRTE: refused as a
    // month without its row.
    void vrteSemValor_data() {
        QTest::addColumn<QVariant>("valor");
        QTest::newRow("zero") << QVariant(0.0);
        // An invalid QVariant is stored as NULL, so the month has its row but no amount.
        QTest::newRow("vazio") << QVariant();
        QTest::newRow("negativo") << QVariant(-1.0);
    }
    void vrteSemValor() {
        QFETCH(QVariant, valor);
        RoteiroInstalado roteiro;
        Relogio::fixa(QDateTime(QDate(2010, 6, 1), QTime(10, 0)));
        amb->insere(QStringLiteral("UFIR"), {{QStringLiteral("AAMMREF"), QStringLiteral("201005")},
                                             {QStringLiteral("VLUFIR"), valor}});
        TF_TipoDoc d;
        const int r = mostra(d, [&](TF_TipoDoc& t) {
            digita(t, QStringLiteral("052010"));
            t.rb_RetifPrazo->click();
            t.BtnOk->click();
            QCOMPARE(
                roteiro->textos(),
                QStringList{"VRTE não registrada para o mês solicitado. Acesse a tabela de VRTE no menu e "
                            "informe o valor."});
            QVERIFY(t.isVisible());
            QCOMPARE(t.CodigoAbertura, 0);
            // Corrects the stored value under the open dialog. The same choices are then accepted
            // without being typed again.
            executa(amb->db(), QStringLiteral("UPDATE UFIR SET VLUFIR = 2.5 WHERE AAMMREF = '201005'"));
            t.BtnOk->click();
        });
        QCOMPARE(r, int(QDialog::Accepted));
        QCOMPARE(d.CodigoAbertura, 1);
    }

    void documentoGravado_data() {
        QTest::addColumn<QString>("digitos");
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("tipos");
        QTest::addColumn<QString>("formas");
        QTest::addColumn<QString>("caixas");
        QTest::addColumn<int>("tipo");
        QTest::addColumn<int>("forma");
        // Stored as original on time and reopened after the deadline: the tick stays.
        QTest::newRow("Regime Normal no prazo") << "042010"
                                                << "SITDIA"
                                                << "x.."
                                                << "X.--"
                                                << "--XX---" << 0 << 0;
        // For 05/2007 both regimes are free, and the stored document decides which is ticked. Form
        // 3 ticks the fourth presentation, the late rectifying one. With Regime Estimativa the
        // last two sections, cb_CreditoAcumulado and cb_MovimentoCafeCru, are disabled.
        QTest::newRow("Estimativa da DS") << "052007"
                                          << "DIASIMPL"
                                          << "-x."
                                          << "..-x"
                                          << "--.--.." << 1 << 3;
        // Expects the same controls and results as the row before: it must not matter which of the
        // two tables holds the document.
        QTest::newRow("Estimativa em SITDIA") << "052007"
                                              << "SITDIA"
                                              << "-x."
                                              << "..-x"
                                              << "--.--.." << 1 << 3;
    }
    void documentoGravado() {
        QFETCH(QString, digitos);
        QFETCH(QString, tabela);
        QFETCH(QString, tipos);
        QFETCH(QString, formas);
        QFETCH(QString, caixas);
        QFETCH(int, tipo);
        QFETCH(int, forma);
        RoteiroInstalado roteiro;
        Relogio::fixa(QDateTime(QDate(2010, 6, 1), QTime(10, 0)));
        // Both forms of the month are needed: from "042010" come "04/2010" for adicionaDocumento
        // and "201004" for UFIR and DIASIMPL.
        const QString ref = digitos.left(2) + QLatin1Char('/') + digitos.mid(2);
        const QString aaaamm = digitos.mid(2) + digitos.left(2);
        vrte(aaaamm);
        // The DIASIMPL row carries no kind, only the presentation as text. Being found in that
        // table is what makes the dialog report kind 1.
        if (tabela == QLatin1String("SITDIA"))
            amb->adicionaDocumento(INSC, ref, tipo, forma);
        else
            amb->insere(QStringLiteral("DIASIMPL"), {{QStringLiteral("NRINSCEST"), INSC},
                                                     {QStringLiteral("DTREF"), aaaamm},
                                                     {QStringLiteral("STORIGINAL"), QString::number(forma)}});
        TF_TipoDoc d;
        // No radio button is clicked: OK must accept what was restored from the stored document,
        // even where the ticked presentation is locked, as in the 04/2010 row.
        const int r = mostra(d, [&](TF_TipoDoc& t) {
            digita(t, digitos);
            QCOMPARE(::tipos(t), tipos);
            QCOMPARE(::formas(t), formas);
            QCOMPARE(::caixas(t), caixas);
            t.BtnOk->click();
        });
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(r, int(QDialog::Accepted));
        QCOMPARE(d.TipoDocumento, tipo);
        QCOMPARE(d.FormaApresentacao, forma);
    }

    void produtorRural() {
        RoteiroInstalado roteiro;
        // Past 15/06/2010, the default limit for 05/2010, so an ordinary taxpayer would get the
        // late presentations here.
        Relogio::fixa(QDateTime(QDate(2010, 8, 1), QTime(10, 0)));
        vrte(QStringLiteral("201005"));
        // STTIPO 1 is what ticks the rectifying presentation when the month is typed.
        amb->insere(QStringLiteral("PRODUTORRURAL"), {{QStringLiteral("NRINSCEST"), INSC},
                                                      {QStringLiteral("DTREF"), QStringLiteral("05/2010")},
                                                      {QStringLiteral("NRNOTA"), QStringLiteral("0000001")},
                                                      {QStringLiteral("STTIPO"), 1}});
        TF_TipoDoc d;
        // Set before Executa runs, so that the set-up already treats the taxpayer as a producer.
        d.EhProdutor = true;
        const int r = mostra(d, [&](TF_TipoDoc& t) {
            digita(t, QStringLiteral("052010"));
            QCOMPARE(tipos(t), QStringLiteral("..x"));
            QCOMPARE(formas(t), QStringLiteral("-x..")); // late or not, only the two "no prazo" kinds
            QCOMPARE(caixas(t), QStringLiteral("......."));
            t.rb_OriginalPrazo->click();
            t.BtnOk->click();
        });
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(r, int(QDialog::Accepted));
        // The kind code is 3 although the radio button is third in tipos(), so the code cannot be
        // taken from the position. The presentation is 0 because the click above replaced the
        // stored 1.
        QCOMPARE(d.TipoDocumento, 3);
        QCOMPARE(d.FormaApresentacao, 0);
        QCOMPARE(d.SecoesEspeciais, QString());
    }

    void saidaDaReferencia_data() {
        QTest::addColumn<QString>("texto"); // placed in the edit as shown, blanks unfilled
        QTest::addColumn<QString>("saida"); // "tab", "ok" (mouse) or "cancelar" (mouse)
        QTest::addColumn<QString>("resultado");
        QTest::addColumn<QStringList>("mensagens");
        QTest::addColumn<QString>("tipos");
        // Leaving the edit blank with Tab brings the message and puts the focus back in the edit.
        // Leaving it through Cancel, in the next row, must stay silent.
        QTest::newRow("vazia com Tab") << "  /    "
                                       << "tab"
                                       << "  /    " << QStringList{"Informe a Referência"} << "...";
        QTest::newRow("vazia com Cancelar") << "  /    "
                                            << "cancelar"
                                            << "  /    " << QStringList() << "...";
        // What the change handler has seen is not evaluated again on leaving.
        QTest::newRow("incompleta com Tab") << "5 /10  "
                                            << "tab"
                                            << "5 /10  " << QStringList() << "...";
        QTest::newRow("mês 13 com Tab") << "13/2010"
                                        << "tab"
                                        << "13/2010" << QStringList() << "...";
        // The focus stays in the edit, so the click on OK does nothing more.
        QTest::newRow("vazia com OK") << "  /    "
                                      << "ok"
                                      << "  /    " << QStringList{"Informe a Referência"} << "...";
    }
    void saidaDaReferencia() {
        QFETCH(QString, texto);
        QFETCH(QString, saida);
        QFETCH(QString, resultado);
        QFETCH(QStringList, mensagens);
        QFETCH(QString, tipos);
        RoteiroInstalado roteiro;
        Relogio::fixa(QDateTime(QDate(2010, 6, 1), QTime(10, 0)));
        TF_TipoDoc d;
        const int r = mostra(d, [&](TF_TipoDoc& t) {
            t.me_Ref->setFocus();
            // The checks under test run when the edit loses the focus, so it must really have it
            // before the exit.
            QTRY_COMPARE(QApplication::focusWidget(), t.me_Ref);
            // Places the whole text at once, blanks included, so a half-filled month such as "5
            // /10  " can be set up exactly.
            t.me_Ref->defineTextoMascara(texto);
            if (saida == QLatin1String("tab"))
                QTest::keyClick(t.me_Ref, Qt::Key_Tab);
            else
                QTest::mouseClick(saida == QLatin1String("ok") ? t.BtnOk : t.BtnCancelar, Qt::LeftButton);
            QCOMPARE(t.me_Ref->textoMascara(), resultado);
            // For the click on OK the single text is the one shown on leaving the edit. The
            // handler of OK has its own wording for a blank month, which would appear as a second
            // entry if it ran too.
            QCOMPARE(roteiro->textos(), mensagens);
            if (!mensagens.isEmpty()) {
                QCOMPARE(roteiro->exibidas().last().titulo, QStringLiteral("Erro!"));
                QCOMPARE(QApplication::focusWidget(), t.me_Ref);
            }
            QCOMPARE(::tipos(t), tipos);
        });
        // Holds for every exit: Cancel rejects the dialog, and the others leave it open with its
        // result still 0.
        QCOMPARE(r, int(QDialog::Rejected));
    }
};

// The moc file is included after the class because a Q_OBJECT class defined in a .cpp needs its
// generated code in the same translation unit.
QTEST_MAIN(TestJanelaTipoDoc)
#include "test_janela_tipodoc.moc"
