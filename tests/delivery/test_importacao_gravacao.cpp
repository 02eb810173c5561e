// The import's writes: its tables bind values as Qt's driver does, so the rows an
// import stores keep the storage rules (amounts REAL, empty texts NULL, texts
// right-trimmed, codes TEXT), and a record that fails takes back what it wrote.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "CargaTeste.h"
#include "ReferenciaTeste.h"
#include "Schema.h"
#include "UDMImport.h"
#include "UImportacao.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {
// The same producer number is registered by init and typed into the note keys below, so these
// constants tie the seeded taxpayer to the rows the cases look up.
const QString Produtor = QStringLiteral("0012345-67");
const QString Inscricao = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("03/2010");

// Outcome of one run: the lines logged, and the message of an ErroRegra that stopped it. An empty
// falha means that no such error came out.
struct Execucao {
    QStringList log;
    QString falha;
};

// Runs a whole import over the file held in memory, opening the tables before Executa and closing
// them after it, even when a rule error ended the run. Other exceptions are not caught and reach
// the test case.
Execucao importa(const ArquivoCarga& arquivo) {
    Execucao r;
    // QBuffer works on this array through a pointer, so the array has to be a named variable that
    // outlives the buffer.
    QByteArray dados = arquivo.conteudo(true);
    QBuffer buffer(&dados);
    buffer.open(QIODevice::ReadOnly);
    TDMImport dm;
    dm.AbreTabelas();
    TImportacao imp(buffer, dm, [&](const QString& s) { r.log << s; });
    try {
        imp.Executa();
    } catch (const ErroRegra& e) {
        // The message is kept instead of failing here, so a case can compare both the log and the
        // failure.
        r.falha = e.mensagem();
    }
    dm.FechaTabelas();
    return r;
}

// A column of a producer note as SQLite holds it: its storage class and its literal.
QString guardado(const QString& coluna, const QString& nota) {
    // The column name goes in through arg, as SQL cannot bind an identifier, while the note is
    // bound. The result joins type and literal, such as "real:1234.56" or "null:NULL", so the
    // integer 5 and the text '5' cannot be confused and trailing blanks show inside the quotes.
    const QVariant v =
        valorUnico(QStringLiteral("SELECT typeof(%1) || ':' || quote(%1) FROM PRODUTORRURAL WHERE NRNOTA = ?")
                       .arg(coluna),
                   {nota});
    return v.toString();
}

// Inserts a note with one column set through Qt's own binding, as the import wrote
// before.
void insereComQt(const QString& coluna, const QVariant& valor, const QString& nota) {
    QSqlQuery q(Banco::principal());
    // The fourth column is the one under test; it must not be one of the three key columns, or the
    // statement would name it twice. A failed check returns from this helper, not from the case
    // that called it.
    QVERIFY(q.prepare(
        QStringLiteral("INSERT INTO PRODUTORRURAL (NRINSCEST, DTREF, NRNOTA, %1) VALUES (?, ?, ?, ?)")
            .arg(coluna)));
    q.bindValue(0, Produtor);
    q.bindValue(1, Ref);
    q.bindValue(2, nota);
    q.bindValue(3, valor);
    QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
}

// A document chosen for its storage edge cases: whole and fractional amounts, text with accents,
// text of blanks, and a code made of digits. linhasGuardadasSeguemAsRegras checks what becomes of
// them.
DocumentoCarga documento() {
    DocumentoCarga d;
    d.inscricao = Inscricao;
    d.referencia = Ref;
    d.tipo = QStringLiteral("0");
    // A whole amount, which could be mistaken for an integer in storage; it still has to come out
    // as REAL.
    d.valores.insert(QStringLiteral("VLDEBPER"), 1500);
    d.valores.insert(QStringLiteral("VLAGUA"), 12.34);
    // Written into a field of 30 columns: blanks follow it.
    d.textos.insert(QStringLiteral("DSOUTROS04"), QStringLiteral("Outros débitos"));
    // Blanks alone count as no text: the column is expected to be NULL, not an empty string.
    d.textos.insert(QStringLiteral("DSOUTROS10"), QStringLiteral("   "));
    // Slot 0 fills the columns ending in 40, so the code 1210 is later looked for in CDVENC40, as
    // text.
    d.vencimentos[0] = {QStringLiteral("1210"), QDate(2010, 4, 10), 150};
    d.linhas << DocumentoCarga::Linha{QStringLiteral("1100"), {1000, 800, 144, 0, 6}}
             << DocumentoCarga::Linha{QStringLiteral("5100"), {10.01, 0, 0, 0, 0.99}};
    return d;
}
} // namespace

// Compares the import's table class with Qt's own binding, value by value, and then checks the
// rows that complete imports leave. Qt Test calls init and cleanup around each case and each data
// row, so no row sees what another one stored.
class TestImportacaoGravacao : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

private slots:
    // Seeds the taxpayers and the lookup rows before anything is imported. Codes such as "32001"
    // and "ES" belong together with the records built in the cases, so a change here may need one
    // there.
    void init() {
        m_amb = std::make_unique<AmbienteTeste>();
        QSqlDatabase db = m_amb->db();
        contribuinteCarga(db, Produtor);
        // This taxpayer is registered with 0, the TPDOC that linhaInexistenteNaoTemValor reads
        // back.
        contribuinteCarga(db, Inscricao, 0);
        localCarga(db, QStringLiteral("ES"));
        insereGruposCFOP2004(db);
        m_amb->insere(QStringLiteral("CODIGOS"), {{"CDCONTROLE", "01"}, {"DSCONTROLE", "OP"}});
        for (const char* m : {"E", "S", "EX"})
            m_amb->insere(QStringLiteral("MOVIMENT"), {{"CDMOVIMENT", m}, {"DSMOVIMENT", m}});
        m_amb->insere(QStringLiteral("LIGAS"), {{"SGLIGA", "01"}, {"DSLIGA", "LIGA 1"}});
        for (const char* c : {"1101", "5101"})
            m_amb->insere(QStringLiteral("CFOP"), {{"CDCFOP", c}, {"VSCFOP", 1}, {"DSCFOP", "CFOP"}});
        m_amb->insere(QStringLiteral("LOCAIS"),
                      {{"SGLOCAL", "MUNIC"}, {"STLOCAL", "M"}, {"DSLOCAL", "MUNICIPIO"}});
        m_amb->insere(QStringLiteral("MUNICIP"),
                      {{"CDMUNICIP", "32001"}, {"NMMUNICIP", "CIDADE"}, {"CDUF", "ES"}});
    }
    // Qt Test calls this after a failed check too, so a broken row does not leave its database to
    // the next one.
    void cleanup() { m_amb.reset(); }

    // Each kind of value the import hands over is stored, read back and matched by
    // key as Qt's driver does it, in columns of each affinity.
    void gravaComoODriverDoQt_data() {
        // Rows pair a column with a value, and no expected result is listed: what Qt's binding
        // stores for the same value is the expectation.
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QVariant>("valor");
        QTest::newRow("texto") << "NRINSCDEST" << QVariant(QStringLiteral("081234567"));
        QTest::newRow("texto acentuado") << "NRINSCDEST" << QVariant(QStringLiteral("Açaí çã"));
        // Leading and trailing blanks must survive here, as Qt binds text unchanged. The table
        // class therefore does not trim; the right-trim seen in imported rows has to happen before
        // a value reaches it.
        QTest::newRow("texto com brancos") << "NRINSCDEST" << QVariant(QStringLiteral(" ab  "));
        // An empty text and a null text are separate rows, because Qt tells them apart and one
        // must not turn into the other.
        QTest::newRow("texto vazio") << "NRINSCDEST" << QVariant(QStringLiteral(""));
        QTest::newRow("texto nulo") << "NRINSCDEST" << QVariant(QString());
        QTest::newRow("variante nula") << "NRINSCDEST" << QVariant();
        // A number given to a text column: SQLite's affinity turns it into text, and the result
        // must match what Qt's binding leads to.
        QTest::newRow("número num texto") << "NRINSCDEST" << QVariant(5);
        QTest::newRow("real num texto") << "NRINSCDEST" << QVariant(2.5);
        QTest::newRow("bytes num texto") << "NRINSCDEST" << QVariant(QByteArray("xy"));
        QTest::newRow("valor") << "VLNOTA" << QVariant(1234.56);
        QTest::newRow("valor redondo") << "VLNOTA" << QVariant(1000.0);
        QTest::newRow("valor negativo") << "VLNOTA" << QVariant(-0.01);
        // A null that still carries a type, unlike the variant without any type in the row
        // "variante nula".
        QTest::newRow("valor nulo") << "VLNOTA" << QVariant(QMetaType(QMetaType::Double));
        // The column's affinity turns the text "12.50" into the number 12.5, both when it is
        // stored and when it is compared as a key.
        QTest::newRow("texto num valor") << "VLNOTA" << QVariant(QStringLiteral("12.50"));
        QTest::newRow("inteiro num valor") << "VLNOTA" << QVariant(3);
        QTest::newRow("inteiro") << "NTOPERACAO" << QVariant(7);
        // 1 << 40 is 1099511627776, beyond 32 bits. The shift is done on a qlonglong because an
        // int could not hold it.
        QTest::newRow("inteiro longo") << "NTOPERACAO" << QVariant(qlonglong(1) << 40);
        // Above the largest signed 32-bit number, 2147483647; narrowed to 32 bits it would become
        // -294967296.
        QTest::newRow("sem sinal") << "NTOPERACAO" << QVariant(4000000000u);
        QTest::newRow("lógico") << "NTOPERACAO" << QVariant(true);
        QTest::newRow("inteiro nulo") << "NTOPERACAO" << QVariant(QMetaType(QMetaType::Int));
        QTest::newRow("real num inteiro") << "NTOPERACAO" << QVariant(2.0);
        QTest::newRow("data") << "DTEMISSAO" << QVariant(QDate(2010, 3, 15));
        QTest::newRow("data nula") << "DTEMISSAO" << QVariant(QDate());
        // The 120 milliseconds are there so that a format that drops or rewrites the fraction
        // shows up.
        QTest::newRow("data e hora") << "DTEMISSAO"
                                     << QVariant(QDateTime(QDate(2010, 3, 15), QTime(8, 30, 5, 120)));
        QTest::newRow("hora") << "DTEMISSAO" << QVariant(QTime(8, 30, 5, 120));
    }
    // Stores the value three times: note 1 through Qt, note 2 by insere, note 3 by insere followed
    // by atualiza. All three must hold the same type and literal; then reading back and searching
    // by the value are compared too.
    void gravaComoODriverDoQt() {
        QFETCH(QString, coluna);
        QFETCH(QVariant, valor);
        insereComQt(coluna, valor, QStringLiteral("1"));
        // Opened without a key column, the table is addressed by the three values taxpayer,
        // reference and note, in that order.
        TTabelaImport t(QStringLiteral("PRODUTORRURAL"));
        t.abre(m_amb->db());
        // Inserted with the value...
        t.insere({QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("NRNOTA"), coluna},
                 {Produtor, Ref, QStringLiteral("2"), valor});
        // ...and set on a row inserted without it.
        t.insere({QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("NRNOTA")},
                 {Produtor, Ref, QStringLiteral("3")});
        // The arguments are columns, their new values, then the key of the row to change.
        t.atualiza({coluna}, {valor}, {Produtor, Ref, QStringLiteral("3")});
        const QString esperado = guardado(coluna, QStringLiteral("1"));
        QCOMPARE(guardado(coluna, QStringLiteral("2")), esperado);
        QCOMPARE(guardado(coluna, QStringLiteral("3")), esperado);

        // Read back as Qt reads it.
        QSqlQuery q = executa(QStringLiteral("SELECT %1 FROM PRODUTORRURAL WHERE NRNOTA = '1'").arg(coluna));
        QVERIFY(q.next());
        const QVariant lido = t.valor(coluna, {Produtor, Ref, QStringLiteral("2")});
        // The type is compared on its own because QVariant's equality can hold between different
        // numeric types, as with 3 and 3.0.
        QCOMPARE(lido.metaType(), q.value(0).metaType());
        QCOMPARE(lido.isNull(), q.value(0).isNull());
        QCOMPARE(lido, q.value(0));

        // The value as a key: found where Qt's binding finds it.
        QSqlQuery k(Banco::principal());
        QVERIFY(k.prepare(QStringLiteral("SELECT 1 FROM PRODUTORRURAL WHERE %1 = ? LIMIT 1").arg(coluna)));
        k.bindValue(0, valor);
        QVERIFY(k.exec());
        // The second argument makes the column under test the key, so lookups take that single
        // value.
        TTabelaImport porColuna(QStringLiteral("PRODUTORRURAL"), coluna);
        porColuna.abre(m_amb->db());
        // For a null value both sides must be false: in SQL, a comparison with NULL is not true,
        // even on rows where the column is NULL.
        QCOMPARE(porColuna.existe({valor}), k.next());
        // NRINSCEST is filled in all three notes, so a valid result means that a row was found,
        // and an invalid one that none was.
        QCOMPARE(porColuna.valor(QStringLiteral("NRINSCEST"), {valor}).isValid(), porColuna.existe({valor}));
        porColuna.fecha();
        t.fecha();
    }

    void linhaInexistenteNaoTemValor() {
        TTabelaImport t(QStringLiteral("SITCONTR"), QStringLiteral("NRINSCEST"));
        t.abre(m_amb->db());
        // A missing row gives an invalid variant, which is how callers can tell it from a row
        // whose value is 0.
        QVERIFY(!t.valor(QStringLiteral("TPDOC"), {QStringLiteral("999.999.99-9")}).isValid());
        QVERIFY(!t.existe({QStringLiteral("999.999.99-9")}));
        QCOMPARE(t.valor(QStringLiteral("TPDOC"), {Inscricao}).toInt(), 0);
        // Needed beside the previous check, as toInt also gives 0 for an invalid variant.
        QVERIFY(t.valor(QStringLiteral("TPDOC"), {Inscricao}).isValid());
    }

    // A refused write fails as the driver's would: same code, same text, a duplicate
    // key recognised.
    void recusaComoODriverDoQt() {
        // Note 1 takes the key that both later inserts, Qt's and the table's, try to use again.
        insereComQt(QStringLiteral("VLNOTA"), 1.0, QStringLiteral("1"));
        QSqlQuery q(Banco::principal());
        QVERIFY(q.prepare(
            QStringLiteral("INSERT INTO PRODUTORRURAL (NRINSCEST, DTREF, NRNOTA) VALUES (?, ?, ?)")));
        q.bindValue(0, Produtor);
        q.bindValue(1, Ref);
        q.bindValue(2, QStringLiteral("1"));
        QVERIFY(!q.exec());
        // Qt's own error for the same duplicate serves as the expected code and text, so neither
        // is written into the test.
        const QSqlError doQt = q.lastError();

        TTabelaImport t(QStringLiteral("PRODUTORRURAL"));
        t.abre(m_amb->db());
        try {
            t.insere({QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("NRNOTA")},
                     {Produtor, Ref, QStringLiteral("1")});
            QFAIL("duplicate key accepted");
        } catch (const ErroBanco& e) {
            QVERIFY(e.chaveDuplicada());
            QCOMPARE(e.erro().nativeErrorCode(), doQt.nativeErrorCode());
            QCOMPARE(e.erro().text(), doQt.text());
            // The message for the user is a fixed sentence with the table's name, followed by the
            // driver's text on a line of its own.
            QCOMPARE(e.mensagem(),
                     QStringLiteral("Não foi possível gravar na tabela PRODUTORRURAL.\n") + doQt.text());
        }
        // The statement is ready for the next row.
        t.insere({QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("NRNOTA")},
                 {Produtor, Ref, QStringLiteral("2")});
        // The first note and the one inserted after the refusal; the duplicate added nothing.
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL")), 2);
    }

    // A record whose work fails after writing leaves none of it, logs its line, and
    // the records around it stay.
    void registroQueFalhaDesfazOQueGravou() {
        // A reference to the shared table of handlers: inserting changes what the import looks up,
        // hence the copy kept beside it.
        auto& tratadores = TratadoresCarga();
        const auto original = tratadores;
        // The handler inserts note 9, changes note 1 and then throws, so both an insert and an
        // update have to be undone by EmRegistro.
        tratadores.insert(QLatin1Char('Z'), [](TImportacao& imp) {
            imp.EmRegistro([&] {
                imp.DM.t_PRODUTORRURAL.insere(
                    {QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("NRNOTA")},
                    {Produtor, QStringLiteral("04/2010"), QStringLiteral("9")});
                imp.DM.t_PRODUTORRURAL.atualiza({QStringLiteral("VLNOTA")}, {1.5},
                                                {Produtor, QStringLiteral("03/2010"), QStringLiteral("1")});
                throw ErroConversao(QStringLiteral("'x' não é um número válido."));
            });
        });
        NotaProdutorCarga n;
        n.inscricao = Produtor;
        n.referencia = Ref;
        n.emissao = QStringLiteral("15/03/2010");
        n.valor = 10;
        ArquivoCarga a;
        n.nota = QStringLiteral("1");
        a.cabecalho().produtor(n).linha(QStringLiteral("Z"));
        n.nota = QStringLiteral("2");
        a.produtor(n);
        const Execucao r = importa(a);
        // Put back before the checks, since a failed one leaves the method at once and the handler
        // would stay for later cases.
        tratadores = original;
        QCOMPARE(r.falha, QString());
        QCOMPARE(r.log, QStringList{QStringLiteral("3 'x' não é um número válido.")});
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL")), 2);
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL"), QStringLiteral("NRNOTA = '9'")), 0);
        // Note 1 holds the 10 it was imported with, not the handler's 1.5: the update was taken
        // back as well as the insert.
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLNOTA FROM PRODUTORRURAL WHERE NRNOTA = '1'")).toDouble(),
                 10.0);
    }

    // Every row a document with special records leaves follows the storage rules of
    // its table's columns.
    void linhasGuardadasSeguemAsRegras() {
        // The file gives one document with its special records, chosen so that each table listed
        // below receives at least one row.
        ArquivoCarga a;
        a.cabecalho().documento(documento());
        MovimentoCafeCarga m;
        m.data = QDate(2010, 3, 10);
        m.icms = 1.5;
        a.linha(RegistroCafeCarga(Inscricao, Ref, 100)).linha(m.registro());
        a.linha(CertificadoCafeCarga(QStringLiteral("12"), 100));
        a.linha(DetalheMunicipioCarga(QLatin1Char('H'), QStringLiteral("32001"), 10, 20));
        a.linha(EstoqueCarga(1, 2, 3, 4));
        CreditoAcumuladoCarga f;
        f.transferidoAnterior = 100;
        f.descricao = QStringLiteral("Outros créditos");
        ItemCreditoCarga g;
        g.valor = 50;
        a.linha(f.registro()).linha(g.registro());
        const Execucao r = importa(a);
        QCOMPARE(r.falha, QString());
        // An empty log matters here: a record refused along the way would leave fewer rows to
        // examine.
        QCOMPARE(r.log, QStringList());

        const QStringList tabelas{"SITDIA",   "SITDIA2",    "INFESP",  "DECCAFE", "MOVCAFE",
                                  "CERTIFIC", "DETENERGIA", "ESTOQUE", "DMCAS",   "DMCASTRN"};
        for (const QString& nome : tabelas) {
            const TableDef& t = Schema::require(nome);
            // Without this, an empty table would pass, as the loops below would find nothing to
            // check.
            QVERIFY2(m_amb->conta(nome) > 0, qPrintable(nome));
            for (const ColumnDef& c : t.columns) {
                // typeof tells how SQLite really stored the value, which can differ from the type
                // declared for the column.
                QSqlQuery q = executa(QStringLiteral("SELECT typeof(%1), %1 FROM %2").arg(c.name, nome));
                while (q.next()) {
                    const QString tipo = q.value(0).toString();
                    const QString onde = nome + QLatin1Char('.') + c.name + QStringLiteral(": ") + tipo;
                    // NULL is accepted in any column, so the rules below are about values that are
                    // present.
                    if (tipo == QLatin1String("null")) continue;
                    switch (c.type) {
                    // A whole amount counts too: 1500 stored as an integer would fail.
                    case ColumnType::Amount:
                        QVERIFY2(tipo == QLatin1String("real"), qPrintable(onde));
                        break;
                    case ColumnType::Integer:
                    case ColumnType::Logical:
                        QVERIFY2(tipo == QLatin1String("integer"), qPrintable(onde));
                        break;
                    // Dates are text in ISO form, such as 2010-04-10; the parse also refuses
                    // well-shaped text that is no real date.
                    case ColumnType::Date: {
                        QVERIFY2(tipo == QLatin1String("text"), qPrintable(onde));
                        QVERIFY2(QDate::fromString(q.value(1).toString(), Qt::ISODate).isValid(),
                                 qPrintable(onde));
                        break;
                    }
                    // The remaining types are text without trailing blanks. An empty string is
                    // accepted just where the column's definition sets emptyAsBlank; elsewhere it
                    // should have been NULL.
                    default: {
                        QVERIFY2(tipo == QLatin1String("text"), qPrintable(onde));
                        const QString texto = q.value(1).toString();
                        QVERIFY2(!texto.endsWith(QLatin1Char(' ')),
                                 qPrintable(onde + QStringLiteral(" '") + texto));
                        QVERIFY2(!texto.isEmpty() || c.emptyAsBlank, qPrintable(onde));
                        break;
                    }
                    }
                }
            }
        }
        // Texts right-trimmed, blanks NULL, codes as text.
        QCOMPARE(valorUnico(QStringLiteral("SELECT DSOUTROS04 FROM SITDIA")).toString(),
                 QStringLiteral("Outros débitos"));
        QVERIFY(valorUnico(QStringLiteral("SELECT DSOUTROS10 FROM SITDIA")).isNull());
        // Type and value are joined in one string, so a code kept as a number would read
        // "integer1210" and fail.
        QCOMPARE(valorUnico(QStringLiteral("SELECT typeof(CDVENC40) || CDVENC40 FROM SITDIA")).toString(),
                 QStringLiteral("text1210"));
        QCOMPARE(valorUnico(QStringLiteral("SELECT typeof(VLAGUA) || VLAGUA FROM SITDIA")).toString(),
                 QStringLiteral("real12.34"));
        QCOMPARE(m_amb->conta(QStringLiteral("SITDIA2"),
                              QStringLiteral("NRLINHA = '1100' AND VLCONTABIL = 1000.0")),
                 1);
        QCOMPARE(valorUnico(QStringLiteral("SELECT DSOUTCREDG FROM DMCAS")).toString(),
                 QStringLiteral("Outros créditos"));
    }
};

// Supplies the program's main. The moc file is included after it because the Q_OBJECT class is
// defined in a .cpp and its generated code needs that definition.
QTEST_MAIN(TestImportacaoGravacao)
#include "test_importacao_gravacao.moc"
