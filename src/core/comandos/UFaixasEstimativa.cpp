/*
 * Converts a revenue in R$ to VRTE, looks it up in the band tables and turns the result back into
 * R$. caminhaFaixas decides which bands count and how often, and hands them to a callback; the
 * gross payment and the deduction limits differ only in the columns they add up. The employee
 * deduction uses its own table without the walk, so a revenue outside its bands is not an error
 * there.
 */
#include "UFaixasEstimativa.h"

#include "Banco.h"
#include "Erros.h"

#include <QSqlQuery>
#include <cmath>
#include <functional>
#include <vector>

namespace {
const QString ErroCalculo = QStringLiteral("Erro ao calcular Recolhimento mensal bruto!");

struct FaixaReceita {
    double inicio = 0;
    double fim = 0;
    double bruto = 0;
    double deducaoMaxima = 0;
    double recolhimentoMinimo = 0;
};

// An empty column counts as 0.
double numero(const QVariant& v) {
    return v.isNull() ? 0.0 : v.toDouble();
}

std::vector<FaixaReceita> faixasReceita(QSqlDatabase banco) {
    QSqlQuery q =
        executa(banco, QStringLiteral("select VLRECMENIN, VLRECMENFI, VLRBRUUFIR, VLDEDMAX, VLRECMIN "
                                      "from DEDVLRRC order by VLRECMENIN"));
    std::vector<FaixaReceita> faixas;
    while (q.next())
        faixas.push_back({numero(q.value(0)), numero(q.value(1)), numero(q.value(2)), numero(q.value(3)),
                          numero(q.value(4))});
    return faixas;
}

// The revenue walk: soma(band, times) for every band it meets.
void caminhaFaixas(const std::vector<FaixaReceita>& faixas, double R,
                   const std::function<void(const FaixaReceita&, double)>& soma) {
    // Without a band, or with a top that is not above 0, the revenue never comes
    // to an end.
    if (faixas.empty() || !(faixas.back().fim > 0) || !std::isfinite(R)) throw ErroRegra(ErroCalculo);
    const FaixaReceita& ultima = faixas.back();
    // With a last top of 1000, R = 2500 counts the last band twice and leaves 500 for the search
    // below. An R under the top gives 0 times, which adds nothing.
    const double vezes = std::trunc(R / ultima.fim);
    // Dividing by a very small top can overflow even when R is finite.
    if (!std::isfinite(vezes)) throw ErroRegra(ErroCalculo);
    soma(ultima, vezes);
    R -= vezes * ultima.fim;
    for (;;) {
        for (const FaixaReceita& f : faixas)
            if (f.inicio <= R && R <= f.fim) {
                // Returning at the first match keeps a value on a shared bound from counting
                // twice; it belongs to the lower band.
                soma(f, 1);
                return;
            }
        // Reached by a remainder in a gap or below the first band. It is normally smaller than the
        // last top already, so the subtraction turns it negative and the error follows.
        soma(ultima, 1);
        R -= ultima.fim;
        if (R < 0) throw ErroRegra(ErroCalculo);
    }
}
} // namespace

double CalculaRecolhimentoBruto(QSqlDatabase Banco, double Receita, double VRTE) {
    // Avoids the division by zero below.
    if (VRTE == 0) return 0;
    double bruto = 0;
    caminhaFaixas(faixasReceita(Banco), Receita / VRTE,
                  [&](const FaixaReceita& f, double vezes) { bruto += vezes * f.bruto; });
    return bruto * VRTE;
}

double CalculaDeducaoEmpregados(QSqlDatabase Banco, double Receita, double Empregados, double VRTE) {
    if (VRTE == 0) return 0;
    const double R = Receita / VRTE;
    QSqlQuery q =
        executa(Banco, QStringLiteral("select VLRECMENIN, VLRECMENFI, QTEMPREG, VLEMPREG from DEDEMPRE "
                                      "order by VLRECMENIN"));
    bool achou = false;
    double limite = 0, porEmpregado = 0;
    // Each row overwrites the values until one matches, so without a match those of the last band
    // remain, even for a revenue below the first.
    while (q.next()) {
        limite = numero(q.value(2));
        porEmpregado = numero(q.value(3));
        achou = true;
        if (numero(q.value(0)) <= R && R <= numero(q.value(1))) break;
    }
    if (!achou) return 0;
    // With a limit of 5, 8 employees count as 5 and 3 count as 3.
    const double contados = limite < Empregados ? limite : Empregados;
    return porEmpregado * contados * VRTE;
}

double CalculaLimitesDeducao(QSqlDatabase Banco, double Receita, double Bruto, double Deducoes, double VRTE) {
    if (VRTE == 0) return 0;
    double deducaoMaxima = 0, recolhimentoMinimo = 0;
    caminhaFaixas(faixasReceita(Banco), Receita / VRTE, [&](const FaixaReceita& f, double vezes) {
        deducaoMaxima += vezes * f.deducaoMaxima;
        recolhimentoMinimo += vezes * f.recolhimentoMinimo;
    });
    // The bounds are in VRTE. With VRTE 2, a minimum of 50 raises a Bruto of 80 to 100, a maximum
    // of 30 cuts Deducoes of 90 to 60, and the result is 40.
    if (Bruto / VRTE < recolhimentoMinimo) Bruto = recolhimentoMinimo * VRTE;
    if (Deducoes / VRTE > deducaoMaxima) Deducoes = deducaoMaxima * VRTE;
    return Bruto - Deducoes;
}

double CalculaIcmsRecolher(QSqlDatabase Banco, double Receita, double Bruto, double Deducoes,
                           double Compensacao, double VRTE) {
    // The compensation comes off after the bounds, so the largest deduction does not limit it.
    const double liquido = CalculaLimitesDeducao(Banco, Receita, Bruto, Deducoes, VRTE) - Compensacao;
    return liquido > 0 ? liquido : 0;
}
