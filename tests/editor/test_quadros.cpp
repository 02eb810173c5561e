// The header pages' rules: numeric limits, the payment slots' due-date window, the
// calculated totals and the observations memo.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "Formatos.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "LarguraColunas.h"
#include "Mensagens.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UDia.h"
#include "UGlobal.h"
#include "UNovoDoc.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidgetItem>

#include <algorithm>
#include <array>
#include <utility>

namespace {
// One registration shared by the seeded rows and by the record abre builds. Both sides have to
// carry the same text, or the open would not meet the row a test has just stored.
const QString Insc = QStringLiteral("081.234.56-7");

// The fixture each test builds for itself. Members are destroyed in reverse order after the
// destructor body has run, so the document is closed while the window, the saved hooks and the
// database still exist. Keep amb as the first member, because the rest work on top of it.
struct Documento {
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    QMainWindow mw;
    explicit Documento(const QString& ref) {
        // Both hooks get empty functions before anything is opened, so opening a document can call
        // them without the rest of the program behind them.
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        // The reference rows go in here, before a test seeds its document, so tests add only what
        // is special to their case.
        insereReferenciasAbertura(amb.db(), ref);
    }
    // Also runs when a failed QVERIFY returns early from a test. A test that closed the document
    // itself, or whose open was refused, can have neither object left, and then there is nothing
    // to close.
    ~Documento() {
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
    // Opens the document of Insc and ref as type tipo, which need not be the type stored for it;
    // mudancaDeTipo and estimativaVoltaANormal depend on that difference. Returns what
    // AbreDocumentoNoEditor answered, and a refused open is a valid outcome that the caller has to
    // check.
    bool abre(const QString& ref, int tipo = 0) {
        ResultadoAbrirDocumento r;
        r.TipoDocumento = tipo;
        r.ResultadoAbertura = 1;
        r.Inscricao = Insc;
        r.Referencia = ref;
        const bool aberto = AbreDocumentoNoEditor(&mw, r, tipo);
        // The window is shown after the open, whatever its result, because focus, typing and
        // geometry checks need a visible window.
        JanelaTeste(mw).mostra();
        return aberto;
    }
    // Turns to the page before looking the edit up, so the call has a side effect: showing Quadro
    // A also reads the header again, as quadroALeDeNovoOCabecalho checks. The result is null when
    // no QLineEdit carries the name.
    QLineEdit* edit(int pagina, const char* nome) {
        F_Dia->MostraPaginaNavegacao(pagina);
        return F_Dia->findChild<QLineEdit*>(QString::fromLatin1(nome));
    }
    // Needs a name that exists on the form, since the edit found is used directly. It turns the
    // page just as edit does.
    QString texto(int pagina, const char* nome) { return edit(pagina, nome)->text(); }
};

// Types a value into one column of an exit line and stores the line.
void postaSaida(const QString& linha, const char* coluna, const QString& texto) {
    Dataset* saidas = F_Dia->T_Dia3;
    // The value must go into the named line and not into whichever one is current. When the line
    // does not exist the helper ends here, before anything is put in edit.
    QVERIFY(saidas->locate(QStringLiteral("NRLINHA"), {linha}));
    saidas->edit();
    saidas->field(QString::fromLatin1(coluna)).setText(texto);
    // Storing the line is the step that sets off the estimate and the node rules. An ErroRegra
    // raised on the way is left to the caller, which is how saidaRecusadaQuandoAEstimativaFalha
    // gets to see it.
    saidas->post();
}

// Reads the state of a tree node from its colour: TextoJanela counts as live and any other colour
// as greyed. The node must have data attached, because the result of DadosDe is used directly.
bool vivo(QTreeWidgetItem* no) {
    return F_Dia->DadosDe(no)->Cor == CorNo::TextoJanela;
}

// The scroll area the pages stand in.
QScrollArea* areaDasPaginas() {
    // Found by object name inside the open form, so F_Dia must exist whenever this or the two
    // helpers below are used.
    return F_Dia->findChild<QScrollArea*>(QStringLiteral("sb_Paginas"));
}

// A control's rectangle in the view of the pages' scroll area.
QRect naVista(const QWidget& w) {
    // The origin is the viewport's top left corner, so scrolling changes the result: a negative
    // left or top, or an edge past the viewport's size, means that part is cut off. The control
    // must be a descendant of the viewport for mapTo to work.
    return QRect(w.mapTo(areaDasPaginas()->viewport(), QPoint(0, 0)), w.size());
}

// The control shows whole in the view of the pages.
bool inteiroAVista(const QWidget& w) {
    // The whole rectangle has to lie inside, so a control that sticks out by a single pixel
    // already fails.
    return areaDasPaginas()->viewport()->rect().contains(naVista(w));
}
} // namespace

// Every test slot creates its own Documento, so no stored rows or messages pass from one test or
// data row to the next. A slot whose name ends in _data fills the table that the slot of the same
// name then runs through row by row.
class TestQuadros : public QObject {
    Q_OBJECT

private slots:
    void totaisSemCredito() {
        Documento d(QStringLiteral("06/2010"));
        // Only the header is stored here, with no DMCAS row, so the three credit edits checked
        // below must stay blank instead of showing 0,00. The 100 reaches vl05, and the 40 reaches
        // both vl11 and vl13.
        d.amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0,
                                {{QStringLiteral("VLDEBPER"), 100.0}, {QStringLiteral("VLCREDPER"), 40.0}});
        QVERIFY(d.abre(QStringLiteral("06/2010")));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl05"), QStringLiteral("100,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl11"), QStringLiteral("40,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl13"), QStringLiteral("40,00"));
        // The edit's name doubles as the failure text, so a failure tells which of the three was
        // filled.
        for (const char* nome : {"DBEdit3", "DBEdit4", "DBEdit5"})
            QVERIFY2(d.texto(TF_Dia::pgQuadroA, nome).isEmpty(), nome);
    }

    void totaisComCredito() {
        Documento d(QStringLiteral("06/2010"));
        const QString ref = QStringLiteral("06/2010");
        // Two sums come from these header values: VLICMSDIF 1,00 plus VLOUTROS23 2,50 gives the
        // 3,50 of DBEdit9, and VLVENC40 3,00 plus VLVENC47 4,00 gives the 7,00 of DBEdit41. The
        // amounts differ so that a wrong addend changes the total.
        d.amb.adicionaDocumento(Insc, ref, 0, 0,
                                {{QStringLiteral("VLICMSDIF"), 1.0},
                                 {QStringLiteral("VLOUTROS23"), 2.5},
                                 {QStringLiteral("VLVENC40"), 3.0},
                                 {QStringLiteral("VLVENC47"), 4.0}});
        const QVariantMap doc{{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), ref}};
        // A copy, so that doc stays the bare document key and can start each DMCASRCB row further
        // down.
        QVariantMap cred = doc;
        cred.insert({{QStringLiteral("VLRECTRANS"), 10.0},
                     {QStringLiteral("VLSAIEXT"), 20.0},
                     {QStringLiteral("VLREINCORP"), 5.0}});
        d.amb.insere(QStringLiteral("DMCAS"), cred);
        int ordem = 0;
        // Two received credits of different nature under one document, numbered 1 and 2 by the
        // increment. The 50 of nature 7 must stay out of the totals: DBEdit3, DBEdit5 and vl05 are
        // all expected at 30,00, where counting both rows would give 80,00.
        for (const auto& [natureza, valor] : {std::pair{1, 30.0}, std::pair{7, 50.0}}) {
            QVariantMap item = doc;
            item.insert({{QStringLiteral("NRORDEM"), ++ordem},
                         {QStringLiteral("CDNATUREZA"), natureza},
                         {QStringLiteral("VLRECEBIDO"), valor}});
            d.amb.insere(QStringLiteral("DMCASRCB"), item);
        }
        QVERIFY(d.abre(ref));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "DBEdit3"), QStringLiteral("30,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "DBEdit4"), QStringLiteral("5,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "DBEdit5"), QStringLiteral("30,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl05"), QStringLiteral("30,00"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroB, "DBEdit9"), QStringLiteral("3,50"));
        QCOMPARE(d.texto(TF_Dia::pgQuadroDeE, "DBEdit41"), QStringLiteral("7,00"));
        // The sum of the payment slots is calculated, so its edit must not accept typing.
        QVERIFY(d.edit(TF_Dia::pgQuadroDeE, "DBEdit41")->isReadOnly());
    }

    void limites_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        // Ten digits: 1000000000 is one cent above the highest amount the message allows. That
        // highest amount itself is accepted, as the row "maior valor" of valorComoMostrado shows.
        QTest::newRow("dez dígitos") << QStringLiteral("1000000000")
                                     << QStringLiteral("O valor digitado não pode exceder 999999999,99");
        QTest::newRow("três decimais")
            << QStringLiteral("12,345") << QStringLiteral("O número pode ter no máximo duas casas decimais!");
    }
    void limites() {
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        Documento d(QStringLiteral("06/2010"));
        // The stored 7 makes a refusal visible: a field that was emptied, set to zero or given a
        // cut-down number would no longer read 7.
        d.amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0, {{QStringLiteral("VLDEBPER"), 7.0}});
        QVERIFY(d.abre(QStringLiteral("06/2010")));
        QLineEdit* vl01 = d.edit(TF_Dia::pgQuadroA, "vl01");
        JanelaTeste j(d.mw);
        digitaNoCampo(*vl01, texto);
        // The text is checked as the keyboard leaves the edit, so the messages are looked at after
        // this step and not straight after the typing.
        j.saiDoCampo();
        // The whole list is compared, so a second message for the same mistake would fail as well.
        QCOMPARE(d.roteiro->textos(), QStringList{mensagem});
        QCOMPARE(F_Dia->T_DIA->field(QStringLiteral("VLDEBPER")).asFloat(), 7.0);
    }

    // Amounts are read as the edits show them, thousands separators included; text
    // that is no number is refused and the field keeps its value.
    void valorComoMostrado_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<double>("valor");
        // An empty message marks a text that must be accepted. For a refused text the expected
        // value is the 7 seeded by the test, meaning the field was left alone.
        QTest::newRow("com milhares") << QStringLiteral("4.000,00") << QString() << 4000.0;
        QTest::newRow("sem milhares") << QStringLiteral("4000,5") << QString() << 4000.5;
        // The highest amount allowed, typed with its separators; the limit is inclusive.
        QTest::newRow("maior valor") << QStringLiteral("999.999.999,99") << QString() << 999999999.99;
        QTest::newRow("nao e numero")
            << QStringLiteral("4.000,0x") << QStringLiteral("'4.000,0x' não é um valor válido.") << 7.0;
        // A group of two digits between the point and the comma is refused. Dropping the points
        // without looking would have read it as 4000.
        QTest::newRow("milhares mal agrupados")
            << QStringLiteral("40.00,00") << QStringLiteral("'40.00,00' não é um valor válido.") << 7.0;
        // A point typed as a decimal point (the numeric keypad's) after a leading
        // zero is no thousands separator: never a thousand times the amount.
        QTest::newRow("zero ponto quinhentos")
            << QStringLiteral("0.500") << QStringLiteral("'0.500' não é um valor válido.") << 7.0;
        QTest::newRow("zero ponto zero zero cinco")
            << QStringLiteral("0.005") << QStringLiteral("'0.005' não é um valor válido.") << 7.0;
        QTest::newRow("dois zeros ponto")
            << QStringLiteral("00.250") << QStringLiteral("'00.250' não é um valor válido.") << 7.0;
        // The counterpart of the rows above: here the group before the point does not start with
        // zero, so the point separates thousands and the amount is 1500, not one and a half.
        QTest::newRow("um milhar") << QStringLiteral("1.500") << QString() << 1500.0;
        QTest::newRow("milhoes") << QStringLiteral("1.234.567,89") << QString() << 1234567.89;
    }
    void valorComoMostrado() {
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        QFETCH(double, valor);
        Documento d(QStringLiteral("06/2010"));
        d.amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0, {{QStringLiteral("VLDEBPER"), 7.0}});
        QVERIFY(d.abre(QStringLiteral("06/2010")));
        QLineEdit* vl01 = d.edit(TF_Dia::pgQuadroA, "vl01");
        JanelaTeste j(d.mw);
        digitaNoCampo(*vl01, texto);
        j.saiDoCampo();
        QCOMPARE(d.roteiro->textos(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        QCOMPARE(F_Dia->T_DIA->field(QStringLiteral("VLDEBPER")).asFloat(), valor);
        // An accepted amount is shown again through the mask, not as it was typed: after 4000,5
        // the edit must show what the mask makes of 4000.5.
        if (mensagem.isEmpty()) QCOMPARE(vl01->text(), Formatos::mascara(valor, Formatos::MascaraValor));
    }

    // The same 1000000000 that limites sees refused in the header's VLDEBPER is accepted in a
    // line's VLCONTABIL, so the header's ceiling must not be applied to the line amounts.
    void linhaAceitaDezDigitos() {
        Documento d(QStringLiteral("06/2010"));
        QVERIFY(d.abre(QStringLiteral("06/2010")));
        Field& f = F_Dia->T_Dia3->field(QStringLiteral("VLCONTABIL"));
        f.setText(QStringLiteral("1000000000"));
        QCOMPARE(f.asFloat(), 1000000000.0);
        F_Dia->T_Dia3->post();
        // The value went into whichever line was current after the open, so the query takes the
        // largest one stored instead of naming a line.
        QCOMPARE(valorUnico(QStringLiteral("SELECT MAX(VLCONTABIL) FROM SITDIA2")).toDouble(), 1000000000.0);
    }

    void vencimentos_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<bool>("aceita");
        // The reference is 01/2010, so the window opens on the first day of the reference month
        // itself and this day is still accepted.
        QTest::newRow("primeiro dia") << "DTVENC40"
                                      << "01/01/2010" << true;
        // The last day accepted: the window runs from January to the end of July 2010, six months
        // past the reference month. One day later, in the next row, the date is refused.
        QTest::newRow("último dia do sexto mês") << "DTVENC41"
                                                 << "31/07/2010" << true;
        QTest::newRow("sétimo mês") << "DTVENC41"
                                    << "01/08/2010" << false;
        QTest::newRow("mês anterior") << "DTVENC46"
                                      << "31/12/2009" << false;
        // DTVENC47 is exempt from the window; a date twenty years ahead is accepted there.
        QTest::newRow("slot da multa") << "DTVENC47"
                                       << "01/01/2030" << true;
        // The mask with no digits in it is how an empty date arrives from the edit. It must pass
        // as no date and not be refused as an invalid one, even though DTVENC40 held a date
        // before.
        QTest::newRow("máscara vazia") << "DTVENC40"
                                       << "  /  /    " << true;
    }
    void vencimentos() {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(bool, aceita);
        Documento d(QStringLiteral("01/2010"));
        d.amb.adicionaDocumento(Insc, QStringLiteral("01/2010"), 0, 0,
                                {{QStringLiteral("DTVENC40"), QStringLiteral("2010-01-10")}});
        QVERIFY(d.abre(QStringLiteral("01/2010")));
        Field& f = F_Dia->T_DIA->field(campo);
        // Taken before the attempt, because a refused date must leave the field exactly as it was,
        // whether it held a date or nothing.
        const QVariant antes = f.value();
        QString erro;
        // The text is given to the field directly and not through an edit, so the refusal arrives
        // here as an exception and no message has to be answered.
        try {
            f.setText(texto);
        } catch (const ErroRegra& e) {
            erro = e.mensagem();
        }
        if (aceita) {
            QVERIFY(erro.isEmpty());
            // Comparing with leData covers the blank mask too, since both sides then stand for the
            // same absent date.
            QCOMPARE(f.asDate(), Formatos::leData(texto));
        } else {
            QCOMPARE(erro, QStringLiteral("Data de Vencimento Inválida"));
            QCOMPARE(f.value(), antes);
        }
        // The limit is the first day no longer accepted: seven months after the first of the
        // reference month. From 07/2010 that passes into the next year, to 01/02/2011; the rows
        // above stay within 2010 and would not notice a wrong year.
        QCOMPARE(DataLimiteVencimento(QStringLiteral("07/2010")), QDate(2011, 2, 1));
    }

    void campo13DaEstimativa_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QVariant>("campo13");
        QTest::addColumn<QVariant>("campo17");
        QTest::addColumn<QVariant>("slot43");
        // The state before typing: campo 05 is 500 and campo 13 is 50, which leaves 450 in campo
        // 17 and slot 43. Refused texts must bring back exactly these values.
        const QVariant antes13(50.0), antes17(450.0);
        QTest::newRow("acima do 05")
            << "06/2006"
            << "600"
            << "O valor do crédito informado no campo 13 não deve exceder o Total do Débito." << antes13
            << antes17 << antes17;
        // Accepted, as 200 does not exceed the 500 of campo 05. Campo 17 becomes 500 - 200 = 300,
        // and slot 43 takes the same amount.
        QTest::newRow("200") << "06/2006"
                             << "200" << QString() << QVariant(200.0) << QVariant(300.0) << QVariant(300.0);
        // Emptying campo 13 leaves it null, not zero, and the whole 500 falls to campo 17 and slot
        // 43.
        QTest::newRow("vazio") << "06/2006"
                               << "" << QString() << QVariant() << QVariant(500.0) << QVariant(500.0);
        QTest::newRow("negativo") << "06/2006"
                                  << "-100"
                                  << "Os campos não podem ter valores negativos!" << antes13 << antes17
                                  << antes17;
        // For this earlier reference 900 is accepted although campo 05 is 500, and campo 17 and
        // slot 43 keep their 450. Neither the ceiling nor the recalculation applies.
        QTest::newRow("antes de 12/2001") << "11/2001"
                                          << "900" << QString() << QVariant(900.0) << antes17 << antes17;
    }
    void campo13DaEstimativa() {
        QFETCH(QString, referencia);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        QFETCH(QVariant, campo13);
        QFETCH(QVariant, campo17);
        QFETCH(QVariant, slot43);
        Documento d(referencia);
        if (referencia < QLatin1String("2004"))
            insereGruposCFOP2004(d.amb.db(), QStringLiteral("2001-01-01"));
        // Stored as type 1 and opened as type 1 below, so no question about a change of type gets
        // into the list of messages.
        d.amb.adicionaDocumento(Insc, referencia, 1, 0,
                                {{QStringLiteral("VLOUTROS04"), 500.0},
                                 {QStringLiteral("VLOUTROS10"), 50.0},
                                 {QStringLiteral("VLICMSREC"), 450.0},
                                 {QStringLiteral("VLVENC40"), 450.0}});
        QVERIFY(d.abre(referencia, 1));
        QLineEdit* vl10 = d.edit(TF_Dia::pgQuadroA, "vl10");
        digitaNoCampo(*vl10, texto);
        JanelaTeste(d.mw).saiDoCampo();
        QCOMPARE(d.roteiro->textos(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        // Only the refusal for exceeding campo 05 has its title checked; the one for negative
        // values has its text compared and nothing more.
        if (!mensagem.isEmpty() && mensagem.startsWith(QLatin1String("O valor do")))
            QCOMPARE(d.roteiro->exibidas().first().titulo, QStringLiteral("Erro!"));
        // Returns the QVariant and not a number, so that the row "vazio" can tell an empty field
        // from one holding zero.
        auto valor = [](const char* nome) { return F_Dia->T_DIA->field(QString::fromLatin1(nome)).value(); };
        QCOMPARE(valor("VLOUTROS10"), campo13);
        QCOMPARE(valor("VLICMSREC"), campo17);
        QCOMPARE(valor("VLVENC40"), slot43);
    }

    // The document is stored with type guardado and opened as type 1, which asks for confirmation
    // first. The column sim is the answer given, and gatilho makes one of the deletions fail after
    // a yes. Only the first row ends with the change carried out.
    void mudancaDeTipo_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<int>("guardado");
        QTest::addColumn<bool>("sim");
        QTest::addColumn<bool>("gatilho");
        QTest::newRow("RN para RE, sim") << "06/2006" << 0 << true << false;
        QTest::newRow("RN para RE, não") << "06/2006" << 0 << false << false;
        QTest::newRow("12/2002, não") << "12/2002" << 0 << false << false;
        QTest::newRow("importada, não") << "06/2006" << 2 << false << false;
        QTest::newRow("exclusão recusada") << "06/2006" << 0 << true << true;
    }
    void mudancaDeTipo() {
        QFETCH(QString, referencia);
        QFETCH(int, guardado);
        QFETCH(bool, sim);
        QFETCH(bool, gatilho);
        Documento d(referencia);
        // DECCAFE keys the month with the year first: 06/2006 becomes 200606.
        const QString aaaamm = referencia.mid(3) + referencia.left(2);
        d.amb.adicionaDocumento(Insc, referencia, guardado, 0,
                                {{QStringLiteral("VLDEBPER"), 10.0}, {QStringLiteral("VLSALDCRED"), 3.0}});
        const QVariantMap doc{{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), referencia}};
        // One row in each of the three tables, so that the counts after the open tell plainly
        // whether the deletion took place.
        d.amb.insere(QStringLiteral("DMCAS"), doc);
        d.amb.insere(QStringLiteral("MRESC"), doc);
        d.amb.insere(QStringLiteral("DECCAFE"),
                     {{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("AAMMREF"), aaaamm}});
        // The estimate: 5 % of the exits' base, 10.000,00 in line 5100 (2004 era).
        insereLinhaTeste(d.amb.db(), QStringLiteral("ESTIMMEE"),
                         {{QStringLiteral("ID"), 1},
                          {QStringLiteral("codatv"), 0},
                          {QStringLiteral("dtinicial"), QStringLiteral("2002-01-01")},
                          {QStringLiteral("vlinicial"), 0},
                          {QStringLiteral("perc"), 1},
                          {QStringLiteral("valor"), 0.05}});
        // The two lines are stored for the 06/2006 rows and left out for 12/2002, so the checks on
        // line amounts further down are skipped for that reference.
        const bool era2004 = referencia != QLatin1String("12/2002");
        const char* const colunas[] = {"VLCONTABIL", "VLBASE", "VLIMPOSTO", "VLISENTOS", "VLOUTROS"};
        const std::pair<const char*, std::array<double, 5>> linhas[] = {
            {"1100", {100.0, 80.0, 14.4, 5.0, 15.0}}, {"5100", {12000.0, 10000.0, 1700.0, 5.0, 6.0}}};
        if (era2004)
            for (const auto& [nr, valores] : linhas) {
                QVariantMap l = doc;
                // SITDIA2 holds the registration under CDINSCEST, so the key copied from the
                // document is renamed and the DTREF beside it is kept.
                l.remove(QStringLiteral("NRINSCEST"));
                l.insert(QStringLiteral("CDINSCEST"), Insc);
                l.insert(QStringLiteral("NRLINHA"), QString::fromLatin1(nr));
                for (int i = 0; i < 5; ++i)
                    l.insert(QString::fromLatin1(colunas[i]), valores[i]);
                d.amb.insere(QStringLiteral("SITDIA2"), l);
            }
        // A line's amounts as stored ("-" for empty).
        auto linha = [&](const char* nr) {
            QStringList r;
            for (const char* c : colunas) {
                // The line number alone is enough for the query, since the test stores a single
                // document.
                const QVariant v = valorUnico(
                    QStringLiteral("SELECT %1 FROM SITDIA2 WHERE NRLINHA = ?").arg(QLatin1String(c)),
                    {QString::fromLatin1(nr)});
                // Null and zero are kept apart, because a line's cleared amounts must be stored as
                // null and not as 0.
                r << (v.isNull() ? QStringLiteral("-") : QString::number(v.toDouble()));
            }
            return r;
        };
        // The trigger makes deleting from DECCAFE fail. The change has to be all or nothing: the
        // DMCAS and MRESC rows must still be there afterwards, whichever table was dealt with
        // first.
        if (gatilho)
            executa(d.amb.db(), QStringLiteral("CREATE TRIGGER recusa BEFORE DELETE ON DECCAFE "
                                               "BEGIN SELECT RAISE(ABORT, 'recusado'); END"));
        // The answer is prepared before the open, because the question is asked and answered while
        // abre is still running.
        d.roteiro->responde(sim ? Mensagens::Resposta::Sim : Mensagens::Resposta::Nao);
        const bool aberto = d.abre(referencia, 1);
        // Checked before first() is called, as that call needs a list with something in it.
        QVERIFY(!d.roteiro->exibidas().isEmpty());
        const auto& pergunta = d.roteiro->exibidas().first();
        QVERIFY(pergunta.pergunta);
        QCOMPARE(pergunta.titulo, QStringLiteral("Confirma?"));
        QVERIFY(pergunta.texto.startsWith(
            QStringLiteral("Confirma alteração no Tipo da KOVA ? \r\rEssa operação")));
        // The ending depends on the reference. For 12/2002 the items have two decimals and the
        // lines are the last thing named; for 06/2006 they have three decimals, and accumulated
        // credits, raw coffee and fuels are listed too.
        QVERIFY(pergunta.texto.endsWith(
            referencia == QLatin1String("12/2002")
                ? QStringLiteral(
                      "(exceto os itens 5.90, 6.90 e 7.90)) sejam apagados e tenham seu preenchimento "
                      "impedido.")
                : QStringLiteral(
                      "(exceto os itens 5.900, 6.900 e 7.900)), Informações de Créditos Acumulados, "
                      "Movimentação Café Cru e Combustíveis sejam apagados e tenham seu preenchimento "
                      "impedido.")));
        // The change happens only with a yes and no failing deletion. A refusal by the user and a
        // failure of the database must leave the same result: no open document and everything
        // stored as before.
        const bool apagou = sim && !gatilho;
        QCOMPARE(aberto, apagou);
        QCOMPARE(d.amb.conta(QStringLiteral("DMCAS")), apagou ? 0 : 1);
        QCOMPARE(d.amb.conta(QStringLiteral("MRESC")), apagou ? 0 : 1);
        QCOMPARE(d.amb.conta(QStringLiteral("DECCAFE")), apagou ? 0 : 1);
        if (!apagou) {
            QVERIFY(!F_Dia);
            QCOMPARE(valorUnico(QStringLiteral("SELECT DIATIPO FROM SITDIA")).toInt(), guardado);
            QCOMPARE(valorUnico(QStringLiteral("SELECT VLDEBPER FROM SITDIA")).toDouble(), 10.0);
            if (gatilho) QCOMPARE(d.roteiro->exibidas().size(), 2); // the failure, shown once
            if (era2004) {
                QCOMPARE(linha("1100"), (QStringList{"100", "80", "14.4", "5", "15"}));
                QCOMPARE(linha("5100"), (QStringList{"12000", "10000", "1700", "5", "6"}));
            }
            // What follows holds for an accepted change alone. In the other cases there is no form
            // to look at.
            return;
        }
        // Campo 05 holds the estimate, campo 17 and slot 43 what is left of it.
        for (const char* c : {"VLOUTROS04", "VLICMSREC", "VLVENC40"})
            QVERIFY2(F_Dia->T_DIA->field(QString::fromLatin1(c)).asFloat() == 500.0, c);
        Field& ds04 = F_Dia->T_DIA->field(QStringLiteral("DSOUTROS04"));
        QCOMPARE(ds04.asString(), QStringLiteral("ICMS Estim. Microempresa"));
        // The 10 and the 3 seeded under Regime Normal must be gone after the change. Campo 13
        // starts out empty, which is why campo 17 equals the full estimate of 500.
        for (const char* c : {"VLDEBPER", "VLSALDCRED", "DTVENC40", "VLOUTROS10"})
            QVERIFY2(F_Dia->T_DIA->field(QString::fromLatin1(c)).isNull(), c);
        // In an estimate document vl01 is locked while campo 13, shown in vl10, stays open for
        // typing.
        QVERIFY(d.edit(TF_Dia::pgQuadroA, "vl01")->isReadOnly());
        QVERIFY(!d.edit(TF_Dia::pgQuadroA, "vl10")->isReadOnly());
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl04"), QStringLiteral("500,00"));
        // The checks so far read the open document; the ones below read the database, so the
        // document has to be closed and stored first.
        FechaDocumento();
        QCOMPARE(valorUnico(QStringLiteral("SELECT DIATIPO FROM SITDIA")).toInt(), 1);
        for (const char* c : {"VLOUTROS04", "VLICMSREC", "VLVENC40"})
            QCOMPARE(valorUnico(QStringLiteral("SELECT %1 FROM SITDIA").arg(QLatin1String(c))).toDouble(),
                     500.0);
        // Entries keep only their accounting value; exits their base, and the "other
        // exits" lines their others (none here).
        QCOMPARE(linha("1100"), (QStringList{"100", "-", "-", "-", "-"}));
        QCOMPARE(linha("5100"), (QStringList{"12000", "10000", "-", "-", "-"}));
    }

    void estimativaVoltaANormal() {
        Documento d(QStringLiteral("06/2006"));
        // The reverse of mudancaDeTipo: stored as type 1 and opened as type 0. This direction asks
        // nothing; the values that belonged to the estimate, the code in slot 43 included, are
        // emptied on opening, and the edits it had locked accept typing again.
        d.amb.adicionaDocumento(Insc, QStringLiteral("06/2006"), 1, 0,
                                {{QStringLiteral("VLOUTROS04"), 500.0},
                                 {QStringLiteral("VLOUTROS10"), 50.0},
                                 {QStringLiteral("VLICMSREC"), 450.0},
                                 {QStringLiteral("CDVENC40"), QStringLiteral("1333")},
                                 {QStringLiteral("VLVENC40"), 450.0}});
        QVERIFY(d.abre(QStringLiteral("06/2006"), 0));
        QVERIFY(d.roteiro->exibidas().isEmpty());
        for (const char* c : {"VLOUTROS04", "VLOUTROS10", "VLICMSREC", "CDVENC40", "VLVENC40"})
            QVERIFY2(F_Dia->T_DIA->field(QString::fromLatin1(c)).isNull(), c);
        for (const char* nome : {"vl01", "vl04", "vl14"})
            QVERIFY2(!d.edit(TF_Dia::pgQuadroA, nome)->isReadOnly(), nome);
        QVERIFY(!d.edit(TF_Dia::pgQuadroDeE, "DBE_VLVenc40")->isReadOnly());
    }

    // The estimate is 5 % of the exits' base; campo 13 held 200,00 against 500,00.
    void saidaRecalculaEstimativa_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QVariant>("campo13Antes");
        QTest::addColumn<bool>("aviso");
        QTest::addColumn<QVariant>("campo05");
        QTest::addColumn<QVariant>("campo13");
        QTest::addColumn<QVariant>("campo17");
        // 5 % of 2000 is 100, less than the 200 in campo 13. Campo 13 is brought down to 100,
        // nothing is left for campo 17, and the user is told.
        QTest::newRow("estimativa abaixo do 13")
            << "2000" << QVariant(200.0) << true << QVariant(100.0) << QVariant(100.0) << QVariant(0.0);
        // 5 % of 8000 is 400, which still covers the 200 in campo 13, so that field is kept and
        // campo 17 gets 400 - 200 = 200.
        QTest::newRow("estimativa acima do 13")
            << "8000" << QVariant(200.0) << false << QVariant(400.0) << QVariant(200.0) << QVariant(200.0);
        // 5 % of 4000 is exactly 200. An estimate equal to campo 13 is no reduction, so there is
        // no warning.
        QTest::newRow("igual ao 13") << "4000" << QVariant(200.0) << false << QVariant(200.0)
                                     << QVariant(200.0) << QVariant(0.0);
        // With campo 13 empty there is nothing to bring down: it stays null and does not become
        // zero, no warning appears, and campo 17 takes the whole 100.
        QTest::newRow("13 vazio") << "2000" << QVariant() << false << QVariant(100.0) << QVariant()
                                  << QVariant(100.0);
        // Deleting the base makes the estimate 0 and not null, so campo 13 falls from 200 to 0
        // with the warning.
        QTest::newRow("base apagada")
            << "" << QVariant(200.0) << true << QVariant(0.0) << QVariant(0.0) << QVariant(0.0);
    }
    void saidaRecalculaEstimativa() {
        QFETCH(QString, base);
        QFETCH(QVariant, campo13Antes);
        QFETCH(bool, aviso);
        QFETCH(QVariant, campo05);
        QFETCH(QVariant, campo13);
        QFETCH(QVariant, campo17);
        const QString ref = QStringLiteral("06/2010");
        Documento d(ref);
        insereLinhaTeste(d.amb.db(), QStringLiteral("ESTIMMEE"),
                         {{QStringLiteral("ID"), 1},
                          {QStringLiteral("codatv"), 0},
                          {QStringLiteral("dtinicial"), QStringLiteral("2004-01-01")},
                          {QStringLiteral("vlinicial"), 0},
                          {QStringLiteral("perc"), 1},
                          {QStringLiteral("valor"), 0.05}});
        d.amb.adicionaDocumento(Insc, ref, 1, 0,
                                {{QStringLiteral("VLOUTROS04"), 500.0},
                                 {QStringLiteral("VLOUTROS10"), campo13Antes},
                                 {QStringLiteral("VLICMSREC"), 300.0},
                                 {QStringLiteral("VLVENC40"), 300.0}});
        QVERIFY(d.abre(ref, 1));
        QVERIFY(d.roteiro->exibidas().isEmpty());
        // The line is posted twice. The first base of 10000 gives the estimate of 500 that the
        // header already holds, and 500 covers campo 13, so nothing is shown. A warning in the
        // list can therefore come only from the second post, the one under test.
        postaSaida(QStringLiteral("5100"), "VLBASE", QStringLiteral("10000"));
        postaSaida(QStringLiteral("5100"), "VLBASE", base);
        const QString texto = QStringLiteral(
            "A alteração no valor das saídas reduziu o limite para os créditos informados no campo 13, o "
            "valor anteriormente contido neste campo foi alterado para adequar-se ao novo limite.");
        QCOMPARE(d.roteiro->textos(), aviso ? QStringList{texto} : QStringList());
        if (aviso) QCOMPARE(d.roteiro->exibidas().first().titulo, QStringLiteral("Aviso!"));
        auto valor = [](const char* nome) { return F_Dia->T_DIA->field(QString::fromLatin1(nome)).value(); };
        QCOMPARE(valor("VLOUTROS04"), campo05);
        QCOMPARE(valor("VLOUTROS10"), campo13);
        QCOMPARE(valor("VLICMSREC"), campo17);
        // Slot 43 follows campo 17, so one expected value serves for both.
        QCOMPARE(valor("VLVENC40"), campo17);
        // The edit must show the recalculated campo 05 as well; a right value in the dataset alone
        // is not enough.
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl04"),
                 Formatos::mascara(campo05.toDouble(), QStringLiteral("#,##0.00")));
        // What the rule left in the header is what closing stores.
        FechaDocumento();
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLOUTROS04 FROM SITDIA")).toDouble(), campo05.toDouble());
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLICMSREC FROM SITDIA")).toDouble(), campo17.toDouble());
    }

    // A Regime Normal document keeps its header as typed: the estimate is not its rule.
    void saidaDoRegimeNormalNaoMexeNoCabecalho() {
        const QString ref = QStringLiteral("06/2010");
        Documento d(ref);
        // The 9 in campo 13 is more than the 7 in campo 05, a pair the estimate rule would not
        // leave standing. If the rule ran for this type, at least one of the checks below would
        // notice.
        d.amb.adicionaDocumento(Insc, ref, 0, 0,
                                {{QStringLiteral("VLOUTROS04"), 7.0}, {QStringLiteral("VLOUTROS10"), 9.0}});
        QVERIFY(d.abre(ref));
        postaSaida(QStringLiteral("5100"), "VLBASE", QStringLiteral("10000"));
        QVERIFY(d.roteiro->exibidas().isEmpty());
        QCOMPARE(F_Dia->T_DIA->field(QStringLiteral("VLOUTROS04")).asFloat(), 7.0);
        QCOMPARE(F_Dia->T_DIA->field(QStringLiteral("VLOUTROS10")).asFloat(), 9.0);
        QVERIFY(F_Dia->T_DIA->field(QStringLiteral("VLICMSREC")).isNull());
    }

    // A failing estimate (the month's VRTE gone) refuses the line: nothing stored,
    // the line still in edit with what was typed.
    void saidaRecusadaQuandoAEstimativaFalha() {
        const QString ref = QStringLiteral("06/2010");
        Documento d(ref);
        d.amb.adicionaDocumento(Insc, ref, 1, 0, {{QStringLiteral("VLOUTROS04"), 500.0}});
        QVERIFY(d.abre(ref, 1));
        // Deleted once the document is open, so that the open succeeds and the first thing to fail
        // is the post of the line.
        executa(d.amb.db(), QStringLiteral("DELETE FROM UFIR"));
        QString erro;
        try {
            postaSaida(QStringLiteral("5100"), "VLBASE", QStringLiteral("10000"));
        } catch (const ErroRegra& e) {
            erro = e.mensagem();
        }
        // Only the code at the start is compared; the rest of the text carries the detail of the
        // failure.
        QVERIFY2(erro.startsWith(QStringLiteral("[DIA-ERR052]\r")), qPrintable(erro));
        QVERIFY(F_Dia->T_Dia3->isEditing());
        QCOMPARE(F_Dia->T_Dia3->field(QStringLiteral("VLBASE")).asFloat(), 10000.0);
        QCOMPARE(valorUnico(QStringLiteral("SELECT COUNT(*) FROM SITDIA2 WHERE VLBASE IS NOT NULL")).toInt(),
                 0);
        // The header has to survive as well: a failed recalculation must not leave campo 05
        // changed.
        QCOMPARE(F_Dia->T_DIA->field(QStringLiteral("VLOUTROS04")).asFloat(), 500.0);
    }

    // The transport line 5.350 and the communication line 5.300 decide their nodes
    // as the lines are stored; a greyed section loses its rows. The energy node is
    // the rule's only for an energy taxpayer.
    void saidaAtualizaNosDoDetalhamento() {
        const QString ref = QStringLiteral("04/2010");
        Documento d(ref);
        AtividadePrincipal = QStringLiteral("C");
        d.amb.adicionaDocumento(Insc, ref);
        d.amb.adicionaLinha(Insc, ref, QStringLiteral("5350"), 10.0);
        d.amb.adicionaLinha(Insc, ref, QStringLiteral("6250"), 5.0);
        // One row in each detail table, so that the counts below show whether a section lost its
        // rows. The two tables differ in what they should do: DETTRANSP is emptied by the rule and
        // DETENERGIA is not.
        for (const char* t : {"DETTRANSP", "DETENERGIA"})
            d.amb.insere(QString::fromLatin1(t), {{QStringLiteral("NRINSCEST"), Insc},
                                                  {QStringLiteral("DTREF"), ref},
                                                  {QStringLiteral("CDMUNICIP"), QStringLiteral("56000")}});
        QVERIFY(d.abre(ref));
        QVERIFY(vivo(F_Dia->NoTransportes));
        QVERIFY(!vivo(F_Dia->NoComunicacoes));
        QVERIFY(!vivo(F_Dia->NoEnergia));

        postaSaida(QStringLiteral("5300"), "VLCONTABIL", QStringLiteral("3"));
        QVERIFY(vivo(F_Dia->NoComunicacoes));
        QVERIFY(vivo(F_Dia->NoTransportes));
        // Storing the communication line must not touch the transport section, whose own line
        // still has its amount.
        QCOMPARE(d.amb.conta(QStringLiteral("DETTRANSP")), 1);
        // The grid stays on the line it stored.
        QCOMPARE(F_Dia->T_Dia3->field(QStringLiteral("NRLINHA")).asString(), QStringLiteral("5300"));

        // An empty text clears the amount, and without it the transport node goes grey and its
        // stored row is deleted.
        postaSaida(QStringLiteral("5350"), "VLCONTABIL", QString());
        QVERIFY(!vivo(F_Dia->NoTransportes));
        QVERIFY(vivo(F_Dia->NoComunicacoes));
        QCOMPARE(d.amb.conta(QStringLiteral("DETTRANSP")), 0);
        QCOMPARE(F_Dia->T_Dia3->field(QStringLiteral("NRLINHA")).asString(), QStringLiteral("5350"));

        postaSaida(QStringLiteral("6250"), "VLCONTABIL", QString());
        QVERIFY(!vivo(F_Dia->NoEnergia));
        // The energy line has been cleared too, yet the row remains. For a taxpayer outside energy
        // the rule does not act on this section, so a grey node here does not mean its rows may be
        // deleted.
        QCOMPARE(d.amb.conta(QStringLiteral("DETENERGIA")), 1);
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    void quadroALeDeNovoOCabecalho() {
        Documento d(QStringLiteral("06/2010"));
        d.amb.adicionaDocumento(Insc, QStringLiteral("06/2010"));
        QVERIFY(d.abre(QStringLiteral("06/2010")));
        // Changed in the open document and not posted by the test, so the value is still waiting
        // when the page is shown.
        F_Dia->T_DIA->field(QStringLiteral("VLDEBOUT")).setValue(4.0);
        // Changes the stored row behind the open document's back, so that 12,00 on the screen can
        // only come from reading the database again.
        executa(d.amb.db(), QStringLiteral("UPDATE SITDIA SET VLDEBPER = 12"));
        // texto turns to Quadro A before reading, and that is the step under test. The waiting 4
        // must be stored before the header is read again, or it would be lost, and the dataset
        // must be back in edit afterwards.
        QCOMPARE(d.texto(TF_Dia::pgQuadroA, "vl01"), QStringLiteral("12,00"));
        QCOMPARE(F_Dia->T_DIA->state(), Dataset::State::Edit);
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLDEBOUT FROM SITDIA")).toDouble(), 4.0);
    }

    // At the size the main window opens Quadro D needs no sideways scrolling: Tab
    // walks each slot's code, due date and amount, each shown whole, and an amount
    // typed stays in view, whole, once the keyboard has moved on.
    void quadroDDigitadoFicaAVista() {
        const QString ref = QStringLiteral("06/2010");
        Documento d(ref);
        d.amb.adicionaDocumento(Insc, ref);
        // Revenue codes whose descriptions are long, as the state's are.
        for (const auto& [codigo, descricao] :
             {std::pair{"1201", "ICMS apuração normal - operações próprias do estabelecimento"},
              std::pair{"1406", "ICMS substituição tributária - operações internas com mercadorias"}})
            d.amb.insere(QStringLiteral("CODICMS"), {{QStringLiteral("CDICMS"), QString::fromLatin1(codigo)},
                                                     {QStringLiteral("DSICMS"), QString::fromUtf8(descricao)},
                                                     {QStringLiteral("STICMS"), QStringLiteral("S")}});
        // The size is set before the open, because abre shows the window and the pages take their
        // widths from it.
        d.mw.resize(900, 640);
        QVERIFY(d.abre(ref));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroDeE);
        QWidget* codigo = F_Dia->findChild<QWidget*>(QStringLiteral("DBL_CDVenc40"));
        QVERIFY(codigo);
        codigo->setFocus();
        // Focus can arrive a little after the request, so the test waits for it; the first Tab
        // would otherwise start from some other control.
        QTRY_COMPARE(QApplication::focusWidget(), codigo);
        // Sends Tab to whatever has the focus and then checks the control it lands on. Pending
        // events are handled in between, so that any scrolling is done before the position is
        // measured. The failure text allows for no control having the focus, since that is one of
        // the ways to fail.
        auto tab = [] {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QApplication::processEvents();
            QWidget* foco = QApplication::focusWidget();
            QVERIFY2(foco && inteiroAVista(*foco),
                     qPrintable(QStringLiteral("%1 em %2..%3 de %4 px")
                                    .arg(foco ? foco->objectName() : QStringLiteral("nada"))
                                    .arg(foco ? naVista(*foco).left() : 0)
                                    .arg(foco ? naVista(*foco).right() : 0)
                                    .arg(areaDasPaginas()->viewport()->width())));
        };
        // The amounts of the seven slots in the order Tab reaches them; the loop checks each name,
        // so a changed tab order fails here.
        const QStringList valores{"DBE_VLVenc40", "DBEdit34", "DBEdit35", "DBEdit36",
                                  "DBEdit37",     "DBEdit38", "DBEdit39"};
        for (const QString& valor : valores) {
            // Each round starts on a slot's code. Three Tabs lead to the due date, to the amount
            // and out of the slot; after the seventh slot the last one goes to whatever control
            // comes next, which must show whole as well.
            tab(); // the due date
            tab(); // the amount
            QCOMPARE(QApplication::focusWidget()->objectName(), valor);
            // Nine digits are the most the limit allows before the comma, so this exercises the
            // widest kind of amount, shown as 123.456.789,00 once the focus has left.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("123456789"));
            tab(); // the next slot's code
        }
        // A second pass once all seven are filled. The edit has to lie whole in the view, and its
        // text has to fit inside the edit; a visible edit with a cut number would not do.
        for (const QString& valor : valores) {
            auto* e = F_Dia->findChild<QLineEdit*>(valor);
            QCOMPARE(e->text(), QStringLiteral("123.456.789,00"));
            QVERIFY2(inteiroAVista(*e) && LarguraEdit(*e, e->text()) <= e->width(),
                     qPrintable(QStringLiteral("%1 em %2..%3 de %4 px")
                                    .arg(valor)
                                    .arg(naVista(*e).left())
                                    .arg(naVista(*e).right())
                                    .arg(areaDasPaginas()->viewport()->width())));
        }
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // A field the keyboard reaches shows whole: one cut by the bottom of the view,
    // clicked where it shows, scrolls the page until it shows whole. The window is
    // lower than Quadro A needs.
    void campoAlcancadoFicaInteiro() {
        const QString ref = QStringLiteral("06/2010");
        Documento d(ref);
        d.amb.adicionaDocumento(Insc, ref);
        d.mw.resize(900, 400);
        QVERIFY(d.abre(ref));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroA);
        QApplication::processEvents();
        QScrollArea* area = areaDasPaginas();
        QScrollBar* barra = area->verticalScrollBar();
        // Makes sure the test means something: if the page fitted without scrolling, the field
        // could not be cut off and the rest would pass for nothing.
        QVERIFY2(barra->maximum() > 0, "o quadro A cabe inteiro na vista");
        // The last field of the page, half below the view's bottom edge.
        QLineEdit* campo = d.edit(TF_Dia::pgQuadroA, "vl15");
        QVERIFY(campo);
        // Measured against the scrolled content and not the viewport, so the value does not depend
        // on where the bar stands now.
        const int topo = campo->mapTo(area->widget(), QPoint(0, 0)).y();
        // Puts the middle of the field on the bottom edge of the view. With the field at 500, 20
        // high, and a view of 300, the bar goes to 210 and the field covers 290 to 310, its upper
        // half visible. The lower bound of zero covers a field that lies near the top.
        barra->setValue(std::max(0, topo + campo->height() / 2 - area->viewport()->height()));
        QApplication::processEvents();
        const QRect antes = naVista(*campo);
        const QRect visivel = antes.intersected(area->viewport()->rect());
        // Confirms the starting point: part of the field shows, but not the whole of it.
        QVERIFY2(!visivel.isEmpty() && visivel != antes, "o campo não está cortado pela vista");
        // The click goes to the centre of the part that shows, converted back to the field's own
        // coordinates. The centre of the whole field would lie right on the edge of the view.
        QTest::mouseClick(campo, Qt::LeftButton, {}, campo->mapFrom(area->viewport(), visivel.center()));
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(campo));
        // The scrolling follows the focus and may need a few turns of the event loop, hence the
        // waiting form of the check.
        QTRY_VERIFY2(inteiroAVista(*campo), qPrintable(QStringLiteral("campo em %1..%2 de %3 px")
                                                           .arg(naVista(*campo).top())
                                                           .arg(naVista(*campo).bottom())
                                                           .arg(area->viewport()->height())));
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    void observacoes() {
        Documento d(QStringLiteral("06/2010"));
        QVERIFY(d.abre(QStringLiteral("06/2010")));
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroDeE);
        auto* memo = F_Dia->findChild<QPlainTextEdit*>(QStringLiteral("DBMemo1"));
        QVERIFY(memo);
        memo->setFocus();
        QTest::keyClicks(memo, QStringLiteral("linha"));
        // Return must not start a new line in the memo. A space takes its place, as the check for
        // "linha x" shows.
        QTest::keyClick(memo, Qt::Key_Return);
        QTest::keyClicks(memo, QString(300, QLatin1Char('x')));
        // The five letters, the space and 300 times x would make 306 characters. The memo stops at
        // 195, which leaves room for 189 of the x.
        QCOMPARE(memo->toPlainText().size(), 195);
        QVERIFY(memo->toPlainText().startsWith(QStringLiteral("linha x")));
        JanelaTeste(d.mw).saiDoCampo();
        // The field gets the text when the focus leaves the memo, with the same 195 characters, so
        // nothing more is lost on the way.
        QCOMPARE(F_Dia->T_DIA->field(QStringLiteral("DSOBSER")).asString().size(), 195);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The include after it brings
// in the meta-object code for a Q_OBJECT class declared in a source file, and it has to come after
// the class.
QTEST_MAIN(TestQuadros)
#include "test_quadros.moc"
