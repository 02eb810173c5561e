/*
 * Checks the loader that fills empty reference tables from CSV files, each named after its table,
 * using both the real seed folder and small files written on the spot. The schema is registered
 * once at the start, and one database loaded from the seed is shared by the tests that only read
 * its rows. Tests that load or insert rows create their own database, so they cannot disturb each
 * other. Faults are expected as ErroRegra, with a message naming the file and, where there is one,
 * the line, and a failed load must leave the tables empty.
 */
#include "Banco.h"
#include "Erros.h"
#include "ReferenciaTeste.h"
#include "Schema.h"
#include "UCargaReferencia.h"
#include "UEsquema.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One new database in a temporary folder, closed when the value goes away.
class BancoNovo {
public:
    // The counter gives each object its own connection name. This is needed because the shared
    // seed database stays open while the tests create others.
    BancoNovo() {
        static int n = 0;
        m_conexao = QStringLiteral("carga%1").arg(++n);
        m_db = Banco::abre(m_dir.path(), m_conexao);
    }
    ~BancoNovo() {
        // The handle is released before the connection is closed by name, since a living copy
        // would keep it in use.
        m_db = QSqlDatabase();
        Banco::fecha(m_conexao);
    }
    QSqlDatabase db() const { return m_db; }
    // A table name cannot be bound as a parameter, so it is placed in the text between double
    // quotes.
    int conta(const QString& tabela) const {
        return valorUnico(m_db, QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(tabela)).toInt();
    }

private:
    // Members are destroyed after the destructor body has run, so the folder is deleted only once
    // the connection is closed.
    QTemporaryDir m_dir;
    QString m_conexao;
    QSqlDatabase m_db;
};

// Bytes are written exactly as given, without text mode, so tests can supply a BOM, CRLF line ends
// or invalid UTF-8. The file is closed when f goes out of scope, before the loader reads it.
void escreve(const QString& pasta, const QString& nome, const QByteArray& conteudo) {
    QFile f(pasta + QLatin1Char('/') + nome);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(conteudo);
}

// The environment variable wins when set; otherwise the folder is looked up relative to this
// source file.
QString pastaSeedFonte() {
    const QString fonte = qEnvironmentVariable("KOVA_SOURCE_DIR");
    if (!fonte.isEmpty()) return fonte + QStringLiteral("/data/seed");
    return QFINDTESTDATA("../../data/seed"); // beside this source file
}

// Data rows of a seed file counted independently of the loader: lines that are
// neither empty nor comments, less the header line.
int linhasDeDados(const QString& caminho) {
    // A comment, a header and two rows count as 3 - 1 = 2. A file that cannot be opened gives -1,
    // and so does one without a header. Lines are split without regard to quotes, so a quoted
    // field holding a line break would be counted twice.
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    int n = 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (!l.trimmed().isEmpty() && !l.startsWith('#')) ++n;
    return n - 1;
}

} // namespace

class TestCargaReferencia : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void sementeCompleta();
    void linhasDoResumo_data();
    void linhasDoResumo();
    void sementeAtendeAoPrograma_data();
    void sementeAtendeAoPrograma();

    void tabelaComLinhasFicaComoEsta();
    void arquivoDeTabelaComLinhasNaoEhLido();
    void valoresConvertidos();
    void arquivoMalformado_data();
    void arquivoMalformado();
    void pastaInexistente();
    void pastaSeedDoPrograma();
    void gruposDeTeste();

private:
    std::unique_ptr<BancoNovo> m_semente; // a database loaded from data/seed, for the checks of its rows
};

void TestCargaReferencia::initTestCase() {
    RegistraEsquema();
    QVERIFY2(QDir(pastaSeedFonte()).exists(), qPrintable(pastaSeedFonte()));
    m_semente = std::make_unique<BancoNovo>();
    // The exception is caught to show its message, which names the file at fault. A failure here
    // makes Qt Test skip all the test functions, so none runs on a half-prepared database.
    try {
        CarregaTabelasReferencia(m_semente->db(), pastaSeedFonte());
    } catch (const ErroRegra& e) {
        QFAIL(qPrintable(e.mensagem()));
    }
}

void TestCargaReferencia::sementeCompleta() {
    const QDir pasta(pastaSeedFonte());
    const QStringList arquivos = pasta.entryList({QStringLiteral("*.csv")}, QDir::Files, QDir::Name);
    // Without a lower bound, an empty folder would let the loop below pass without checking
    // anything.
    QVERIFY(arquivos.size() >= 10);

    BancoNovo b;
    const QMap<QString, int> carregadas = CarregaTabelasReferencia(b.db(), pasta.path());
    // The loader reports one entry per table loaded, so equal sizes mean that no CSV file was
    // passed over.
    QCOMPARE(carregadas.size(), arquivos.size());
    for (const QString& arquivo : arquivos) {
        const QString tabela = QFileInfo(arquivo).completeBaseName();
        const int esperadas = linhasDeDados(pasta.filePath(arquivo));
        QVERIFY2(esperadas > 0, qPrintable(arquivo));
        // The default of -1 keeps a table missing from the result from matching. The reported
        // number and the rows really in the table are checked separately.
        QCOMPARE(carregadas.value(tabela, -1), esperadas);
        QCOMPARE(b.conta(tabela), esperadas);
    }

    // A second load finds every table filled and leaves them as they are.
    QVERIFY(CarregaTabelasReferencia(b.db(), pasta.path()).isEmpty());
    for (const QString& arquivo : arquivos)
        QCOMPARE(b.conta(QFileInfo(arquivo).completeBaseName()), linhasDeDados(pasta.filePath(arquivo)));
}

void TestCargaReferencia::linhasDoResumo_data() {
    // The row names are months, while the query receives the first day of each. All three dates
    // must yield the same list of lines.
    QTest::addColumn<QString>("primeiroDia");
    QTest::newRow("01/2006") << "2006-01-01";
    QTest::newRow("03/2010") << "2010-03-01";
    QTest::newRow("12/2018") << "2018-12-01";
}

// The same day is bound twice, as the latest start and the earliest end, so a group counts when it
// is in force on that day. For 2010-03-01 a group started in 2004 is included if its end is later
// or NULL.
void TestCargaReferencia::linhasDoResumo() {
    QFETCH(QString, primeiroDia);
    // The rows the summary of operations reads, in the table's key order.
    QSqlQuery q =
        executa(m_semente->db(),
                QStringLiteral("SELECT CDCFOP_A, CDCFOP_I, IDSITDIA2, DSCFOP FROM DEFSCFOP "
                               "WHERE TPCFOP = '1' AND DTINICIAL <= ? AND (DTFINAL >= ? OR DTFINAL IS NULL) "
                               "AND substr(CDCFOP_A, 1, 1) IN ('1', '2', '3', '5', '6', '7') "
                               "ORDER BY DTINICIAL, DTFINAL, CDCFOP_I"),
                {primeiroDia, primeiroDia});
    QStringList linhas;
    QMap<QString, int> porEscopo;
    QMap<QString, QStringList> especiais; // scope -> energy, communication, transport, others
    while (q.next()) {
        const QString a = q.value(0).toString();
        const QString linha = q.value(2).toString();
        // The code is expected as a digit, a dot and three digits. For example, "1.100" gives line
        // "1100" and the number 1100, and its description begins with "1.100".
        QCOMPARE(a.size(), 5);
        QCOMPARE(a.at(1), QLatin1Char('.'));
        QCOMPARE(linha, a.left(1) + a.mid(2));
        QCOMPARE(q.value(1).toInt(), linha.toInt());
        QVERIFY(q.value(3).toString().startsWith(a));
        QVERIFY(q.value(3).toString().size() <= 50); // the detailed mirror prints 50 characters
        linhas << linha;
        ++porEscopo[a.left(1)];
        // For "1.250" this is "250". The last group is recognised by its leading 9 alone, and the
        // comparison after the loop then demands exactly x900, so a second code in the nine
        // hundreds would fail the test.
        const QString meio = a.mid(2, 3);
        if (meio == QLatin1String("250") || meio == QLatin1String("300") || meio == QLatin1String("350") ||
            a.at(2) == QLatin1Char('9'))
            especiais[a.left(1)] << linha;
    }
    // Entries 1100..3900 then exits 5100..7900, each scope from x100 to x900.
    QCOMPARE(linhas, LinhasResumoOperacoes2004());
    // The counts add up to 34 entries and 34 exits, 68 in all, the same total that gruposDeTeste
    // expects from its inserted groups.
    QCOMPARE(porEscopo.value(QStringLiteral("1")), 13);
    QCOMPARE(porEscopo.value(QStringLiteral("2")), 12);
    QCOMPARE(porEscopo.value(QStringLiteral("3")), 9);
    QCOMPARE(porEscopo.value(QStringLiteral("5")), 13);
    QCOMPARE(porEscopo.value(QStringLiteral("6")), 12);
    QCOMPARE(porEscopo.value(QStringLiteral("7")), 9);
    // Each scope must have exactly these four special lines, in this order, even the shorter
    // scopes 3 and 7.
    for (const QString& x : QStringList{"1", "2", "3", "5", "6", "7"}) {
        QCOMPARE(especiais.value(x), QStringList({x + QStringLiteral("250"), x + QStringLiteral("300"),
                                                  x + QStringLiteral("350"), x + QStringLiteral("900")}));
    }
}

// Each row pairs a counting query with the least number it must return. They are lower bounds, so
// the seed may gain rows without breaking the test.
void TestCargaReferencia::sementeAtendeAoPrograma_data() {
    QTest::addColumn<QString>("consulta");
    QTest::addColumn<int>("minimo");

    QTest::newRow("UF da casa") << "SELECT COUNT(*) FROM ESTADOS WHERE SGLOCAL = 'OV'" << 1;
    QTest::newRow("UF da casa em LOCAIS")
        << "SELECT COUNT(*) FROM LOCAIS WHERE SGLOCAL = 'OV' AND STLOCAL = 'E'" << 1;
    // A state without a matching LOCAIS row of type 'E' drops out of the join, so the count shows
    // how many are present in both tables.
    QTest::newRow("todas as UFs em LOCAIS")
        << "SELECT COUNT(*) FROM ESTADOS e JOIN LOCAIS l ON l.SGLOCAL = e.SGLOCAL AND l.STLOCAL = 'E'" << 28;
    QTest::newRow("países") << "SELECT COUNT(*) FROM LOCAIS WHERE STLOCAL = 'P'" << 150;
    QTest::newRow("municípios da casa") << "SELECT COUNT(*) FROM MUNICIP WHERE CDUF = 'OV'" << 2;
    QTest::newRow("municípios como locais")
        << "SELECT COUNT(*) FROM MUNICIP m JOIN LOCAIS l ON l.SGLOCAL = m.CDMUNICIP AND l.STLOCAL = 'M'" << 2;
    QTest::newRow("multa 8010") << "SELECT COUNT(*) FROM CODICMS WHERE CDICMS = '8010' AND STICMS = 'S'" << 1;
    QTest::newRow("códigos do regime normal") << "SELECT COUNT(*) FROM CODICMS WHERE STICMS = 'S' AND CDICMS "
                                                 "NOT IN ('1333','1546','1406','1414','1422')"
                                              << 2;
    // Two codes in two types each make the 4 rows expected.
    QTest::newRow("naturezas 7 e 8")
        << "SELECT COUNT(*) FROM NATUREZAS WHERE CDNATUREZA IN (7, 8) AND TPNATUREZA IN ('T', 'R')" << 4;
    QTest::newRow("natureza 1")
        << "SELECT COUNT(*) FROM NATUREZAS WHERE CDNATUREZA = 1 AND TPNATUREZA IN ('T', 'R')" << 2;
    QTest::newRow("natureza 99")
        << "SELECT COUNT(*) FROM NATUREZAS WHERE CDNATUREZA = 99 AND TPNATUREZA = 'U'" << 1;
    // The start of validity is a number made of year and month here, so 200601 is compared as an
    // integer, unlike the text dates of the other tables.
    QTest::newRow("naturezas em vigor em 2006")
        << "SELECT COUNT(*) FROM NATUREZAS WHERE DTFIMVIG IS NULL AND DTINIVIG <= 200601" << 3;
    // This is an overlap test: the fuel must start by the last day of the month and end no earlier
    // than the first, or have no end. One ending on 2006-01-15 would still count. Dates as
    // year-month-day text sort in calendar order.
    QTest::newRow("combustíveis de 01/2006")
        << "SELECT COUNT(*) FROM TPCOMBUST WHERE DTINICOMB <= '2006-01-31' "
           "AND (DTFIMCOMB >= '2006-01-01' OR DTFIMCOMB IS NULL)"
        << 2;
    QTest::newRow("combustíveis de 12/2018")
        << "SELECT COUNT(*) FROM TPCOMBUST WHERE DTINICOMB <= '2018-12-31' "
           "AND (DTFIMCOMB >= '2018-12-01' OR DTFIMCOMB IS NULL)"
        << 2;
    QTest::newRow("combustível autorizado ao TRR")
        << "SELECT COUNT(*) FROM TPCOMBUST WHERE STAUTTRR = 'S'" << 1;
    QTest::newRow("combustível que exige liminar")
        << "SELECT COUNT(*) FROM TPCOMBUST WHERE STAUTTRR = 'N'" << 1;
    // The cast lets '01' match 1, and DISTINCT stops a repeated code from making up for a missing
    // one.
    QTest::newRow("códigos do café 01 a 12")
        << "SELECT COUNT(DISTINCT CDCONTROLE) FROM CODIGOS WHERE CAST(CDCONTROLE AS INTEGER) BETWEEN 1 AND 12"
        << 12;
    QTest::newRow("movimentos E S EX")
        << "SELECT COUNT(*) FROM MOVIMENT WHERE CDMOVIMENT IN ('E', 'S', 'EX')" << 3;
    QTest::newRow("CFOP da versão 3") << "SELECT COUNT(*) FROM CFOP WHERE VSCFOP = 3" << 400;
    QTest::newRow("CFOP de cada escopo")
        << "SELECT COUNT(DISTINCT substr(CDCFOP, 1, 1)) FROM CFOP WHERE VSCFOP = 3" << 6;
    // Looks for the band that holds the value 1000 on the first day of 2010. A NULL end date or
    // upper value means that the band is open on that side.
    QTest::newRow("faixa MEE comércio 2010")
        << "SELECT COUNT(*) FROM ESTIMMEE WHERE codatv = 0 AND dtinicial <= '2010-01-01' "
           "AND (dtfinal >= '2010-01-01' OR dtfinal IS NULL) AND vlinicial <= 1000 AND (vlfinal >= 1000 OR "
           "vlfinal IS NULL)"
        << 1;
    QTest::newRow("faixa MEE indústria 2010")
        << "SELECT COUNT(*) FROM ESTIMMEE WHERE codatv = 1 AND dtinicial <= '2010-01-01' "
           "AND (dtfinal >= '2010-01-01' OR dtfinal IS NULL) AND vlinicial <= 1000 AND (vlfinal >= 1000 OR "
           "vlfinal IS NULL)"
        << 1;
    QTest::newRow("limites MEE 2010")
        << "SELECT COUNT(*) FROM LIMITMEE WHERE codatv IN (0, 1) AND dtinicial <= '2010-01-01' "
           "AND (dtfinal >= '2010-01-01' OR dtfinal IS NULL)"
        << 2;
    // Both limits are inclusive, so a band starting at exactly zero meets the condition.
    QTest::newRow("faixa DS que contém zero")
        << "SELECT COUNT(*) FROM DEDVLRRC WHERE VLRECMENIN <= 0 AND VLRECMENFI >= 0" << 1;
    QTest::newRow("faixa de empregados") << "SELECT COUNT(*) FROM DEDEMPRE WHERE QTEMPREG > 0" << 1;
}

void TestCargaReferencia::sementeAtendeAoPrograma() {
    QFETCH(QString, consulta);
    QFETCH(int, minimo);
    const int n = valorUnico(m_semente->db(), consulta).toInt();
    // On failure the message shows the count found and the least expected, for example "1 < 2".
    QVERIFY2(n >= minimo, qPrintable(QStringLiteral("%1 < %2").arg(n).arg(minimo)));
}

// One table already has a row and the other is empty. Only the empty one may be loaded, and the
// result must list that one alone.
void TestCargaReferencia::tabelaComLinhasFicaComoEsta() {
    QTemporaryDir seed;
    escreve(seed.path(), QStringLiteral("MUNICIP.csv"),
            "CDMUNICIP,NMMUNICIP,CDUF\n00001,Primeiro,OV\n00002,Segundo,OV\n");
    escreve(seed.path(), QStringLiteral("ESTADOS.csv"), "SGLOCAL,DSLOCAL\nOV,Ostrevia\n");
    BancoNovo b;
    executa(b.db(), QStringLiteral("INSERT INTO MUNICIP (CDMUNICIP, NMMUNICIP, CDUF) VALUES (?, ?, ?)"),
            {QStringLiteral("99999"), QStringLiteral("Já cadastrado"), QStringLiteral("OV")});

    const QMap<QString, int> carregadas = CarregaTabelasReferencia(b.db(), seed.path());
    QCOMPARE(carregadas, (QMap<QString, int>{{QStringLiteral("ESTADOS"), 1}}));
    // The count and the code together show that the seed rows were neither added to the existing
    // row nor put in its place.
    QCOMPARE(b.conta(QStringLiteral("MUNICIP")), 1);
    QCOMPARE(valorUnico(b.db(), QStringLiteral("SELECT CDMUNICIP FROM MUNICIP")).toString(),
             QStringLiteral("99999"));
    QCOMPARE(b.conta(QStringLiteral("ESTADOS")), 1);
}

// A start finds the reference tables filled: their files are not even read, so a
// file that would not load (here, not UTF-8) does not stop the others.
void TestCargaReferencia::arquivoDeTabelaComLinhasNaoEhLido() {
    QTemporaryDir seed;
    // The byte ED followed by "p" is not valid UTF-8, so reading this file would make the load
    // fail. The "p" also ends the hex escape, as it is not a hex digit.
    escreve(seed.path(), QStringLiteral("MUNICIP.csv"), "CDMUNICIP,NMMUNICIP,CDUF\n00001,Munic\xEDpio,OV\n");
    escreve(seed.path(), QStringLiteral("ESTADOS.csv"), "SGLOCAL,DSLOCAL\nOV,Ostrevia\n");
    BancoNovo b;
    executa(b.db(), QStringLiteral("INSERT INTO MUNICIP (CDMUNICIP, NMMUNICIP, CDUF) VALUES (?, ?, ?)"),
            {QStringLiteral("99999"), QStringLiteral("Já cadastrado"), QStringLiteral("OV")});
    QCOMPARE(CarregaTabelasReferencia(b.db(), seed.path()),
             (QMap<QString, int>{{QStringLiteral("ESTADOS"), 1}}));
    QCOMPARE(b.conta(QStringLiteral("MUNICIP")), 1);
    // With every table filled nothing is loaded and nothing is written.
    const QVariant alteracoes = valorUnico(b.db(), QStringLiteral("SELECT total_changes()"));
    // ESTADOS was filled by the first call, so now both tables have rows. The invalid file is
    // still in the folder and must again go unread.
    QVERIFY(CarregaTabelasReferencia(b.db(), seed.path()).isEmpty());
    QCOMPARE(valorUnico(b.db(), QStringLiteral("SELECT total_changes()")), alteracoes);
}

// Follows small files from their text to the stored values, checking both the content and the
// SQLite storage type.
void TestCargaReferencia::valoresConvertidos() {
    QTemporaryDir seed;
    // BOM, CRLF, a comment, columns out of order, quoted commas and quotes, blanks.
    escreve(seed.path(), QStringLiteral("TPCOMBUST.csv"),
            "\xEF\xBB\xBF# comentário\r\n"
            "DSCOMBUST,CDCOMBUST,DTINICOMB,DTFIMCOMB,VLMARGDIF,STAUTTRR\r\n"
            "\"Óleo, \"\"especial\"\"\",07,2013-01-01,,-150.50,S\r\n"
            "Gás   ,08,2000-02-29,2012-12-31,.25,\r\n"
            "\r\n");
    // The second row leaves its last two fields empty, to show that a missing number becomes NULL
    // and not zero.
    escreve(seed.path(), QStringLiteral("ESTIMMEE.csv"),
            "ID,perc,valor,dtinicial\n1,1,0.03,2004-01-01\n2,0,,\n");
    escreve(seed.path(), QStringLiteral("ADC.csv"), "DtHrConexao\n2010-05-04 13:02:01\n");
    BancoNovo b;
    const QMap<QString, int> carregadas = CarregaTabelasReferencia(b.db(), seed.path());
    // The comment, the header and the blank line do not count as loaded rows.
    QCOMPARE(carregadas.value(QStringLiteral("TPCOMBUST")), 2);

    QSqlQuery q = executa(
        b.db(), QStringLiteral("SELECT CDCOMBUST, DSCOMBUST, DTINICOMB, DTFIMCOMB, VLMARGDIF, "
                               "STAUTTRR, DSUNIDADE, typeof(VLMARGDIF) FROM TPCOMBUST ORDER BY CDCOMBUST"));
    QVERIFY(q.next());
    // The leading zero survives because the code is kept as text.
    QCOMPARE(q.value(0).toString(), QStringLiteral("07"));
    // The comma inside the quotes does not split the field, and each doubled quote becomes a
    // single one.
    QCOMPARE(q.value(1).toString(), QStringLiteral("Óleo, \"especial\""));
    QCOMPARE(q.value(2).toString(), QStringLiteral("2013-01-01"));
    QVERIFY(q.value(3).isNull());
    QCOMPARE(q.value(4).toDouble(), -150.5);
    QCOMPARE(q.value(5).toString(), QStringLiteral("S"));
    // DSUNIDADE is not named in the file's header, so the column is left NULL, just like an empty
    // field.
    QVERIFY(q.value(6).isNull());
    // The amount must be stored as a number. As text it would show the same digits but give typeof
    // 'text'.
    QCOMPARE(q.value(7).toString(), QStringLiteral("real"));
    QVERIFY(q.next());
    // The trailing blanks of the unquoted field are removed.
    QCOMPARE(q.value(1).toString(), QStringLiteral("Gás"));
    QCOMPARE(q.value(3).toString(), QStringLiteral("2012-12-31"));
    // A number may omit the digit before the decimal point: ".25" is read as 0.25.
    QCOMPARE(q.value(4).toDouble(), 0.25);
    QVERIFY(q.value(5).isNull());
    QVERIFY(!q.next());

    // The logical column perc is stored as the integer 1, while 0.03 stays a real number.
    QCOMPARE(valorUnico(b.db(),
                        QStringLiteral(
                            "SELECT typeof(ID) || typeof(perc) || typeof(valor) FROM ESTIMMEE WHERE ID = 1"))
                 .toString(),
             QStringLiteral("integerintegerreal"));
    QVERIFY(valorUnico(b.db(), QStringLiteral("SELECT valor FROM ESTIMMEE WHERE ID = 2")).isNull());
    QCOMPARE(valorUnico(b.db(), QStringLiteral("SELECT DtHrConexao FROM ADC")).toString(),
             QStringLiteral("2010-05-04 13:02:01"));
}

// Each row gives one faulty file, the line to be reported and a fragment of the message. Lines are
// counted from 1 as they stand in the file, with the header, comments and blank lines included.
void TestCargaReferencia::arquivoMalformado_data() {
    QTest::addColumn<QString>("arquivo");
    QTest::addColumn<QByteArray>("conteudo");
    QTest::addColumn<int>("linha"); // 0: a fault of the whole file
    QTest::addColumn<QString>("trecho");

    const QByteArray mun = "CDMUNICIP,NMMUNICIP,CDUF\n";
    QTest::newRow("campos a menos") << "MUNICIP.csv" << mun + "00001,Um,OV\n00002,Dois\n"
                                    << 3 << "esperados 3 campos";
    QTest::newRow("campos a mais") << "MUNICIP.csv" << mun + "00001,Um,OV,X\n" << 2 << "encontrados 4";
    // The quoted comma belongs to the text, so two fields are found and not three.
    QTest::newRow("vírgula entre aspas conta") << "MUNICIP.csv" << mun + "00001,\"Um, Dois\"\n"
                                               << 2 << "encontrados 2";
    QTest::newRow("linha após comentário") << "MUNICIP.csv"
                                           << "# amostra\n" + mun + "\n00001,Um\n"
                                           << 4 << "esperados 3";
    // The quotes make "20,5" a single field. The field count is therefore right, and it is the
    // number check that must refuse the decimal comma.
    QTest::newRow("número com vírgula")
        << "DEDVLRRC.csv" << QByteArray("VLRECMENIN,VLRECMENFI\n0,10\n10,\"20,5\"\n") << 3
        << "número inválido \"20,5\" na coluna VLRECMENFI";
    QTest::newRow("número com letras")
        << "DEDVLRRC.csv" << QByteArray("VLRECMENIN,VLRECMENFI\n0,10x\n") << 2 << "número inválido";
    // Qt's own conversion accepts "inf" as a double, so a successful conversion alone is not
    // enough.
    QTest::newRow("número infinito") << "DEDVLRRC.csv" << QByteArray("VLRECMENIN,VLRECMENFI\n0,inf\n") << 2
                                     << "número inválido";
    QTest::newRow("inteiro com decimais")
        << "NATUREZAS.csv" << QByteArray("CDNATUREZA,TPNATUREZA,DTINIVIG\n7.5,T,200001\n") << 2
        << "número inteiro inválido";
    QTest::newRow("lógico fora de 0 e 1")
        << "ESTIMMEE.csv" << QByteArray("ID,perc\n1,2\n") << 2 << "valor lógico inválido";
    QTest::newRow("data inexistente")
        << "TPCOMBUST.csv" << QByteArray("CDCOMBUST,DTINICOMB\n01,2004-01-01\n02,2005-02-29\n") << 3
        << "data inválida \"2005-02-29\"";
    QTest::newRow("data em outro formato")
        << "TPCOMBUST.csv" << QByteArray("CDCOMBUST,DTINICOMB\n01,01/02/2004\n") << 2 << "data inválida";
    QTest::newRow("texto longo") << "MUNICIP.csv" << mun + "00001,Um,OVX\n"
                                 << 2 << "mais de 2 caracteres na coluna CDUF";
    // A lone blank is trimmed to nothing, so it counts as an empty key.
    QTest::newRow("chave vazia") << "MUNICIP.csv" << mun + " ,Um,OV\n"
                                 << 2 << "coluna-chave CDMUNICIP está vazia";
    QTest::newRow("chave repetida") << "MUNICIP.csv" << mun + "00001,Um,OV\n00002,Dois,OV\n00001,Três,OV\n"
                                    << 4 << "chave repetida";
    QTest::newRow("aspas não fechadas") << "MUNICIP.csv" << mun + "00001,\"Um,OV\n"
                                        << 2 << "aspas não fechadas";
    QTest::newRow("aspas no meio") << "MUNICIP.csv" << mun + "00001,U\"m,OV\n" << 2 << "aspas";
    QTest::newRow("coluna desconhecida")
        << "MUNICIP.csv" << QByteArray("CDMUNICIP,NOME\n00001,Um\n") << 1 << "não tem a coluna \"NOME\"";
    // Column names are compared without regard to case, so cduf repeats CDUF.
    QTest::newRow("coluna repetida") << "MUNICIP.csv" << QByteArray("CDMUNICIP,CDUF,cduf\n00001,OV,OV\n") << 1
                                     << "aparece duas vezes";
    QTest::newRow("falta a chave") << "MUNICIP.csv" << QByteArray("NMMUNICIP\nUm\n") << 1
                                   << "falta a coluna-chave CDMUNICIP";
    // With no table of that name there is no single line to blame, so the message carries the file
    // name alone. The same goes for a missing header and for invalid UTF-8.
    QTest::newRow("tabela desconhecida") << "NADA.csv" << QByteArray("A\n1\n") << 0 << "não há tabela";
    QTest::newRow("sem cabeçalho") << "MUNICIP.csv" << QByteArray("# só comentário\n\n") << 0
                                   << "falta a linha com os nomes";
    QTest::newRow("fora do UTF-8") << "MUNICIP.csv" << mun + "00001,Munic\xEDpio,OV\n" << 0 << "UTF-8";
}

void TestCargaReferencia::arquivoMalformado() {
    QFETCH(QString, arquivo);
    QFETCH(QByteArray, conteudo);
    QFETCH(int, linha);
    QFETCH(QString, trecho);

    QTemporaryDir seed;
    // Sound files on either side of the faulty one: none of them may be loaded.
    escreve(seed.path(), QStringLiteral("ESTADOS.csv"), "SGLOCAL,DSLOCAL\nOV,Ostrevia\n");
    escreve(seed.path(), QStringLiteral("TIPOPERA.csv"), "TPOPERACAO,DSOPERACAO\n1,Um\n");
    escreve(seed.path(), arquivo, conteudo);
    BancoNovo b;
    // Only ErroRegra is accepted. If nothing is thrown, QFAIL ends the test before the counts
    // below are reached.
    try {
        CarregaTabelasReferencia(b.db(), seed.path());
        QFAIL("a carga deveria falhar");
    } catch (const ErroRegra& e) {
        // The message must begin with the file name, and with the line number when one is
        // expected, as in: Arquivo de referência "MUNICIP.csv", linha 3.
        const QString esperado =
            linha > 0 ? QStringLiteral("Arquivo de referência \"%1\", linha %2: ").arg(arquivo).arg(linha)
                      : QStringLiteral("Arquivo de referência \"%1\": ").arg(arquivo);
        QVERIFY2(e.mensagem().startsWith(esperado), qPrintable(e.mensagem()));
        QVERIFY2(e.mensagem().contains(trecho), qPrintable(e.mensagem()));
    }
    // The load is all or nothing: one faulty file also keeps the rows of the valid files out of
    // the database.
    QCOMPARE(b.conta(QStringLiteral("ESTADOS")), 0);
    QCOMPARE(b.conta(QStringLiteral("TIPOPERA")), 0);
    const QString tabela = QFileInfo(arquivo).completeBaseName();
    // NADA has no table in the schema, so counting its rows would itself be an error.
    if (Schema::table(tabela)) QCOMPARE(b.conta(tabela), 0);
}

void TestCargaReferencia::pastaInexistente() {
    BancoNovo b;
    QVERIFY_THROWS_EXCEPTION(ErroRegra, CarregaTabelasReferencia(b.db(), QStringLiteral("/nao/existe/seed")));
    // An empty path has to be refused as well, because QDir would take it to mean the current
    // folder.
    QVERIFY_THROWS_EXCEPTION(ErroRegra, CarregaTabelasReferencia(b.db(), QString()));
}

void TestCargaReferencia::pastaSeedDoPrograma() {
    // Nothing is installed beside the test program, so the source tree's folder is found.
    const QString pasta = PastaSeed();
    // The closing slash lets a file name be appended directly.
    QVERIFY(pasta.endsWith(QLatin1Char('/')));
    // Canonical paths resolve links and ".." parts, so two spellings of the same folder compare
    // equal.
    QCOMPARE(QDir(pasta).canonicalPath(), QDir(pastaSeedFonte()).canonicalPath());
}

// Checks the groups inserted for other tests against the same expected list as the real seed, so
// that the two cannot drift apart unnoticed.
void TestCargaReferencia::gruposDeTeste() {
    BancoNovo b;
    insereGruposCFOP2004(b.db(), QStringLiteral("2004-01-01"), QStringLiteral("2099-12-31"));
    QCOMPARE(b.conta(QStringLiteral("DEFSCFOP")), 68);
    QSqlQuery q = executa(b.db(),
                          QStringLiteral("SELECT IDSITDIA2 FROM DEFSCFOP WHERE TPCFOP = '1' AND DTFINAL >= ? "
                                         "ORDER BY CDCFOP_I"),
                          {QStringLiteral("2018-12-01")});
    QStringList linhas;
    while (q.next())
        linhas << q.value(0).toString();
    // The date asked for, 2018-12-01, lies before the inserted end of 2099-12-31, so all 68 groups
    // are returned. The first and last lines are also checked as literals, which ties the shared
    // expected list itself to fixed values.
    QCOMPARE(linhas, LinhasResumoOperacoes2004());
    QCOMPARE(linhas.first(), QStringLiteral("1100"));
    QCOMPARE(linhas.last(), QStringLiteral("7900"));
}

QTEST_GUILESS_MAIN(TestCargaReferencia)
#include "test_carga_referencia.moc"
