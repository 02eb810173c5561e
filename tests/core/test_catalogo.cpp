/*
 * Pins the table catalogue against hand-written expectations and runs its filters on a test
 * database. Names, flags and sections are compared with literals, index and layout data with
 * Schema, and filter texts go through SubstituiParametros into SQLite together with their bound
 * values. Several checks reach catalogue rows by position, so they lean on the order that
 * ordemDasTabelas fixes. The section list is checked twice, as literal pairs and by counting the
 * rows of one stored document.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Schema.h"
#include "UKOVAUtils.h"
#include "UTabelas.h"

#include <QTest>

// Qt Test runs the private slots as tests and takes marcas_data as the row source for marcas. A
// new test has to be declared in this section, or it is not run.
class TestCatalogo : public QObject {
    Q_OBJECT

private slots:
    void ordemDasTabelas();
    void marcas_data();
    void marcas();
    void tabelasDeReferenciaFicamDeFora();
    void indicesVemDoEsquema();
    void filtrosRodamNoBanco();
    void layoutsDeCarga();
    void secoesDetalhe();
    void secoesContamAsLinhasDoDocumento();
};

void TestCatalogo::ordemDasTabelas() {
    // Positions count from zero in this list: MRESC is 0, CFOP 7, MUNICIP 19, LIMENTRE 47. Adding
    // or moving a name shifts the numbers written in tabelasDeReferenciaFicamDeFora and
    // indicesVemDoEsquema. The comparison is case-sensitive, so Codigos, saidas and estimmee keep
    // their spelling.
    const QStringList esperado{
        "MRESC",           "MVMRESC",    "ESTMRESC",      "TPCOMBLIM",  "LIMMRESC",  "ESTABMRESC",
        "CERTIFIC",        "CFOP",       "CODICMS",       "Codigos",    "DECCAFE",   "DEDEMPRE",
        "DEDVLRRC",        "DIASIMPL",   "ESTADOS",       "LIGAS",      "LOCAIS",    "MOVCAFE",
        "MOVIMENT",        "MUNICIP",    "SITCONTR",      "SITDIA",     "SITDIA2",   "UFIR",
        "DOCSTRAN",        "PROTOCS",    "saidas",        "estimmee",   "DEFSCFOP",  "INFESP",
        "TPOPERACAONF",    "TIPOPERA",   "NATUREZAS",     "NATOPERA",   "DMCAS",     "DMCASTRN",
        "DMCASRCB",        "DMCASUTL",   "PRODUTORRURAL", "DETENERGIA", "DETTRANSP", "DETCOMUNIC",
        "DETVLADICIONADO", "DETMUDANCA", "GIICMS",        "ESTOQUE",    "TPCOMBUST", "LIMENTRE"};
    QStringList nomes;
    for (const TInfoTable& t : CatalogoTabelas())
        nomes << t.Nome;
    QCOMPARE(nomes, esperado);
    // The first six names form a block: NomesTabelasMRESC must return just these, and
    // layoutsDeCarga expects a record letter on them and on no later table.
    QCOMPARE(NomesTabelasMRESC(), nomes.mid(0, 6));

    int entrega = 0, copia = 0;
    for (const TInfoTable& t : CatalogoTabelas()) {
        // The result is added up as 0 or 1, so each sum is the number of tables in that mode. Only
        // totals are held here; marcas holds the flags of single tables.
        entrega += NoModo(t, ModoEntrega);
        copia += NoModo(t, ModoCopia);
        // Mode 0 restricts nothing, so each table has to pass it.
        QVERIFY(NoModo(t, 0));
    }
    // The delivery generator reads exactly 26 staged tables.
    QCOMPARE(entrega, 26);
    QCOMPARE(copia, 29);
}

void TestCatalogo::marcas_data() {
    QTest::addColumn<QString>("nome");
    // Three digits, in the order NaEntrega, NaCopia, NaManutencao. CERTIFIC has 110: set in the
    // first two, clear in the third.
    QTest::addColumn<QString>("ecm");
    QTest::addColumn<QString>("tipos");
    QTest::addColumn<QString>("operador");
    // This flag and the next say just whether a filter text exists. Its content is exercised by
    // filtrosRodamNoBanco, which executes it.
    QTest::addColumn<bool>("temTodos");
    QTest::addColumn<bool>("temReferencia");
    QTest::newRow("MRESC") << "MRESC"
                           << "111"
                           << "1"
                           << "AND" << true << true;
    QTest::newRow("ESTABMRESC") << "ESTABMRESC"
                                << "111"
                                << "1"
                                << "AND" << false << false;
    QTest::newRow("CERTIFIC") << "CERTIFIC"
                              << "110"
                              << "1"
                              << "AND" << true << true;
    QTest::newRow("CFOP") << "CFOP"
                          << "001"
                          << ""
                          << "AND" << false << false;
    QTest::newRow("DIASIMPL") << "DIASIMPL"
                              << "110"
                              << "2"
                              << "AND" << true << true;
    QTest::newRow("SITCONTR") << "SITCONTR"
                              << "110"
                              << "123"
                              << "OR" << true << true;
    // Here FiltroReferencia is filled while FiltroTodos is empty, so neither can be inferred from
    // the other.
    QTest::newRow("UFIR") << "UFIR"
                          << "110"
                          << "12"
                          << "AND" << false << true;
    QTest::newRow("saidas") << "saidas"
                            << "010"
                            << ""
                            << "AND" << true << true;
    QTest::newRow("INFESP") << "INFESP"
                            << "011"
                            << ""
                            << "AND" << true << true;
    QTest::newRow("PRODUTORRURAL") << "PRODUTORRURAL"
                                   << "111"
                                   << "3"
                                   << "AND" << true << true;
    QTest::newRow("LIMENTRE") << "LIMENTRE"
                              << "011"
                              << ""
                              << "AND" << false << false;
    QTest::newRow("TPCOMBUST") << "TPCOMBUST"
                               << "001"
                               << ""
                               << "AND" << false << false;
}

void TestCatalogo::marcas() {
    QFETCH(QString, nome);
    QFETCH(QString, ecm);
    QFETCH(QString, tipos);
    QFETCH(QString, operador);
    QFETCH(bool, temTodos);
    QFETCH(bool, temReferencia);
    const TInfoTable* linha = nullptr;
    // The pointer is used after the loop, so this relies on CatalogoTabelas() handing out a
    // lasting list and not a temporary.
    for (const TInfoTable& t : CatalogoTabelas())
        if (t.Nome == nome) linha = &t;
    // QVERIFY leaves the function on failure, so a name that is not in the catalogue does not
    // reach the dereferences below.
    QVERIFY(linha);
    QCOMPARE(
        QString("%1%2%3").arg(int(linha->NaEntrega)).arg(int(linha->NaCopia)).arg(int(linha->NaManutencao)),
        ecm);
    QCOMPARE(linha->Tipos, tipos);
    QCOMPARE(linha->Operador, operador);
    QCOMPARE(!linha->FiltroTodos.isEmpty(), temTodos);
    QCOMPARE(!linha->FiltroReferencia.isEmpty(), temReferencia);
}

void TestCatalogo::tabelasDeReferenciaFicamDeFora() {
    // Positions in the order held by ordemDasTabelas, for example 7 for CFOP and 46 for TPCOMBUST.
    // LIMENTRE, at 47, has no filters either but stays out of the list because its copy flag is
    // set.
    for (int i : {7, 8, 9, 11, 12, 14, 15, 16, 18, 19, 24, 25, 27, 28, 30, 31, 32, 33, 46}) {
        const TInfoTable& t = CatalogoTabelas()[i];
        QVERIFY2(!t.NaEntrega && !t.NaCopia, qPrintable(t.Nome));
        QVERIFY(t.FiltroTodos.isEmpty() && t.FiltroReferencia.isEmpty());
    }
}

void TestCatalogo::indicesVemDoEsquema() {
    AmbienteTeste amb;
    for (const TInfoTable& t : CatalogoTabelas()) {
        const TableDef& def = Schema::require(t.Nome);
        QVERIFY(t.QtdIndices == 1 || t.QtdIndices == 2);
        QCOMPARE(t.Indices[0].Nome, QString("PrimaryKey"));
        QCOMPARE(int(t.Indices[0].Opcoes), 3);
        QCOMPARE(t.camposChave(), def.primaryKey);
        // Slot 0 is the primary key on each table. Slot 1 counts only when the schema lists an
        // index besides the key, which makes the count 2.
        QCOMPARE(int(t.QtdIndices), def.indexes.isEmpty() ? 1 : 2);
    }
    // Ask only for tables that have a second index. The positions used are 6 CERTIFIC, 19 MUNICIP,
    // 25 PROTOCS and 26 saidas.
    const auto segundo = [](int i) { return CatalogoTabelas()[i].Indices[1]; };
    QCOMPARE(segundo(6).Nome, QString("chave2"));
    QCOMPARE(segundo(6).Campos, QString("NRCERTIFIC;STMOVIMENT"));
    QCOMPARE(int(segundo(6).Opcoes), 8);
    QCOMPARE(segundo(19).Nome, QString("i_nmmunicip"));
    QCOMPARE(segundo(25).Nome, QString("IX_NRPROTOCOL_DSC"));
    QCOMPARE(int(segundo(25).Opcoes), 12);
    QCOMPARE(segundo(26).Campos, QString("CDINSCEST"));
}

// Every filter of the catalogue is valid SQLite once its parameters are bound, and a
// registration list that holds SQL text selects nothing.
void TestCatalogo::filtrosRodamNoBanco() {
    AmbienteTeste amb;
    // Gives SITCONTR its single row, the one that its filters are expected to find below.
    amb.adicionaContribuinte("080.000.01-1");
    TParametros parametros;
    // The first entry comes wrapped in double quotes while the stored number has none, so the
    // quotes must be gone by the time the value is compared in SQL.
    MontaParametros(0, {"\"080.000.01-1\"", "x') or 1=1 --"}, "03/2010", parametros);
    for (const TInfoTable& t : CatalogoTabelas()) {
        for (const QString& filtro : {t.FiltroTodos, t.FiltroReferencia, t.FiltroSelecao}) {
            // An empty filter would leave the query ending in a bare "where", which is a syntax
            // error.
            if (filtro.isEmpty()) continue;
            TFiltroSQL f;
            SubstituiParametros(filtro, parametros, f);
            // A placeholder left in the text fails here with the SQL shown, before SQLite gets to
            // see it.
            QVERIFY2(!f.SQL.contains(":rtv", Qt::CaseInsensitive), qPrintable(f.SQL));
            try {
                const int n =
                    valorUnico(amb.db(), "select count(*) from " + t.Nome + " where " + f.SQL, f.Valores)
                        .toInt();
                QCOMPARE(n, t.Nome == "SITCONTR" ? 1 : 0);
            } catch (const ErroRegra& e) {
                // Turns a rejected query into a failure that names the table, since the loop
                // covers the whole catalogue in one test.
                QFAIL(qPrintable(t.Nome + ": " + e.mensagem()));
            }
        }
    }
}

void TestCatalogo::layoutsDeCarga() {
    // Letters by position, so U belongs to TPCOMBLIM and T to LIMMRESC; they are not in
    // alphabetical order.
    const QStringList letras{"Q", "R", "S", "U", "T", "P"};
    for (int i = 0; i < CatalogoTabelas().size(); ++i) {
        const TInfoTable& t = CatalogoTabelas()[i];
        QCOMPARE(t.RegistroCarga, i < 6 ? letras[i] : QString());
        if (i >= 6) {
            QVERIFY(t.LayoutCarga.isEmpty());
            continue;
        }
        // Every field of the layout is a column of the table.
        for (const QString& item : t.LayoutCarga.split(';', Qt::SkipEmptyParts)) {
            // Takes the text before the first equals sign: "DTREF=:rtv2" gives DTREF. An
            // expression on the right may hold more equals signs, but a semicolon in it would
            // split the item in two.
            const QString campo = item.section('=', 0, 0);
            QVERIFY2(Schema::require(t.Nome).column(campo), qPrintable(t.Nome + "." + campo));
        }
    }
    QCOMPARE(CatalogoTabelas()[0].LayoutCarga, QString("NRINSCEST=:rtv1;DTREF=:rtv2"));
    QCOMPARE(CatalogoTabelas()[5].LayoutCarga, QString("TPPESSOA=A1;NRIDENT=A14;DSRAZAOSOC=A46;CDUF=A2"));
    QVERIFY(CatalogoTabelas()[1].LayoutCarga.contains(
        "NRVOLUME=N12,3;TPAMBITO=A1;NRLIMINAR=A12;DTINICOMB=(select"));
}

void TestCatalogo::secoesDetalhe() {
    // SITDIA stands here twice with different titles, so a table name does not identify a section.
    // Pairs are compared in order.
    const QList<QPair<QString, QString>> esperado{{"DETENERGIA", "Detalhamento Energia Elétrica"},
                                                  {"DETTRANSP", "Detalhamento de Transportes"},
                                                  {"DETCOMUNIC", "Detalhamento de Comunicações"},
                                                  {"DMCAS", "Detalhamento Créditos Acumulados"},
                                                  {"DETMUDANCA", "Mudança de Município"},
                                                  {"DETVLADICIONADO", "Valor Adicionado por Município"},
                                                  {"GIICMS", "GI/ICMS"},
                                                  {"ESTOQUE", "Estoque"},
                                                  {"DECCAFE", "Movimento do Café Crú"},
                                                  {"MRESC", "Detalhamento Mapa Resumo Combustível"},
                                                  {"SITDIA", "Opção para Regime Especial: Sim"},
                                                  {"SITDIA", "Opção para Regime Especial: Não"}};
    // Has to come first: with equal sizes the indexes in the loop stay in range for both lists.
    QCOMPARE(SecoesDetalhe().size(), esperado.size());
    for (int i = 0; i < esperado.size(); ++i) {
        QCOMPARE(SecoesDetalhe()[i].Tabela, esperado[i].first);
        QCOMPARE(SecoesDetalhe()[i].Titulo, esperado[i].second);
    }
}

// What the detailed mirror does with the list: count the document's rows per section.
void TestCatalogo::secoesContamAsLinhasDoDocumento() {
    AmbienteTeste amb;
    const QString insc = "080.000.01-1";
    // The "S" in IC_CAMPO49 must bring up the "Sim" section of SITDIA and leave out its "Não"
    // section.
    amb.adicionaDocumento(insc, "03/2010", 0, 0, {{"IC_CAMPO49", "S"}});
    amb.insere("DETTRANSP", {{"NRINSCEST", insc}, {"DTREF", "03/2010"}, {"CDMUNICIP", "00001"}});
    amb.insere("DETTRANSP",
               {{"NRINSCEST", insc}, {"DTREF", "03/2010"}, {"CDMUNICIP", "00002"}, {"VLSERVICOS", 0.0}});
    // This table keeps the month as year and month, so the filter must turn 03/2010 into 201003 to
    // find the row.
    amb.insere("DECCAFE", {{"NRINSCEST", insc}, {"AAMMREF", "201003"}});
    // A row of the following month: if the filter ignored the month, "Estoque" would show up in
    // the result.
    amb.insere("ESTOQUE", {{"NRINSCEST", insc}, {"DTREF", "04/2010"}, {"VLESTINI", 1.0}});
    TParametros p;
    MontaParametrosInscricao(0, insc, "03/2010", p);
    QStringList presentes;
    for (const TInfoEspTable& s : SecoesDetalhe()) {
        TFiltroSQL f;
        SubstituiParametros(s.Filtro, p, f);
        if (valorUnico(amb.db(), "select count(*) as TOTAL from " + s.Tabela + " where " + f.SQL, f.Valores)
                .toInt() > 0)
            presentes << s.Titulo;
    }
    // The titles follow the section list, not the order of insertion. The two DETTRANSP rows give
    // one title, because a section needs just a count above zero.
    QCOMPARE(presentes, QStringList({"Detalhamento de Transportes", "Movimento do Café Crú",
                                     "Opção para Regime Especial: Sim"}));
}

// Runs without a GUI application object. The .moc include that follows is needed because the
// Q_OBJECT class is declared in a .cpp.
QTEST_GUILESS_MAIN(TestCatalogo)
#include "test_catalogo.moc"
