// Details per municipality: the in-memory sets the four detail pages show, their
// read and total statements, the write of a typed value and the energy amount.
#include "UDMDia.h"

#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "Formatos.h"
#include "UComandLinhas.h"
#include "UDia.h"

#include <QCollator>
#include <QHash>
#include <QLocale>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

const QString FormatoExibicao = QStringLiteral("#,##0.00");
const QString FormatoEdicao = QStringLiteral("0.00");
const QString FalhaGravacao = QStringLiteral("Não foi possível atualizar o valor.");

// A section: its set, table, value fields with their captions, and total columns.
struct Secao {
    // The object name doubles as the search key: secaoDe compares it with a dataset's objectName,
    // so the name preparaDetalhes gives the set must stay the one written here.
    const char* conjunto;
    const char* consulta;
    const char* total;
    const char* tabela;
    std::vector<std::pair<const char*, const char*>> valores; // field, caption
    // Runs parallel to valores: entry i names the sum of value field i, and preparaDetalhes reads
    // both with the same i, so this list must be at least as long as valores.
    std::vector<const char*> totais;                          // result columns, in field order
};

// Built on the first call and kept until the program ends, so references into it stay valid. The
// order counts: preparaDetalhes pairs entry i with row i of its table of member pointers, so a
// section added, removed or moved here has to be changed there too.
const std::vector<Secao>& Secoes() {
    static const std::vector<Secao> s{
        {"cds_EnergiaEletrica",
         "q_EnergiaEletrica",
         "q_TotEnergiaEletrica",
         "DETENERGIA",
         {{"VLGERACAO", "Geração"}, {"VLDISTRIB", "Distribuição"}},
         {"TOTAL_GERACAO", "TOTAL_DISTRIB"}},
        {"cds_Transportes",
         "q_Transportes",
         "q_TotTransporte",
         "DETTRANSP",
         {{"VLSERVICOS", "Serviços"}},
         {"TOTAL"}},
        {"cds_Comunic", "q_Comunic", "q_TotComunic", "DETCOMUNIC", {{"VLSERVICOS", "Serviços"}}, {"TOTAL"}},
        {"cds_VlAdicionado",
         "q_VlAdicionado",
         "q_TotVlAdicionado",
         "DETVLADICIONADO",
         {{"VLMERCADORIAS", "Mercadorias"}},
         {"TOTAL_MERCADORIAS"}},
    };
    return s;
}

const Secao& secaoDe(const Dataset& cds) {
    for (const Secao& s : Secoes())
        if (cds.objectName() == QLatin1String(s.conjunto)) return s;
    throw ErroInterno(
        QStringLiteral("%1 não é o conjunto de um detalhamento por município.").arg(cds.objectName()));
}

// Typed text of a value cell: empty is empty; pt-BR numbers, with or without
// thousands separators; anything else is no value.
QVariant leValorDigitado(const QString& texto) {
    if (texto.trimmed().isEmpty()) return QVariant();
    const std::optional<double> v = Formatos::leValorDigitado(texto);
    // gravaValorDetalhe parses before it touches the field, so a text refused here leaves both the
    // cell and the table as they were.
    if (!v) throw ErroRegra(QStringLiteral("Valor inválido."));
    return *v;
}

// Puts a set's tag back to 0 however its filling ends.
class TagZeroAoFim {
public:
    explicit TagZeroAoFim(Dataset& ds) : m_ds(ds) {}
    ~TagZeroAoFim() { m_ds.tag = 0; }
    // A copy would put the tag back to 0 when it died, while the filling guarded by the first
    // object was still running.
    TagZeroAoFim(const TagZeroAoFim&) = delete;
    TagZeroAoFim& operator=(const TagZeroAoFim&) = delete;

private:
    Dataset& m_ds;
};

// Where a set of summary lines holds each line's code and its book value.
std::pair<int, int> colunasLinhaValor(const Dataset& Linhas) {
    const int nLinha = Linhas.fieldIndex(QStringLiteral("NRLINHA"));
    const int nValor = Linhas.fieldIndex(QStringLiteral("VLCONTABIL"));
    if (nLinha < 0 || nValor < 0)
        throw ErroInterno(QStringLiteral("%1 não tem NRLINHA e VLCONTABIL.").arg(Linhas.objectName()));
    return {nLinha, nValor};
}

} // namespace

// Builds the municipality query and, for each section, the in-memory set, its read query and its
// totals query, all children of this module. The four t_...MunicipiosOV tables must exist already,
// since hooks are put on them at the end.
void TDMDia::preparaDetalhes() {
    q_Municipios = new Dataset(this);
    q_Municipios->setObjectName(QStringLiteral("q_Municipios"));
    q_Municipios->setSql(
        QStringLiteral("SELECT NMMUNICIP, CDMUNICIP FROM MUNICIP WHERE CDUF = 'OV' ORDER BY NMMUNICIP"));
    q_Municipios->addField(FieldDef(QStringLiteral("NMMUNICIP"), ColumnType::Text, 50));
    q_Municipios->addField(FieldDef(QStringLiteral("CDMUNICIP"), ColumnType::Text, 5));

    std::vector<Dataset*> conjuntos, consultas, totais;
    for (const Secao& s : Secoes()) {
        const QString tabela = QString::fromLatin1(s.tabela);
        QStringList colunas;
        for (const auto& [campo, legenda] : s.valores)
            colunas << QStringLiteral("d.") + QString::fromLatin1(campo);
        // The section's rows of the document in the state's municipalities.
        const auto doEstado = [&tabela](const QString& selecao) {
            // %1 is the select list and %2 the table, so the read and the totals cover the same
            // rows. The two rtv_ parameters stay open here; PreencheDetalhe binds them on the read
            // query.
            return QStringLiteral(
                       "SELECT %1 FROM %2 d JOIN MUNICIP m ON m.CDMUNICIP = d.CDMUNICIP "
                       "WHERE d.NRINSCEST = :rtv_NRINSCEST AND d.DTREF = :rtv_DTREF AND m.CDUF = 'OV'")
                .arg(selecao, tabela);
        };

        auto* cds = new Dataset(this);
        cds->setObjectName(QString::fromLatin1(s.conjunto));
        cds->setMemory();
        FieldDef cod(QStringLiteral("CDMUNICIP"), ColumnType::Text, 5);
        // Hidden, yet the row needs it: gravaValorDetalhe takes the municipality part of the
        // stored key from here.
        cod.visible = false;
        cds->addField(cod);
        FieldDef nome(QStringLiteral("NMMUNICIP"), ColumnType::Text, 50);
        nome.label = QStringLiteral("Município");
        nome.readOnly = true;
        cds->addField(nome);
        for (const auto& [campo, legenda] : s.valores) {
            FieldDef v(QString::fromLatin1(campo), ColumnType::Amount);
            v.label = QString::fromUtf8(legenda);
            v.displayFormat = FormatoExibicao;
            v.editFormat = FormatoEdicao;
            cds->addField(v);
        }
        // The handler is named after the electricity set but guards all four: a row is let in when
        // the tag is not 0, as PreencheDetalhe sets it.
        cds->beforeInsert = [this](Dataset& ds) { cds_EnergiaEletricaBeforeInsert(ds); };
        conjuntos.push_back(cds);

        auto* q = new Dataset(this);
        q->setObjectName(QString::fromLatin1(s.consulta));
        q->setSql(doEstado(QStringLiteral("d.CDMUNICIP, ") + colunas.join(QStringLiteral(", "))));
        q->addField(FieldDef(QStringLiteral("CDMUNICIP"), ColumnType::Text, 5));
        for (const auto& [campo, legenda] : s.valores)
            q->addField(FieldDef(QString::fromLatin1(campo), ColumnType::Amount));
        consultas.push_back(q);

        // For electricity this joins to "SUM(d.VLGERACAO) AS TOTAL_GERACAO, SUM(d.VLDISTRIB) AS
        // TOTAL_DISTRIB". With no matching row SQL still returns one row, holding nulls.
        QStringList somas;
        for (size_t i = 0; i < s.valores.size(); ++i)
            somas << QStringLiteral("SUM(d.%1) AS %2")
                         .arg(QString::fromLatin1(s.valores[i].first), QString::fromLatin1(s.totais[i]));
        auto* t = new Dataset(this);
        t->setObjectName(QString::fromLatin1(s.total));
        t->setSql(doEstado(somas.join(QStringLiteral(", "))));
        for (const char* total : s.totais)
            t->addField(FieldDef(QString::fromLatin1(total), ColumnType::Amount));
        totais.push_back(t);
    }
    // Each section's set, query and totals, in the order of Secoes().
    const std::array<std::array<Dataset**, 3>, 4> destinos{{
        {&cds_EnergiaEletrica, &q_EnergiaEletrica, &q_TotEnergiaEletrica},
        {&cds_Transportes, &q_Transportes, &q_TotTransporte},
        {&cds_Comunic, &q_Comunic, &q_TotComunic},
        {&cds_VlAdicionado, &q_VlAdicionado, &q_TotVlAdicionado},
    }};
    for (size_t i = 0; i < destinos.size(); ++i) {
        *destinos[i][0] = conjuntos[i];
        *destinos[i][1] = consultas[i];
        *destinos[i][2] = totais[i];
    }

    for (const char* campo : {"VLGERACAO", "VLDISTRIB"}) {
        FieldDef& d = cds_EnergiaEletrica->field(QString::fromLatin1(campo)).def();
        d.onSetText = [this](Field& f, const QString& t) { cds_EnergiaEletricaVLGERACAOSetText(f, t); };
        d.onGetText = [this](Field& f, QString& t, bool exibe) {
            cds_EnergiaEletricaVLGERACAOGetText(f, t, exibe);
        };
    }
    cds_Transportes->field(QStringLiteral("VLSERVICOS")).def().onSetText =
        [this](Field& f, const QString& t) { cds_TransportesVLSERVICOSSetText(f, t); };
    cds_Comunic->field(QStringLiteral("VLSERVICOS")).def().onSetText = [this](Field& f, const QString& t) {
        cds_ComunicVLSERVICOSSetText(f, t);
    };
    cds_VlAdicionado->field(QStringLiteral("VLMERCADORIAS")).def().onSetText =
        [this](Field& f, const QString& t) { cds_VlAdicionadoVLMERCADORIASSetText(f, t); };

    // The plain table views of the four tables take the module's money rule on
    // their values.
    for (Dataset* t :
         {t_EnergiaMunicipiosOV, t_TranspMunicipiosOV, t_ComunicMunicipiosOV, t_VlAdicioMunicipiosOV})
        for (int i = 0; i < t->fieldCount(); ++i)
            if (t->field(i).name().startsWith(QLatin1String("VL")))
                t->field(i).def().onValidate = [this](Field& f) { t_CredTransferidoVLTRANSFValidate(f); };
    t_EnergiaMunicipiosOV->afterInsert = [this](Dataset& ds) { t_EnergiaMunicipiosOVAfterInsert(ds); };
    t_EnergiaMunicipiosOV->afterPost = [this](Dataset& ds) { t_EnergiaMunicipiosOVAfterPost(ds); };
}

// Finds the query by object name among this module's direct children, so preparaDetalhes must have
// run first.
Dataset& TDMDia::ConsultaDetalhe(const Dataset& cds) const {
    return *findChild<Dataset*>(QString::fromLatin1(secaoDe(cds).consulta), Qt::FindDirectChildrenOnly);
}

QStringList TDMDia::CamposDetalhe(const Dataset& cds) const {
    QStringList r;
    for (const auto& [campo, legenda] : secaoDe(cds).valores)
        r << QString::fromLatin1(campo);
    return r;
}

// Rebuilds the set for one document: each municipality q_Municipios lists gets a row, and the
// stored values are laid over the rows that have some. A municipality without a stored row keeps
// its value fields unset, so it differs from one stored with 0.
void TDMDia::PreencheDetalhe(Dataset& cds, const QString& Inscricao, const QString& Referencia) {
    const QStringList campos = CamposDetalhe(cds);
    Dataset& q = ConsultaDetalhe(cds);
    cds.close();
    cds.createDataSet();
    q.close();
    q.setParam(QStringLiteral("rtv_NRINSCEST"), Inscricao);
    q.setParam(QStringLiteral("rtv_DTREF"), Referencia);
    q.open();
    // The stored values by municipality code (codes compared without case).
    QHash<QString, int> linhaDe;
    // Trimmed and upper-cased here and again at the lookup below, so padding or case cannot
    // separate a code from its municipality. If a code comes twice, the later row replaces the
    // earlier one in the hash.
    for (int i = 0; i < q.recordCount(); ++i)
        linhaDe.insert(q.valueAt(i, QStringLiteral("CDMUNICIP")).toString().trimmed().toUpper(), i);

    // The guard stands before the tag is raised, so an exception anywhere in the filling still
    // closes the set to insertions. With the tag at 1, beforeInsert lets append through.
    TagZeroAoFim volta(cds);
    cds.tag = 1;
    q_Municipios->close();
    q_Municipios->open();
    struct Municipio {
        QString nome, codigo;
    };
    std::vector<Municipio> municipios;
    municipios.reserve(size_t(q_Municipios->recordCount()));
    for (int i = 0; i < q_Municipios->recordCount(); ++i)
        municipios.push_back({q_Municipios->valueAt(i, QStringLiteral("NMMUNICIP")).toString(),
                              q_Municipios->valueAt(i, QStringLiteral("CDMUNICIP")).toString()});
    q_Municipios->close();
    // Locale comparison puts an accented initial beside its plain letter, so "Água" comes before
    // "Barra" and not after "Z"; the stable sort leaves names that compare equal in the order of
    // the query.
    QCollator ordem{QLocale(QLocale::Portuguese, QLocale::Brazil)};
    std::stable_sort(municipios.begin(), municipios.end(), [&](const Municipio& a, const Municipio& b) {
        return ordem.compare(a.nome, b.nome) < 0;
    });

    {
        const Dataset::BatchGuard lote(cds, 1);
        for (const Municipio& m : municipios) {
            cds.append();
            cds[QStringLiteral("CDMUNICIP")].setValue(m.codigo);
            cds[QStringLiteral("NMMUNICIP")].setValue(m.nome);
            const auto it = linhaDe.constFind(m.codigo.trimmed().toUpper());
            if (it != linhaDe.cend())
                for (const QString& campo : campos)
                    cds[campo].setValue(q.valueAt(*it, campo));
            cds.post();
        }
    }
    q.close();
    cds.first();
}

// Returns exits minus entries of the current document's electricity lines, which can be negative:
// 300 out and 120 in give 180, 120 out and 300 in give -180.
double TDMDia::CalculaDiferencaEnergia() {
    double resultado = 0;
    comCodigo(QStringLiteral("[DMDIA-ERR041]"), [&] {
        const QVariantList documento{NRINSCEST, DTREF};
        const double saidas =
            valorUnico(QStringLiteral("SELECT SUM(VLCONTABIL) AS tot_saida FROM SITDIA2 WHERE CDINSCEST = ? "
                                      "AND DTREF = ? AND NRLINHA IN ('5250', '6250')"),
                       documento)
                .toDouble();
        const double entradas =
            valorUnico(
                QStringLiteral("SELECT SUM(VLCONTABIL) AS tot_entrada FROM SITDIA2 WHERE CDINSCEST = ? "
                               "AND DTREF = ? AND NRLINHA IN ('1200', '1250', '2250', '3250')"),
                documento)
                .toDouble();
        resultado = saidas - entradas;
    });
    return resultado;
}

// Path of a typed value: parse it, put it in the field, write the row to the table, refresh the
// window's totals. The four SetText handlers end here.
void TDMDia::gravaValorDetalhe(Field& Sender, const QString& Text) {
    const QVariant novo = leValorDigitado(Text);
    const QVariant antes = Sender.value();
    // Set before the write because writeBack takes the values from the dataset's row; the previous
    // value is kept in antes for the failure below.
    Sender.setValue(novo);
    Dataset& cds = Sender.dataset();
    // While the set is being filled the values come from the table, so the field changes and
    // nothing is written or totalled.
    if (cds.tag == 1) return;
    const Secao& s = secaoDe(cds);
    try {
        cds.writeBack(QString::fromLatin1(s.tabela),
                      {{QStringLiteral("NRINSCEST"), NRINSCEST},
                       {QStringLiteral("DTREF"), DTREF},
                       {QStringLiteral("CDMUNICIP"), cds[QStringLiteral("CDMUNICIP")].value()}},
                      CamposDetalhe(cds), FalhaGravacao);
    } catch (...) {
        // The cell keeps showing what is stored.
        Sender.setValue(antes);
        throw;
    }
    // The write stands without a window; just the totals on screen depend on it. The last branch
    // can only be added value, since secaoDe has already refused a set outside the four sections.
    if (!janela) return;
    if (&cds == cds_EnergiaEletrica)
        janela->AtualizaTotaisEnergia();
    else if (&cds == cds_Transportes)
        janela->AtualizaTotaisTransportes();
    else if (&cds == cds_Comunic)
        janela->AtualizaTotaisComunicacao();
    else
        janela->AtualizaTotaisVlAdicionado();
}

void TDMDia::cds_TransportesVLSERVICOSSetText(Field& Sender, const QString& Text) {
    gravaValorDetalhe(Sender, Text);
}

void TDMDia::cds_ComunicVLSERVICOSSetText(Field& Sender, const QString& Text) {
    gravaValorDetalhe(Sender, Text);
}

void TDMDia::cds_VlAdicionadoVLMERCADORIASSetText(Field& Sender, const QString& Text) {
    gravaValorDetalhe(Sender, Text);
}

void TDMDia::cds_EnergiaEletricaVLGERACAOSetText(Field& Sender, const QString& Text) {
    gravaValorDetalhe(Sender, Text);
}

void TDMDia::cds_EnergiaEletricaVLGERACAOGetText(Field& Sender, QString& Text, bool) {
    // A null stays blank and is not shown as zero. The flag is ignored, so showing and editing get
    // the same masked text.
    Text = Sender.isNull() ? QString() : Formatos::mascara(Sender.asFloat(), FormatoExibicao);
}

void TDMDia::cds_EnergiaEletricaBeforeInsert(Dataset& DataSet) {
    // Abortar ends the insertion before a row exists, which keeps the set at one row per
    // municipality.
    if (DataSet.tag == 0) throw Abortar();
}

void TDMDia::t_EnergiaMunicipiosOVAfterInsert(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR036]"), [&] {
        if (DataSet.tag == 0) DataSet.cancel();
    });
}

void TDMDia::t_EnergiaMunicipiosOVAfterPost(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR001]"), [&] {
        if (DataSet.tag == 0 && janela) janela->AtualizaTotaisEnergia();
    });
}

// ---------------------------------------------------------------------------
// Sums of the summary lines

double SomaValorAdicionadoLinhas(const Dataset& Linhas, const QString& Sentido, const QString& Referencia) {
    struct Bloco {
        int inicial = 0, final = 0;
        QStringList excluidas;
    };
    std::vector<Bloco> blocos;
    for (const char* ambito : {"DE", "FO", "EX"}) {
        QString ini, fim, outras, transp, comunic, energia;
        ObtemLinhasCFOP(QString::fromLatin1(ambito), Sentido, Referencia, ini, fim, outras, transp, comunic,
                        energia);
        // A scope without both limits is skipped; converted to numbers, the blanks would be 0 and
        // make a false range.
        if (ini.isEmpty() || fim.isEmpty()) continue;
        blocos.push_back({ini.toInt(), fim.toInt(), {outras, energia, comunic, transp}});
    }
    double soma = 0;
    const auto [nLinha, nValor] = colunasLinhaValor(Linhas);
    for (int i = 0; i < Linhas.recordCount(); ++i) {
        const QString linha = Linhas.valueAt(i, nLinha).toString().trimmed();
        bool inteiro = false;
        const int numero = linha.toInt(&inteiro);
        // An empty code also fails the conversion, so one malformed line stops the whole sum and
        // is not quietly left out of it.
        if (!inteiro)
            throw ErroRegra(
                QStringLiteral("O código de linha \"%1\" do resumo de operações não é um número inteiro.")
                    .arg(linha));
        for (const Bloco& b : blocos) {
            if (numero < b.inicial || numero > b.final) continue;
            if (!b.excluidas.contains(linha)) soma += Linhas.valueAt(i, nValor).toDouble();
            break;
        }
    }
    return soma;
}

double SomaLinhas(const Dataset& Linhas, const QStringList& Codigos) {
    double soma = 0;
    const auto [nLinha, nValor] = colunasLinhaValor(Linhas);
    for (int i = 0; i < Linhas.recordCount(); ++i) {
        // Codes are matched as trimmed text, not as numbers, and each row that matches counts, so
        // a code found on two rows adds both values.
        if (!Codigos.contains(Linhas.valueAt(i, nLinha).toString().trimmed())) continue;
        const QVariant v = Linhas.valueAt(i, nValor);
        if (v.isValid() && !v.isNull()) soma += v.toDouble();
    }
    return soma;
}
