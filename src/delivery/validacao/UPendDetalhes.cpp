// The per-municipality detail checks of the Regime Normal validation: energy,
// transport and communication exits spread over the home state's municipalities must
// add up to their summary lines, and the value-added sheet must match exits less
// entries and not be used together with those three details.
#include "UPendSecoes.h"

#include "Banco.h"
#include "Dataset.h"
#include "FechaAoFim.h"
#include "Formatos.h"
#include "UComandLinhas.h"
#include "UDMDia.h"
#include "UGlobal.h"
#include "UPend.h"

#include <array>
#include <cstddef>

namespace {

void abreNoDocumento(Dataset& ds, const ContextoPend& c) {
    ds.close();
    ds.setRange({c.Inscricao, c.Referencia}, {c.Inscricao, c.Referencia});
    ds.open();
    ds.first();
}

double somaLinhas(const Dataset& ds, const char* campo) {
    const QString nome = QString::fromLatin1(campo);
    double total = 0;
    for (int i = 0; i < ds.recordCount(); ++i)
        total += ds.valueAt(i, nome).toDouble();
    return total;
}

// The sums of the fields given over the document's rows of a detail table, which is
// open only while they are read.
template <std::size_t N>
std::array<double, N> somaDetalhe(const ContextoPend& c, Dataset& detalhe, const char* const (&campos)[N]) {
    const FechaAoFim fecha(detalhe);
    abreNoDocumento(detalhe, c);
    std::array<double, N> somas{};
    for (std::size_t i = 0; i < N; ++i)
        somas[i] = somaLinhas(detalhe, campos[i]);
    return somas;
}

// A service's detail that does not add up to its lines.
void faltaDetalhe(ContextoPend& c, const QString& servico) {
    c.F.ErroPend({QStringLiteral(". Informe o detalhamento de %1. ").arg(servico),
                  QStringLiteral("  O campo Diferença deve estar zerado. ")});
}

enum class Servico { Energia, Transporte, Comunicacao };

// Whether one scope's exit line of the service holds a value (zero counts). A line
// the document lacks is not filled; no other line stands in for it.
bool Preenchida(Dataset& linhas, const QString& Referencia, Servico servico) {
    for (const char* ambito : {"DE", "FO", "EX"}) {
        QString ini, fim, outras, transp, comunic, energia;
        ObtemLinhasCFOP(QString::fromLatin1(ambito), QStringLiteral("S"), Referencia, ini, fim, outras,
                        transp, comunic, energia);
        const QString codigo = servico == Servico::Energia      ? energia
                               : servico == Servico::Transporte ? transp
                                                                : comunic;
        if (codigo.isEmpty()) continue;
        if (linhas.locate(QStringLiteral("NRLINHA"), {codigo}) &&
            !linhas[QStringLiteral("VLCONTABIL")].isNull())
            return true;
    }
    return false;
}

} // namespace

void VerificaDetalheEnergia(ContextoPend& c) {
    // The validated taxpayer's own activity: in a delivery of several taxpayers the
    // letter the editor last set belongs to another one.
    const QVariant atividade =
        valorUnico(QStringLiteral("SELECT CDATV FROM SITCONTR WHERE NRINSCEST = ?"), {c.Inscricao});
    if (AtividadeDoCodigo(atividade) != QLatin1String("E")) return;

    Dataset& linhas = LinhasDoDocumento(c);
    if (!Preenchida(linhas, c.Referencia, Servico::Energia)) return;

    const auto [geracao, distribuicao] =
        somaDetalhe(c, *c.DM.t_EnergiaMunicipiosOV, {"VLGERACAO", "VLDISTRIB"});
    c.F.DetalheEnergiaInformado = geracao > 0 || distribuicao > 0;
    if (!Formatos::iguaisAoCentavo(c.DM.CalculaDiferencaEnergia(), geracao + distribuicao))
        faltaDetalhe(c, QStringLiteral("Energia Elétrica"));
}

void VerificaDetalheTransporte(ContextoPend& c) {
    Dataset& linhas = LinhasDoDocumento(c);
    if (!Preenchida(linhas, c.Referencia, Servico::Transporte)) return;

    const auto [servicos] = somaDetalhe(c, *c.DM.t_TranspMunicipiosOV, {"VLSERVICOS"});
    c.F.DetalheTransporteInformado = servicos > 0;
    // The lines of 2004 on, whatever the reference: older documents have none.
    const double total =
        SomaLinhas(linhas, {QStringLiteral("5350"), QStringLiteral("6350"), QStringLiteral("7350")});
    if (!Formatos::iguaisAoCentavo(servicos, total)) faltaDetalhe(c, QStringLiteral("Transportes"));
}

void VerificaDetalheComunicacao(ContextoPend& c) {
    Dataset& linhas = LinhasDoDocumento(c);
    if (!Preenchida(linhas, c.Referencia, Servico::Comunicacao)) return;

    const auto [servicos, mercadorias] =
        somaDetalhe(c, *c.DM.t_ComunicMunicipiosOV, {"VLSERVICOS", "VLMERCADORIAS"});
    c.F.DetalheComunicacaoInformado = servicos > 0 || mercadorias > 0;
    // The goods take no part in the comparison.
    const double total =
        SomaLinhas(linhas, {QStringLiteral("5300"), QStringLiteral("6300"), QStringLiteral("7300")});
    if (!Formatos::iguaisAoCentavo(total, servicos)) faltaDetalhe(c, QStringLiteral("Comunicações"));
}

void VerificaValorAdicionado(ContextoPend& c) {
    const QString marcado =
        valorUnico(QStringLiteral("SELECT STVLADICIO FROM INFESP WHERE NRINSCEST = ? AND DTREF = ?"),
                   {c.Inscricao, c.Referencia})
            .toString();
    if (marcado != QLatin1String("S")) return;

    if (c.F.DetalheEnergiaInformado || c.F.DetalheComunicacaoInformado || c.F.DetalheTransporteInformado)
        c.F.ErroPend({QStringLiteral(". Não informe 'Valor Adicionado por municipio' em caso de "),
                      QStringLiteral("  Detalhamento de Energia Elétrica, Transportes ou Comunicações!"),
                      QStringLiteral("  Redundância de Dados! Desmarque esta opção na pasta de seleções! ")});

    // The document's lines stay open and ranged on it for the checks after this one.
    Dataset& linhas = LinhasDoDocumento(c);

    const auto [valor] = somaDetalhe(c, *c.DM.t_VlAdicioMunicipiosOV, {"VLMERCADORIAS"});
    const double entradas = SomaValorAdicionadoLinhas(linhas, QStringLiteral("E"), c.Referencia);
    const double saidas = SomaValorAdicionadoLinhas(linhas, QStringLiteral("S"), c.Referencia);
    if (!Formatos::iguaisAoCentavo(valor, saidas - entradas))
        c.F.ErroPend({QStringLiteral(". A declaração só pode ser concluída se o campo diferença "),
                      QStringLiteral("  da ficha 'Valor Adicionado por Município' estiver zerado.")});
}
