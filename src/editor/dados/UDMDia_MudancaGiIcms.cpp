// The change of municipality (one value per CFOP group of the month) and the GI/ICMS
// per state (entries and exits of the previous year): their datasets, the rows a
// first showing creates, the direction of each GI/ICMS view and the counts the
// validation reads.
#include "UDMDia.h"
#include "UReferencia.h"

#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "UDia.h"

#include <QDate>

namespace {

// The one state whose new GI/ICMS row is inserted with zeros. New rows of other states name no
// amount, so the user still has to fill them in.
const QString EstadoProprio = QStringLiteral("OV");

// The amounts a direction's home-state row gets at 0 when it is created.
const char* const ValoresEntradas[] = {"VLCONTABIL", "VLBASECALC", "VLOUTRAS", "VLPETRENERG", "VLOUTRAS2"};
// Exits carry a second pair, VLCONTABIL2 and VLBASECALC2. q_GIICMSPreenchidasS counts a row only
// when both pairs are non-null, so dropping one here would leave a new home-state row uncounted.
const char* const ValoresSaidas[] = {"VLCONTABIL", "VLBASECALC",  "VLCONTABIL2", "VLBASECALC2",
                                     "VLOUTRAS",   "VLPETRENERG", "VLOUTRAS2"};
// The union of both directions: the two views share one table, so each gets the amount handlers on
// all seven fields.
const char* const ValoresGiIcms[] = {"VLCONTABIL", "VLCONTABIL2", "VLBASECALC", "VLBASECALC2",
                                     "VLOUTRAS",   "VLPETRENERG", "VLOUTRAS2"};

// A row's own text or, when its code is in no list, the code itself.
void codigoQuandoVazio(Field& f, QString& texto, const char* campoCodigo) {
    // Changes only the text shown; the calculated field stays null. If DescricoesCFOP has no entry
    // for group 1101, for example, its row shows "1101" instead of a blank.
    if (f.isNull()) texto = f.dataset().field(QString::fromLatin1(campoCodigo)).asString();
}

} // namespace

// Runs before CriaLinhasMudancaMunicipio and CriaLinhasGiIcms, which use the queries created here.
// The three table datasets it configures must already exist.
void TDMDia::preparaMudancaGiIcms() {
    auto monetario = [this](Field& f) {
        f.def().onValidate = [this](Field& campo) { t_CredTransferidoVLTRANSFValidate(campo); };
        f.def().onSetText = [this](Field& campo, const QString& texto) {
            t_CredTransferidoVLTRANSFSetText(campo, texto);
        };
    };

    // ---- Change of municipality
    Dataset& m = *t_MudancaMunicipio;
    for (const char* nome : {"NRINSCEST", "DTREF", "CDCFOP_I"})
        m[nome].setVisible(false);
    m["VLCONTABIL"].setLabel(QStringLiteral("Vl Contábil"));
    monetario(m["VLCONTABIL"]);
    FieldDef ds(QStringLiteral("DSCFOP"), ColumnType::Text, 255, FieldKind::Calculated);
    ds.label = QStringLiteral("CFOP");
    ds.readOnly = true;
    ds.onGetText = [](Field& f, QString& texto, bool) { codigoQuandoVazio(f, texto, "CDCFOP_I"); };
    m.addField(ds);
    m.moveField(QStringLiteral("DSCFOP"), 0);
    m.onCalcFields = [this](Dataset& d) {
        // The map is filled by CriaLinhasMudancaMunicipio, so rows calculated earlier have no
        // description until its final recalc.
        const auto it = DescricoesCFOP.constFind(d["CDCFOP_I"].asInteger());
        if (it != DescricoesCFOP.cend()) d["DSCFOP"].setValue(*it);
    };
    m.afterInsert = [this](Dataset& d) { t_MudancaMunicipioAfterInsert(d); };

    // The conditions on M stay in the ON clause: moved to WHERE, they would drop the groups
    // without a stored row. A stored row whose VLCONTABIL is null gives null, not 0, because the
    // CASE tests only whether the row exists.
    q_MudancaMunicipio = new Dataset(this);
    q_MudancaMunicipio->setObjectName(QStringLiteral("q_MudancaMunicipio"));
    // The groups with a stored value and those without one (value 0), as one list.
    q_MudancaMunicipio->setSql(QStringLiteral(
        "SELECT D.CDCFOP_A AS cdcfop_a, D.CDCFOP_I AS cdcfop_i, D.DSCFOP AS dscfop, "
        "CASE WHEN M.CDCFOP_I IS NULL THEN 0 ELSE M.VLCONTABIL END AS vlcontabil "
        "FROM DEFSCFOP D LEFT JOIN DETMUDANCA M ON M.NRINSCEST = :nrinscest AND M.DTREF = :dtref "
        "AND M.CDCFOP_I = D.CDCFOP_I "
        "WHERE D.TPCFOP = '1' AND D.DTINICIAL <= :datai AND (D.DTFINAL >= :dataf OR D.DTFINAL IS NULL) "
        "AND substr(D.CDCFOP_A, 1, 1) IN ('1', '2', '3', '5', '6', '7') "
        "ORDER BY D.CDCFOP_I"));
    q_MudancaMunicipio->addField(FieldDef(QStringLiteral("cdcfop_a"), ColumnType::Text, 5));
    q_MudancaMunicipio->addField(FieldDef(QStringLiteral("cdcfop_i"), ColumnType::Integer));
    q_MudancaMunicipio->addField(FieldDef(QStringLiteral("dscfop"), ColumnType::Text, 255));
    q_MudancaMunicipio->addField(FieldDef(QStringLiteral("vlcontabil"), ColumnType::Amount));

    // ---- GI/ICMS: two views of one table, each on its own direction.
    for (Dataset* g : {t_EstadosIcmsE, t_EstadosIcmsS}) {
        for (const char* nome : {"NRINSCEST", "DTREF", "SGLOCAL", "TIPO"})
            (*g)[nome].setVisible(false);
        for (const char* nome : ValoresGiIcms)
            monetario((*g)[nome]);
        FieldDef nomeEstado(QStringLiteral("DSLOCAL"), ColumnType::Text, 30, FieldKind::Calculated);
        nomeEstado.label = QStringLiteral(" Estado");
        nomeEstado.readOnly = true;
        nomeEstado.onGetText = [](Field& f, QString& texto, bool) { codigoQuandoVazio(f, texto, "SGLOCAL"); };
        g->addField(nomeEstado);
        g->moveField(QStringLiteral("DSLOCAL"), 0);
        g->onCalcFields = [this](Dataset& d) {
            const auto it = NomesEstados.constFind(d["SGLOCAL"].asString());
            if (it != NomesEstados.cend()) d["DSLOCAL"].setValue(*it);
        };
        // Both views share this handler, since refusing an insert does not depend on the
        // direction.
        g->afterInsert = [this](Dataset& d) { t_EstadosIcmsEAfterInsert(d); };
    }
    // The direction is a bound filter, in force from the first opening on.
    t_EstadosIcmsE->setFilter(QStringLiteral("TIPO = ?"), {QStringLiteral("E")});
    t_EstadosIcmsS->setFilter(QStringLiteral("TIPO = ?"), {QStringLiteral("S")});
    // Each view stamps its own TIPO on every post, so a saved row keeps matching the filter that
    // shows it.
    t_EstadosIcmsE->beforePost = [this](Dataset& d) { t_EstadosIcmsEBeforePost(d); };
    t_EstadosIcmsS->beforePost = [this](Dataset& d) { t_EstadosIcmsSBeforePost(d); };
    t_EstadosIcmsE->afterPost = [this](Dataset& d) { t_EstadosIcmsEAfterPost(d); };
    t_EstadosIcmsS->afterPost = [this](Dataset& d) { t_EstadosIcmsSAfterPost(d); };
    t_EstadosIcmsE->afterScroll = [this](Dataset& d) { t_EstadosIcmsEAfterScroll(d); };
    t_EstadosIcmsS->afterScroll = [this](Dataset& d) { t_EstadosIcmsSAfterScroll(d); };

    auto consulta = [this](const char* nome, const QString& sql) {
        auto* q = new Dataset(this);
        q->setObjectName(QString::fromLatin1(nome));
        q->setSql(sql);
        return q;
    };
    q_Estados =
        consulta("q_Estados", QStringLiteral("SELECT DSLOCAL, SGLOCAL FROM ESTADOS ORDER BY SGLOCAL"));
    q_Estados->addField(FieldDef(QStringLiteral("DSLOCAL"), ColumnType::Text, 30));
    q_Estados->addField(FieldDef(QStringLiteral("SGLOCAL"), ColumnType::Text, 5));
    q_TotalEstados = consulta("q_TotalEstados", QStringLiteral("SELECT COUNT(*) AS TOTAL FROM ESTADOS"));
    q_TotalEstados->addField(FieldDef(QStringLiteral("TOTAL"), ColumnType::Integer));
    // A null amount marks a state as not filled in, while a typed 0 counts as filled. Entries need
    // one pair of amounts, exits need two.
    q_GIICMSPreenchidasE =
        consulta("q_GIICMSPreenchidasE",
                 QStringLiteral("SELECT COUNT(*) AS TOTAL_E FROM GIICMS "
                                "WHERE NRINSCEST = :rtv_NRINSCEST AND DTREF = :rtv_DTREF AND TIPO = 'E' "
                                "AND VLCONTABIL IS NOT NULL AND VLBASECALC IS NOT NULL"));
    q_GIICMSPreenchidasE->addField(FieldDef(QStringLiteral("TOTAL_E"), ColumnType::Integer));
    q_GIICMSPreenchidasS =
        consulta("q_GIICMSPreenchidasS",
                 QStringLiteral("SELECT COUNT(*) AS TOTAL_S FROM GIICMS "
                                "WHERE NRINSCEST = :rtv_NRINSCEST AND DTREF = :rtv_DTREF AND TIPO = 'S' "
                                "AND VLCONTABIL IS NOT NULL AND VLCONTABIL2 IS NOT NULL "
                                "AND VLBASECALC IS NOT NULL AND VLBASECALC2 IS NOT NULL"));
    q_GIICMSPreenchidasS->addField(FieldDef(QStringLiteral("TOTAL_S"), ColumnType::Integer));
}

// Inserts the month's missing groups and returns all of them in code order, not just the new ones:
// with 10, 20 and 30 valid and 20 stored, it inserts 10 and 30 and returns 10, 20, 30.
// t_MudancaMunicipio must already show the current NRINSCEST and DTREF, since the lookup in it
// decides what is missing.
QList<qint64> TDMDia::CriaLinhasMudancaMunicipio() {
    Dataset& q = *q_MudancaMunicipio;
    Dataset& m = *t_MudancaMunicipio;
    q.close();
    // One day serves as both bounds, so validity is judged on that day alone: a group starting
    // later in the month is left out, one ending later is kept.
    const QString dia = PrimeiroDiaIso(DTREF);
    q.setParam(QStringLiteral("datai"), dia);
    q.setParam(QStringLiteral("dataf"), dia);
    q.setParam(QStringLiteral("nrinscest"), NRINSCEST);
    q.setParam(QStringLiteral("dtref"), DTREF);
    QList<qint64> grupos;
    QList<qint64> faltam;
    try {
        q.open();
        // Cleared only after the query has opened, so a failed open leaves the previous
        // descriptions and scopes in place.
        DescricoesCFOP.clear();
        AmbitosCFOP.clear();
        for (int i = 0; i < q.recordCount(); ++i) {
            const qint64 cfop = q.valueAt(i, QStringLiteral("cdcfop_i")).toLongLong();
            DescricoesCFOP.insert(cfop, q.valueAt(i, QStringLiteral("dscfop")).toString());
            const QString escopo = q.valueAt(i, QStringLiteral("cdcfop_a")).toString();
            // Keeps only the first character, so a code beginning with 5 is stored under '5'. The
            // test keeps at(0) within bounds.
            if (!escopo.isEmpty()) AmbitosCFOP.insert(cfop, escopo.at(0));
            grupos << cfop;
            // Looks the key up by itself: a null result means that no row has this group.
            if (m.lookup(QStringLiteral("CDCFOP_I"), {cfop}, QStringLiteral("CDCFOP_I")).isNull())
                faltam << cfop;
        }
        q.close();
    } catch (...) {
        q.close();
        throw;
    }
    // The inserts go straight to the table by SQL, so they bypass t_MudancaMunicipioAfterInsert,
    // which would cancel them while tag is 0. The dataset does not see them until the refresh
    // below.
    if (!faltam.isEmpty()) {
        emTransacao([&] {
            for (qint64 cfop : std::as_const(faltam))
                executa(
                    QStringLiteral("INSERT INTO DETMUDANCA (NRINSCEST, DTREF, CDCFOP_I) VALUES (?, ?, ?)"),
                    {NRINSCEST, DTREF, cfop});
        });
        const Dataset::BatchGuard lote(m, 1);
        m.refresh();
    }
    // Needed even when nothing was inserted: the rows were calculated before DescricoesCFOP was
    // rebuilt.
    m.recalc();
    return grupos;
}

// Creates the missing state rows of one direction. tabela must be the view filtered on the same
// tipo, or states present only in the other direction would be misjudged. Any tipo other than "E"
// takes the exit columns, and it is written to TIPO as given.
void TDMDia::CriaLinhasGiIcms(Dataset* tabela, const QString& tipo) {
    QStringList colunas;
    if (tipo == QLatin1String("E"))
        for (const char* c : ValoresEntradas)
            colunas << QString::fromLatin1(c);
    else
        for (const char* c : ValoresSaidas)
            colunas << QString::fromLatin1(c);
    QStringList faltam;
    q_Estados->close();
    try {
        q_Estados->open();
        // Both directions share this map, and each call rebuilds it from the full state list, so
        // the order of the calls does not matter.
        NomesEstados.clear();
        for (int i = 0; i < q_Estados->recordCount(); ++i) {
            const QString sigla = q_Estados->valueAt(i, QStringLiteral("SGLOCAL")).toString();
            NomesEstados.insert(sigla, q_Estados->valueAt(i, QStringLiteral("DSLOCAL")).toString());
            if (tabela->lookup(QStringLiteral("SGLOCAL"), {sigla}, QStringLiteral("SGLOCAL")).isNull())
                faltam << sigla;
        }
        q_Estados->close();
    } catch (...) {
        q_Estados->close();
        throw;
    }
    if (!faltam.isEmpty()) {
        // The zeros are literals, one per column, so the bound values stay at four: for entries
        // the list ends as "?, ?, ?, ?, 0, 0, 0, 0, 0", for exits with seven zeros.
        const QString zeros =
            QStringLiteral("INSERT INTO GIICMS (NRINSCEST, DTREF, SGLOCAL, TIPO, %1) "
                           "VALUES (?, ?, ?, ?%2)")
                .arg(colunas.join(QStringLiteral(", ")), QStringLiteral(", 0").repeated(colunas.size()));
        // Takes the same four values in the same order as the statement above, which lets a single
        // call run either one.
        const QString vazia =
            QStringLiteral("INSERT INTO GIICMS (NRINSCEST, DTREF, SGLOCAL, TIPO) VALUES (?, ?, ?, ?)");
        emTransacao([&] {
            for (const QString& sigla : std::as_const(faltam))
                executa(sigla == EstadoProprio ? zeros : vazia, {NRINSCEST, DTREF, sigla, tipo});
        });
        const Dataset::BatchGuard lote(*tabela, 1);
        tabela->refresh();
    }
    // Fills DSLOCAL from the rebuilt names, also for rows that already existed.
    tabela->recalc();
}

// With tag at 0 the row just inserted is cancelled at once; a nonzero tag lets an insert made by
// the program stand.
void TDMDia::t_MudancaMunicipioAfterInsert(Dataset& DataSet) {
    // Rows come only from the list of the month's groups, never from the user.
    comCodigo(QStringLiteral("[DMDIA-ERR011]"), [&] {
        if (DataSet.tag == 0) DataSet.cancel();
    });
}

void TDMDia::t_EstadosIcmsEAfterInsert(Dataset& DataSet) {
    // One row per state, created by the program: the user adds none.
    comCodigo(QStringLiteral("[DMDIA-ERR009]"), [&] {
        if (DataSet.tag == 0) DataSet.cancel();
    });
}

// Overwrites whatever TIPO the row held; a value other than "E" would take it out of this view.
void TDMDia::t_EstadosIcmsEBeforePost(Dataset& DataSet) {
    DataSet["TIPO"].setValue(QStringLiteral("E"));
}

void TDMDia::t_EstadosIcmsSBeforePost(Dataset& DataSet) {
    DataSet["TIPO"].setValue(QStringLiteral("S"));
}

// Refreshes the entry totals after a single edit. A nonzero tag skips this, and so does a module
// without a window.
void TDMDia::t_EstadosIcmsEAfterPost(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR010]"), [&] {
        if (DataSet.tag == 0 && janela) janela->AtualizaTotaisGiIcmsEntradas();
    });
}

// The exit counterpart: same conditions, but only the exit totals are refreshed.
void TDMDia::t_EstadosIcmsSAfterPost(Dataset& DataSet) {
    comCodigo(QStringLiteral("[DMDIA-ERR010]"), [&] {
        if (DataSet.tag == 0 && janela) janela->AtualizaTotaisGiIcmsSaidas();
    });
}

// Editing in the grid is adjusted again for each row that becomes current. The datasets also
// scroll with no window attached, hence the null test.
void TDMDia::t_EstadosIcmsEAfterScroll(Dataset&) {
    if (janela) janela->AjustaEdicaoGiIcms(janela->Grade8);
}

// Same as for the entries, on the grid of the exits.
void TDMDia::t_EstadosIcmsSAfterScroll(Dataset&) {
    if (janela) janela->AjustaEdicaoGiIcms(janela->Grade9);
}
