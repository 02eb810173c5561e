/*
 * Exercises the table utilities against real SQLite files: month arithmetic, query parameters,
 * copying taxpayers' tables for backup or delivery, restoring them, copying a folder, and loading
 * fixed-width text lines. A fresh environment is built before each test and dropped after it. The
 * copy tests fill the source with generated rows, run the copy, then open the target over a
 * separate connection and compare sorted row texts with what a hand-written filter selects from
 * the source. The failure tests take such a snapshot first and require the same one afterwards.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Pastas.h"
#include "Schema.h"
#include "UKOVAUtils.h"
#include "UTabelas.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QUuid>

#include <memory>

namespace {

// The taxpayer keys are compared as text, so dots and dash are part of the value.
const QString A = "080.000.01-1", B = "080.000.02-2", C = "080.000.03-3", D = "080.000.04-4",
              E = "080.000.05-5";
const QStringList kContribuintes{A, B, C, D, E};
// 12/2005 lies just before the backup's starting month of 01/2006, while the two neighbouring
// months of 2010 show whether a delivery takes only its own month.
const QStringList kReferencias{"12/2005", "03/2010", "04/2010"};

// Turns "03/2010" into "201003" by position, so the month must have two digits: "3/2010" would
// give "0103/".
QString aaaamm(const QString& ref) {
    return ref.mid(3, 4) + ref.left(2);
}

// Tables name the taxpayer column in one of two ways. An empty result tells the callers that the
// rows belong to no single taxpayer.
QString colunaInscricao(const TableDef& t) {
    if (t.column("NRINSCEST")) return "NRINSCEST";
    if (t.column("CDINSCEST")) return "CDINSCEST";
    return {};
}
// An empty result means that the table isn't kept by month. The column name alone doesn't settle
// the format of the month: DIASIMPL has DTREF but holds year and month.
QString colunaMes(const TableDef& t) {
    if (t.column("DTREF")) return "DTREF";
    if (t.column("AAMMREF")) return "AAMMREF";
    return {};
}

QVariant valorGenerico(const ColumnDef& c) {
    switch (c.type) {
    case ColumnType::Text:
        // The name makes the text differ from column to column, so swapped columns are noticed. It
        // is cut to the column size, but one character is kept even for size 0: a column CDUF of
        // size 2 would get "VC".
        return QString("V" + c.name).left(qMax(1, c.size));
    case ColumnType::Amount:
        return 2.5;
    case ColumnType::Integer:
        return 7;
    case ColumnType::Date:
        return "2009-01-01";
    case ColumnType::DateTime:
        return "2009-01-01 10:00:00";
    case ColumnType::Memo:
        // The line break inside the text checks that a copy keeps CR and LF as they are.
        return "linha 1\r\nlinha 2";
    case ColumnType::Logical:
        return 1;
    }
    return {};
}

// One row of a table with every column filled; the given values win.
void insereCompleta(QSqlDatabase db, const QString& tabela, const QVariantMap& valores) {
    const TableDef& t = Schema::require(tabela);
    QVariantMap linha;
    for (const ColumnDef& c : t.columns)
        linha.insert(c.name, valorGenerico(c));
    // Runs after the generic values because insert replaces an existing key. A null QVariant wins
    // as well, which is how a column is left empty, and a key that isn't a column of the table is
    // still passed on.
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        linha.insert(it.key(), it.value());
    insereLinhaTeste(db, tabela, linha);
}

// Every table of the backup or the delivery filled: per taxpayer and month, per
// taxpayer, and shared rows. A second injunction of each taxpayer was revoked in 2009.
void preencheOrigem(QSqlDatabase db) {
    // One transaction for the whole fill: otherwise SQLite would commit each of the many inserts
    // separately, which is slow.
    Transacao tr(db);
    for (const TInfoTable& linha : CatalogoTabelas()) {
        if (!linha.NaCopia && !linha.NaEntrega) continue;
        const TableDef& t = Schema::require(linha.Nome);
        const QString insc = colunaInscricao(t), mes = colunaMes(t);
        // Shared tables without a month get two rows, told apart by NRIDENT.
        if (insc.isEmpty() && mes.isEmpty()) {
            insereCompleta(db, t.name, {{"NRIDENT", "1"}});
            insereCompleta(db, t.name, {{"NRIDENT", "2"}});
            continue;
        }
        for (const QString& ref : kReferencias) {
            if (mes.isEmpty()) break;
            // The month must be stored in the table's own format, or the copy's filter would match
            // nothing: 03/2010 becomes 201003 for AAMMREF and for DIASIMPL.
            const QString valorMes = (mes == "AAMMREF" || t.name == "DIASIMPL") ? aaaamm(ref) : ref;
            if (insc.isEmpty()) {
                insereCompleta(db, t.name, {{mes, valorMes}});
                continue;
            }
            // Five taxpayers times three months make 15 rows for each table of this kind.
            for (const QString& c : kContribuintes)
                insereCompleta(db, t.name, {{insc, c}, {mes, valorMes}});
        }
        if (mes.isEmpty()) {
            for (const QString& c : kContribuintes) {
                if (t.name == "LIMMRESC") {
                    // The injunction in force has no revocation date; the other was revoked on the
                    // last day of 2009, before either of the 2010 months.
                    insereCompleta(db, t.name,
                                   {{insc, c}, {"DTCASSACAO", QVariant()}, {"NRLIMINAR", "VIGENTE"}});
                    insereCompleta(db, t.name,
                                   {{insc, c}, {"DTCASSACAO", "2009-12-31"}, {"NRLIMINAR", "CASSADA"}});
                } else if (t.name == "TPCOMBLIM") {
                    // This table gets no date of its own here, so only NRLIMINAR ties its rows to
                    // the injunction in force or to the revoked one.
                    insereCompleta(db, t.name, {{insc, c}, {"NRLIMINAR", "VIGENTE"}});
                    insereCompleta(db, t.name, {{insc, c}, {"NRLIMINAR", "CASSADA"}});
                } else {
                    // A name with both kinds of quotes would break a copy that pasted values into
                    // its SQL text.
                    insereCompleta(db, t.name, {{insc, c}, {"DSRAZAOSOC", "EMPRESA D'OESTE \"LTDA\""}});
                }
            }
        }
    }
    // Until the commit, no other connection to the file can see these rows.
    tr.confirma();
}

// Every row of a table, each written "value|value|...", sorted.
QStringList linhas(QSqlDatabase db, const QString& tabela, const QString& where = {},
                   const QVariantList& v = {}) {
    const TableDef& t = Schema::require(tabela);
    QStringList colunas;
    // quote() keeps the stored type visible, so the text '7' and the number 7 differ. It also
    // turns NULL into a word; otherwise a single NULL would make the whole joined row NULL.
    // Columns follow the schema's order, not the order in the file.
    for (const ColumnDef& c : t.columns)
        colunas << "coalesce(quote(\"" + c.name + "\"), 'NULL')";
    QSqlQuery q = executa(db,
                          "SELECT " + colunas.join(" || '|' || ") + " FROM \"" + tabela + "\"" +
                              (where.isEmpty() ? QString() : " WHERE " + where),
                          v);
    QStringList r;
    while (q.next())
        r << q.value(0).toString();
    // Sorting makes the comparison independent of the order in which the rows were stored.
    r.sort();
    return r;
}

// A connection to another folder's kova.db that creates nothing.
class Pasta {
public:
    // A random connection name lets several of these objects exist at once without taking over
    // each other's connection.
    explicit Pasta(const QString& pasta)
        : m_nome("teste_" + QUuid::createUuid().toString(QUuid::WithoutBraces)) {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", m_nome);
        db.setDatabaseName(Banco::arquivo(pasta));
        db.open();
    }
    ~Pasta() { Banco::fecha(m_nome); }
    // The handle is looked up by name each time and not kept as a member, so this object holds no
    // copy when the destructor closes the connection. The false means that a closed connection is
    // not opened here.
    QSqlDatabase db() const { return QSqlDatabase::database(m_nome, false); }
    void cria(const QString& tabela) const { executa(db(), Schema::require(tabela).createSql()); }

private:
    QString m_nome;
};

// Builds the placeholders of an IN list: 3 gives "?,?,?" and 0 gives an empty text. The caller
// must bind exactly n values.
QString emLista(int n) {
    QStringList m;
    for (int i = 0; i < n; ++i)
        m << "?";
    return m.join(',');
}

} // namespace

class TestUtilitariosTabelas : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and again for each data row, so rows can't see
    // what an earlier one left in the folders or the database.
    void init() { m_amb = std::make_unique<AmbienteTeste>(); }
    void cleanup() { m_amb.reset(); }

    void diasMes_data();
    void diasMes();
    void diasMesForaDoAnoRecusa();
    void referencias();
    void montaParametros();
    void substituiParametrosLigaValores();

    void copiaEntregaDeUmMes();
    void copiaBackupDeTodosOsMeses_data();
    void copiaBackupDeTodosOsMeses();
    void copiaSemFiltroLevaTudo();
    void entregaEsvaziaTabelaSemLista();
    void copiaRecusaListasAntesDeEscrever();
    void copiaQueFalhaNaoMudaODestino();

    void restaura_data();
    void restaura();
    void restauraSoTabelasDaCopia();
    void restauraQueFalhaNaoMudaNada();

    void copiaArquivosPasta();
    void copiaArquivosPastaInformaFalha();

    void cargaCabecalho();
    void cargaComAspasNoTexto();
    void cargaMovimentoComCombustivel();
    void cargaRecusa_data();
    void cargaRecusa();
    void cargaConsultaComParametroQueFalta();
    void cargaLetraDesconhecida();

private:
    // Owns the environment. It is null outside a running test, so db() may be called only between
    // init and cleanup.
    std::unique_ptr<AmbienteTeste> m_amb;
    QSqlDatabase db() const { return m_amb->db(); }
    QString dadosCopia(const QString& pasta, const QString& tabela) const;
};

void TestUtilitariosTabelas::diasMes_data() {
    QTest::addColumn<int>("mes");
    QTest::addColumn<int>("ano");
    QTest::addColumn<int>("dias");
    // Month 0 is accepted and has no days, while -1 and 13 are refused in the next test.
    QTest::newRow("zero") << 0 << 2010 << 0;
    QTest::newRow("janeiro") << 1 << 2010 << 31;
    QTest::newRow("fevereiro") << 2 << 2010 << 28;
    QTest::newRow("fevereiro bissexto") << 2 << 2012 << 29;
    // Century years show the full leap rule: 1900 is divisible by 100 but not by 400 and has 28
    // days in February, 2000 is divisible by 400 and has 29.
    QTest::newRow("fevereiro 1900") << 2 << 1900 << 28;
    QTest::newRow("fevereiro 2000") << 2 << 2000 << 29;
    QTest::newRow("abril") << 4 << 2010 << 30;
    QTest::newRow("dezembro") << 12 << 2010 << 31;
}

void TestUtilitariosTabelas::diasMes() {
    QFETCH(int, mes);
    QFETCH(int, ano);
    QFETCH(int, dias);
    QCOMPARE(CalculaDiasMes(mes, ano), dias);
}

void TestUtilitariosTabelas::diasMesForaDoAnoRecusa() {
    for (int mes : {-1, 13, 255})
        QVERIFY_THROWS_EXCEPTION(ErroRegra, CalculaDiasMes(mes, 2010));
}

void TestUtilitariosTabelas::referencias() {
    QString r;
    // January steps back into the year before.
    CalculaMesAnterior("01/2010", r);
    QCOMPARE(r, QString("12/2009"));
    // A month of one digit is read, but the result is written with two.
    CalculaMesAnterior("3/2010", r);
    QCOMPARE(r, QString("02/2010"));
    QCOMPARE(CalculaInicioReferencia("02/2012"), QDate(2012, 2, 1));
    QCOMPARE(CalculaFimReferencia("02/2012"), QDate(2012, 2, 29));
    QCOMPARE(CalculaFimReferencia("12/2010"), QDate(2010, 12, 31));
    // Refused are a month outside 1 to 12, year and month the wrong way round, letters, and an
    // empty text.
    for (const char* ruim : {"13/2010", "00/2010", "2010/03", "ab/2010", ""})
        QVERIFY_THROWS_EXCEPTION(ErroRegra, CalculaInicioReferencia(ruim));
}

void TestUtilitariosTabelas::montaParametros() {
    TParametros p;
    // An empty reference leaves only two slots, the number and the list. Double quotes around a
    // key are removed, so both spellings give the same value.
    MontaParametros(4, {"\"080.000.01-1\"", "080.000.02-2"}, "", p);
    QCOMPARE(p.size(), 2);
    QCOMPARE(p[0].toInt(), 4);
    QCOMPARE(p[1].toStringList(), QStringList({A, B}));

    // The list is built anew, not extended: six slots, not eight. A reference adds slots 2 to 5:
    // the month as text, its first day, its last day, and year with month. The index is the number
    // in the placeholder, so :rtv2 means p[2].
    MontaParametrosInscricao(0, A, "3/2010", p);
    QCOMPARE(p.size(), 6);
    QCOMPARE(p[1].toStringList(), QStringList({A}));
    QCOMPARE(p[2].toString(), QString("03/2010"));
    QCOMPARE(p[3].toString(), QString("2010-03-01"));
    QCOMPARE(p[4].toString(), QString("2010-03-31"));
    QCOMPARE(p[5].toString(), QString("201003"));
    QVERIFY_THROWS_EXCEPTION(ErroRegra, MontaParametrosInscricao(0, A, "13/2010", p));
}

void TestUtilitariosTabelas::substituiParametrosLigaValores() {
    TParametros p;
    MontaParametros(0, {A, B}, "03/2010", p);
    TFiltroSQL f;
    // Four rules in one text: names match in either case, a list becomes one "?" for each value, a
    // name inside quotes stays as it is, and a number without a value (:rtv9) is left in place.
    SubstituiParametros("NRINSCEST in (:RTV1) and DTREF = :rtv2 and X = ':rtv2' and Y = :rtv9", p, f);
    QCOMPARE(f.SQL, QString("NRINSCEST in (?, ?) and DTREF = ? and X = ':rtv2' and Y = :rtv9"));
    // The values come in the order of their question marks, with the list flattened, so they can
    // be bound by position.
    QCOMPARE(f.Valores, QVariantList({A, B, "03/2010"}));

    // A value that holds SQL stays a value.
    m_amb->adicionaContribuinte(A);
    m_amb->adicionaContribuinte(B);
    // Pasted between quotes, this value would give in ('x') or ('1'='1'), which is true for each
    // row, and the count would be 2 and not 0.
    MontaParametros(0, {"x') or ('1'='1"}, "", p);
    SubstituiParametros("NRINSCEST in (:rtv1)", p, f);
    QCOMPARE(valorUnico(db(), "select count(*) from SITCONTR where " + f.SQL, f.Valores).toInt(), 0);
    // An empty list must still give a valid statement and select no row; dropping the condition
    // would select both.
    MontaParametros(0, {}, "", p);
    SubstituiParametros("NRINSCEST in (:rtv1)", p, f);
    QCOMPARE(valorUnico(db(), "select count(*) from SITCONTR where " + f.SQL, f.Valores).toInt(), 0);
}

// The connection lives only inside this call, so the file is free again before the next copy
// writes to it.
QString TestUtilitariosTabelas::dadosCopia(const QString& pasta, const QString& tabela) const {
    Pasta p(pasta);
    return linhas(p.db(), tabela).join('\n');
}

// Delivery of 03/2010: DIA list {A, B}, DS list {C}, no producer. Every staged table
// holds exactly the rows its kind's list selects for the month, with every value.
void TestUtilitariosTabelas::copiaEntregaDeUmMes() {
    preencheOrigem(db());
    const QString destino = Pastas::DirTemp();
    // Removes a database that may already be there, so the delivery has to create its own.
    QFile::remove(Banco::arquivo(destino));
    int passos = 0;
    // The lists stand in a fixed order: DIA, DS, producers. The keys come in quotes here to show
    // that they are accepted that way.
    CopiaTabelasContribuintes(
        Pastas::DirTabelas(), destino, {{"\"" + A + "\"", "\"" + B + "\""}, {"\"" + C + "\""}, {}}, "03/2010",
        2, ModoEntrega, [&](int v) { passos += v; }, 1);
    // The callback receives amounts and not single steps, so they are added up: 122 in total.
    QCOMPARE(passos, 48 + 26 + 48);

    Pasta staged(destino);
    for (const TInfoTable& linha : CatalogoTabelas()) {
        const TableDef& t = Schema::require(linha.Nome);
        // A table outside the delivery must not even exist in the target; an empty one would be a
        // failure.
        if (!linha.NaEntrega) {
            QVERIFY2(!Banco::existeTabela(staged.db(), linha.Nome), qPrintable(linha.Nome));
            continue;
        }
        QStringList lista;
        // The register of taxpayers serves both kinds, so it takes the union of the lists; the
        // others follow the list of their own type.
        if (linha.Nome == "SITCONTR")
            lista = QStringList{A, B, C};
        else if (linha.Tipos == "1")
            lista = QStringList{A, B};
        else if (linha.Tipos == "2")
            lista = QStringList{C};
        QString where;
        QVariantList v;
        const QString insc = colunaInscricao(t), mes = colunaMes(t);
        if (!insc.isEmpty()) {
            where = insc + " IN (" + emLista(lista.size()) + ")";
            for (const QString& c : lista)
                v << c;
        } else {
            where = "1";
        }
        // DIASIMPL is matched by year and month although its column is called DTREF.
        if (mes == "DTREF") {
            where += " AND DTREF = ?";
            v << (t.name == "DIASIMPL" ? "201003" : "03/2010");
        } else if (mes == "AAMMREF") {
            where += " AND AAMMREF = ?";
            v << "201003";
        }
        // Rows of the revoked injunction must not be delivered. Other tables with this column hold
        // a generic value starting with V, so the condition drops nothing there.
        if (t.column("NRLIMINAR")) where += " AND NRLIMINAR <> 'CASSADA'";
        // A taxpayer table without a list is expected to be empty, so no query with an empty IN
        // list is run for it.
        const QStringList esperado =
            lista.isEmpty() && !insc.isEmpty() ? QStringList() : linhas(db(), t.name, where, v);
        QCOMPARE(linhas(staged.db(), t.name), esperado);
        // Two empty results would also compare equal, so the expected rows must exist.
        // PRODUTORRURAL is exempt because the producer list is empty here.
        if (linha.Nome != "PRODUTORRURAL") QVERIFY2(!esperado.isEmpty(), qPrintable(linha.Nome));
    }
}

// Backup: every reference of the listed taxpayers (from 01/2006 where the table has a
// DTREF of month and year), and the shared tables whole.
void TestUtilitariosTabelas::copiaBackupDeTodosOsMeses_data() {
    QTest::addColumn<QStringList>("lista");
    QTest::newRow("três contribuintes") << QStringList{A, C, E};
    // Every taxpayer: tables whose filter keeps every row are copied whole.
    QTest::newRow("todos") << kContribuintes;
    // A long list goes whole through the temporary table.
    QStringList longa = kContribuintes;
    // Adds the keys 081.000.00-0 to 081.014.99-0. None of them has rows, so the copy must give the
    // same result as for the five real taxpayers.
    for (int i = 0; i < 1500; ++i)
        longa << QString("081.%1.%2-0").arg(i / 100, 3, 10, QChar('0')).arg(i % 100, 2, 10, QChar('0'));
    QTest::newRow("lista longa") << longa;
}

void TestUtilitariosTabelas::copiaBackupDeTodosOsMeses() {
    QFETCH(QStringList, lista);
    preencheOrigem(db());
    const QString destino = Pastas::DirSegTmp();
    // The same list goes to all three kinds, and the empty reference asks for more than one month.
    CopiaTabelasContribuintes(Pastas::DirTabelas(), destino, {lista, lista, lista}, "", 1, ModoCopia);
    Pasta copia(destino);
    int tabelas = 0;
    for (const TInfoTable& linha : CatalogoTabelas()) {
        if (!linha.NaCopia) continue;
        ++tabelas;
        const TableDef& t = Schema::require(linha.Nome);
        const QString insc = colunaInscricao(t);
        QString where = insc.isEmpty() ? "1" : insc + " IN (" + emLista(lista.size()) + ")";
        QVariantList v;
        if (!insc.isEmpty())
            for (const QString& c : lista)
                v << c;
        // Naming the one old month is enough, because 12/2005 is the only reference before 2006 in
        // the source. DIASIMPL is left out of the condition and keeps its row of 200512.
        if (t.column("DTREF") && t.name != "DIASIMPL") where += " AND DTREF <> '12/2005'";
        const QStringList esperado = linhas(db(), t.name, where, v);
        QCOMPARE(linhas(copia.db(), t.name), esperado);
        QVERIFY(!esperado.isEmpty());
    }
    // The number of tables in a backup is fixed on purpose: a table added to or removed from the
    // catalogue's backup set has to change it too.
    QCOMPARE(tabelas, 29);
    QCOMPARE(linhas(copia.db(), "SITDIA", "DTREF = '12/2005'").size(), 0);
    // A table with AAMMREF keeps the old month. The long list has 1505 keys, but only five of them
    // have rows, hence the minimum.
    QCOMPARE(linhas(copia.db(), "DECCAFE", "AAMMREF = '200512'").size(), qMin(lista.size(), 5));
}

void TestUtilitariosTabelas::copiaSemFiltroLevaTudo() {
    preencheOrigem(db());
    // With 0 in place of the 1 used elsewhere, the list {A} is ignored and the rows of all five
    // taxpayers are copied.
    CopiaTabelasContribuintes(Pastas::DirTabelas(), Pastas::DirSegTmp(), {{A}, {}, {}}, "", 0, ModoCopia);
    Pasta copia(Pastas::DirSegTmp());
    // Whole tables are compared, so the revoked injunctions must be in the copy as well.
    for (const char* t : {"SITDIA2", "saidas", "LIMMRESC"})
        QCOMPARE(linhas(copia.db(), t), linhas(db(), t));
}

// Staging again without producers empties the producer notes staged before; the DS
// list stages nothing into the Regime Normal tables.
void TestUtilitariosTabelas::entregaEsvaziaTabelaSemLista() {
    preencheOrigem(db());
    const QString destino = Pastas::DirTemp();
    CopiaTabelasContribuintes(Pastas::DirTabelas(), destino, {{A}, {}, {D}}, "04/2010", 2, ModoEntrega);
    // The first delivery must really have staged D's notes; otherwise the zero expected after the
    // second would prove nothing.
    QCOMPARE(dadosCopia(destino, "PRODUTORRURAL"),
             linhas(db(), "PRODUTORRURAL", "NRINSCEST = ? AND DTREF = ?", {D, "04/2010"}).join('\n'));
    CopiaTabelasContribuintes(Pastas::DirTabelas(), destino, {{}, {B}, {}}, "04/2010", 2, ModoEntrega);
    Pasta staged(destino);
    QCOMPARE(valorUnico(staged.db(), "select count(*) from PRODUTORRURAL").toInt(), 0);
    // A's rows from the first delivery are gone too, and B, who is on the DS list, brings none
    // into this table.
    QCOMPARE(valorUnico(staged.db(), "select count(*) from SITDIA").toInt(), 0);
    // One shared row for the month, not two: staging again replaces the earlier row and does not
    // add to it.
    QCOMPARE(valorUnico(staged.db(), "select count(*) from UFIR").toInt(), 1);
    QCOMPARE(linhas(staged.db(), "DIASIMPL"),
             linhas(db(), "DIASIMPL", "NRINSCEST = ? AND DTREF = ?", {B, "201004"}));
    QCOMPARE(linhas(staged.db(), "SITCONTR"), linhas(db(), "SITCONTR", "NRINSCEST = ?", {B}));
}

void TestUtilitariosTabelas::copiaRecusaListasAntesDeEscrever() {
    preencheOrigem(db());
    try {
        // Two lists where three are required. QFAIL leaves the test if no exception comes, so a
        // silent success can't pass.
        CopiaTabelasContribuintes(Pastas::DirTabelas(), Pastas::DirSegTmp(), {{A}, {}}, "", 1, ModoCopia);
        QFAIL("duas listas foram aceitas");
    } catch (const ErroRegra& e) {
        QCOMPARE(e.mensagem(), QString("A lista de nrInscEst deve conter valores para DIA, DS e RURAL."));
    }
    // The refusal comes before the target is opened: no file may have been created.
    QVERIFY(!QFile::exists(Banco::arquivo(Pastas::DirSegTmp())));
    // Source and target in the same folder are refused, since the copy would work on the tables it
    // is reading.
    QVERIFY_THROWS_EXCEPTION(ErroRegra, CopiaTabelasContribuintes(Pastas::DirTabelas(), Pastas::DirTabelas(),
                                                                  {{A}, {}, {}}, "", 1, ModoCopia));
}

// A statement that fails in the middle leaves every staged table as it was.
void TestUtilitariosTabelas::copiaQueFalhaNaoMudaODestino() {
    preencheOrigem(db());
    const QString destino = Pastas::DirSegTmp();
    CopiaTabelasContribuintes(Pastas::DirTabelas(), destino, {{A}, {}, {}}, "", 1, ModoCopia);
    // The snapshot has to show A's rows as the first copy left them, because the second copy, for
    // B, would replace them.
    const QString antes = dadosCopia(destino, "SITDIA") + dadosCopia(destino, "MRESC");
    // DETENERGIA of the origin loses its key column: its copy fails after others ran.
    executa(db(), "DROP TABLE DETENERGIA");
    // The table exists but has none of the columns that the copy selects or filters by, so the
    // statement fails when it runs and not at an earlier check.
    executa(db(), "CREATE TABLE DETENERGIA (X TEXT)");
    try {
        CopiaTabelasContribuintes(Pastas::DirTabelas(), destino, {{B}, {}, {}}, "", 1, ModoCopia);
        QFAIL("a cópia não falhou");
    } catch (const ErroRegra& e) {
        // The message starts with a code and a carriage return, not a line feed, before the text.
        QVERIFY2(e.mensagem().startsWith("[KOVA-ERR001]\rProblemas com a instrução SQL: "),
                 qPrintable(e.mensagem()));
        QVERIFY(e.mensagem().contains("DETENERGIA"));
    }
    QCOMPARE(dadosCopia(destino, "SITDIA") + dadosCopia(destino, "MRESC"), antes);
}

void TestUtilitariosTabelas::restaura_data() {
    QTest::addColumn<int>("modo");
    // valorA tells whose row for A wins: 1.0 is the local value, 9.0 that of the backup. ficaD
    // tells whether a row the backup doesn't have survives, which is not so when the tables are
    // emptied first.
    QTest::addColumn<double>("valorA");
    QTest::addColumn<bool>("ficaD");
    QTest::newRow("mantém") << int(RestauraMantem) << 1.0 << true;
    QTest::newRow("sobrepõe") << int(RestauraSobrepoe) << 9.0 << true;
    QTest::newRow("limpa") << int(RestauraLimpa) << 9.0 << false;
}

// The data folder has A (value 1) and D; the backup has A (value 9) and C.
void TestUtilitariosTabelas::restaura() {
    QFETCH(int, modo);
    QFETCH(double, valorA);
    QFETCH(bool, ficaD);
    m_amb->adicionaDocumento(A, "03/2010", 0, 0, {{"VLDEBPER", 1.0}, {"DSOBSER", "antes"}});
    m_amb->adicionaDocumento(D, "03/2010");
    m_amb->adicionaContribuinte(A, "ANTIGA");
    {
        // The inner block closes the connection to the backup before the restore opens the same
        // file.
        Pasta copia(Pastas::DirRestauracao());
        for (const TInfoTable& t : CatalogoTabelas())
            if (t.NaCopia) copia.cria(t.Nome);
        insereLinhaTeste(copia.db(), "SITDIA", {{"CDINSCEST", A}, {"DTREF", "03/2010"}, {"VLDEBPER", 9.0}});
        insereLinhaTeste(copia.db(), "SITDIA", {{"CDINSCEST", C}, {"DTREF", "03/2010"}, {"VLDEBPER", 3.0}});
        insereLinhaTeste(copia.db(), "SITCONTR", {{"NRINSCEST", A}, {"DSRAZAOSOC", "NOVA"}});
        insereLinhaTeste(copia.db(), "MRESC", {{"NRINSCEST", A}, {"DTREF", "03/2010"}});
    }
    int passos = 0;
    // absolutePath() gives the folder without a final slash, which has to be accepted like the
    // plain folder value used in the other tests.
    RestauraTabelas(QDir(Pastas::DirRestauracao()).absolutePath(), Pastas::DirTabelas(), modo, ModoCopia,
                    [&](int) { ++passos; });
    // Here the calls are counted and their argument is ignored, unlike in the delivery test, which
    // adds the amounts.
    QCOMPARE(passos, 96);
    QCOMPARE(valorUnico(db(), "select VLDEBPER from SITDIA where CDINSCEST = ?", {A}).toDouble(), valorA);
    // Overwriting replaces the whole row: a field the backup left empty is emptied.
    QCOMPARE(valorUnico(db(), "select DSOBSER from SITDIA where CDINSCEST = ?", {A}).isNull(),
             modo != RestauraMantem);
    QCOMPARE(valorUnico(db(), "select DSRAZAOSOC from SITCONTR where NRINSCEST = ?", {A}).toString(),
             QString(modo == RestauraMantem ? "ANTIGA" : "NOVA"));
    // C is only in the backup and is added in each of the three modes; the modes differ only in
    // what happens to rows already there.
    QCOMPARE(m_amb->conta("SITDIA", "CDINSCEST = ?", {C}), 1);
    QCOMPARE(m_amb->conta("SITDIA", "CDINSCEST = ?", {D}), ficaD ? 1 : 0);
    QCOMPARE(m_amb->conta("MRESC"), 1);
}

// A backup that lacks tables restores those it has; the others keep their rows, also
// when each table is emptied first.
void TestUtilitariosTabelas::restauraSoTabelasDaCopia() {
    m_amb->adicionaDocumento(A, "03/2010");
    m_amb->adicionaLinha(A, "03/2010", "5100", 10);
    m_amb->insere("DMCAS", {{"NRINSCEST", A}, {"DTREF", "03/2010"}});
    {
        // A backup of an older layout: columns are matched by name.
        Pasta copia(Pastas::DirRestauracao());
        // Columns in another order and far fewer of them: a copy by position would put the month
        // into the wrong column.
        executa(copia.db(), "CREATE TABLE SITDIA (DTREF TEXT, VLDEBPER REAL, CDINSCEST TEXT)");
        insereLinhaTeste(copia.db(), "SITDIA", {{"CDINSCEST", B}, {"DTREF", "04/2010"}, {"VLDEBPER", 4.5}});
    }
    RestauraTabelas(Pastas::DirRestauracao(), Pastas::DirTabelas(), RestauraLimpa, ModoCopia);
    // A's local row was removed by emptying the table, so the single row left is B's from the
    // backup.
    QCOMPARE(m_amb->conta("SITDIA"), 1);
    QCOMPARE(m_amb->conta("SITDIA", "CDINSCEST = ? AND DTREF = '04/2010' AND VLDEBPER = 4.5", {B}), 1);
    // The backup has no SITDIA2, so it is neither filled nor emptied, although the document its
    // line belonged to is gone.
    QCOMPARE(m_amb->conta("SITDIA2"), 1);
    QCOMPARE(m_amb->conta("DMCAS"), 1);

    // Without any database in the restore folder nothing changes (and none is made).
    QFile::remove(Banco::arquivo(Pastas::DirRestauracao()));
    // No backup file counts as nothing to do: the call returns without an exception even in the
    // mode that empties tables.
    RestauraTabelas(Pastas::DirRestauracao(), Pastas::DirTabelas(), RestauraLimpa, ModoCopia);
    QCOMPARE(m_amb->conta("SITDIA"), 1);
    QVERIFY(!QFile::exists(Banco::arquivo(Pastas::DirRestauracao())));

    // A file of that name that is no database is refused.
    QFile lixo(Banco::arquivo(Pastas::DirRestauracao()));
    QVERIFY(lixo.open(QIODevice::WriteOnly));
    // SQLite recognises its files by a fixed header, and 4096 letters x don't have it.
    lixo.write(QByteArray(4096, 'x'));
    lixo.close();
    QVERIFY_THROWS_EXCEPTION(
        ErroRegra, RestauraTabelas(Pastas::DirRestauracao(), Pastas::DirTabelas(), RestauraLimpa, ModoCopia));
    // The refusal has to come before any table is emptied, so the row restored earlier is still
    // there.
    QCOMPARE(m_amb->conta("SITDIA"), 1);
}

// SITCONTR is merged before SITDIA; SITDIA of the backup holds a row without
// reference, which the data folder refuses: nothing of the restore stays.
void TestUtilitariosTabelas::restauraQueFalhaNaoMudaNada() {
    m_amb->adicionaContribuinte(A, "ANTIGA");
    m_amb->adicionaDocumento(A, "03/2010", 0, 0, {{"VLDEBPER", 1.0}});
    m_amb->adicionaLinha(A, "03/2010", "5100", 10);
    // SITCONTR is in the snapshot because it is changed before the failure, SITDIA2 because
    // emptying it could lose rows.
    const QStringList antes = linhas(db(), "SITCONTR") + linhas(db(), "SITDIA") + linhas(db(), "SITDIA2");
    {
        Pasta copia(Pastas::DirRestauracao());
        copia.cria("SITCONTR");
        copia.cria("SITDIA2");
        // This table is made by hand and without constraints, so that it can hold the row with a
        // NULL month.
        executa(copia.db(), "CREATE TABLE SITDIA (CDINSCEST TEXT, DTREF TEXT, VLDEBPER REAL)");
        insereLinhaTeste(copia.db(), "SITCONTR", {{"NRINSCEST", A}, {"DSRAZAOSOC", "NOVA"}});
        insereLinhaTeste(copia.db(), "SITCONTR", {{"NRINSCEST", B}, {"DSRAZAOSOC", "OUTRA"}});
        insereLinhaTeste(copia.db(), "SITDIA", {{"CDINSCEST", B}, {"DTREF", QVariant()}});
    }
    // Each mode starts from the same data only because the failed run before it left nothing
    // behind, so a partial undo would also upset the next round.
    for (int modo : {0, 1, 2}) {
        try {
            RestauraTabelas(Pastas::DirRestauracao(), Pastas::DirTabelas(), modo, ModoCopia);
            QFAIL("a restauração não falhou");
        } catch (const ErroRegra& e) {
            // The message must name the table that failed, not just report an error.
            QVERIFY2(e.mensagem().contains("SITDIA"), qPrintable(e.mensagem()));
        }
        QCOMPARE(linhas(db(), "SITCONTR") + linhas(db(), "SITDIA") + linhas(db(), "SITDIA2"), antes);
    }
}

// Plain files are copied over; a database goes through SQLite, with what its journal
// holds, and stale journals at the target go away.
void TestUtilitariosTabelas::copiaArquivosPasta() {
    const QString origem = Pastas::DirSegTmp(), destino = Pastas::DirSeguranca();
    // Only makes a valid kova.db with its tables: the data folder has no taxpayers in this test,
    // so SITCONTR is empty in the copy.
    CopiaTabelasContribuintes(Pastas::DirTabelas(), origem, {{A}, {}, {}}, "", 1, ModoCopia);
    QFile f(origem + "LEIAME.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("novo");
    f.close();
    QDir(origem).mkdir("sub");
    // The old content is longer than the new one, so writing over it without truncating would
    // leave a tail behind.
    QFile velho(destino + "LEIAME.txt");
    QVERIFY(velho.open(QIODevice::WriteOnly));
    velho.write("velho conteúdo");
    velho.close();
    // A leftover journal beside a replaced database could be taken by SQLite as belonging to it,
    // so it has to be removed.
    QFile wal(destino + "kova.db-wal");
    QVERIFY(wal.open(QIODevice::WriteOnly));
    wal.write("lixo");
    wal.close();

    // A WAL database with a live connection holding committed rows in its journal.
    Banco::abre(origem, "teste_origem");
    // While this connection stays open, the new row can still be only in the journal. Copying
    // kova.db alone as a plain file would lose it.
    insereLinhaTeste(QSqlDatabase::database("teste_origem"), "SITCONTR", {{"NRINSCEST", B}});
    QVERIFY(QFile::exists(origem + "kova.db-wal"));

    // The entries are counted while the journal files exist. The progress call comes once per
    // entry, also for the subfolder, which is not copied.
    QStringList entradas = QDir(origem).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    int passos = 0;
    CopiaArquivosPasta(origem, destino, [&](int) { ++passos; });
    // Closed only after the copy: closing the last connection writes the journal back into the
    // database and would hide the case under test.
    Banco::fecha("teste_origem");
    QCOMPARE(passos, entradas.size());
    QVERIFY(!QFile::exists(destino + "kova.db-wal"));
    QVERIFY(!QFile::exists(destino + "kova.db-shm"));
    QVERIFY(!QDir(destino).exists("sub"));
    QFile lido(destino + "LEIAME.txt");
    QVERIFY(lido.open(QIODevice::ReadOnly));
    QCOMPARE(lido.readAll(), QByteArray("novo"));
    Pasta copia(destino);
    // Exactly one row, the one that was in the journal.
    QCOMPARE(valorUnico(copia.db(), "select count(*) from SITCONTR").toInt(), 1);
    QCOMPARE(valorUnico(copia.db(), "select count(*) from SITCONTR where NRINSCEST = ?", {B}).toInt(), 1);
    QCOMPARE(valorUnico(copia.db(), "pragma integrity_check").toString(), QString("ok"));
}

void TestUtilitariosTabelas::copiaArquivosPastaInformaFalha() {
    QFile f(Pastas::DirSegTmp() + "A.txt");
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    try {
        // The target folder is not created on demand; the failure is reported as an ErroRegra
        // whose text begins as checked below.
        CopiaArquivosPasta(Pastas::DirSegTmp(), Pastas::DirExe() + "nao-existe/");
        QFAIL("a cópia para uma pasta inexistente foi aceita");
    } catch (const ErroRegra& e) {
        QVERIFY2(e.mensagem().startsWith("Não foi possível copiar o arquivo "), qPrintable(e.mensagem()));
    }
}

void TestUtilitariosTabelas::cargaCabecalho() {
    TParametros p;
    MontaParametrosInscricao(0, "\"" + A + "\"", "03/2010", p);
    QString sql;
    InsereLinhaCarga(db(), "Q", p, sql);
    // The letter alone makes a full row, with both values taken from the parameters. The text
    // handed back shows the values in place, for messages.
    QCOMPARE(sql, QString("insert into MRESC (\"NRINSCEST\", \"DTREF\") values ('080.000.01-1', '03/2010')"));
    QCOMPARE(m_amb->conta("MRESC", "NRINSCEST = ? AND DTREF = ?", {A, "03/2010"}), 1);
    try {
        // The same header again violates the key. chaveDuplicada() lets a caller tell this case
        // from other database errors without reading the message.
        InsereLinhaCarga(db(), "Q", p, sql);
        QFAIL("cabeçalho repetido aceito");
    } catch (const ErroBanco& e) {
        QVERIFY(e.chaveDuplicada());
        QVERIFY(e.mensagem().startsWith("[KOVA-ERR004]\rProblemas com a instrução SQL: insert into MRESC"));
    }
}

void TestUtilitariosTabelas::cargaComAspasNoTexto() {
    TParametros p;
    MontaParametrosInscricao(0, A, "03/2010", p);
    // The text is 51 characters long and the field holds 46, so what is stored ends in "SITCONT".
    // It closes a quote and adds a statement, which must be kept as plain text.
    const QString razao = "POSTO D'AGUA \"BOM\" LTDA'); DELETE FROM SITCONTR; --";
    // A fixed-width line: two letters, 14 places for the number, 46 for the name, two for the
    // state. Each field needs its full width, or those after it shift.
    QString linha =
        "PJ" + QString("12345678000195").leftJustified(14) + razao.leftJustified(46).left(46) + "MG";
    QString sql;
    InsereLinhaCarga(db(), linha, p, sql);
    QCOMPARE(valorUnico(db(), "select DSRAZAOSOC from ESTABMRESC where NRIDENT = ?", {"12345678000195"})
                 .toString(),
             razao.left(46).trimmed());
    QCOMPARE(valorUnico(db(), "select CDUF from ESTABMRESC").toString(), QString("MG"));
    // In the text meant for messages, apostrophes are doubled, so it remains one valid statement.
    QVERIFY(sql.contains("'POSTO D''AGUA \"BOM\" LTDA'');"));

    const QString obs = "Liminar \"A\" d'O Juiz";
    // Dates are written day, month, year: 01022010 becomes 2010-02-01. Eight blanks are an absent
    // date and are stored as NULL, and the last field takes the rest of the line.
    linha = "T" + QString("J") + QString("LIM-1").leftJustified(12) + "01022010" + "        " + obs;
    InsereLinhaCarga(db(), linha, p, sql);
    QSqlQuery q = executa(db(), "select DTCONCESS, DTCASSACAO, DSOBSERV from LIMMRESC");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QString("2010-02-01"));
    QVERIFY(q.value(1).isNull());
    QCOMPARE(q.value(2).toString(), obs);
}

void TestUtilitariosTabelas::cargaMovimentoComCombustivel() {
    // The same fuel has two periods that meet at the end of February. The load must pick the one
    // valid in 03/2010, the second, which has no end date.
    m_amb->insere("TPCOMBUST",
                  {{"CDCOMBUST", "01"}, {"DTINICOMB", "2009-01-01"}, {"DTFIMCOMB", "2010-02-28"}});
    m_amb->insere("TPCOMBUST", {{"CDCOMBUST", "01"}, {"DTINICOMB", "2010-03-01"}});
    TParametros p;
    MontaParametrosInscricao(0, A, "03/2010", p);
    QString sql;
    const QString linha = "RE00012"
                          "01"
                          "C"
                          "J" +
                          QString("12345678000195") +
                          "000000000123"
                          "456"
                          "E" +
                          QString("LIM-1").leftJustified(12);
    // The volume has twelve places before the decimals and three after, without a comma:
    // 000000000123 and 456 are read as 123.456.
    InsereLinhaCarga(db(), linha, p, sql);
    QSqlQuery q = executa(
        db(), "select NRORDEM, NRVOLUME, DTINICOMB, TPAMBITO, NRLIMINAR, typeof(NRORDEM) from MVMRESC");
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 12);
    QCOMPARE(q.value(1).toDouble(), 123.456);
    QCOMPARE(q.value(2).toString(), QString("2010-03-01"));
    QCOMPARE(q.value(3).toString(), QString("E"));
    QCOMPARE(q.value(4).toString(), QString("LIM-1"));
    // typeof shows that the order number is stored as an integer 12 and not as the text "00012".
    QCOMPARE(q.value(5).toString(), QString("integer"));

    // A movement of a fuel not valid in the month keeps an empty DTINICOMB (not a key).
    InsereLinhaCarga(db(), QString(linha).replace(2, 7, "0001399"), p, sql);
    // The replacement has the same seven characters, order 00013 and fuel 99, so the fields after
    // it keep their places.
    QCOMPARE(m_amb->conta("MVMRESC", "NRORDEM = 13 AND DTINICOMB IS NULL"), 1);
}

void TestUtilitariosTabelas::cargaRecusa_data() {
    QTest::addColumn<QString>("linha");
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("trecho");
    QTest::newRow("letra no volume") << "RE00012"
                                        "01"
                                        "C"
                                        "J"
                                        "12345678000195"
                                        "0000000001x3"
                                        "456"
                                        "E"
                                        "LIM-1"
                                     << "MVMRESC"
                                     << "NRVOLUME";
    // A blank number is refused and not read as zero.
    QTest::newRow("volume em branco") << "RE00012"
                                         "01"
                                         "C"
                                         "J"
                                         "12345678000195"
                                         "            "
                                         "   "
                                         "E"
                                         "LIM-1"
                                      << "MVMRESC"
                                      << "NRVOLUME";
    QTest::newRow("ordem com letra") << "RE0A012"
                                        "01"
                                        "C"
                                        "J"
                                        "12345678000195"
                                        "000000000123"
                                        "456"
                                        "E"
                                     << "MVMRESC"
                                     << "NRORDEM";
    // The date has eight digits, but 31 February doesn't exist.
    QTest::newRow("data inexistente") << "TJLIM-1       31022010"
                                      << "LIMMRESC"
                                      << "DTCONCESS";
    // The line ends inside the date, and a part of a field must not be taken for the whole.
    QTest::newRow("linha curta") << "TJLIM-1       0102"
                                 << "LIMMRESC"
                                 << "DTCONCESS";
    // No fuel is registered in this test, so the lookup of DTINICOMB finds nothing. The field
    // belongs to the key here, which makes that an error, unlike in the movement table.
    QTest::newRow("estoque sem combustível") << "S99000000000010000"
                                             << "ESTMRESC"
                                             << "DTINICOMB";
    QTest::newRow("combustível sem combustível") << "UJLIM-1       99"
                                                 << "TPCOMBLIM"
                                                 << "DTINICOMB";
    // With the fuel code blank, the message also names that field as the cause.
    QTest::newRow("estoque de combustível em branco")
        << "S  000000000010000"
        << "ESTMRESC"
        << "DTINICOMB, que faz parte da chave da tabela ESTMRESC: "
           "o campo CDCOMBUST está em branco.";
}

// A line that cannot be read is refused with the family's code and stores nothing.
void TestUtilitariosTabelas::cargaRecusa() {
    QFETCH(QString, linha);
    QFETCH(QString, tabela);
    QFETCH(QString, trecho);
    TParametros p;
    MontaParametrosInscricao(0, A, "03/2010", p);
    QString sql;
    try {
        InsereLinhaCarga(db(), linha, p, sql);
        QFAIL("linha aceita");
    } catch (const ErroBanco& e) {
        QVERIFY2(e.mensagem().startsWith("[KOVA-ERR004]\r"), qPrintable(e.mensagem()));
        QVERIFY2(e.mensagem().contains(trecho), qPrintable(e.mensagem()));
        // Unreadable input must not look like a repeated key, which a caller may handle
        // differently.
        QVERIFY(!e.chaveDuplicada());
    }
    // The table has to be empty: the refusal comes without a partly filled row being stored.
    QCOMPARE(m_amb->conta(tabela), 0);
}

// A lookup that names a parameter the caller did not give is refused before it runs,
// saying which: it never reaches the database with a placeholder left unbound.
void TestUtilitariosTabelas::cargaConsultaComParametroQueFalta() {
    TParametros p;
    MontaParametrosInscricao(0, A, QString(), p); // no reference: ":rtv2" onwards missing
    QCOMPARE(p.size(), 2);
    QString sql;
    try {
        InsereLinhaCarga(db(), "UJLIM-1       01", p, sql);
        QFAIL("linha aceita");
    } catch (const ErroBanco& e) {
        QVERIFY2(e.mensagem().startsWith("[KOVA-ERR004]\rProblemas com a instrução SQL: select DTINICOMB"),
                 qPrintable(e.mensagem()));
        // The order of the two names is part of the expected text, so it has to stay the same when
        // the message is built.
        QVERIFY2(
            e.mensagem().endsWith("\rA consulta do campo DTINICOMB usa parâmetros sem valor: :rtv4, :rtv3."),
            qPrintable(e.mensagem()));
    }
    QCOMPARE(m_amb->conta("TPCOMBLIM"), 0);
}

void TestUtilitariosTabelas::cargaLetraDesconhecida() {
    TParametros p;
    MontaParametrosInscricao(0, A, "03/2010", p);
    // Starts with a text so that the final check proves the output was cleared and not simply left
    // alone.
    QString sql = "antes";
    InsereLinhaCarga(db(), "Z123", p, sql);
    // An empty line has no letter to look up and is ignored like an unknown one, without an
    // exception.
    InsereLinhaCarga(db(), "", p, sql);
    QVERIFY(sql.isEmpty());
}

// Provides a main with a QCoreApplication only, so the tests run on a machine without a display.
QTEST_GUILESS_MAIN(TestUtilitariosTabelas)
#include "test_utilitarios_tabelas.moc"
