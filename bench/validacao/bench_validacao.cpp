// The validation of a delivery: VerificaPendenciasDIA with the always-show flag
// false over 1,000 Regime Normal documents of 04/2010 (the 68 lines of the 2004
// numbering, every special section on and filled: change of municipality, 27 GI/ICMS
// rows each way, stock, raw coffee, the four details in five municipalities, a credit
// sheet with two items of each kind, a fuel map), each taxpayer with its 03/2010
// document (credit sheet and coffee to carry over) and its 12/2009 document
// (interstate lines); every fifth taxpayer a micro-enterprise with its accumulated
// exits. The run goes as the delivery's validation goes (one fuel-map module taken
// up for each document, the repeated reads of the run kept), and the modal hook
// answers OK. One warm-up pass first, so the measured passes are
// second validations, which write nothing.
//
// The reference, in the same run: the same rows read document by document with bare
// QSqlQuery statements prepared once and bound per document, every row stepped and
// every column read. Each side's min, median and max over the rounds and the ratio
// of the medians (ours / reference) are printed at the end; goal 3x.
#include "Banco.h"
#include "DadosBancada.h"
#include "Medidas.h"
#include "Mensagens.h"
#include "Modal.h"
#include "Pastas.h"
#include "UDMDia_MRESC.h"
#include "UEsquema.h"
#include "UPend.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QHash>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <vector>

namespace {

// KOVA_BENCH_N sets fewer taxpayers for a run under a profiler; the figure is
// measured with the 1,000.
const int kContribuintes = [] {
    // An unset or non-numeric variable reads as 0, so it falls back to 1000, as a negative number
    // does.
    const int n = qEnvironmentVariableIntValue("KOVA_BENCH_N");
    return n > 0 ? n : 1000;
}();
// Months in the "MM/yyyy" form of the DTREF columns. Tables keyed by AAMMREF take the year-first
// form instead, written out as "201004" where needed, so a change of month has to be made in both.
const QString Abril = QStringLiteral("04/2010");
const QString Marco = QStringLiteral("03/2010");
const QString Dezembro = QStringLiteral("12/2009");

// Filled by preparaDados in the order the taxpayers are created. Both validaTodos and leTodos walk
// this list, so the two sides handle the same documents in the same order.
QStringList g_inscricoes;

// Any box would stop the run: count them instead.
class MensagensContadas : public Mensagens {
public:
    // Counts messages and questions together, over the whole run.
    int vezes = 0;

protected:
    void exibe(const QString& texto, const QString&, Icone) override {
        // Only a message that brings the count to 4 or less is printed; later ones are counted in
        // silence, so a validation that complains about every document does not flood the output.
        if (++vezes < 5) std::fprintf(stderr, "mensagem: %s\n", qPrintable(texto));
    }
    Resposta questiona(const QString&, const QString&, Botoes, Icone) override {
        // A question is counted but not printed, and the answer is always no, so the run goes on
        // without a user.
        ++vezes;
        return Resposta::Nao;
    }
};
// Does not own the object: main hands ownership to Mensagens::instala and keeps this pointer to
// read the count at the end.
MensagensContadas* mensagens = nullptr;

// Inserts with one prepared statement per table and column list.
class Insercoes {
public:
    explicit Insercoes(QSqlDatabase db) : m_db(db) {}
    void operator()(const QString& tabela, const QVariantMap& valores) {
        // The map keeps its keys sorted, so the same columns written in another order give the
        // same key, such as "UFIR:AAMMREF,VLUFIR". Leaving out a column makes a different key and
        // so another statement.
        const QString chave = tabela + QLatin1Char(':') + valores.keys().join(QLatin1Char(','));
        // A new key creates an empty slot here, and the reference lets the code below fill it in
        // place. Later calls with that key find the statement ready and only bind and execute.
        std::unique_ptr<QSqlQuery>& q = m_consultas[chave];
        if (!q) {
            QStringList marcas;
            for (int i = 0; i < valores.size(); ++i)
                marcas << QStringLiteral("?");
            q = std::make_unique<QSqlQuery>(m_db);
            if (!q->prepare(
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(tabela, valores.keys().join(QLatin1Char(',')), marcas.join(QLatin1Char(','))))) {
                std::fprintf(stderr, "%s\n", qPrintable(q->lastError().text()));
                std::exit(1);
            }
        }
        // Binding by position works because this loop and keys() both follow the map's sorted
        // order, the order in which the columns were written into the statement.
        int i = 0;
        for (auto it = valores.cbegin(); it != valores.cend(); ++it)
            q->bindValue(i++, it.value());
        // A refused row ends the program, so the benchmark cannot go on to measure a database that
        // is only partly filled.
        if (!q->exec()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(tabela), qPrintable(q->lastError().text()));
            std::exit(1);
        }
    }

private:
    QSqlDatabase m_db;
    std::map<QString, std::unique_ptr<QSqlQuery>> m_consultas;
};

// The 27 codes fill ESTADOS and, once for each direction, the GIICMS rows of every April document:
// 54 rows a taxpayer.
const char* const Estados[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO",
                               "MA", "MG", "MS", "MT", "PA", "PB", "PE", "PI", "PR",
                               "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

// Builds the whole database under raiz. The folders are set up first because DirTabelas is asked
// for the place to open. The shared rows go in next and then each taxpayer's documents, all
// through one Insercoes object, so that each INSERT is prepared once.
void preparaDados(const QString& raiz) {
    Pastas::InicializaPastas(raiz);
    RegistraEsquema();
    QSqlDatabase db = Banco::abrePrincipal(Pastas::DirTabelas());
    Transacao t(db);
    Insercoes insere(db);
    const QStringList linhas = LinhasResumoOperacoes2004();

    // Reference rows.
    for (const QString& l : linhas) {
        // Puts a point after the first digit: 1100 becomes "1.100".
        const QString a = l.left(1) + QLatin1Char('.') + l.mid(1);
        insere(QStringLiteral("DEFSCFOP"), {{QStringLiteral("DTINICIAL"), QStringLiteral("2004-01-01")},
                                            {QStringLiteral("CDCFOP_I"), l.toInt()},
                                            {QStringLiteral("CDCFOP_A"), a},
                                            {QStringLiteral("DSCFOP"), a + QStringLiteral(" Grupo")},
                                            {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                                            {QStringLiteral("IDSITDIA2"), l}});
    }
    // A set, because the current month is added below and would come up twice if it fell in 2009
    // or 2010.
    QSet<QString> meses;
    for (int ano = 2009; ano <= 2010; ++ano)
        for (int mes = 1; mes <= 12; ++mes)
            meses << QStringLiteral("%1%2").arg(ano).arg(mes, 2, 10, QLatin1Char('0'));
    meses << QDate::currentDate().toString(QStringLiteral("yyyyMM"));
    for (const QString& m : meses)
        insere(QStringLiteral("UFIR"), {{QStringLiteral("AAMMREF"), m}, {QStringLiteral("VLUFIR"), 2.0183}});
    // 1015 is the code that the April headers carry in CDVENC40 and that the reference looks up;
    // the other three are not used by the rows written here.
    for (const char* c : {"1015", "1333", "1546", "8010"})
        insere(QStringLiteral("CODICMS"), {{QStringLiteral("CDICMS"), QString::fromLatin1(c)},
                                           {QStringLiteral("DSICMS"), QStringLiteral("Receita")},
                                           {QStringLiteral("STICMS"), QStringLiteral("S")}});
    // codatv 0 here and in ESTIMMEE is the same value that each taxpayer gets below as CDATV.
    insere(QStringLiteral("LIMITMEE"), {{QStringLiteral("codatv"), 0},
                                        {QStringLiteral("dtinicial"), QStringLiteral("2000-01-01")},
                                        {QStringLiteral("VLLIMITE"), 100000.0}});
    insere(QStringLiteral("ESTIMMEE"), {{QStringLiteral("ID"), 1},
                                        {QStringLiteral("codatv"), 0},
                                        {QStringLiteral("dtinicial"), QStringLiteral("2000-01-01")},
                                        {QStringLiteral("vlinicial"), 0.0},
                                        {QStringLiteral("perc"), 1},
                                        {QStringLiteral("valor"), 0.03}});
    insere(QStringLiteral("LIMENTRE"), {{QStringLiteral("AAMMREF"), QStringLiteral("201004")},
                                        {QStringLiteral("DTENTREGA"), QStringLiteral("2010-05-15")}});
    for (const char* uf : Estados)
        insere(QStringLiteral("ESTADOS"), {{QStringLiteral("SGLOCAL"), QString::fromLatin1(uf)},
                                           {QStringLiteral("DSLOCAL"), QString::fromLatin1(uf)}});
    // Codes 56000 to 56004, the same five that the municipal detail rows below use. Changing the
    // count or the base here means changing it there too.
    for (int m = 0; m < 5; ++m)
        insere(QStringLiteral("MUNICIP"),
               {{QStringLiteral("CDMUNICIP"), QString::number(56000 + m)},
                {QStringLiteral("NMMUNICIP"), QStringLiteral("Município %1").arg(m)},
                {QStringLiteral("CDUF"), QStringLiteral("OV")}});
    // The code "01" and the start date 2000-01-01 are repeated together in the fuel movements and
    // in the opening stock, so the three places must change together.
    insere(QStringLiteral("TPCOMBUST"), {{QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                                         {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")},
                                         {QStringLiteral("DSCOMBUST"), QStringLiteral("Gasolina")}});

    for (int i = 0; i < kContribuintes; ++i) {
        const QString insc = bancada::inscricao(i);
        g_inscricoes << insc;
        // Taxpayers 0, 5, 10 and so on: 200 of 1,000. The flag sets DIATIPO to 1 in their headers
        // and gives them the SAIDAS rows at the end of the loop.
        const bool mee = i % 5 == 0;
        // Adds the taxpayer and the month to the given columns, on a copy. It suits only tables
        // keyed by NRINSCEST and DTREF; those with CDINSCEST or AAMMREF, such as SITDIA, SAIDAS or
        // DECCAFE, write their keys out.
        auto doc = [&](const QString& ref, QVariantMap extra = {}) {
            extra.insert(QStringLiteral("NRINSCEST"), insc);
            extra.insert(QStringLiteral("DTREF"), ref);
            return extra;
        };
        insere(QStringLiteral("SITCONTR"),
               {{QStringLiteral("NRINSCEST"), insc},
                {QStringLiteral("DSRAZAOSOC"), QStringLiteral("EMPRESA %1 LTDA").arg(i)},
                {QStringLiteral("CDATV"), 0},
                {QStringLiteral("TPMRESC"), QStringLiteral("R")}});

        // April: 68 lines; the header's fields 01 and 07 agree with the lines' tax.
        double impostoEntradas = 0, impostoSaidas = 0;
        for (int k = 0; k < linhas.size(); ++k) {
            // A text comparison, which agrees with the numeric order as long as the codes all have
            // four digits: "2100" counts as an entry and "5100" as an exit.
            const bool saida = linhas[k] >= QLatin1String("5000");
            // Each line has its own tax, 12 for the first, 13 for the second and so on. Over 68
            // lines the two sums together come to 68 × 12 + 2278 = 3094.
            const double imposto = 12.0 + k;
            (saida ? impostoSaidas : impostoEntradas) += imposto;
            insere(QStringLiteral("SITDIA2"), {{QStringLiteral("CDINSCEST"), insc},
                                               {QStringLiteral("DTREF"), Abril},
                                               {QStringLiteral("NRLINHA"), linhas[k]},
                                               {QStringLiteral("VLCONTABIL"), 100.0 + k},
                                               {QStringLiteral("VLBASE"), 80.0 + k},
                                               {QStringLiteral("VLIMPOSTO"), imposto},
                                               {QStringLiteral("VLISENTOS"), 5.0},
                                               {QStringLiteral("VLOUTROS"), 3.0}});
        }
        // The totals come from the sums just made, not from fixed numbers, so header and lines
        // still agree if the list of lines changes. The amount due, VLVENC40, repeats the
        // difference in VLICMSREC.
        QVariantMap cab{{QStringLiteral("CDINSCEST"), insc},
                        {QStringLiteral("DTREF"), Abril},
                        {QStringLiteral("STTIPO"), 0},
                        {QStringLiteral("DIATIPO"), mee ? 1 : 0},
                        {QStringLiteral("VLDEBPER"), impostoSaidas},
                        {QStringLiteral("VLCREDPER"), impostoEntradas},
                        {QStringLiteral("VLICMSREC"), impostoSaidas - impostoEntradas},
                        {QStringLiteral("CDVENC40"), QStringLiteral("1015")},
                        {QStringLiteral("DTVENC40"), QStringLiteral("2010-05-10")},
                        {QStringLiteral("VLVENC40"), impostoSaidas - impostoEntradas}};
        for (const char* c : {"VLAGUA", "VLENERG", "VLTELEF", "VLALUG", "VLRETIRADA", "VLTRIBFED",
                              "VLCONTPREV", "VLTRIBMUN", "VLBRUFOLHA"})
            cab.insert(QString::fromLatin1(c), 10.0);
        insere(QStringLiteral("SITDIA"), cab);
        // Each flag set to "S" turns on a special section, and the inserts that follow supply the
        // rows for those sections. A flag and its rows should be changed together.
        QVariantMap flags;
        for (const char* f : {"STMUDAMUNI", "STVLADICIO", "STGIICMS", "STMOVCACRU", "STESTOQUE", "STOPCREGAP",
                              "STCREDACUM", "STMRESC"})
            flags.insert(QString::fromLatin1(f), QStringLiteral("S"));
        insere(QStringLiteral("INFESP"), doc(Abril, flags));
        // One row for each of the two codes, both with the same amount.
        for (int c : {1100, 2100})
            insere(QStringLiteral("DETMUDANCA"),
                   doc(Abril, {{QStringLiteral("CDCFOP_I"), c}, {QStringLiteral("VLCONTABIL"), 10.0}}));
        // 27 states by two directions make 54 rows a document, 54,000 for 1,000 taxpayers.
        for (const char* uf : Estados)
            for (const char* tipo : {"E", "S"})
                insere(QStringLiteral("GIICMS"),
                       doc(Abril, {{QStringLiteral("SGLOCAL"), QString::fromLatin1(uf)},
                                   {QStringLiteral("TIPO"), QString::fromLatin1(tipo)},
                                   {QStringLiteral("VLCONTABIL"), 700.0},
                                   {QStringLiteral("VLCONTABIL2"), 10.0},
                                   {QStringLiteral("VLBASECALC"), 600.0},
                                   {QStringLiteral("VLBASECALC2"), 5.0}}));
        insere(QStringLiteral("ESTOQUE"), doc(Abril, {{QStringLiteral("VLESTINI"), 1000.0},
                                                      {QStringLiteral("VLESTFIM"), 2000.0},
                                                      {QStringLiteral("VLESTINIATU"), 1000.0},
                                                      {QStringLiteral("VLESTFIMATU"), 2000.0}}));
        // Four tables by five municipalities make 20 rows a document. The amount columns differ
        // between the tables, so each branch below adds the ones its own table has.
        for (const char* tabela : {"DETVLADICIONADO", "DETENERGIA", "DETTRANSP", "DETCOMUNIC"})
            for (int m = 0; m < 5; ++m) {
                QVariantMap v{{QStringLiteral("CDMUNICIP"), QString::number(56000 + m)}};
                // The loop variable is a plain C string, so it is wrapped to compare the text; ==
                // on the bare pointers would compare addresses.
                if (QLatin1String(tabela) == QLatin1String("DETENERGIA")) {
                    v.insert(QStringLiteral("VLGERACAO"), 10.0);
                    v.insert(QStringLiteral("VLDISTRIB"), 10.0);
                } else if (QLatin1String(tabela) == QLatin1String("DETCOMUNIC")) {
                    v.insert(QStringLiteral("VLSERVICOS"), 10.0);
                    v.insert(QStringLiteral("VLMERCADORIAS"), 10.0);
                } else if (QLatin1String(tabela) == QLatin1String("DETTRANSP")) {
                    v.insert(QStringLiteral("VLSERVICOS"), 10.0);
                } else {
                    v.insert(QStringLiteral("VLMERCADORIAS"), 10.0);
                }
                insere(QString::fromLatin1(tabela), doc(Abril, v));
            }
        // Credit sheets of March (carried over) and April with two items of each kind.
        insere(QStringLiteral("DMCAS"),
               doc(Marco, {{QStringLiteral("VLTRANSANT"), 100.0}, {QStringLiteral("VLSAIEXT"), 50.0}}));
        // April opens with 150, which is the 100 and the 50 of the March sheet added up.
        insere(QStringLiteral("DMCAS"), doc(Abril, {{QStringLiteral("VLTRANSANT"), 150.0},
                                                    {QStringLiteral("VLSAIEXT"), 50.0},
                                                    {QStringLiteral("VLRECTRANS"), 20.0}}));
        // NRORDEM tells the two items of each kind apart. In the first two tables they also differ
        // in CDNATUREZA, 1 and then 7 or 8, while both DMCASUTL items use 99 and carry a
        // description. The items add up to 10 transferred, 8 received and 6 used.
        for (int o = 1; o <= 2; ++o) {
            insere(QStringLiteral("DMCASTRN"),
                   doc(Abril, {{QStringLiteral("NRORDEM"), o},
                               {QStringLiteral("CDNATUREZA"), o == 1 ? 1 : 7},
                               {QStringLiteral("NRCNPJDEST"), QStringLiteral("11.222.333/0001-81")},
                               {QStringLiteral("VLTRANSF"), 5.0}}));
            insere(QStringLiteral("DMCASRCB"),
                   doc(Abril, {{QStringLiteral("NRORDEM"), o},
                               {QStringLiteral("CDNATUREZA"), o == 1 ? 1 : 8},
                               {QStringLiteral("NRCNPJORIG"), QStringLiteral("11.222.333/0001-81")},
                               {QStringLiteral("VLRECEBIDO"), 4.0}}));
            insere(QStringLiteral("DMCASUTL"),
                   doc(Abril, {{QStringLiteral("NRORDEM"), o},
                               {QStringLiteral("CDNATUREZA"), 99},
                               {QStringLiteral("DSCMPOUT"), QStringLiteral("Compensação")},
                               {QStringLiteral("VLUTILIZ"), 3.0}}));
        }
        // Raw coffee of March (carried over) and April.
        for (const char* m : {"201003", "201004"})
            insere(QStringLiteral("DECCAFE"), {{QStringLiteral("NRINSCEST"), insc},
                                               {QStringLiteral("AAMMREF"), QString::fromLatin1(m)},
                                               {QStringLiteral("STORIGINAL"), QStringLiteral("S")},
                                               {QStringLiteral("QTGLOBINI"), 10.0},
                                               {QStringLiteral("QTGLOBFIM"), 10.0}});
        // Three notes on the same day, told apart by their numbers 1 to 3, with 3 sacks each.
        for (int n = 0; n < 3; ++n)
            insere(QStringLiteral("MOVCAFE"), {{QStringLiteral("NRINSCEST"), insc},
                                               {QStringLiteral("AAMMREF"), QStringLiteral("201004")},
                                               {QStringLiteral("DTNOTA"), QStringLiteral("2010-04-05")},
                                               {QStringLiteral("NRNOTA"), QString::number(n + 1)},
                                               {QStringLiteral("NRINSCEST2"), QStringLiteral("081.000.00-0")},
                                               {QStringLiteral("STMOVIMENT"), QStringLiteral("E")},
                                               {QStringLiteral("SGLIGA"), QStringLiteral("AR")},
                                               {QStringLiteral("TPCAFE"), QStringLiteral("C")},
                                               {QStringLiteral("QTSACAS"), 3.0}});
        // Fuel map: entries, exits and the opening stock.
        insere(QStringLiteral("MRESC"), doc(Abril));
        // Three movements each way with volumes 1001, 1002 and 1003. Entries and exits both total
        // 3006, so they cancel out and leave the opening stock of 5000 as it was.
        for (const char* mov : {"E", "S"})
            for (int o = 1; o <= 3; ++o)
                insere(QStringLiteral("MVMRESC"),
                       doc(Abril, {{QStringLiteral("TPMOVIMENT"), QString::fromLatin1(mov)},
                                   {QStringLiteral("NRORDEM"), o},
                                   {QStringLiteral("TPPESSOA"), QStringLiteral("J")},
                                   {QStringLiteral("NRIDENT"), QStringLiteral("11222333000181")},
                                   {QStringLiteral("NRVOLUME"), 1000.0 + o},
                                   {QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                                   {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")}}));
        // Gives the opening volume for the same fuel code and start date as the movements above.
        insere(QStringLiteral("ESTMRESC"),
               doc(Abril, {{QStringLiteral("CDCOMBUST"), QStringLiteral("01")},
                           {QStringLiteral("DTINICOMB"), QStringLiteral("2000-01-01")},
                           {QStringLiteral("NRVOLINI"), 5000.0}}));

        // March and December 2009 headers; December's interstate lines.
        for (const QString& ref : {Marco, Dezembro})
            insere(QStringLiteral("SITDIA"), {{QStringLiteral("CDINSCEST"), insc},
                                              {QStringLiteral("DTREF"), ref},
                                              {QStringLiteral("STTIPO"), 0},
                                              {QStringLiteral("DIATIPO"), mee ? 1 : 0}});
        // Keeps only the codes that begin with 2 or 6, and fills just the key columns and
        // VLCONTABIL.
        for (const QString& l : linhas)
            if (l.startsWith(QLatin1Char('2')) || l.startsWith(QLatin1Char('6')))
                insere(QStringLiteral("SITDIA2"), {{QStringLiteral("CDINSCEST"), insc},
                                                   {QStringLiteral("DTREF"), Dezembro},
                                                   {QStringLiteral("NRLINHA"), l},
                                                   {QStringLiteral("VLCONTABIL"), 100.0}});
        // Twelve months of 2009 and January to March of 2010 make 15 rows for each
        // micro-enterprise, 3,000 for 200 of them. April, the month being validated, is left out
        // here.
        if (mee)
            for (int ano = 2009; ano <= 2010; ++ano)
                for (int mes = 1; mes <= (ano == 2009 ? 12 : 3); ++mes)
                    insere(QStringLiteral("SAIDAS"),
                           {{QStringLiteral("CDINSCEST"), insc},
                            {QStringLiteral("AAMMREF"),
                             QStringLiteral("%1%2").arg(ano).arg(mes, 2, 10, QLatin1Char('0'))},
                            {QStringLiteral("VLTTSAI"), 1000.0}});
    }
    // Commits all the rows at once; a commit for every insert would make the loading far slower.
    t.confirma();
}

// ---- Ours: what the delivery's validation does for the chosen documents: one map
// module for the run, and for each document the check that it exists, the map taken
// up and the validation, inside one run of repeated reads.
[[gnu::noinline]] void validaTodos() {
    // Built once per pass and handed to every document, so the cost of creating it is spread over
    // the whole pass and not paid per taxpayer.
    TDMDia_MRESC mapa;
    // Lives until the function returns, so it covers all the documents of one pass, and the next
    // pass starts with a new one.
    LeiturasRepetidas leituras;
    for (const QString& insc : std::as_const(g_inscricoes)) {
        // An invalid value means that no row was found, and the taxpayer is skipped. preparaDados
        // gives everyone an April header, so with this data the check costs a query but skips
        // nobody.
        if (!valorUnico(QStringLiteral("SELECT 1 FROM SITDIA WHERE CDINSCEST = ? AND DTREF = ?"),
                        {insc, Abril})
                 .isValid())
            continue;
        // Must come before the validation, which receives the same module and would otherwise find
        // it on the previous taxpayer's map.
        mapa.AbreMRESCVerificacao(insc, Abril);
        VerificaPendenciasDIA(insc, Abril, false, mapa);
    }
}

// ---- Reference: the same rows with bare statements prepared once.
struct Referencia {
    // The three vectors run in parallel: position k in each belongs to the same statement. Only
    // adiciona fills them, one entry in each per call, and le depends on their equal length.
    std::vector<std::unique_ptr<QSqlQuery>> consultas;
    std::vector<QVariantList> fixos; // bound after the registration
    std::vector<bool> porInscricao;

    // Prepares a statement and records how to bind it. With inscricao true the first placeholder
    // is the registration and depois fills the ones after it; with false, depois starts at the
    // first placeholder.
    void adiciona(const char* sql, QVariantList depois = {}, bool inscricao = true) {
        auto q = std::make_unique<QSqlQuery>(Banco::principal());
        // Has to be set before the query is executed. Rows are then only stepped forward, and Qt
        // need not keep the ones already read.
        q->setForwardOnly(true);
        if (!q->prepare(QString::fromLatin1(sql))) {
            std::fprintf(stderr, "%s: %s\n", sql, qPrintable(q->lastError().text()));
            std::exit(1);
        }
        consultas.push_back(std::move(q));
        fixos.push_back(std::move(depois));
        porInscricao.push_back(inscricao);
    }

    // Prepares 30 statements, 26 by taxpayer and 4 on shared tables, so a pass over 1,000
    // taxpayers executes 30,000. The tables must already exist, which is why main builds this
    // object after preparaDados.
    Referencia() {
        const QVariant a = Abril, m = Marco, d = Dezembro;
        adiciona("SELECT * FROM SITDIA WHERE CDINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM SITDIA2 WHERE CDINSCEST = ? AND DTREF = ? ORDER BY NRLINHA", {a});
        adiciona("SELECT * FROM INFESP WHERE NRINSCEST = ? AND DTREF = ?", {a});
        // No further values: the registration is the only placeholder.
        adiciona("SELECT * FROM SITCONTR WHERE NRINSCEST = ?");
        adiciona("SELECT * FROM DMCAS WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM DMCAS WHERE NRINSCEST = ? AND DTREF = ?", {m});
        adiciona("SELECT * FROM DMCASTRN WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM DMCASRCB WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM DMCASUTL WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM GIICMS WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM DETMUDANCA WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM ESTOQUE WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM DETVLADICIONADO WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM DETENERGIA WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM DETTRANSP WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM DETCOMUNIC WHERE NRINSCEST = ? AND DTREF = ?", {a});
        // The coffee tables are keyed by AAMMREF, so the month is bound year first and not through
        // the variables above.
        adiciona("SELECT * FROM DECCAFE WHERE NRINSCEST = ? AND AAMMREF = ?", {QStringLiteral("201004")});
        adiciona("SELECT * FROM DECCAFE WHERE NRINSCEST = ? AND AAMMREF = ?", {QStringLiteral("201003")});
        adiciona("SELECT * FROM MOVCAFE WHERE NRINSCEST = ? AND AAMMREF = ?", {QStringLiteral("201004")});
        adiciona("SELECT * FROM MRESC WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM MVMRESC WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM ESTMRESC WHERE NRINSCEST = ? AND DTREF = ?", {a});
        adiciona("SELECT * FROM MRESC WHERE NRINSCEST = ? AND DTREF = ?", {m});
        adiciona("SELECT * FROM SITDIA WHERE CDINSCEST = ? AND DTREF = ?", {m});
        adiciona("SELECT * FROM SITDIA2 WHERE CDINSCEST = ? AND DTREF = ? ORDER BY NRLINHA", {d});
        // Has no month in its condition, so it reads all the months a taxpayer has; preparaDados
        // writes such rows only for the micro-enterprises.
        adiciona("SELECT * FROM SAIDAS WHERE CDINSCEST = ? ORDER BY AAMMREF");
        // The reference rows a document needs: its line groups, the VRTE, the revenue
        // code of its slot and the deadline.
        adiciona("SELECT * FROM DEFSCFOP WHERE TPCFOP = '1' AND DTINICIAL <= ? AND (DTFINAL >= ? OR DTFINAL "
                 "IS NULL)",
                 {QStringLiteral("2010-04-01"), QStringLiteral("2010-04-01")}, false);
        // The final false says that the registration is not bound. The same shared row is
        // therefore read again for each taxpayer, as a reader working document by document would
        // do.
        adiciona("SELECT * FROM UFIR WHERE AAMMREF = ?", {QStringLiteral("201004")}, false);
        adiciona("SELECT * FROM CODICMS WHERE CDICMS = ? AND STICMS = 'S'", {QStringLiteral("1015")}, false);
        adiciona("SELECT * FROM LIMENTRE WHERE AAMMREF = ?", {QStringLiteral("201004")}, false);
    }

    // Reads all the rows of one taxpayer and returns how many values were not null. The count
    // matters only as a use of the values, so that every column really is fetched.
    qint64 le(const QString& insc) {
        qint64 n = 0;
        for (size_t k = 0; k < consultas.size(); ++k) {
            QSqlQuery& q = *consultas[k];
            // Moves the fixed values along by one when the registration takes position 0. For
            // DMCAS the month goes to position 1; for DEFSCFOP the two dates go to 0 and 1.
            const int primeiro = porInscricao[k] ? 1 : 0;
            if (porInscricao[k]) q.bindValue(0, insc);
            for (int b = 0; b < fixos[k].size(); ++b)
                q.bindValue(b + primeiro, fixos[k][b]);
            q.exec();
            // Taken once per execution, outside the row loop, because building the record for
            // every row would add work that is not reading.
            const int colunas = q.record().count();
            while (q.next())
                for (int c = 0; c < colunas; ++c)
                    n += q.value(c).isNull() ? 0 : 1;
            // Ends the active result and frees what it holds, such as locks, but leaves the
            // statement prepared for the next taxpayer.
            q.finish();
        }
        return n;
    }
};
// Points to an object that lives in main, so leTodos may run only after main has set it.
Referencia* referencia = nullptr;

[[gnu::noinline]] void leTodos() {
    qint64 n = 0;
    for (const QString& insc : std::as_const(g_inscricoes))
        n += referencia->le(insc);
    // Makes the compiler treat the total as used, so it cannot drop the reading as work without a
    // result.
    benchmark::DoNotOptimize(n);
}

void BM_Validacao(benchmark::State& s) {
    for (auto _ : s)
        validaTodos();
}
void BM_Referencia(benchmark::State& s) {
    for (auto _ : s)
        leTodos();
}
// The iteration counts are fixed, so Google Benchmark does not look for its own: one full pass of
// ours and three of the reference, with the time reported per pass. These figures are separate
// from the rounds in main.
BENCHMARK(BM_Validacao)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_Referencia)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

// Runs in a fixed order: load the data, silence the boxes, prepare the reference, warm both sides
// up, then measure twice, first through Google Benchmark and then in alternating rounds. The final
// comparison uses only the rounds.
int main(int argc, char** argv) {
    // Qt needs the application object before any widget is created, and the validation may open
    // dialogs.
    QApplication app(argc, argv);
    // Holds the database for this run only; the folder is removed when main returns.
    QTemporaryDir dir;
    preparaDados(dir.path());
    auto m = std::make_unique<MensagensContadas>();
    // The pointer is taken before the move, which leaves m empty.
    mensagens = m.get();
    Mensagens::instala(std::move(m));
    instalaGanchoModal([](QDialog&) { return int(QDialog::Accepted); });

    // Declared after the data is loaded, because its constructor prepares statements against the
    // tables, and before the warm-up, which already uses it.
    Referencia ref;
    referencia = &ref;
    // Warm-up: the first validation writes what it derives (lines brought to the
    // numbering, accumulated exits, estimates); the measured ones find it all in place.
    validaTodos();
    // The reference is warmed up as well, so neither side pays alone for first reads from disk.
    leTodos();
    // SQLite's count of the rows changed on this connection since it was opened. Taken after the
    // warm-up, it is the baseline for the check at the end.
    const qint64 mudancas = valorUnico(QStringLiteral("SELECT total_changes()")).toLongLong();

    // Takes the library's own flags out of argc and argv. It comes after the warm-up, so the
    // registered benchmarks also measure second validations.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    int rodadas = 5;
    // Unset or empty leaves 5 rounds; text that is not a number reads as 0 and is raised to 1, as
    // any value below 1 is.
    if (const QByteArray r = qgetenv("KOVA_BENCH_RODADAS"); !r.isEmpty()) rodadas = std::max(1, r.toInt());
    std::vector<double> nossoParede, nossoCpu, baseParede, baseCpu;
    // Each round times ours and then the reference, one pass of each. Taking turns spreads a slow
    // spell of the machine over both sides, where two separate blocks would let it fall on one.
    for (int rodada = 0; rodada < rodadas; ++rodada) {
        const bancada::Medida nosso = bancada::mede(validaTodos);
        const bancada::Medida base = bancada::mede(leTodos);
        std::printf("round %d: ours %.0f ms (CPU %.0f), reference %.0f ms (CPU %.0f)\n", rodada + 1,
                    nosso.parede, nosso.cpu, base.parede, base.cpu);
        nossoParede.push_back(nosso.parede);
        nossoCpu.push_back(nosso.cpu);
        baseParede.push_back(base.parede);
        baseCpu.push_back(base.cpu);
    }
    std::printf("\nvalidation of %d documents, %d rounds:\n", kContribuintes, rodadas);
    // The ratio is ours over the reference, the default direction, so 2.50x means that the
    // validation takes two and a half times as long as the bare reading.
    bancada::imprimeComparacao("wall clock", nossoParede, baseParede, "ms", "goal <= 3x");
    bancada::imprimeComparacao("CPU time", nossoCpu, baseCpu, "ms", "goal <= 3x");
    const qint64 depois = valorUnico(QStringLiteral("SELECT total_changes()")).toLongLong();
    // Any difference means that a measured pass, in the benchmarks or in the rounds, still wrote
    // rows and so was not a pure second validation. Nothing is printed when the counts agree.
    if (depois != mudancas) std::printf("(the measured validations changed %lld rows)\n", depois - mudancas);
    std::printf("last validation: %d errors, %d observations\n", QtdErros, QtdObservacoes);
    // The count includes the warm-up, since the counter was installed before it. A figure above
    // zero means that some time went into messages or questions.
    if (mensagens->vezes) std::printf("(%d messages were shown)\n", mensagens->vezes);
    benchmark::Shutdown();
    return 0;
}
