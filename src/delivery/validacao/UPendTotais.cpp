// The rest of the first error section of the validation: quadro C, field 51 and the
// field limits, the payment slots, the summary lines' totals and the December bonus
// of the micro-enterprises.
#include "Dataset.h"
#include "Formatos.h"
#include "UComandLinhas.h"
#include "UPend.h"
#include "UPendMicroempresa.h"
#include "UPendSecoes.h"
#include "Vazio.h"

#include <array>
#include <cmath>

namespace {

const QString TextoBonus = QStringLiteral("Bônus MEE (Art.150/RICMS)");

const char* const CamposQuadroC[] = {"VLAGUA",    "VLENERG",    "VLTELEF",   "VLALUG",    "VLRETIRADA",
                                     "VLTRIBFED", "VLCONTPREV", "VLTRIBMUN", "VLBRUFOLHA"};

// The fields of the payment slots 40 to 47. The names are built once: the checks
// look them up slot by slot for every document.
enum class CampoVenc { Codigo, Data, Valor };
const QString& nome(CampoVenc campo, int slot) {
    static const auto nomes = [] {
        std::array<std::array<QString, 3>, 8> n;
        for (int i = 0; i < 8; ++i)
            for (int c = 0; c < 3; ++c)
                n[size_t(i)][size_t(c)] = QString::fromLatin1(c == 0   ? "CDVENC"
                                                              : c == 1 ? "DTVENC"
                                                                       : "VLVENC") +
                                          QString::number(40 + i);
        return n;
    }();
    return nomes[size_t(slot - 40)][size_t(campo)];
}

} // namespace

bool LidoNoDocumento(const ContextoPend& c, const Dataset& ds) {
    return ds.isActive() && c.Lidos.contains(&ds);
}

void MarcaLidoNoDocumento(ContextoPend& c, const Dataset& ds) {
    if (!c.Lidos.contains(&ds)) c.Lidos.append(&ds);
}

void EsqueceLidoNoDocumento(ContextoPend& c, const Dataset& ds) {
    c.Lidos.removeAll(&ds);
}

Dataset& LidoNaChave(ContextoPend& c, Dataset& ds) {
    if (!LidoNoDocumento(c, ds)) {
        EsqueceLidoNoDocumento(c, ds);
        // The range is replaced, never cancelled first: an open table without a range
        // reads every document's rows.
        ds.setRange({c.Inscricao, c.Referencia}, {c.Inscricao, c.Referencia});
        if (!ds.isActive()) ds.open();
        MarcaLidoNoDocumento(c, ds);
    }
    ds.first();
    return ds;
}

Dataset& LinhasDoDocumento(ContextoPend& c) {
    return LidoNaChave(c, c.F.T_Dia2);
}

void VerificaCustosTotaisLimites(ContextoPend& c) {
    TF_Pend& F = c.F;
    Dataset& d = F.T_Dia;
    double total = 0;
    bool branco = false;
    for (const char* campo : CamposQuadroC) {
        total += d[campo].asFloat();
        branco = branco || d[campo].isNull();
    }
    // To the cent: amounts that cancel out leave a zero, not a binary remainder.
    F.TotalQuadroC = Formatos::arredondaCentavos(total);
    if (branco)
        F.ErroPend({QStringLiteral(". Existem campos no quadro Custos e Despesas em branco, preencha com "),
                    QStringLiteral("  zero os campos sem valor a declarar.")});

    if (!Formatos::iguaisAoCentavo(d["VLTOTICMS"].asFloat(),
                                   d["VLTOT24"].asFloat() + d["VLICMSREC"].asFloat()))
        F.ErroPend(
            {QStringLiteral(". O Campo 51 deve corresponder à soma dos campos 17 e 27").leftJustified(67)});

    const std::pair<const char*, const char*> limites[] = {
        {"VLTOTDEB", "06"}, {"VLSUBTOT11", "14"}, {"VLTOTCRED", "16"}, {"VLTOT24", "27"}};
    for (const auto& [campo, numero] : limites)
        if (!ValidaTamanhoValor(9, -1, d[campo].asFloat()))
            F.ErroPend({QStringLiteral(". O Campo %1 excedeu limite máximo 999.999.999,99")
                            .arg(QLatin1String(numero))
                            .leftJustified(67)});

    if (AnoMesPend(d["DTREF"].asString()) >= QLatin1String("200001"))
        for (int slot = 40; slot <= 47; ++slot)
            if (d[nome(CampoVenc::Codigo, slot)].asString() == QLatin1String("1341"))
                F.ErroPend(
                    {QStringLiteral(". O Código de Tributo 1341 foi extinto a partir de Janeiro/2000")});

    if (!ValidaTamanhoValor(9, -1, d["VLTOTICMS"].asFloat()))
        F.ErroPend({QStringLiteral(". O Campo 51 excedeu limite máximo 999.999.999,99").leftJustified(67)});
}

void VerificaPagamentos(ContextoPend& c) {
    TF_Pend& F = c.F;
    Dataset& d = F.T_Dia;
    const QString referencia = d["DTREF"].asString();
    const QString tipo = d["DIATIPO"].isNull() ? QString() : d["DIATIPO"].asString();
    // Field 43 of an estimate-regime document is filled by the validation itself.
    const bool mee43 = AnoMesPend(referencia) >= QLatin1String("200201") &&
                       (tipo.startsWith(QLatin1Char('1')) || tipo.startsWith(QLatin1Char('2')));

    for (int slot = 40; slot <= 47; ++slot) {
        const bool semValor = d[nome(CampoVenc::Valor, slot)].asFloat() == 0;
        const bool semData = d[nome(CampoVenc::Data, slot)].isNull();
        const bool semCodigo = VazioOuBranco(d[nome(CampoVenc::Codigo, slot)]);
        if (Iguais3(semValor, semData, semCodigo)) continue;
        if (slot == 40 && semValor && mee43) continue;
        F.ErroPend({QStringLiteral(". Preencha os dados do vencimento %1 corretamente").arg(slot + 3)});
    }

    // Field 50 of a late document is the fine: its due date is the validation's own.
    const QString sttipo = d["STTIPO"].isNull() ? QString() : d["STTIPO"].asString();
    const bool noPrazo = sttipo.startsWith(QLatin1Char('0')) || sttipo.startsWith(QLatin1Char('1'));
    for (int slot = 40; slot <= 47; ++slot) {
        if (slot == 47 && !noPrazo) continue;
        F.VerificaVencimento(referencia, d[nome(CampoVenc::Codigo, slot)].asString(), true,
                             d[nome(CampoVenc::Data, slot)].asDate());
    }

    for (int i = 40; i <= 46; ++i) {
        if (VazioOuBranco(d[nome(CampoVenc::Codigo, i)])) continue;
        const QString codigo = d[nome(CampoVenc::Codigo, i)].asString();
        const QDate data = d[nome(CampoVenc::Data, i)].asDate();
        for (int j = i + 1; j <= 47; ++j) {
            if (d[nome(CampoVenc::Codigo, j)].asString() != codigo ||
                d[nome(CampoVenc::Data, j)].asDate() != data)
                continue;
            F.ErroPend({QStringLiteral(". Os campos %1 e %2 estão com a data de vencimento e o codigo")
                            .arg(i + 3)
                            .arg(j + 3),
                        QStringLiteral("  de receita iguais!")});
        }
    }
}

void VerificaTotaisLinhasBonusMEE(ContextoPend& c) {
    TF_Pend& F = c.F;
    Dataset& d = F.T_Dia;
    const QString inscricao = d["CDINSCEST"].asString();
    const QString referencia = d["DTREF"].asString();

    // The lines are brought to the reference's numbering first. Their codes, as read
    // here, tell the conversion what to change; when it wrote anything they are read
    // again, since the rows read before the rewrite are stale.
    Dataset& linhas = F.T_Dia2;
    EsqueceLidoNoDocumento(c, linhas);
    linhas.close();
    linhas.setRange({inscricao, referencia}, {inscricao, referencia});
    linhas.open();
    QStringList codigos;
    codigos.reserve(linhas.recordCount());
    const int campoLinha = linhas.fieldIndex(QStringLiteral("NRLINHA"));
    for (int i = 0; i < linhas.recordCount(); ++i)
        codigos << linhas.valueAt(i, campoLinha).toString();
    if (ConverteLinhasSitdia2(inscricao, referencia, codigos)) {
        linhas.close();
        linhas.open();
    }
    if (inscricao == c.Inscricao && referencia == c.Referencia) MarcaLidoNoDocumento(c, linhas);

    // Each line counts on the side of its code: entries from the first line within
    // the state to the last line from abroad, exits likewise. The numbering of 2004
    // has as many lines abroad as within the state less four, so a split by position
    // would put entries among the exits.
    auto faixa = [&](const QString& sentido) {
        QString inicial, final_, outras, transporte, comunicacao, energia;
        ObtemLinhasCFOP(QStringLiteral("DE"), sentido, referencia, inicial, final_, outras, transporte,
                        comunicacao, energia);
        const int de = inicial.toInt();
        ObtemLinhasCFOP(QStringLiteral("EX"), sentido, referencia, inicial, final_, outras, transporte,
                        comunicacao, energia);
        return std::pair<int, int>(de, final_.toInt());
    };
    const auto [entradaDe, entradaAte] = faixa(QStringLiteral("E"));
    const auto [saidaDe, saidaAte] = faixa(QStringLiteral("S"));
    double contabilEntradas = 0;
    double contabilSaidas = 0;
    F.TotalImpostoEntradas = 0;
    F.TotalImpostoSaidas = 0;
    // The fields follow the current row: they are looked up once, not on every line.
    const Field& linha = linhas["NRLINHA"];
    const Field& contabil = linhas["VLCONTABIL"];
    const Field& imposto = linhas["VLIMPOSTO"];
    for (linhas.first(); !linhas.eof(); linhas.next()) {
        bool numero = false;
        const int codigo = linha.asString().trimmed().toInt(&numero);
        if (!numero) continue;
        if (codigo >= entradaDe && codigo <= entradaAte) {
            contabilEntradas += contabil.asFloat();
            F.TotalImpostoEntradas += imposto.asFloat();
        } else if (codigo >= saidaDe && codigo <= saidaAte) {
            contabilSaidas += contabil.asFloat();
            F.TotalImpostoSaidas += imposto.asFloat();
        }
    }
    F.TotalContabilLinhas = Formatos::arredondaCentavos(contabilEntradas + contabilSaidas);

    // The December bonus of a micro-enterprise from 2004 on.
    if (AnoReferencia(referencia) < QLatin1String("2004") || MesReferencia(referencia) != QLatin1String("12"))
        return;
    if (d["BONUS"].asString() == QLatin1String("B") && d["DSOUTROS10"].asString() != TextoBonus)
        GravaCampoPend(d, QStringLiteral("DSOUTROS10"), TextoBonus);
    // In whole cents: a bonus of exactly 12 % of the estimate is accepted.
    if (d["DSOUTROS10"].asString() == TextoBonus && Formatos::centavos(d["VLOUTROS10"].asFloat()) * 100 >
                                                        Formatos::centavos(d["VLOUTROS04"].asFloat()) * 12)
        F.ErroPend({QStringLiteral(". O Bônus MEE informado no Campo 13 não deve exceder 12%"),
                    QStringLiteral("  da Estimativa MEE.")});
}
