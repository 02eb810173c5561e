#pragma once

#include <QSqlDatabase>

// The Regime Estimativa computations that the validation and the DS mirror share:
// the estimated gross payment, the deduction for employees, the ICMS to pay within
// the bounds of its revenue band and the net ICMS. Amounts are in R$; VRTE is the
// month's value of one VRTE, and the band tables (DEDVLRRC, DEDEMPRE of Banco) are
// read in ascending VLRECMENIN, afresh at every call. A VRTE of 0 gives 0 without
// reading any table.
//
// The revenue walk places the monthly revenue in VRTE, R, on the revenue bands: the
// last band's top is counted as many whole times as R holds it, then the remainder
// goes to the first band that holds it (both bounds inclusive); a remainder in a gap
// or below the first band counts the last band once more and walks again. An empty
// band table, a last band whose top is not above 0, a revenue that cannot be placed
// or a remainder that turns negative raises ErroRegra "Erro ao calcular Recolhimento
// mensal bruto!".

// The gross payment: the VLRBRUUFIR of the bands the revenue walk meets, times VRTE.
double CalculaRecolhimentoBruto(QSqlDatabase Banco, double Receita, double VRTE);
// VLEMPREG x employees x VRTE on the first employee band that holds the revenue (the
// last band when none does); the employees counted are at most the band's QTEMPREG.
// No employee band gives 0.
double CalculaDeducaoEmpregados(QSqlDatabase Banco, double Receita, double Empregados, double VRTE);
// The gross payment raised to the bands' smallest payment (VLRECMIN), less the
// deductions cut to the bands' largest deduction (VLDEDMAX), over the same walk; it
// may be negative.
double CalculaLimitesDeducao(QSqlDatabase Banco, double Receita, double Bruto, double Deducoes, double VRTE);
// The net ICMS: CalculaLimitesDeducao less the compensation, never below 0.
double CalculaIcmsRecolher(QSqlDatabase Banco, double Receita, double Bruto, double Deducoes,
                           double Compensacao, double VRTE);
