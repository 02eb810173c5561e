/*
 * Checks the monthly payment arithmetic of Regime Estimativa against small band tables whose
 * results can be worked out by hand. Each test gets a new AmbienteTeste from init, fills DEDVLRRC
 * or DEDEMPRE through the two helpers, and calls the Calcula functions on that connection. Bands
 * and expected values are in VRTE while the functions take and return money, so the tests multiply
 * by the rate on the way in and on the way out. CalculaLimitesDeducao and CalculaRecolhimentoBruto
 * are held to the same failures, since both depend on finding a revenue band.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "ErroTeste.h"
#include "UFaixasEstimativa.h"

#include <QTest>

namespace {
const QString ErroCalculo = QStringLiteral("Erro ao calcular Recolhimento mensal bruto!");

// One DEDVLRRC row in VRTE: both ends of the revenue band, then its gross payment, largest
// deduction and smallest payment.
struct Faixa {
    double inicio, fim, bruto, deducaoMaxima, minimo;
};

void faixasReceita(const AmbienteTeste& env, const QList<Faixa>& faixas) {
    for (const Faixa& f : faixas)
        env.insere(QStringLiteral("DEDVLRRC"), {{"VLRECMENIN", f.inicio},
                                                {"VLRECMENFI", f.fim},
                                                {"VLRBRUUFIR", f.bruto},
                                                {"VLDEDMAX", f.deducaoMaxima},
                                                {"VLRECMIN", f.minimo}});
}

// One DEDEMPRE row: for revenue in the band, at most quantos employees count, each worth
// porEmpregado VRTE.
void faixaEmpregados(const AmbienteTeste& env, double inicio, double fim, int quantos, double porEmpregado) {
    env.insere(
        QStringLiteral("DEDEMPRE"),
        {{"VLRECMENIN", inicio}, {"VLRECMENFI", fim}, {"QTEMPREG", quantos}, {"VLEMPREG", porEmpregado}});
}
} // namespace

class TestFaixasEstimativa : public QObject {
    Q_OBJECT

private slots:
    void init() { m_env = std::make_unique<AmbienteTeste>(); }
    void cleanup() { m_env.reset(); }
    void recolhimentoBruto_data();
    void recolhimentoBruto();
    void limiteIgualNaPrimeiraFaixa();
    void tabelasQueNaoTerminam_data();
    void tabelasQueNaoTerminam();
    void vrteZeroNaoLeTabelas();
    void deducaoEmpregados_data();
    void deducaoEmpregados();
    void semFaixaDeEmpregados();
    void limitesDeducao_data();
    void limitesDeducao();

private:
    std::unique_ptr<AmbienteTeste> m_env;
};

void TestFaixasEstimativa::recolhimentoBruto_data() {
    QTest::addColumn<double>("receitaVrte");
    QTest::addColumn<double>("brutoVrte"); // negative: the walk fails
    // The last top, 200, is taken off as often as it fits and the rest is looked up: 450 = 2 x 200
    // + 50, which gives 2 x 8 + 5 = 21.
    QTest::newRow("450: dois topos e o resto 50") << 450.0 << 21.0;
    // A rest of 0 still pays the first band: 2 x 8 + 5 = 21, not 16.
    QTest::newRow("400: resto 0 na primeira faixa") << 400.0 << 21.0;
    QTest::newRow("150 na segunda faixa") << 150.0 << 8.0;
    // Revenue equal to the last top counts as one multiple and not as a value inside the band: 8 +
    // 5 = 13.
    QTest::newRow("200: o topo uma vez, resto 0") << 200.0 << 13.0;
    QTest::newRow("0 na primeira faixa") << 0.0 << 5.0;
    // The first band ends at 100 and the second starts at 100.01, so no band holds this value and
    // the calculation must fail instead of rounding to a neighbour.
    QTest::newRow("100,005 no vão entre faixas") << 100.005 << -1.0;
    QTest::newRow("receita negativa") << -50.0 << -1.0;
}

void TestFaixasEstimativa::recolhimentoBruto() {
    QFETCH(double, receitaVrte);
    QFETCH(double, brutoVrte);
    faixasReceita(*m_env, {{0, 100, 5, 0, 0}, {100.01, 200, 8, 0, 0}});
    const double vrte = 2.5;
    // A negative expectation marks failure; both functions must then raise the same message.
    if (brutoVrte < 0) {
        QCOMPARE(mensagemDe([&] { CalculaRecolhimentoBruto(m_env->db(), receitaVrte * vrte, vrte); }),
                 ErroCalculo);
        QCOMPARE(mensagemDe([&] { CalculaLimitesDeducao(m_env->db(), receitaVrte * vrte, 0, 0, vrte); }),
                 ErroCalculo);
    } else {
        QCOMPARE(CalculaRecolhimentoBruto(m_env->db(), receitaVrte * vrte, vrte), brutoVrte * vrte);
    }
}

void TestFaixasEstimativa::limiteIgualNaPrimeiraFaixa() {
    // 100 is the top of the first band and the start of the second: the first holds it.
    faixasReceita(*m_env, {{0, 100, 5, 0, 0}, {100, 200, 8, 0, 0}});
    QCOMPARE(CalculaRecolhimentoBruto(m_env->db(), 100, 1), 5.0);
}

void TestFaixasEstimativa::tabelasQueNaoTerminam_data() {
    // Three numbers make a band, so an empty list is an empty table.
    QTest::addColumn<QList<double>>("faixas"); // start, top, gross for each band
    QTest::addColumn<double>("receita");
    QTest::newRow("sem faixas") << QList<double>{} << 10.0;
    // Taking off a top of 0 would leave the revenue at 10 for ever; the answer must be the error,
    // not an endless loop.
    QTest::newRow("topo zero") << QList<double>{0, 0, 5} << 10.0;
    QTest::newRow("topo negativo") << QList<double>{-100, -1, 5} << 10.0;
    // Revenue 0 lies below the only band, so there is nothing to look up.
    QTest::newRow("primeira faixa acima de 0, receita 0") << QList<double>{10, 100, 5} << 0.0;
}

void TestFaixasEstimativa::tabelasQueNaoTerminam() {
    QFETCH(QList<double>, faixas);
    QFETCH(double, receita);
    // The two closing 1s are the largest deduction and the smallest payment, which play no part in
    // the failure.
    for (int i = 0; i + 2 < faixas.size(); i += 3)
        faixasReceita(*m_env, {{faixas[i], faixas[i + 1], faixas[i + 2], 1, 1}});
    QCOMPARE(mensagemDe([&] { CalculaRecolhimentoBruto(m_env->db(), receita, 1); }), ErroCalculo);
    QCOMPARE(mensagemDe([&] { CalculaLimitesDeducao(m_env->db(), receita, 1, 1, 1); }), ErroCalculo);
}

void TestFaixasEstimativa::vrteZeroNaoLeTabelas() {
    // With both tables gone a read would raise an error, so the zeros below show that a rate of 0
    // is answered before the database is touched.
    executa(m_env->db(), QStringLiteral("DROP TABLE DEDVLRRC"));
    executa(m_env->db(), QStringLiteral("DROP TABLE DEDEMPRE"));
    QCOMPARE(CalculaRecolhimentoBruto(m_env->db(), 1000, 0), 0.0);
    QCOMPARE(CalculaDeducaoEmpregados(m_env->db(), 1000, 3, 0), 0.0);
    QCOMPARE(CalculaLimitesDeducao(m_env->db(), 1000, 50, 20, 0), 0.0);
    QCOMPARE(CalculaIcmsRecolher(m_env->db(), 1000, 50, 20, 0, 0), 0.0);
    // Control: with a rate of 1 the same call does fail, so the table really is missing.
    QVERIFY(!mensagemDe([&] { CalculaRecolhimentoBruto(m_env->db(), 1000, 1); }).isEmpty());
}

void TestFaixasEstimativa::deducaoEmpregados_data() {
    QTest::addColumn<double>("receitaVrte");
    QTest::addColumn<double>("empregados");
    QTest::addColumn<double>("deducaoVrte");
    QTest::newRow("dentro do limite") << 50.0 << 2.0 << 2 * 3.0;
    QTest::newRow("fracionário") << 50.0 << 1.5 << 1.5 * 3.0;
    // The band's limit of 5 employees replaces the 12 given: 5 x 3 = 15 VRTE.
    QTest::newRow("acima do limite da faixa") << 50.0 << 12.0 << 5 * 3.0;
    QTest::newRow("segunda faixa") << 150.0 << 12.0 << 8 * 2.0;
    // Revenue beyond the last band uses that band, unlike the gross payment, which takes multiples
    // of the top.
    QTest::newRow("acima da maior faixa") << 5000.0 << 20.0 << 8 * 2.0;
    QTest::newRow("sem empregados") << 50.0 << 0.0 << 0.0;
}

void TestFaixasEstimativa::deducaoEmpregados() {
    QFETCH(double, receitaVrte);
    QFETCH(double, empregados);
    QFETCH(double, deducaoVrte);
    faixaEmpregados(*m_env, 0, 100, 5, 3.0);
    faixaEmpregados(*m_env, 100.01, 200, 8, 2.0);
    const double vrte = 2.0;
    QCOMPARE(CalculaDeducaoEmpregados(m_env->db(), receitaVrte * vrte, empregados, vrte), deducaoVrte * vrte);
}

void TestFaixasEstimativa::semFaixaDeEmpregados() {
    // An empty employee table means no deduction, whereas an empty revenue table is an error.
    QCOMPARE(CalculaDeducaoEmpregados(m_env->db(), 100, 3, 2), 0.0);
}

void TestFaixasEstimativa::limitesDeducao_data() {
    QTest::addColumn<double>("receitaVrte");
    QTest::addColumn<double>("brutoVrte");
    QTest::addColumn<double>("deducoesVrte");
    QTest::addColumn<double>("compensacaoVrte");
    QTest::addColumn<double>("icmsVrte");
    QTest::addColumn<double>("liquidoVrte");
    // Band [0, 100]: largest deduction 4, smallest payment 3; band [100,01, 200]: 6 and 7.
    QTest::newRow("dentro dos limites") << 50.0 << 5.0 << 2.0 << 0.0 << 3.0 << 3.0;
    // The deduction of 4.5 is cut to the band's 4: 5 - 4 = 1.
    QTest::newRow("dedução cortada") << 50.0 << 5.0 << 4.5 << 0.0 << 1.0 << 1.0;
    // The gross of 1 is raised to the smallest payment first and the deduction comes off
    // afterwards: 3 - 0.5 = 2.5.
    QTest::newRow("bruto elevado ao mínimo") << 50.0 << 1.0 << 0.5 << 0.0 << 2.5 << 2.5;
    // 3.5 - 4 stays at -0.5 in CalculaLimitesDeducao; the floor of zero belongs to
    // CalculaIcmsRecolher.
    QTest::newRow("deduções acima do bruto") << 50.0 << 3.5 << 4.0 << 0.0 << -0.5 << 0.0;
    QTest::newRow("compensação acima do ICMS") << 50.0 << 5.0 << 2.0 << 3.5 << 3.0 << 0.0;
    QTest::newRow("compensação parcial") << 50.0 << 5.0 << 2.0 << 1.0 << 3.0 << 2.0;
    // 450: twice the last band (12, 14) and the first once (4, 3): largest 16, smallest 17.
    QTest::newRow("múltiplos do topo") << 450.0 << 10.0 << 20.0 << 0.0 << 1.0 << 1.0;
}

void TestFaixasEstimativa::limitesDeducao() {
    QFETCH(double, receitaVrte);
    QFETCH(double, brutoVrte);
    QFETCH(double, deducoesVrte);
    QFETCH(double, compensacaoVrte);
    QFETCH(double, icmsVrte);
    QFETCH(double, liquidoVrte);
    faixasReceita(*m_env, {{0, 100, 5, 4, 3}, {100.01, 200, 8, 6, 7}});
    const double vrte = 4.0;
    const double receita = receitaVrte * vrte, bruto = brutoVrte * vrte, deducoes = deducoesVrte * vrte;
    // The limits are scaled by the rate too: at 4.0 the first row means revenue 200, gross 20,
    // deductions 8 and a result of 12.
    QCOMPARE(CalculaLimitesDeducao(m_env->db(), receita, bruto, deducoes, vrte), icmsVrte * vrte);
    QCOMPARE(CalculaIcmsRecolher(m_env->db(), receita, bruto, deducoes, compensacaoVrte * vrte, vrte),
             liquidoVrte * vrte);
}

QTEST_MAIN(TestFaixasEstimativa)
#include "test_faixas_estimativa.moc"
