#include "Banco.h"
#include "Schema.h"
#include "UEsquema.h"

#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

// The registry is checked against a database built from it, and against a set of
// facts about the data model written down by hand.
class TestEsquema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void nomesUnicos();
    void tabelaCriada_data();
    void tabelaCriada();
    void conferencias_data();
    void conferencias();
    void tiposETamanhos_data();
    void tiposETamanhos();
    void catalogoCompleto();
    void indicesSemCaixa();
    void reaberturaNaoAltera();

private:
    // Declared before m_db, so it is destroyed after it: the folder is removed once the handle to
    // the database inside it is gone.
    QTemporaryDir m_dir;
    QSqlDatabase m_db;
};

void TestEsquema::initTestCase() {
    QVERIFY(m_dir.isValid());
    // Registration has to come before opening, because the tables in the database are created from
    // the registry.
    RegistraEsquema();
    m_db = Banco::abre(m_dir.path(), QStringLiteral("esquema"));
    QVERIFY(m_db.isOpen());
}

void TestEsquema::cleanupTestCase() {
    // A QSqlDatabase is a handle to a named connection. This copy is dropped first, since Qt warns
    // when a connection is removed while a handle to it is still alive.
    m_db = QSqlDatabase();
    Banco::fecha(QStringLiteral("esquema"));
}

// Names are compared in upper case because SQLite ignores case in identifiers: "Codigos" and
// "CODIGOS" would be the same table.
void TestEsquema::nomesUnicos() {
    QSet<QString> tabelas;
    for (const TableDef& t : Schema::tables()) {
        QVERIFY2(!tabelas.contains(t.name.toUpper()), qPrintable(t.name));
        tabelas.insert(t.name.toUpper());
        // Table names must be stored in upper case. Columns carry no such rule; ADC, for one, has
        // DtHrConexao.
        QCOMPARE(t.name, t.name.toUpper());
        QSet<QString> colunas;
        for (const ColumnDef& c : t.columns) {
            QVERIFY2(!colunas.contains(c.name.toUpper()), qPrintable(t.name + QLatin1Char('.') + c.name));
            colunas.insert(c.name.toUpper());
            // Only Text columns need a length. The other types checked in tiposETamanhos carry 0.
            if (c.type == ColumnType::Text)
                QVERIFY2(c.size > 0, qPrintable(t.name + QLatin1Char('.') + c.name));
        }
        // A key naming a column the table lacks shows up here as a negative index, before it can
        // turn into a puzzling SQL error.
        for (const QString& k : t.primaryKey)
            QVERIFY2(t.columnIndex(k) >= 0, qPrintable(t.name + QLatin1Char('.') + k));
        for (const IndexDef& ix : t.indexes)
            for (const QString& c : ix.columns)
                QVERIFY2(t.columnIndex(c) >= 0, qPrintable(ix.name));
    }
    // As the names were just proved unique, equal sizes also rule out a table registered twice or
    // left out.
    QCOMPARE(Schema::tables().size(), TabelasKova().size());
}

void TestEsquema::tabelaCriada_data() {
    QTest::addColumn<QString>("tabela");
    for (const TableDef& t : TabelasKova())
        QTest::newRow(qPrintable(t.name)) << t.name;
}

// Compares the real table with its definition: column names, declared types, key order, then each
// index. Column order matters, since whole lists are compared.
void TestEsquema::tabelaCriada() {
    QFETCH(QString, tabela);
    const TableDef& def = Schema::require(tabela);

    QSqlQuery q(m_db);
    // For an unknown table SQLite returns no rows instead of an error, so a missing table is
    // caught by the name comparison below and not by exec. The fields read are 1 name, 2 declared
    // type, 3 NOT NULL flag and 5 key position.
    QVERIFY(q.exec(QStringLiteral("PRAGMA table_info(\"%1\")").arg(tabela)));
    QStringList nomes, tipos;
    // Sorted by position in the key, which can differ from column order. In ESTABMRESC, NRIDENT
    // comes before TPPESSOA as a column but has key position 2, so the map yields TPPESSOA,
    // NRIDENT, as the definition does.
    QMap<int, QString> chave;
    while (q.next()) {
        const QString nome = q.value(1).toString();
        nomes << nome;
        tipos << q.value(2).toString();
        const int pk = q.value(5).toInt();
        // Positions start at 1; 0 marks a column outside the key.
        if (pk > 0) {
            chave.insert(pk, nome);
            // SQLite accepts NULL in most primary key columns unless they are declared NOT NULL,
            // so the flag is checked explicitly.
            QVERIFY2(q.value(3).toInt() == 1, qPrintable(nome + QStringLiteral(" deveria ser NOT NULL")));
        }
    }
    QCOMPARE(nomes, def.columnNames());
    QStringList esperados;
    for (const ColumnDef& c : def.columns)
        esperados << sqlType(c.type);
    QCOMPARE(tipos, esperados);
    QCOMPARE(QStringList(chave.values()), def.primaryKey);

    for (const IndexDef& ix : def.indexes) {
        // In the database the index name is prefixed with its table: IND_DSLOCAL of LOCAIS becomes
        // LOCAIS_IND_DSLOCAL.
        const QString nome = tabela + QLatin1Char('_') + ix.name;
        // index_xinfo is used because index_info does not report the collation. Field 2 is the
        // column name, 4 the collation and 5 is 1 for key columns.
        QVERIFY(q.exec(QStringLiteral("PRAGMA index_xinfo(\"%1\")").arg(nome)));
        QStringList colunas;
        while (q.next()) {
            if (q.value(5).toInt() != 1) continue; // key columns only, not the rowid
            colunas << q.value(2).toString();
            QCOMPARE(q.value(4).toString().toUpper(),
                     ix.caseInsensitive ? QStringLiteral("NOCASE") : QStringLiteral("BINARY"));
        }
        // A missing index also gives no rows and no error; this check turns that into a clear
        // message.
        QVERIFY2(!colunas.isEmpty(), qPrintable(QStringLiteral("índice ausente: ") + nome));
        QCOMPARE(colunas, ix.columns);
    }
}

// Each row gives a table's column count, its first and last column names, and its key in key
// order. The columns between the two lists are covered only by the count.
void TestEsquema::conferencias_data() {
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<int>("quantidade");
    QTest::addColumn<QStringList>("iniciais");
    QTest::addColumn<QStringList>("finais");
    QTest::addColumn<QStringList>("chave");

    // Splits a semicolon list. An empty literal would give a list with one empty string, so tables
    // without a key use QStringList() instead.
    const auto L = [](const char* s) { return QString::fromLatin1(s).split(QLatin1Char(';')); };
    QTest::newRow("SITCONTR") << "SITCONTR" << 15 << L("NRINSCEST") << L("CDMUNICIP;CNPJ;CPF;CDATV;TPMRESC")
                              << L("NRINSCEST");
    QTest::newRow("SITDIA") << "SITDIA" << 78
                            << L("CDINSCEST;DTREF;STTIPO;VLDEBPER;VLDEBOUT;VLESTCRED;DSOUTROS04")
                            << L("VLVENC47;DSOBSER;DIATIPO;BONUS;IC_ATVECO;IC_CAMPO49")
                            << L("CDINSCEST;DTREF");
    QTest::newRow("SITDIA2") << "SITDIA2" << 8 << L("CDINSCEST")
                             << L("NRLINHA;VLCONTABIL;VLBASE;VLIMPOSTO;VLISENTOS;VLOUTROS")
                             << L("CDINSCEST;DTREF;NRLINHA");
    // The 24 names at the end pin a gap in the numbering: VLVENC starts at 46, while CDVENC and
    // DTVENC start at 45.
    QTest::newRow("DIASIMPL") << "DIASIMPL" << 70 << L("NRINSCEST")
                              << L("DSOUTROS44;CDVENC45;CDVENC46;CDVENC47;CDVENC48;CDVENC49;CDVENC50;"
                                   "CDVENC51;CDVENC52;VLVENC46;VLVENC47;VLVENC48;"
                                   "VLVENC49;VLVENC50;VLVENC51;VLVENC52;DTVENC45;DTVENC46;DTVENC47;DTVENC48;"
                                   "DTVENC49;DTVENC50;DTVENC51;"
                                   "DTVENC52")
                              << L("NRINSCEST;DTREF");
    QTest::newRow("INFESP") << "INFESP" << 11 << L("NRINSCEST") << L("STCREDACUM;STMRESC;STMRCOMBUSTIVEL")
                            << L("NRINSCEST;DTREF");
    QTest::newRow("PRODUTORRURAL") << "PRODUTORRURAL" << 12 << L("NRINSCEST") << L("VLICMS;STTIPO;STLOCAL")
                                   << L("NRINSCEST;DTREF;NRNOTA");
    QTest::newRow("MOVCAFE") << "MOVCAFE" << 17 << L("NRINSCEST") << L("NRINSCEST3;CDUF;NRSEQ")
                             << L("NRINSCEST;AAMMREF;DTNOTA;NRNOTA;NRINSCEST2;STMOVIMENT;SGLIGA;TPCAFE");
    QTest::newRow("ESTABMRESC") << "ESTABMRESC" << 4 << L("DSRAZAOSOC") << L("NRIDENT;TPPESSOA;CDUF")
                                << L("TPPESSOA;NRIDENT");
    QTest::newRow("TPCOMBLIM") << "TPCOMBLIM" << 5 << L("NRINSCEST") << L("CDCOMBUST;DTINICOMB")
                               << L("NRINSCEST;TPAMBITO;NRLIMINAR;CDCOMBUST;DTINICOMB");
    QTest::newRow("DMCASUTL") << "DMCASUTL" << 7 << L("NRINSCEST")
                              << L("VLUTILIZ;CDNATUREZA;DSCMPOUT;NRPROCESSO") << L("NRINSCEST;DTREF;NRORDEM");
    QTest::newRow("SAIDAS") << "SAIDAS" << 4 << L("CDINSCEST") << L("VLTTSAI;DtIni")
                            << L("CDINSCEST;AAMMREF");
    // The single column is both first and last, and the table has no key.
    QTest::newRow("ADC") << "ADC" << 1 << L("DtHrConexao") << L("DtHrConexao") << QStringList();
    QTest::newRow("DEFSCFOP") << "DEFSCFOP" << 8 << L("DTINICIAL") << L("TPCFOP;IDSITDIA2;IDSITDIA2_ANT")
                              << L("DTINICIAL;CDCFOP_I");
    QTest::newRow("NATUREZAS") << "NATUREZAS" << 6 << L("CDNATUREZA") << L("DTINIVIG;DTFIMVIG;NRORDEM")
                               << L("CDNATUREZA;TPNATUREZA;DTINIVIG");
    QTest::newRow("TPCOMBUST") << "TPCOMBUST" << 7 << L("CDCOMBUST") << L("VLMARGDIF;STAUTTRR")
                               << L("DTINICOMB;CDCOMBUST");
    QTest::newRow("ESTIMMEE") << "ESTIMMEE" << 10 << L("ID") << L("perc;valor;vladici;vlincid") << L("ID");
    QTest::newRow("LIMITMEE") << "LIMITMEE" << 5 << L("codatv") << L("VLLIMITE;VLLIMNOV") << QStringList();
    QTest::newRow("MUNICIP") << "MUNICIP" << 4 << L("CDMUNICIP;NMMUNICIP;CDUF") << QStringList()
                             << L("CDMUNICIP");
    // Second row for DEFSCFOP: these five first columns and the three last ones of the other row
    // fix all eight in order.
    QTest::newRow("DEFSCFOP inicio") << "DEFSCFOP" << 8 << L("DTINICIAL;DTFINAL;CDCFOP_I;CDCFOP_A;DSCFOP")
                                     << QStringList() << L("DTINICIAL;CDCFOP_I");
}

void TestEsquema::conferencias() {
    QFETCH(QString, tabela);
    QFETCH(int, quantidade);
    QFETCH(QStringList, iniciais);
    QFETCH(QStringList, finais);
    QFETCH(QStringList, chave);

    const TableDef& t = Schema::require(tabela);
    const QStringList nomes = t.columnNames();
    QCOMPARE(nomes.size(), quantidade);
    QCOMPARE(nomes.mid(0, iniciais.size()), iniciais);
    // For MOVCAFE, 17 columns and 3 names give mid(14). With an empty list, mid starts at the end
    // and returns an empty list, which matches.
    QCOMPARE(nomes.mid(nomes.size() - finais.size()), finais);
    QCOMPARE(t.primaryKey, chave);
    // The list of last names already skips VLVENC45; this makes sure it does not appear anywhere
    // else in the table.
    if (tabela == QLatin1String("DIASIMPL")) QVERIFY(!nomes.contains(QStringLiteral("VLVENC45")));
}

void TestEsquema::tiposETamanhos_data() {
    QTest::addColumn<QString>("tabela");
    QTest::addColumn<QString>("coluna");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<int>("tamanho");

    // Adds one row labelled "TABLE.COLUMN". The type travels as an int, so ColumnType need not be
    // known to Qt's metatype system.
    const auto linha = [](const char* t, const char* c, ColumnType tipo, int tamanho) {
        QTest::newRow(qPrintable(QStringLiteral("%1.%2").arg(QLatin1String(t), QLatin1String(c))))
            << QString::fromLatin1(t) << QString::fromLatin1(c) << int(tipo) << tamanho;
    };
    linha("SITCONTR", "NRINSCEST", ColumnType::Text, 12);
    linha("SITCONTR", "CDQUALIFIC", ColumnType::Integer, 0);
    linha("SITDIA", "DSOBSER", ColumnType::Memo, 0);
    linha("SITDIA", "CDVENC40", ColumnType::Text, 4);
    linha("SITDIA", "DTVENC47", ColumnType::Date, 0);
    linha("SITDIA", "VLOUTROS34", ColumnType::Amount, 0);
    linha("SITDIA2", "NRLINHA", ColumnType::Text, 4);
    linha("DIASIMPL", "DTREF", ColumnType::Text, 6);
    linha("DIASIMPL", "QTEMPREG", ColumnType::Amount, 0);
    // Type and size belong to the pair of table and column: NRINSCEST has 14 characters here and
    // 12 in SITCONTR, and QTEMPREG is Amount in DIASIMPL but Integer in DEDEMPRE.
    linha("INFESP", "NRINSCEST", ColumnType::Text, 14);
    linha("ESTABMRESC", "NRIDENT", ColumnType::Text, 19);
    linha("ESTMRESC", "DSOBSERV", ColumnType::Text, 200);
    linha("LIMMRESC", "NRINSCEST", ColumnType::Text, 12);
    linha("CERTIFIC", "NRSEQ", ColumnType::Amount, 0);
    linha("DETMUDANCA", "CDCFOP_I", ColumnType::Integer, 0);
    linha("DEFSCFOP", "CDCFOP_A", ColumnType::Text, 5);
    linha("DEFSCFOP", "IDSITDIA2", ColumnType::Text, 4);
    linha("DEFSCFOP", "DTFINAL", ColumnType::Date, 0);
    linha("ESTIMMEE", "perc", ColumnType::Logical, 0);
    linha("DEDEMPRE", "QTEMPREG", ColumnType::Integer, 0);
    linha("ADC", "DtHrConexao", ColumnType::DateTime, 0);
    linha("MUNICIP", "NMMUNICIP", ColumnType::Text, 50);
}

void TestEsquema::tiposETamanhos() {
    QFETCH(QString, tabela);
    QFETCH(QString, coluna);
    QFETCH(int, tipo);
    QFETCH(int, tamanho);
    const ColumnDef* c = Schema::require(tabela).column(coluna);
    // Stops the test before the pointer is dereferenced when the column is not found.
    QVERIFY(c);
    // The exact spelling is compared, which pins mixed-case names such as DtHrConexao.
    QCOMPARE(c->name, coluna);
    QCOMPARE(int(c->type), tipo);
    QCOMPARE(c->size, tamanho);
}

void TestEsquema::catalogoCompleto() {
    // Every table the bulk operations walk, plus those outside that list.
    const QStringList nomes = QStringLiteral("MRESC MVMRESC ESTMRESC TPCOMBLIM LIMMRESC ESTABMRESC CERTIFIC "
                                             "CFOP CODICMS CODIGOS DECCAFE DEDEMPRE "
                                             "DEDVLRRC DIASIMPL ESTADOS LIGAS LOCAIS MOVCAFE MOVIMENT "
                                             "MUNICIP SITCONTR SITDIA SITDIA2 UFIR DOCSTRAN "
                                             "PROTOCS SAIDAS ESTIMMEE DEFSCFOP INFESP TPOPERACAONF TIPOPERA "
                                             "NATUREZAS NATOPERA DMCAS DMCASTRN DMCASRCB "
                                             "DMCASUTL PRODUTORRURAL DETENERGIA DETTRANSP DETCOMUNIC "
                                             "DETVLADICIONADO DETMUDANCA GIICMS ESTOQUE "
                                             "TPCOMBUST LIMENTRE LIMITMEE ADC")
                                  .split(QLatin1Char(' '));
    // Guards the hand-written list itself. With 50 distinct names found and 50 tables registered,
    // the registry can hold no table missing from the list.
    QCOMPARE(nomes.size(), 50);
    for (const QString& n : nomes) {
        QVERIFY2(Schema::table(n), qPrintable(n));
        QVERIFY2(Banco::existeTabela(m_db, n), qPrintable(n));
    }
    QCOMPARE(Schema::tables().size(), nomes.size());
    // Lookup must also accept a name with a ".db" suffix and in another case.
    QVERIFY(Schema::table(QStringLiteral("saidas.db")));
    QVERIFY(Schema::table(QStringLiteral("Codigos")));
}

void TestEsquema::indicesSemCaixa() {
    // The second index of LOCAIS finds a place by name whatever its case.
    executa(m_db, QStringLiteral("INSERT INTO LOCAIS (SGLOCAL, STLOCAL, DSLOCAL) VALUES (?, ?, ?)"),
            {QStringLiteral("XX"), QStringLiteral("E"), QStringLiteral("Lugar Qualquer")});
    // SQLite can use an index for a comparison only if their collations agree, so the query asks
    // for NOCASE explicitly. EXPLAIN QUERY PLAN describes the search without running it.
    QSqlQuery q = executa(
        m_db,
        QStringLiteral("EXPLAIN QUERY PLAN SELECT SGLOCAL FROM LOCAIS WHERE DSLOCAL = ? COLLATE NOCASE"),
        {QStringLiteral("LUGAR QUALQUER")});
    QString plano;
    // Field 3 holds the readable description of each step, where the chosen index is named.
    while (q.next())
        plano += q.value(3).toString();
    QVERIFY2(plano.contains(QStringLiteral("LOCAIS_IND_DSLOCAL")), qPrintable(plano));
    // The plan proves the index is used; this proves the lookup really finds "Lugar Qualquer" from
    // its upper-case form.
    QCOMPARE(valorUnico(m_db, QStringLiteral("SELECT SGLOCAL FROM LOCAIS WHERE DSLOCAL = ? COLLATE NOCASE"),
                        {QStringLiteral("LUGAR QUALQUER")})
                 .toString(),
             QStringLiteral("XX"));
    executa(m_db, QStringLiteral("DELETE FROM LOCAIS"));
}

// Opening an existing database again must not create, drop or change anything. The stored CREATE
// statements are compared as one text; automatic indexes have a NULL sql, which group_concat
// skips.
void TestEsquema::reaberturaNaoAltera() {
    const QString antes =
        valorUnico(m_db, QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toString();
    // A second connection name is needed, as Qt replaces a connection when another is added under
    // the same name.
    QSqlDatabase outra = Banco::abre(m_dir.path(), QStringLiteral("esquema2"));
    const QString depois =
        valorUnico(outra, QStringLiteral("SELECT group_concat(sql, ';') FROM sqlite_master")).toString();
    // Closed before the comparison, because a failing QCOMPARE leaves the function at once and
    // would skip the cleanup.
    outra = QSqlDatabase();
    Banco::fecha(QStringLiteral("esquema2"));
    QCOMPARE(depois, antes);
}

// Runs on QCoreApplication, so no display is needed. The .moc is included below because the
// Q_OBJECT class lives in a .cpp.
QTEST_GUILESS_MAIN(TestEsquema)
#include "test_esquema.moc"
