// The validation's checks of the special sections: change of municipality, the April
// GI/ICMS obligation, GI/ICMS completeness, stock, option of regime and raw coffee.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "ReferenciaTeste.h"
#include "UPend.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {
// The Doc writes its rows under this registration and valida asks for the same one; rows under
// another would not belong to the document.
const QString Insc = QStringLiteral("081.234.56-7");

// There are 27 codes, one more than the 26 complete rows that the GI/ICMS check asks for.
// completudeGiIcms walks them by index up to a literal 27, so the length of this list and that
// number must change together.
const char* const Estados[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "GO", "MA",
                               "MG", "MS", "MT", "OV", "PA", "PB", "PE", "PI", "PR",
                               "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// A document of the reference with its special-section flags ("S" for each given).
struct Doc {
    // The database belongs to the Doc and lives as long as it does. A test creates one Doc, adds
    // rows through its methods or directly through amb, and then calls valida.
    AmbienteTeste amb;
    QString ref;
    // referencia is written "MM/AAAA". The groups of the 2004 numbering and the states go in
    // first, then the document, and last the row with its section flags, so the tests only add
    // what their own section needs.
    explicit Doc(const QString& referencia, const QStringList& secoes = {}, const QVariantMap& cabecalho = {})
        : ref(referencia) {
        insereGruposCFOP2004(amb.db());
        Transacao t(amb.db());
        for (const char* e : Estados)
            amb.insere(QStringLiteral("ESTADOS"), {{QStringLiteral("SGLOCAL"), QString::fromLatin1(e)},
                                                   {QStringLiteral("DSLOCAL"), QString::fromLatin1(e)}});
        t.confirma();
        // Quadro C filled with zeros: the checks of other sections have nothing to say.
        QVariantMap cab = cabecalho;
        // These zeros are set after the caller's header is copied, so one of the nine fields given
        // in cabecalho would be overwritten with 0.
        for (const char* campo : {"VLAGUA", "VLENERG", "VLTELEF", "VLALUG", "VLRETIRADA", "VLTRIBFED",
                                  "VLCONTPREV", "VLTRIBMUN", "VLBRUFOLHA"})
            cab.insert(QString::fromLatin1(campo), 0.0);
        amb.adicionaDocumento(Insc, ref, 0, 0, cab);
        // Without sections the flags row is not created at all, so a test of a section that is off
        // runs on a missing row, not on a row with an empty flag.
        if (!secoes.isEmpty()) {
            QVariantMap flags{{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), ref}};
            for (const QString& s : secoes)
                flags.insert(s, QStringLiteral("S"));
            amb.insere(QStringLiteral("INFESP"), flags);
        }
    }
    // The key shared by the tables that keep the reference as "MM/AAAA". The coffee sheet is keyed
    // by year and month, so cafe builds its own.
    QVariantMap chave() const {
        return {{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), ref}};
    }
    // One row of the change-of-municipality sheet. cfop is the code of a group; the check compares
    // valor with the document's line that the group stands for.
    void mudanca(int cfop, double valor) const {
        QVariantMap r = chave();
        r.insert({{QStringLiteral("CDCFOP_I"), cfop}, {QStringLiteral("VLCONTABIL"), valor}});
        amb.insere(QStringLiteral("DETMUDANCA"), r);
    }
    // tipo is "E" for entries or "S" for exits. valores may hold just some of the columns, which
    // is how the tests leave one unfilled.
    void giicms(const QString& sigla, const QString& tipo, const QVariantMap& valores) const {
        QVariantMap r = chave();
        r.insert({{QStringLiteral("SGLOCAL"), sigla}, {QStringLiteral("TIPO"), tipo}});
        r.insert(valores);
        amb.insere(QStringLiteral("GIICMS"), r);
    }
    // anoMes is year first, "201105" for the reference 05/2011. An invalid QVariant stands for a
    // quantity that was not informed, which is different from 0.
    void cafe(const QString& anoMes, const QVariant& inicial, const QVariant& final) const {
        amb.insere(QStringLiteral("DECCAFE"), {{QStringLiteral("NRINSCEST"), Insc},
                                               {QStringLiteral("AAMMREF"), anoMes},
                                               {QStringLiteral("QTGLOBINI"), inicial},
                                               {QStringLiteral("QTGLOBFIM"), final}});
    }
    // Validates the document and gives the lines written between "Erros" and the
    // errors' total.
    mutable QStringList todas; // every line of the last run
    QStringList valida() const {
        // linhas is another name for todas, so the hook fills the member directly. It is emptied
        // first: should no dialog open, the check below sees an empty list and not the lines of
        // the previous run.
        QStringList& linhas = todas;
        linhas.clear();
        GanchoModalTeste modal([&linhas](QDialog& d) {
            linhas = static_cast<TF_Pend&>(d).mm_Erro->toPlainText().split(QLatin1Char('\n'));
            return int(QDialog::Accepted);
        });
        // The third argument is true so that a document without errors still shows its list; an
        // empty result from valida then means that the list was read and had no errors.
        VerificaPendenciasDIA(Insc, ref, true, ItensMRESC());
        // The errors end at the first blank line, so this works while no item contains one. With
        // no errors the blank follows "Erros" at once and fim is 1.
        const qsizetype fim = linhas.indexOf(QString());
        // fim is -1 when there is no blank line, and value(0) gives an empty string for an empty
        // list instead of failing. Either way the text goes to the log and the marker line, which
        // no test expects, makes the caller's comparison fail.
        if (linhas.value(0) != QLatin1String("Erros") || fim < 1) {
            qWarning("%s", qPrintable(linhas.join(QLatin1Char('|'))));
            return {QStringLiteral("<lista inesperada>")};
        }
        return linhas.mid(1, fim - 1);
    }
};

// One item for the whole sheet, whatever the number of lines exceeded, and it names none of them.
const QString ItemMudanca =
    QStringLiteral(". Valores de Mudança de Municípios superiores aos de Entrada / Saída.");
// Two lines make one error, and the exits below follow the same pattern; that is why abril divides
// the number of expected lines by 2. The space at the end of each line is part of the text.
const QStringList ItemAbrilEntradas{
    QStringLiteral(". O contribunte possui movimento de entrada interestadual no ano anterior "),
    QStringLiteral(". O preenchimento da GI-ICMS de entrada é obrigatório. ")};
const QStringList ItemAbrilSaidas{
    QStringLiteral(". O contribunte possui movimento de saída interestadual no ano anterior "),
    QStringLiteral(". O preenchimento da GI-ICMS de saída é obrigatório. ")};
// Second line of the stock items; the first one changes with the year and the section asked for.
const QString SemMovimento = QStringLiteral("  Preencha com zero se não houve movimento.");

// Writes rows as column and value pairs. In several data tables an empty map means that no row is
// inserted, which is not the same as a row of zeros.
QVariantMap valores(std::initializer_list<std::pair<const char*, QVariant>> lista) {
    QVariantMap r;
    for (const auto& [campo, valor] : lista)
        r.insert(QString::fromLatin1(campo), valor);
    return r;
}
} // namespace

// Each test builds a document with a section switched on, adds its rows, and compares the error
// lines from valida with the expected ones. QtdErros and QtdObservacoes are globals left by that
// same run. The data tables set a case that must be reported beside a near one that must not.
class TestPendenciasEspeciais : public QObject {
    Q_OBJECT

private slots:
    void mudancaDeMunicipio_data() {
        // cfops and folha are read in parallel and need the same length. The row "desligada" has
        // amounts far above the lines, so only the section being off explains its empty result.
        QTest::addColumn<bool>("ligada");
        QTest::addColumn<QList<int>>("cfops");
        QTest::addColumn<QList<double>>("folha");
        QTest::addColumn<QStringList>("esperado");
        // Lines 5100 of 100,00, 5150 of 10,00 and 6100 of 40,00.
        QTest::newRow("desligada") << false << QList<int>{5100, 6100} << QList<double>{500, 500}
                                   << QStringList{};
        QTest::newRow("duas linhas excedidas, um item")
            << true << QList<int>{5100, 6100} << QList<double>{100.01, 40.5} << QStringList{ItemMudanca};
        // Equal amounts are accepted; only a sheet amount above the line's is an item.
        QTest::newRow("iguais") << true << QList<int>{5100, 5150, 6100} << QList<double>{100, 10, 40}
                                << QStringList{};
        // A stale row would compare 5150's 10,00 with 5100's 50,00.
        QTest::newRow("linha sem folha") << true << QList<int>{5100} << QList<double>{50} << QStringList{};
    }
    void mudancaDeMunicipio() {
        QFETCH(bool, ligada);
        QFETCH(QList<int>, cfops);
        QFETCH(QList<double>, folha);
        QFETCH(QStringList, esperado);
        // With ligada false the document has no flags row, although the sheet rows are still
        // inserted.
        Doc d(QStringLiteral("05/2010"), ligada ? QStringList{QStringLiteral("STMUDAMUNI")} : QStringList{});
        d.amb.adicionaLinha(Insc, d.ref, QStringLiteral("5100"), 100);
        d.amb.adicionaLinha(Insc, d.ref, QStringLiteral("5150"), 10);
        d.amb.adicionaLinha(Insc, d.ref, QStringLiteral("6100"), 40);
        for (int i = 0; i < cfops.size(); ++i)
            d.mudanca(cfops[i], folha[i]);
        QCOMPARE(d.valida(), esperado);
        // This item fits on one line, so here the number of lines is also the number of errors.
        QCOMPARE(QtdErros, int(esperado.size()));
    }

    void mudancaLinhaSemGrupo_data() {
        QTest::addColumn<QString>("codigoA");
        QTest::addColumn<QStringList>("esperado");
        // A line of the numbering whose group is of no scope of the check (its code
        // does not begin with 1, 2, 3, 5, 6 or 7) has no group to find its sheet row
        // by; the same group in a scope compares its line.
        QTest::newRow("fora dos escopos") << QStringLiteral("4.100") << QStringList{};
        QTest::newRow("num escopo") << QStringLiteral("5.999") << QStringList{ItemMudanca};
    }
    void mudancaLinhaSemGrupo() {
        QFETCH(QString, codigoA);
        QFETCH(QStringList, esperado);
        Doc d(QStringLiteral("05/2010"), {QStringLiteral("STMUDAMUNI")});
        d.amb.insere(QStringLiteral("DEFSCFOP"),
                     {{QStringLiteral("DTINICIAL"), QStringLiteral("2004-01-01")},
                      {QStringLiteral("CDCFOP_I"), 4100},
                      {QStringLiteral("CDCFOP_A"), codigoA},
                      {QStringLiteral("DSCFOP"), QStringLiteral("Linha de teste")},
                      {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                      {QStringLiteral("IDSITDIA2"), QStringLiteral("4100")}});
        d.amb.adicionaLinha(Insc, d.ref, QStringLiteral("4100"), 10);
        d.amb.adicionaLinha(Insc, d.ref, QStringLiteral("5100"), 100);
        d.mudanca(4100, 50);
        d.mudanca(5100, 100);
        QCOMPARE(d.valida(), esperado);
    }

    void mudancaNumeroDeDoisGrupos_data() {
        QTest::addColumn<int>("outroCodigo");
        // With 5099 the line takes that group and its 150,00 exceed the 100,00; with 5101 the line
        // keeps 5100 and its 50,00 do not. The result depends on the order of the codes, not on
        // the order of insertion.
        QTest::addColumn<QStringList>("esperado");
        // Line 5100 of 100,00 belongs to groups 5100 (sheet 50,00) and another
        // (sheet 150,00): the group of the lowest code is the line's.
        QTest::newRow("outro abaixo") << 5099 << QStringList{ItemMudanca};
        QTest::newRow("outro acima") << 5101 << QStringList{};
    }
    void mudancaNumeroDeDoisGrupos() {
        QFETCH(int, outroCodigo);
        QFETCH(QStringList, esperado);
        Doc d(QStringLiteral("05/2010"), {QStringLiteral("STMUDAMUNI")});
        // Turns the number into the dotted form: 5099 loses its first digit and becomes "5.099".
        const QString a = QStringLiteral("5.") + QString::number(outroCodigo).mid(1);
        // The second group has a code of its own but the same IDSITDIA2, which is how one line
        // comes to belong to two groups.
        d.amb.insere(QStringLiteral("DEFSCFOP"),
                     {{QStringLiteral("DTINICIAL"), QStringLiteral("2004-01-01")},
                      {QStringLiteral("CDCFOP_I"), outroCodigo},
                      {QStringLiteral("CDCFOP_A"), a},
                      {QStringLiteral("DSCFOP"), QStringLiteral("Linha de teste")},
                      {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                      {QStringLiteral("IDSITDIA2"), QStringLiteral("5100")}});
        d.amb.adicionaLinha(Insc, d.ref, QStringLiteral("5100"), 100);
        d.mudanca(5100, 50);
        d.mudanca(outroCodigo, 150);
        QCOMPARE(d.valida(), esperado);
    }

    // An April document must have GI/ICMS when the year before had interstate movement. Entries
    // and exits are judged apart, each with its own item.
    void abril_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("anterior");
        QTest::addColumn<QStringList>("linhasAnteriores");
        QTest::addColumn<QVariantMap>("entrada"); // the document's GI/ICMS entry row ("SP"), if any
        QTest::addColumn<QVariantMap>("saida");
        QTest::addColumn<QStringList>("esperado");
        // One interstate line for each direction: 2100 for entries and 6100 for exits.
        const QStringList interestaduais{QStringLiteral("2100"), QStringLiteral("6100")};
        QTest::newRow("sem GI/ICMS") << QStringLiteral("04/2010") << QStringLiteral("03/2009")
                                     << interestaduais << QVariantMap() << QVariantMap()
                                     << ItemAbrilEntradas + ItemAbrilSaidas;
        // A row that exists but adds up to 0 counts as not filled, and the 5,00 of VLBASECALC does
        // not help, since only the accounting values are added. The movement is in November here,
        // so the check is not tied to one month of the previous year.
        QTest::newRow("GI/ICMS somando zero")
            << QStringLiteral("04/2010") << QStringLiteral("11/2009") << interestaduais
            << valores({{"VLCONTABIL", 0.0}, {"VLBASECALC", 5.0}}) << valores({{"VLCONTABIL", 0.0}})
            << ItemAbrilEntradas + ItemAbrilSaidas;
        // Exits have two accounting columns, and an amount in VLCONTABIL2 alone fulfils the
        // obligation.
        QTest::newRow("saídas só de contribuintes")
            << QStringLiteral("04/2010") << QStringLiteral("03/2009") << interestaduais
            << valores({{"VLCONTABIL", 1.0}}) << valores({{"VLCONTABIL2", 3.0}}) << QStringList{};
        // Same movement and no GI/ICMS either, but the reference is May: the obligation is checked
        // in April.
        QTest::newRow("maio") << QStringLiteral("05/2010") << QStringLiteral("03/2009") << interestaduais
                              << QVariantMap() << QVariantMap() << QStringList{};
        // Lines of the other first digits, within the state (1 and 5) and abroad (3 and 7), create
        // no obligation.
        QTest::newRow("outras linhas do ano anterior")
            << QStringLiteral("04/2010") << QStringLiteral("03/2009")
            << QStringList{QStringLiteral("1100"), QStringLiteral("3100"), QStringLiteral("5100"),
                           QStringLiteral("7100")}
            << QVariantMap() << QVariantMap() << QStringList{};
        // 2003's within-state lines: by their text "21" to "24" fall between "2000" and "2999".
        QTest::newRow("2003") << QStringLiteral("04/2004") << QStringLiteral("06/2003")
                              << QStringList{QStringLiteral("21"), QStringLiteral("22"), QStringLiteral("23"),
                                             QStringLiteral("24")}
                              << QVariantMap() << QVariantMap() << QStringList{};
        // Under the numbering of 2003 these two-digit lines are the interstate ones, 25 for
        // entries and 71 for exits. They must be recognised even though "71" is outside the range
        // from "6000" to "6999".
        QTest::newRow("2003 interestaduais")
            << QStringLiteral("04/2004") << QStringLiteral("06/2003")
            << QStringList{QStringLiteral("25"), QStringLiteral("71")} << QVariantMap() << QVariantMap()
            << ItemAbrilEntradas + ItemAbrilSaidas;
    }
    void abril() {
        QFETCH(QString, referencia);
        QFETCH(QString, anterior);
        QFETCH(QStringList, linhasAnteriores);
        QFETCH(QVariantMap, entrada);
        QFETCH(QVariantMap, saida);
        QFETCH(QStringList, esperado);
        // No section is given, so the check must run because of the month, not because of a flag.
        Doc d(referencia);
        // The earlier document shares the registration and differs in the reference; each of its
        // lines receives 250,00, so the movement is never 0.
        d.amb.adicionaDocumento(Insc, anterior);
        for (const QString& l : linhasAnteriores)
            d.amb.adicionaLinha(Insc, anterior, l, 250);
        if (!entrada.isEmpty()) d.giicms(QStringLiteral("SP"), QStringLiteral("E"), entrada);
        if (!saida.isEmpty()) d.giicms(QStringLiteral("SP"), QStringLiteral("S"), saida);
        QCOMPARE(d.valida(), esperado);
        // Each expected item takes two lines: four lines are 2 errors.
        QCOMPARE(QtdErros, int(esperado.size() / 2));
        // The observations read the same lines: 2003's within-state lines are not interstate.
        if (referencia == QLatin1String("04/2004"))
            QCOMPARE(d.todas.filter(QStringLiteral("Favor preencher corretamente à GI ICMS")).size(),
                     esperado.isEmpty() ? 0 : 2);
    }

    void completudeGiIcms_data() {
        QTest::addColumn<int>("entradasCompletas");
        QTest::addColumn<QVariantMap>("ultimaEntrada");
        QTest::addColumn<int>("saidasCompletas");
        QTest::addColumn<QVariantMap>("ultimaSaida");
        QTest::addColumn<QStringList>("esperado");
        // The two texts differ only in the direction named on the second line, so a mistake
        // between entries and exits shows up in the comparison.
        const QStringList itemEntradas{
            QStringLiteral(". Preencha os campos do Valor Contábil e Base de Cálculo da"),
            QStringLiteral("  GI / ICMS (Entradas). Preencha com zero se não houve movimento.")};
        const QStringList itemSaidas{
            QStringLiteral(". Preencha os campos do Valor Contábil e Base de Cálculo da"),
            QStringLiteral("  GI / ICMS (Saídas). Preencha com zero se não houve movimento.")};
        // There are 27 states, but 26 complete rows are enough; the one left without a row is no
        // error.
        QTest::newRow("26 completas") << 26 << QVariantMap() << 26 << QVariantMap() << QStringList{};
        QTest::newRow("25 entradas") << 25 << QVariantMap() << 26 << QVariantMap() << itemEntradas;
        // The 26th row exists but has no VLBASECALC, so it does not count as complete, and the
        // amount in VLOUTRAS does not replace it.
        QTest::newRow("entrada sem base")
            << 25 << valores({{"VLCONTABIL", 4.0}, {"VLOUTRAS", 1.0}}) << 26 << QVariantMap() << itemEntradas;
        // An exit row needs four values, two accounting and two of the calculation base. This one
        // lacks only VLBASECALC2.
        QTest::newRow("saída sem a base de contribuintes")
            << 26 << QVariantMap() << 25
            << valores({{"VLCONTABIL", 1.0}, {"VLCONTABIL2", 1.0}, {"VLBASECALC", 1.0}}) << itemSaidas;
    }
    void completudeGiIcms() {
        QFETCH(int, entradasCompletas);
        QFETCH(QVariantMap, ultimaEntrada);
        QFETCH(int, saidasCompletas);
        QFETCH(QVariantMap, ultimaSaida);
        QFETCH(QStringList, esperado);
        // A month other than April, so that the April obligation adds no items of its own.
        Doc d(QStringLiteral("05/2016"), {QStringLiteral("STGIICMS")});
        // A complete row may be all zeros: what counts is that the columns are filled, as the
        // item's own text says.
        const QVariantMap entrada = valores({{"VLCONTABIL", 0.0}, {"VLBASECALC", 0.0}});
        const QVariantMap saida =
            valores({{"VLCONTABIL", 0.0}, {"VLCONTABIL2", 2.0}, {"VLBASECALC", 0.0}, {"VLBASECALC2", 0.0}});
        // The first states get complete rows, the next one the incomplete row if there is one, and
        // the rest none. With 25 and an incomplete row, index 25 ("SP") receives it and "TO" stays
        // without.
        for (int i = 0; i < 27; ++i) {
            const QString sigla = QString::fromLatin1(Estados[i]);
            if (i < entradasCompletas)
                d.giicms(sigla, QStringLiteral("E"), entrada);
            else if (i == entradasCompletas && !ultimaEntrada.isEmpty())
                d.giicms(sigla, QStringLiteral("E"), ultimaEntrada);
            if (i < saidasCompletas)
                d.giicms(sigla, QStringLiteral("S"), saida);
            else if (i == saidasCompletas && !ultimaSaida.isEmpty())
                d.giicms(sigla, QStringLiteral("S"), ultimaSaida);
        }
        QCOMPARE(d.valida(), esperado);
    }

    // The month and the section STMUDAMUNI decide which columns are needed. April asks for the
    // previous year, VLESTINI and VLESTFIM; a change of municipality asks for the current year,
    // VLESTINIATU and VLESTFIMATU; with neither, the complete row fills all four. The year in the
    // message follows the same choice, 2010 or 2011.
    void estoque_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<bool>("mudanca");
        QTest::addColumn<QVariantMap>("linha"); // empty: no stock row
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("abril sem linha")
            << QStringLiteral("04/2011") << false << QVariantMap()
            << QStringList{QStringLiteral(". Preencha os campos do Estoque referentes à 2010."),
                           SemMovimento};
        QTest::newRow("abril com zeros") << QStringLiteral("04/2011") << false
                                         << valores({{"VLESTINI", 0.0}, {"VLESTFIM", 0.0}}) << QStringList{};
        // The current year's two values are present but do not make up for the missing VLESTFIM of
        // the previous year.
        QTest::newRow("abril sem o final do ano anterior")
            << QStringLiteral("04/2011") << false
            << valores({{"VLESTINI", 1.0}, {"VLESTINIATU", 1.0}, {"VLESTFIMATU", 1.0}})
            << QStringList{QStringLiteral(". Preencha os campos do Estoque referentes à 2010."),
                           SemMovimento};
        QTest::newRow("mudança sem o final do ano")
            << QStringLiteral("07/2011") << true
            << valores({{"VLESTINI", 1.0}, {"VLESTFIM", 1.0}, {"VLESTINIATU", 1.0}})
            << QStringList{QStringLiteral(". Preencha os campos do Estoque referentes à 2011."),
                           SemMovimento};
        // The previous year's columns are absent and not asked for, and an initial stock of 0
        // counts as filled.
        QTest::newRow("mudança com os valores do ano")
            << QStringLiteral("07/2011") << true << valores({{"VLESTINIATU", 0.0}, {"VLESTFIMATU", 3.0}})
            << QStringList{};
        // Of the four values only VLESTINIATU is missing; with neither April nor a change of
        // municipality the message names no year.
        QTest::newRow("sem mudança, falta o inicial do ano")
            << QStringLiteral("07/2011") << false
            << valores({{"VLESTINI", 1.0}, {"VLESTFIM", 1.0}, {"VLESTFIMATU", 1.0}})
            << QStringList{QStringLiteral(". Preencha os campos referentes ao Estoque."), SemMovimento};
        QTest::newRow("sem mudança, completo")
            << QStringLiteral("07/2011") << false
            << valores({{"VLESTINI", 0.0}, {"VLESTFIM", 0.0}, {"VLESTINIATU", 0.0}, {"VLESTFIMATU", 0.0}})
            << QStringList{};
    }
    void estoque() {
        QFETCH(QString, referencia);
        QFETCH(bool, mudanca);
        QFETCH(QVariantMap, linha);
        QFETCH(QStringList, esperado);
        QStringList secoes{QStringLiteral("STESTOQUE")};
        if (mudanca) secoes << QStringLiteral("STMUDAMUNI");
        Doc d(referencia, secoes);
        if (!linha.isEmpty()) {
            QVariantMap r = d.chave();
            r.insert(linha);
            d.amb.insere(QStringLiteral("ESTOQUE"), r);
        }
        // Another month's complete row is not this document's.
        QVariantMap outra = valores({{"NRINSCEST", Insc},
                                     {"DTREF", QStringLiteral("03/2011")},
                                     {"VLESTINI", 1.0},
                                     {"VLESTFIM", 1.0},
                                     {"VLESTINIATU", 1.0},
                                     {"VLESTFIMATU", 1.0}});
        // Its four values are filled, so a check that ignored the reference would be satisfied by
        // it and the rows with missing values would report nothing.
        d.amb.insere(QStringLiteral("ESTOQUE"), outra);
        QStringList itens = d.valida();
        // In April the frame switches the GI/ICMS on as well; its items are not this test's.
        itens.removeIf([](const QString& l) {
            // The item has two lines and each needs its own test: the first holds "Valor Contábil
            // e Base", the second "GI / ICMS". Their error stays in QtdErros, so this test does
            // not compare the count.
            return l.contains(QLatin1String("GI / ICMS")) ||
                   l.contains(QStringLiteral("Valor Contábil e Base"));
        });
        QCOMPARE(itens, esperado);
    }

    void opcaoDeRegime_data() {
        // The answer is stored in IC_CAMPO49 while the message calls it Campo 52; the column
        // number and the number shown to the user are different things.
        QTest::addColumn<QVariant>("opcao");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("vazia") << QVariant()
                               << QStringList{
                                      QStringLiteral(". Informe a Opção de Regime através do Campo 52.")};
        QTest::newRow("respondida") << QVariant(QStringLiteral("1")) << QStringList{};
    }
    void opcaoDeRegime() {
        QFETCH(QVariant, opcao);
        QFETCH(QStringList, esperado);
        // The option belongs to the document's header, so it goes in through cabecalho. An invalid
        // QVariant leaves it unanswered.
        Doc d(QStringLiteral("05/2011"), {QStringLiteral("STOPCREGAP")},
              {{QStringLiteral("IC_CAMPO49"), opcao}});
        QCOMPARE(d.valida(), esperado);
        QCOMPARE(QtdErros, int(esperado.size()));
    }

    void cafeCru_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QVariant>("inicial"); // invalid with final invalid: no sheet
        QTest::addColumn<QVariant>("final");
        QTest::addColumn<QString>("anterior"); // the previous month's sheet, if any
        QTest::addColumn<QVariant>("finalAnterior");
        QTest::addColumn<QStringList>("esperado");
        QTest::addColumn<int>("erros");
        QTest::addColumn<int>("observacoes");
        const QString ficha = QStringLiteral("  Movimento Café Cru.") + QString(28, QLatin1Char(' '));
        // valida returns this line among the errors, since it is written before the first blank
        // line, but it is counted in QtdObservacoes. That is why the rows give the two counts
        // separately.
        const QString observacao =
            QStringLiteral(". Estoque Inicial diferente do Estoque Final do mês anterior");
        QTest::newRow("sem ficha") << QStringLiteral("05/2011") << QVariant() << QVariant() << QString()
                                   << QVariant()
                                   << QStringList{QStringLiteral(
                                                      ". A ficha Movimento Café Cru não foi informada.") +
                                                  QString(14, QLatin1Char(' '))}
                                   << 1 << 0;
        // For January the previous month is December of the year before, 201012. The missing
        // initial stock is compared as 0 and so differs from 7. The five lines are two errors of
        // two lines each and one observation.
        QTest::newRow("janeiro, dezembro diferente")
            << QStringLiteral("01/2011") << QVariant() << QVariant(-5.0) << QStringLiteral("201012")
            << QVariant(7.0)
            << QStringList{QStringLiteral(". Estoque Inicial deve ser informado na ficha "), ficha,
                           QStringLiteral(". Estoque Final não pode ser negativo na ficha  "), ficha,
                           observacao}
            << 2 << 1;
        // With December at 0 the missing initial stock agrees with it and the observation
        // disappears, while the error for not informing it remains.
        QTest::newRow("janeiro, dezembro zerado")
            << QStringLiteral("01/2011") << QVariant() << QVariant(-5.0) << QStringLiteral("201012")
            << QVariant(0.0)
            << QStringList{QStringLiteral(". Estoque Inicial deve ser informado na ficha "), ficha,
                           QStringLiteral(". Estoque Final não pode ser negativo na ficha  "), ficha}
            << 2 << 0;
        // Without a sheet for the previous month there is nothing to compare, and the initial 10
        // is accepted.
        QTest::newRow("sem ficha anterior") << QStringLiteral("05/2011") << QVariant(10.0) << QVariant(3.0)
                                            << QString() << QVariant() << QStringList{} << 0 << 0;
        // A difference of 0,001 is already reported, so the comparison must not round to two
        // places.
        QTest::newRow("diferença de um milésimo")
            << QStringLiteral("05/2011") << QVariant(100.001) << QVariant(3.0) << QStringLiteral("201104")
            << QVariant(100.0) << QStringList{observacao} << 0 << 1;
        QTest::newRow("iguais") << QStringLiteral("05/2011") << QVariant(100.0) << QVariant(3.0)
                                << QStringLiteral("201104") << QVariant(100.0) << QStringList{} << 0 << 0;
    }
    void cafeCru() {
        QFETCH(QString, referencia);
        QFETCH(QVariant, inicial);
        QFETCH(QVariant, final);
        QFETCH(QString, anterior);
        QFETCH(QVariant, finalAnterior);
        QFETCH(QStringList, esperado);
        QFETCH(int, erros);
        QFETCH(int, observacoes);
        Doc d(referencia, {QStringLiteral("STMOVCACRU")});
        // Takes the year from position 3 and puts the month after it: "05/2011" gives "201105",
        // the form used as the sheet's key.
        const QString anoMes = referencia.mid(3, 4) + referencia.left(2);
        // The sheet is left out only when both quantities are missing; with one of them the row
        // exists with the other not informed, as the January cases need.
        if (inicial.isValid() || final.isValid()) d.cafe(anoMes, inicial, final);
        // The 1,0 is just a filling for the previous sheet's initial stock; the comparison uses
        // its final one.
        if (!anterior.isEmpty()) d.cafe(anterior, QVariant(1.0), finalAnterior);
        QCOMPARE(d.valida(), esperado);
        QCOMPARE(QtdErros, erros);
        QCOMPARE(QtdObservacoes, observacoes);
    }

    // A database failure inside a section has to reach the caller as an ErroRegra instead of
    // becoming an item of the list. valida is not used, as there would be no list to read.
    void semTabelaDeEstoqueParaNaSecao() {
        Doc d(QStringLiteral("05/2011"), {QStringLiteral("STESTOQUE")});
        // Dropped after the Doc is built and with the section on, so the failure happens when the
        // stock check reads its table.
        executa(d.amb.db(), QStringLiteral("DROP TABLE ESTOQUE"));
        GanchoModalTeste modal;
        // QFAIL runs only if the call returns normally. An exception of another type is not caught
        // here and also fails the test.
        try {
            VerificaPendenciasDIA(Insc, d.ref, true, ItensMRESC());
            QFAIL("a falha não chegou a quem chamou");
        } catch (const ErroRegra& e) {
            // The codes of the levels the error went through stand before its cause, the outermost
            // first, separated by a carriage return. The next check wants the table's name as
            // well, so the original cause must not be lost on the way.
            QVERIFY2(e.mensagem().startsWith(QStringLiteral("[PEN-ERR001]\r[PEN-ERR006]\r")),
                     qPrintable(e.mensagem()));
            QVERIFY2(e.mensagem().contains(QLatin1String("ESTOQUE")), qPrintable(e.mensagem()));
        }
        // No dialog was opened: the run stopped before showing a list that would have been
        // incomplete.
        QVERIFY(modal.classes.isEmpty());
    }
};

QTEST_MAIN(TestPendenciasEspeciais)
#include "test_pendencias_especiais.moc"
