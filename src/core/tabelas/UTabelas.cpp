/*
 * Builds the two fixed lists that drive table-wide work: the table catalogue and the report
 * sections. On the first request, the compact rows of definicoes() are joined with the schema
 * registry by table name to get their index definitions, and load layouts, selections and sequence
 * settings are then patched in by row number. Row order is therefore part of the contract: a row
 * inserted, removed or moved shifts those numbers and the pairing with NomesTabelasMRESC(). The
 * filters stay as text with ":rtv" references, to be bound when a statement is run.
 */
#include "UTabelas.h"

#include "UEsquema.h"
#include "UReferencia.h"

#include <QHash>

#include <stdexcept>

namespace {

// Filters of the registration lists. The all-documents filter takes the documents
// from the first accepted month on; DTREF is "MM/AAAA" and that month is a January,
// so its year decides.
QString filtroTodos(const char* chave) {
    // The filter below compares years alone, which is exact only while the first accepted month is
    // January; with a later month it would also let in earlier documents of that year, so the
    // build stops instead.
    static_assert(MesPrimeiroMesAceito == 1);
    // substr(DTREF, 4, 4) takes the year out of "MM/AAAA": "03/2024" gives "2024". Four-digit
    // years order the same as text and as numbers, so the quoted comparison is sound.
    return QStringLiteral("%1 in (:rtv1) and substr(DTREF, 4, 4) >= '%2'")
        .arg(QLatin1String(chave), QString::number(AnoPrimeiroMesAceito));
}
// DTREF must hold the "MM/AAAA" form here, as the match is plain text equality with :rtv2. Tables
// that keep "AAAAMM" need :rtv5 instead, as filtroMes and the DIASIMPL row do.
QString filtroReferencia(const char* chave) {
    return QStringLiteral("%1 in (:rtv1) and DTREF = :rtv2").arg(QLatin1String(chave));
}
// Sets no date condition, so rows of any period are selected, including those before the first
// accepted month that filtroTodos leaves out.
QString filtroInscricao(const char* chave) {
    return QStringLiteral("%1 in (:rtv1)").arg(QLatin1String(chave));
}
QString filtroMes(const char* chave) {
    return QStringLiteral("%1 in (:rtv1) and AAMMREF = :rtv5").arg(QLatin1String(chave));
}

// Injunctions in force during the reference, and the fuels they cover.
const QString kFiltroLiminares = QStringLiteral(
    "NRINSCEST in (:rtv1) and DTCONCESS <= :rtv4 and (DTCASSACAO >= :rtv3 or DTCASSACAO is null)");
// The three fields are matched together as one row value, so a fuel row follows its own injunction
// and not another one of the same taxpayer. The dates test for overlap with the month: for
// 03/2024, an injunction granted on 2024-03-31 or revoked on 2024-03-01 still counts, and a null
// DTCASSACAO means no end. "AAAA-MM-DD" text sorts by date, which the comparisons rely on.
const QString kFiltroCombustiveisLiminar =
    QStringLiteral("NRINSCEST in (:rtv1) and (NRINSCEST, TPAMBITO, NRLIMINAR) in (select NRINSCEST, "
                   "TPAMBITO, NRLIMINAR from "
                   "LIMMRESC where DTCONCESS <= :rtv4 and (DTCASSACAO >= :rtv3 or DTCASSACAO is null))");

// The fuel valid during the reference, looked up by the code decoded before it.
const QString kBuscaCombustivel = QStringLiteral(
    "DTINICOMB=(select DTINICOMB from TPCOMBUST where CDCOMBUST=:CDCOMBUST and DTINICOMB<=:rtv4 and "
    "(DTFIMCOMB>=:rtv3 or DTFIMCOMB is null))");

// One catalogue row in short form. flags must have three characters, since montaCatalogo reads
// positions 0 to 2 without checking the length; opcoesSegundo takes effect only when the schema
// gives the table a secondary index.
struct Definicao {
    const char* nome;
    const char* flags; // "E/C/M"
    const char* tipos;
    QString todos;
    QString referencia;
    const char* operador = "AND";
    std::uint8_t opcoesSegundo = IndiceSemCaixa;
};

// Lists the rows in catalogue order; new ones belong at the end unless the row numbers in
// montaCatalogo are changed too. SITCONTR follows all three registration lists, so it joins their
// filters with "OR": with "AND" a registration would have to be in each list at once.
QList<Definicao> definicoes() {
    const QString FA = filtroTodos("NRINSCEST"), FR = filtroReferencia("NRINSCEST"),
                  FI = filtroInscricao("NRINSCEST"), FM = filtroMes("NRINSCEST");
    // The same filters for tables whose registration column is called CDINSCEST.
    const QString FAcd = filtroTodos("CDINSCEST"), FRcd = filtroReferencia("CDINSCEST"),
                  FIcd = filtroInscricao("CDINSCEST"), FMcd = filtroMes("CDINSCEST");
    // An empty filter makes the taxpayer copy take the table whole. UFIR has one only for all
    // documents; its reference filter picks the month without looking at registrations.
    const QString nada;
    return {
        {"MRESC", "111", "1", FA, FR},
        {"MVMRESC", "111", "1", FA, FR},
        {"ESTMRESC", "111", "1", FA, FR},
        {"TPCOMBLIM", "111", "1", FI, kFiltroCombustiveisLiminar},
        {"LIMMRESC", "111", "1", FI, kFiltroLiminares},
        {"ESTABMRESC", "111", "1", nada, nada},
        {"CERTIFIC", "110", "1", FI, FM},
        {"CFOP", "001", "", nada, nada},
        {"CODICMS", "000", "", nada, nada},
        {"Codigos", "000", "", nada, nada},
        {"DECCAFE", "110", "1", FI, FM},
        {"DEDEMPRE", "000", "", nada, nada},
        {"DEDVLRRC", "000", "", nada, nada},
        // A DS document keeps its reference as "AAAAMM" in DTREF.
        {"DIASIMPL", "110", "2", FI, QStringLiteral("NRINSCEST in (:rtv1) and DTREF = :rtv5")},
        {"ESTADOS", "000", "", nada, nada},
        {"LIGAS", "000", "", nada, nada},
        {"LOCAIS", "000", "", nada, nada},
        {"MOVCAFE", "110", "1", FI, FM},
        {"MOVIMENT", "000", "", nada, nada},
        {"MUNICIP", "000", "", nada, nada},
        {"SITCONTR", "110", "123", FI, FI, "OR"},
        {"SITDIA", "110", "1", FAcd, FRcd},
        {"SITDIA2", "110", "1", FAcd, FRcd},
        {"UFIR", "110", "12", nada, QStringLiteral("AAMMREF = :rtv5")},
        {"DOCSTRAN", "000", "", nada, nada},
        {"PROTOCS", "000", "", nada, nada, "AND", IndiceSemCaixa | IndiceDescendente},
        {"saidas", "010", "", FIcd, FMcd},
        {"estimmee", "000", "", nada, nada},
        {"DEFSCFOP", "000", "", nada, nada},
        {"INFESP", "011", "", FA, FR},
        {"TPOPERACAONF", "001", "", nada, nada},
        {"TIPOPERA", "001", "", nada, nada},
        {"NATUREZAS", "001", "", nada, nada},
        {"NATOPERA", "001", "", nada, nada},
        {"DMCAS", "111", "1", FA, FR},
        {"DMCASTRN", "111", "1", FA, FR},
        {"DMCASRCB", "111", "1", FA, FR},
        {"DMCASUTL", "111", "1", FA, FR},
        {"PRODUTORRURAL", "111", "3", FA, FR},
        {"DETENERGIA", "111", "1", FA, FR},
        {"DETTRANSP", "111", "1", FA, FR},
        {"DETCOMUNIC", "111", "1", FA, FR},
        {"DETVLADICIONADO", "111", "1", FA, FR},
        {"DETMUDANCA", "111", "1", FA, FR},
        {"GIICMS", "111", "1", FA, FR},
        {"ESTOQUE", "111", "1", FA, FR},
        {"TPCOMBUST", "001", "", nada, nada},
        {"LIMENTRE", "011", "", nada, nada},
    };
}

// Works in two passes: each short row is first expanded with its indexes from the schema, then
// chosen rows get their extra texts by number. The second pass needs the complete list, as it
// reaches up to row 45.
QList<TInfoTable> montaCatalogo() {
    // Index definitions come from the one schema registry, so the catalogue, the
    // CREATE statements and a rebuild of the indexes can never disagree.
    QHash<QString, TableDef> esquema;
    // Names are keyed in upper case so that rows such as "saidas" or "Codigos" match the schema
    // whatever its letter case; Nome keeps the spelling of the row.
    for (const TableDef& t : TabelasKova())
        esquema.insert(t.name.toUpper(), t);

    QList<TInfoTable> r;
    for (const Definicao& d : definicoes()) {
        TInfoTable l;
        l.Nome = QString::fromLatin1(d.nome);
        const auto it = esquema.constFind(l.Nome.toUpper());
        // A row without a schema table stops the build of the catalogue, because there would be no
        // primary key to give it. The exception reaches the caller of CatalogoTabelas().
        if (it == esquema.cend()) throw std::logic_error("catalogue table missing from the schema");
        // Key fields are joined with ";", the form that camposChave() splits again: fields A and B
        // become "A;B".
        l.Indices[0] = {QStringLiteral("PrimaryKey"), it->primaryKey.join(QLatin1Char(';')),
                        std::uint8_t(IndicePrimario | IndiceUnico)};
        l.QtdIndices = 1;
        // Only the first secondary index of the schema fits in the catalogue row; further ones are
        // not carried over. Without one, QtdIndices stays 1 and the second entry must not be read.
        if (!it->indexes.isEmpty()) {
            const IndexDef& ix = it->indexes.first();
            l.Indices[1] = {ix.name, ix.columns.join(QLatin1Char(';')), d.opcoesSegundo};
            l.QtdIndices = 2;
        }
        // "110", for example, means delivery yes, backup yes, third flag no, which overrides the
        // default of true in NaManutencao.
        l.NaEntrega = d.flags[0] == '1';
        l.NaCopia = d.flags[1] == '1';
        l.NaManutencao = d.flags[2] == '1';
        l.Tipos = QString::fromLatin1(d.tipos);
        l.FiltroTodos = d.todos;
        l.FiltroReferencia = d.referencia;
        l.Operador = QString::fromLatin1(d.operador);
        r << l;
    }

    // Load layouts of the fuel-map rows.
    const QString inscricaoReferencia = QStringLiteral("NRINSCEST=:rtv1;DTREF=:rtv2");
    // Entry i belongs to catalogue row i, so "R" loads MVMRESC. The order of the items sets the
    // columns: after the letter R, TPMOVIMENT is column 2, NRORDEM 3 to 7 and CDCOMBUST 8 to 9.
    // NRVOLUME=N12,3 takes 15 columns, so "000000001234500" reads as 1234.5. The fuel look-up uses
    // no columns and stands last because it needs CDCOMBUST already decoded.
    const QString cargas[6][2] = {
        {QStringLiteral("Q"), inscricaoReferencia},
        {QStringLiteral("R"),
         inscricaoReferencia +
             QStringLiteral(";TPMOVIMENT=A1;NRORDEM=N5;CDCOMBUST=A2;TPCONS=A1;TPPESSOA=A1;"
                            "NRIDENT=A14;NRVOLUME=N12,3;TPAMBITO=A1;NRLIMINAR=A12;") +
             kBuscaCombustivel},
        {QStringLiteral("S"), inscricaoReferencia +
                                  QStringLiteral(";CDCOMBUST=A2;NRVOLINI=N12,3;DSOBSERV=A200;") +
                                  kBuscaCombustivel},
        {QStringLiteral("U"),
         QStringLiteral("NRINSCEST=:rtv1;TPAMBITO=A1;NRLIMINAR=A12;CDCOMBUST=A2;") + kBuscaCombustivel},
        {QStringLiteral("T"),
         QStringLiteral("NRINSCEST=:rtv1;TPAMBITO=A1;NRLIMINAR=A12;DTCONCESS=D;DTCASSACAO=D;DSOBSERV=A200")},
        {QStringLiteral("P"), QStringLiteral("TPPESSOA=A1;NRIDENT=A14;DSRAZAOSOC=A46;CDUF=A2")},
    };
    for (int i = 0; i < 6; ++i) {
        r[i].RegistroCarga = cargas[i][0];
        r[i].LayoutCarga = cargas[i][1];
    }

    // Selections of the fuel-map, credit and per-municipality rows.
    const QString selecao = QStringLiteral("NRINSCEST in (:rtv1) and DTREF=:rtv2");
    // Row 0 is MRESC, 34 to 37 are the DMCAS tables and 39 to 45 run from DETENERGIA to ESTOQUE.
    // Row 38, PRODUTORRURAL, is skipped and keeps an empty selection.
    for (int i : {0, 34, 35, 36, 37, 39, 40, 41, 42, 43, 44, 45}) {
        r[i].FiltroSelecao = selecao;
        r[i].CamposSelecao = r[i].ExpressoesSelecao = QStringLiteral("*");
    }
    // Row 42 is DETVLADICIONADO. This must come after the loop, which would otherwise put "*" back
    // over the named fields.
    r[42].CamposSelecao = r[42].ExpressoesSelecao = QStringLiteral("NRINSCEST;DTREF;CDMUNICIP;VLMERCADORIAS");
    // For MVMRESC the two lists run in parallel, split at ";": "*" pairs with "*", and CDUF pairs
    // with a sub-select that fetches it from ESTABMRESC by the row's TPPESSOA and NRIDENT.
    r[1].FiltroSelecao = selecao;
    r[1].CamposSelecao = QStringLiteral("*;CDUF");
    r[1].ExpressoesSelecao =
        QStringLiteral("*;(select CDUF from ESTABMRESC where TPPESSOA=:TPPESSOA and NRIDENT=:NRIDENT)");
    r[2].FiltroSelecao = selecao;
    r[2].CamposSelecao = r[2].ExpressoesSelecao = QStringLiteral("*");
    const QString seq = QStringLiteral("NRINSCEST=:rtv1 and DTREF=:rtv2 and NRSEQ=:rtv0");
    // These letters overlap with RegistroCarga but mean other tables: "R" is MVMRESC there and
    // ESTMRESC here, "P" is ESTABMRESC there and MRESC here. The two sets must not be mixed in one
    // look-up.
    r[0].RegistroSeq = QStringLiteral("P");
    r[1].RegistroSeq = QStringLiteral("Q");
    r[2].RegistroSeq = QStringLiteral("R");
    for (int i = 0; i < 3; ++i)
        r[i].FiltroSeq = seq;
    // Unlike the load layout, this one has CDUF between NRIDENT and NRVOLUME, so the fields from
    // NRVOLUME on start two columns later relative to NRIDENT. MRESC gets no such layout.
    r[1].LayoutSeq =
        QStringLiteral("TPMOVIMENT=A1;NRORDEM=N5;CDCOMBUST=A2;TPCONS=A1;TPPESSOA=A1;NRIDENT=A14;CDUF=A2;"
                       "NRVOLUME=N12,3;TPAMBITO=A1;NRLIMINAR=A12;");
    r[2].LayoutSeq = QStringLiteral("CDCOMBUST=A2;NRVOLINI=N12,3;DSOBSERV=A200;");
    return r;
}

// The "is not null" conditions drop rows in which all the tested value columns are null; a stored
// zero still counts as filled. Tabela is no unique key, as SITDIA appears twice, once for each
// answer.
QList<TInfoEspTable> montaSecoes() {
    const QString base = QStringLiteral("NRINSCEST in (:rtv1) and DTREF = :rtv2");
    // Ends in an open comparison that the two SITDIA sections complete with 'S' or 'N', so a row
    // with any other value falls in neither.
    const QString sitdia = QStringLiteral("CDINSCEST in (:rtv1) and DTREF = :rtv2 and IC_CAMPO49 = ");
    return {
        {QStringLiteral("DETENERGIA"), base, QStringLiteral("Detalhamento Energia Elétrica")},
        {QStringLiteral("DETTRANSP"), base + QStringLiteral(" and (VLSERVICOS is not null)"),
         QStringLiteral("Detalhamento de Transportes")},
        {QStringLiteral("DETCOMUNIC"),
         base + QStringLiteral(" and (VLSERVICOS is not null or VLMERCADORIAS is not null)"),
         QStringLiteral("Detalhamento de Comunicações")},
        {QStringLiteral("DMCAS"), base, QStringLiteral("Detalhamento Créditos Acumulados")},
        {QStringLiteral("DETMUDANCA"), base + QStringLiteral(" and (VLCONTABIL is not null)"),
         QStringLiteral("Mudança de Município")},
        {QStringLiteral("DETVLADICIONADO"), base + QStringLiteral(" and (VLMERCADORIAS is not null)"),
         QStringLiteral("Valor Adicionado por Município")},
        {QStringLiteral("GIICMS"),
         base + QStringLiteral(
                    " and (VLCONTABIL is not null or VLBASECALC is not null or VLOUTRAS is not null or "
                    "VLPETRENERG is not null or VLOUTRAS2 is not null)"),
         QStringLiteral("GI/ICMS")},
        {QStringLiteral("ESTOQUE"),
         base + QStringLiteral(
                    " and (VLESTINI is not null or VLESTINIATU is not null or VLESTFIM is not null or "
                    "VLESTFIMATU is not null)"),
         QStringLiteral("Estoque")},
        {QStringLiteral("DECCAFE"), QStringLiteral("NRINSCEST in (:rtv1) and AAMMREF = :rtv5"),
         QStringLiteral("Movimento do Café Crú")},
        {QStringLiteral("MRESC"), base, QStringLiteral("Detalhamento Mapa Resumo Combustível")},
        {QStringLiteral("SITDIA"), sitdia + QStringLiteral("'S'"),
         QStringLiteral("Opção para Regime Especial: Sim")},
        {QStringLiteral("SITDIA"), sitdia + QStringLiteral("'N'"),
         QStringLiteral("Opção para Regime Especial: Não")},
    };
}

} // namespace

// Skipping empty parts makes an empty key give an empty list instead of a list with one blank
// field name.
QStringList TInfoTable::camposChave() const {
    return Indices[0].Campos.split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// The local static is built once even when threads arrive together, and the reference stays valid
// until the program ends. If the build throws, nothing is kept and the next call tries again.
const QList<TInfoTable>& CatalogoTabelas() {
    static const QList<TInfoTable> catalogo = montaCatalogo();
    return catalogo;
}

const QList<TInfoEspTable>& SecoesDetalhe() {
    static const QList<TInfoEspTable> secoes = montaSecoes();
    return secoes;
}

// Repeats by hand the names of catalogue rows 0 to 5; a change in either place must be made in the
// other, or a load line would go into the wrong table.
const QStringList& NomesTabelasMRESC() {
    static const QStringList nomes{QStringLiteral("MRESC"),    QStringLiteral("MVMRESC"),
                                   QStringLiteral("ESTMRESC"), QStringLiteral("TPCOMBLIM"),
                                   QStringLiteral("LIMMRESC"), QStringLiteral("ESTABMRESC")};
    return nomes;
}

// Any value other than 1 or 2, zero included, accepts the row, so a mistaken mode widens the walk
// to the whole catalogue instead of emptying it.
bool NoModo(const TInfoTable& Linha, int Modo) {
    if (Modo == ModoEntrega) return Linha.NaEntrega;
    if (Modo == ModoCopia) return Linha.NaCopia;
    return true;
}
