#include "UDMDia.h"

#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "PendingEdits.h"

#include <cmath>

TDMDia* DMDia = nullptr;

namespace {

const QString FormatoExibicao = QStringLiteral("#,##0.00");
const QString FormatoEdicao = QStringLiteral("0.00");

// Restores the tags of a list of datasets however the work ends.
class TagsDeVolta {
public:
    explicit TagsDeVolta(QList<Dataset*> lista) : m_lista(std::move(lista)) {}
    ~TagsDeVolta() {
        for (Dataset* ds : m_lista)
            ds->tag = 0;
    }
    TagsDeVolta(const TagsDeVolta&) = delete;
    TagsDeVolta& operator=(const TagsDeVolta&) = delete;

private:
    QList<Dataset*> m_lista;
};

const char* const CamposMonetariosCredito[] = {"VLTRANSANT", "VLRECTRANS", "VLSAIEXT",
                                               "VLPRESTEXP", "VLOUTCREDG", "VLREINCORP"};

} // namespace

TDMDia::TDMDia(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DMDia"));
    t_CredAcumulado = tabela("t_CredAcumulado", "DMCAS", "NRINSCEST;DTREF");
    t_EstadosIcmsE = tabela("t_EstadosIcmsE", "GIICMS", "NRINSCEST;DTREF;SGLOCAL;TIPO");
    t_EstadosIcmsS = tabela("t_EstadosIcmsS", "GIICMS", "NRINSCEST;DTREF;SGLOCAL;TIPO");
    t_MudancaMunicipio = tabela("t_MudancaMunicipio", "DETMUDANCA", "NRINSCEST;DTREF;CDCFOP_I");
    t_VlAdicioMunicipiosOV = tabela("t_VlAdicioMunicipiosOV", "DETVLADICIONADO", "NRINSCEST;DTREF;CDMUNICIP");
    t_TranspMunicipiosOV = tabela("t_TranspMunicipiosOV", "DETTRANSP", "NRINSCEST;DTREF;CDMUNICIP");
    t_EnergiaMunicipiosOV = tabela("t_EnergiaMunicipiosOV", "DETENERGIA", "NRINSCEST;DTREF;CDMUNICIP");
    t_ComunicMunicipiosOV = tabela("t_ComunicMunicipiosOV", "DETCOMUNIC", "NRINSCEST;DTREF;CDMUNICIP");
    t_DecCafe = tabela("t_DecCafe", "DECCAFE", "NRINSCEST;AAMMREF");
    t_MovCAFE = tabela("t_MovCAFE", "MOVCAFE", nullptr);
    t_CredRecebido = tabela("t_CredRecebido", "DMCASRCB", "NRINSCEST;DTREF;NRORDEM");
    t_CredTransferido = tabela("t_CredTransferido", "DMCASTRN", "NRINSCEST;DTREF;NRORDEM");
    t_CredUtilizado = tabela("t_CredUtilizado", "DMCASUTL", "NRINSCEST;DTREF;NRORDEM");
    t_Estoque = tabela("t_Estoque", "ESTOQUE", nullptr);
    t_EntradasSaidas = tabela("t_EntradasSaidas", "SITDIA2", "CDINSCEST;DTREF;NRLINHA");

    q_defscfop = new Dataset(this);
    q_defscfop->setObjectName(QStringLiteral("q_defscfop"));
    q_defscfop->setSql(QStringLiteral(
        "SELECT IDSITDIA2, CDCFOP_I FROM DEFSCFOP WHERE TPCFOP = '1' AND DTINICIAL <= :datai "
        "AND (DTFINAL >= :dataf OR DTFINAL IS NULL) "
        "AND substr(CDCFOP_A, 1, 1) IN (:cd1, :cd2, :cd3, :cd5, :cd6, :cd7) ORDER BY CDCFOP_I"));
    q_defscfop->addField(FieldDef(QStringLiteral("IDSITDIA2"), ColumnType::Text, 4));
    q_defscfop->addField(FieldDef(QStringLiteral("CDCFOP_I"), ColumnType::Integer));

    // One rule for every amount of the accumulated credit, statement and items.
    auto monetario = [this](Dataset& ds, const char* nome) {
        FieldDef& d = ds.field(QString::fromLatin1(nome)).def();
        d.onValidate = [this](Field& f) { t_CredTransferidoVLTRANSFValidate(f); };
        d.onSetText = [this](Field& f, const QString& texto) { t_CredTransferidoVLTRANSFSetText(f, texto); };
    };
    for (const char* nome : CamposMonetariosCredito)
        monetario(*t_CredAcumulado, nome);
    monetario(*t_CredTransferido, "VLTRANSF");
    monetario(*t_CredRecebido, "VLRECEBIDO");
    monetario(*t_CredUtilizado, "VLUTILIZ");

    preparaCafe();
    preparaMudancaGiIcms();
    preparaCredito();
    preparaDetalhes();
}

TDMDia::~TDMDia() {
    if (DMDia == this) DMDia = nullptr;
}

Dataset* TDMDia::tabela(const char* nome, const char* tabela, const char* indice) {
    auto* ds = new Dataset(this);
    ds->setObjectName(QString::fromLatin1(nome));
    ds->setTableName(QString::fromLatin1(tabela));
    if (indice) ds->setIndexFieldNames(QString::fromLatin1(indice));
    preparaValores(*ds);
    return ds;
}

// Values (the VL columns) show with thousands separators and are typed with two
// decimals, as everywhere in the editor.
void TDMDia::preparaValores(Dataset& ds) {
    for (int i = 0; i < ds.fieldCount(); ++i) {
        Field& f = ds.field(i);
        if (f.type() != ColumnType::Amount || !f.name().startsWith(QLatin1String("VL"))) continue;
        f.setDisplayFormat(FormatoExibicao);
        f.setEditFormat(FormatoEdicao);
    }
}

QList<Dataset*> TDMDia::DetalhesOrdemFechamento() const {
    return {t_CredAcumulado,
            t_EstadosIcmsE,
            t_EstadosIcmsS,
            t_MudancaMunicipio,
            t_VlAdicioMunicipiosOV,
            t_TranspMunicipiosOV,
            t_EnergiaMunicipiosOV,
            t_ComunicMunicipiosOV,
            t_DecCafe,
            t_MovCAFE,
            t_CredRecebido,
            t_CredTransferido,
            t_CredUtilizado,
            t_Estoque};
}

QList<Dataset*> TDMDia::DetalhesOrdemGravacao() const {
    // The closing order, but the GI/ICMS exits come last: their page posts the
    // entries' grid first.
    QList<Dataset*> lista = DetalhesOrdemFechamento();
    lista.removeOne(t_EstadosIcmsS);
    lista.append(t_EstadosIcmsS);
    return lista;
}

void TDMDia::marca(const QList<Dataset*>& lista, int tag) {
    for (Dataset* ds : lista)
        ds->tag = tag;
}

void TDMDia::GravaAlteracoesDetalhes() {
    const QList<Dataset*> lista = DetalhesOrdemGravacao();
    TagsDeVolta volta(lista);
    marca(lista, 2);
    for (Dataset* ds : lista) {
        if (!ds->isActive() || !ds->isEditing()) continue;
        // A cell still being typed holds the row's first value: written first, the
        // row counts as typed in and is posted (or refused and kept) instead of being
        // dropped with what the user typed.
        if (!PendingEdits::flush(*ds)) throw Abortar();
        // A new row the user opened but never typed in is dropped, as a grid drops
        // it when left: posting it would stop the closing on its empty fields.
        if (ds->state() == Dataset::State::Insert && !ds->modified())
            ds->cancel();
        else
            ds->post();
    }
}

void TDMDia::FechaDetalhes() {
    const QList<Dataset*> lista = DetalhesOrdemFechamento();
    TagsDeVolta volta(lista);
    comCodigo(QStringLiteral("[DMDIA-ERR048]"), [&] {
        marca(lista, 2);
        for (Dataset* ds : lista)
            ds->close();
    });
}

namespace {
const double LimiteValor = 10000000000.0;

void validaValor(double valor) {
    if (valor < 0) throw ErroRegra(QStringLiteral("Os campos não podem ter valores negativos!"));
    if (valor >= LimiteValor)
        throw ErroRegra(QStringLiteral("O valor digitado não pode exceder 9.999.999.999,99!"));
}

// The money rule's own frame: its failures carry its code; anything that is not a
// rule's message reads as the limit it guards.
template <typename F> void comCodigoValor(F&& fn) {
    const QString codigo = QStringLiteral("[DMDIA-ERR049]");
    try {
        fn();
    } catch (const Abortar&) {
        throw;
    } catch (const ErroRegra& e) {
        throw ErroRegra(codigo + QStringLiteral("\r") + e.mensagem());
    } catch (const std::exception&) {
        throw ErroRegra(codigo + QStringLiteral("\r") +
                        QStringLiteral("O valor digitado não pode exceder 999999999,99!"));
    }
}
} // namespace

void TDMDia::t_CredTransferidoVLTRANSFValidate(Field& Sender) {
    if (Sender.isNull()) return;
    comCodigoValor([&] { validaValor(Sender.asFloat()); });
}

void TDMDia::t_CredTransferidoVLTRANSFSetText(Field& Sender, const QString& Text) {
    QVariant valor;
    comCodigoValor([&] {
        valor = Sender.parseText(Text);
        if (!valor.isValid()) return;
        validaValor(valor.toDouble());
        const QString t = Text.trimmed();
        const qsizetype virgula = t.indexOf(QLatin1Char(','));
        if (virgula >= 0 && t.size() - virgula - 1 > 2)
            throw ErroRegra(QStringLiteral("O número pode ter no máximo duas casas decimais!"));
    });
    Sender.setValue(valor);
}
