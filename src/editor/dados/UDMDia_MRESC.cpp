/*
 * Holds one taxpayer's fuel map for one reference: header, entry and exit movements, stock and
 * totals, with the establishments and injunctions the movements refer to. AbreMRESC comes first:
 * it puts taxpayer, reference and kind in members that the row hooks stamp on new rows, creates a
 * missing header with its carried-over stock when asked, and opens the datasets. Posting or
 * deleting a movement then adjusts the stock rows by SQL and refreshes stock and totals; final
 * volumes are calculated, not stored. The pending checks read the tables directly, so they also
 * work with the datasets closed.
 */
#include "UDMDia_MRESC.h"

#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "Formatos.h"
#include "Mensagens.h"
#include "UComandDigitos.h"
#include "UComandExclusao.h"
#include "UKOVAUtils.h"
#include "UTools.h"
#include "Vazio.h"

#include <QDate>
#include <QSqlQuery>

#include <cmath>
#include <optional>

namespace {

const QString FormatoVolume = QStringLiteral("#,###,###,##0.000");
const QString EdicaoVolume = QStringLiteral("0.000");
const QString MascaraCPF = QStringLiteral("999.999.999-99;0;_");
const QString MascaraCNPJ = QStringLiteral("99.999.999/9999-99;0;_");

// Marked noreturn, so a check that calls it needs no else: the lines after it may rely on the
// condition. Thrown from a before-hook, it stops the post or deletion.
[[noreturn]] void recusa(const QString& mensagem) {
    throw ErroRegra(mensagem);
}

QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

// Volumes are kept to thousandths: comparing them as counts of thousandths keeps
// 0,300 - 0,100 - 0,200 at zero and a difference of exactly the margin within it.
qint64 milesimos(double volume) {
    // In binary, 0.3 - 0.1 - 0.2 leaves about -2.8e-17; times 1000 and rounded it is 0. Rounding
    // goes to the nearest thousandth, so 0.0004 counts as nothing and 0.0006 as one.
    return std::llround(volume * 1000.0);
}

QString entreAspas(const QString& t) {
    return QLatin1Char('"') + t + QLatin1Char('"');
}

// A volume typed by the user, read as an amount is: "," is the decimal separator
// and "." only separates thousands in groups of three ("0,500", "1.234,5", "1.500").
// Blank clears. What else the text holds beside digits and those two separators (a
// unit, a currency text, blanks) is left out, with a leading minus kept so that a
// negative volume reaches the checks instead of being stored as positive; nothing
// left gives 0. A point that cannot separate thousands ("0.500", "1.5", "12.5") is
// a decimal point typed: the text is refused, never read as 500, 15 or 125.
void textoVolume(Field& f, const QString& t) {
    const QString limpo = t.trimmed();
    if (limpo.isEmpty()) {
        f.clear();
        return;
    }
    // Tested before the filter below, so a text without a number, such as "litros", is stored as 0
    // and left to the checks before a post, which refuse 0 for a movement and accept it for a
    // stock row.
    if (ExtraiNumero(limpo).isEmpty()) {
        f.setValue(0.0);
        return;
    }
    // The filter drops the sign, so it is taken from the first character beforehand: "-1.234,5 L"
    // leaves "1.234,5", reads as 1234.5 and is stored as -1234.5.
    const bool negativo = limpo.startsWith(QLatin1Char('-'));
    QString numero;
    for (const QChar c : limpo)
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == Formatos::SeparadorDecimal ||
            c == Formatos::SeparadorMilhar)
            numero += c;
    const std::optional<double> v = Formatos::leValorDigitado(numero);
    if (!v) recusa(QStringLiteral("\"%1\" não é um volume válido.").arg(t));
    f.setValue(negativo ? -*v : *v);
}

// The part of a typed text before its first blank.
QString antesDoBranco(const QString& t) {
    // Trimmed first, since a leading blank would otherwise give an empty part. "123.456.789-09 -
    // Nome" gives "123.456.789-09".
    const QString limpo = t.trimmed();
    const int i = limpo.indexOf(QLatin1Char(' '));
    return i < 0 ? limpo : limpo.left(i);
}

QString formataInscricao(const QString& inscricao) {
    const QString d = ExtraiDigitos(inscricao);
    // Nine digits are laid out as 3.3.2-1: "123456789" becomes "123.456.78-9". With another count
    // the text comes back untouched, neither cut nor padded.
    if (d.size() != 9) return inscricao;
    return d.left(3) + QLatin1Char('.') + d.mid(3, 3) + QLatin1Char('.') + d.mid(6, 2) + QLatin1Char('-') +
           d.mid(8, 1);
}

// An injunction's scope as its lists show it.
void textoAmbito(Field& f, QString& t, bool) {
    const QString v = TextoGuardado(f);
    if (v == QLatin1String("E"))
        t = QStringLiteral("Estadual");
    else if (v == QLatin1String("F"))
        t = QStringLiteral("Federal");
}

void pergunteExclusao() {
    // An answer other than yes throws. Called from a before-delete hook, the exception ends the
    // deletion before a row is touched.
    if (Mensagens::pergunta(QStringLiteral("Deseja excluir o registro selecionado?"),
                            QStringLiteral("Atenção"), Mensagens::Botoes::SimNao,
                            Mensagens::Icone::Pergunta) != Mensagens::Resposta::Sim)
        throw Abortar();
}

bool existe(const QString& sql, const QVariantList& valores) {
    return valorUnico(sql, valores).isValid();
}

QString mesAnterior(const QString& dtref) {
    QString r;
    CalculaMesAnterior(dtref, r);
    return r;
}

// A fuel is valid in a reference when its period touches it: it starts by the last day and has no
// end, or ends on or after the first. For a reference of 1 to 31 March, a start on 31 March is in
// and an end on 28 February is out.
const QString SqlCombustVigente = QStringLiteral(
    "SELECT CDCOMBUST, DTINICOMB, DTFIMCOMB, DSCOMBUST, DSUNIDADE, VLMARGDIF, STAUTTRR FROM TPCOMBUST "
    "WHERE DTINICOMB <= :DTREFFIM AND (DTFIMCOMB >= :DTREFINI OR DTFIMCOMB IS NULL) ORDER BY DSCOMBUST");

// The stock rows of a reference whose fuel is valid in another (the carried-over
// stock and the stock check), in the order of the fuel description.
const QString SqlEstoqueVigente = QStringLiteral(
    "SELECT e.CDCOMBUST, e.DTINICOMB, e.NRVOLINI, t.DSCOMBUST, t.VLMARGDIF FROM ESTMRESC e, TPCOMBUST t "
    "WHERE e.NRINSCEST = ? AND e.DTREF = ? AND t.CDCOMBUST = e.CDCOMBUST AND t.DTINICOMB = e.DTINICOMB "
    "AND t.DTINICOMB <= ? AND (t.DTFIMCOMB >= ? OR t.DTFIMCOMB IS NULL) ORDER BY t.DSCOMBUST");

// A TRR's movements the injunction checks list, each with its fuel's description.
const QString SqlMovimentoLiminar =
    QStringLiteral("SELECT mv.TPMOVIMENT, mv.NRORDEM, tpc.DSCOMBUST FROM MVMRESC mv "
                   "JOIN TPCOMBUST tpc ON tpc.CDCOMBUST = mv.CDCOMBUST AND tpc.DTINICOMB = mv.DTINICOMB ");
// A separate tail because each statement below puts its own joins and conditions between the
// common head and the order. Constants of one source file are initialised from top to bottom, so
// head and tail must stay above the statements built from them.
const QString OrdemMovimento = QStringLiteral(" ORDER BY mv.TPMOVIMENT, mv.NRORDEM");

// A fuel that needs an injunction moved without one.
const QString SqlMovimentoSemLiminar =
    SqlMovimentoLiminar +
    QStringLiteral("JOIN SITCONTR sc ON sc.NRINSCEST = mv.NRINSCEST "
                   "WHERE mv.NRINSCEST = ? AND mv.DTREF = ? AND sc.TPMRESC = 'T' "
                   "AND (mv.NRLIMINAR IS NULL OR mv.NRLIMINAR = '') "
                   "AND tpc.STAUTTRR = 'N'") +
    OrdemMovimento;
// A movement on an injunction revoked by the end of the previous reference.
const QString SqlMovimentoLiminarCassada =
    SqlMovimentoLiminar +
    QStringLiteral("JOIN SITCONTR sc ON sc.NRINSCEST = mv.NRINSCEST "
                   "JOIN LIMMRESC lim ON lim.NRINSCEST = mv.NRINSCEST "
                   "AND lim.TPAMBITO = mv.TPAMBITO AND lim.NRLIMINAR = mv.NRLIMINAR "
                   "WHERE mv.NRINSCEST = ? AND mv.DTREF = ? AND sc.TPMRESC = 'T' "
                   "AND lim.DTCASSACAO IS NOT NULL AND lim.DTCASSACAO <= ?") +
    OrdemMovimento;
// A movement on an injunction that does not cover its fuel.
const QString SqlMovimentoForaDaLiminar =
    SqlMovimentoLiminar +
    QStringLiteral("WHERE mv.NRINSCEST = ? AND mv.DTREF = ? "
                   "AND mv.NRLIMINAR IS NOT NULL AND mv.NRLIMINAR <> '' "
                   "AND NOT EXISTS (SELECT 1 FROM TPCOMBLIM tcl "
                   "WHERE tcl.NRINSCEST = mv.NRINSCEST AND tcl.TPAMBITO IS mv.TPAMBITO "
                   "AND tcl.NRLIMINAR = mv.NRLIMINAR AND tcl.CDCOMBUST = mv.CDCOMBUST "
                   "AND tcl.DTINICOMB = mv.DTINICOMB)") +
    OrdemMovimento;

} // namespace

// ---------------------------------------------------------------- set-up

TDMDia_MRESC::TDMDia_MRESC(QObject* parent) : QObject(parent) {
    setObjectName(QStringLiteral("DMDia_MRESC"));

    t_MRESC = tabela("t_MRESC", "MRESC", "NRINSCEST;DTREF");
    t_MRESC->addField(FieldDef(QStringLiteral("DTREFINI_CALC"), ColumnType::Date, 0, FieldKind::Calculated));
    t_MRESC->addField(FieldDef(QStringLiteral("DTREFFIM_CALC"), ColumnType::Date, 0, FieldKind::Calculated));
    // A row without a reference, such as a new one, keeps both dates unset; they are not worked
    // out from an empty text.
    t_MRESC->onCalcFields = [](Dataset& ds) {
        const QString ref = TextoGuardado(ds["DTREF"]);
        if (ref.isEmpty()) return;
        ds[QStringLiteral("DTREFINI_CALC")].setValue(CalculaInicioReferencia(ref));
        ds[QStringLiteral("DTREFFIM_CALC")].setValue(CalculaFimReferencia(ref));
    };

    // Created before the movement and stock tables because their lookup fields keep a pointer to
    // it. It gets its dates and rows in AbreMRESC.
    q_obterCombustVigente = consulta("q_obterCombustVigente", SqlCombustVigente);
    for (const char* nome : {"CDCOMBUST", "DSCOMBUST", "DSUNIDADE", "STAUTTRR"})
        q_obterCombustVigente->addField(FieldDef(QString::fromLatin1(nome), ColumnType::Text));
    q_obterCombustVigente->addField(FieldDef(QStringLiteral("DTINICOMB"), ColumnType::Date));
    q_obterCombustVigente->addField(FieldDef(QStringLiteral("DTFIMCOMB"), ColumnType::Date));
    q_obterCombustVigente->addField(FieldDef(QStringLiteral("VLMARGDIF"), ColumnType::Amount));

    // Entries and exits are two views of one table: both use the same range and are told apart by
    // the filter on TPMOVIMENT that AbreMRESC sets. Taxpayer and reference lead the index so that
    // a range can hold one map.
    t_MRESCMV_Entrada = tabela("t_MRESCMV_Entrada", "MVMRESC", "NRINSCEST;DTREF;TPMOVIMENT;NRORDEM");
    t_MRESCMV_Saida = tabela("t_MRESCMV_Saida", "MVMRESC", "NRINSCEST;DTREF;TPMOVIMENT;NRORDEM");
    preparaMovimento(*t_MRESCMV_Entrada, QStringLiteral("E"));
    preparaMovimento(*t_MRESCMV_Saida, QStringLiteral("S"));
    t_MRESCMV_Saida->field(QStringLiteral("DSFORNEC_CALC")).setLabel(QStringLiteral("Consumidor"));

    preparaEstoque();

    // The outer join keeps movements whose counterpart has no establishment row, such as those
    // abroad; they are summed under a null state and do not vanish from the totals.
    q_MRESCTotais =
        consulta("q_MRESCTotais",
                 QStringLiteral(
                     "SELECT tpc.DSCOMBUST, est.CDUF, mv.TPMOVIMENT, sum(mv.NRVOLUME) AS VOLUMETOTAL, "
                     "tpc.DSUNIDADE FROM TPCOMBUST tpc, MVMRESC mv LEFT OUTER JOIN ESTABMRESC est "
                     "ON est.TPPESSOA = mv.TPPESSOA AND est.NRIDENT = mv.NRIDENT "
                     "WHERE mv.NRINSCEST = :NRINSCEST AND mv.DTREF = :DTREF AND tpc.CDCOMBUST = mv.CDCOMBUST "
                     "AND tpc.DTINICOMB = mv.DTINICOMB "
                     "GROUP BY tpc.DSCOMBUST, est.CDUF, mv.TPMOVIMENT, tpc.DSUNIDADE "
                     "ORDER BY tpc.DSCOMBUST, est.CDUF, mv.TPMOVIMENT"));
    {
        Dataset& t = *q_MRESCTotais;
        t.addField(FieldDef(QStringLiteral("DSCOMBUST"), ColumnType::Text, 40))
            .setLabel(QStringLiteral("Tipo Combustível"));
        t.addField(FieldDef(QStringLiteral("CDUF"), ColumnType::Text, 5))
            .setLabel(QStringLiteral("UF"))
            .setAlignment(Qt::AlignCenter);
        t.addField(FieldDef(QStringLiteral("TPMOVIMENT"), ColumnType::Text, 1)).setVisible(false);
        t.addField(FieldDef(QStringLiteral("VOLUMETOTAL"), ColumnType::Amount))
            .setLabel(QStringLiteral("Volume"))
            .setDisplayWidth(19)
            .setDisplayFormat(FormatoVolume)
            .setEditFormat(EdicaoVolume);
        t["VOLUMETOTAL"].def().onSetText = [](Field& f, const QString& txt) { textoVolume(f, txt); };
        t.addField(FieldDef(QStringLiteral("DSUNIDADE"), ColumnType::Text, 10))
            .setLabel(QStringLiteral("Unidade"));
        t.addField(FieldDef(QStringLiteral("DSMOVIMENT_CALC"), ColumnType::Text, 9, FieldKind::Calculated))
            .setLabel(QStringLiteral("Movimento"))
            .setDisplayWidth(9);
        t.onCalcFields = [](Dataset& ds) {
            const QString d = TextoGuardado(ds["TPMOVIMENT"]);
            ds[QStringLiteral("DSMOVIMENT_CALC")].setValue(d == QLatin1String("E") ? QStringLiteral("Entrada")
                                                           : d == QLatin1String("S") ? QStringLiteral("Saída")
                                                                                     : QString());
        };
    }

    // The establishments and the injunctions are set up by their first use: only
    // their windows and a TRR's map need them, and a delivery checks a thousand maps.
}

TDMDia_MRESC::~TDMDia_MRESC() {
    // A stock row can still be in edit when the module goes, so the user decides; the post runs
    // the usual checks and may be refused.
    if (t_MRESCEstoque->isEditing()) {
        protegido([this] {
            if (Mensagens::pergunta(
                    QStringLiteral("Os dados de estoque de combustível foram alterados. Deseja salvar?"),
                    QStringLiteral("Atenção"), Mensagens::Botoes::SimNao,
                    Mensagens::Icone::Pergunta) == Mensagens::Resposta::Sim)
                t_MRESCEstoque->post();
            else
                t_MRESCEstoque->cancel();
        });
    }
    // The hooks belong to windows that may already be gone.
    NotificaLiminares = {};
    NotificaEstabelecimentos = {};
    if (t_MRESCEstoque->isEditing()) t_MRESCEstoque->cancel();
    t_MRESC->close();
}

Dataset* TDMDia_MRESC::tabela(const char* nome, const char* tabela, const char* indice) {
    // Datasets made here and in consulta are children of this module, so Qt deletes them with it
    // and the destructor need not.
    auto* ds = new Dataset(this);
    ds->setObjectName(QString::fromLatin1(nome));
    ds->setTableName(QString::fromLatin1(tabela));
    if (indice) ds->setIndexFieldNames(QString::fromLatin1(indice));
    return ds;
}

Dataset* TDMDia_MRESC::consulta(const char* nome, const QString& sql) {
    auto* ds = new Dataset(this);
    ds->setObjectName(QString::fromLatin1(nome));
    ds->setSql(sql);
    return ds;
}

// Adds description, unit and start date read from the source row with the same fuel code. The
// match is on the code alone; the start date is a result, and the before-post hooks copy it from
// DTINICOMB_LK into the stored column.
void TDMDia_MRESC::adicionaLookupsCombustivel(Dataset& ds, Dataset* fonte) {
    auto lookup = [&](const char* nome, ColumnType tipo, int tamanho, const char* resultado) -> Field& {
        FieldDef d(QString::fromLatin1(nome), tipo, tamanho, FieldKind::Lookup);
        d.lookupDataset = fonte;
        d.keyFields = QStringLiteral("CDCOMBUST");
        d.lookupKeyFields = QStringLiteral("CDCOMBUST");
        d.lookupResultField = QString::fromLatin1(resultado);
        return ds.addField(d);
    };
    lookup("DSCOMBUST_LK", ColumnType::Text, 40, "DSCOMBUST").setLabel(QStringLiteral("Tipo Combustível"));
    lookup("DSUNIDADE_LK", ColumnType::Text, 10, "DSUNIDADE")
        .setLabel(QStringLiteral("Unidade"))
        .setDisplayWidth(10);
    lookup("DTINICOMB_LK", ColumnType::Date, 0, "DTINICOMB").setVisible(false);
}

// ---------------------------------------------------------------- movements

QString TDMDia_MRESC::direcao(const Dataset& ds) const {
    // Decided by which dataset it is, not by the row's TPMOVIMENT, which a new row does not have
    // yet. A dataset other than the entries counts as exits.
    return &ds == t_MRESCMV_Entrada ? QStringLiteral("E") : QStringLiteral("S");
}

void TDMDia_MRESC::preparaMovimento(Dataset& m, const QString& direcao) {
    adicionaLookupsCombustivel(m, q_obterCombustVigente);
    m.addField(FieldDef(QStringLiteral("DSFORNEC_CALC"), ColumnType::Text, 50, FieldKind::Calculated))
        .setLabel(direcao == QLatin1String("E") ? QStringLiteral("Fornecedor") : QStringLiteral("Consumidor"))
        .setDisplayWidth(63);
    m.addField(FieldDef(QStringLiteral("UF_CALC"), ColumnType::Text, 5, FieldKind::Calculated))
        .setLabel(QStringLiteral("UF"))
        .setDisplayWidth(5)
        .setAlignment(Qt::AlignCenter);
    m.addField(FieldDef(QStringLiteral("DSLIMINAR_CALC"), ColumnType::Text, 25, FieldKind::Calculated))
        .setLabel(QStringLiteral("Liminar"))
        .setDisplayWidth(23);

    m["NRORDEM"]
        .setLabel(QStringLiteral("Ordem"))
        .setDisplayWidth(5)
        .setAlignment(Qt::AlignCenter)
        .setDisplayFormat(QStringLiteral("00000"));
    m["NRVOLUME"]
        .setLabel(QStringLiteral("Volume"))
        .setDisplayWidth(19)
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter)
        .setDisplayFormat(FormatoVolume)
        .setEditFormat(EdicaoVolume);
    m["CDCOMBUST"].setLabel(QStringLiteral("Tipo Combustível"));

    // The order the grids and the printed map show.
    int posicao = 0;
    // Each field goes to the next position, so the listing order is the column order. NRIDENT and
    // NRLIMINAR get a place too, although the next loop hides them.
    for (const char* nome : {"NRORDEM", "DSCOMBUST_LK", "NRVOLUME", "DSUNIDADE_LK", "NRIDENT",
                             "DSFORNEC_CALC", "UF_CALC", "NRLIMINAR", "DSLIMINAR_CALC"})
        m.moveField(QString::fromLatin1(nome), posicao++);
    for (const char* nome : {"NRINSCEST", "DTREF", "TPMOVIMENT", "TPPESSOA", "TPCONS", "CDCOMBUST",
                             "TPAMBITO", "DTINICOMB", "NRIDENT", "NRLIMINAR"})
        m[nome].setVisible(false);

    // The identification and the injunction show their descriptions; a description
    // typed back is reduced to its key.
    m["NRIDENT"].def().onGetText = [](Field& f, QString& t, bool) {
        t = f.dataset().field(QStringLiteral("DSFORNEC_CALC")).asString();
    };
    // Cut at the blank before the digits are extracted, so digits in the company name cannot join
    // the number: "123.456.789-09 - Nome 24" is stored as "12345678909".
    m["NRIDENT"].def().onSetText = [](Field& f, const QString& t) {
        const QString d = ExtraiDigitos(antesDoBranco(t));
        if (d.isEmpty())
            f.clear();
        else
            f.setValue(d);
    };
    m["NRLIMINAR"].def().onGetText = [](Field& f, QString& t, bool) {
        t = f.dataset().field(QStringLiteral("DSLIMINAR_CALC")).asString();
    };
    // A shown text such as "55/2020 - Federal" is reduced to "55/2020"; the scope is a field of
    // its own and is not changed here.
    m["NRLIMINAR"].def().onSetText = [](Field& f, const QString& t) {
        const QString k = antesDoBranco(t);
        if (k.isEmpty())
            f.clear();
        else
            f.setValue(k);
    };
    m["NRVOLUME"].def().onSetText = [](Field& f, const QString& t) { textoVolume(f, t); };

    // New rows start as consumer kind C. The before-post hook treats C apart from the other kinds:
    // the person type is not copied from it, and the duplicate rule is stricter.
    m.onNewRecord = [](Dataset& ds) { ds[QStringLiteral("TPCONS")].setValue(QStringLiteral("C")); };
    m.onCalcFields = [this](Dataset& ds) { movimentoCalcFields(ds); };
    m.beforePost = [this](Dataset& ds) { movimentoBeforePost(ds); };
    m.afterPost = [this](Dataset& ds) { movimentoAfterPost(ds); };
    m.beforeDelete = [this](Dataset& ds) { movimentoBeforeDelete(ds); };
    m.afterDelete = [this](Dataset& ds) { movimentoAfterDelete(ds); };
}

namespace {
// The counterpart of a movement as the grid shows it, and its state.
void descreveContraparte(const Dataset& ds, QString& descricao, QString& uf) {
    // Both outputs start empty, and an empty description is the signal for "no counterpart" that
    // movimentoBeforePost refuses.
    descricao.clear();
    uf.clear();
    const QString ident = TextoGuardado(ds["NRIDENT"]);
    const QString tipo = TextoGuardado(ds["TPCONS"]);
    if (!ident.isEmpty()) {
        // Every movement row shown or printed runs it: kept prepared.
        ComandoPreparado c(
            Banco::principal(),
            QStringLiteral("SELECT CDUF, DSRAZAOSOC FROM ESTABMRESC WHERE TPPESSOA = ? AND NRIDENT = ?"),
            {tipo, ident});
        QSqlQuery& q = c.query();
        QString razao;
        if (q.next()) {
            uf = TextoDe(q.value(0));
            razao = TextoDe(q.value(1));
        }
        // An identification with no establishment row still gives a description, the number
        // followed by an empty name, so it does not count as missing. Kinds other than J and F
        // have no number format here and show a dash.
        if (tipo == QLatin1String("J"))
            descricao = FormataCNPJ(ident) + QStringLiteral(" - ") + razao;
        else if (tipo == QLatin1String("F"))
            descricao = FormataCPF(ident) + QStringLiteral(" - ") + razao;
        else {
            descricao = QStringLiteral("-");
            uf = QStringLiteral("-");
        }
    } else if (tipo == QLatin1String("E")) {
        descricao = QStringLiteral("Exterior");
    }
}

QString descreveLiminar(const Dataset& ds) {
    const QString ambito = TextoGuardado(ds["TPAMBITO"]);
    const QString numero = TextoGuardado(ds["NRLIMINAR"]);
    if (ambito == QLatin1String("E")) return numero + QStringLiteral(" - Estadual");
    if (ambito == QLatin1String("F")) return numero + QStringLiteral(" - Federal");
    return {};
}
} // namespace

void TDMDia_MRESC::movimentoCalcFields(Dataset& ds) {
    QString descricao, uf;
    descreveContraparte(ds, descricao, uf);
    // The description holds what its field holds: a long company name is cut
    // there, instead of the field refusing it and leaving the row without its
    // counterpart (which the check before a post would then refuse).
    Field& contraparte = ds[QStringLiteral("DSFORNEC_CALC")];
    contraparte.setValue(descricao.left(contraparte.size()));
    ds[QStringLiteral("UF_CALC")].setValue(uf);
    ds[QStringLiteral("DSLIMINAR_CALC")].setValue(descreveLiminar(ds));
}

int TDMDia_MRESC::ObtemProximaOrdem(const QString& dir) const {
    const QVariant v = valorUnico(QStringLiteral("SELECT max(NRORDEM) AS NRORDEM FROM MVMRESC WHERE "
                                                 "NRINSCEST = ? AND DTREF = ? AND TPMOVIMENT = ?"),
                                  {m_NrInscEst, m_DtRef, dir});
    // Entries and exits are numbered apart, from 1. Orders 1, 2 and 5 give 6: gaps are not filled,
    // but when the highest order is deleted its number can be given out again.
    return v.isNull() || !v.isValid() ? 1 : v.toInt() + 1;
}

// Runs before a post of either table. Presence is checked first, then the keys and derived columns
// are filled in, and the duplicate query comes last because it compares values set on the way.
void TDMDia_MRESC::movimentoBeforePost(Dataset& ds) {
    const QString dir = direcao(ds);
    const bool entrada = dir == QLatin1String("E");
    if (VazioOuBranco(ds["CDCOMBUST"]))
        recusa(QStringLiteral("O campo \"Tipo Combustível\" deve ser preenchido."));
    if (VazioOuBranco(ds["NRVOLUME"])) recusa(QStringLiteral("O campo \"Volume\" deve ser preenchido."));
    // Kind P, a station, may post without a counterpart; for the other kinds one has to be found.
    if (m_TpMRescModulo != QLatin1String("P")) {
        // A station's exit gets the unidentified consumer only on insert, so the
        // counterpart is worked out from what the row holds now.
        QString descricao, uf;
        descreveContraparte(ds, descricao, uf);
        if (descricao.trimmed().isEmpty())
            recusa(entrada ? QStringLiteral("O campo \"Fornecedor\" deve ser preenchido.")
                           : QStringLiteral("O campo \"Consumidor\" deve ser preenchido."));
    }
    ds[QStringLiteral("TPMOVIMENT")].setValue(dir);
    // Compared in thousandths, so 0.0004, which would show as zero, is refused along with zero and
    // negatives.
    if (milesimos(ds[QStringLiteral("NRVOLUME")].asFloat()) <= 0)
        recusa(QStringLiteral("O valor do campo \"Volume\" deve ser maior que zero."));
    const bool inserindo = ds.state() == Dataset::State::Insert;
    // Taxpayer, reference and order number are given on insertion only: an edited row keeps its
    // number and stays the same record.
    if (inserindo) {
        ds[QStringLiteral("NRINSCEST")].setValue(m_NrInscEst);
        ds[QStringLiteral("DTREF")].setValue(m_DtRef);
        ds[QStringLiteral("NRORDEM")].setValue(ObtemProximaOrdem(dir));
        if (m_TpMRescModulo == QLatin1String("P") && !entrada)
            ds[QStringLiteral("TPCONS")].setValue(QStringLiteral("C"));
    }
    // Read after the lines above, which may just have set it to C. For another kind the person
    // type follows it, and an empty kind clears the person type too.
    const QString tpcons = TextoGuardado(ds["TPCONS"]);
    if (tpcons != QLatin1String("C"))
        ds[QStringLiteral("TPPESSOA")].setValue(tpcons.isEmpty() ? QVariant() : QVariant(tpcons));
    // Taken from the lookup so that a changed fuel brings its own start date. It must be in place
    // before the query below, which compares it, and before the after-post hook, which finds the
    // stock row by it.
    ds[QStringLiteral("DTINICOMB")].setValue(ds[QStringLiteral("DTINICOMB_LK")].storedValue());

    // Two movements of one fuel with the same counterpart (abroad included: an
    // empty identification is compared with IS) are one too many.
    ComandoPreparado repetidos(
        Banco::principal(),
        QStringLiteral(
            "SELECT NRORDEM FROM MVMRESC WHERE NRINSCEST = ? AND DTREF = ? AND TPMOVIMENT = ? "
            "AND CDCOMBUST = ? AND DTINICOMB IS ? AND ((NRIDENT IS ? AND TPCONS IS ?) OR ? = 'C')"),
        {m_NrInscEst, m_DtRef, dir, ds[QStringLiteral("CDCOMBUST")].storedValue(),
         ds[QStringLiteral("DTINICOMB")].storedValue(), ds[QStringLiteral("NRIDENT")].storedValue(),
         ds[QStringLiteral("TPCONS")].storedValue(), tpcons});
    // The last condition widens the rule for kind C: with no one to tell apart, a second movement
    // of the same fuel in the same direction is already a duplicate, whatever the counterpart of
    // the first.
    QSqlQuery& q = repetidos.query();
    QList<qint64> ordens;
    while (q.next())
        ordens << q.value(0).toLongLong();
    // An inserted row is not in the table yet, so one match is enough. An edited row may find
    // itself: editing order 3, a result of 3 alone passes, while 7 alone or 3 and 7 together are
    // refused.
    const bool duplicado =
        inserindo ? !ordens.isEmpty()
                  : ordens.size() > 1 ||
                        (ordens.size() == 1 && ordens.first() != ds[QStringLiteral("NRORDEM")].asInteger());
    if (duplicado) recusa(QStringLiteral("Movimento já cadastrado."));
}

void TDMDia_MRESC::movimentoAfterPost(Dataset& ds) {
    // An entry makes sure its fuel has a stock row, starting at 0; if there is one already, its
    // volume stays. An exit creates none.
    if (direcao(ds) == QLatin1String("E"))
        InsereItemEstoque(m_NrInscEst, m_DtRef, TextoGuardado(ds["DTINICOMB"]),
                          TextoGuardado(ds["CDCOMBUST"]), 0);
    atualizaEstoqueETotais();
}

void TDMDia_MRESC::movimentoBeforeDelete(Dataset& ds) {
    pergunteExclusao();
    // The row is gone when the after-hook runs, so its fuel is noted now. Clearing first matters
    // for an exit: it leaves both empty and the after-hook then skips the stock row. The question
    // comes before, so a no changes nothing.
    m_combustivelExcluido.clear();
    m_inicioExcluido.clear();
    if (direcao(ds) == QLatin1String("E")) {
        m_combustivelExcluido = TextoGuardado(ds["CDCOMBUST"]);
        m_inicioExcluido = TextoGuardado(ds["DTINICOMB"]);
    }
}

void TDMDia_MRESC::movimentoAfterDelete(Dataset&) {
    // Only an entry leaves a fuel code behind. RemoveItemEstoque still decides whether the stock
    // row may go.
    if (!m_combustivelExcluido.isEmpty())
        RemoveItemEstoque(m_NrInscEst, m_DtRef, m_inicioExcluido, m_combustivelExcluido);
    m_combustivelExcluido.clear();
    m_inicioExcluido.clear();
    atualizaEstoqueETotais();
}

void TDMDia_MRESC::atualizaEstoqueETotais() {
    // The stock rows were changed by direct SQL and their final volumes depend on the movements,
    // so the open dataset has to read them again.
    if (t_MRESCEstoque->isActive()) t_MRESCEstoque->refresh();
    reabreTotais();
}

void TDMDia_MRESC::reabreTotais() {
    // Closed even when there is no taxpayer, so the rows of an earlier map do not stay on show.
    q_MRESCTotais->close();
    if (m_NrInscEst.isEmpty()) return;
    q_MRESCTotais->setParam(QStringLiteral("NRINSCEST"), m_NrInscEst);
    q_MRESCTotais->setParam(QStringLiteral("DTREF"), m_DtRef);
    q_MRESCTotais->open();
}

// ---------------------------------------------------------------- stock

void TDMDia_MRESC::preparaEstoque() {
    t_MRESCEstoque = tabela("t_MRESCEstoque", "ESTMRESC", "NRINSCEST;DTREF;DTINICOMB;CDCOMBUST");
    Dataset& e = *t_MRESCEstoque;
    adicionaLookupsCombustivel(e, q_obterCombustVigente);
    e.addField(FieldDef(QStringLiteral("NRVOLUMEFINAL_CALC"), ColumnType::Amount, 0, FieldKind::Calculated))
        .setLabel(QStringLiteral("Volume Final"))
        .setDisplayWidth(19)
        .setDisplayFormat(FormatoVolume)
        .setEditFormat(EdicaoVolume)
        .setReadOnly(true);
    e["NRVOLINI"]
        .setLabel(QStringLiteral("Volume Inicial"))
        .setDisplayWidth(19)
        .setDisplayFormat(FormatoVolume)
        .setEditFormat(EdicaoVolume);
    e["NRVOLINI"].def().onSetText = [](Field& f, const QString& t) { textoVolume(f, t); };
    e["DSOBSERV"].setLabel(QStringLiteral("Observação"));
    int posicao = 0;
    for (const char* nome : {"DSCOMBUST_LK", "NRVOLINI", "NRVOLUMEFINAL_CALC", "DSUNIDADE_LK", "DSOBSERV"})
        e.moveField(QString::fromLatin1(nome), posicao++);
    for (const char* nome : {"NRINSCEST", "DTREF", "CDCOMBUST", "DTINICOMB"})
        e[nome].setVisible(false);
    e.setDuplicateKeyMessage(QStringLiteral("Estoque já cadastrado."));

    e.onCalcFields = [this](Dataset& ds) {
        double saldo = 0;
        ObtemSaldoMovimento(TextoGuardado(ds["NRINSCEST"]), TextoGuardado(ds["DTREF"]), saldo,
                            TextoGuardado(ds["DTINICOMB"]), TextoGuardado(ds["CDCOMBUST"]));
        // A new row with neither volume nor fuel shows no final volume, not 0.
        if (ds[QStringLiteral("NRVOLINI")].isNull() && TextoGuardado(ds["CDCOMBUST"]).isEmpty()) return;
        // An initial 10.5 with 3.25 in and 4 out gives 9.75. Going through whole thousandths
        // removes the binary residue, so a used-up stock shows 0 and not a tiny negative.
        ds[QStringLiteral("NRVOLUMEFINAL_CALC")].setValue(
            double(milesimos(ds[QStringLiteral("NRVOLINI")].asFloat() + saldo)) / 1000.0);
    };
    e.beforePost = [this](Dataset& ds) {
        if (VazioOuBranco(ds["CDCOMBUST"]))
            recusa(QStringLiteral("O valor do campo \"Tipo Combustível\" deve ser informado."));
        if (VazioOuBranco(ds["NRVOLINI"]))
            recusa(QStringLiteral("O valor do campo \"Volume Inicial\" deve ser informado."));
        // Zero is accepted here, unlike for a movement: a fuel may start the reference empty.
        if (milesimos(ds[QStringLiteral("NRVOLINI")].asFloat()) < 0)
            recusa(QStringLiteral("O valor do campo \"Volume Inicial\" deve ser maior ou igual a zero."));
        // Stamped on each post, edits included, so the row belongs to the current map whatever it
        // held.
        ds[QStringLiteral("NRINSCEST")].setValue(m_NrInscEst);
        ds[QStringLiteral("DTREF")].setValue(m_DtRef);
        ds[QStringLiteral("DTINICOMB")].setValue(ds[QStringLiteral("DTINICOMB_LK")].storedValue());
    };
    e.beforeDelete = [](Dataset&) { pergunteExclusao(); };
}

bool TDMDia_MRESC::ObtemSaldoMovimento(const QString& NrInscEst, const QString& DtRef, double& Saldo,
                                       const QString& DtIniComb, const QString& CdCombust) const {
    // The balance is entries minus exits. It is reset first, so the caller's old value is lost
    // even when nothing is found. 500 in and 320.5 out give 179.5.
    Saldo = 0;
    // Run per stock row by the checks and the stock grid: kept prepared.
    ComandoPreparado c(Banco::principal(),
                       QStringLiteral("SELECT TPMOVIMENT, sum(NRVOLUME) AS VOLUMETOTAL FROM MVMRESC "
                                      "WHERE NRINSCEST = ? AND DTREF = ? AND CDCOMBUST = ? AND DTINICOMB = ? "
                                      "GROUP BY TPMOVIMENT"),
                       {NrInscEst, DtRef, CdCombust, DtIniComb});
    QSqlQuery& q = c.query();
    // Tells no movement from a balance of zero: both leave Saldo at 0, and the stock checks apply
    // only when there was movement.
    bool algum = false;
    while (q.next()) {
        if (q.value(0).isNull()) continue;
        algum = true;
        const double v = q.value(1).toDouble();
        Saldo += q.value(0).toString() == QLatin1String("E") ? v : -v;
    }
    return algum;
}

double TDMDia_MRESC::ObtemVolumeInicial(const QString& NrInscEst, const QString& DtRef,
                                        const QString& DtIniComb, const QString& CdCombust) const {
    // A fuel without a stock row, or with a null volume, counts as 0.
    return valorUnico(QStringLiteral("SELECT NRVOLINI FROM ESTMRESC WHERE NRINSCEST = ? AND DTREF = ? "
                                     "AND DTINICOMB = ? AND CDCOMBUST = ?"),
                      {NrInscEst, DtRef, DtIniComb, CdCombust})
        .toDouble();
}

// Serves both a newly created map, with the carried volume, and a posted entry, with 0. It writes
// past the stock dataset, which shows the row only after a refresh or reopening.
void TDMDia_MRESC::InsereItemEstoque(const QString& NrInscEst, const QString& DtRef, const QString& DtIniComb,
                                     const QString& CdCombust, double NrVolIni) {
    // A fuel that already has its row keeps it; any other failure is real.
    executa(QStringLiteral("INSERT INTO ESTMRESC (NRINSCEST, DTREF, DTINICOMB, CDCOMBUST, NRVOLINI) "
                           "VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"),
            {NrInscEst, DtRef, DtIniComb, CdCombust, NrVolIni});
}

// Called once the movement is deleted, or that movement itself would still be found. A remaining
// entry or exit of the fuel is enough to keep the stock row.
void TDMDia_MRESC::RemoveItemEstoque(const QString& NrInscEst, const QString& DtRef, const QString& DtIniComb,
                                     const QString& CdCombust) {
    // The row an entry created goes with the fuel's last movement, unless it came
    // from the previous reference or the user gave it a volume or an observation.
    if (existe(QStringLiteral("SELECT 1 FROM MVMRESC WHERE NRINSCEST = ? AND DTREF = ? AND CDCOMBUST = ? "
                              "AND DTINICOMB = ?"),
               {NrInscEst, DtRef, CdCombust, DtIniComb}))
        return;
    // A row for the same fuel in the previous reference marks this one as carried over, and it
    // stays even with a volume of 0.
    if (existe(QStringLiteral("SELECT 1 FROM ESTMRESC WHERE NRINSCEST = ? AND DTREF = ? AND CDCOMBUST = ? "
                              "AND DTINICOMB = ?"),
               {NrInscEst, mesAnterior(DtRef), CdCombust, DtIniComb}))
        return;
    executa(QStringLiteral("DELETE FROM ESTMRESC WHERE NRINSCEST = ? AND DTREF = ? AND DTINICOMB = ? "
                           "AND CDCOMBUST = ? AND (NRVOLINI IS NULL OR NRVOLINI = 0) AND DSOBSERV IS NULL"),
            {NrInscEst, DtRef, DtIniComb, CdCombust});
}

// ---------------------------------------------------------------- establishments

void TDMDia_MRESC::preparaEstabelecimentos() {
    if (m_estab) return;
    m_estados = consulta("q_Estados",
                         QStringLiteral("SELECT SGLOCAL, DSLOCAL, SGLOCAL || ' ' || DSLOCAL AS SGDSLOCAL "
                                        "FROM ESTADOS ORDER BY DSLOCAL"));
    m_estados->addField(FieldDef(QStringLiteral("SGLOCAL"), ColumnType::Text, 5));
    m_estados->addField(FieldDef(QStringLiteral("DSLOCAL"), ColumnType::Text, 30));
    // Abbreviation and name, as the establishments' state list shows them (a lookup
    // reads a stored column).
    m_estados->addField(FieldDef(QStringLiteral("SGDSLOCAL"), ColumnType::Text, 36));

    m_estab = tabela("t_MRESCEstab", "ESTABMRESC", "TPPESSOA;NRIDENT");
    Dataset& e = *m_estab;
    {
        FieldDef d(QStringLiteral("LK_UF"), ColumnType::Text, 25, FieldKind::Lookup);
        d.lookupDataset = m_estados;
        d.keyFields = QStringLiteral("CDUF");
        d.lookupKeyFields = QStringLiteral("SGLOCAL");
        d.lookupResultField = QStringLiteral("SGDSLOCAL");
        e.addField(d).setLabel(QStringLiteral("UF"));
    }
    e["TPPESSOA"].setLabel(QStringLiteral("Tipo Pessoa"));
    // A new row starts as J, so the CNPJ mask is the starting one; the type's text hook and
    // afterScroll change it for F.
    e["NRIDENT"].setLabel(QStringLiteral("CNPJ/CPF")).setEditMask(MascaraCNPJ);
    e["DSRAZAOSOC"].setLabel(QStringLiteral("Razão Social/Nome"));
    e["CDUF"].setLabel(QStringLiteral("UF"));
    e.setDuplicateKeyMessage(QStringLiteral("Estabelecimento já cadastrado."));

    e["TPPESSOA"].def().onGetText = [](Field& f, QString& t, bool) {
        if (f.isNull()) return;
        const QString v = f.storedValue().toString();
        t = v.compare(QLatin1String("F"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Física")
                                                                    : QStringLiteral("Jurídica");
    };
    e["TPPESSOA"].def().onSetText = [](Field& f, const QString& t) {
        const QString anterior = TextoGuardado(f);
        // Whole words can come back from the screen and just the first letter is stored: "Física"
        // becomes F.
        const QString letra = t.trimmed().left(1).toUpper();
        if (letra.isEmpty())
            f.clear();
        else
            f.setValue(letra);
        Dataset& ds = f.dataset();
        // The same type entered again must not wipe the number. A changed type does: a CPF is no
        // CNPJ, so the old digits are cleared before the mask changes.
        if (letra == anterior) return;
        ds[QStringLiteral("NRIDENT")].clear();
        if (letra == QLatin1String("F"))
            ds[QStringLiteral("NRIDENT")].setEditMask(MascaraCPF);
        else if (letra == QLatin1String("J"))
            ds[QStringLiteral("NRIDENT")].setEditMask(MascaraCNPJ);
    };
    // Shown as stored: digits only.
    e["NRIDENT"].def().onGetText = [](Field& f, QString& t, bool) { t = TextoGuardado(f); };
    e.onNewRecord = [](Dataset& ds) { ds[QStringLiteral("TPPESSOA")].setValue(QStringLiteral("J")); };
    // The mask belongs to the field, not to the row, so it has to be set again when the cursor
    // lands on another establishment.
    e.afterScroll = [](Dataset& ds) {
        ds[QStringLiteral("NRIDENT")].setEditMask(
            TextoGuardado(ds["TPPESSOA"]) == QLatin1String("F") ? MascaraCPF : MascaraCNPJ);
    };
    e.beforePost = [](Dataset& ds) {
        if (VazioOuBranco(ds["TPPESSOA"]))
            recusa(QStringLiteral("O campo \"Tipo Pessoa\" deve ser preenchido."));
        if (VazioOuBranco(ds["NRIDENT"])) recusa(QStringLiteral("O campo \"CNPJ/CPF\" deve ser preenchido."));
        if (VazioOuBranco(ds["DSRAZAOSOC"]))
            recusa(QStringLiteral("O campo \"Razão Social/Nome\" deve ser preenchido."));
        if (VazioOuBranco(ds["CDUF"])) recusa(QStringLiteral("O campo \"UF\" deve ser preenchido."));
        const QString tipo = TextoGuardado(ds["TPPESSOA"]);
        const QString ident = TextoGuardado(ds["NRIDENT"]);
        // The check digits are tested last, once both type and number are known to be filled,
        // since the type decides which rule applies.
        if (tipo == QLatin1String("J") && !DigitosConferem(ValidaCNPJ, ident))
            recusa(QStringLiteral("Número do CNPJ inválido."));
        if (tipo == QLatin1String("F") && !DigitosConferem(ValidaCPF, ident))
            recusa(QStringLiteral("Número do CPF inválido."));
    };
    e.beforeDelete = [](Dataset& ds) {
        // An establishment used by a movement of any taxpayer is refused before the question is
        // put, so the user is not asked to confirm something that cannot be done.
        if (existe(
                QStringLiteral("SELECT TPPESSOA, NRIDENT FROM MVMRESC WHERE TPPESSOA = ? AND NRIDENT = ?"),
                {ds[QStringLiteral("TPPESSOA")].storedValue(), ds[QStringLiteral("NRIDENT")].storedValue()}))
            recusa(QStringLiteral(
                "Impossível excluir. Esse estabelecimento está associado a um movimento de mapa resumo."));
        pergunteExclusao();
    };
    e.stateChanged = [this](Dataset&) { notificaEstabelecimentos(); };
}

Dataset* TDMDia_MRESC::t_MRESCEstab() {
    preparaEstabelecimentos();
    return m_estab;
}

Dataset* TDMDia_MRESC::q_Estados() {
    preparaEstabelecimentos();
    return m_estados;
}

void TDMDia_MRESC::AbreEstabelecimentos() {
    preparaEstabelecimentos();
    if (!m_estados->isActive()) m_estados->open();
    if (!m_estab->isActive()) m_estab->open();
}

void TDMDia_MRESC::notificaEstabelecimentos() {
    if (!NotificaEstabelecimentos.habilitada || !NotificaEstabelecimentos.procedimento) return;
    const Dataset& e = *m_estab;
    // True means the commands on a row apply: no insertion is running and the list, if open, has
    // rows. A closed list also counts as true.
    NotificaEstabelecimentos.procedimento(e.state() != Dataset::State::Insert &&
                                          (!e.isActive() || !e.isEmpty()));
}

// ---------------------------------------------------------------- injunctions

void TDMDia_MRESC::preparaLiminares() {
    // m_trrs doubles as the flag and is set before the rest, so one call builds the whole group:
    // TRRs, injunctions, fuels to choose from and fuels of an injunction. The hooks given here use
    // members filled further down, which holds because no dataset is opened in between.
    if (m_trrs) return;
    m_trrs = consulta("q_obterTRRs", QStringLiteral("SELECT NRINSCEST, DSRAZAOSOC FROM SITCONTR "
                                                    "WHERE TPMRESC = 'T' ORDER BY NRINSCEST"));
    m_trrs->addField(FieldDef(QStringLiteral("NRINSCEST"), ColumnType::Text, 12));
    m_trrs->addField(FieldDef(QStringLiteral("DSRAZAOSOC"), ColumnType::Text));
    m_trrs->addField(FieldDef(QStringLiteral("DSCONTRIB_CALC"), ColumnType::Text, 80, FieldKind::Calculated));
    m_trrs->onCalcFields = [](Dataset& ds) {
        ds[QStringLiteral("DSCONTRIB_CALC")].setValue(formataInscricao(TextoGuardado(ds["NRINSCEST"])) +
                                                      QStringLiteral(" - ") +
                                                      TextoGuardado(ds["DSRAZAOSOC"]));
    };
    // First link of the chain: choosing a TRR moves the injunctions' range, and the injunction
    // then moves the fuels.
    m_trrs->afterScroll = [this](Dataset&) { acompanhaTRR(); };

    // One TRR's injunctions, kept on its range so that they follow the TRR chosen.
    m_lim = tabela("q_MRESCLim", "LIMMRESC", "NRINSCEST;TPAMBITO;NRLIMINAR");
    Dataset& l = *m_lim;
    l["TPAMBITO"].setLabel(QStringLiteral("Âmbito"));
    l["NRLIMINAR"].setLabel(QStringLiteral("Número"));
    l["DTCONCESS"].setLabel(QStringLiteral("Data Concessão"));
    l["DTCASSACAO"].setLabel(QStringLiteral("Data Cassação"));
    l["DSOBSERV"].setLabel(QStringLiteral("Observação"));
    l["TPAMBITO"].def().onGetText = textoAmbito;
    // The one-character scope keeps the first letter of "Estadual" or "Federal".
    l["TPAMBITO"].def().onSetText = [](Field& f, const QString& t) {
        const QString letra = t.trimmed().left(1).toUpper();
        if (letra.isEmpty())
            f.clear();
        else
            f.setValue(letra);
    };
    for (const char* nome : {"DTCONCESS", "DTCASSACAO"}) {
        Field& f = l[nome];
        f.setDisplayFormat(QStringLiteral("dd/MM/yyyy")).setEditMask(QStringLiteral("!99/99/0000;1;_"));
        f.def().onSetText = [](Field& campo, const QString& t) {
            // With the mask in place an emptied date can still hold its slashes, so a text without
            // a digit clears the field.
            bool temDigito = false;
            for (QChar c : t)
                temDigito = temDigito || c.isDigit();
            if (t.trimmed().isEmpty() || !temDigito) {
                campo.clear();
                return;
            }
            // The masked text has fixed places: in "05/03/2024" the day is at 0, the month at 3,
            // the year at 6. The leading "0" turns a blank part into 0, which QDate rejects, so a
            // half-typed date is refused.
            auto parte = [&](int inicio, int tamanho) {
                return (QStringLiteral("0") + t.mid(inicio, tamanho).trimmed()).toInt();
            };
            const QDate d(parte(6, 4), parte(3, 2), parte(0, 2));
            if (!d.isValid() || t.mid(6, 4).trimmed().isEmpty()) recusa(QStringLiteral("Data inválida."));
            campo.setValue(d);
        };
    }
    l.setDuplicateKeyMessage(QStringLiteral("Liminar já cadastrada."));
    l.onNewRecord = [this](Dataset& ds) {
        if (m_trrs->isActive() && !m_trrs->isEmpty())
            ds[QStringLiteral("NRINSCEST")].setValue(TextoGuardado((*m_trrs)["NRINSCEST"]));
    };
    l.beforePost = [](Dataset& ds) {
        if (VazioOuBranco(ds["TPAMBITO"])) recusa(QStringLiteral("O campo \"Âmbito\" deve ser preenchido."));
        if (VazioOuBranco(ds["NRLIMINAR"])) recusa(QStringLiteral("O campo \"Número\" deve ser preenchido."));
        if (VazioOuBranco(ds["DTCONCESS"]))
            recusa(QStringLiteral("O campo \"Data Concessão\" deve ser preenchido."));
    };
    l.beforeDelete = [](Dataset& ds) {
        // The stored key serves both the check and the deletion of the fuels. The order matters:
        // refuse when in use, ask, and only then delete, so a no leaves the fuels in place.
        const QVariantList chave = {ds[QStringLiteral("NRINSCEST")].storedValue(),
                                    ds[QStringLiteral("TPAMBITO")].storedValue(),
                                    ds[QStringLiteral("NRLIMINAR")].storedValue()};
        if (existe(QStringLiteral(
                       "SELECT 1 FROM MVMRESC WHERE NRINSCEST = ? AND TPAMBITO = ? AND NRLIMINAR = ?"),
                   chave))
            recusa(QStringLiteral(
                "Impossível excluir. Essa liminar está associada a um movimento de mapa resumo."));
        pergunteExclusao();
        // The deletion of the injunction runs in the same unit of work.
        executa(
            QStringLiteral("DELETE FROM TPCOMBLIM WHERE NRINSCEST = ? AND TPAMBITO = ? AND NRLIMINAR = ?"),
            chave);
    };
    l.afterScroll = [this](Dataset&) { acompanhaLiminar(); };
    l.stateChanged = [this](Dataset&) { acompanhaLiminar(); };
    l.afterDelete = [this](Dataset&) { acompanhaLiminar(); };

    // Fuels not marked S that were valid on the day the injunction was granted. The test for null
    // is needed because <> 'S' alone is not true for a null and would drop those rows.
    m_combustTRR =
        consulta("q_obterCombustTRR",
                 QStringLiteral("SELECT CDCOMBUST, DTINICOMB, DSCOMBUST, DSUNIDADE FROM TPCOMBUST "
                                "WHERE (STAUTTRR IS NULL OR STAUTTRR <> 'S') AND DTINICOMB <= :DTCONCESS "
                                "AND (DTFIMCOMB >= :DTCONCESS OR DTFIMCOMB IS NULL) ORDER BY DSCOMBUST"));
    for (const char* nome : {"CDCOMBUST", "DSCOMBUST", "DSUNIDADE"})
        m_combustTRR->addField(FieldDef(QString::fromLatin1(nome), ColumnType::Text));
    m_combustTRR->addField(FieldDef(QStringLiteral("DTINICOMB"), ColumnType::Date));

    m_combLim = tabela("q_MRESCTPCombLim", "TPCOMBLIM", "NRINSCEST;TPAMBITO;NRLIMINAR;CDCOMBUST;DTINICOMB");
    Dataset& c = *m_combLim;
    adicionaLookupsCombustivel(c, m_combustTRR);
    c.setDuplicateKeyMessage(QStringLiteral("Combustível já cadastrado."));
    c.onNewRecord = [this](Dataset& ds) {
        // A fuel row takes the three key fields of the injunction under the cursor; with no
        // injunction there is nothing to attach it to.
        if (!m_lim->isActive() || m_lim->isEmpty()) return;
        for (const char* nome : {"NRINSCEST", "TPAMBITO", "NRLIMINAR"})
            ds[nome].setValue(m_lim->field(QString::fromLatin1(nome)).storedValue());
    };
    c.beforePost = [](Dataset& ds) {
        if (VazioOuBranco(ds["CDCOMBUST"])) {
            // A row left without a fuel is dropped without a message, where the movement and stock
            // tables refuse the post.
            ds.cancel();
            return;
        }
        ds[QStringLiteral("DTINICOMB")].setValue(ds[QStringLiteral("DTINICOMB_LK")].storedValue());
    };
}

void TDMDia_MRESC::preparaLiminaresVigentes() {
    // Built apart from the maintenance group, since it needs none of it. An injunction counts as
    // in force if granted by the last day of the reference and not revoked before the first:
    // revoked on the first day, it still shows.
    if (m_limVigentes) return;
    // Injunctions in force in the reference, and their fuels (the printed map).
    m_limVigentes = consulta(
        "q_obterLiminaresVigentes",
        QStringLiteral("SELECT NRINSCEST, TPAMBITO, NRLIMINAR, DTCONCESS, DTCASSACAO, DSOBSERV FROM LIMMRESC "
                       "WHERE NRINSCEST = :NRINSCEST AND DTCONCESS <= :DTREFFIM "
                       "AND (DTCASSACAO >= :DTREFINI OR DTCASSACAO IS NULL) ORDER BY TPAMBITO, NRLIMINAR"));
    {
        Dataset& v = *m_limVigentes;
        v.addField(FieldDef(QStringLiteral("NRINSCEST"), ColumnType::Text, 12)).setVisible(false);
        v.addField(FieldDef(QStringLiteral("TPAMBITO"), ColumnType::Text, 1))
            .setLabel(QStringLiteral("Âmbito"))
            .setDisplayWidth(8);
        v["TPAMBITO"].def().onGetText = textoAmbito;
        v.addField(FieldDef(QStringLiteral("NRLIMINAR"), ColumnType::Text, 12))
            .setLabel(QStringLiteral("Número"));
        v.addField(FieldDef(QStringLiteral("DTCONCESS"), ColumnType::Date))
            .setLabel(QStringLiteral("Dt Concessão"))
            .setAlignment(Qt::AlignCenter)
            .setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        v.addField(FieldDef(QStringLiteral("DTCASSACAO"), ColumnType::Date))
            .setLabel(QStringLiteral("Dt Cassação"))
            .setAlignment(Qt::AlignCenter)
            .setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        v.addField(FieldDef(QStringLiteral("DSOBSERV"), ColumnType::Text, 200))
            .setLabel(QStringLiteral("Observação"));
        v.afterScroll = [this](Dataset&) {
            // AbreMRESC opens the injunctions with the fuels closed and then loads the fuels
            // itself; this test keeps a scroll during that opening from loading them a first time.
            if (!m_combLimVigentes->isActive()) return;
            m_combLimVigentes->close();
            reabreLiminaresVigentes();
        };
    }
    m_combLimVigentes =
        consulta("q_obterCombLimVigentes",
                 QStringLiteral(
                     "SELECT tcl.CDCOMBUST, tcl.DTINICOMB, tpc.DSCOMBUST, tpc.DSUNIDADE FROM TPCOMBLIM tcl, "
                     "TPCOMBUST tpc WHERE tcl.NRINSCEST = :NRINSCEST AND tcl.TPAMBITO = :TPAMBITO "
                     "AND tcl.NRLIMINAR = :NRLIMINAR AND tpc.CDCOMBUST = tcl.CDCOMBUST "
                     "AND tpc.DTINICOMB = tcl.DTINICOMB ORDER BY tpc.DSCOMBUST"));
    {
        Dataset& v = *m_combLimVigentes;
        v.addField(FieldDef(QStringLiteral("CDCOMBUST"), ColumnType::Text, 2)).setVisible(false);
        v.addField(FieldDef(QStringLiteral("DTINICOMB"), ColumnType::Date)).setVisible(false);
        v.addField(FieldDef(QStringLiteral("DSCOMBUST"), ColumnType::Text, 40))
            .setLabel(QStringLiteral("Tipo Combustível"));
        v.addField(FieldDef(QStringLiteral("DSUNIDADE"), ColumnType::Text, 10))
            .setLabel(QStringLiteral("Unidade"));
    }
}

Dataset* TDMDia_MRESC::q_obterTRRs() {
    preparaLiminares();
    return m_trrs;
}

Dataset* TDMDia_MRESC::q_MRESCLim() {
    preparaLiminares();
    return m_lim;
}

Dataset* TDMDia_MRESC::q_MRESCTPCombLim() {
    preparaLiminares();
    return m_combLim;
}

Dataset* TDMDia_MRESC::q_obterCombustTRR() {
    preparaLiminares();
    return m_combustTRR;
}

Dataset* TDMDia_MRESC::q_obterLiminaresVigentes() {
    preparaLiminaresVigentes();
    return m_limVigentes;
}

Dataset* TDMDia_MRESC::q_obterCombLimVigentes() {
    preparaLiminaresVigentes();
    return m_combLimVigentes;
}

// The injunctions follow the TRR chosen.
void TDMDia_MRESC::acompanhaTRR() {
    if (!m_lim->isActive()) return;
    const QString trr = m_trrs->isEmpty() ? QString() : TextoGuardado((*m_trrs)["NRINSCEST"]);
    m_lim->setRange({trr}, {trr});
    acompanhaLiminar();
}

// The fuels follow the injunction chosen; a window that listens is told whether its
// commands apply.
void TDMDia_MRESC::acompanhaLiminar() {
    Dataset& l = *m_lim;
    // There is no injunction to act on while one is being inserted or when the open list is empty.
    // A closed list counts as having one, as for the establishments.
    const bool comLiminar = l.state() != Dataset::State::Insert && (!l.isActive() || !l.isEmpty());
    if (NotificaLiminares.habilitada && NotificaLiminares.procedimento) {
        NotificaLiminares.procedimento(comLiminar);
        // For a listening window the fuels close when no injunction applies; the end of this
        // method then leaves them closed.
        if (!comLiminar) m_combLim->close();
    }
    // An injunction in edit has a key and date that may still change, so the fuels wait for the
    // post or cancel, whose state change calls this again.
    if (!l.isActive() || l.isEditing()) return;
    QVariantList chave;
    if (!l.isEmpty())
        chave = {l[QStringLiteral("NRINSCEST")].storedValue(), l[QStringLiteral("TPAMBITO")].storedValue(),
                 l[QStringLiteral("NRLIMINAR")].storedValue()};
    else
        chave = {QString(), QString(), QString()};
    // The fuels to choose from depend on the date granted, so they are read again before the rows
    // that look them up.
    m_combustTRR->close();
    m_combustTRR->setParam(QStringLiteral("DTCONCESS"),
                           l.isEmpty() ? QVariant() : l[QStringLiteral("DTCONCESS")].storedValue());
    m_combustTRR->open();
    // Moving the range would pull the fuel row being edited from under the user.
    if (m_combLim->isActive() && m_combLim->isEditing()) return;
    if (comLiminar || !NotificaLiminares.habilitada) {
        m_combLim->setRange(chave, chave);
        if (!m_combLim->isActive()) m_combLim->open();
    }
}

void TDMDia_MRESC::reabreLiminaresVigentes() {
    Dataset& v = *m_limVigentes;
    Dataset& c = *m_combLimVigentes;
    c.close();
    c.setParam(QStringLiteral("NRINSCEST"), m_NrInscEst);
    // Without an injunction both values are null, and an SQL comparison with null matches no row:
    // the list opens empty.
    c.setParam(QStringLiteral("TPAMBITO"),
               v.isActive() && !v.isEmpty() ? v[QStringLiteral("TPAMBITO")].storedValue() : QVariant());
    c.setParam(QStringLiteral("NRLIMINAR"),
               v.isActive() && !v.isEmpty() ? v[QStringLiteral("NRLIMINAR")].storedValue() : QVariant());
    c.open();
}

// ---------------------------------------------------------------- the map

void TDMDia_MRESC::tomaContribuinte(const QString& NrInscEst, const QString& DtRef) {
    // The row hooks and AbreMRESC read these three members. The kind is read from the table on
    // each call; the code tells P for a station and T for a TRR, and other values get neither
    // treatment.
    m_NrInscEst = NrInscEst;
    m_DtRef = DtRef;
    m_TpMRescModulo =
        TextoDe(valorUnico(QStringLiteral("SELECT TPMRESC FROM SITCONTR WHERE NRINSCEST = ?"), {NrInscEst}));
}

void TDMDia_MRESC::AbreMRESCVerificacao(const QString& NrInscEst, const QString& DtRef) {
    // An open map is opened again on the requested key, without creating a header. With none open
    // the members are enough, since the checks query the tables themselves.
    if (t_MRESC->isActive()) {
        AbreMRESC(NrInscEst, DtRef, false);
        return;
    }
    tomaContribuinte(NrInscEst, DtRef);
}

// Returns false only when the header is missing and may not be created; the three members have
// changed by then. Otherwise the map is left open on the requested key.
bool TDMDia_MRESC::AbreMRESC(const QString& NrInscEst, const QString& DtRef, bool CriaSeAusente) {
    tomaContribuinte(NrInscEst, DtRef);

    const QString ini = iso(CalculaInicioReferencia(DtRef));
    const QString fim = iso(CalculaFimReferencia(DtRef));
    const bool existeCabecalho =
        existe(QStringLiteral("SELECT 1 FROM MRESC WHERE NRINSCEST = ? AND DTREF = ?"), {NrInscEst, DtRef});
    if (!existeCabecalho && !CriaSeAusente) return false;

    if (!existeCabecalho) {
        // Header and carried-over stock go in together: a header alone would be found the next
        // time, and the stock would then not be carried over.
        emTransacao([&] {
            executa(QStringLiteral("INSERT INTO MRESC (NRINSCEST, DTREF) VALUES (?, ?)"), {NrInscEst, DtRef});
            // The stock carried over: each fuel still valid starts with what the
            // previous reference ended with.
            const QString anterior = mesAnterior(DtRef);
            struct Item {
                QString combustivel, inicio;
                double volume;
            };
            // Read to the end and released before the inserts, which go to the same table and run
            // a further query per fuel.
            QList<Item> itens;
            {
                // Rows come from the previous reference but validity is tested against this one;
                // the last day comes before the first, as the statement's placeholders ask.
                ComandoPreparado estoque(Banco::principal(), SqlEstoqueVigente,
                                         {NrInscEst, anterior, fim, ini});
                QSqlQuery& q = estoque.query();
                while (q.next())
                    itens << Item{q.value(0).toString(), q.value(1).toString(), q.value(2).toDouble()};
            }
            for (const Item& i : itens) {
                double saldo = 0;
                ObtemSaldoMovimento(NrInscEst, anterior, saldo, i.inicio, i.combustivel);
                // A fuel that began the previous reference with 100, took in 50 and let out 30.5
                // starts this one with 119.5.
                InsereItemEstoque(NrInscEst, DtRef, i.inicio, i.combustivel,
                                  double(milesimos(i.volume + saldo)) / 1000.0);
            }
        });
    }

    t_MRESC->close();
    t_MRESC->setRange({NrInscEst, DtRef}, {NrInscEst, DtRef});
    t_MRESC->open();
    t_MRESC->findKey({NrInscEst, DtRef});

    // Injunctions in force and the fuels of the reference. The establishments are a
    // list shared by every taxpayer, read only by their maintenance window: opening
    // them here cost each map (a delivery opens one per document) the whole list.
    // Only a TRR has injunctions, and only a TRR's printed map shows those in force:
    // any other map leaves them closed instead of reading them for nothing.
    const bool trr = m_TpMRescModulo == QLatin1String("T");
    // Asked through the member, not the accessor, so that a map without injunctions does not build
    // the datasets just to close them. The fuels close first, which makes the injunctions' scroll
    // hook do nothing.
    if (m_limVigentes) {
        m_combLimVigentes->close();
        m_limVigentes->close();
    }
    if (trr) {
        Dataset& v = *q_obterLiminaresVigentes();
        v.setParam(QStringLiteral("NRINSCEST"), NrInscEst);
        v.setParam(QStringLiteral("DTREFINI"), ini);
        v.setParam(QStringLiteral("DTREFFIM"), fim);
        v.open();
        reabreLiminaresVigentes();
    }
    // The tables close before their lookup source is reloaded for the new reference, and open
    // again once it holds the right fuels.
    for (Dataset* m : {t_MRESCMV_Entrada, t_MRESCMV_Saida, t_MRESCEstoque})
        m->close();
    q_obterCombustVigente->close();
    q_obterCombustVigente->setParam(QStringLiteral("DTREFINI"), ini);
    q_obterCombustVigente->setParam(QStringLiteral("DTREFFIM"), fim);
    q_obterCombustVigente->open();

    t_MRESCMV_Entrada->setRange({NrInscEst, DtRef}, {NrInscEst, DtRef});
    t_MRESCMV_Entrada->setFilter(QStringLiteral("TPMOVIMENT = ?"), {QStringLiteral("E")});
    t_MRESCMV_Entrada->open();
    t_MRESCMV_Saida->setRange({NrInscEst, DtRef}, {NrInscEst, DtRef});
    t_MRESCMV_Saida->setFilter(QStringLiteral("TPMOVIMENT = ?"), {QStringLiteral("S")});
    t_MRESCMV_Saida->open();

    // A station's exits go to the unidentified consumer, so name and state are hidden there but
    // kept on its entries. The injunction columns show for a TRR only.
    const bool posto = m_TpMRescModulo == QLatin1String("P");
    t_MRESCMV_Saida->field(QStringLiteral("DSFORNEC_CALC")).setVisible(!posto);
    t_MRESCMV_Saida->field(QStringLiteral("UF_CALC")).setVisible(!posto);
    t_MRESCMV_Entrada->field(QStringLiteral("DSLIMINAR_CALC")).setVisible(trr);
    t_MRESCMV_Saida->field(QStringLiteral("DSLIMINAR_CALC")).setVisible(trr);
    m_liminaresVigentesHabilitado = trr;

    reabreTotais();
    t_MRESCEstoque->setRange({NrInscEst, DtRef}, {NrInscEst, DtRef});
    t_MRESCEstoque->open();
    return true;
}

// The unqualified name is this method; the call with :: reaches the free function of the same
// name. After it, the open map is closed if taxpayer and reference match; an empty reference
// matches whichever one is open for that taxpayer.
void TDMDia_MRESC::ExcluiMRESC(const QString& NrInscEst, const QString& DtRef) {
    ::ExcluiMRESC(NrInscEst, DtRef);
    // The open map is gone: what was left in edit on it must not come back when the
    // document is stored.
    if (NrInscEst != m_NrInscEst || (!DtRef.isEmpty() && DtRef != m_DtRef)) return;
    for (Dataset* ds : {t_MRESCMV_Entrada, t_MRESCMV_Saida, t_MRESCEstoque}) {
        if (ds->isActive() && ds->isEditing()) ds->cancel();
        ds->close();
    }
    q_MRESCTotais->close();
    t_MRESC->close();
}

// Posts each dataset left in edit, in the order listed. The usual checks apply, so the first
// refusal throws and the ones after it are not posted.
void TDMDia_MRESC::GravaAlteracoesMRESC() {
    // The maintenance datasets never set up have nothing to store.
    for (Dataset* ds : {t_MRESCMV_Entrada, t_MRESCMV_Saida, t_MRESCEstoque, m_lim, m_combLim, m_estab})
        if (ds && ds->isActive() && ds->isEditing()) ds->post();
}

// ---------------------------------------------------------------- pending items

void TDMDia_MRESC::VerificaPendenciasMRESC(const QString& NrInscEst, const QString& DtRef,
                                           QStringList& Pendencias) {
    // The checks append to the list without clearing it. The kind comes from the member, so
    // AbreMRESC or AbreMRESCVerificacao must have run for this taxpayer first, or the injunction
    // checks would follow another's kind.
    VerificaEstoqueMRESC(NrInscEst, DtRef, Pendencias);
    VerificaReferenciaAnteriorMRESC(NrInscEst, DtRef, Pendencias);
    if (m_TpMRescModulo == QLatin1String("T")) VerificaLiminaresMRESC(NrInscEst, DtRef, Pendencias);
}

void TDMDia_MRESC::VerificaEstoqueMRESC(const QString& NrInscEst, const QString& DtRef,
                                        QStringList& Pendencias) {
    const QString ini = iso(CalculaInicioReferencia(DtRef));
    const QString fim = iso(CalculaFimReferencia(DtRef));
    const QString anterior = mesAnterior(DtRef);
    ComandoPreparado estoque(Banco::principal(), SqlEstoqueVigente, {NrInscEst, DtRef, fim, ini});
    QSqlQuery& q = estoque.query();
    while (q.next()) {
        const QString combustivel = q.value(0).toString();
        const QString inicio = q.value(1).toString();
        const double inicial = q.value(2).toDouble();
        const QString descricao = entreAspas(TextoDe(q.value(3)));
        // A null margin reads as 0, so a difference of one thousandth is then reported.
        const double margem = q.value(4).toDouble();
        double saldo = 0;
        // Only a fuel with movement is checked, since without one the stock stays at its initial
        // volume. 10 initial, 5 in and 15.001 out make -1 thousandth, which is reported; 15 out
        // makes 0 and passes.
        if (ObtemSaldoMovimento(NrInscEst, DtRef, saldo, inicio, combustivel) &&
            milesimos(inicial + saldo) < 0)
            Pendencias << QStringLiteral("O") + QStringLiteral("Estoque do combustível ") + descricao +
                              QStringLiteral(" é menor que zero.");
        double saldoAnterior = 0;
        if (ObtemSaldoMovimento(NrInscEst, anterior, saldoAnterior, inicio, combustivel)) {
            const double finalAnterior =
                ObtemVolumeInicial(NrInscEst, anterior, inicio, combustivel) + saldoAnterior;
            // With a margin of 0.5 and 100 at the start, a previous end of 99.5 differs by 500
            // thousandths and passes; 99.499 differs by 501 and is reported. The sign does not
            // matter, so a surplus is reported like a shortage.
            if (std::llabs(milesimos(inicial) - milesimos(finalAnterior)) > milesimos(margem))
                Pendencias
                    << QStringLiteral("O") +
                           QStringLiteral(
                               "A diferença entre o volume em estoque no início da referência e o final da "
                               "referência anterior é superior à margem existente para o combustível ") +
                           descricao + QStringLiteral(".");
        }
    }
}

void TDMDia_MRESC::VerificaReferenciaAnteriorMRESC(const QString& NrInscEst, const QString& DtRef,
                                                   QStringList& Pendencias) {
    // Reported when three things hold: no map in this reference, one in the previous, and a kind
    // other than N. The kind is read from the table, not the member, so this check needs no map
    // opened.
    if (existe(QStringLiteral("SELECT 1 FROM MRESC WHERE NRINSCEST = ? AND DTREF = ?"), {NrInscEst, DtRef}))
        return;
    if (!existe(QStringLiteral("SELECT 1 FROM MRESC WHERE NRINSCEST = ? AND DTREF = ?"),
                {NrInscEst, mesAnterior(DtRef)}))
        return;
    const QString tipo =
        TextoDe(valorUnico(QStringLiteral("SELECT TPMRESC FROM SITCONTR WHERE NRINSCEST = ?"), {NrInscEst}));
    if (tipo == QLatin1String("N")) return;
    Pendencias << QStringLiteral("O") + QStringLiteral("Existe declaração de mapa resumo na referência "
                                                       "anterior, porém a declaração da referência "
                                                       "atual não foi realizada.");
}

void TDMDia_MRESC::VerificaLiminaresMRESC(const QString& NrInscEst, const QString& DtRef,
                                          QStringList& Pendencias) {
    // An injunction revoked during the reference itself still covers its movements: for March, one
    // revoked on 28 February is reported and one revoked on 1 March is not.
    const QString fimAnterior = iso(CalculaFimReferencia(mesAnterior(DtRef)));
    auto ordem = [](const QVariant& v) {
        return CompletaTexto(QString::number(v.toLongLong()), QStringLiteral("0"), 3, true);
    };
    auto sentido = [](const QString& d) {
        return d == QLatin1String("E") ? QStringLiteral("A entrada do combustível ")
                                       : QStringLiteral("A saída do combustível ");
    };

    {
        ComandoPreparado c(Banco::principal(), SqlMovimentoSemLiminar, {NrInscEst, DtRef});
        QSqlQuery& q1 = c.query();
        while (q1.next())
            Pendencias << QStringLiteral("O") + sentido(q1.value(0).toString()) +
                              entreAspas(TextoDe(q1.value(2))) +
                              QStringLiteral(" não possui o respaldo de alguma liminar. Ordem = ") +
                              ordem(q1.value(1)) + QStringLiteral(".");
    }
    {
        ComandoPreparado c(Banco::principal(), SqlMovimentoLiminarCassada, {NrInscEst, DtRef, fimAnterior});
        QSqlQuery& q2 = c.query();
        while (q2.next())
            Pendencias << QStringLiteral("O") + sentido(q2.value(0).toString()) +
                              entreAspas(TextoDe(q2.value(2))) +
                              QStringLiteral(" está se baseando em uma liminar já cassada. Ordem = ") +
                              ordem(q2.value(1)) + QStringLiteral(".");
    }
    // Movements without an injunction number are left out here, since the first check is the one
    // for them; a movement is therefore reported by one of the two, not both.
    ComandoPreparado c(Banco::principal(), SqlMovimentoForaDaLiminar, {NrInscEst, DtRef});
    QSqlQuery& q3 = c.query();
    while (q3.next()) {
        const QString d = q3.value(0).toString();
        QString inicio;
        // The wording is chosen per direction and a row with another type is skipped, while the
        // checks above read anything but E as an exit.
        if (d == QLatin1String("E"))
            inicio = QStringLiteral("A liminar informada não possibilita a entrada do combustível ");
        else if (d == QLatin1String("S"))
            inicio = QStringLiteral("A liminar informada não possibilita a saída do combustível ");
        else
            continue;
        Pendencias << QStringLiteral("O") + inicio + entreAspas(TextoDe(q3.value(2))) +
                          QStringLiteral(". Ordem = ") + ordem(q3.value(1)) + QStringLiteral(".");
    }
}
