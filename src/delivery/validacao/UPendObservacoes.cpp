// The observations of the validation on the document as a whole: the quadro C
// reminder, the micro-enterprise notes, late filing, GI/ICMS against the previous
// year, the deadline against the presentation kind, fields 17 and 18, unusual due
// dates and the lines' tax totals against fields 01 and 07.
#include "Configuracao.h"
#include "Dataset.h"
#include "Formatos.h"
#include "Relogio.h"
#include "UPend.h"
#include "UPendMicroempresa.h"
#include "UPendSecoes.h"
#include "Vazio.h"

#include <QSettings>

// A sample address: the state's online service for fine payments is configured in
// kova.ini (key Multas of section Parametros), which the program never writes.
const QString EnderecoMultasPadrao = QStringLiteral("http://www.exemplo.sefaz.ov.gov.br/multas");

QString EnderecoMultas() {
    QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
    const QString valor = ini.value(QStringLiteral("Parametros/Multas")).toString().trimmed();
    return valor.isEmpty() ? EnderecoMultasPadrao : valor;
}

namespace {

// Up to this day a late document is told how its fine is paid; afterwards only a
// late rectifying one is told when it starts to pay.
const QDate FimRegraDias(2017, 8, 31);

QString primeiroCaractere(const Field& f) {
    return f.isNull() ? QString() : f.asString().left(1);
}

} // namespace

void LembraQuadroC(ContextoPend& c) {
    TF_Pend& F = c.F;
    if (!(F.TotalContabilLinhas > 0 && F.TotalQuadroC <= 0)) return;
    F.ObservacaoPend(
        {QStringLiteral(". Os valores do Quadro C são de preenchimento obrigatório."),
         QStringLiteral("  O preenchimento do KOVA contendo dados divergentes dos").leftJustified(58),
         QStringLiteral("  respectivos documentos fiscais de origem sujeita o").leftJustified(58),
         QStringLiteral("  contribuinte à multa de 5% (cinco por cento)do valor das"),
         QStringLiteral("  operações ou prestações contidas nos respectivos documentos"),
         QStringLiteral("  fiscais, nunca inferior a 500 (quinhentos) ou superior a"),
         QStringLiteral("  5000 (cinco mil) VRTEs, na forma da legislação em vigor.")});
}

void VerificaObservacoesDocumento(ContextoPend& c) {
    TF_Pend& F = c.F;
    Dataset& d = F.T_Dia;
    const QString inscricao = d["CDINSCEST"].asString();
    const QString referencia = d["DTREF"].asString();
    const QString ano = AnoReferencia(referencia);
    const QDate hoje = Relogio::hoje();

    if (!d["DIATIPO"].isNull() && d["DIATIPO"].asInteger() == 2 && ano >= QLatin1String("2004")) {
        F.ObservacaoPend(
            {QStringLiteral(". Para fins de enquadramento, o valor global das saídas a ser"),
             QStringLiteral("  informado deverá ser o faturamento do conjunto dos estabelecimentos"),
             QStringLiteral("  conforme §4º do art. 159 da Lei 7684.")});
        F.ObservacaoPend({QStringLiteral(". No caso específico do §4º do art. 159 da Lei 7684, o valor das"),
                          QStringLiteral("  transferências do estabelecimento industrial para filial ou"),
                          QStringLiteral("  depósito fechado não será computado para efeito de apuração da"),
                          QStringLiteral("  receita bruta do estabelecimento industrial.")});
    }

    const QString forma = primeiroCaractere(d["STTIPO"]);
    const bool atrasado = forma == QLatin1String("2") || forma == QLatin1String("3");
    if (atrasado && hoje <= FimRegraDias) {
        F.ObservacaoPend(
            {QStringLiteral(". Nos casos de apresentação de KOVA (Orig. ou Retif.) em "),
             QStringLiteral("  atraso, este aplicativo preencherá no Quadro 'Discriminação do ICMS"),
             QStringLiteral("  a recolher' o valor da multa respectiva, que deverá ser recolhida"),
             QStringLiteral("  até o dia em que a declaração for entregue efetivamente."),
             QStringLiteral(". Acesse o site %1, clique em multas punitivas ").arg(EnderecoMultas()),
             QStringLiteral("  e selecione a opção correspondente ao atraso na entrega.")});
    } else if (forma == QLatin1String("3")) {
        F.ObservacaoPend({QStringLiteral(". Nos casos de apresentação de KOVA Retificadora em "),
                          QStringLiteral("  atraso, não existe multa até 40 dias após o vencimento."),
                          QStringLiteral("  Depois desta data a multa passa a ser de 50 VRTES.")});
    }

    // In April the GI/ICMS must agree with the previous year's interstate lines.
    if (MesReferencia(referencia) == QLatin1String("04")) {
        // The previous year's interstate lines of its own numbering, as the April
        // obligation reads them.
        auto compara = [&](const char* tipo, bool somaAsDuas) {
            if (!F.AbreValoresGiSt(inscricao, referencia, QString::fromLatin1(tipo))) return false;
            double gi = ValorOuZero(F.q_valorGiSt, QStringLiteral("SOMA_VLCONTABIL"));
            if (somaAsDuas) gi += ValorOuZero(F.q_valorGiSt, QStringLiteral("SOMA_VLCONTABIL2"));
            return gi < ValorOuZero(F.q_GiSt_ValorAnterior, QStringLiteral("valor"));
        };
        if (compara("E", false))
            F.ObservacaoPend({QStringLiteral(". Favor preencher corretamente à GI ICMS de entrada "),
                              QStringLiteral(". valores não estão consistentes com as informações "),
                              QStringLiteral("  prestadas nos KOVAs do ano anterior. ")});
        if (compara("S", true))
            F.ObservacaoPend({QStringLiteral(". Favor preencher corretamente à GI ICMS de saída "),
                              QStringLiteral(". valores não estão consistentes com as informações "),
                              QStringLiteral("  prestadas nos KOVAs do ano anterior. ")});
    }

    // An on-time kind on a document past its deadline.
    Dataset& limite = F.q_limite;
    limite.close();
    limite.setParam(QStringLiteral("ref"), AnoMesPend(c.Referencia));
    limite.open();
    const bool noPrazo = forma == QLatin1String("0") || forma == QLatin1String("1");
    if (!limite.isEmpty() && !limite["DTENTREGA"].isNull() && hoje > limite["DTENTREGA"].asDate() && noPrazo)
        F.ObservacaoPend(
            {QStringLiteral(". Esta declaração não está mais dentro do prazo normal de apresentação."),
             QStringLiteral("  A forma de apresentação deverá ser \"FORA DO PRAZO\". ")});
    limite.close();

    // The differences are taken to the cent: debits equal to credits leave no excess.
    const qint64 debitos = Formatos::centavos(d["VLTOTDEB"].asFloat());
    const qint64 creditos = Formatos::centavos(d["VLTOTCRED"].asFloat());
    const double d1 = Formatos::deCentavos(debitos - creditos);
    if (!(d1 > 0 ? Formatos::iguaisAoCentavo(d1, d["VLICMSREC"].asFloat())
                 : Formatos::iguaisAoCentavo(d["VLICMSREC"].asFloat(), 0)))
        F.ObservacaoPend({QStringLiteral(". O campo 17 deve corresponder à diferença  "),
                          QStringLiteral("  entre o campo 6 e o campo 16 ")});
    const double d2 = Formatos::deCentavos(creditos - debitos);
    if (!(d2 > 0 ? Formatos::iguaisAoCentavo(d2, d["VLMESSEG"].asFloat())
                 : Formatos::iguaisAoCentavo(d["VLMESSEG"].asFloat(), 0)))
        F.ObservacaoPend({QStringLiteral(". O campo 18 deve corresponder à diferença  "),
                          QStringLiteral("  entre o campo 16 e o campo 6 ")});

    for (int slot = 40; slot <= 47; ++slot) {
        if (slot == 47 && !noPrazo) continue;
        F.VerificaVencimento(referencia, d[QStringLiteral("CDVENC%1").arg(slot)].asString(), false,
                             d[QStringLiteral("DTVENC%1").arg(slot)].asDate());
    }

    if (!Formatos::iguaisAoCentavo(F.TotalImpostoSaidas, d["VLDEBPER"].asFloat()))
        F.ObservacaoPend({QStringLiteral(". O campo Total de Saídas (imposto) deve "),
                          QStringLiteral("  corresponder ao informado no Campo 01. A diferença "),
                          QStringLiteral("  deverá estar demonstrada no quadro \"B\"")});
    if (!Formatos::iguaisAoCentavo(F.TotalImpostoEntradas, d["VLCREDPER"].asFloat()))
        F.ObservacaoPend({QStringLiteral(". O campo Total de Entradas (imposto) deve"),
                          QStringLiteral("  corresponder ao informado no campo 07.")});
}
