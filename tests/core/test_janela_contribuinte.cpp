/*
 * Drives the taxpayer dialog as a user would, with real focus changes, keys and clicks, and then
 * checks the database rows. CadastraContribuinte opens the dialog; GanchoModalTeste hands it to a
 * test function, which goes through conduz to show it, run the steps and return its result.
 * RoteiroInstalado records the messages and supplies queued answers, so an answer must be queued
 * before the click that asks. Identity checks run when an edit loses the focus and again at OK,
 * which is why the order of typing matters and why many checks wait for the event loop. The last
 * tests cover ExcluiContribuinte, which needs no dialog.
 */
#include "UContri.h"

#include "Ajuda.h"
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "ErroTeste.h"
#include "GanchoModalTeste.h"
#include "JanelaTeste.h"
#include "MaskedEdit.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlRecord>
#include <QTest>

#include <functional>

namespace {

// Identities with their real check digits.
const QString Inscricao = QStringLiteral("080.123.45-7");
// A second valid registration, for rows that must stay apart from those of the first one.
const QString Inscricao2 = QStringLiteral("081.000.01-4");
// The tests make a wrong identity by changing its last digit, for example ...0182 for ...0181, so
// that the check digits and not the length cause the refusal.
const QString Cnpj = QStringLiteral("11.222.333/0001-81");
const QString Cpf = QStringLiteral("123.456.789-09");
// The representative's CPF and this one differ so that a value written to the wrong one of the
// columns NRCPF and CPF is noticed.
const QString Cpf2 = QStringLiteral("987.654.321-00");
const QString Produtor = QStringLiteral("1234567-97");

// Decodes the accented literals as UTF-8, whatever the system's character set.
QString S(const char* t) {
    return QString::fromUtf8(t);
}

// Finds a control by its object name at any depth. A wrong name or type ends the whole test
// program here, since the callers use the result without testing it.
template <class T> T* acha(QWidget& janela, const QString& nome) {
    T* c = janela.findChild<T*>(nome);
    if (!c) qFatal("Controle ausente: %s", qPrintable(nome));
    return c;
}

// Empty when no widget has the focus. The callers mostly poll it with QTRY_COMPARE, because the
// dialog may move the focus after the event in progress.
QString nomeDoFoco() {
    QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QString();
}

// Types into an edit as the user would: focus, start of the text, keys. An edit
// holding text is emptied first.
void digita(QWidget& janela, const QString& nome, const QString& teclas) {
    auto* e = acha<QLineEdit>(janela, nome);
    // Taking the focus also makes the previous edit lose it, so typing into one field can start
    // the check of another.
    e->setFocus();
    QTRY_VERIFY(e->hasFocus());
    // For a masked edit text() may include the mask's literals, so this can also run on an edit
    // that looks empty; the deletion is harmless then.
    if (!e->text().isEmpty()) {
        e->selectAll();
        QTest::keyClick(e, Qt::Key_Delete);
    }
    // The mask fills from the cursor, so the keys must start at the first position.
    e->home(false);
    QTest::keyClicks(e, teclas);
}

void clica(QWidget& janela, const QString& nome) {
    JanelaTeste(janela).clica(nome);
}

// Picks a municipality from the drop-down with the arrow keys.
void escolheMunicipio(QWidget& janela, int passos) {
    auto* c = acha<QComboBox>(janela, QStringLiteral("DBLookupComboBox1"));
    c->setFocus();
    QTRY_VERIFY(c->hasFocus());
    // A negative count goes up. From no choice, three presses down reach the third item; the combo
    // box is left focused.
    for (int i = 0; i < qAbs(passos); ++i)
        QTest::keyClick(c, passos > 0 ? Qt::Key_Down : Qt::Key_Up);
}

// What a complete contributor form holds: edit name -> keys typed (for the
// municipality, the number of arrow-down presses). The identity comes last, so the
// registration's exit check runs when OK is clicked.
QList<QPair<QString, QString>> formularioCompleto() {
    return {{QStringLiteral("DBEdit2"), QStringLiteral("EMPRESA CAPIXABA LTDA")},
            {QStringLiteral("DBEdit5"), QStringLiteral("RUA SETE, 10")},
            {QStringLiteral("DBLookupComboBox1"), QStringLiteral("3")},
            {QStringLiteral("DBEdit1"), QStringLiteral("02733334444")},
            {QStringLiteral("dbed_RepresentanteLegal"), QStringLiteral("JOSE DA SILVA")},
            {QStringLiteral("ME_CPF"), QStringLiteral("12345678909")},
            {QStringLiteral("ME_Cnpj"), QStringLiteral("11222333000181")},
            {QStringLiteral("ME_InscEst"), QStringLiteral("080123457")}};
}

// Fills the form, with some entries replaced ("nome=teclas"; empty keys leave the
// control untouched).
void preenche(TF_Cont& f, const QStringList& trocas = {}) {
    // Replacements by control name. The first "=" separates name from keys, so the keys may hold
    // further ones.
    QMap<QString, QString> troca;
    for (const QString& t : trocas)
        troca.insert(t.section(QLatin1Char('='), 0, 0), t.section(QLatin1Char('='), 1));
    const auto campos = formularioCompleto();
    for (const auto& [nome, padrao] : campos) {
        // The default applies only to a name that is not listed: "ME_CPF=" gives empty keys and
        // skips the edit, while no entry at all types the full number.
        const QString teclas = troca.value(nome, padrao);
        if (teclas.isEmpty()) continue;
        if (nome == QLatin1String("DBLookupComboBox1"))
            escolheMunicipio(f, teclas.toInt());
        else
            digita(f, nome, teclas);
    }
}

// Shows the dialog, runs the test's steps and answers what the dialog answered; a
// dialog left open is cancelled.
int conduz(QDialog& d, const std::function<void(TF_Cont&)>& passos) {
    d.show();
    d.activateWindow();
    // A failed check inside the steps returns from the steps alone, so control comes back here.
    // The cast relies on TF_Cont being the dialog that the hook receives.
    if (QTest::qWaitForWindowActive(&d)) passos(static_cast<TF_Cont&>(d));
    // Without this a dialog left open by a failed step or on purpose would still be on the screen
    // when the caller reads its answer.
    if (d.isVisible()) d.reject();
    return d.result();
}

// Reads the stored row by column name. With no such registration the map is empty and its values
// look null, so null checks need a non-null one beside them.
QVariantMap linha(AmbienteTeste& amb, const QString& inscricao) {
    QSqlQuery q =
        executa(amb.db(), QStringLiteral("SELECT * FROM SITCONTR WHERE NRINSCEST = ?"), {inscricao});
    QVariantMap r;
    if (q.next())
        for (int i = 0; i < q.record().count(); ++i)
            r.insert(q.record().fieldName(i), q.value(i));
    return r;
}

void adicionaMunicipios(AmbienteTeste& amb) {
    // The codes follow neither alphabetical nor byte order, and the list has an accented capital
    // and a lower-case initial, so a plain sort would misplace some of them. A single one has the
    // state MG, which makes a change of state visible.
    const QList<QStringList> lista{
        {QStringLiteral("00001"), S("Vitória"), QStringLiteral("OV")},
        {QStringLiteral("00002"), S("Água Doce do Norte"), QStringLiteral("OV")},
        {QStringLiteral("00003"), QStringLiteral("Alegre"), QStringLiteral("OV")},
        {QStringLiteral("00004"), S("Ibiraçu"), QStringLiteral("OV")},
        {QStringLiteral("00005"), QStringLiteral("ecoporanga"), QStringLiteral("MG")}};
    for (const QStringList& m : lista)
        amb.insere(QStringLiteral("MUNICIP"), {{QStringLiteral("CDMUNICIP"), m[0]},
                                               {QStringLiteral("NMMUNICIP"), m[1]},
                                               {QStringLiteral("CDUF"), m[2]}});
}

QVariantMap contribuinteCompleto() {
    // Values as the table stores them: the phone is bare digits, CPF and CNPJ keep their
    // punctuation. TPDOC and STCAFE have no control in the dialog and show whether saving keeps
    // unknown columns.
    return {{QStringLiteral("DSENDERECO"), QStringLiteral("AV. BEIRA MAR, 1")},
            {QStringLiteral("CDMUNICIP"), QStringLiteral("00004")},
            {QStringLiteral("NRTELEFONE"), QStringLiteral("02733334444")},
            {QStringLiteral("NMREPLEGAL"), QStringLiteral("MARIA SOUZA")},
            {QStringLiteral("CDQUALIFIC"), 2},
            {QStringLiteral("NRCPF"), Cpf},
            {QStringLiteral("CNPJ"), Cnpj},
            {QStringLiteral("CDATV"), 1},
            {QStringLiteral("TPMRESC"), QStringLiteral("T")},
            {QStringLiteral("TPDOC"), 7},
            {QStringLiteral("STCAFE"), QStringLiteral("S")}};
}

} // namespace

class TestJanelaContribuinte : public QObject {
    Q_OBJECT

private slots:
    void init() {
        // The help file and topic are shared by the whole program, so what one test left would
        // otherwise be seen by the next.
        Ajuda::defineArquivo(QString());
        Ajuda::defineTopico(0);
    }

    // A contributor typed in whole: the identity goes into the row with its mask's
    // literals, the phone without them; an empty fax is accepted.
    void cadastraContribuinte() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([](QDialog& d) {
            // This function stands in for the user while CadastraContribuinte waits; what conduz
            // returns is the dialog's answer.
            return conduz(d, [](TF_Cont& f) {
                QCOMPARE(f.windowTitle(), QStringLiteral("Cadastro do Contribuinte"));
                QVERIFY(Ajuda::arquivo().endsWith(QStringLiteral("Help/KOVA2005.HLP")));
                // The starting focus is awaited, as it is set only once the window is shown.
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("ME_InscEst"));
                QVERIFY(!f.ME_ProdInsc->isVisible());
                // Both groups begin with item 0, so the items clicked below are real changes.
                QCOMPARE(f.rg_DeclCombustivelItens->checkedId(), 0);
                QCOMPARE(f.rg_AtividEconItens->checkedId(), 0);
                preenche(f);
                // Three presses down from no choice stop at ecoporanga, the one municipality in
                // MG.
                QCOMPARE(f.Ed_Uf->text(), QStringLiteral("MG"));
                clica(f, QStringLiteral("rg_AtividEcon_1"));
                clica(f, QStringLiteral("rg_DeclCombustivel_1"));
                clica(f, QStringLiteral("RG_Tipo_2"));
                // The registration was typed last, so this click takes the focus from it and runs
                // its exit check before the checks of OK.
                clica(f, QStringLiteral("BC_Ok"));
                QVERIFY(!f.isVisible());
            });
        });
        QVERIFY(CadastraContribuinte(nullptr));
        // One modal dialog was opened and no other followed it.
        QCOMPARE(gancho.classes, QStringList{QStringLiteral("TF_Cont")});
        QCOMPARE(roteiro->textos(), QStringList());
        const QVariantMap r = linha(amb, Inscricao);
        QCOMPARE(r.value(QStringLiteral("CNPJ")).toString(), Cnpj);
        QCOMPARE(r.value(QStringLiteral("DSRAZAOSOC")).toString(), QStringLiteral("EMPRESA CAPIXABA LTDA"));
        QCOMPARE(r.value(QStringLiteral("DSENDERECO")).toString(), QStringLiteral("RUA SETE, 10"));
        QCOMPARE(r.value(QStringLiteral("CDMUNICIP")).toString(), QStringLiteral("00005"));
        QCOMPARE(r.value(QStringLiteral("NRTELEFONE")).toString(), QStringLiteral("02733334444"));
        // An edit left alone is stored as NULL and not as an empty text.
        QVERIFY(r.value(QStringLiteral("NRFAX")).isNull());
        QCOMPARE(r.value(QStringLiteral("NMREPLEGAL")).toString(), QStringLiteral("JOSE DA SILVA"));
        QCOMPARE(r.value(QStringLiteral("NRCPF")).toString(), Cpf);
        // The item's number is stored as it is here, while the fuel group is stored as a letter:
        // its item 1 becomes "P" below.
        QCOMPARE(r.value(QStringLiteral("CDATV")).toInt(), 1);
        QCOMPARE(r.value(QStringLiteral("CDQUALIFIC")).toInt(), 2);
        QCOMPARE(r.value(QStringLiteral("TPMRESC")).toString(), QStringLiteral("P"));
        // CPF belongs to a producer; the number typed into ME_CPF is the representative's and went
        // to NRCPF.
        QVERIFY(r.value(QStringLiteral("CPF")).isNull());
        QVERIFY(r.value(QStringLiteral("TPDOC")).isNull());
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);
    }

    // The edits are bound before the registry's table opens: the phone still gets
    // its mask and the company name stops at 46 characters while it is typed.
    void telefoneComMascaraERazaoLimitadaAoDigitar() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([](QDialog& d) {
            return conduz(d, [](TF_Cont& f) {
                // The mask is there before anything is typed: blanks for the digits with the
                // literals between them.
                QCOMPARE(f.DBEdit1->textoMascara(), QStringLiteral("(   )    -    "));
                digita(f, QStringLiteral("DBEdit1"), QStringLiteral("02733334444"));
                QCOMPARE(f.DBEdit1->textoMascara(), QStringLiteral("(027)3333-4444"));
                // Fifty letters are typed and 46 remain.
                digita(f, QStringLiteral("DBEdit2"), QString(50, QLatin1Char('A')));
                QCOMPARE(f.DBEdit2->text(), QString(46, QLatin1Char('A')));
                // The focus has not moved, so the limit acted on the keys themselves and not on
                // leaving the edit.
                QVERIFY(f.DBEdit2->hasFocus());
            });
        });
        // The steps leave the dialog open, conduz cancels it, and so nothing is stored.
        QVERIFY(!CadastraContribuinte(nullptr));
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 0);
    }

    // A click inside an identity edit that has the focus already never swallows
    // digits: a click in the blanks after what is typed goes on from the first
    // blank; a click on a typed digit puts the cursor on it, to correct it, also
    // when that click is what gives the edit the focus.
    void cliqueNoCampoComFoco() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([](QDialog& d) {
            return conduz(d, [](TF_Cont& f) {
                MaskedEdit& cnpj = *f.ME_Cnpj;
                // Five digits give "11.222." and the next blank is at position 7, counting the
                // mask's literals.
                digita(f, QStringLiteral("ME_Cnpj"), QStringLiteral("11222"));
                // Position 14 is the last blank before the dash. The cursor must still go to 7, or
                // the digits 3330 would land at the end of the mask.
                clicaNoCampo(cnpj, 14); // among the blanks after the slash
                QVERIFY(cnpj.hasFocus());
                QTest::keyClicks(&cnpj, QStringLiteral("3330"));
                QCOMPARE(cnpj.textoMascara(), QStringLiteral("11.222.333/0   -  "));
                // Given no position, the click falls at the right end. The next blank is now 12,
                // after the single 0 behind the slash.
                clicaNoCampo(cnpj); // past the text, at the right end
                QTest::keyClicks(&cnpj, QStringLiteral("00181"));
                QCOMPARE(cnpj.textoMascara(), Cnpj);
                // Entered by a click on its first digit: that digit is typed over.
                f.DBEdit2->setFocus();
                // The focus has to be elsewhere first, so that the next click is the one that
                // brings it to the CNPJ.
                QTRY_VERIFY(f.DBEdit2->hasFocus());
                clicaNoCampo(cnpj, 0);
                QVERIFY(cnpj.hasFocus());
                // The digit under the cursor is replaced and the rest does not shift: 11.222...
                // becomes 21.222...
                QTest::keyClicks(&cnpj, QStringLiteral("2"));
                QCOMPARE(cnpj.textoMascara(), QStringLiteral("21.222.333/0001-81"));

                MaskedEdit& insc = *f.ME_InscEst;
                digita(f, QStringLiteral("ME_InscEst"), QStringLiteral("081"));
                // Three digits are in, so typing goes on at position 4, after the first dot.
                clicaNoCampo(insc); // the empty right half
                QVERIFY(insc.hasFocus());
                QTest::keyClicks(&insc, QStringLiteral("123457"));
                QCOMPARE(insc.textoMascara(), QStringLiteral("081.123.45-7"));
                // Its third digit typed wrong: a click on it and the right digit.
                clicaNoCampo(insc, 2);
                // Position 2 is the third digit: 081 becomes 080 and the other six stay as typed.
                QTest::keyClicks(&insc, QStringLiteral("0"));
                QCOMPARE(insc.textoMascara(), Inscricao);
            });
        });
        QVERIFY(!CadastraContribuinte(nullptr));
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 0);
    }

    // A triple click in a partly typed CNPJ selects all of it, as in any edit, and
    // the number typed next replaces it whole; a double click keeps its selection
    // too, while a single click still goes on from the first blank.
    void cliqueTriploSubstituiOCampo() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([](QDialog& d) {
            return conduz(d, [](TF_Cont& f) {
                MaskedEdit& cnpj = *f.ME_Cnpj;
                digita(f, QStringLiteral("ME_Cnpj"), QStringLiteral("11222"));
                // Three clicks on the same blank that moved the cursor in the single-click test;
                // here the selection must win over that move.
                clicaVariasVezesNoCampo(cnpj, 3, 14);
                QVERIFY(cnpj.hasFocus());
                // The selection covers the mask's literals and blanks too, not just the five
                // digits.
                QCOMPARE(cnpj.selectedText(), cnpj.displayText());
                QTest::keyClicks(&cnpj, QStringLiteral("99888777000155"));
                QCOMPARE(cnpj.textoMascara(), QStringLiteral("99.888.777/0001-55"));
                // Typed in full, then the same again after a triple click on its digits.
                clicaVariasVezesNoCampo(cnpj, 3, 4);
                // The edit was full, so unless the triple click had selected the old number there
                // would be no room for the new one.
                QTest::keyClicks(&cnpj, QStringLiteral("11222333000181"));
                QCOMPARE(cnpj.textoMascara(), Cnpj);

                MaskedEdit& insc = *f.ME_InscEst;
                digita(f, QStringLiteral("ME_InscEst"), QStringLiteral("0801"));
                // A single click at position 9, a blank beyond the first one: typing resumes at
                // position 5, and 2345 fills 23 and 45 on both sides of the dot.
                clicaVariasVezesNoCampo(insc, 1, 9);
                QTest::keyClicks(&insc, QStringLiteral("2345"));
                QCOMPARE(insc.textoMascara(), QStringLiteral("080.123.45- "));
                // Position 10 is the dash, so the triple click also works on a literal.
                clicaVariasVezesNoCampo(insc, 3, 10);
                QTest::keyClicks(&insc, QStringLiteral("080123457"));
                QCOMPARE(insc.textoMascara(), Inscricao);
            });
        });
        QVERIFY(!CadastraContribuinte(nullptr));
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 0);
    }

    // A producer: the dialog builds its edits hidden; shown here, typing into them
    // locks the contributor's identity and stores CPF without CNPJ or activity.
    void cadastraProdutor() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                // A hidden or disabled edit takes neither focus nor keys, so both are opened up by
                // hand before typing.
                for (QWidget* w : std::initializer_list<QWidget*>{f.ME_ProdInsc, f.ME_ProdCPF}) {
                    QVERIFY(!w->isEnabled());
                    w->setVisible(true);
                    w->setEnabled(true);
                }
                // Item 2 is chosen beforehand so that the return to item 0 further down is a
                // change made by the producer's identity.
                clica(f, QStringLiteral("rg_DeclCombustivel_2"));
                // The contributor's two identity edits stay empty; filling one of them would lock
                // the producer's.
                preenche(f, {QStringLiteral("ME_Cnpj="), QStringLiteral("ME_InscEst=")});
                // The last digit is wrong: the valid number ends in 7.
                digita(f, QStringLiteral("ME_ProdInsc"), QStringLiteral("123456798"));
                QVERIFY(!f.ME_InscEst->isEnabled());
                QVERIFY(!f.ME_Cnpj->isEnabled());
                QVERIFY(!f.rg_AtividEcon->isEnabled());
                QVERIFY(!f.rg_DeclCombustivel->isEnabled());
                QCOMPARE(f.rg_DeclCombustivelItens->checkedId(), 0);
                // The click takes the focus from the edit, whose exit check refuses the number.
                // One message shows that the exit check and OK do not both report it.
                clica(f, QStringLiteral("BC_Ok"));
                QCOMPARE(roteiro->textos(), QStringList{S("Inscrição Produtor Inválida!")});
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("ME_ProdInsc"));
                roteiro->limpa();
                // The number has not changed, and a second attempt must not slip through because
                // it was refused once already.
                clica(f, QStringLiteral("BC_Ok")); // leaving it checks it again
                QCOMPARE(roteiro->textos(), QStringList{S("Inscrição Produtor Inválida!")});
                roteiro->limpa();
                digita(f, QStringLiteral("ME_ProdInsc"), QStringLiteral("123456797"));
                // With a valid registration the next missing item is asked for: the producer's CPF
                // must be there before its digits are judged.
                clica(f, QStringLiteral("BC_Ok"));
                QCOMPARE(roteiro->textos(), QStringList{S("Preencha o número do C.P.F. do Produtor!")});
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("ME_ProdCPF"));
                roteiro->limpa();
                digita(f, QStringLiteral("ME_ProdCPF"), QStringLiteral("98765432101"));
                clica(f, QStringLiteral("BC_Ok"));
                QCOMPARE(roteiro->textos(), QStringList{S("C.P.F. Inválido!")});
                roteiro->limpa();
                digita(f, QStringLiteral("ME_ProdCPF"), QStringLiteral("98765432100"));
                clica(f, QStringLiteral("BC_Ok"));
                QVERIFY(!f.isVisible());
            });
        });
        QVERIFY(CadastraContribuinte(nullptr));
        QCOMPARE(roteiro->textos(), QStringList());
        const QVariantMap r = linha(amb, Produtor);
        // The producer's own CPF, while NRCPF below holds the representative's, typed by preenche.
        QCOMPARE(r.value(QStringLiteral("CPF")).toString(), Cpf2);
        QVERIFY(r.value(QStringLiteral("CNPJ")).isNull());
        QVERIFY(r.value(QStringLiteral("CDATV")).isNull());
        // The group was put back to item 0 and locked, and that is stored as "N"; the item 2
        // chosen at first left no trace.
        QCOMPARE(r.value(QStringLiteral("TPMRESC")).toString(), QStringLiteral("N"));
        QCOMPARE(r.value(QStringLiteral("NRCPF")).toString(), Cpf);
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);
    }

    // Each check of OK in its order: the message, the control that gets the focus,
    // the dialog still open and nothing stored.
    void recusaNoOk_data() {
        // Each row gives the changes to the complete form, the one message expected and the object
        // name of the control focused afterwards.
        QTest::addColumn<QStringList>("trocas");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("foco");
        // One half of the identity asks for the other half; the general message comes only when
        // both are empty.
        QTest::newRow("sem CNPJ") << QStringList{"ME_Cnpj="} << S("Preencha o número do C.N.P.J.!")
                                  << "ME_Cnpj";
        QTest::newRow("sem inscrição")
            << QStringList{"ME_InscEst="} << S("Preencha o número de Inscrição Estadual!") << "ME_InscEst";
        // Two faults at once: the missing registration is reported and the wrong CNPJ is not
        // mentioned, which fixes the order of the checks.
        QTest::newRow("sem inscrição, CNPJ inválido")
            << QStringList{"ME_InscEst=", "ME_Cnpj=11222333000182"}
            << S("Preencha o número de Inscrição Estadual!") << "ME_InscEst";
        // The same for a registration with a wrong digit: it comes before the CNPJ that is wrong
        // as well.
        QTest::newRow("inscrição inválida") << QStringList{"ME_InscEst=080123458", "ME_Cnpj=11222333000182"}
                                            << S("Inscrição Estadual Inválida!") << "ME_InscEst";
        QTest::newRow("CNPJ inválido")
            << QStringList{"ME_Cnpj=11222333000182"} << S("CNPJ Inválido!") << "ME_Cnpj";
        // Ten of the fourteen digits: a partly filled edit is invalid, not missing, so the wording
        // differs from that of an empty one.
        QTest::newRow("CNPJ incompleto")
            << QStringList{"ME_Cnpj=1122233300"} << S("CNPJ Inválido!") << "ME_Cnpj";
        // With neither identity given the program cannot tell which edit is meant, so the focus
        // stays on the button that was clicked.
        QTest::newRow("sem identidade")
            << QStringList{"ME_InscEst=", "ME_Cnpj="} << S("Informe Produtor ou Contribuinte!") << "BC_Ok";
        QTest::newRow("sem razão social")
            << QStringList{"DBEdit2="} << S("Preencha a razão social!") << "DBEdit2";
        QTest::newRow("sem endereço") << QStringList{"DBEdit5="} << S("Preencha o Endereço!") << "DBEdit5";
        // The combo box is skipped, so it still has no choice when OK is clicked.
        QTest::newRow("sem município")
            << QStringList{"DBLookupComboBox1="} << S("Preencha o Município!") << "DBLookupComboBox1";
        QTest::newRow("sem telefone") << QStringList{"DBEdit1="} << S("Preencha o Telefone!") << "DBEdit1";
        QTest::newRow("sem representante")
            << QStringList{"dbed_RepresentanteLegal="} << S("Preencha o nome do Representante Legal!")
            << "dbed_RepresentanteLegal";
        QTest::newRow("sem CPF") << QStringList{"ME_CPF="} << S("Preencha o número do C.P.F.!") << "ME_CPF";
        QTest::newRow("CPF inválido")
            << QStringList{"ME_CPF=12345678900"} << S("C.P.F. Inválido!") << "ME_CPF";
        // Four digits give the same answer as a wrong check digit.
        QTest::newRow("CPF incompleto") << QStringList{"ME_CPF=1234"} << S("C.P.F. Inválido!") << "ME_CPF";
    }
    void recusaNoOk() {
        QFETCH(QStringList, trocas);
        QFETCH(QString, mensagem);
        QFETCH(QString, foco);
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                preenche(f, trocas);
                clica(f, QStringLiteral("BC_Ok"));
                // Exactly one message: the first check that fails stops the rest.
                QCOMPARE(roteiro->textos(), QStringList{mensagem});
                QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
                QVERIFY(f.isVisible());
                QTRY_COMPARE(nomeDoFoco(), foco);
                // Cancelling the incomplete form must close it without another check; the messages
                // are compared once more after the call.
                clica(f, QStringLiteral("BitBtn1"));
            });
        });
        QVERIFY(!CadastraContribuinte(nullptr));
        QCOMPARE(roteiro->textos(), QStringList{mensagem});
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 0);
    }

    // Enter presses the button that has the focus, as Space does; typed in a field it
    // presses nothing (neither button is the dialog's default).
    void enterNoBotaoComFoco() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        RoteiroInstalado roteiro;
        // Noted inside the steps, because conduz also closes a dialog left open and the answer
        // would be the same.
        bool fechou = false;
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                f.DBEdit2->setFocus();
                // OK on an empty form would complain about the identity, so silence proves that
                // the key did not reach it.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QVERIFY(roteiro->textos().isEmpty());
                f.BC_Ok->setFocus();
                // The same message as a click would give, so Enter went through the button's
                // normal action.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                QCOMPARE(roteiro->textos(), QStringList{S("Informe Produtor ou Contribuinte!")});
                QVERIFY(f.isVisible());
                f.BitBtn1->setFocus();
                // The keypad's Enter is a different key code in Qt from Key_Return and must work
                // as well.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
                fechou = !f.isVisible();
            });
        });
        QVERIFY(!CadastraContribuinte(nullptr));
        QVERIFY(fechou);
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 0);
    }

    // The activity is required only while the CNPJ edit is filled (no item is
    // chosen only for a producer's row, set by the program).
    void atividadeExigidaComCnpj() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                preenche(f);
                // An exclusive group does not let its checked button be unchecked, so the rule is
                // lifted for the moment and then put back.
                f.rg_AtividEconItens->setExclusive(false);
                f.rg_AtividEconItens->checkedButton()->setChecked(false);
                f.rg_AtividEconItens->setExclusive(true);
                clica(f, QStringLiteral("BC_Ok"));
                QCOMPARE(roteiro->textos(),
                         QStringList{S("Informe a Atividade Econômica Principal do Contribuinte!")});
                // The focus may go to any button of the group, so only its being inside the box is
                // checked.
                QTRY_VERIFY(f.rg_AtividEcon->isAncestorOf(QApplication::focusWidget()));
            });
        });
        QVERIFY(!CadastraContribuinte(nullptr));
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 0);
    }

    // A registration that exists is refused at OK with the dialog still open and
    // everything typed in place; corrected, it is stored with what was typed.
    void duplicadaComDialogoAberto() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        // The name differs from the one that gets typed, which later shows that the old row was
        // not overwritten.
        amb.adicionaContribuinte(Inscricao, QStringLiteral("JA CADASTRADA"));
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                preenche(f);
                // The click first takes the focus from the registration, the last edit filled, and
                // its exit check finds the stored row.
                clica(f, QStringLiteral("BC_Ok"));
                QCOMPARE(roteiro->textos(), QStringList{S("Registro já Existente!")});
                QVERIFY(f.isVisible());
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("ME_InscEst"));
                QCOMPARE(f.ME_InscEst->textoMascara(), Inscricao);
                QCOMPARE(f.ME_Cnpj->textoMascara(), Cnpj);
                QCOMPARE(f.DBEdit2->text(), QStringLiteral("EMPRESA CAPIXABA LTDA"));
                QCOMPARE(f.ME_CPF->textoMascara(), Cpf);
                // A registration that never left its edit (put there while the focus
                // is elsewhere) is checked by OK itself.
                f.ME_InscEst->defineValor(QString());
                // Moving to the address makes the emptied registration edit lose the focus, and
                // the new address replaces the one typed before.
                digita(f, QStringLiteral("DBEdit5"), QStringLiteral("RUA OITO"));
                // That exit check is still waiting in the event queue. Unless it runs now, it
                // would find the number put back on the next line and report it ahead of OK.
                QCoreApplication::processEvents(); // the check of the empty edit left
                // Filled by the program while the focus is in the address, so no exit check will
                // follow and just the one made by OK is left.
                f.ME_InscEst->defineTextoMascara(Inscricao);
                roteiro->limpa();
                clica(f, QStringLiteral("BC_Ok"));
                QCOMPARE(roteiro->textos(), QStringList{S("Registro já Existente!")});
                QVERIFY(f.isVisible());
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("ME_InscEst"));
                roteiro->limpa();
                // A free registration is the one correction needed; the rest of the form is still
                // filled in.
                digita(f, QStringLiteral("ME_InscEst"), QStringLiteral("081000014"));
                clica(f, QStringLiteral("BC_Ok"));
                QVERIFY(!f.isVisible());
            });
        });
        QVERIFY(CadastraContribuinte(nullptr));
        QCOMPARE(roteiro->textos(), QStringList());
        // The old row and the new one.
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 2);
        QCOMPARE(linha(amb, Inscricao2).value(QStringLiteral("DSRAZAOSOC")).toString(),
                 QStringLiteral("EMPRESA CAPIXABA LTDA"));
        // The address as it was changed between the two refusals, so the dialog's latest state is
        // what gets stored.
        QCOMPARE(linha(amb, Inscricao2).value(QStringLiteral("DSENDERECO")).toString(),
                 QStringLiteral("RUA OITO"));
        QCOMPARE(linha(amb, Inscricao).value(QStringLiteral("DSRAZAOSOC")).toString(),
                 QStringLiteral("JA CADASTRADA"));
    }

    // A registration stored by someone else after the dialog closed is still
    // refused when the row is written.
    void gravaRecusaInscricaoQueSurgiu() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        // Used without being shown: Novo and Grava are called directly, so neither the exit checks
        // nor those of OK take part.
        TF_Cont f;
        f.Novo();
        f.ME_InscEst->defineValor(Inscricao);
        f.ME_Cnpj->defineValor(Cnpj);
        f.ME_CPF->defineValor(Cpf);
        f.T_Contribuinte->field(QStringLiteral("DSRAZAOSOC")).setValue(QStringLiteral("NOVA"));
        // Inserted after Novo and after the fields are filled, which puts the other user's row
        // between the dialog's checks and the writing.
        amb.adicionaContribuinte(Inscricao, QStringLiteral("OUTRA"));
        QVERIFY(!f.Grava());
        QCOMPARE(roteiro->textos(), QStringList{S("Registro já Existente!")});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        // Drops the new row still pending in the dialog's table, so that the counts see just what
        // is stored.
        f.Descarta();
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);
        QCOMPARE(linha(amb, Inscricao).value(QStringLiteral("DSRAZAOSOC")).toString(),
                 QStringLiteral("OUTRA"));
    }

    // Leaving the registration edit checks its digits, then the registry; blanks
    // read as zeros are stored as zeros. "Cancelar" leaves without the check.
    void saidaDaInscricao() {
        AmbienteTeste amb;
        // Makes the valid number typed later a duplicate, while the wrong one before it fails on
        // its digits.
        amb.adicionaContribuinte(Inscricao);
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                // The help topic compared next follows the focused control, so the focus is
                // awaited first.
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("ME_InscEst"));
                QCOMPARE(Ajuda::topico(), 10001);
                // One digit locks the producer's edits; erased, they are free again.
                QTest::keyClick(f.ME_InscEst, Qt::Key_0);
                // A single digit already decides for a contributor, before the number is complete
                // or checked.
                QVERIFY(!f.ME_ProdInsc->isEnabled());
                QVERIFY(!f.lbl_ProdCPF->isEnabled());
                QTest::keyClick(f.ME_InscEst, Qt::Key_Backspace);
                QVERIFY(f.ME_InscEst->vazio());
                QVERIFY(f.ME_ProdInsc->isEnabled());
                QVERIFY(f.lbl_ProdCPF->isEnabled());

                digita(f, QStringLiteral("ME_InscEst"), QStringLiteral("080123458"));
                // Tab leaves the edit without touching a button, so the message can come only from
                // the exit check.
                QTest::keyClick(f.ME_InscEst, Qt::Key_Tab);
                // Awaited, because the check runs after the focus change. The digits are judged
                // first, so the registry is not mentioned yet.
                QTRY_COMPARE(roteiro->textos(), QStringList{S("Inscrição Estadual Inválida!")});
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("ME_InscEst"));
                roteiro->limpa();
                digita(f, QStringLiteral("ME_InscEst"), QStringLiteral("080123457"));
                // Now the digits are right and the second stage, the look-up in the registry,
                // refuses it.
                QTest::keyClick(f.ME_InscEst, Qt::Key_Tab);
                QTRY_COMPARE(roteiro->textos(), QStringList{S("Registro já Existente!")});
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("ME_InscEst"));
                roteiro->limpa();
                // "08 .543.21-9" is checked as 080.543.21-9 and kept that way.
                digita(f, QStringLiteral("ME_InscEst"), QStringLiteral("08"));
                // Steps over the third position and leaves it blank; the other six digits follow
                // in their usual places.
                QTest::keyClick(f.ME_InscEst, Qt::Key_Right);
                QTest::keyClicks(f.ME_InscEst, QStringLiteral("543219"));
                QCOMPARE(f.ME_InscEst->textoMascara(), QStringLiteral("08 .543.21-9"));
                // Typing elsewhere is what makes the registration lose the focus and be checked.
                digita(f, QStringLiteral("ME_Cnpj"), QStringLiteral("1"));
                QCOMPARE(Ajuda::topico(), 21);
                // The blank has become a 0 in the edit itself, so what was checked is also what
                // would be saved.
                QTRY_COMPARE(f.ME_InscEst->textoMascara(), QStringLiteral("080.543.21-9"));
                QCOMPARE(roteiro->textos(), QStringList());

                digita(f, QStringLiteral("ME_InscEst"), QStringLiteral("1"));
                // The registration holds a single digit, which would fail on leaving; the empty
                // list of messages after the call shows that the cancel button bypasses the check.
                clica(f, QStringLiteral("BitBtn1"));
                QVERIFY(!f.isVisible());
            });
        });
        QVERIFY(!CadastraContribuinte(nullptr));
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);
    }

    // The municipalities in Portuguese order; the state code follows the choice.
    void municipios() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                QStringList itens;
                for (int i = 0; i < f.DBLookupComboBox1->count(); ++i)
                    itens << f.DBLookupComboBox1->itemText(i);
                // The accented capital sorts as an A and the lower-case e among the capitals; by
                // bytes, ecoporanga would follow Vitória and Água would come last.
                QCOMPARE(itens, (QStringList{S("Água Doce do Norte - OV"), QStringLiteral("Alegre - OV"),
                                             QStringLiteral("ecoporanga - MG"), S("Ibiraçu - OV"),
                                             S("Vitória - OV")}));
                // A new record has no municipality, so there is no state to show.
                QCOMPARE(f.Ed_Uf->text(), QString());
                QVERIFY(f.Ed_Uf->isReadOnly());
                escolheMunicipio(f, 3);
                QCOMPARE(f.Ed_Uf->text(), QStringLiteral("MG"));
                // The choice reaches the record's field at once, before OK; the field holds the
                // code and not the name shown.
                QCOMPARE(f.T_Contribuinte->field(QStringLiteral("CDMUNICIP")).asString(),
                         QStringLiteral("00005"));
                // One further down is Ibiraçu, so the state changes from MG back to OV.
                escolheMunicipio(f, 1);
                QCOMPARE(f.Ed_Uf->text(), QStringLiteral("OV"));
            });
        });
        QVERIFY(!CadastraContribuinte(nullptr));
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 0);
    }

    // Altering a contributor: the stored identity is shown with the registration
    // locked; the changes are written to the same row, the fields the dialog does
    // not know are kept; "Cancelar" writes nothing.
    void alteraContribuinte() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        amb.adicionaContribuinte(Inscricao, QStringLiteral("RAZAO ANTIGA"), contribuinteCompleto());
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                // The registration identifies the row being altered, so it can be seen but not
                // typed over.
                QVERIFY(!f.ME_InscEst->isEnabled());
                QCOMPARE(f.ME_InscEst->textoMascara(), Inscricao);
                QCOMPARE(f.ME_Cnpj->textoMascara(), Cnpj);
                QVERIFY(!f.ME_ProdInsc->isEnabled());
                // The identity edits that would normally come first are disabled, so the focus
                // starts at the company name.
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("DBEdit2"));
                QCOMPARE(f.DBEdit2->text(), QStringLiteral("RAZAO ANTIGA"));
                QCOMPARE(f.DBLookupComboBox1->currentText(), S("Ibiraçu - OV"));
                QCOMPARE(f.Ed_Uf->text(), QStringLiteral("OV"));
                // The same digits that the table stores bare, shown here through the mask.
                QCOMPARE(f.DBEdit1->text(), QStringLiteral("(027)3333-4444"));
                QCOMPARE(f.rg_AtividEconItens->checkedId(), 1);
                // The stored "T" is item 2 of the fuel group; item 3, clicked below, is stored as
                // "D".
                QCOMPARE(f.rg_DeclCombustivelItens->checkedId(), 2);
                QCOMPARE(f.RG_TipoItens->checkedId(), 2);
                QCOMPARE(f.ME_CPF->textoMascara(), Cpf);

                digita(f, QStringLiteral("DBEdit2"), QStringLiteral("RAZAO NOVA"));
                // One step up from Ibiraçu, which is ecoporanga, code 00005.
                escolheMunicipio(f, -1);
                QCOMPARE(f.Ed_Uf->text(), QStringLiteral("MG"));
                // This edit is the fax, empty until now; like the phone it is stored without its
                // mask.
                digita(f, QStringLiteral("DBEdit4"), QStringLiteral("02799998888"));
                clica(f, QStringLiteral("rg_DeclCombustivel_3"));
                clica(f, QStringLiteral("rg_AtividEcon_2"));
                clica(f, QStringLiteral("RG_Tipo_3"));
                digita(f, QStringLiteral("ME_CPF"), QStringLiteral("98765432100"));
                clica(f, QStringLiteral("BC_Ok"));
                QVERIFY(!f.isVisible());
            });
        });
        QVERIFY(CadastraContribuinte(nullptr, Inscricao));
        QCOMPARE(roteiro->textos(), QStringList());
        // Still one row: the change updated it and did not add another.
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);
        QVariantMap r = linha(amb, Inscricao);
        QCOMPARE(r.value(QStringLiteral("DSRAZAOSOC")).toString(), QStringLiteral("RAZAO NOVA"));
        QCOMPARE(r.value(QStringLiteral("CDMUNICIP")).toString(), QStringLiteral("00005"));
        QCOMPARE(r.value(QStringLiteral("NRFAX")).toString(), QStringLiteral("02799998888"));
        QCOMPARE(r.value(QStringLiteral("TPMRESC")).toString(), QStringLiteral("D"));
        QCOMPARE(r.value(QStringLiteral("CDATV")).toInt(), 2);
        QCOMPARE(r.value(QStringLiteral("CDQUALIFIC")).toInt(), 3);
        QCOMPARE(r.value(QStringLiteral("NRCPF")).toString(), Cpf2);
        QCOMPARE(r.value(QStringLiteral("CNPJ")).toString(), Cnpj);
        // This column and STCAFE have no control in the dialog, so saving must write back or leave
        // alone what it does not show.
        QCOMPARE(r.value(QStringLiteral("TPDOC")).toInt(), 7);
        QCOMPARE(r.value(QStringLiteral("STCAFE")).toString(), QStringLiteral("S"));

        // Replaces the steps of the same hook for the next dialog.
        gancho.define([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                digita(f, QStringLiteral("DBEdit2"), QStringLiteral("DESISTIDA"));
                clica(f, QStringLiteral("rg_DeclCombustivel_4"));
                clica(f, QStringLiteral("BitBtn1"));
            });
        });
        // The answer is false and the row still holds what the first dialog saved.
        QVERIFY(!CadastraContribuinte(nullptr, Inscricao));
        r = linha(amb, Inscricao);
        QCOMPARE(r.value(QStringLiteral("DSRAZAOSOC")).toString(), QStringLiteral("RAZAO NOVA"));
        QCOMPARE(r.value(QStringLiteral("TPMRESC")).toString(), QStringLiteral("D"));
    }

    // Another program holds the database while "Alterar" saves: the refusal is
    // shown in Portuguese with the engine's text below, the dialog stays open with
    // what was typed, and OK once the database is free writes it.
    void alteracaoComBancoEmUso() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        amb.adicionaContribuinte(Inscricao, QStringLiteral("RAZAO ANTIGA"), contribuinteCompleto());
        RoteiroInstalado roteiro;
        // Fifty milliseconds of waiting for a lock are enough here; a long wait would hold up the
        // test at each refused write.
        executa(amb.db(), QStringLiteral("PRAGMA busy_timeout = 50"));
        // A separate named connection to the same file plays the other program, since a connection
        // is not blocked by its own lock.
        QSqlDatabase outro =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("outro_programa"));
        outro.setDatabaseName(Banco::arquivo(Pastas::DirTabelas()));
        QVERIFY(outro.open());
        QSqlQuery trava(outro);
        // Reserves the right to write but still lets others read, so the dialog can load the row
        // while its saving is refused.
        QVERIFY(trava.exec(QStringLiteral("BEGIN IMMEDIATE")));
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("DBEdit2"));
                digita(f, QStringLiteral("DBEdit2"), QStringLiteral("RAZAO NOVA"));
                clica(f, QStringLiteral("BC_Ok"));
                QVERIFY(f.isVisible());
                // One message for the one refused write.
                QCOMPARE(roteiro->exibidas().size(), 1);
                const QString texto = roteiro->ultimo();
                QVERIFY2(texto.startsWith(
                             S("Não foi possível gravar o registro.\nO banco de dados está em uso por "
                               "outro programa.")),
                         qPrintable(texto));
                QVERIFY2(texto.contains(S("\n\nMensagem do banco de dados: database is locked")),
                         qPrintable(texto));
                QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
                QCOMPARE(f.DBEdit2->text(), QStringLiteral("RAZAO NOVA"));
                // Read while the lock is still held: nothing of the refused change reached the
                // table.
                QCOMPARE(linha(amb, Inscricao).value(QStringLiteral("DSRAZAOSOC")).toString(),
                         QStringLiteral("RAZAO ANTIGA"));
                // Releases the lock with the dialog still open, so the next OK repeats the same
                // save.
                QVERIFY(trava.exec(QStringLiteral("ROLLBACK")));
                clica(f, QStringLiteral("BC_Ok"));
                QVERIFY(!f.isVisible());
            });
        });
        QVERIFY(CadastraContribuinte(nullptr, Inscricao));
        // The count is unchanged, so the second OK succeeded without a message.
        QCOMPARE(roteiro->exibidas().size(), 1);
        QCOMPARE(linha(amb, Inscricao).value(QStringLiteral("DSRAZAOSOC")).toString(),
                 QStringLiteral("RAZAO NOVA"));
        // The query, the handle and then the name are let go in this order, because Qt complains
        // when a connection is removed while something still uses it.
        trava = QSqlQuery();
        outro.close();
        outro = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("outro_programa"));
    }

    // Messages about a field name it by its label, never by its column.
    void mensagemDeCampoUsaRotulo() {
        AmbienteTeste amb;
        TF_Cont f;
        f.Novo();
        try {
            f.T_Contribuinte->field(QStringLiteral("DSRAZAOSOC")).setValue(QString(300, QLatin1Char('A')));
            // Reached only if the long text is accepted; without it the test would pass when no
            // exception is thrown.
            QFAIL("texto longo aceito");
        } catch (const ErroRegra& e) {
            // Only the start is compared, up to the limit itself; the label stands where
            // DSRAZAOSOC might have appeared.
            QVERIFY2(e.mensagem().startsWith(S("O campo Razão Social aceita no máximo ")),
                     qPrintable(e.mensagem()));
        }
        // The record begun by Novo is still pending after the refused value and is given up here.
        f.Descarta();
    }

    // Altering a producer: its identity stays locked and the activity is not asked.
    void alteraProdutor() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        QVariantMap v = contribuinteCompleto();
        // A producer's row has neither CNPJ nor activity; it is recognised with its CPF in the CPF
        // column.
        v.remove(QStringLiteral("CNPJ"));
        v.remove(QStringLiteral("CDATV"));
        v.insert(QStringLiteral("CPF"), Cpf2);
        amb.adicionaContribuinte(Produtor, QStringLiteral("PRODUTOR"), v);
        RoteiroInstalado roteiro;
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                QVERIFY(!f.ME_ProdInsc->isEnabled());
                QCOMPARE(f.ME_ProdInsc->textoMascara(), Produtor);
                QVERIFY(!f.ME_InscEst->isEnabled());
                QVERIFY(!f.ME_Cnpj->isEnabled());
                QVERIFY(!f.rg_AtividEcon->isEnabled());
                // -1 is QButtonGroup's answer for no checked button: nothing is preselected for
                // the missing activity.
                QCOMPARE(f.rg_AtividEconItens->checkedId(), -1);
                // The row was stored with "T", yet a producer is shown as item 0.
                QCOMPARE(f.rg_DeclCombustivelItens->checkedId(), 0);
                QTRY_COMPARE(nomeDoFoco(), QStringLiteral("DBEdit2"));
                digita(f, QStringLiteral("DBEdit5"), QStringLiteral("SITIO BOA VISTA"));
                // No message about the activity: it is asked only when there is a CNPJ.
                clica(f, QStringLiteral("BC_Ok"));
                QVERIFY(!f.isVisible());
            });
        });
        QVERIFY(CadastraContribuinte(nullptr, Produtor));
        QCOMPARE(roteiro->textos(), QStringList());
        const QVariantMap r = linha(amb, Produtor);
        QCOMPARE(r.value(QStringLiteral("DSENDERECO")).toString(), QStringLiteral("SITIO BOA VISTA"));
        QCOMPARE(r.value(QStringLiteral("CPF")).toString(), Cpf2);
        QVERIFY(r.value(QStringLiteral("CNPJ")).isNull());
        QVERIFY(r.value(QStringLiteral("CDATV")).isNull());
        // Saving has replaced the stored "T" by "N", although the test never touched the group.
        QCOMPARE(r.value(QStringLiteral("TPMRESC")).toString(), QStringLiteral("N"));
    }

    // "Não Declarante" asks only a taxpayer with fuel-map movement lines; "Não"
    // puts back the stored type, "Sim" keeps the choice and removes no map row.
    void naoDeclarante() {
        AmbienteTeste amb;
        adicionaMunicipios(amb);
        QVariantMap v = contribuinteCompleto();
        // "P" is item 1, so putting back the stored type can be told apart from item 0.
        v.insert(QStringLiteral("TPMRESC"), QStringLiteral("P"));
        amb.adicionaContribuinte(Inscricao, QStringLiteral("POSTO"), v);
        amb.adicionaContribuinte(Inscricao2, QStringLiteral("POSTO SEM MAPA"), v);
        // Only the first taxpayer gets a movement line; the second has the same registry data and
        // must not be asked.
        amb.insere(QStringLiteral("MVMRESC"), {{QStringLiteral("NRINSCEST"), Inscricao},
                                               {QStringLiteral("DTREF"), QStringLiteral("05/2008")},
                                               {QStringLiteral("TPMOVIMENT"), QStringLiteral("E")},
                                               {QStringLiteral("NRORDEM"), 1}});
        RoteiroInstalado roteiro;
        const QString pergunta =
            S("Existem declarações do mapa resumo combustível que não serão excluídas automaticamente.\n"
              "Caso queira removê-las do sistema, isto deverá ser realizado antes de indicar a opção por não "
              "declarante.\nDeseja continuar?");
        GanchoModalTeste gancho([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                QCOMPARE(f.rg_DeclCombustivelItens->checkedId(), 1);
                // Queued before the click, because the question is shown and answered while the
                // click is being handled.
                roteiro->responde(Mensagens::Resposta::Nao);
                clica(f, QStringLiteral("rg_DeclCombustivel_0"));
                QCOMPARE(roteiro->textos(), QStringList{pergunta});
                QCOMPARE(roteiro->exibidas().first().titulo, S("Atenção"));
                // The click had already checked item 0, so the dialog has to undo it after the
                // answer.
                QCOMPARE(f.rg_DeclCombustivelItens->checkedId(), 1);
                roteiro->responde(Mensagens::Resposta::Sim);
                clica(f, QStringLiteral("rg_DeclCombustivel_0"));
                // The list was not cleared, so it holds the question of each of the two attempts.
                QCOMPARE(roteiro->textos(), (QStringList{pergunta, pergunta}));
                QCOMPARE(f.rg_DeclCombustivelItens->checkedId(), 0);
                clica(f, QStringLiteral("rg_DeclCombustivel_0")); // already chosen: nothing asked
                clica(f, QStringLiteral("BC_Ok"));
            });
        });
        QVERIFY(CadastraContribuinte(nullptr, Inscricao));
        // Both queued answers were used, and no question took more than that.
        QCOMPARE(roteiro->respostasPendentes(), 0);
        QCOMPARE(linha(amb, Inscricao).value(QStringLiteral("TPMRESC")).toString(), QStringLiteral("N"));
        // Accepting stores "N" but leaves the movement line, as the question announces.
        QCOMPARE(amb.conta(QStringLiteral("MVMRESC")), 1);

        roteiro->limpa();
        gancho.define([&](QDialog& d) {
            return conduz(d, [&](TF_Cont& f) {
                clica(f, QStringLiteral("rg_DeclCombustivel_0"));
                QCOMPARE(f.rg_DeclCombustivelItens->checkedId(), 0);
                clica(f, QStringLiteral("BC_Ok"));
            });
        });
        QVERIFY(CadastraContribuinte(nullptr, Inscricao2));
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(linha(amb, Inscricao2).value(QStringLiteral("TPMRESC")).toString(), QStringLiteral("N"));
    }

    // A taxpayer with a document in SITDIA or PRODUTORRURAL is not deleted and
    // nothing is asked.
    void exclusaoBloqueada_data() {
        // The table is part of the data, because the registration column is called CDINSCEST in
        // one and NRINSCEST in the other.
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QVariantMap>("documento");
        QTest::newRow("Regime Normal")
            << "SITDIA" << QVariantMap{{"CDINSCEST", Inscricao}, {"DTREF", "05/2008"}, {"DIATIPO", 0}};
        QTest::newRow("Regime Estimativa")
            << "SITDIA" << QVariantMap{{"CDINSCEST", Inscricao}, {"DTREF", "05/2007"}, {"DIATIPO", 1}};
        QTest::newRow("Produtor Rural")
            << "PRODUTORRURAL"
            << QVariantMap{{"NRINSCEST", Inscricao}, {"DTREF", "05/2008"}, {"NRNOTA", "1"}};
    }
    void exclusaoBloqueada() {
        QFETCH(QString, tabela);
        QFETCH(QVariantMap, documento);
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        amb.adicionaContribuinte(Inscricao);
        // A fuel map row that a permitted deletion would remove; its survival shows that the
        // refusal comes before any deletion.
        amb.insere(QStringLiteral("MRESC"), {{"NRINSCEST", Inscricao}, {"DTREF", "05/2008"}});
        amb.insere(tabela, documento);
        // The refusal arrives as an exception, and the empty list of messages below shows that no
        // confirmation was asked first.
        QCOMPARE(mensagemDe([] { ExcluiContribuinte(Inscricao); }),
                 S("Existe um KOVA cadastrado para este usuário! Impossivel deletar."));
        QCOMPARE(roteiro->textos(), QStringList());
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);
        QCOMPARE(amb.conta(QStringLiteral("MRESC")), 1);
    }

    // Confirmed, the taxpayer goes with its fuel summary map of every reference and
    // its injunctions; its other rows and other taxpayers' maps stay. "Não" keeps
    // everything.
    void exclusao() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        amb.adicionaContribuinte(Inscricao);
        amb.adicionaContribuinte(Inscricao2);
        // Two taxpayers with two references each give four rows in each of the three map tables,
        // two per taxpayer.
        for (const QString& i : {Inscricao, Inscricao2})
            for (const char* ref : {"05/2008", "06/2008"}) {
                amb.insere(QStringLiteral("MRESC"), {{"NRINSCEST", i}, {"DTREF", ref}});
                amb.insere(QStringLiteral("MVMRESC"),
                           {{"NRINSCEST", i}, {"DTREF", ref}, {"TPMOVIMENT", "E"}, {"NRORDEM", 1}});
                amb.insere(
                    QStringLiteral("ESTMRESC"),
                    {{"NRINSCEST", i}, {"DTREF", ref}, {"DTINICOMB", "2008-01-01"}, {"CDCOMBUST", "01"}});
            }
        amb.insere(QStringLiteral("LIMMRESC"),
                   {{"NRINSCEST", Inscricao}, {"TPAMBITO", "E"}, {"NRLIMINAR", "77"}});
        amb.insere(QStringLiteral("TPCOMBLIM"), {{"NRINSCEST", Inscricao},
                                                 {"TPAMBITO", "E"},
                                                 {"NRLIMINAR", "77"},
                                                 {"CDCOMBUST", "01"},
                                                 {"DTINICOMB", "2008-01-01"}});
        // INFESP and DIASIMPL hold rows of the same taxpayer that the deletion must leave alone.
        amb.insere(QStringLiteral("INFESP"), {{"NRINSCEST", Inscricao}, {"DTREF", "05/2008"}});
        amb.insere(QStringLiteral("DIASIMPL"), {{"NRINSCEST", Inscricao}, {"DTREF", "200805"}});

        roteiro->responde(Mensagens::Resposta::Nao);
        QVERIFY(!ExcluiContribuinte(Inscricao));
        QCOMPARE(roteiro->textos(), QStringList{S("Confirma Deleção?")});
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Confirma?"));
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 2);
        // Two references of two taxpayers: the refused confirmation removed none of them.
        QCOMPARE(amb.conta(QStringLiteral("MVMRESC")), 4);

        roteiro->responde(Mensagens::Resposta::Sim);
        QVERIFY(ExcluiContribuinte(Inscricao));
        const QString dele = QStringLiteral("NRINSCEST = ?");
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR"), dele, {Inscricao}), 0);
        for (const char* t : {"MRESC", "MVMRESC", "ESTMRESC", "LIMMRESC", "TPCOMBLIM"}) {
            QCOMPARE(amb.conta(QLatin1String(t), dele, {Inscricao}), 0);
        }
        // The other taxpayer keeps both references, so the deletion is limited by registration and
        // not just by table.
        for (const char* t : {"MRESC", "MVMRESC", "ESTMRESC"})
            QCOMPARE(amb.conta(QLatin1String(t), dele, {Inscricao2}), 2);
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);
        // These rows outlive their taxpayer.
        QCOMPARE(amb.conta(QStringLiteral("INFESP")), 1);
        QCOMPARE(amb.conta(QStringLiteral("DIASIMPL")), 1);
    }

    // When the registry row cannot go, the fuel map removed before it comes back.
    void exclusaoNumaUnidade() {
        AmbienteTeste amb;
        RoteiroInstalado roteiro;
        amb.adicionaContribuinte(Inscricao);
        amb.insere(QStringLiteral("MRESC"), {{"NRINSCEST", Inscricao}, {"DTREF", "05/2008"}});
        amb.insere(QStringLiteral("LIMMRESC"),
                   {{"NRINSCEST", Inscricao}, {"TPAMBITO", "F"}, {"NRLIMINAR", "9"}});
        // The trigger makes the database refuse the registry row, while the deletes from the map
        // tables succeed.
        executa(amb.db(), QStringLiteral("CREATE TRIGGER recusa BEFORE DELETE ON SITCONTR "
                                         "BEGIN SELECT RAISE(ABORT, 'recusada'); END"));
        // The confirmation has to be given, or the deletion would stop before reaching the
        // trigger.
        roteiro->responde(Mensagens::Resposta::Sim);
        QVERIFY(!mensagemDe([] { ExcluiContribuinte(Inscricao); }).isEmpty());
        QCOMPARE(amb.conta(QStringLiteral("SITCONTR")), 1);
        // This row was deleted before the failure, so its presence means the whole deletion was
        // rolled back as one transaction.
        QCOMPARE(amb.conta(QStringLiteral("MRESC")), 1);
        QCOMPARE(amb.conta(QStringLiteral("LIMMRESC")), 1);
    }
};

QTEST_MAIN(TestJanelaContribuinte)
#include "test_janela_contribuinte.moc"
