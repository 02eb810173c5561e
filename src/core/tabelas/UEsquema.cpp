/*
 * Describes the data model as plain values, from which the schema registry is filled. One-letter
 * helpers each make a column of one type, tabela joins columns, key and indexes into a TableDef,
 * and three functions collect the tables into lists. TabelasKova joins those lists and
 * RegistraEsquema hands the result to Schema::define. The order of the columns within a table is
 * part of the data, so a new column must not be slipped in between existing ones. The types and
 * sizes given here also decide what the CSV loader accepts.
 */
#include "UEsquema.h"

#include <initializer_list>

namespace {

// tamanho is the longest text allowed, in characters; the CSV loader refuses anything longer.
ColumnDef A(const char* nome, int tamanho) {
    return {QString::fromLatin1(nome), ColumnType::Text, tamanho};
}
// A text key part that may be empty, stored as '' (key columns are NOT NULL).
ColumnDef AV(const char* nome, int tamanho) {
    ColumnDef c{QString::fromLatin1(nome), ColumnType::Text, tamanho};
    // Without this flag an empty value would fall under the empty-to-NULL rule, and the key would
    // refuse the row.
    c.emptyAsBlank = true;
    return c;
}
// The 0 stands for no length limit, as in the other helpers that take no size. Amount is a decimal
// number and also serves some document numbers, such as NRPROCESSO.
ColumnDef N(const char* nome) {
    return {QString::fromLatin1(nome), ColumnType::Amount, 0};
}
ColumnDef I(const char* nome) {
    return {QString::fromLatin1(nome), ColumnType::Integer, 0};
}
// For full dates only. References by month are text columns made with A.
ColumnDef D(const char* nome) {
    return {QString::fromLatin1(nome), ColumnType::Date, 0};
}
ColumnDef DH(const char* nome) {
    return {QString::fromLatin1(nome), ColumnType::DateTime, 0};
}
// Text without a length limit, unlike A.
ColumnDef M(const char* nome) {
    return {QString::fromLatin1(nome), ColumnType::Memo, 0};
}
ColumnDef L(const char* nome) {
    return {QString::fromLatin1(nome), ColumnType::Logical, 0};
}

// Splits "NRINSCEST;DTREF" into two names. Skipping empty parts makes "" an empty list instead of
// a list with one empty name, which is how ADC and LIMITMEE declare that they have no key.
QStringList chave(const char* campos) {
    return QString::fromLatin1(campos).split(QLatin1Char(';'), Qt::SkipEmptyParts);
}

// campos uses the same semicolon list as the keys, and its order is the order of the index.
IndexDef indiceSemCaixa(const char* nome, const char* campos) {
    IndexDef ix;
    ix.name = QString::fromLatin1(nome);
    ix.columns = chave(campos);
    ix.caseInsensitive = true;
    return ix;
}

// colunas fixes the column order and chavePrimaria the key order; the two may differ, as in
// ESTMRESC. Each key name has to be spelt like one of the columns.
TableDef tabela(const char* nome, const char* chavePrimaria, std::initializer_list<ColumnDef> colunas,
                QList<IndexDef> indices = {}) {
    TableDef t;
    t.name = QString::fromLatin1(nome);
    t.columns = QList<ColumnDef>(colunas);
    t.primaryKey = chave(chavePrimaria);
    t.indexes = std::move(indices);
    return t;
}

// Numbered column families ("VLOUTROS34" .. "VLOUTROS39").
void serie(QList<ColumnDef>& colunas, const char* prefixo, int de, int ate, ColumnType tipo,
           int tamanho = 0) {
    // Both ends are included: 34 to 39 appends six columns. The number is written without leading
    // zeros, so a name like DSOUTROS04 has to be listed by hand.
    for (int n = de; n <= ate; ++n)
        colunas.append({QString::fromLatin1(prefixo) + QString::number(n), tipo, tamanho});
}

// NRINSCEST has room for exactly the punctuated form "080.000.00-0", 12 characters. The purge
// compares it as text, so values need that same form to sort properly. CNPJ with 18 and CPF with
// 14 likewise fit their punctuation: 14 digits plus four marks, and 11 plus three.
TableDef sitcontr() {
    // CNPJ, CPF, CDATV and TPMRESC were added to older registries by the upgrades
    // and therefore stand last, in the order the upgrades add them.
    return tabela("SITCONTR", "NRINSCEST",
                  {A("NRINSCEST", 12), A("DSRAZAOSOC", 46), A("NRTELEFONE", 11), A("NRFAX", 11),
                   A("NMREPLEGAL", 30), I("CDQUALIFIC"), I("TPDOC"), A("STCAFE", 1), A("NRCPF", 14),
                   A("DSENDERECO", 60), A("CDMUNICIP", 5), A("CNPJ", 18), A("CPF", 14), I("CDATV"),
                   A("TPMRESC", 1)});
}

// DTREF holds 7 characters, as in "07/2007"; SqlAnoMesReferencia turns that into "200707", which
// sorts by time. IX_ESTIMATIVA stores this expression under the condition DIATIPO = 1, and the
// purge commands in Expurgo repeat both. Changing one side alone would leave the purge without its
// index.
TableDef sitdia() {
    TableDef t = tabela("SITDIA", "CDINSCEST;DTREF",
                        {A("CDINSCEST", 12),  A("DTREF", 7),   I("STTIPO"),         N("VLDEBPER"),
                         N("VLDEBOUT"),       N("VLESTCRED"),  A("DSOUTROS04", 30), N("VLOUTROS04"),
                         N("VLCREDPER"),      N("VLCREDOUT"),  N("VLESTDEB"),       N("VLDEDUC"),
                         A("DSOUTROS10", 30), N("VLOUTROS10"), N("VLSALDCRED"),     N("VLICMSREC"),
                         N("VLMESSEG"),       N("VLICMSDIF"),  N("VLICMSSUB"),      N("VLICMSFUND"),
                         N("VLOUTROS19"),     N("VLOUTROS20"), A("DSOUTROS21", 30), A("DSOUTROS22", 30),
                         A("DSOUTROS23", 30), N("VLOUTROS21"), N("VLOUTROS22"),     N("VLOUTROS23"),
                         N("VLAGUA"),         N("VLENERG"),    N("VLTELEF"),        N("VLALUG"),
                         N("VLRETIRADA"),     N("VLTRIBFED"),  N("VLCONTPREV"),     N("VLTRIBMUN"),
                         N("VLBRUFOLHA")});
    // Each call appends a whole family, so all six VLOUTROS come before the first DSOUTROS. The
    // five calls add 6 + 6 + 8 + 8 + 8 = 36 columns, and swapping two calls changes the column
    // order of the table.
    serie(t.columns, "VLOUTROS", 34, 39, ColumnType::Amount);
    serie(t.columns, "DSOUTROS", 34, 39, ColumnType::Text, 30);
    serie(t.columns, "CDVENC", 40, 47, ColumnType::Text, 4);
    serie(t.columns, "DTVENC", 40, 47, ColumnType::Date);
    serie(t.columns, "VLVENC", 40, 47, ColumnType::Amount);
    // DIATIPO, BONUS, IC_ATVECO and IC_CAMPO49 come from the upgrades.
    t.columns << M("DSOBSER") << I("DIATIPO") << A("BONUS", 1) << A("IC_ATVECO", 1) << A("IC_CAMPO49", 1);
    // The Regime Estimativa headers by year and month: the start-up purge looks for
    // those after 06/2007 at every start. Only those headers are indexed, so the
    // index stays one page while there are none, however many documents there are.
    t.queryIndexes << QueryIndexDef{QStringLiteral("IX_ESTIMATIVA"),
                                    QString::fromLatin1(SqlAnoMesReferencia) +
                                        QStringLiteral(", CDINSCEST, DTREF"),
                                    QStringLiteral("DIATIPO = 1")};
    return t;
}

// DTREF has 6 characters here against 7 in SITDIA, so references of the two tables cannot be
// compared without converting one of them.
TableDef diasimpl() {
    TableDef t = tabela(
        "DIASIMPL", "NRINSCEST;DTREF",
        {A("NRINSCEST", 12), A("DTREF", 6),      A("STORIGINAL", 1),  N("VLRECEITA"),  N("VLRECMEN"),
         N("VLSAIICMS"),     N("VLSAISUBS"),     A("DSSAIDA", 30),    N("VLSAIOUT"),   N("VLSAIOUT2"),
         N("VLENTSUBS"),     A("DSENTRADA", 30), N("VLENTOUT"),       N("VLENTOUT2"),  N("VLICMSSAI"),
         N("QTEMPREG"),      N("VLDEDAQ20"),     N("VLDEDAQ12"),      N("VLDEDEN12"),  N("VLDEDSE12"),
         N("VLDEDDEV"),      N("VLDEDINI"),      A("DSOUTRAS23", 30), N("VLOUTRAS23"), N("VLDEDEST"),
         N("VLCOMPICMS"),    N("VLAGUA"),        N("VLENERG"),        N("VLTELEF"),    N("VLALUG"),
         N("VLRETIRADA"),    N("VLTRIBFED"),     N("VLCONTPREV"),     N("VLTRIBMUN"),  N("VLBRUFOLHA")});
    serie(t.columns, "VLOUTROS", 39, 44, ColumnType::Amount);
    serie(t.columns, "DSOUTROS", 39, 44, ColumnType::Text, 30);
    serie(t.columns, "CDVENC", 45, 52, ColumnType::Text, 4);
    serie(t.columns, "VLVENC", 46, 52, ColumnType::Amount); // the form has no amount in slot 45
    // Starts at 45 like CDVENC, so there are eight codes and eight dates but only seven amounts;
    // code that walks the slots has to treat 45 apart.
    serie(t.columns, "DTVENC", 45, 52, ColumnType::Date);
    return t;
}

// Gives the per-municipality tables one common key and start, then adds an amount column per name:
// DETENERGIA ends up with 3 + 2 = 5 columns.
TableDef detalheMunicipio(const char* nome, std::initializer_list<const char*> valores) {
    TableDef t =
        tabela(nome, "NRINSCEST;DTREF;CDMUNICIP", {A("NRINSCEST", 12), A("DTREF", 7), A("CDMUNICIP", 5)});
    for (const char* v : valores)
        t.columns << N(v);
    return t;
}

QList<TableDef> tabelasDocumento() {
    QList<TableDef> r;
    r << sitcontr() << sitdia();
    // Lines belong to a SITDIA header through CDINSCEST and DTREF. The purge deletes them by
    // matching that pair, so both columns have to be written the same way in the two tables.
    r << tabela("SITDIA2", "CDINSCEST;DTREF;NRLINHA",
                {A("CDINSCEST", 12), A("DTREF", 7), A("NRLINHA", 4), N("VLCONTABIL"), N("VLBASE"),
                 N("VLIMPOSTO"), N("VLISENTOS"), N("VLOUTROS")});
    r << diasimpl();
    // ExpurgaDocumentosObsoletos empties this table completely whenever it finds a row in it.
    r << tabela("PRODUTORRURAL", "NRINSCEST;DTREF;NRNOTA",
                {A("NRINSCEST", 12), A("DTREF", 7), A("NRNOTA", 7), A("SGLOCAL", 5), D("DTEMISSAO"),
                 A("NRINSCDEST", 12), I("NTOPERACAO"), I("TPOPERACAO"), N("VLNOTA"), N("VLICMS"), I("STTIPO"),
                 A("STLOCAL", 1)});
    // STMRESC and STMRCOMBUSTIVEL are added by the upgrades, in this order.
    r << tabela("INFESP", "NRINSCEST;DTREF",
                {A("NRINSCEST", 14), A("DTREF", 7), A("STMUDAMUNI", 1), A("STVLADICIO", 1), A("STGIICMS", 1),
                 A("STMOVCACRU", 1), A("STESTOQUE", 1), A("STOPCREGAP", 1), A("STCREDACUM", 1),
                 A("STMRESC", 1), A("STMRCOMBUSTIVEL", 1)});
    r << detalheMunicipio("DETENERGIA", {"VLGERACAO", "VLDISTRIB"});
    r << detalheMunicipio("DETTRANSP", {"VLSERVICOS"});
    r << detalheMunicipio("DETCOMUNIC", {"VLSERVICOS", "VLMERCADORIAS"});
    r << detalheMunicipio("DETVLADICIONADO", {"VLMERCADORIAS"});
    r << tabela("DETMUDANCA", "NRINSCEST;DTREF;CDCFOP_I",
                {A("NRINSCEST", 12), A("DTREF", 7), I("CDCFOP_I"), N("VLCONTABIL")});
    // TIPO is part of the key, so the same SGLOCAL can appear once for each TIPO within a
    // document.
    r << tabela("GIICMS", "NRINSCEST;DTREF;SGLOCAL;TIPO",
                {A("NRINSCEST", 12), A("DTREF", 7), A("SGLOCAL", 5), A("TIPO", 1), N("VLCONTABIL"),
                 N("VLCONTABIL2"), N("VLBASECALC"), N("VLBASECALC2"), N("VLOUTRAS"), N("VLPETRENERG"),
                 N("VLOUTRAS2")});
    r << tabela("ESTOQUE", "NRINSCEST;DTREF",
                {A("NRINSCEST", 12), A("DTREF", 7), N("VLESTINI"), N("VLESTFIM"), N("VLESTINIATU"),
                 N("VLESTFIMATU")});
    r << tabela("DMCAS", "NRINSCEST;DTREF",
                {A("NRINSCEST", 12), A("DTREF", 7), N("VLTRANSANT"), N("VLRECTRANS"), N("VLSAIEXT"),
                 N("VLPRESTEXP"), A("DSOUTCREDG", 60), N("VLOUTCREDG"), N("VLREINCORP"), N("VLSAIEQUIP")});
    // NRORDEM tells the rows of one document apart, so the same note may be listed twice. NRNOTA
    // is numeric here but text in PRODUTORRURAL.
    r << tabela("DMCASTRN", "NRINSCEST;DTREF;NRORDEM",
                {A("NRINSCEST", 12), A("DTREF", 7), I("NRORDEM"), A("DSRZSOCDES", 46), A("NRCNPJDEST", 18),
                 N("NRNOTA"), D("DTNOTA"), I("CDNATUREZA"), N("VLTRANSF"), N("NRPROCESSO")});
    r << tabela("DMCASRCB", "NRINSCEST;DTREF;NRORDEM",
                {A("NRINSCEST", 12), A("DTREF", 7), I("NRORDEM"), A("DSRZSOCORG", 46), A("NRCNPJORIG", 18),
                 N("NRNOTA"), D("DTNOTA"), I("CDNATUREZA"), N("VLRECEBIDO"), N("NRPROCESSO")});
    r << tabela("DMCASUTL", "NRINSCEST;DTREF;NRORDEM",
                {A("NRINSCEST", 12), A("DTREF", 7), I("NRORDEM"), N("VLUTILIZ"), I("CDNATUREZA"),
                 A("DSCMPOUT", 60), N("NRPROCESSO")});
    // From here some tables carry the month in AAMMREF, 6 characters, instead of a 7-character
    // DTREF.
    r << tabela("DECCAFE", "NRINSCEST;AAMMREF",
                {A("NRINSCEST", 12), A("AAMMREF", 6), A("STORIGINAL", 1), N("QTGLOBINI"), N("QTGLOBFIM"),
                 N("QTESPECINI"), N("QTESPECFIM")});
    // NRINSCEST2 and TPCAFE are key parts that may be empty. Stored as '', two movements that
    // agree in all the other parts collide as duplicates; SQL would treat NULLs there as different
    // from each other.
    r << tabela("MOVCAFE", "NRINSCEST;AAMMREF;DTNOTA;NRNOTA;NRINSCEST2;STMOVIMENT;SGLIGA;TPCAFE",
                {A("NRINSCEST", 12), A("AAMMREF", 6), D("DTNOTA"), A("NRNOTA", 7), AV("NRINSCEST2", 15),
                 A("STMOVIMENT", 2), A("SGLIGA", 2), AV("TPCAFE", 3), A("CDLOCAL", 5), N("QTSACAS"),
                 A("CDCFOP", 4), A("CDCONTROLE", 2), A("NRCSIC", 17), N("VLICMSREC"), A("NRINSCEST3", 15),
                 A("CDUF", 2), N("NRSEQ")});
    // NRCERTIFIC comes last in the primary key, which therefore cannot serve a search by
    // certificate number; chave2 starts with it for that purpose.
    r << tabela("CERTIFIC", "NRINSCEST;AAMMREF;NRSEQ;NRCERTIFIC",
                {A("NRINSCEST", 12), A("AAMMREF", 6), N("NRSEQ"), A("NRCERTIFIC", 7), N("VLCERTIFIC"),
                 A("STMOVIMENT", 2)},
                {indiceSemCaixa("chave2", "NRCERTIFIC;STMOVIMENT")});
    // Fuel summary map.
    r << tabela("MRESC", "NRINSCEST;DTREF", {A("NRINSCEST", 12), A("DTREF", 7)});
    // NRORDEM counts within TPMOVIMENT: number 1 can exist once for each kind of movement in the
    // same document.
    r << tabela("MVMRESC", "NRINSCEST;DTREF;TPMOVIMENT;NRORDEM",
                {A("NRINSCEST", 12), A("DTREF", 7), A("TPMOVIMENT", 1), I("NRORDEM"), A("TPPESSOA", 1),
                 A("NRIDENT", 14), N("NRVOLUME"), A("TPCONS", 1), A("CDCOMBUST", 2), A("TPAMBITO", 1),
                 A("NRLIMINAR", 12), D("DTINICOMB")});
    // The key puts DTINICOMB before CDCOMBUST, as in TPCOMBUST, although the columns stand the
    // other way round.
    r << tabela("ESTMRESC", "NRINSCEST;DTREF;DTINICOMB;CDCOMBUST",
                {A("NRINSCEST", 12), A("DTREF", 7), N("NRVOLINI"), A("DSOBSERV", 200), A("CDCOMBUST", 2),
                 D("DTINICOMB")});
    // The key holds no NRINSCEST, so one entry is shared by all taxpayers that refer to it.
    r << tabela("ESTABMRESC", "TPPESSOA;NRIDENT",
                {A("DSRAZAOSOC", 46), A("NRIDENT", 19), A("TPPESSOA", 1), A("CDUF", 5)});
    r << tabela("LIMMRESC", "NRINSCEST;TPAMBITO;NRLIMINAR",
                {A("NRINSCEST", 12), A("TPAMBITO", 1), A("NRLIMINAR", 12), D("DTCONCESS"), D("DTCASSACAO"),
                 A("DSOBSERV", 200)});
    // Every column is part of the key: a row only ties a LIMMRESC entry, by the first three parts,
    // to a fuel of TPCOMBUST, by the last two.
    r << tabela(
        "TPCOMBLIM", "NRINSCEST;TPAMBITO;NRLIMINAR;CDCOMBUST;DTINICOMB",
        {A("NRINSCEST", 12), A("TPAMBITO", 1), A("NRLIMINAR", 12), A("CDCOMBUST", 2), D("DTINICOMB")});
    r << tabela("UFIR", "AAMMREF", {A("AAMMREF", 6), N("VLUFIR")});
    return r;
}

QList<TableDef> tabelasUtilitarias() {
    QList<TableDef> r;
    r << tabela("LIMENTRE", "AAMMREF", {A("AAMMREF", 6), D("DTENTREGA")});
    r << tabela("SAIDAS", "CDINSCEST;AAMMREF",
                {A("CDINSCEST", 12), A("AAMMREF", 6), N("VLTTSAI"), D("DtIni")},
                {indiceSemCaixa("IX_NRINSCEST", "CDINSCEST")});
    // Has no key, so nothing here keeps equal rows apart.
    r << tabela("ADC", "", {DH("DtHrConexao")});
    return r;
}

// The grouping is only for reading: the CSV loader finds a table by its name in the registry,
// whichever of the three lists it came from.
QList<TableDef> tabelasReferencia() {
    QList<TableDef> r;
    // VSCFOP in the key lets the same code exist once per version.
    r << tabela("CFOP", "CDCFOP;VSCFOP", {A("CDCFOP", 4), I("VSCFOP"), A("DSCFOP", 100)});
    // The open end of a definition is an empty DTFINAL, so DTFINAL cannot be part of
    // the key: a definition is identified by its start and its code.
    r << tabela("DEFSCFOP", "DTINICIAL;CDCFOP_I",
                {D("DTINICIAL"), D("DTFINAL"), I("CDCFOP_I"), A("CDCFOP_A", 5), A("DSCFOP", 255),
                 A("TPCFOP", 1), A("IDSITDIA2", 4), A("IDSITDIA2_ANT", 4)});
    r << tabela("CODICMS", "CDICMS", {A("CDICMS", 4), A("DSICMS", 100), A("STICMS", 1)});
    r << tabela("CODIGOS", "CDCONTROLE", {A("CDCONTROLE", 2), A("DSCONTROLE", 60)});
    r << tabela("ESTADOS", "SGLOCAL", {A("SGLOCAL", 5), A("DSLOCAL", 30)});
    // STLOCAL is needed in the key because one SGLOCAL may stand for several rows. The index
    // serves searches by description without regard to case.
    r << tabela("LOCAIS", "SGLOCAL;STLOCAL", {A("SGLOCAL", 5), A("STLOCAL", 1), A("DSLOCAL", 30)},
                {indiceSemCaixa("IND_DSLOCAL", "DSLOCAL")});
    r << tabela("MUNICIP", "CDMUNICIP",
                {A("CDMUNICIP", 5), A("NMMUNICIP", 50), A("CDUF", 2), A("CDMUNICIP2", 5)},
                {indiceSemCaixa("i_nmmunicip", "NMMUNICIP")});
    r << tabela("LIGAS", "SGLIGA", {A("SGLIGA", 2), A("DSLIGA", 30)});
    r << tabela("MOVIMENT", "CDMOVIMENT", {A("CDMOVIMENT", 2), A("DSMOVIMENT", 10)});
    // Validity of a nature is a year and month number (AAAAMM): the offered natures
    // are filtered by comparing it with the reference as six digits.
    r << tabela("NATUREZAS", "CDNATUREZA;TPNATUREZA;DTINIVIG",
                {I("CDNATUREZA"), A("TPNATUREZA", 1), A("DSNATUREZA", 100), I("DTINIVIG"), I("DTFIMVIG"),
                 I("NRORDEM")},
                {indiceSemCaixa("IX_NRORDEM", "NRORDEM")});
    r << tabela("NATOPERA", "NTOPERACAO", {I("NTOPERACAO"), A("DSOPERACAO", 60)});
    // The start date is in the key, so a fuel code can have several rows, one for each period.
    r << tabela("TPCOMBUST", "DTINICOMB;CDCOMBUST",
                {A("CDCOMBUST", 2), D("DTINICOMB"), D("DTFIMCOMB"), A("DSCOMBUST", 40), A("DSUNIDADE", 10),
                 N("VLMARGDIF"), A("STAUTTRR", 1)});
    // VLRECMENIN alone is the key: two rows cannot share it, even with different VLRECMENFI.
    // DEDVLRRC follows the same rule.
    r << tabela("DEDEMPRE", "VLRECMENIN", {N("VLRECMENIN"), N("VLRECMENFI"), I("QTEMPREG"), N("VLEMPREG")});
    r << tabela("DEDVLRRC", "VLRECMENIN",
                {N("VLRECMENIN"), N("VLRECMENFI"), N("VLRBRUUFIR"), N("VLDEDMAX"), N("VLRECMIN")});
    // Some names are in lower case and are kept exactly so in the definition. perc is a logical
    // and loads only from 0 or 1.
    r << tabela("ESTIMMEE", "ID",
                {I("ID"), I("codatv"), D("dtinicial"), D("dtfinal"), N("vlinicial"), N("vlfinal"), L("perc"),
                 N("valor"), N("vladici"), N("vlincid")});
    // With no key, the CSV loader demands no particular column, accepts empty fields in all of
    // them and lets equal rows in.
    r << tabela("LIMITMEE", "", {I("codatv"), D("dtinicial"), D("dtfinal"), N("VLLIMITE"), N("VLLIMNOV")});
    // Kept for the catalogue; no operation reads their rows.
    r << tabela("TPOPERACAONF", "TPOPERACAO", {I("TPOPERACAO"), A("DSOPERACAO", 60)});
    r << tabela("TIPOPERA", "TPOPERACAO", {I("TPOPERACAO"), A("DSOPERACAO", 60)});
    r << tabela(
        "DOCSTRAN", "NRPROTOCOL;NRINSCEST;TPDECLARAC;AAMMREF;TPDOCTO",
        {A("NRPROTOCOL", 20), A("NRINSCEST", 12), A("TPDECLARAC", 1), A("AAMMREF", 6), A("TPDOCTO", 1)});
    // The index covers the key column once more, this time ignoring case.
    r << tabela("PROTOCS", "NRPROTOCOL", {A("NRPROTOCOL", 20)},
                {indiceSemCaixa("IX_NRPROTOCOL_DSC", "NRPROTOCOL")});
    return r;
}

} // namespace

// Builds the whole list anew at each call, documents first, then utilities and reference tables.
// Code that needs one table should ask the registry instead.
QList<TableDef> TabelasKova() {
    QList<TableDef> r = tabelasDocumento();
    r << tabelasUtilitarias() << tabelasReferencia();
    return r;
}

// Has to run before CarregaTabelasReferencia, which looks up each file's table in the registry and
// fails on the first name it does not find.
void RegistraEsquema() {
    Schema::define(TabelasKova());
}
