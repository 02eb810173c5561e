// The fuel summary map's data module without any window: opening and carrying the
// stock over, the pending items, the rules of movements, stock, establishments and
// injunctions, and the question on destruction.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "ErroTeste.h"
#include "MensagensRoteiro.h"
#include "UDMDia_MRESC.h"

#include <QTest>

#include <memory>

namespace {
// The one taxpayer of these tests. The masked text is itself the key: it goes into NRINSCEST as
// written and is compared there with "=".
const QString Insc = QStringLiteral("081.234.56-7");
// References are MM/YYYY text. Ref and Ant must stay consecutive months, because the stock carried
// over and the margin rule both compare a reference with the one just before it.
const QString Ref = QStringLiteral("03/2007");
const QString Ant = QStringLiteral("02/2007");
const QString Gasolina = QStringLiteral("01");
const QString Alcool = QStringLiteral("02");
// A fuel is identified by its code together with the start of its validity, so each stored row
// that names a fuel repeats this date beside the code.
const QString Inicio = QStringLiteral("2000-01-01");
// Held as bare digits, with valid check digits; the screens show it masked. The establishment test
// gets an invalid number by changing only the last digit.
const QString Cnpj = QStringLiteral("11222333000181");

QString t(const char* texto) {
    return QString::fromUtf8(texto);
}

// Gasoline is valid throughout; alcohol's validity ended with 02/2007. Both allow a
// difference of 10 between references; gasoline needs an injunction for a TRR.
struct Mapa {
    // Declared before dm so that it is destroyed after it: the module can still ask a question and
    // store a row while it is being destroyed, and needs the environment for that.
    AmbienteTeste amb;
    // Held by pointer so that the constructor can insert the base rows first and a test can
    // destroy the module early with reset().
    std::unique_ptr<TDMDia_MRESC> dm;

    // The type of map declared by the taxpayer decides which rules apply: T is a TRR, D a
    // distributor and P a station. The default is T because the injunction rules produce items for
    // that type and not for D.
    explicit Mapa(const QString& tipo = QStringLiteral("T")) {
        amb.adicionaContribuinte(Insc, QStringLiteral("POSTO TESTE LTDA"),
                                 {{QStringLiteral("TPMRESC"), tipo}});
        amb.insere(QStringLiteral("TPCOMBUST"), {{QStringLiteral("CDCOMBUST"), Gasolina},
                                                 {QStringLiteral("DTINICOMB"), Inicio},
                                                 {QStringLiteral("DSCOMBUST"), QStringLiteral("GASOLINA C")},
                                                 {QStringLiteral("DSUNIDADE"), QStringLiteral("LITRO")},
                                                 {QStringLiteral("VLMARGDIF"), 10.0},
                                                 {QStringLiteral("STAUTTRR"), QStringLiteral("N")}});
        // The validity ends on the day before Ref begins, so alcohol may have stock in Ant but
        // must not be carried into Ref.
        amb.insere(QStringLiteral("TPCOMBUST"), {{QStringLiteral("CDCOMBUST"), Alcool},
                                                 {QStringLiteral("DTINICOMB"), Inicio},
                                                 {QStringLiteral("DTFIMCOMB"), QStringLiteral("2007-02-28")},
                                                 {QStringLiteral("DSCOMBUST"), t("ÁLCOOL")},
                                                 {QStringLiteral("DSUNIDADE"), QStringLiteral("LITRO")},
                                                 {QStringLiteral("VLMARGDIF"), 10.0},
                                                 {QStringLiteral("STAUTTRR"), QStringLiteral("N")}});
        amb.insere(QStringLiteral("ESTADOS"), {{QStringLiteral("SGLOCAL"), QStringLiteral("ES")},
                                               {QStringLiteral("DSLOCAL"), t("ESPÍRITO SANTO")}});
        // The only registered establishment. Movements that carry this number take their name and
        // state from it, and the tests that count ESTABMRESC expect exactly this row.
        amb.insere(QStringLiteral("ESTABMRESC"),
                   {{QStringLiteral("TPPESSOA"), QStringLiteral("J")},
                    {QStringLiteral("NRIDENT"), Cnpj},
                    {QStringLiteral("DSRAZAOSOC"), QStringLiteral("DISTRIBUIDORA X")},
                    {QStringLiteral("CDUF"), QStringLiteral("ES")}});
        // Created after the base rows, so that whatever the module reads finds them in place.
        dm = std::make_unique<TDMDia_MRESC>();
    }
    // Writes straight to the table, past the module, so a test can start from a map already stored
    // and open it without asking for its creation.
    void cabecalho(const QString& ref) const {
        amb.insere(QStringLiteral("MRESC"),
                   {{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), ref}});
    }
    // Only the initial volume is stored. The final one follows from the movements: initial plus
    // entries minus exits.
    void estoque(const QString& ref, const QString& comb, double volume) const {
        amb.insere(QStringLiteral("ESTMRESC"), {{QStringLiteral("NRINSCEST"), Insc},
                                                {QStringLiteral("DTREF"), ref},
                                                {QStringLiteral("CDCOMBUST"), comb},
                                                {QStringLiteral("DTINICOMB"), Inicio},
                                                {QStringLiteral("NRVOLINI"), volume}});
    }
    // A stored movement; each gets its own counterpart kind so none repeats another.
    void movimento(const QString& ref, const QString& dir, int ordem, const QString& comb, double volume,
                   const QVariantMap& extra = {}) const {
        // The same letter means different things by column: E is an entry in TPMOVIMENT, a
        // counterpart abroad in TPCONS and a state injunction in TPAMBITO. By default the
        // counterpart is abroad and has no identification.
        QVariantMap v = {
            {QStringLiteral("NRINSCEST"), Insc},  {QStringLiteral("DTREF"), ref},
            {QStringLiteral("TPMOVIMENT"), dir},  {QStringLiteral("NRORDEM"), ordem},
            {QStringLiteral("CDCOMBUST"), comb},  {QStringLiteral("DTINICOMB"), Inicio},
            {QStringLiteral("NRVOLUME"), volume}, {QStringLiteral("TPCONS"), QStringLiteral("E")}};
        // QVariantMap::insert replaces the value of a key already there, so extra can override a
        // default such as TPCONS as well as add columns.
        for (auto it = extra.cbegin(); it != extra.cend(); ++it)
            v.insert(it.key(), it.value());
        amb.insere(QStringLiteral("MVMRESC"), v);
    }
    // Does not open the map: the caller chooses beforehand between AbreMRESC and
    // AbreMRESCVerificacao, and some tests depend on asking with the datasets closed.
    QStringList pendencias() {
        QStringList p;
        dm->VerificaPendenciasMRESC(Insc, Ref, p);
        return p;
    }
    // Reads the table and not the module's dataset, so it proves what was stored and still works
    // after the module has been destroyed.
    double volumeInicial(const QString& ref, const QString& comb) const {
        return valorUnico(
                   QStringLiteral("SELECT NRVOLINI FROM ESTMRESC WHERE NRINSCEST = ? AND DTREF = ? AND "
                                  "CDCOMBUST = ?"),
                   {Insc, ref, comb})
            .toDouble();
    }
    // Counts stored rows, which a test can set against the recordCount of the open dataset to see
    // that the two agree.
    int linhasEstoque(const QString& ref) const {
        return amb.conta(QStringLiteral("ESTMRESC"), QStringLiteral("NRINSCEST = ? AND DTREF = ?"),
                         {Insc, ref});
    }
    // A new entry typed as the user would, with the gasoline and the supplier given.
    void digitaEntrada(const QString& volume, const QString& ident = Cnpj,
                       const QString& tpcons = QStringLiteral("J")) {
        // Leaves the new row unposted. The caller decides whether to post it, to expect a refusal,
        // or to leave it pending for GravaAlteracoesMRESC or ExcluiMRESC. The volume goes through
        // setText, so it is read as typed text with a decimal comma.
        Dataset& e = *dm->t_MRESCMV_Entrada;
        e.append();
        e[QStringLiteral("CDCOMBUST")].setValue(Gasolina);
        e[QStringLiteral("TPCONS")].setValue(tpcons);
        e[QStringLiteral("NRIDENT")].setText(ident);
        e[QStringLiteral("NRVOLUME")].setText(volume);
    }
};

// The O in front of the sentence is part of the item the module returns; the other expected items
// begin with it too, so it must stay in these texts.
const QString Menor = t("OEstoque do combustível \"GASOLINA C\" é menor que zero.");
// Expected when the initial stock is away from the previous final stock by more than VLMARGDIF, in
// either direction.
const QString Margem =
    t("OA diferença entre o volume em estoque no início da referência e o final da referência "
      "anterior é superior à margem existente para o combustível \"GASOLINA C\".");
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own Mapa, so none relies on rows or open datasets
// left by another.
class TestDMDiaMRESC : public QObject {
    Q_OBJECT

private slots:
    // AbreMRESC tells whether the map was opened; its last argument allows a missing header to be
    // created.
    void abreSemCabecalhoSoCriaQuandoPedido() {
        Mapa m;
        QVERIFY(!m.dm->AbreMRESC(Insc, Ref, false));
        QCOMPARE(m.amb.conta(QStringLiteral("MRESC")), 0);
        QVERIFY(!m.dm->t_MRESCMV_Entrada->isActive());
        // The type is known even though the opening was refused, which lets the pending items be
        // worked out for a map that does not exist.
        QCOMPARE(m.dm->TpMResc(), QStringLiteral("T"));
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        // Asking for creation a second time must find the existing header and not insert another,
        // hence the count of 1 below.
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        QCOMPARE(m.amb.conta(QStringLiteral("MRESC")), 1);
        QVERIFY(m.dm->t_MRESCMV_Entrada->isActive());
        QVERIFY(m.dm->t_MRESCEstoque->isActive());
        // The same call that failed at the start succeeds now, because the header exists.
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, false));
    }

    // Creating a map brings in the final stock of the previous reference as its initial stock. For
    // gasoline that is 1000 + 300 - 500 = 800.
    void estoqueLevadoDaReferenciaAnterior() {
        Mapa m;
        m.cabecalho(Ant);
        m.estoque(Ant, Gasolina, 1000);
        m.estoque(Ant, Alcool, 200);
        m.movimento(Ant, QStringLiteral("E"), 1, Gasolina, 300);
        m.movimento(Ant, QStringLiteral("S"), 1, Gasolina, 500);
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        // One row and not two: the 200 of alcohol stays behind because its validity ended with the
        // previous reference.
        QCOMPARE(m.linhasEstoque(Ref), 1);
        QCOMPARE(m.volumeInicial(Ref, Gasolina), 800.0);
        Dataset& e = *m.dm->t_MRESCEstoque;
        QCOMPARE(e.recordCount(), 1);
        QCOMPARE(e[QStringLiteral("DSCOMBUST_LK")].asString(), QStringLiteral("GASOLINA C"));
        // Volumes are shown with three decimals and a decimal comma, so this is eight hundred, not
        // eight hundred thousand.
        QCOMPARE(e[QStringLiteral("NRVOLINI")].displayText(), QStringLiteral("800,000"));
    }

    // The first row ends at 100 + 50 - 200 = -50 and is reported. The second ends at zero, but in
    // doubles 0.1 + 0.2 comes out slightly above 0.3, so a plain comparison would see a negative
    // stock; volumes have to be compared in thousandths. The third starts below zero and is still
    // not reported, since no movement touches the fuel.
    void pendenciasDeEstoque_data() {
        QTest::addColumn<double>("inicial");
        QTest::addColumn<QList<double>>("entradas");
        QTest::addColumn<QList<double>>("saidas");
        QTest::addColumn<QStringList>("esperadas");
        QTest::newRow("abaixo de zero")
            << 100.0 << QList<double>{50} << QList<double>{200} << QStringList{Menor};
        QTest::newRow("zero exato em milésimos")
            << 0.3 << QList<double>{} << QList<double>{0.1, 0.2} << QStringList{};
        QTest::newRow("sem movimento não se examina")
            << -5.0 << QList<double>{} << QList<double>{} << QStringList{};
    }
    void pendenciasDeEstoque() {
        QFETCH(double, inicial);
        QFETCH(QList<double>, entradas);
        QFETCH(QList<double>, saidas);
        QFETCH(QStringList, esperadas);
        Mapa m;
        m.cabecalho(Ref);
        m.estoque(Ref, Gasolina, inicial);
        int ordem = 0;
        for (double v : entradas)
            m.movimento(Ref, QStringLiteral("E"), ++ordem, Gasolina, v,
                        {{QStringLiteral("NRLIMINAR"), QStringLiteral("L1")}});
        // Entries and exits are numbered separately, so an entry 1 and an exit 1 can stand in the
        // same map.
        ordem = 0;
        for (double v : saidas) {
            // Each sale to a consumer of its own, identified by the sale's order.
            ++ordem;
            m.movimento(Ref, QStringLiteral("S"), ordem, Gasolina, v,
                        {{QStringLiteral("NRLIMINAR"), QStringLiteral("L1")},
                         {QStringLiteral("NRIDENT"), QString::number(ordem)}});
        }
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, false));
        QStringList p = m.pendencias();
        // The movements name injunction L1, which is not stored, so each of them also yields an
        // item about the injunction. Those are dropped here to leave only the items about stock.
        p.removeIf([](const QString& l) { return l.contains(QStringLiteral("liminar informada")); });
        QCOMPARE(p, esperadas);
    }

    // The previous reference ends at 800 + 0.3 - 0.1 = 800.2. With a margin of 10, initial volumes
    // from 790.2 to 810.2 are accepted, both ends included, and one thousandth outside either end
    // is reported. The fractions are chosen so that rounding noise in the doubles must not tip the
    // exact limits.
    void margemDaReferenciaAnterior_data() {
        QTest::addColumn<double>("inicial");
        QTest::addColumn<bool>("acusa");
        QTest::newRow("exatamente a margem") << 810.2 << false;
        QTest::newRow("um milésimo além") << 810.201 << true;
        QTest::newRow("abaixo, dentro") << 790.2 << false;
        QTest::newRow("abaixo, além") << 790.199 << true;
    }
    void margemDaReferenciaAnterior() {
        QFETCH(double, inicial);
        QFETCH(bool, acusa);
        Mapa m(QStringLiteral("D"));
        m.cabecalho(Ant);
        m.estoque(Ant, Gasolina, 800);
        m.movimento(Ant, QStringLiteral("E"), 1, Gasolina, 0.3);
        m.movimento(Ant, QStringLiteral("S"), 1, Gasolina, 0.1);
        // The current reference has a stock row and no movement, yet the margin is examined; only
        // the below-zero rule waits for a movement.
        m.cabecalho(Ref);
        m.estoque(Ref, Gasolina, inicial);
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, false));
        QCOMPARE(m.pendencias(), acusa ? QStringList{Margem} : QStringList{});
    }

    // A map in the previous reference and none in the current one is a pending item for a station,
    // but not for a taxpayer of type N. In both cases AbreMRESC returns false and the items are
    // still worked out.
    void referenciaAnteriorDeclarada() {
        Mapa m(QStringLiteral("P"));
        m.cabecalho(Ant);
        QVERIFY(!m.dm->AbreMRESC(Insc, Ref, false));
        QCOMPARE(m.pendencias(),
                 QStringList{t("OExiste declaração de mapa resumo na referência anterior, porém a "
                               "declaração da referência atual não foi realizada.")});
        // A separate environment with the same taxpayer number; only the type differs, so the
        // empty list can be put down to it.
        Mapa n(QStringLiteral("N"));
        n.cabecalho(Ant);
        QVERIFY(!n.dm->AbreMRESC(Insc, Ref, false));
        QCOMPARE(n.pendencias(), QStringList{});
    }

    // The item quotes the order with three digits, while the grid pads the same field to five. No
    // stock row exists for the fuel, and the exit of 10 brings no below-zero item: the injunction
    // item is the only one.
    void saidaDeTRRSemLiminar() {
        Mapa m;
        m.cabecalho(Ref);
        m.movimento(Ref, QStringLiteral("S"), 3, Gasolina, 10);
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, false));
        QCOMPARE(m.pendencias(),
                 QStringList{t("OA saída do combustível \"GASOLINA C\" não possui o respaldo de "
                               "alguma liminar. Ordem = 003.")});
    }

    // The limit is the first day of the reference, 2007-03-01. An injunction cassated on the day
    // before no longer supports its movements; one cassated on that first day still does.
    void liminarCassada_data() {
        QTest::addColumn<QString>("cassacao");
        QTest::addColumn<bool>("acusa");
        QTest::newRow("último dia do mês anterior") << QStringLiteral("2007-02-28") << true;
        QTest::newRow("primeiro dia da referência") << QStringLiteral("2007-03-01") << false;
    }
    void liminarCassada() {
        QFETCH(QString, cassacao);
        QFETCH(bool, acusa);
        Mapa m;
        m.cabecalho(Ref);
        m.amb.insere(QStringLiteral("LIMMRESC"), {{QStringLiteral("NRINSCEST"), Insc},
                                                  {QStringLiteral("TPAMBITO"), QStringLiteral("F")},
                                                  {QStringLiteral("NRLIMINAR"), QStringLiteral("L1")},
                                                  {QStringLiteral("DTCONCESS"), QStringLiteral("2006-01-01")},
                                                  {QStringLiteral("DTCASSACAO"), cassacao}});
        // Links the injunction to gasoline. Without this row the item would be that the injunction
        // does not cover the fuel, and the cassation date would not be what is tested.
        m.amb.insere(QStringLiteral("TPCOMBLIM"), {{QStringLiteral("NRINSCEST"), Insc},
                                                   {QStringLiteral("TPAMBITO"), QStringLiteral("F")},
                                                   {QStringLiteral("NRLIMINAR"), QStringLiteral("L1")},
                                                   {QStringLiteral("CDCOMBUST"), Gasolina},
                                                   {QStringLiteral("DTINICOMB"), Inicio}});
        // An entry, to show that a TRR's entries are checked against the injunction as its exits
        // are. Scope and number together point to the row inserted above.
        m.movimento(Ref, QStringLiteral("E"), 2, Gasolina, 10,
                    {{QStringLiteral("TPAMBITO"), QStringLiteral("F")},
                     {QStringLiteral("NRLIMINAR"), QStringLiteral("L1")}});
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, false));
        const QStringList esperadas =
            acusa
                ? QStringList{t("OA entrada do combustível \"GASOLINA C\" está se baseando em uma liminar já "
                                "cassada. Ordem = 002.")}
                : QStringList{};
        QCOMPARE(m.pendencias(), esperadas);
        // In force in the reference only when cassated within it.
        QCOMPARE(m.dm->q_obterLiminaresVigentes()->recordCount(), acusa ? 0 : 1);
    }

    // No injunction L9 is stored and no fuel is linked to it. Naming a number is not enough: the
    // item differs from the one for a movement that names no injunction at all.
    void liminarQueNaoCobreOCombustivel() {
        Mapa m;
        m.cabecalho(Ref);
        m.movimento(Ref, QStringLiteral("S"), 4, Gasolina, 10,
                    {{QStringLiteral("TPAMBITO"), QStringLiteral("E")},
                     {QStringLiteral("NRLIMINAR"), QStringLiteral("L9")}});
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, false));
        QCOMPARE(m.pendencias(), QStringList{t("OA liminar informada não possibilita a saída do combustível "
                                               "\"GASOLINA C\". Ordem = 004.")});
    }

    // The delivery checks maps without opening their datasets: the items are those of
    // a map opened whole.
    void verificacaoSemAbrirOsDados_data() {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("TRR") << QStringLiteral("T");
        QTest::newRow("distribuidora") << QStringLiteral("D");
    }
    void verificacaoSemAbrirOsDados() {
        QFETCH(QString, tipo);
        // The stock ends at 5 - 10 = -5, which is reported for both types. The exit without an
        // injunction adds a second item only for the TRR.
        Mapa m(tipo);
        m.cabecalho(Ref);
        m.estoque(Ref, Gasolina, 5);
        m.movimento(Ref, QStringLiteral("S"), 3, Gasolina, 10);
        QStringList inteiro;
        {
            // A second module opens the map whole to produce the reference list. It lives in its
            // own scope, so it is gone before the module under test is used.
            TDMDia_MRESC aberto;
            QVERIFY(aberto.AbreMRESC(Insc, Ref, false));
            aberto.VerificaPendenciasMRESC(Insc, Ref, inteiro);
        }
        QCOMPARE(inteiro.size(), tipo == QLatin1String("T") ? 2 : 1); // the stock below zero, the injunction
        // Sets the taxpayer, the reference and the type the rules need, and leaves the datasets
        // closed.
        m.dm->AbreMRESCVerificacao(Insc, Ref);
        QCOMPARE(m.dm->NrInscEst(), Insc);
        QCOMPARE(m.dm->DtRef(), Ref);
        QCOMPARE(m.dm->TpMResc(), tipo);
        QCOMPARE(m.pendencias(), inteiro);
        // Checked after the items were produced, so it covers the verification itself as well as
        // the call that prepared it. The object name tells which dataset was opened if one was.
        for (Dataset* ds :
             {m.dm->t_MRESC, m.dm->t_MRESCMV_Entrada, m.dm->t_MRESCMV_Saida, m.dm->t_MRESCEstoque,
              m.dm->q_MRESCTotais, m.dm->t_MRESCEstab(), m.dm->q_obterLiminaresVigentes()})
            QVERIFY2(!ds->isActive(), qPrintable(ds->objectName()));
    }

    // When another map is already open, AbreMRESCVerificacao has to move the open datasets to the
    // new reference. If they stayed on 02/2007, which has no exits, the items would be worked out
    // from the wrong rows.
    void verificacaoComOutroMapaAberto() {
        Mapa m;
        m.cabecalho(QStringLiteral("02/2007"));
        m.cabecalho(Ref);
        m.movimento(Ref, QStringLiteral("S"), 3, Gasolina, 10);
        QVERIFY(m.dm->AbreMRESC(Insc, QStringLiteral("02/2007"), false));
        QCOMPARE(m.dm->t_MRESCMV_Saida->recordCount(), 0);
        m.dm->AbreMRESCVerificacao(Insc, Ref);
        // The exit belongs to Ref, so a count of 1 shows that the open dataset now follows the new
        // reference.
        QCOMPARE(m.dm->t_MRESCMV_Saida->recordCount(), 1);
        QCOMPARE(m.dm->DtRef(), Ref);
    }

    // For a distributor neither an exit without an injunction nor one naming an unknown injunction
    // is reported; the same two cases yield items for a TRR.
    void outrosTiposNaoTemItensDeLiminar() {
        Mapa m(QStringLiteral("D"));
        m.cabecalho(Ref);
        m.movimento(Ref, QStringLiteral("S"), 3, Gasolina, 10);
        m.movimento(Ref, QStringLiteral("S"), 4, Gasolina, 10,
                    {{QStringLiteral("TPAMBITO"), QStringLiteral("E")},
                     {QStringLiteral("NRLIMINAR"), QStringLiteral("L9")},
                     {QStringLiteral("TPCONS"), QStringLiteral("C")}});
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, false));
        QCOMPARE(m.pendencias(), QStringList{});
    }

    // Fixes labels, widths, formats and visibility, which the grid and the printed map both take
    // from the fields. The first half uses a station and the second a TRR, because visibility
    // depends on the type.
    void camposComoAGradeEOMapaImpressoMostram() {
        Mapa m(QStringLiteral("P"));
        m.cabecalho(Ref);
        m.movimento(Ref, QStringLiteral("E"), 7, Gasolina, 1234.5,
                    {{QStringLiteral("TPCONS"), QStringLiteral("J")},
                     {QStringLiteral("TPPESSOA"), QStringLiteral("J")},
                     {QStringLiteral("NRIDENT"), Cnpj}});
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, false));
        Dataset& e = *m.dm->t_MRESCMV_Entrada;
        Dataset& s = *m.dm->t_MRESCMV_Saida;
        const Field& ordem = e[QStringLiteral("NRORDEM")];
        QCOMPARE(ordem.label(), QStringLiteral("Ordem"));
        QCOMPARE(ordem.displayWidth(), 5);
        QCOMPARE(ordem.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(ordem.displayText(), QStringLiteral("00007"));
        QCOMPARE(e[QStringLiteral("NRVOLUME")].def().displayFormat, QStringLiteral("#,###,###,##0.000"));
        // The format is written with a comma for thousands and a point for decimals, but the text
        // shown uses Brazilian separators: 1234.5 becomes 1.234,500.
        QCOMPARE(e[QStringLiteral("NRVOLUME")].displayText(), QStringLiteral("1.234,500"));
        QCOMPARE(e[QStringLiteral("NRVOLUME")].displayWidth(), 19);
        // The two movement datasets share the field name, but the counterpart is a supplier on
        // entries and a consumer on exits.
        QCOMPARE(e[QStringLiteral("DSFORNEC_CALC")].label(), QStringLiteral("Fornecedor"));
        QCOMPARE(s[QStringLiteral("DSFORNEC_CALC")].label(), QStringLiteral("Consumidor"));
        QCOMPARE(e[QStringLiteral("DSFORNEC_CALC")].displayWidth(), 63);
        QCOMPARE(e[QStringLiteral("DSFORNEC_CALC")].asString(),
                 QStringLiteral("11.222.333/0001-81 - DISTRIBUIDORA X"));
        // The field holds only the digits. Its display text is the masked number followed by the
        // name looked up in ESTABMRESC.
        QCOMPARE(e[QStringLiteral("NRIDENT")].displayText(),
                 QStringLiteral("11.222.333/0001-81 - DISTRIBUIDORA X"));
        QCOMPARE(e[QStringLiteral("UF_CALC")].asString(), QStringLiteral("ES"));
        QCOMPARE(e[QStringLiteral("DSCOMBUST_LK")].label(), t("Tipo Combustível"));
        QCOMPARE(e[QStringLiteral("DSUNIDADE_LK")].asString(), QStringLiteral("LITRO"));
        // A station's exits have no counterpart shown; only a TRR sees injunctions.
        QVERIFY(!s[QStringLiteral("DSFORNEC_CALC")].visible());
        QVERIFY(!s[QStringLiteral("UF_CALC")].visible());
        QVERIFY(e[QStringLiteral("DSFORNEC_CALC")].visible());
        QVERIFY(!e[QStringLiteral("DSLIMINAR_CALC")].visible());
        // For a type other than T the injunction queries stay closed, so code that uses them must
        // first check that they are active.
        QVERIFY(!m.dm->ds_obterLiminaresVigentesHabilitado());
        QVERIFY(!m.dm->q_obterLiminaresVigentes()->isActive());
        QVERIFY(!m.dm->q_obterCombLimVigentes()->isActive());
        // The single entry gives a single total row, which carries the direction and the
        // supplier's state.
        QCOMPARE(m.dm->q_MRESCTotais->recordCount(), 1);
        QCOMPARE(m.dm->q_MRESCTotais->field(QStringLiteral("DSMOVIMENT_CALC")).asString(),
                 QStringLiteral("Entrada"));
        QCOMPARE(m.dm->q_MRESCTotais->field(QStringLiteral("CDUF")).asString(), QStringLiteral("ES"));
        QCOMPARE(m.dm->t_MRESCEstoque->field(QStringLiteral("NRVOLUMEFINAL_CALC")).label(),
                 QStringLiteral("Volume Final"));

        // The TRR's exit keeps the default counterpart kind E and has no identification, so the
        // counterpart reads "Exterior". The scope E of the injunction reads "Estadual".
        Mapa trr;
        trr.cabecalho(Ref);
        trr.movimento(Ref, QStringLiteral("S"), 1, Gasolina, 1,
                      {{QStringLiteral("TPAMBITO"), QStringLiteral("E")},
                       {QStringLiteral("NRLIMINAR"), QStringLiteral("123")}});
        QVERIFY(trr.dm->AbreMRESC(Insc, Ref, false));
        QVERIFY(trr.dm->ds_obterLiminaresVigentesHabilitado());
        QVERIFY(trr.dm->q_obterLiminaresVigentes()->isActive());
        QVERIFY(trr.dm->q_obterCombLimVigentes()->isActive());
        QVERIFY(trr.dm->t_MRESCMV_Saida->field(QStringLiteral("DSLIMINAR_CALC")).visible());
        QVERIFY(trr.dm->t_MRESCMV_Saida->field(QStringLiteral("UF_CALC")).visible());
        QCOMPARE(trr.dm->t_MRESCMV_Saida->field(QStringLiteral("DSLIMINAR_CALC")).asString(),
                 QStringLiteral("123 - Estadual"));
        QCOMPARE(trr.dm->t_MRESCMV_Saida->field(QStringLiteral("DSFORNEC_CALC")).asString(),
                 QStringLiteral("Exterior"));
    }

    // A station's exits go to unidentified consumers, so the module settles the counterpart kind
    // itself whatever was typed.
    void saidaDePostoSemContraparte() {
        Mapa m(QStringLiteral("P"));
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        Dataset& s = *m.dm->t_MRESCMV_Saida;
        s.append();
        s[QStringLiteral("CDCOMBUST")].setValue(Gasolina);
        // Set to J on purpose: the stored row must hold C.
        s[QStringLiteral("TPCONS")].setValue(QStringLiteral("J"));
        s[QStringLiteral("NRVOLUME")].setText(QStringLiteral("12,5"));
        s.post();
        // Four stored columns are joined so that one comparison covers them. Of these the test
        // sets only the kind, which ends up replaced; the direction, the order and the start of
        // the fuel's validity are filled in by the module.
        QCOMPARE(valorUnico(QStringLiteral(
                                "SELECT TPCONS || '|' || TPMOVIMENT || '|' || NRORDEM || '|' || DTINICOMB "
                                "FROM MVMRESC"))
                     .toString(),
                 QStringLiteral("C|S|1|2000-01-01"));
    }

    // A movement repeats another when the fuel and the counterpart are the same; the volume does
    // not count, so 20 is refused after 10.
    void movimentoRepetido() {
        Mapa m;
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        Dataset& e = *m.dm->t_MRESCMV_Entrada;
        m.digitaEntrada(QStringLiteral("10"));
        e.post();
        // Posting the first entry also created the stock row of its fuel, which the map did not
        // have.
        QCOMPARE(m.linhasEstoque(Ref), 1);
        m.digitaEntrada(QStringLiteral("20"));
        QCOMPARE(mensagemDe([&] { e.post(); }), t("Movimento já cadastrado."));
        // A refused post leaves the row in edit, so it has to be cancelled before the next one is
        // appended.
        e.cancel();
        // From abroad: no identification, and two are still two.
        m.digitaEntrada(QStringLiteral("5"), QString(), QStringLiteral("E"));
        e.post();
        m.digitaEntrada(QStringLiteral("6"), QString(), QStringLiteral("E"));
        QCOMPARE(mensagemDe([&] { e.post(); }), t("Movimento já cadastrado."));
        e.cancel();
        // Order 1 is the entry from the supplier. Changing its volume must pass, which means the
        // search for a repeated movement has to leave out the row being edited.
        QVERIFY(e.locate(QStringLiteral("NRORDEM"), {1}));
        e.edit();
        e[QStringLiteral("NRVOLUME")].setText(QStringLiteral("11"));
        e.post();
        QCOMPARE(m.amb.conta(QStringLiteral("MVMRESC")), 2);
        QCOMPARE(valorUnico(QStringLiteral("SELECT NRVOLUME FROM MVMRESC WHERE NRORDEM = 1")).toDouble(),
                 11.0);
    }

    // The sign is accepted while typing and refused on posting. The limits differ: a movement must
    // be above zero, while an initial stock may be zero.
    void volumeNegativoRecusado() {
        Mapa m;
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        m.digitaEntrada(QStringLiteral("-5"));
        QCOMPARE(m.dm->t_MRESCMV_Entrada->field(QStringLiteral("NRVOLUME")).asFloat(), -5.0);
        QCOMPARE(mensagemDe([&] { m.dm->t_MRESCMV_Entrada->post(); }),
                 t("O valor do campo \"Volume\" deve ser maior que zero."));
        // The refused entry is deliberately still in edit here; the final count shows that work on
        // the stock did not store it.
        Dataset& e = *m.dm->t_MRESCEstoque;
        e.append();
        e[QStringLiteral("CDCOMBUST")].setValue(Gasolina);
        e[QStringLiteral("NRVOLINI")].setText(QStringLiteral("-5"));
        QCOMPARE(mensagemDe([&] { e.post(); }),
                 t("O valor do campo \"Volume Inicial\" deve ser maior ou igual a zero."));
        e.cancel();
        QCOMPARE(m.amb.conta(QStringLiteral("MVMRESC")), 0);
    }

    // Deleting an entry removes the fuel's stock row only if no movement of that fuel is left and
    // the row was created automatically. A volume typed by the user, 40 here, keeps the row.
    void excluirEntradaEOEstoque_data() {
        QTest::addColumn<int>("entradas");
        QTest::addColumn<QString>("volumeDigitado");
        QTest::addColumn<int>("linhasDepois");
        QTest::newRow("uma de duas") << 2 << QString() << 1;
        QTest::newRow("a única, estoque automático") << 1 << QString() << 0;
        QTest::newRow("a única, volume digitado") << 1 << QStringLiteral("40") << 1;
    }
    void excluirEntradaEOEstoque() {
        QFETCH(int, entradas);
        QFETCH(QString, volumeDigitado);
        QFETCH(int, linhasDepois);
        Mapa m;
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        Dataset& e = *m.dm->t_MRESCMV_Entrada;
        m.digitaEntrada(QStringLiteral("10"));
        e.post();
        if (entradas == 2) {
            // The second entry comes from abroad because one from the same supplier would be
            // refused as repeated.
            m.digitaEntrada(QStringLiteral("10"), QString(), QStringLiteral("E"));
            e.post();
        }
        if (!volumeDigitado.isEmpty()) {
            Dataset& est = *m.dm->t_MRESCEstoque;
            // The stock row is already there, created by posting the entry, so the volume is typed
            // over it rather than in a new row.
            QCOMPARE(est.recordCount(), 1);
            est.edit();
            est[QStringLiteral("NRVOLINI")].setText(volumeDigitado);
            est.post();
        }
        RoteiroInstalado r;
        // The answer must be queued before remove(), which asks for confirmation while it runs.
        r->responde(Mensagens::Resposta::Sim);
        e.first();
        e.remove();
        QCOMPARE(r->textos(), QStringList{QStringLiteral("Deseja excluir o registro selecionado?")});
        QCOMPARE(m.linhasEstoque(Ref), linhasDepois);
        // The open dataset must agree with the table, since the stock row may have been removed as
        // a side effect of deleting an entry.
        QCOMPARE(m.dm->t_MRESCEstoque->recordCount(), linhasDepois);
    }

    // Establishments and injunctions that a movement refers to cannot be deleted. The check comes
    // before the confirmation, so the user is not asked about a deletion that would then be
    // refused.
    void emUsoNaoSeExclui() {
        Mapa m;
        m.cabecalho(Ref);
        m.amb.insere(QStringLiteral("LIMMRESC"),
                     {{QStringLiteral("NRINSCEST"), Insc},
                      {QStringLiteral("TPAMBITO"), QStringLiteral("E")},
                      {QStringLiteral("NRLIMINAR"), QStringLiteral("L1")},
                      {QStringLiteral("DTCONCESS"), QStringLiteral("2006-01-01")}});
        // One movement refers to both the establishment and the injunction, so it blocks both
        // deletions below.
        m.movimento(Ref, QStringLiteral("E"), 1, Gasolina, 10,
                    {{QStringLiteral("TPCONS"), QStringLiteral("J")},
                     {QStringLiteral("TPPESSOA"), QStringLiteral("J")},
                     {QStringLiteral("NRIDENT"), Cnpj},
                     {QStringLiteral("TPAMBITO"), QStringLiteral("E")},
                     {QStringLiteral("NRLIMINAR"), QStringLiteral("L1")}});
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, false));
        m.dm->AbreEstabelecimentos();
        // No answer is queued: a question would fail the test.
        QCOMPARE(mensagemDe([&] { m.dm->t_MRESCEstab()->remove(); }),
                 t("Impossível excluir. Esse estabelecimento está associado a um movimento de mapa resumo."));
        m.dm->q_obterTRRs()->open();
        // Equal bounds limit the injunctions to those of this taxpayer.
        m.dm->q_MRESCLim()->setRange({Insc}, {Insc});
        m.dm->q_MRESCLim()->open();
        QCOMPARE(m.dm->q_MRESCLim()->recordCount(), 1);
        QCOMPARE(mensagemDe([&] { m.dm->q_MRESCLim()->remove(); }),
                 t("Impossível excluir. Essa liminar está associada a um movimento de mapa resumo."));
        QCOMPARE(m.amb.conta(QStringLiteral("ESTABMRESC")), 1);
        QCOMPARE(m.amb.conta(QStringLiteral("LIMMRESC")), 1);
    }

    // Goes through the checks of an establishment on one row that stays in edit: each refused post
    // is followed by a correction that leads to the next message.
    void estabelecimentoRepetidoEConferido() {
        Mapa m;
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        m.dm->AbreEstabelecimentos();
        Dataset& e = *m.dm->t_MRESCEstab();
        e.append();
        QCOMPARE(e[QStringLiteral("TPPESSOA")].displayText(), t("Jurídica"));
        e[QStringLiteral("NRIDENT")].setText(Cnpj);
        // A different name does not make a different establishment: the match is on the kind of
        // person and the number.
        e[QStringLiteral("DSRAZAOSOC")].setValue(QStringLiteral("OUTRA"));
        e[QStringLiteral("CDUF")].setValue(QStringLiteral("ES"));
        QCOMPARE(mensagemDe([&] { e.post(); }), t("Estabelecimento já cadastrado."));
        // Only the last check digit changes, from 1 to 2. The number is no longer a repeated one,
        // so the post now gets as far as the check digits.
        e[QStringLiteral("NRIDENT")].setText(QStringLiteral("11222333000182"));
        QCOMPARE(mensagemDe([&] { e.post(); }), t("Número do CNPJ inválido."));
        // A blank left inside the mask is no valid number either (not a conversion error).
        e[QStringLiteral("NRIDENT")].setText(QStringLiteral("1122 333000181"));
        QCOMPARE(mensagemDe([&] { e.post(); }), t("Número do CNPJ inválido."));
        // The user types the description, in any case, and the field stores the code F.
        e[QStringLiteral("TPPESSOA")].setText(QStringLiteral("física"));
        QCOMPARE(e[QStringLiteral("TPPESSOA")].storedValue().toString(), QStringLiteral("F"));
        // Changing the kind of person clears the number, because a CNPJ cannot serve as a CPF; the
        // mask changes with it to the 11 digits of a CPF.
        QVERIFY(e[QStringLiteral("NRIDENT")].isNull());
        QCOMPARE(e[QStringLiteral("NRIDENT")].def().editMask, QStringLiteral("999.999.999-99;0;_"));
        e[QStringLiteral("NRIDENT")].setText(QStringLiteral("123 5678909"));
        QCOMPARE(mensagemDe([&] { e.post(); }), t("Número do CPF inválido."));
        e.cancel();
        QCOMPARE(m.amb.conta(QStringLiteral("ESTABMRESC")), 1);
    }

    // A date column that holds '' (a row stored by another program) is as empty as NULL:
    // the grid shows nothing there, so the check before a post must not take it for a date.
    void liminarComDataGuardadaEmBrancoEhRecusada() {
        Mapa m;
        // Inserted straight into the table, since the module itself would not store an injunction
        // without this date.
        m.amb.insere(QStringLiteral("LIMMRESC"), {{QStringLiteral("NRINSCEST"), Insc},
                                                  {QStringLiteral("TPAMBITO"), QStringLiteral("E")},
                                                  {QStringLiteral("NRLIMINAR"), QStringLiteral("L1")},
                                                  {QStringLiteral("DTCONCESS"), QStringLiteral("")}});
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        m.dm->q_obterTRRs()->open();
        Dataset& l = *m.dm->q_MRESCLim();
        l.setRange({Insc}, {Insc});
        l.open();
        QCOMPARE(l.recordCount(), 1);
        QCOMPARE(l[QStringLiteral("DTCONCESS")].displayText(), QString());
        l.edit();
        // Changes another field only so that there is something to post; the refusal concerns the
        // blank date already stored.
        l[QStringLiteral("DTCASSACAO")].setText(QStringLiteral("10/01/2007"));
        QCOMPARE(mensagemDe([&] { l.post(); }), t("O campo \"Data Concessão\" deve ser preenchido."));
        l.cancel();
    }

    // Follows an injunction from typing to deletion, together with its fuels. The notification
    // carries false while the injunction is being typed and true once it is stored, so a listener
    // can enable what depends on it.
    void liminaresEComoSeDigitamSuasDatas() {
        Mapa m;
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        QList<bool> avisos;
        m.dm->NotificaLiminares = {[&](bool habilitado) { avisos << habilitado; }, true};
        m.dm->q_obterTRRs()->open();
        QCOMPARE(m.dm->q_obterTRRs()->field(QStringLiteral("DSCONTRIB_CALC")).asString(),
                 QStringLiteral("081.234.56-7 - POSTO TESTE LTDA"));
        m.dm->q_MRESCLim()->setRange({Insc}, {Insc});
        m.dm->q_MRESCLim()->open();
        Dataset& l = *m.dm->q_MRESCLim();
        // Opening the datasets may already have notified, so the list is emptied to judge the
        // append alone.
        avisos.clear();
        l.append();
        // The check for an empty list is needed: without any notification, "contains no true"
        // would hold as well.
        QVERIFY(!avisos.isEmpty() && !avisos.contains(true));
        // The fuels hang on a stored injunction, so their dataset stays closed while the
        // injunction is new.
        QVERIFY(!m.dm->q_MRESCTPCombLim()->isActive());
        QCOMPARE(l[QStringLiteral("NRINSCEST")].asString(), Insc);
        // Missing fields are reported one at a time, in the order scope, number, date of grant, so
        // each value filled in below brings up the next message.
        QCOMPARE(mensagemDe([&] { l.post(); }), t("O campo \"Âmbito\" deve ser preenchido."));
        l[QStringLiteral("TPAMBITO")].setValue(QStringLiteral("F"));
        QCOMPARE(l[QStringLiteral("TPAMBITO")].displayText(), QStringLiteral("Federal"));
        QCOMPARE(mensagemDe([&] { l.post(); }), t("O campo \"Número\" deve ser preenchido."));
        l[QStringLiteral("NRLIMINAR")].setValue(QStringLiteral("L7"));
        QCOMPARE(mensagemDe([&] { l.post(); }), t("O campo \"Data Concessão\" deve ser preenchido."));
        Field& concessao = l[QStringLiteral("DTCONCESS")];
        // An impossible date is refused as soon as it is typed, without waiting for the post.
        QCOMPARE(mensagemDe([&] { concessao.setText(QStringLiteral("31/02/2007")); }), t("Data inválida."));
        // This is what the date mask holds when nothing has been typed; it must count as empty and
        // not as an invalid date.
        concessao.setText(QStringLiteral("  /  /    "));
        QVERIFY(concessao.isNull());
        concessao.setText(QStringLiteral("05/01/2007"));
        QCOMPARE(concessao.asDate(), QDate(2007, 1, 5));
        avisos.clear();
        l.post();
        QCOMPARE(avisos.last(), true);
        // Storing the injunction is what opens the dataset of its fuels.
        QVERIFY(m.dm->q_MRESCTPCombLim()->isActive());

        // Its fuels: one without a fuel is dropped, not stored.
        Dataset& c = *m.dm->q_MRESCTPCombLim();
        c.append();
        c.post();
        // Back in browse with no message: the post of a row without a fuel ends quietly, and the
        // count below includes only the row with gasoline.
        QCOMPARE(c.state(), Dataset::State::Browse);
        c.append();
        c[QStringLiteral("CDCOMBUST")].setValue(Gasolina);
        c.post();
        QCOMPARE(m.amb.conta(QStringLiteral("TPCOMBLIM")), 1);
        // Only the fuel code was given. The start of validity comes from the fuel, and the number
        // L7 and scope F from the injunction, which gives the joined text.
        QCOMPARE(
            valorUnico(QStringLiteral("SELECT DTINICOMB || NRLIMINAR || TPAMBITO FROM TPCOMBLIM")).toString(),
            QStringLiteral("2000-01-01L7F"));
        c.append();
        c[QStringLiteral("CDCOMBUST")].setValue(Gasolina);
        QCOMPARE(mensagemDe([&] { c.post(); }), t("Combustível já cadastrado."));
        c.cancel();

        // A second injunction of the same number and scope.
        l.append();
        l[QStringLiteral("TPAMBITO")].setValue(QStringLiteral("F"));
        l[QStringLiteral("NRLIMINAR")].setValue(QStringLiteral("L7"));
        // A different date from the first injunction, to show that the date does not make it
        // another one: the number and scope are enough for a repeat.
        l[QStringLiteral("DTCONCESS")].setText(QStringLiteral("06/01/2007"));
        QCOMPARE(mensagemDe([&] { l.post(); }), t("Liminar já cadastrada."));
        l.cancel();

        // Deleting it takes its fuels along.
        RoteiroInstalado r;
        // A single answer is queued, so the fuels have to go without a question of their own.
        r->responde(Mensagens::Resposta::Sim);
        l.remove();
        QCOMPARE(m.amb.conta(QStringLiteral("LIMMRESC")), 0);
        QCOMPARE(m.amb.conta(QStringLiteral("TPCOMBLIM")), 0);
        // No injunction is left after the deletion, so what depends on one is disabled again.
        QCOMPARE(avisos.last(), false);
        // The callback writes to avisos, which is declared after m and therefore destroyed before
        // it. Switching the notification off keeps the module from calling into a dead list while
        // it closes.
        m.dm->NotificaLiminares.habilitada = false;
    }

    // Appending notifies false and cancelling notifies true. With habilitada off the same two
    // steps add nothing, so the list stays at two.
    void avisoDosEstabelecimentos() {
        Mapa m;
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        m.dm->AbreEstabelecimentos();
        QList<bool> avisos;
        m.dm->NotificaEstabelecimentos = {[&](bool habilitado) { avisos << habilitado; }, true};
        Dataset& e = *m.dm->t_MRESCEstab();
        e.append();
        e.cancel();
        QCOMPARE(avisos, (QList<bool>{false, true}));
        m.dm->NotificaEstabelecimentos.habilitada = false;
        e.append();
        e.cancel();
        QCOMPARE(avisos.size(), 2);
    }

    // Removes first one reference and then, with an empty reference, whatever maps the taxpayer
    // still has.
    void exclusaoDelegaAoNucleo() {
        Mapa m;
        m.cabecalho(Ant);
        m.estoque(Ant, Gasolina, 1);
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        // A row left in edit on the removed map does not come back.
        m.digitaEntrada(QStringLiteral("3"));
        // Closes the datasets of the map it removes and discards the entry still being typed.
        m.dm->ExcluiMRESC(Insc, Ref);
        // The header left is that of the previous reference, which the first removal must not
        // touch.
        QCOMPARE(m.amb.conta(QStringLiteral("MRESC")), 1);
        QCOMPARE(m.linhasEstoque(Ref), 0);
        QVERIFY(!m.dm->t_MRESCMV_Entrada->isActive());
        // With nothing open this must do nothing; if the discarded entry were posted here, it
        // would be a movement without a map.
        m.dm->GravaAlteracoesMRESC();
        QCOMPARE(m.amb.conta(QStringLiteral("MVMRESC")), 0);
        m.dm->ExcluiMRESC(Insc, QString());
        QCOMPARE(m.amb.conta(QStringLiteral("MRESC")), 0);
    }

    void estoquePendenteNaDestruicao_data() {
        QTest::addColumn<bool>("salva");
        QTest::newRow("Sim") << true;
        QTest::newRow("Não") << false;
    }
    // A stock row still in edit when the module is destroyed is not dropped silently: the
    // destructor asks, and only a yes stores it.
    void estoquePendenteNaDestruicao() {
        QFETCH(bool, salva);
        Mapa m;
        m.cabecalho(Ant);
        m.estoque(Ant, Gasolina, 5);
        // The previous reference has 5 and no movements, so the new map starts with 5; that is the
        // value that must remain when the answer is no.
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        Dataset& e = *m.dm->t_MRESCEstoque;
        e.edit();
        e[QStringLiteral("NRVOLINI")].setText(QStringLiteral("7,25"));
        // Installed before the reset because the question is asked inside the destructor.
        RoteiroInstalado r;
        r->responde(salva ? Mensagens::Resposta::Sim : Mensagens::Resposta::Nao);
        m.dm.reset();
        QCOMPARE(r->textos(),
                 QStringList{t("Os dados de estoque de combustível foram alterados. Deseja salvar?")});
        QCOMPARE(r->exibidas().first().titulo, t("Atenção"));
        // Read from the table after the module is gone. The typed "7,25" is stored as 7.25 on yes,
        // and the carried 5 stays on no.
        QCOMPARE(m.volumeInicial(Ref, Gasolina), salva ? 7.25 : 5.0);
    }

    // Posts the entry that digitaEntrada left in edit, without asking, and leaves the dataset out
    // of editing.
    void gravaAlteracoesPendentes() {
        Mapa m;
        QVERIFY(m.dm->AbreMRESC(Insc, Ref, true));
        m.digitaEntrada(QStringLiteral("3"));
        m.dm->GravaAlteracoesMRESC();
        QCOMPARE(m.amb.conta(QStringLiteral("MVMRESC")), 1);
        QVERIFY(!m.dm->t_MRESCMV_Entrada->isEditing());
    }
};

// The moc file included after this line is needed because the class with Q_OBJECT is defined in a
// .cpp and not in a header.
QTEST_MAIN(TestDMDiaMRESC)
#include "test_dmdia_mresc.moc"
