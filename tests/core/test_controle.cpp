/*
 * Checks the control codes that three routines compute from the stored rows of a document. A code
 * is the Base64 form of a RIPEMD-256 digest over the field texts joined without separators, so
 * most tests store rows, call a routine and compare its result with the digest of bytes spelled
 * out by hand. textoCampo covers the conversion of a single value, on which those texts depend.
 * The remaining tests show that one cent changes a code, that physical row order does not, and
 * that a failure gives the expected message and leaves the output untouched. Each test works on a
 * fresh environment built by init().
 */
#include "ErroTeste.h"
#include "UComand.h"

#include "AmbienteTeste.h"
#include "Banco.h"
#include "Erros.h"
#include "Pastas.h"

#include "HashManager.h"
#include "StringFormat.h"

#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>
#include <string>

// The hashed texts below are written by hand, field by field, in the tables' column
// order. Accented letters are spelled as their Windows-1252 bytes; a literal is split
// after each "\x.." so that a following letter is not read as a hex digit.

namespace {

// The expected byte texts repeat this number and the month literally. Changing either constant
// means changing those texts as well.
const QString Inscricao = QStringLiteral("080.123.45-7");
const QString Referencia = QStringLiteral("03/2024");
// A number of another shape, which documentoPRural uses to show that it enters the text as stored,
// hyphen included.
const QString Produtor = QStringLiteral("1234567-89");

using Rotina = void (*)(const QString&, const QString&, const QSqlDatabase&, QString&);
// Data rows name a routine by its index here.
const Rotina Rotinas[] = {CalculaControleDIA, CalculaControleDS, CalculaControlePRural};

// Base64 of the RIPEMD-256 digest of exactly these bytes.
QString codigoDe(const QByteArray& texto) {
    // The length is passed explicitly, so the digest covers the bytes of the text and not the
    // terminating zero behind them.
    THashManager hash;
    hash.ComputeDigest(texto.constData(), std::size_t(texto.size()));
    std::string s;
    hash.FormatDigest(fmtMIME64, s);
    return QString::fromStdString(s);
}

// The default argument is evaluated at each call, so it picks up the main database that is open at
// that moment. Pass a connection to compute the code from another database.
QString calcula(Rotina rotina, const QString& inscricao, const QString& referencia,
                const QSqlDatabase& db = Banco::principal()) {
    QString controle;
    rotina(inscricao, referencia, db, controle);
    return controle;
}

// A 256-bit digest has 32 bytes. Base64 turns the first 30 into 40 characters and the last 2 into
// three characters and one "=", which makes 44. A failed check here leaves only this helper; the
// calling test goes on.
void verificaForma(const QString& codigo) {
    QCOMPARE(codigo.size(), 44);
    QVERIFY(codigo.endsWith(QLatin1Char('=')));
    QCOMPARE(codigo.count(QLatin1Char('=')), 1);
}

// A Regime Normal document touching most of its tables, with rows of another taxpayer,
// another month and tables that take no part.
void documentoDIA(QSqlDatabase db) {
    // QSqlDatabase is a handle, so passing it by value still writes to the caller's connection.
    // The lambda captures it by reference and is used only inside this function.
    auto ins = [&](const char* tabela, const QVariantMap& v) {
        insereLinhaTeste(db, QString::fromLatin1(tabela), v);
    };
    const QString outro = QStringLiteral("080.999.99-9");
    // Stored ahead of the real taxpayer, so a routine that took the first row of the table would
    // digest "OUTRA" and fail.
    ins("SITCONTR", {{"NRINSCEST", outro}, {"DSRAZAOSOC", "OUTRA"}});
    // Case matters here: the lower-case "s" in STCAFE and the mixed-case names must come out in
    // capitals, while the accented letters keep their case. Columns that are not set add nothing
    // to the text.
    ins("SITCONTR", {{"NRINSCEST", Inscricao},
                     {"DSRAZAOSOC", QStringLiteral("Açúcar Ltda")},
                     {"NMREPLEGAL", QStringLiteral("José da Silva")},
                     {"CDQUALIFIC", 5},
                     {"TPDOC", 0},
                     {"STCAFE", "s"},
                     {"DSENDERECO", QStringLiteral("Rua ß, nº 10")},
                     {"CDMUNICIP", "56014"},
                     {"CNPJ", "12.345.678/0001-95"},
                     {"CDATV", 12},
                     {"TPMRESC", "N"}});
    // The amounts cover the number formats: 1500.0 gives 1500, 1e15 gives 1E15 and 0.1 + 0.2 gives
    // 0,3. VLESTCRED is a stored zero and adds "0", unlike an unset column. QVariantMap sorts its
    // keys, so the order written here has no effect; the text follows the table's columns.
    ins("SITDIA", {{"CDINSCEST", Inscricao},
                   {"DTREF", Referencia},
                   {"STTIPO", 1},
                   {"VLDEBPER", 1500.0},
                   {"VLDEBOUT", 0.5},
                   {"VLESTCRED", 0.0},
                   {"DSOUTROS04", QStringLiteral("outros débitos  ")},
                   {"VLOUTROS04", 1234.5},
                   {"VLCREDPER", 0.1},
                   {"VLCREDOUT", -2.75},
                   {"VLSALDCRED", 1e20},
                   {"VLICMSREC", 1.5e-7},
                   {"VLMESSEG", 123456789012345.0},
                   {"VLICMSDIF", 1e15},
                   {"VLICMSSUB", 0.1 + 0.2},
                   {"CDVENC40", "1139"},
                   {"DTVENC40", "2024-04-15"},
                   {"VLVENC40", 99.99},
                   {"DSOBSER", "linha um\r\nlinha dois  "},
                   {"DIATIPO", 0},
                   {"IC_CAMPO49", "n"}});
    // Same taxpayer, previous month; the next row is the same month for another taxpayer. Both
    // halves of the key must be tested to keep the two out.
    ins("SITDIA", {{"CDINSCEST", Inscricao}, {"DTREF", "02/2024"}, {"STTIPO", 0}, {"DIATIPO", 0}});
    ins("SITDIA", {{"CDINSCEST", outro}, {"DTREF", Referencia}, {"STTIPO", 0}, {"DIATIPO", 0}});
    // Lines stored out of key order.
    ins("SITDIA2", {{"CDINSCEST", Inscricao},
                    {"DTREF", Referencia},
                    {"NRLINHA", "5102"},
                    {"VLCONTABIL", 250.25},
                    {"VLIMPOSTO", 42.54}});
    // Stored second but expected first, since 1102 sorts before 5102. The base is stored as an
    // integer in an amount column and still gives "80".
    ins("SITDIA2", {{"CDINSCEST", Inscricao},
                    {"DTREF", Referencia},
                    {"NRLINHA", "1102"},
                    {"VLCONTABIL", 100.0},
                    {"VLBASE", 80}});
    ins("SITDIA2",
        {{"CDINSCEST", Inscricao}, {"DTREF", "02/2024"}, {"NRLINHA", "1102"}, {"VLCONTABIL", 7.0}});
    ins("SITDIA2", {{"CDINSCEST", outro}, {"DTREF", Referencia}, {"NRLINHA", "1102"}, {"VLCONTABIL", 8.0}});
    // Order number 2 goes in before 1; the expected text has them the other way round.
    ins("DMCASTRN", {{"NRINSCEST", Inscricao},
                     {"DTREF", Referencia},
                     {"NRORDEM", 2},
                     {"DSRZSOCDES", "Empresa Destino"},
                     {"NRCNPJDEST", "11.222.333/0001-81"},
                     {"NRNOTA", 4567},
                     {"DTNOTA", "2024-03-10"},
                     {"CDNATUREZA", 1},
                     {"VLTRANSF", 1000.01}});
    ins("DMCASTRN", {{"NRINSCEST", Inscricao},
                     {"DTREF", Referencia},
                     {"NRORDEM", 1},
                     {"DSRZSOCDES", "b"},
                     {"VLTRANSF", 5}});
    ins("DETENERGIA",
        {{"NRINSCEST", Inscricao}, {"DTREF", Referencia}, {"CDMUNICIP", "56014"}, {"VLGERACAO", 10}});
    // The "S" row is stored first although "E" must lead the text. Both rows share taxpayer, month
    // and SGLOCAL, so TIPO alone decides their order.
    ins("GIICMS", {{"NRINSCEST", Inscricao},
                   {"DTREF", Referencia},
                   {"SGLOCAL", "SP"},
                   {"TIPO", "S"},
                   {"VLOUTRAS2", 2}});
    ins("GIICMS", {{"NRINSCEST", Inscricao},
                   {"DTREF", Referencia},
                   {"SGLOCAL", "SP"},
                   {"TIPO", "E"},
                   {"VLCONTABIL", 1}});
    // From here on the month is in AAMMREF as 202403, not 03/2024. A routine gets one reference
    // and has to look it up in both spellings.
    ins("CERTIFIC", {{"NRINSCEST", Inscricao},
                     {"AAMMREF", "202403"},
                     {"NRSEQ", 1},
                     {"NRCERTIFIC", "0001234"},
                     {"VLCERTIFIC", 60.5},
                     {"STMOVIMENT", "e"}});
    ins("DECCAFE", {{"NRINSCEST", Inscricao},
                    {"AAMMREF", "202403"},
                    {"STORIGINAL", "0"},
                    {"QTGLOBINI", 10},
                    {"QTGLOBFIM", 5.5}});
    // The month before, with 9 where the right row has 10; reading it would add a second DECCAFE
    // block to the text.
    ins("DECCAFE", {{"NRINSCEST", Inscricao}, {"AAMMREF", "202402"}, {"STORIGINAL", "0"}, {"QTGLOBINI", 9}});
    // The ISO date 2024-03-02 enters the text as 02/03/2024, while NRNOTA keeps its leading zeros
    // because it is text.
    ins("MOVCAFE", {{"NRINSCEST", Inscricao},
                    {"AAMMREF", "202403"},
                    {"DTNOTA", "2024-03-02"},
                    {"NRNOTA", "0000099"},
                    {"NRINSCEST2", "123"},
                    {"STMOVIMENT", "E"},
                    {"SGLIGA", "AB"},
                    {"TPCAFE", "ARA"},
                    {"QTSACAS", 3},
                    {"NRSEQ", 1}});
    // Not part of the code.
    ins("MRESC", {{"NRINSCEST", Inscricao}, {"DTREF", Referencia}});
    // This row and the two after it carry the right taxpayer and month, so what keeps them out is
    // the routine's choice of tables, not a filter.
    ins("INFESP", {{"NRINSCEST", Inscricao}, {"DTREF", Referencia}, {"STGIICMS", "S"}});
    ins("DIASIMPL", {{"NRINSCEST", Inscricao}, {"DTREF", "202403"}, {"VLRECEITA", 1}});
    // falhas() also depends on this row: the producer routine must find a note of this taxpayer
    // and month whose date it can reject.
    ins("PRODUTORRURAL",
        {{"NRINSCEST", Inscricao}, {"DTREF", Referencia}, {"NRNOTA", "0000001"}, {"VLNOTA", 1}});
}

// Field texts follow each other with nothing in between, so CDQUALIFIC 5 and TPDOC 0 stand as
// "50". The bytes E7 and FA are lower-case letters amid capitals, because the conversion raises
// only unaccented ones.
const QByteArray TextoContribuinteDIA = QByteArray("080.123.45-7"
                                                   "A\xE7\xFA"
                                                   "CAR LTDA"
                                                   "JOS\xE9"
                                                   " DA SILVA"
                                                   "5"
                                                   "0"
                                                   "S"
                                                   "RUA \xDF"
                                                   ", N\xBA"
                                                   " 10"
                                                   "56014"
                                                   "12.345.678/0001-95"
                                                   "12"
                                                   "N");

// Built from the constant above, so it must stay below it: globals of one source file are
// initialised in the order they are defined. Every row repeats its own key columns, which is why
// taxpayer and month return at the start of each block.
const QByteArray TextoDocumentoDIA = TextoContribuinteDIA +
                                     // SITDIA
                                     "080.123.45-7"
                                     "03/2024"
                                     "1"
                                     "1500"
                                     "0,5"
                                     "0"
                                     "OUTROS D\xE9"
                                     "BITOS"
                                     "1234,5"
                                     "0,1"
                                     "-2,75"
                                     "1E20"
                                     "1,5E-7"
                                     "123456789012345"
                                     "1E15"
                                     "0,3"
                                     "1139"
                                     "15/04/2024"
                                     "99,99"
                                     "LINHA UM\r\nLINHA DOIS  "
                                     "0"
                                     "N"
                                     // SITDIA2, by line code
                                     "080.123.45-7"
                                     "03/2024"
                                     "1102"
                                     "100"
                                     "80"
                                     "080.123.45-7"
                                     "03/2024"
                                     "5102"
                                     "250,25"
                                     "42,54"
                                     // DMCASTRN, by order number
                                     "080.123.45-7"
                                     "03/2024"
                                     "1"
                                     "B"
                                     "5"
                                     "080.123.45-7"
                                     "03/2024"
                                     "2"
                                     "EMPRESA DESTINO"
                                     "11.222.333/0001-81"
                                     "4567"
                                     "10/03/2024"
                                     "1"
                                     "1000,01"
                                     // DETENERGIA
                                     "080.123.45-7"
                                     "03/2024"
                                     "56014"
                                     "10"
                                     // GIICMS, entries before exits
                                     "080.123.45-7"
                                     "03/2024"
                                     "SP"
                                     "E"
                                     "1"
                                     "080.123.45-7"
                                     "03/2024"
                                     "SP"
                                     "S"
                                     "2"
                                     // CERTIFIC, DECCAFE, MOVCAFE
                                     "080.123.45-7"
                                     "202403"
                                     "1"
                                     "0001234"
                                     "60,5"
                                     "E"
                                     "080.123.45-7"
                                     "202403"
                                     "0"
                                     "10"
                                     "5,5"
                                     "080.123.45-7"
                                     "202403"
                                     "02/03/2024"
                                     "0000099"
                                     "123"
                                     "E"
                                     "AB"
                                     "ARA"
                                     "3"
                                     "1";

} // namespace

// Qt Test calls init() and cleanup() around each test function, and around each data row of
// textoCampo, umCentavoMudaCodigo and falhas. Changes made to the tables by one row therefore do
// not reach the next.
class TestControle : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void textoCampo_data();
    void textoCampo();

    // Shares its name with the free function that fills the tables. Inside the class the plain
    // name means this slot, so the helper has to be called with a leading "::".
    void documentoDIA();
    void soCabecalhoDIA();
    void documentoDS();
    void documentoPRural();
    void umCentavoMudaCodigo_data();
    void umCentavoMudaCodigo();
    void copiaComMesmasLinhasDaMesmoCodigo();
    void falhas_data();
    void falhas();

private:
    // Holds the environment between init() and cleanup(); the slots may use it without a null
    // check.
    std::unique_ptr<AmbienteTeste> m_amb;
};

// A failed check in init() makes Qt skip the test function, so no slot works on an environment
// that is not valid.
void TestControle::init() {
    m_amb = std::make_unique<AmbienteTeste>();
    QVERIFY(m_amb->valido());
}

// Runs after a failed test too, so the old environment is gone before init() builds the next one.
void TestControle::cleanup() {
    m_amb.reset();
}

void TestControle::textoCampo_data() {
    QTest::addColumn<QVariant>("valor");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QByteArray>("texto");

    // Column types travel through the data table as int and are cast back to ColumnType in
    // textoCampo().
    const int T = int(ColumnType::Text), M = int(ColumnType::Memo), I = int(ColumnType::Integer),
              N = int(ColumnType::Amount), D = int(ColumnType::Date), DH = int(ColumnType::DateTime),
              L = int(ColumnType::Logical);

    // A null gives empty text whether the variant is typed or not. That differs from a stored
    // zero, which gives "0".
    QTest::newRow("nulo texto") << QVariant(QMetaType(QMetaType::QString)) << T << QByteArray();
    QTest::newRow("nulo valor") << QVariant(QMetaType(QMetaType::Double)) << N << QByteArray();
    QTest::newRow("nulo data") << QVariant() << D << QByteArray();
    QTest::newRow("texto vazio") << QVariant(QString()) << T << QByteArray();
    // Only the letters a to z are raised. A full upper-casing would give C7 and DA here in place
    // of E7 and FA, and with them another code.
    QTest::newRow("acentos ficam") << QVariant(QStringLiteral("Açúcar Ltda")) << T
                                   << QByteArray("A\xE7\xFA"
                                                 "CAR LTDA");
    // The accented letters keep the case they have, in both directions. The euro sign must become
    // the byte 80, which holds for Windows-1252 and not for Latin-1.
    QTest::newRow("maiusculas acentuadas") << QVariant(QStringLiteral("ÇÃO ção ÿ€")) << T
                                           << QByteArray("\xC7\xC3"
                                                         "O \xE7\xE3"
                                                         "O \xFF\x80");
    // Blanks are cut at the end only; the two leading ones and the inner one stay.
    QTest::newRow("brancos finais") << QVariant(QStringLiteral("  ab c   ")) << T << QByteArray("  AB C");
    // A memo keeps its trailing blanks and its line break, unlike a text column, though its
    // letters are raised as well.
    QTest::newRow("memo inteiro") << QVariant(QStringLiteral("a\r\nb  ")) << M << QByteArray("A\r\nB  ");
    QTest::newRow("inteiro") << QVariant(qlonglong(1234)) << I << QByteArray("1234");
    QTest::newRow("inteiro zero") << QVariant(0) << I << QByteArray("0");
    QTest::newRow("inteiro negativo") << QVariant(-7) << I << QByteArray("-7");
    // A real without a fraction is accepted in an integer column. A value such as 1.5 is refused,
    // as falhas() shows.
    QTest::newRow("inteiro gravado como real") << QVariant(12.0) << I << QByteArray("12");
    QTest::newRow("valor zero") << QVariant(0.0) << N << QByteArray("0");
    QTest::newRow("valor inteiro") << QVariant(1500.0) << N << QByteArray("1500");
    QTest::newRow("valor inteiro gravado como inteiro") << QVariant(qlonglong(100)) << N << QByteArray("100");
    QTest::newRow("0,1") << QVariant(0.1) << N << QByteArray("0,1");
    QTest::newRow("0,5") << QVariant(0.50) << N << QByteArray("0,5");
    QTest::newRow("1234,5") << QVariant(1234.5) << N << QByteArray("1234,5");
    QTest::newRow("100,01") << QVariant(100.01) << N << QByteArray("100,01");
    QTest::newRow("negativo") << QVariant(-0.25) << N << QByteArray("-0,25");
    // The sum is 0.30000000000000004 in binary floating point. Rounded to 15 significant digits
    // and stripped of trailing zeros, it leaves 0,3.
    QTest::newRow("15 digitos") << QVariant(0.1 + 0.2) << N << QByteArray("0,3");
    QTest::newRow("um terco") << QVariant(1.0 / 3) << N << QByteArray("0,333333333333333");
    // The largest whole number written out in full: it has 15 digits. 1e15, in the next row, needs
    // 16 and switches to exponent form, with neither a plus sign nor padding.
    QTest::newRow("15 digitos inteiros") << QVariant(999999999999999.0) << N << QByteArray("999999999999999");
    QTest::newRow("16 digitos inteiros") << QVariant(1e15) << N << QByteArray("1E15");
    QTest::newRow("1E20") << QVariant(1e20) << N << QByteArray("1E20");
    QTest::newRow("1,5E20") << QVariant(1.5e20) << N << QByteArray("1,5E20");
    // Small values change form as well: 0.00001 is still written out, while 1.25e-6 and 1e-7 take
    // an exponent.
    QTest::newRow("0,00001") << QVariant(0.00001) << N << QByteArray("0,00001");
    QTest::newRow("1E-7") << QVariant(1e-7) << N << QByteArray("1E-7");
    QTest::newRow("-1,25E-6") << QVariant(-1.25e-6) << N << QByteArray("-1,25E-6");
    // Dates are stored as year, month, day and enter the text as day/month/year.
    QTest::newRow("data") << QVariant(QStringLiteral("2024-03-05")) << D << QByteArray("05/03/2024");
    QTest::newRow("data e hora") << QVariant(QStringLiteral("2024-03-05 14:07:09")) << DH
                                 << QByteArray("05/03/2024 14:07:09");
    // At midnight the time part is dropped, so the result looks like that of a plain date column.
    QTest::newRow("data e hora a meia-noite")
        << QVariant(QStringLiteral("2024-03-05 00:00:00")) << DH << QByteArray("05/03/2024");
    // Logical values are stored as 1 and 0 but enter the text as words.
    QTest::newRow("logico sim") << QVariant(1) << L << QByteArray("TRUE");
    QTest::newRow("logico nao") << QVariant(0) << L << QByteArray("FALSE");
}

void TestControle::textoCampo() {
    QFETCH(QVariant, valor);
    QFETCH(int, tipo);
    QFETCH(QByteArray, texto);
    QCOMPARE(TextoCampoControle(valor, ColumnType(tipo)), texto);
}

void TestControle::documentoDIA() {
    ::documentoDIA(m_amb->db());
    const QString codigo = calcula(CalculaControleDIA, Inscricao, Referencia);
    verificaForma(codigo);
    // Tests the text, since both sides are digests. If this passes and the literal below does not
    // match, look at the digest and not at the fields.
    QCOMPARE(codigo, codigoDe(TextoDocumentoDIA));
    // The digest of this text as an independent RIPEMD-256 implementation gives it.
    QCOMPARE(codigo, QStringLiteral("V4hZ284Fs+4D/rIa6cQehvbrvweuTbClGHgUzwSg11o="));
}

// A document with no detail rows: the empty tables add neither text nor a marker, so the code
// covers just the taxpayer row and the header row.
void TestControle::soCabecalhoDIA() {
    m_amb->adicionaContribuinte(Inscricao, QStringLiteral("Empresa Teste"), {{"TPDOC", 0}});
    // Of the two numbers, the 2 shows up in the text right after the month and the 0 closes it,
    // behind the amount.
    m_amb->adicionaDocumento(Inscricao, Referencia, 0, 2, {{"VLDEBPER", 10.0}});
    const QString codigo = calcula(CalculaControleDIA, Inscricao, Referencia);
    verificaForma(codigo);
    QCOMPARE(codigo, codigoDe("080.123.45-7"
                              "EMPRESA TESTE"
                              "0"
                              "080.123.45-7"
                              "03/2024"
                              "2"
                              "10"
                              "0"));
}

void TestControle::documentoDS() {
    m_amb->adicionaContribuinte(Inscricao, QStringLiteral("Mercearia Ávila"), {{"TPDOC", 1}});
    m_amb->insere(QStringLiteral("DIASIMPL"), {{"NRINSCEST", Inscricao},
                                               {"DTREF", "202403"},
                                               {"STORIGINAL", "2"},
                                               {"VLRECEITA", 1234.5},
                                               {"DSSAIDA", QStringLiteral("saída")},
                                               {"QTEMPREG", 3},
                                               {"VLVENC52", 0.01},
                                               {"DTVENC45", "2024-04-20"}});
    // Last month's declaration, which must stay out of the code for 03/2024.
    m_amb->insere(QStringLiteral("DIASIMPL"),
                  {{"NRINSCEST", Inscricao}, {"DTREF", "202402"}, {"VLRECEITA", 9}});
    // Adds a document for the same month whose fields do not appear in the expected text, so the
    // DS code must not pick them up.
    m_amb->adicionaDocumento(Inscricao, Referencia, 1);
    const QString codigo = calcula(CalculaControleDS, Inscricao, Referencia);
    verificaForma(codigo);
    // The slot amounts stand before the slot dates in the table.
    QCOMPARE(codigo, codigoDe("080.123.45-7"
                              "MERCEARIA \xC1"
                              "VILA"
                              "1"
                              "080.123.45-7"
                              "202403"
                              "2"
                              "1234,5"
                              "SA\xED"
                              "DA"
                              "3"
                              "0,01"
                              "20/04/2024"));
}

void TestControle::documentoPRural() {
    m_amb->adicionaContribuinte(Produtor, QStringLiteral("João Produtor"));
    // Stores one note. Entries in extra replace the defaults of the same name; STTIPO 0 stays and
    // gives the "0" that ends each note's text.
    const auto nota = [&](const char* numero, const char* referencia, const QVariantMap& extra) {
        QVariantMap v{{"NRINSCEST", Produtor}, {"DTREF", referencia}, {"NRNOTA", numero}, {"STTIPO", 0}};
        v.insert(extra);
        m_amb->insere(QStringLiteral("PRODUTORRURAL"), v);
    };
    // Notes go in as 2, 3 and 1. The text must start with number 1, followed by 2, and leave out
    // 3, which belongs to April.
    nota("0000002", "03/2024", {{"DTEMISSAO", "2024-03-01"}, {"VLNOTA", 0.1}});
    nota("0000003", "04/2024", {{"VLNOTA", 5}});
    nota("0000001", "03/2024",
         {{"SGLOCAL", "OV"},
          {"DTEMISSAO", "2024-03-31"},
          {"NTOPERACAO", 5},
          {"VLNOTA", 1000},
          {"VLICMS", 120.5}});
    const QString codigo = calcula(CalculaControlePRural, Produtor, Referencia);
    verificaForma(codigo);
    QCOMPARE(codigo, codigoDe("1234567-89"
                              "JO\xE3"
                              "O PRODUTOR"
                              "1234567-89"
                              "03/2024"
                              "0000001"
                              "OV"
                              "31/03/2024"
                              "5"
                              "1000"
                              "120,5"
                              "0"
                              "1234567-89"
                              "03/2024"
                              "0000002"
                              "01/03/2024"
                              "0,1"
                              "0"));
}

void TestControle::umCentavoMudaCodigo_data() {
    QTest::addColumn<int>("rotina");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<QByteArray>("texto"); // the document's text up to its amount, the last filled field

    // The name is the one adicionaContribuinte stores when the test passes none, here already in
    // capitals.
    const QByteArray contribuinte = "080.123.45-7"
                                    "EMPRESA TESTE LTDA";
    // The two zeros are the header's STTIPO and DIATIPO. They stand together because no amount
    // between them is filled.
    QTest::newRow("DIA linha") << 0 << "SITDIA2"
                               << "VLCONTABIL"
                               << contribuinte + "080.123.45-7"
                                                 "03/2024"
                                                 "0"
                                                 "0"
                                                 "080.123.45-7"
                                                 "03/2024"
                                                 "5102";
    QTest::newRow("DS") << 1 << "DIASIMPL"
                        << "VLRECEITA"
                        << contribuinte + "080.123.45-7"
                                          "202403";
    // The amount can end this text only because the test stores the note without STTIPO, which
    // would otherwise add a "0" behind it.
    QTest::newRow("Produtor") << 2 << "PRODUTORRURAL"
                              << "VLNOTA"
                              << contribuinte + "080.123.45-7"
                                                "03/2024"
                                                "0000001";
}

void TestControle::umCentavoMudaCodigo() {
    QFETCH(int, rotina);
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    QFETCH(QByteArray, texto);

    m_amb->adicionaContribuinte(Inscricao);
    // Each branch stores exactly one row in the table under test and fills the amount last in
    // column order, which lets the test append the amount to the prepared text.
    if (rotina == 0) {
        m_amb->adicionaDocumento(Inscricao, Referencia);
        m_amb->adicionaLinha(Inscricao, Referencia, QStringLiteral("5102"), 100);
    } else if (rotina == 1) {
        m_amb->insere(tabela, {{"NRINSCEST", Inscricao}, {"DTREF", "202403"}, {coluna, 100}});
    } else {
        m_amb->insere(
            tabela, {{"NRINSCEST", Inscricao}, {"DTREF", Referencia}, {"NRNOTA", "0000001"}, {coluna, 100}});
    }
    // The UPDATE has no WHERE and relies on the table holding a single row. Table and column go in
    // as text because SQL placeholders stand for values only; the amount itself is bound.
    const auto grava = [&](const QVariant& valor) {
        executa(m_amb->db(), QStringLiteral("UPDATE %1 SET %2 = ?").arg(tabela, coluna), {valor});
    };
    const Rotina r = Rotinas[rotina];

    const QString com100 = calcula(r, Inscricao, Referencia);
    // For the DIA row the digested text now ends in "5102" followed by "100"; after the update it
    // ends in "5102" followed by "100,01".
    QCOMPARE(com100, codigoDe(texto + "100"));
    grava(100.01);
    const QString com10001 = calcula(r, Inscricao, Referencia);
    QCOMPARE(com10001, codigoDe(texto + "100,01"));
    QVERIFY(com10001 != com100);
    // Writing the amount as the text 100.00 must bring back the first code: the value counts, not
    // the way it was written.
    grava(QStringLiteral("100.00"));
    QCOMPARE(calcula(r, Inscricao, Referencia), com100);
}

void TestControle::copiaComMesmasLinhasDaMesmoCodigo() {
    ::documentoDIA(m_amb->db());
    // Declared before the connection is opened, so the directory outlives it and is removed only
    // after Banco::fecha has run.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString conexao = QStringLiteral("teste_controle_copia");
    // Kept outside the block because the copy's connection must be gone before the final
    // comparisons. The block ends the life of its handle, as Qt expects no handle in use when a
    // connection is removed.
    QString codigoCopia, codigoVazio;
    {
        QSqlDatabase copia = Banco::abre(pasta.path(), conexao);
        // The staged copy receives the rows through SQLite in another physical order.
        executa(copia, QStringLiteral("ATTACH DATABASE ? AS origem"), {Banco::arquivo(Pastas::DirTabelas())});
        for (const TableDef& t : Schema::tables()) {
            // Skips tables that the source database does not have, for which the INSERT would
            // fail.
            if (!Banco::existeTabela(copia, t.name, QStringLiteral("origem"))) continue;
            // Both databases use the same table names, so main and origem must be spelled out.
            // SELECT * matches columns by position and needs the same column order on both sides.
            // Descending rowid reverses the rows, so a routine that does not sort would give
            // another code.
            executa(copia,
                    QStringLiteral("INSERT INTO main.\"%1\" SELECT * FROM origem.\"%1\" ORDER BY rowid DESC")
                        .arg(t.name));
        }
        // From here on the connection sees only the copy, so the code computed next cannot draw on
        // rows of the source.
        executa(copia, QStringLiteral("DETACH DATABASE origem"));
        codigoCopia = calcula(CalculaControleDIA, Inscricao, Referencia, copia);
        // Removes the lines from the copy alone. A routine that read the main database in spite of
        // its argument would still give the full code.
        executa(copia, QStringLiteral("DELETE FROM SITDIA2"));
        codigoVazio = calcula(CalculaControleDIA, Inscricao, Referencia, copia);
    }
    Banco::fecha(conexao);
    const QString codigo = calcula(CalculaControleDIA, Inscricao, Referencia);
    QCOMPARE(codigoCopia, codigo);
    // The copy is read, not the program's database.
    QVERIFY(codigoVazio != codigo);
}

// Each routine reports under its own number: ERR012 for DIA, ERR013 for DS and ERR014 for the
// producer. The number depends on the routine called, not on the cause, so the same bad reference
// appears under two of them.
void TestControle::falhas_data() {
    QTest::addColumn<int>("rotina");
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<QString>("preparo");  // SQL run on the database first, or "fechado"
    QTest::addColumn<QString>("mensagem"); // the message, or its beginning

    // The DIA code reads MOVCAFE, so dropping it makes the query fail. The expected text ends with
    // SQLite's own message.
    QTest::newRow("tabela ausente")
        << 0 << Referencia << "DROP TABLE MOVCAFE"
        << QStringLiteral(
               "[COM-ERR012]\rNão foi possível concluir a operação no banco de dados.\nOcorreu um erro no "
               "banco de dados.\n\nMensagem do banco de dados: no such table: MOVCAFE");
    QTest::newRow("referencia invertida")
        << 1 << "2024/03" << QString()
        << QStringLiteral("[COM-ERR013]\rA referência \"2024/03\" não é um mês no formato MM/AAAA.");
    // The shape is right but the month is out of range; it must give the same wording as a
    // reference in the wrong order.
    QTest::newRow("mes 13") << 0 << "13/2024" << QString()
                            << QStringLiteral(
                                   "[COM-ERR012]\rA referência \"13/2024\" não é um mês no formato MM/AAAA.");
    QTest::newRow("banco fechado") << 2 << Referencia << "fechado"
                                   << QStringLiteral("[COM-ERR014]\rO banco de dados não está aberto.");
    // SQLite lets text into a numeric column, so the conversion has to catch it and name the table
    // and field.
    QTest::newRow("valor que nao e numero")
        << 0 << Referencia << "UPDATE SITDIA2 SET VLBASE = 'abc'"
        << QStringLiteral(
               "[COM-ERR012]\rO valor gravado \"abc\" não é um número. Tabela SITDIA2, campo VLBASE.");
    // Well formed but not on the calendar: February has no 30th, not even in the leap year 2024.
    QTest::newRow("data impossivel")
        << 0 << Referencia << "UPDATE SITDIA SET DTVENC40 = '2024-02-30'"
        << QStringLiteral(
               "[COM-ERR012]\rO valor gravado \"2024-02-30\" não é uma data. Tabela SITDIA, campo DTVENC40.");
    // The form used in the digested text is not accepted as a stored value; a date column must
    // hold 2024-03-31.
    QTest::newRow("nota sem data valida")
        << 2 << Referencia << "UPDATE PRODUTORRURAL SET DTEMISSAO = '31/03/2024'"
        << QStringLiteral("[COM-ERR014]\rO valor gravado \"31/03/2024\" não é uma data. Tabela "
                          "PRODUTORRURAL, campo DTEMISSAO.");
    // Refused and not rounded, unlike 12.0, which an integer column accepts.
    QTest::newRow("inteiro com fracao")
        << 0 << Referencia << "UPDATE SITDIA SET STTIPO = 1.5"
        << QStringLiteral(
               "[COM-ERR012]\rO valor gravado \"1.5\" não é um número inteiro. Tabela SITDIA, campo STTIPO.");
}

void TestControle::falhas() {
    QFETCH(int, rotina);
    QFETCH(QString, referencia);
    QFETCH(QString, preparo);
    QFETCH(QString, mensagem);

    ::documentoDIA(m_amb->db());
    QSqlDatabase db = m_amb->db();
    // A default-constructed QSqlDatabase is never open, so it stands for the closed database while
    // the environment keeps its own connection. The test on the word must come first, or "fechado"
    // would be run as SQL.
    if (preparo == QLatin1String("fechado"))
        db = QSqlDatabase();
    else if (!preparo.isEmpty())
        executa(db, preparo);
    // A marker value, checked again at the end: a routine that fails must leave the caller's
    // string as it was, with neither a partial code nor an empty one.
    QString controle = QStringLiteral("anterior");
    const QString obtida = mensagemDe([&] { Rotinas[rotina](Inscricao, referencia, db, controle); });
    // Compares only the beginning, since the expected column may hold just the start of the
    // message. The full text is printed on failure.
    QVERIFY2(obtida.startsWith(mensagem), qPrintable(obtida));
    QCOMPARE(controle, QStringLiteral("anterior"));
}

QTEST_GUILESS_MAIN(TestControle)
#include "test_controle.moc"
