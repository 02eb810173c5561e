// The micro-enterprise checks of the validation and the write-backs of the
// estimate regime, and the late-filing fine line.
#include "UPendMicroempresa.h"

#include "Banco.h"
#include "Dataset.h"
#include "FechaAoFim.h"
#include "Formatos.h"
#include "Relogio.h"
#include "UComandLinhas.h"
#include "UComandPrazos.h"
#include "UPend.h"
#include "UPendSecoes.h"

#include <QDate>
#include <QSqlQuery>

#include <cmath>
#include <map>

#include <optional>

namespace {

const QString TextoMulta = QStringLiteral("Multa KOVA fora do prazo");
const QString CodigoMulta = QStringLiteral("8010");
// Up to this day the fine follows the days of delay; afterwards the presentation kind.
const QDate FimRegraDias(2017, 8, 31);

// A stored amount that is empty or not exactly the value.
bool difere(const Field& f, double valor) {
    return f.isNull() || f.asFloat() != valor;
}

// The months de..ate of a year: the exits of the complete ones (the three "Outros"
// exit lines of an estimate-regime document, each rounded to whole reais, as
// SomaOutrosMEE sums them) go to SAIDAS when its row is missing or holds another
// total, so validating an unchanged document again writes nothing; then the
// recorded exits of those months are added up, nothing when one is missing. The
// year's documents and recorded months are read with one statement each rather
// than month by month.
std::optional<double> examinaMeses(TF_Pend& F, const QString& inscricao, int ano, int de, int ate) {
    const QString anoTexto = QStringLiteral("%1").arg(ano, 4, 10, QLatin1Char('0'));
    auto aaaamm = [&](int mes) { return anoTexto + QStringLiteral("%1").arg(mes, 2, 10, QLatin1Char('0')); };

    std::map<int, std::pair<double, int>> outros; // month: sum and lines filled
    {
        const LinhasEra& l = LinhasDaEra(EraLinhasResumo(QStringLiteral("01/") + anoTexto));
        // The year's documents first, then their three lines each by the lines' key
        // (CROSS JOIN keeps that order): the other way round SQLite steps through every
        // line of every document of the taxpayer to find the year's.
        ComandoPreparado c(Banco::principal(),
                           QStringLiteral("SELECT d.DTREF, l.VLOUTROS FROM SITDIA d CROSS JOIN SITDIA2 l "
                                          "ON l.CDINSCEST = d.CDINSCEST AND l.DTREF = d.DTREF "
                                          "WHERE d.CDINSCEST = ? AND d.DTREF LIKE ? AND d.DIATIPO IN (1, 2) "
                                          "AND l.NRLINHA IN (?, ?, ?) AND l.VLOUTROS IS NOT NULL"),
                           {inscricao, QStringLiteral("__/") + anoTexto, l.OutrasSaidas[0], l.OutrasSaidas[1],
                            l.OutrasSaidas[2]});
        QSqlQuery& q = c.query();
        while (q.next()) {
            auto& [soma, quantidade] = outros[q.value(0).toString().left(2).toInt()];
            soma += std::nearbyint(q.value(1).toDouble());
            ++quantidade;
        }
    }
    std::map<int, double> gravadas;
    {
        ComandoPreparado c(Banco::principal(),
                           QStringLiteral("SELECT AAMMREF, VLTTSAI FROM SAIDAS WHERE CDINSCEST = ? "
                                          "AND AAMMREF BETWEEN ? AND ?"),
                           {inscricao, aaaamm(de), aaaamm(ate)});
        QSqlQuery& q = c.query();
        while (q.next())
            gravadas[MesDeAnoMes(q.value(0).toString()).toInt()] =
                q.value(1).isNull() ? std::nan("") : q.value(1).toDouble(); // empty: counts 0, written again
    }

    std::optional<double> total = 0.0;
    for (int mes = de; mes <= ate; ++mes) {
        const auto o = outros.find(mes);
        const auto g = gravadas.find(mes);
        if (o != outros.end() && o->second.second == 3) {
            const double soma = o->second.first;
            if (g == gravadas.end() || g->second != soma) {
                Dataset& t = F.t_SaidasTot;
                t.setRange({inscricao, aaaamm(mes)}, {inscricao, aaaamm(mes)});
                if (!t.isActive()) t.open();
                if (t.isEmpty()) {
                    t.append();
                    t[QStringLiteral("AAMMREF")].setValue(aaaamm(mes));
                    t[QStringLiteral("CDINSCEST")].setValue(inscricao);
                } else {
                    t.edit();
                }
                t[QStringLiteral("VLTTSAI")].setValue(soma);
                t.post();
                gravadas[mes] = soma;
            }
        }
        const auto registrado = gravadas.find(mes);
        if (registrado == gravadas.end())
            total.reset();
        else if (total)
            *total += std::isnan(registrado->second) ? 0.0 : registrado->second;
    }
    return total;
}

// The limit of a year, proportional to the part after the activity's start when it
// started that year.
double limiteDoAno(const QString& referencia, int ano, quint16 atividade, const QDate& inicio) {
    double limite = CalculaLimiteMEE(referencia, quint16(ano), atividade);
    if (inicio.isValid() && inicio.year() == ano) limite = CalculaValorProporcional(limite, inicio);
    return Formatos::arredondaCentavos(limite);
}

// The months first..last of a year: the year when one is not recorded, 1 within
// the limit, 0 above it.
int examinaAno(TF_Pend& F, const QString& inscricao, int primeiro, int ultimo, int ano, double limite) {
    const std::optional<double> total = examinaMeses(F, inscricao, ano, primeiro, ultimo);
    if (!total) return ano;
    return *total <= limite ? 1 : 0;
}

} // namespace

void GravaCampoPend(Dataset& ds, const QString& campo, const QVariant& valor) {
    if (!ds.isEditing()) ds.edit();
    ds[campo].setValue(valor);
    ds.post();
}

int VerificaEnquadramentoMEE(TF_Pend& F) {
    Dataset& d = F.T_Dia;
    const QString inscricao = d[QStringLiteral("CDINSCEST")].asString();
    const QString referencia = d[QStringLiteral("DTREF")].asString();
    const quint16 atividade = quint16(d[QStringLiteral("DIATIPO")].asInteger());
    const QString aaaamm = AnoMesPend(referencia);
    int ano = AnoReferencia(referencia).toInt();
    int mes = MesReferencia(referencia).toInt();

    const FechaAoFim fecha(F.t_SaidasTot);

    examinaMeses(F, inscricao, ano, mes, mes);
    if (aaaamm <= QLatin1String("200201")) return 1;

    const QDate inicio = LeDataInicioAtividade(inscricao);
    if (inicio.isValid() && inicio.toString(QStringLiteral("yyyyMM")) >= aaaamm) return 1;

    // From here the month before the reference.
    if (mes == 1) {
        mes = 12;
        --ano;
    } else {
        --mes;
    }
    const bool comecouNoAno = inicio.isValid() && inicio.year() == ano;
    const double limite = limiteDoAno(referencia, ano, atividade, inicio);
    const int situacao = examinaAno(F, inscricao, comecouNoAno ? inicio.month() : 1, mes, ano, limite);
    if (situacao > 1) return situacao;
    const int resultado = situacao == 1 ? 1 : (mes == 12 ? -1 : -2);

    if (resultado != 1 || ano == 2002 || MesReferencia(referencia) == QLatin1String("01") || comecouNoAno)
        return resultado;

    const int anterior = ano - 1;
    const bool comecouNoAnterior = inicio.isValid() && inicio.year() == anterior;
    const double limiteAnterior = limiteDoAno(referencia, anterior, atividade, inicio);
    const int situacaoAnterior =
        examinaAno(F, inscricao, comecouNoAnterior ? inicio.month() : 1, 12, anterior, limiteAnterior);
    if (situacaoAnterior > 1) return situacaoAnterior;
    return situacaoAnterior == 1 ? 1 : -1;
}

void VerificaMicroempresa(ContextoPend& c) {
    TF_Pend& F = c.F;
    Dataset& d = F.T_Dia;
    const QString inscricao = d[QStringLiteral("CDINSCEST")].asString();
    const QString referencia = d[QStringLiteral("DTREF")].asString();
    const QString aaaamm = AnoMesPend(referencia);
    if (aaaamm < QLatin1String("200201")) return;
    if (d[QStringLiteral("DIATIPO")].isNull()) {
        F.ErroPend({QStringLiteral(". Informe o Tipo do Documento.")});
        return;
    }
    const QString tipo = d[QStringLiteral("DIATIPO")].asString();
    if (!tipo.startsWith(QLatin1Char('1')) && !tipo.startsWith(QLatin1Char('2'))) return;

    // The three "Outros" exit lines give the month's exits for the classification.
    double soma = 0;
    int quantidade = 0;
    F.SomaOutrosMEE(inscricao, referencia, soma, quantidade);
    if (quantidade < 3)
        F.ErroPend(
            {aaaamm <= QLatin1String("200212")
                 ? QStringLiteral(". Os códigos 5.90, 6.90 e 7.90 (coluna Outros) no Quadro Saídas não")
                 : QStringLiteral(". Os códigos 5.900, 6.900 e 7.900 (coluna Outros) no Quadro Saídas não"),
             QStringLiteral("  foram informados. Preencha com o valor da receita bruta para efeito"),
             QStringLiteral("  de enquadramento como microempresa, ou com zeros se não houver"),
             QStringLiteral("  receita a informar.")});

    // The era's three sale lines, with their accounting value and base.
    Dataset& q = F.que_VerSaidas;
    q.close();
    q.setParam(QStringLiteral("inscricao"), inscricao);
    q.setParam(QStringLiteral("ref"), referencia);
    q.open();
    const qint64 vendas = q[QStringLiteral("QT")].asInteger();
    q.close();
    if (vendas < 3)
        F.ErroPend({QStringLiteral(". Preencha os campos Vendas Valor Contábil e Base de Cálculo do"),
                    QStringLiteral("  quadro Saídas. Preencha com zero se não houve movimento."),
                    QStringLiteral("  Atenção: Na Base de Cálculo, preencha com o valor da receita para"),
                    QStringLiteral("  efeito de Cálculo do ICMS Estimativa MEE.")});

    const int enquadramento = VerificaEnquadramentoMEE(F);
    if (enquadramento == -1) {
        F.ErroPend({QStringLiteral(". O valor total de saídas acumuladas no ano anterior excedeu o limite")
                        .leftJustified(70),
                    QStringLiteral("  para enquadramento de microempresas, o contribuinte será novamente")
                        .leftJustified(70),
                    QStringLiteral("  enquadrado como microempresa somente no ano seguinte, caso não")
                        .leftJustified(70),
                    QStringLiteral("  exceda o limite no ano corrente, preencher a KOVA").leftJustified(70)});
    } else if (enquadramento == -2) {
        F.ErroPend(
            {QStringLiteral(". O valor total de saídas acumuladas no ano corrente excedeu o limite")
                 .leftJustified(70),
             QStringLiteral("  para enquadramento de microempresas, preencher a KOVA").leftJustified(70)});
    } else if (enquadramento > 1) {
        F.ErroPend({QStringLiteral(". Informe os totais de saídas no ano de %1, os dados devem ser ")
                        .arg(enquadramento),
                    QStringLiteral("  informados utilizando a opção \"Saídas Acumuladas no Ano\" no menu")
                        .leftJustified(67),
                    QStringLiteral("  \"Utilitários\"").leftJustified(67)});
    }

    // The estimate, the first slot's revenue code, the ICMS to pay and the first
    // slot's value: each written on its own, only when it differs.
    const quint16 atividade = quint16(d[QStringLiteral("DIATIPO")].asInteger());
    const double estimativa =
        Formatos::arredondaCentavos(CalculaIcmsEstimativa(inscricao, referencia, atividade));
    if (difere(d[QStringLiteral("VLOUTROS04")], estimativa))
        GravaCampoPend(d, QStringLiteral("VLOUTROS04"), estimativa);

    QString codigo;
    if (aaaamm < QLatin1String("200308")) {
        codigo = QStringLiteral("1333");
    } else {
        // A taxpayer missing from the registry lends no other row's activity.
        Dataset& t = F.t_Contribuinte;
        t.close();
        t.setRange({inscricao}, {inscricao});
        const FechaAoFim fecha(t);
        t.open();
        if (t.locate(QStringLiteral("NRINSCEST"), {inscricao})) {
            const qint64 cdatv = t[QStringLiteral("CDATV")].asInteger();
            if (cdatv == 0)
                codigo = QStringLiteral("1333");
            else if (cdatv == 1)
                codigo = QStringLiteral("1546");
        }
    }
    if (!codigo.isEmpty() && d[QStringLiteral("CDVENC40")].asString() != codigo)
        GravaCampoPend(d, QStringLiteral("CDVENC40"), codigo);

    const double aRecolher = Formatos::arredondaCentavos(d[QStringLiteral("VLOUTROS04")].asFloat() -
                                                         d[QStringLiteral("VLOUTROS10")].asFloat());
    if (difere(d[QStringLiteral("VLICMSREC")], aRecolher))
        GravaCampoPend(d, QStringLiteral("VLICMSREC"), aRecolher);
    const Field& icms = d[QStringLiteral("VLICMSREC")];
    const Field& slot = d[QStringLiteral("VLVENC40")];
    if (icms.isNull() != slot.isNull() || slot.asFloat() != icms.asFloat())
        GravaCampoPend(d, QStringLiteral("VLVENC40"), icms.value());
}

void VerificaMultaAtraso(ContextoPend& c) {
    TF_Pend& F = c.F;
    Dataset& d = F.T_Dia;
    const Field& sttipo = d[QStringLiteral("STTIPO")];
    if (sttipo.isNull()) return;
    const QString tipo = sttipo.asString();
    if (!tipo.startsWith(QLatin1Char('2')) && !tipo.startsWith(QLatin1Char('3'))) return;
    const QString referencia = d[QStringLiteral("DTREF")].asString();
    const QString aaaamm = AnoMesPend(referencia);
    const QDate hoje = Relogio::hoje();
    const bool regraDias = hoje <= FimRegraDias;
    // Under the kind rule a late rectifying document pays only past 40 days.
    if (!regraDias && tipo.startsWith(QLatin1Char('3')) && !VerificaPrazoExcedido(referencia)) return;

    const QString mesHoje = hoje.toString(QStringLiteral("yyyyMM"));
    Dataset& u = F.t_Ufir;
    u.close();
    u.setRange({mesHoje}, {mesHoje});
    u.open();
    // A VRTE of 0 is no VRTE: a fine of 0 would be written, and refused by the slot
    // checks, on every run.
    const std::optional<double> vrteHoje =
        u.findKey({mesHoje}) ? ValorVrte(u[QStringLiteral("VLUFIR")].value()) : std::nullopt;
    u.close();
    if (!vrteHoje) {
        F.ErroPend({QStringLiteral(". VRTE não registrada para o mês %1")
                        .arg(hoje.toString(QStringLiteral("MM/yyyy")))});
        return;
    }

    const double quantidade =
        regraDias ? CalculaMultaDias(aaaamm) : CalculaMultaForma(aaaamm, int(sttipo.asInteger()));
    // A late original not yet past its deadline has no fine: a slot with a code and a
    // date but no value would only be refused by the slot checks.
    if (quantidade == 0) return;
    const double multa = Formatos::arredondaCentavos(quantidade * *vrteHoje);
    const QDate vencimento = QDate(hoje.year(), hoje.month(), 1).addMonths(1).addDays(-1);

    if (d[QStringLiteral("DSOUTROS23")].asString().toLower() != TextoMulta.toLower())
        GravaCampoPend(d, QStringLiteral("DSOUTROS23"), TextoMulta);
    if (!Formatos::iguaisAoCentavo(d[QStringLiteral("VLOUTROS23")].asFloat(), multa) ||
        d[QStringLiteral("VLOUTROS23")].isNull())
        GravaCampoPend(d, QStringLiteral("VLOUTROS23"), multa);
    if (d[QStringLiteral("CDVENC47")].asString() != CodigoMulta)
        GravaCampoPend(d, QStringLiteral("CDVENC47"), CodigoMulta);
    if (d[QStringLiteral("DTVENC47")].asDate() != vencimento)
        GravaCampoPend(d, QStringLiteral("DTVENC47"), vencimento);
    if (!Formatos::iguaisAoCentavo(d[QStringLiteral("VLVENC47")].asFloat(), multa) ||
        d[QStringLiteral("VLVENC47")].isNull())
        GravaCampoPend(d, QStringLiteral("VLVENC47"), multa);
}
