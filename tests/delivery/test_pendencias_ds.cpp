// The Regime Estimativa declaration: its calculated values over the VRTE bands, the
// late-filing fine in slot 52 and the checks of the pending-items list.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "UPend.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
// declaracao writes this registration into the key and valida asks for the same one, so a
// declaration is found only while both use this constant. The title expected in
// declaracaoLimpaNaoMostraNada is built from it too.
const QString Insc = QStringLiteral("081.234.56-7");

// Lets the tests write rows as column and value pairs with plain literals. The names go through
// fromLatin1, so they must stay ASCII, and a column given twice keeps its last value, because
// insert replaces.
QVariantMap mapa(std::initializer_list<std::pair<const char*, QVariant>> valores) {
    QVariantMap m;
    for (const auto& [k, v] : valores)
        m.insert(QString::fromLatin1(k), v);
    return m;
}

// Two revenue bands of 500 VRTE each and one employee band; the VRTE is 2,00.
void faixas(const AmbienteTeste& amb, double inicio = 0) {
    // inicio moves only the lower end of the first band. At the default 0 a remainder of 0 VRTE
    // still falls in that band; at 1 no band holds it, which is what faixaQueNaoComportaAReceita
    // relies on.
    amb.insere(QStringLiteral("DEDVLRRC"), mapa({{"VLRECMENIN", inicio},
                                                 {"VLRECMENFI", 500.0},
                                                 {"VLRBRUUFIR", 10.0},
                                                 {"VLDEDMAX", 8.0},
                                                 {"VLRECMIN", 12.0}}));
    // This band starts at 500, exactly where the first one ends, so a revenue of 500 VRTE matches
    // both. The amounts differ in all three columns (10, 8 and 12 against 20, 15 and 6), so a
    // result shows which band was chosen.
    amb.insere(QStringLiteral("DEDVLRRC"), mapa({{"VLRECMENIN", 500.0},
                                                 {"VLRECMENFI", 1000.0},
                                                 {"VLRBRUUFIR", 20.0},
                                                 {"VLDEDMAX", 15.0},
                                                 {"VLRECMIN", 6.0}}));
    // The employee band covers the same 0 to 1000 VRTE as the two revenue bands together. Its
    // quantity of 5 acts as a ceiling: 12 employees deduct 5 x 1 VRTE, not 12.
    amb.insere(QStringLiteral("DEDEMPRE"),
               mapa({{"VLRECMENIN", 0.0}, {"VLRECMENFI", 1000.0}, {"QTEMPREG", 5}, {"VLEMPREG", 1.0}}));
}

// The month is written year first, "200112" for 12/2001. At the default of 2,00 a revenue of
// 1.000,00 becomes 500 VRTE; tests that need to tell two months apart pass another value.
void vrte(const AmbienteTeste& amb, const QString& aaaamm, double valor = 2.0) {
    amb.insere(QStringLiteral("UFIR"), mapa({{"AAMMREF", aaaamm}, {"VLUFIR", valor}}));
}

// A declaration with nothing to report: costs filled with 0, the month's revenue
// equal to the year's (1.000,00 at VRTE 2,00 is 500 VRTE) and the ICMS compensated.
QVariantMap declaracao(const QString& ref, const QVariantMap& extra = {}) {
    // STORIGINAL "0" stands for a declaration on time in these tests. The compensation of 100,00
    // is above the 24,00 due on 1.000,00 of revenue, so the net ICMS is 0 and slot 45 may stay
    // empty without an error.
    QVariantMap m = mapa({{"NRINSCEST", Insc},
                          {"DTREF", ref},
                          {"STORIGINAL", QStringLiteral("0")},
                          {"VLRECMEN", 1000.0},
                          {"VLRECEITA", 500.0},
                          {"VLCOMPICMS", 100.0}});
    // A cost of 0 is an answer and a missing one is not: without these nine zeros every test would
    // also get the item that custosEmBranco expects.
    for (const char* c : {"VLAGUA", "VLENERG", "VLTELEF", "VLALUG", "VLRETIRADA", "VLTRIBFED", "VLCONTPREV",
                          "VLTRIBMUN", "VLBRUFOLHA"})
        m.insert(QString::fromLatin1(c), 0.0);
    // Applied last, so a test's own values replace the defaults above. A field can be changed this
    // way but not taken out, which is why custosEmBranco removes its field from the finished map.
    for (auto i = extra.begin(); i != extra.end(); ++i)
        m.insert(i.key(), i.value());
    return m;
}

// ok is the return value of the run. The other members are filled only when the list is opened, so
// with mostrado false the empty lines and title mean that there was no dialog, not that the list
// was blank.
struct Resultado {
    bool ok = false;
    bool mostrado = false;
    QStringList linhas;
    QString titulo;
    bool cancelarVisivel = false;
};

// Runs the validation with a hook that answers the modal dialog. The hook has to exist before the
// call, and it copies text and title inside the lambda, while the form is still there to be read.
// With sempre false a declaration with nothing to report opens no list; with true it opens one
// anyway.
Resultado valida(const QString& ref, bool sempre = false) {
    Resultado r;
    GanchoModalTeste modal([&r](QDialog& d) {
        auto& f = static_cast<TF_Pend&>(d);
        r.mostrado = true;
        r.linhas = f.mm_Erro->toPlainText().split(QLatin1Char('\n'));
        r.titulo = f.windowTitle();
        // isHidden tells whether the button itself was hidden. isVisible would also be false for a
        // button whose window is not on screen, and so could not tell the two cases apart here.
        r.cancelarVisivel = !f.cb_Cancel->isHidden();
        return int(QDialog::Accepted);
    });
    // An exception from the run passes straight through valida, so the caller gets no Resultado at
    // all; tests that expect one wrap the call in erroDe.
    r.ok = VerificaPendenciasDS(Insc, ref, sempre);
    return r;
}

// The memo of a run: the errors, the observations, and the two totals.
QStringList memo(const QStringList& erros, const QStringList& observacoes, int qtdErros, int qtdObs) {
    // The totals are passed apart from the lists because one item may take several lines: the two
    // lines of the 2002 notice count as 1. arg(n, 5) right-aligns the number in five columns, so 1
    // is written after four spaces.
    QStringList l{QStringLiteral("Erros")};
    l << erros << QString() << QStringLiteral("Total de Erros        ===>%1").arg(qtdErros, 5) << QString()
      << QStringLiteral("Observações") << observacoes << QString()
      << QStringLiteral("Observações  ===>%1").arg(qtdObs, 5);
    return l;
}

// SQLite counts here the rows changed through this connection since it was opened, including
// updates that store the value already there. An equal count before and after therefore means that
// no row was written, which comparing the data could not show.
qint64 alteracoes(const AmbienteTeste& amb) {
    return valorUnico(amb.db(), QStringLiteral("SELECT total_changes()")).toLongLong();
}

// Gives the message of an ErroRegra, or an empty string when fn ends normally. Exceptions of other
// types are not caught and end the test as unexpected.
QString erroDe(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ErroRegra& e) {
        return e.mensagem();
    }
    return QString();
}
} // namespace

// Qt Test runs the private slots one by one, and a slot with a _data partner once for each of its
// rows. Every run builds its own AmbienteTeste, so no declaration passes from one test to the
// next. QtdErros and QtdObservacoes are shared by all of them and hold the counts of the latest
// validation, so they must be read before another run.
class TestPendenciasDS : public QObject {
    Q_OBJECT

private slots:
    // The rows with a VRTE follow one chain: the gross from the bands, raised to the band's least,
    // less the deductions and the employees' amount, gives valor27; less the compensation, and not
    // below 0, it gives the net. The bands work in VRTE and the expected figures are in currency,
    // hence the factor of 2.
    void valoresCalculados_data() {
        QTest::addColumn<QVariantMap>("campos");
        QTest::addColumn<bool>("comVrte");
        QTest::addColumn<double>("bruto");
        QTest::addColumn<double>("empregados");
        QTest::addColumn<double>("valor27");
        QTest::addColumn<double>("liquido");
        QTest::addColumn<double>("ded20");
        // 2.500 VRTE: the top (1.000) twice, then 500, which the first band holds.
        QTest::newRow("2500 VRTE") << mapa({{"VLRECMEN", 5000.0}}) << true << 100.0 << 0.0 << 100.0 << 100.0
                                   << 0.0;
        // 500 VRTE ends one band and starts the next: the earlier one; the payment is
        // raised to that band's least (12 VRTE).
        QTest::newRow("limite comum")
            << mapa({{"VLRECMEN", 1000.0}}) << true << 20.0 << 0.0 << 24.0 << 24.0 << 0.0;
        // Exactly the top: the last band once and the band of 0.
        QTest::newRow("topo") << mapa({{"VLRECMEN", 2000.0}}) << true << 60.0 << 0.0 << 60.0 << 60.0 << 0.0;
        // 50 VRTE of deductions cut to the band's 8.
        QTest::newRow("deducao cortada")
            << mapa({{"VLRECMEN", 1000.0}, {"VLDEDDEV", 100.0}}) << true << 20.0 << 0.0 << 8.0 << 8.0 << 0.0;
        // Twelve employees count as the band's 5, and 5 x 1 VRTE x 2,00 is 10,00. The least
        // payment of 24,00 is applied before that comes off, leaving 14,00; in the other order
        // 20,00 - 10,00 would be raised back to 24,00.
        QTest::newRow("12 empregados") << mapa({{"VLRECMEN", 1000.0}, {"QTEMPREG", 12.0}}) << true << 20.0
                                       << 10.0 << 14.0 << 14.0 << 0.0;
        // 24,00 less 50,00 would be negative; the net stops at 0 while valor27 keeps its 24,00.
        QTest::newRow("compensacao maior") << mapa({{"VLRECMEN", 1000.0}, {"VLCOMPICMS", 50.0}}) << true
                                           << 20.0 << 0.0 << 24.0 << 0.0 << 0.0;
        // Without a VRTE for the month nothing can be converted, so the calculated amounts are 0,
        // the employees' deduction included, and reading them raises no error.
        QTest::newRow("sem VRTE") << mapa({{"VLRECMEN", 1000.0}, {"QTEMPREG", 12.0}}) << false << 0.0 << 0.0
                                  << 0.0 << 0.0 << 0.0;
        // The 200,00 are the deduction and ded20 the purchases behind it: 200 / 0,20 = 1.000,00.
        // As a deduction it is cut to the band's 8 VRTE, so 24,00 - 16,00 leaves 8,00.
        QTest::newRow("dedução 20%") << mapa({{"VLRECMEN", 1000.0}, {"VLDEDAQ20", 200.0}}) << true << 20.0
                                     << 0.0 << 8.0 << 8.0 << 1000.0;
    }
    // Reads the calculated fields straight from the form's data set, without running the
    // validation, so no dialog has to be answered.
    void valoresCalculados() {
        QFETCH(QVariantMap, campos);
        QFETCH(bool, comVrte);
        QFETCH(double, bruto);
        QFETCH(double, empregados);
        QFETCH(double, valor27);
        QFETCH(double, liquido);
        QFETCH(double, ded20);
        AmbienteTeste amb;
        faixas(amb);
        if (comVrte) vrte(amb, QStringLiteral("200111"));
        QVariantMap linha = mapa({{"NRINSCEST", Insc}, {"DTREF", QStringLiteral("200111")}});
        for (auto i = campos.begin(); i != campos.end(); ++i)
            linha.insert(i.key(), i.value());
        // An amount in slot 46 makes the total differ from the net: in the row "limite comum"
        // calc_vlvenc53 has to be 24,00 + 1,50 = 25,50.
        linha.insert(QStringLiteral("VLVENC46"), 1.5);
        amb.insere(QStringLiteral("DIASIMPL"), linha);
        // The form is never shown; it only supplies the data set. The table is prepared, opened
        // and then placed on the declaration, in that order, because the fields are read from the
        // current record.
        TF_Pend f;
        f.preparaDIASimpl();
        f.t_DIASimpl.open();
        QVERIFY(f.t_DIASimpl.findKey({Insc, QStringLiteral("200111")}));
        auto v = [&](const char* c) { return f.t_DIASimpl.field(QString::fromLatin1(c)).asFloat(); };
        QCOMPARE(v("VLRECBRU"), bruto);
        QCOMPARE(v("VLDEDEMPR"), empregados);
        QCOMPARE(v("VLVALOR27"), valor27);
        QCOMPARE(v("VLICMSLIQ"), liquido);
        QCOMPARE(v("vlentded20"), ded20);
        QCOMPARE(v("calc_vlvenc53"), liquido + 1.5);
        // This total stays in currency and does not depend on the VRTE: 5.000,00 remains 5.000,00
        // where the bands see 2.500, and the row without a VRTE expects its 1.000,00 as well.
        QCOMPARE(v("VLTOTAL07"), campos.value(QStringLiteral("VLRECMEN")).toDouble());
    }

    // The band walk that cannot place the revenue ends the run with its message.
    void faixaQueNaoComportaAReceita_data() {
        // 2.000,00 is 1000 VRTE, which takes the top band once and leaves 0. With the first band
        // starting at 1 nothing holds that 0; with no bands there is not even a top to begin from.
        // Both must end in the same message.
        QTest::addColumn<bool>("vazia");
        QTest::newRow("primeira faixa em 1") << false;
        QTest::newRow("sem faixas") << true;
    }
    void faixaQueNaoComportaAReceita() {
        QFETCH(bool, vazia);
        AmbienteTeste amb;
        if (!vazia) faixas(amb, 1.0);
        vrte(amb, QStringLiteral("200111"));
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(QStringLiteral("200111"), mapa({{"VLRECMEN", 2000.0}})));
        Resultado r;
        const QString erro = erroDe([&] { r = valida(QStringLiteral("200111")); });
        QCOMPARE(erro, QStringLiteral("Erro ao calcular Recolhimento mensal bruto!"));
        QVERIFY(!r.mostrado);
        // The global form pointer has to be null again although the run was left by an exception;
        // otherwise it would still refer to the form of the broken run.
        QVERIFY(!F_Pend);
    }

    // No row is inserted for the reference. That counts as success, and not even sempre opens a
    // list; the two counters have to read 0 rather than keep figures from an earlier run.
    void declaracaoAusente() {
        AmbienteTeste amb;
        faixas(amb);
        const Resultado r = valida(QStringLiteral("200111"), true);
        QVERIFY(r.ok);
        QVERIFY(!r.mostrado);
        QCOMPARE(QtdErros, 0);
        QCOMPARE(QtdObservacoes, 0);
    }

    // The same clean declaration is validated twice. The first run opens nothing; the second,
    // forced by sempre, shows both headings with totals of 0 and has Cancel hidden, since there is
    // no error to go back for.
    void declaracaoLimpaNaoMostraNada() {
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200112"));
        amb.insere(QStringLiteral("DIASIMPL"), declaracao(QStringLiteral("200112")));
        const Resultado r = valida(QStringLiteral("200112"));
        QVERIFY(r.ok);
        QVERIFY(!r.mostrado);
        const Resultado sempre = valida(QStringLiteral("200112"), true);
        QCOMPARE(sempre.linhas, memo({}, {}, 0, 0));
        QCOMPARE(sempre.titulo, QStringLiteral("Pendências Verificadas [%1]").arg(Insc));
        QVERIFY(!sempre.cancelarVisivel);
    }

    // 01/2002 is the first reference refused; the tests around it use 12/2001 without this item.
    // The VRTE is registered so that its absence adds no second error. With an error in the list
    // Cancel is offered.
    void desde2002NaoSeEntregaDS() {
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200201"));
        amb.insere(QStringLiteral("DIASIMPL"), declaracao(QStringLiteral("200201")));
        const Resultado r = valida(QStringLiteral("200201"));
        QVERIFY(r.mostrado);
        QVERIFY(r.cancelarVisivel);
        QCOMPARE(r.linhas,
                 memo({QStringLiteral(". A partir da Referência 01/2002 os contribuintes que entregavam DS"),
                       QStringLiteral("  passarão a entregar KOVA-MEE.")},
                      {}, 1, 0));
    }

    // A late declaration gets its fine written by the validation itself. Slot 52 starts with the
    // code "A1" and neither date nor amount, so the test also shows that an old code is replaced
    // and not kept.
    void multaDeAtrasoNoVencimento52() {
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200112"));
        // The fine takes the VRTE of the month of delivery, not that of the reference. The two
        // differ on purpose: 20 x 1,50 is 30,00, while December's 2,00 would give 40,00.
        vrte(amb, QStringLiteral("200203"), 1.5);
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(QStringLiteral("200112"), mapa({{"STORIGINAL", QStringLiteral("2")},
                                                              {"CDVENC52", QStringLiteral("A1")}})));
        // Today is held at 15/03/2002 for both runs below. The month of the VRTE and the due date,
        // the last day of that month, follow from it.
        const RelogioFixo relogio(QDate(2002, 3, 15));
        const Resultado r = valida(QStringLiteral("200112"));
        // The first four lines are one observation and the fifth is another, hence a total of 2.
        // The lines are compared exactly, so the space that ends the first one belongs to the
        // text.
        const QStringList observacoes{
            QStringLiteral(". Nos casos de apresentação de KOVA (Orig. ou Retif.) em "),
            QStringLiteral("  atraso, este aplicativo preencherá no Quadro 'Discriminação do ICMS"),
            QStringLiteral("  a recolher' o valor da multa respectiva, que deverá ser recolhida"),
            QStringLiteral("  até o dia em que a declaração for entregue efetivamente."),
            QStringLiteral(". Vencimento 31/03/2002 fora do padrão para esta referência")};
        QCOMPARE(r.linhas, memo({}, observacoes, 0, 2));
        // Read back with a query of its own, so the check is on what reached the table and not on
        // what the form holds in memory.
        QSqlQuery q = executa(amb.db(), QStringLiteral("SELECT CDVENC52, DTVENC52, VLVENC52 FROM DIASIMPL"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("8010"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("2002-03-31"));
        QCOMPARE(q.value(2).toDouble(), 30.0); // 20 x 1,50
        // The same day again writes nothing.
        const qint64 antes = alteracoes(amb);
        valida(QStringLiteral("200112"));
        QCOMPARE(alteracoes(amb), antes);
    }

    // Stopped between the slot's code and its date, the declaration keeps its old
    // slot whole; once nothing stops it, the three are written.
    void multaInterrompidaNaoFicaPelaMetade() {
        // Starts from the same late declaration as the test before, but makes the database refuse
        // the second of the slot's writes.
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200112"));
        vrte(amb, QStringLiteral("200203"), 1.5);
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(QStringLiteral("200112"), mapa({{"STORIGINAL", QStringLiteral("2")},
                                                              {"CDVENC52", QStringLiteral("A1")}})));
        const RelogioFixo relogio(QDate(2002, 3, 15));
        // Taken before the trigger exists and compared after the failed run, so a change that the
        // run leaves behind in the captured data makes the test fail.
        const QStringList antes = amb.retrato();
        // The trigger lets the update of the code pass and stops the one that changes the date. IS
        // NOT is needed because the old date is NULL: with <> the condition would be NULL and the
        // trigger would not fire. RAISE(ABORT) undoes just its own statement, so the code already
        // written goes away only if the run rolls back its transaction.
        executa(amb.db(), QStringLiteral("CREATE TEMP TRIGGER interrompe BEFORE UPDATE ON DIASIMPL "
                                         "WHEN NEW.DTVENC52 IS NOT OLD.DTVENC52 "
                                         "BEGIN SELECT RAISE(ABORT, 'interrompida'); END"));
        // The trigger's own text must be in the message; a failure for another reason would
        // otherwise pass for the planned interruption.
        QVERIFY(erroDe([] { valida(QStringLiteral("200112")); }).contains(QStringLiteral("interrompida")));
        QCOMPARE(amb.retrato(), antes);

        executa(amb.db(), QStringLiteral("DROP TRIGGER temp.interrompe"));
        // Same clock and same row as the failed run. Success here also shows that the failure left
        // no open transaction or other state in the way.
        valida(QStringLiteral("200112"));
        QSqlQuery q = executa(amb.db(), QStringLiteral("SELECT CDVENC52, DTVENC52, VLVENC52 FROM DIASIMPL"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("8010"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("2002-03-31"));
        QCOMPARE(q.value(2).toDouble(), 30.0);
    }

    // December has a VRTE, so the declaration itself can be calculated; March, the month of
    // delivery, has none, and only the fine lacks its value. STORIGINAL "3" is treated as late
    // here, as "2" is in the tests above.
    void multaSemVrteDoMes() {
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200112"));
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(QStringLiteral("200112"), mapa({{"STORIGINAL", QStringLiteral("3")}})));
        const RelogioFixo relogio(QDate(2002, 3, 15));
        const Resultado r = valida(QStringLiteral("200112"));
        // Three lines are enough: the heading, the one error and the blank line that ends the
        // errors, which shows that no other error follows. The observations after it are left out
        // of the comparison.
        QCOMPARE(r.linhas.mid(0, 3),
                 (QStringList{QStringLiteral("Erros"),
                              QStringLiteral(". VRTE não registrada para o mês 03/2002"), QString()}));
        QCOMPARE(QtdErros, 1);
        // Without an amount the code is not written either, so the slot stays empty instead of
        // half filled.
        QVERIFY(valorUnico(amb.db(), QStringLiteral("SELECT CDVENC52 FROM DIASIMPL")).isNull());
        QVERIFY(valorUnico(amb.db(), QStringLiteral("SELECT VLVENC52 FROM DIASIMPL")).isNull());
    }

    // Slot 52 of a late declaration carries the fine, checked only as an observation.
    void vencimento52SoNoModoObservacao_data() {
        // Both rows store the same slot and differ only in STORIGINAL. The date 31/08/2002 is an
        // error for the declaration on time and is accepted for the late one.
        QTest::addColumn<QString>("original");
        QTest::addColumn<bool>("erro");
        QTest::newRow("atrasada") << "2" << false;
        QTest::newRow("no prazo") << "0" << true;
    }
    void vencimento52SoNoModoObservacao() {
        QFETCH(QString, original);
        QFETCH(bool, erro);
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200112"));
        // August's VRTE of 2,00 makes the fine 20 x 2,00 = 40,00 at the end of August, which is
        // what the slot already holds. The late row therefore fails neither for a missing VRTE nor
        // for a different amount.
        vrte(amb, QStringLiteral("200208"));
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(QStringLiteral("200112"), mapa({{"STORIGINAL", original},
                                                              {"CDVENC52", QStringLiteral("8010")},
                                                              {"DTVENC52", QStringLiteral("2002-08-31")},
                                                              {"VLVENC52", 40.0}})));
        const RelogioFixo relogio(QDate(2002, 8, 15));
        const Resultado r = valida(QStringLiteral("200112"));
        // Only this line is looked for, because the late row also brings observations; the count
        // below then confirms that no other error is present.
        QCOMPARE(r.linhas.contains(QStringLiteral(". Vencimento 31/08/2002 inválido")), erro);
        QCOMPARE(QtdErros, erro ? 1 : 0);
    }

    // mensal is in currency and acumulada already in VRTE, so the first must be converted before
    // the two are compared. Each row is built to trip one check at most.
    void receita_data() {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<double>("mensal");
        QTest::addColumn<double>("acumulada");
        QTest::addColumn<QStringList>("erros");
        // 1.000,00 at VRTE 2,00 is 500 VRTE in the month.
        QTest::newRow("mes acima do ano")
            << "200111" << 1000.0 << 499.0
            << QStringList{
                   QStringLiteral(". A Receita Mensal em VRTE não pode ser superior à Receita Acumulada"),
                   QStringLiteral("  no Exercício")};
        // The month's 500 VRTE exceed the year's 499,99995 by 0,00005, which is taken as rounding
        // and not reported; the row above exceeds it by a whole unit.
        QTest::newRow("mes acima em menos de 0,0001") << "200111" << 1000.0 << 499.99995 << QStringList{};
        QTest::newRow("840.000 VRTE")
            << "200111" << 1000.0 << 840500.5
            << QStringList{
                   QStringLiteral(". A Receita acumulada ultrapassa o valor máximo de 840.000 VRTEs")};
        // In January the month is the whole year so far, so 500 against 501 is an error although
        // the month is the smaller. The next row has the same figures in February, where they are
        // valid.
        QTest::newRow("janeiro")
            << "200101" << 1000.0 << 501.0
            << QStringList{
                   QStringLiteral(". No mês de janeiro o Campo 01 deve ser igual ao Campo 02 convertido"),
                   QStringLiteral("  em VRTE")};
        QTest::newRow("fevereiro") << "200102" << 1000.0 << 501.0 << QStringList{};
    }
    // Runs with sempre true, so a row without errors still produces a list to compare.
    void receita() {
        QFETCH(QString, ref);
        QFETCH(double, mensal);
        QFETCH(double, acumulada);
        QFETCH(QStringList, erros);
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, ref);
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(ref, mapa({{"VLRECMEN", mensal}, {"VLRECEITA", acumulada}})));
        const Resultado r = valida(ref, true);
        // Each non-empty list is a single item, even where it fills two lines, so the total is 1
        // and not the number of lines.
        QCOMPARE(r.linhas, memo(erros, {}, erros.isEmpty() ? 0 : 1, 0));
    }

    // At 2,00 the month's 500 VRTE would exceed the accumulated 1 VRTE. Without a VRTE there is
    // nothing to compare, so the missing value is the one error; its text turns 200112 into
    // 12/2001.
    void referenciaSemVrte() {
        AmbienteTeste amb;
        faixas(amb);
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(QStringLiteral("200112"), mapa({{"VLRECEITA", 1.0}})));
        const Resultado r = valida(QStringLiteral("200112"));
        QCOMPARE(r.linhas, memo({QStringLiteral(". VRTE não registrada para o mês 12/2001")}, {}, 1, 0));
    }

    // Two slots carry the old code on dates one day apart, so the check for equal slots, which
    // wants code and date alike, stays silent. The message names no slot, so the same line appears
    // once for each and counts as 2.
    void codigo1341PorVencimento() {
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200112"));
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(QStringLiteral("200112"), mapa({{"CDVENC46", QStringLiteral("1341")},
                                                              {"DTVENC46", QStringLiteral("2002-01-10")},
                                                              {"VLVENC46", 5.0},
                                                              {"CDVENC47", QStringLiteral("1341")},
                                                              {"DTVENC47", QStringLiteral("2002-01-11")},
                                                              {"VLVENC47", 5.0}})));
        const Resultado r = valida(QStringLiteral("200112"));
        const QString linha =
            QStringLiteral(". O Código de Tributo 1341 foi extinto a partir de Janeiro/2000");
        QCOMPARE(r.linhas, memo({linha, linha}, {}, 2, 0));
    }

    void tamanhoDosValoresCalculados() {
        AmbienteTeste amb;
        faixas(amb);
        // The revenue of 5e11 VRTE lies beyond the employee band that ends at 1000, so a second
        // band is needed to hold it. Its 5 x 1e9 VRTE x 2,00 give 1e10, above the limit.
        amb.insere(QStringLiteral("DEDEMPRE"),
                   mapa({{"VLRECMENIN", 1000.0}, {"VLRECMENFI", 1e15}, {"QTEMPREG", 5}, {"VLEMPREG", 1e9}}));
        vrte(amb, QStringLiteral("200112"));
        // Every amount is picked to pass 999.999.999,99 after calculation: 2e8 / 0,20 is 1e9 and
        // 1,5e8 / 0,12 is 1,25e9, while the gross of some 2e10 stays over the limit even after the
        // employees' 1e10 come off.
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(QStringLiteral("200112"), mapa({{"VLRECMEN", 1e12},
                                                              {"VLRECEITA", 5e11},
                                                              {"QTEMPREG", 5.0},
                                                              {"VLDEDAQ20", 2e8},
                                                              {"VLDEDAQ12", 1.5e8},
                                                              {"VLCOMPICMS", 0.0}})));
        const Resultado r = valida(QStringLiteral("200112"));
        // The last item is a consequence of the others: with a compensation of 0 the net is large,
        // so slot 45 has an amount but no code or date. The items must come in this order, as the
        // whole text is compared.
        QCOMPARE(
            r.linhas,
            memo({QStringLiteral(
                      ". Entradas com Direito a dedução de 20% excedeu limite máximo 999.999.999,99"),
                  QStringLiteral(
                      ". Entradas com Direito a dedução de 12% excedeu limite máximo 999.999.999,99"),
                  QStringLiteral(". O Recolhimento Bruto excedeu limite máximo 999.999.999,99"),
                  QStringLiteral(". O Dedução relativa a empregados excedeu limite máximo 999.999.999,99"),
                  QStringLiteral(". O Valor do ICMS a recolher excedeu limite máximo 999.999.999,99"),
                  QStringLiteral(". O Valor do ICMS Líquido excedeu limite máximo 999.999.999,99"),
                  QStringLiteral(". O Total do ICMS a recolher excedeu limite máximo 999.999.999,99"),
                  QStringLiteral(". Preencha os dados do vencimento 45 corretamente")},
                 {}, 8, 0));
    }

    // A slot must be either whole or empty. Slot 47 has code and date but an amount of 0 and is
    // reported; slot 45 has neither code nor date and passes, because its amount is too small to
    // count.
    void vencimentosPreenchidosPorInteiro() {
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200112"));
        // Net ICMS of 24,00 less 23,995: half a cent counts as no amount in slot 45.
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(QStringLiteral("200112"), mapa({{"VLCOMPICMS", 23.995},
                                                              {"CDVENC47", QStringLiteral("1015")},
                                                              {"DTVENC47", QStringLiteral("2002-01-10")},
                                                              {"VLVENC47", 0.0}})));
        const Resultado r = valida(QStringLiteral("200112"));
        QCOMPARE(r.linhas,
                 memo({QStringLiteral(". Preencha os dados do vencimento 47 corretamente")}, {}, 1, 0));
    }

    // Equal slots are compared pair by pair and not as a group: three of them give 46-47, 46-48
    // and 47-48, so 3 items on six lines. A fourth equal slot would give 6.
    void tresVencimentosIguais() {
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200112"));
        QVariantMap extra;
        for (int n : {46, 47, 48}) {
            extra.insert(QStringLiteral("CDVENC%1").arg(n), QStringLiteral("1015"));
            extra.insert(QStringLiteral("DTVENC%1").arg(n), QStringLiteral("2002-01-10"));
            extra.insert(QStringLiteral("VLVENC%1").arg(n), 1.0);
        }
        amb.insere(QStringLiteral("DIASIMPL"), declaracao(QStringLiteral("200112"), extra));
        const Resultado r = valida(QStringLiteral("200112"));
        QStringList erros;
        for (auto [i, j] : {std::pair{46, 47}, std::pair{46, 48}, std::pair{47, 48}})
            erros << QStringLiteral(". Os campos %1 e %2 estão com a data de vencimento e o codigo")
                         .arg(i)
                         .arg(j)
                  << QStringLiteral("  de receita iguais!");
        QCOMPARE(r.linhas, memo(erros, {}, 3, 0));
    }

    // An amount in VLDEDINI is an observation, not an error, and that alone is enough to open the
    // list without sempre. leftJustified(60) fills the two last lines with spaces up to 60
    // columns, and those spaces are part of the comparison.
    void campo22() {
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200112"));
        amb.insere(QStringLiteral("DIASIMPL"),
                   declaracao(QStringLiteral("200112"), mapa({{"VLDEDINI", 1.0}})));
        const Resultado r = valida(QStringLiteral("200112"));
        QCOMPARE(
            r.linhas,
            memo({},
                 {QStringLiteral(". O Campo 22 somente deverá ser preenchido no caso"),
                  QStringLiteral("  de o estabelecimento ter até três meses de início de").leftJustified(60),
                  QStringLiteral("  Atividade e possuir dedução acumulada neste período").leftJustified(60)},
                 0, 1));
    }

    // One cost is left out of the row instead of being 0. The item does not say which field is
    // blank, and the error count stays at 1.
    void custosEmBranco() {
        AmbienteTeste amb;
        faixas(amb);
        vrte(amb, QStringLiteral("200112"));
        QVariantMap linha = declaracao(QStringLiteral("200112"));
        linha.remove(QStringLiteral("VLALUG"));
        amb.insere(QStringLiteral("DIASIMPL"), linha);
        const Resultado r = valida(QStringLiteral("200112"));
        QCOMPARE(
            r.linhas,
            memo({QStringLiteral(". Existem campos no quadro Custos e Despesas em branco, preencha com "),
                  QStringLiteral("  zero os campos sem valor a declarar.")},
                 {}, 1, 0));
    }
};

// Supplies main with the application object that must exist before the form's widgets are created.
QTEST_MAIN(TestPendenciasDS)
#include "test_pendencias_ds.moc"
