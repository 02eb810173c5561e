/*
 * Exercises Dataset against a real SQLite file: moving, editing, posting, deleting, searching,
 * ranges, calculated and lookup fields, in-memory sets, queries, events and signals. Before each
 * test init builds a new database from tabelas() with three ITEM rows, and cleanup drops it, so no
 * test sees another's rows. A test typically opens a table, acts on the dataset, then compares its
 * row buffer with what sql1 and contagem read straight from the table. Refusals are thrown as
 * exceptions, which textoDe turns into text that can be compared.
 */
#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "Schema.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Names the one connection that init opens, db() looks up and cleanup closes.
const QString kConexao = QStringLiteral("dataset_test");

// Builds the definitions that init hands to Schema::define. The order of tables and columns
// counts: one test reaches LOG as element 1 of the list, and the INSERT statements without a
// column list depend on the column order.
QList<TableDef> tabelas() {
    TableDef item;
    item.name = QStringLiteral("ITEM");
    item.columns = {
        {QStringLiteral("CODIGO"), ColumnType::Text, 5},  {QStringLiteral("NOME"), ColumnType::Text, 30},
        {QStringLiteral("VALOR"), ColumnType::Amount, 0}, {QStringLiteral("QTD"), ColumnType::Integer, 0},
        {QStringLiteral("DATA"), ColumnType::Date, 0},    {QStringLiteral("ATIVO"), ColumnType::Logical, 0}};
    item.primaryKey = {QStringLiteral("CODIGO")};
    item.indexes = {{QStringLiteral("I_NOME"), {QStringLiteral("NOME")}, true, false}};

    TableDef log;
    log.name = QStringLiteral("LOG");
    // LOG has no key. Event handlers write to it so that a test can see whether a refused
    // operation also undid their writes.
    log.columns = {{QStringLiteral("MSG"), ColumnType::Text, 50}};

    TableDef nula;
    nula.name = QStringLiteral("NULA");
    nula.columns = {{QStringLiteral("A"), ColumnType::Text, 5},
                    {QStringLiteral("B"), ColumnType::Text, 5},
                    {QStringLiteral("V"), ColumnType::Amount, 0}};
    // NULA has no primary key, so the dataset must take its key from the columns of this index.
    // Both columns may hold NULL, which a primary key test could not show.
    nula.indexes = {{QStringLiteral("I_AB"), {QStringLiteral("A"), QStringLiteral("B")}, false, true}};

    TableDef linha;
    linha.name = QStringLiteral("LINHA");
    linha.columns = {{QStringLiteral("NRINSCEST"), ColumnType::Text, 12},
                     {QStringLiteral("DTREF"), ColumnType::Text, 7},
                     {QStringLiteral("NRLINHA"), ColumnType::Text, 4},
                     {QStringLiteral("VLCONTABIL"), ColumnType::Amount, 0}};
    // All three key columns are text, so rows sort and ranges compare as text: "1100" comes before
    // "5100" character by character, not by number.
    linha.primaryKey = {QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("NRLINHA")};

    TableDef mun;
    mun.name = QStringLiteral("DETMUN");
    mun.columns = {{QStringLiteral("NRINSCEST"), ColumnType::Text, 12},
                   {QStringLiteral("DTREF"), ColumnType::Text, 7},
                   {QStringLiteral("CDMUNICIP"), ColumnType::Text, 5},
                   {QStringLiteral("VLSERVICOS"), ColumnType::Amount, 0}};
    mun.primaryKey = {QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("CDMUNICIP")};
    return {item, log, nula, linha, mun};
}

QSqlDatabase db() {
    // The false keeps Qt from opening the connection by itself; Banco::abre in init has already
    // done so.
    return QSqlDatabase::database(kConexao, false);
}

// Reads one value over the connection and not through a Dataset, so a test sees what is stored and
// not what a row buffer still holds.
QVariant sql1(const QString& sql, const QVariantList& values = {}) {
    return valorUnico(db(), sql, values);
}

int contagem(const QString& tabela) {
    // A placeholder cannot stand for a table name, so the name is joined into the text.
    return sql1(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).toInt();
}

// Runs fn and returns the message of what it threw, or an empty string when it threw nothing. The
// "<interno> " prefix and "<abortar>" keep an internal error and a silent abort apart from a
// rule's refusal, so a comparison also checks the kind of exception. Other exception types pass
// through and fail the test.
QString textoDe(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ErroRegra& e) {
        return e.mensagem();
    } catch (const ErroInterno& e) {
        return QStringLiteral("<interno> ") + e.mensagem();
    } catch (const Abortar&) {
        return QStringLiteral("<abortar>");
    }
    return QString();
}
} // namespace

class TestDataset : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    // Leaves the dataset open in Browse on the first row, "A". Handlers for the opening events
    // must be assigned before this call.
    void abreItem(Dataset& ds) {
        ds.setDatabase(db());
        ds.setTableName(QStringLiteral("ITEM"));
        ds.open();
    }

private slots:
    // Qt Test calls this before each test function, and again for each row of a data-driven one.
    void init() {
        m_dir = std::make_unique<QTemporaryDir>();
        // The definitions must be in place before the database is opened, since nothing else here
        // creates the tables that the inserts below need. Defining them each time also takes back
        // the change that leituraSegueOsCamposDoConjunto makes.
        Schema::define(tabelas());
        Banco::abre(m_dir->path(), kConexao);
        // A throw-away file: no need to wait for the disk on every commit.
        executa(db(), QStringLiteral("PRAGMA synchronous=OFF"));
        // The tests count on these values: the lower-case "gama" tells searches with and without
        // case apart, the NULL date of C is a target for a search by null, and VALOR and QTD
        // differ in each row.
        const QVariantList linhas[] = {
            {QStringLiteral("A"), QStringLiteral("Alfa"), 10.0, 1, QStringLiteral("2006-01-31"), 1},
            {QStringLiteral("B"), QStringLiteral("Beta"), 20.0, 2, QStringLiteral("2006-02-28"), 0},
            {QStringLiteral("C"), QStringLiteral("gama"), 30.0, 3, QVariant(), 1},
        };
        for (const auto& l : linhas)
            executa(db(), QStringLiteral("INSERT INTO ITEM VALUES (?, ?, ?, ?, ?, ?)"), l);
    }

    // The connection closes before the directory is removed, because some platforms refuse to
    // delete a file that is still open.
    void cleanup() {
        Banco::fecha(kConexao);
        m_dir.reset();
    }

    // A dataset set up before the tables are defined again reads the columns it was
    // set up with; one set up after reads the new ones, whichever is read first.
    void leituraSegueOsCamposDoConjunto() {
        Dataset antigo;
        antigo.setDatabase(db());
        antigo.setTableName(QStringLiteral("LOG"));
        QList<TableDef> novas = tabelas();
        // Element 1 is LOG in the list from tabelas().
        novas[1].columns << ColumnDef{QStringLiteral("NIVEL"), ColumnType::Integer, 0};
        Schema::define(novas);
        // The INSERT below gives two values without naming columns, so the real table needs the
        // second column as well as the definition.
        executa(db(), QStringLiteral("ALTER TABLE LOG ADD COLUMN NIVEL INTEGER"));
        executa(db(), QStringLiteral("INSERT INTO LOG VALUES ('oi', 3)"));
        antigo.open();
        // The table now has two columns, but antigo took its fields in setTableName and opening it
        // does not widen them.
        QCOMPARE(antigo.fieldCount(), 1);
        QCOMPARE(antigo[QStringLiteral("MSG")].asString(), QStringLiteral("oi"));
        Dataset novo;
        novo.setDatabase(db());
        novo.setTableName(QStringLiteral("LOG"));
        novo.open();
        QCOMPARE(novo[QStringLiteral("MSG")].asString(), QStringLiteral("oi"));
        QCOMPARE(novo[QStringLiteral("NIVEL")].asInteger(), qint64(3));
    }

    // A post refused in beforePost or afterPost leaves the row in edit with the
    // user's values, and whatever the handler wrote is undone.
    void postRecusadoVoltaAEdicao_data() {
        QTest::addColumn<bool>("inclusao");
        QTest::addColumn<bool>("noDepois");
        QTest::newRow("edição, beforePost") << false << false;
        QTest::newRow("inclusão, beforePost") << true << false;
        QTest::newRow("edição, afterPost") << false << true;
        QTest::newRow("inclusão, afterPost") << true << true;
    }
    void postRecusadoVoltaAEdicao() {
        QFETCH(bool, inclusao);
        QFETCH(bool, noDepois);
        Dataset ds;
        abreItem(ds);
        // Leaves two traces before it refuses: a row in LOG and 99 in QTD. The checks after the
        // failed post expect both gone, which needs the database changes rolled back and the
        // user's values put back in the buffer.
        auto regra = [&](Dataset& d) {
            executa(db(), QStringLiteral("INSERT INTO LOG VALUES ('escrito pela regra')"));
            // By the time afterPost runs the dataset is already in Browse and takes no field
            // changes, so QTD is touched only from beforePost.
            if (d.isEditing()) d.field(QStringLiteral("QTD")).setValue(99);
            throw ErroRegra(QStringLiteral("Recusado."));
        };
        (noDepois ? ds.afterPost : ds.beforePost) = regra;
        ds.findKey({QStringLiteral("B")});
        if (inclusao) {
            // A new row is placed before the current one, B, and leaves that row as it was.
            ds.insert();
            ds.field(QStringLiteral("CODIGO")).setValue(QStringLiteral("D"));
        } else {
            ds.edit();
        }
        ds.field(QStringLiteral("NOME")).setValue(QStringLiteral("Digitado"));
        ds.field(QStringLiteral("QTD")).setValue(7);

        // The exception must reach the caller with its own message after the dataset has been put
        // back in order.
        QCOMPARE(textoDe([&] { ds.post(); }), QStringLiteral("Recusado."));
        QCOMPARE(ds.state(), inclusao ? Dataset::State::Insert : Dataset::State::Edit);
        QCOMPARE(ds.field(QStringLiteral("NOME")).asString(), QStringLiteral("Digitado"));
        QCOMPARE(ds.field(QStringLiteral("QTD")).asInteger(), 7);
        QVERIFY(ds.modified());
        QCOMPARE(contagem(QStringLiteral("LOG")), 0);
        // For an insert refused in afterPost the row had already reached the table, so a count of
        // 3 shows that it was withdrawn.
        QCOMPARE(contagem(QStringLiteral("ITEM")), 3);
        QCOMPARE(sql1(QStringLiteral("SELECT NOME FROM ITEM WHERE CODIGO = 'B'")).toString(),
                 QStringLiteral("Beta"));

        // With the rule gone the same row posts.
        ds.beforePost = nullptr;
        ds.afterPost = nullptr;
        ds.post();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        const QString chave = inclusao ? QStringLiteral("D") : QStringLiteral("B");
        // The stored 7 shows that the retry wrote what the user had typed and not the 99 from the
        // refused attempt.
        QCOMPARE(sql1(QStringLiteral("SELECT QTD FROM ITEM WHERE CODIGO = ?"), {chave}).toInt(), 7);
        QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(), chave);
    }

    // An explicit post runs the rules even when nothing was changed. Leaving the row with next()
    // is different: there an unchanged edit is cancelled and beforePost does not run, as
    // sairDaLinhaEditadaGrava shows.
    void postSemAlteracaoRodaBeforePost() {
        Dataset ds;
        abreItem(ds);
        int vezes = 0;
        ds.beforePost = [&](Dataset&) { ++vezes; };
        ds.edit();
        QVERIFY(!ds.modified());
        ds.post();
        QCOMPARE(vezes, 1);
        QCOMPARE(ds.state(), Dataset::State::Browse);
    }

    void beforeCancelQueRecusaMantemLinha() {
        Dataset ds;
        abreItem(ds);
        // beforeCancel runs before anything is dropped, so throwing from it leaves both the state
        // and the typed values as they were.
        ds.beforeCancel = [](Dataset&) { throw Abortar(); };
        ds.edit();
        ds.field(QStringLiteral("NOME")).setValue(QStringLiteral("Novo"));
        QCOMPARE(textoDe([&] { ds.cancel(); }), QStringLiteral("<abortar>"));
        QCOMPARE(ds.state(), Dataset::State::Edit);
        QCOMPARE(ds.field(QStringLiteral("NOME")).asString(), QStringLiteral("Novo"));

        ds.beforeCancel = nullptr;
        ds.cancel();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        // Once the cancel goes through, the field reads the stored name again.
        QCOMPARE(ds.field(QStringLiteral("NOME")).asString(), QStringLiteral("Alfa"));
    }

    // The line tables withdraw every insert and go back into edit on the current
    // line; on an empty table that must neither loop nor leave a row behind.
    void retiradaNoAfterInsertNaoReentra_data() {
        QTest::addColumn<bool>("vazia");
        QTest::newRow("tabela vazia") << true;
        QTest::newRow("tabela com linhas") << false;
    }
    // The handler cancels the insert it is called from and then asks for an edit. On an empty
    // table no row is left to edit; if edit() began an insert there, afterInsert would run again
    // without end. With rows, the cancel returns to B and the edit starts on it.
    void retiradaNoAfterInsertNaoReentra() {
        QFETCH(bool, vazia);
        if (vazia) executa(db(), QStringLiteral("DELETE FROM ITEM"));
        Dataset ds;
        abreItem(ds);
        // Moves to B, so that returning to the row that was current can be told from going to the
        // first row. On the empty table it does nothing.
        ds.next();
        int vezes = 0;
        ds.afterInsert = [&](Dataset& d) {
            ++vezes;
            d.cancel();
            d.edit();
        };
        ds.insert();
        QCOMPARE(vezes, 1);
        QCOMPARE(ds.recordCount(), vazia ? 0 : 3);
        QCOMPARE(ds.state(), vazia ? Dataset::State::Browse : Dataset::State::Edit);
        if (!vazia) QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("B"));
        // Ends the edit that the handler left open on B, so that append() starts from Browse and
        // the handler runs just once more.
        ds.cancel();
        ds.append();
        QCOMPARE(vezes, 2);
        QCOMPARE(ds.recordCount(), vazia ? 0 : 3);
    }

    // When the defaults of a new row fail, the half-made row is taken out, the state returns to
    // Browse and the cursor goes back to where it was. This is not a cancel by the user, so
    // beforeCancel must not run.
    void falhaNoOnNewRecordNaoDeixaLinha() {
        Dataset ds;
        abreItem(ds);
        int cancelamentos = 0;
        ds.beforeCancel = [&](Dataset&) { ++cancelamentos; };
        ds.onNewRecord = [](Dataset&) { throw ErroRegra(QStringLiteral("Sem padrão.")); };
        // Starts from the last row, so the later check for C shows that the old position came back
        // and not merely the first row.
        ds.last();
        QCOMPARE(textoDe([&] { ds.append(); }), QStringLiteral("Sem padrão."));
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(ds.recordCount(), 3);
        QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("C"));
        QCOMPARE(cancelamentos, 0);
    }

    // Editing an empty set does nothing: it does not throw, run beforeEdit or start an insert.
    // Writing to a field after that does fail, so a caller that ignores the state cannot lose a
    // value without notice.
    void editEmConjuntoVazioFicaEmConsulta() {
        executa(db(), QStringLiteral("DELETE FROM ITEM"));
        Dataset ds;
        abreItem(ds);
        int antes = 0;
        ds.beforeEdit = [&](Dataset&) { ++antes; };
        ds.edit();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(antes, 0);
        QVERIFY(!textoDe([&] { ds.field(QStringLiteral("NOME")).setValue(QStringLiteral("x")); }).isEmpty());
    }

    // Each dataset keeps its own copy of the rows. Starting an edit reads the current row again
    // from the table, so the user changes what is stored now and not what was there at opening.
    void editReleALinhaGravada() {
        Dataset velho, outro;
        abreItem(velho);
        abreItem(outro);
        outro.edit();
        outro.field(QStringLiteral("NOME")).setValue(QStringLiteral("Escrito pelo outro"));
        outro.post();

        QCOMPARE(velho.field(QStringLiteral("NOME")).asString(), QStringLiteral("Alfa")); // still stale
        velho.edit();
        QCOMPARE(velho.field(QStringLiteral("NOME")).asString(), QStringLiteral("Escrito pelo outro"));
        velho.field(QStringLiteral("VALOR")).setValue(55.5);
        velho.post();
        // The name written by the other dataset must survive this post; an edit that began from
        // the old copy could have put "Alfa" back.
        QCOMPARE(sql1(QStringLiteral("SELECT NOME FROM ITEM WHERE CODIGO = 'A'")).toString(),
                 QStringLiteral("Escrito pelo outro"));
        QCOMPARE(sql1(QStringLiteral("SELECT VALOR FROM ITEM WHERE CODIGO = 'A'")).toDouble(), 55.5);
    }

    void sairDaLinhaEditadaGrava_data() {
        QTest::addColumn<bool>("altera");
        QTest::newRow("alterada: grava") << true;
        QTest::newRow("sem alteração: cancela") << false;
    }
    // Moving off a row in edit settles it first. A changed row is posted, with beforePost, and an
    // unchanged one is cancelled without it. In both cases the move to B then takes place.
    void sairDaLinhaEditadaGrava() {
        QFETCH(bool, altera);
        Dataset ds;
        abreItem(ds);
        int antes = 0;
        ds.beforePost = [&](Dataset&) { ++antes; };
        ds.edit();
        if (altera) ds.field(QStringLiteral("QTD")).setValue(42);
        ds.next();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("B"));
        QCOMPARE(antes, altera ? 1 : 0);
        // A starts with QTD 1, so 42 shows that the change was posted and 1 that nothing was
        // written.
        QCOMPARE(sql1(QStringLiteral("SELECT QTD FROM ITEM WHERE CODIGO = 'A'")).toInt(), altera ? 42 : 1);
    }

    // A refresh during an edit posts the pending change before it reads the table, or the 21 typed
    // here would be lost. Afterwards the cursor is placed by key, not by row number.
    void refreshGravaEMantemPosicaoPelaChave() {
        Dataset ds;
        abreItem(ds);
        QVERIFY(ds.findKey({QStringLiteral("B")}));
        ds.edit();
        ds.field(QStringLiteral("VALOR")).setValue(21.0);
        // These rows go in behind the dataset's back, and both sort before B.
        executa(db(),
                QStringLiteral("INSERT INTO ITEM (CODIGO, NOME) VALUES ('0', 'Zero'), ('AA', 'Duplo A')"));
        ds.refresh();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        QCOMPARE(ds.recordCount(), 5);
        QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("B"));
        // The order is now 0, A, AA, B, C, so B has moved from row 2 to row 4.
        QCOMPARE(ds.recNo(), 4);
        QCOMPARE(sql1(QStringLiteral("SELECT VALOR FROM ITEM WHERE CODIGO = 'B'")).toDouble(), 21.0);
    }

    // What reaches the table: right-trimmed text, NULL for empty text, zero kept.
    void regrasDeGravacao_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QVariant>("valor");
        // Holds the storage class as SQLite's typeof() names it, since the value alone would not
        // tell NULL from empty text or an integer from text.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QVariant>("gravado");
        QTest::newRow("texto com brancos à direita")
            << "NOME" << QVariant(QStringLiteral("abc   ")) << "text" << QVariant(QStringLiteral("abc"));
        QTest::newRow("brancos à esquerda ficam")
            << "NOME" << QVariant(QStringLiteral("  abc")) << "text" << QVariant(QStringLiteral("  abc"));
        QTest::newRow("texto vazio") << "NOME" << QVariant(QString()) << "null" << QVariant();
        QTest::newRow("só brancos") << "NOME" << QVariant(QStringLiteral("   ")) << "null" << QVariant();
        // Zero is a value and stays zero; only an amount that was never given becomes NULL.
        QTest::newRow("valor zero") << "VALOR" << QVariant(0.0) << "real" << QVariant(0.0);
        QTest::newRow("valor vazio") << "VALOR" << QVariant() << "null" << QVariant();
        QTest::newRow("inteiro zero") << "QTD" << QVariant(0) << "integer" << QVariant(0);
        // Dates are kept as year-month-day text, so they sort in date order as plain strings.
        QTest::newRow("data") << "DATA" << QVariant(QDate(2006, 3, 1)) << "text"
                              << QVariant(QStringLiteral("2006-03-01"));
        QTest::newRow("lógico") << "ATIVO" << QVariant(true) << "integer" << QVariant(1);
        QTest::newRow("lógico falso") << "ATIVO" << QVariant(false) << "integer" << QVariant(0);
    }
    // Writes one value into row A, then checks it in three places: the table, the buffer after the
    // post, and the row as the next edit reads it.
    void regrasDeGravacao() {
        QFETCH(QString, campo);
        QFETCH(QVariant, valor);
        QFETCH(QString, tipo);
        QFETCH(QVariant, gravado);
        Dataset ds;
        abreItem(ds);
        ds.edit();
        ds.field(campo).setValue(valor);
        ds.post();
        // The column name goes in with arg() because a placeholder can only stand for a value.
        const QString sqlTipo = QStringLiteral("SELECT typeof(%1) FROM ITEM WHERE CODIGO = 'A'").arg(campo);
        const QString sqlValor = QStringLiteral("SELECT %1 FROM ITEM WHERE CODIGO = 'A'").arg(campo);
        QCOMPARE(sql1(sqlTipo).toString(), tipo);
        // For a NULL the storage class has already told everything, so the value is compared only
        // when one is expected.
        if (gravado.isValid()) QCOMPARE(sql1(sqlValor).toString(), gravado.toString());
        // The buffer holds what was stored.
        QCOMPARE(ds.field(campo).isNull(), !gravado.isValid());
        // A new edit loads the row from the table, so storedValue() is compared with what was
        // really written. For NULL both sides turn into empty text.
        ds.edit();
        QCOMPARE(ds.field(campo).storedValue().toString(), gravado.toString());
    }

    // The length is checked when the value is set, not when the row is posted, and after the
    // blanks on the right are removed. "123456" has six characters for a limit of five and is
    // refused; "12345" followed by three blanks is accepted as "12345".
    void textoLongoDemaisERecusado() {
        Dataset ds;
        abreItem(ds);
        ds.edit();
        QCOMPARE(textoDe([&] { ds.field(QStringLiteral("CODIGO")).setValue(QStringLiteral("123456")); }),
                 QStringLiteral("O campo CODIGO aceita no máximo 5 caracteres."));
        ds.field(QStringLiteral("CODIGO")).setValue(QStringLiteral("12345   "));
        QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("12345"));
    }

    // One value has two texts: the display text with thousands separators and the edit text
    // without them. Both use the decimal comma, although the formats are written with a point.
    void textosDeValor_data() {
        QTest::addColumn<QVariant>("valor");
        QTest::addColumn<QString>("mostra");
        QTest::addColumn<QString>("edita");
        QTest::addColumn<QString>("formatoEdicao");
        QTest::newRow("milhar") << QVariant(1234.56) << "1.234,56"
                                << "1234,56"
                                << "0.00";
        QTest::newRow("sem formato de edição") << QVariant(1234.56) << "1.234,56"
                                               << "1234,56"
                                               << "";
        QTest::newRow("zero") << QVariant(0.0) << "0,00"
                              << "0,00"
                              << "0.00";
        // With no edit format zero is shown as "0", while the format "0.00" gives "0,00".
        QTest::newRow("zero geral") << QVariant(0.0) << "0,00"
                                    << "0"
                                    << "";
        QTest::newRow("negativo") << QVariant(-1234567.5) << "-1.234.567,50"
                                  << "-1234567,50"
                                  << "0.00";
        // The double nearest to 2.675 lies slightly below it, so plain rounding to two places
        // would give 2,67. The expected 2,68 needs rounding that works on the decimal value.
        QTest::newRow("arredonda metade para cima") << QVariant(2.675) << "2,68"
                                                    << "2,68"
                                                    << "0.00";
        QTest::newRow("vazio") << QVariant() << ""
                               << ""
                               << "0.00";
    }
    void textosDeValor() {
        QFETCH(QVariant, valor);
        QFETCH(QString, mostra);
        QFETCH(QString, edita);
        QFETCH(QString, formatoEdicao);
        Dataset ds;
        abreItem(ds);
        // The reference stays valid through the edit, so formats and values can be set on the same
        // field object.
        Field& f = ds.field(QStringLiteral("VALOR"));
        f.setDisplayFormat(QStringLiteral("#,##0.00")).setEditFormat(formatoEdicao);
        ds.edit();
        f.setValue(valor);
        QCOMPARE(f.displayText(), mostra);
        QCOMPARE(f.editText(), edita);
        QCOMPARE(f.alignment(), Qt::Alignment(Qt::AlignRight));
    }

    // A two-decimal rule must see the digits the user typed, not a rounded value.
    void textoDigitadoChegaAoValidateComoDigitado() {
        Dataset ds;
        abreItem(ds);
        Field& f = ds.field(QStringLiteral("VALOR"));
        f.setDisplayFormat(QStringLiteral("#,##0.00")).setEditFormat(QStringLiteral("0.00"));
        QString visto;
        double valor = 0;
        // Runs while the new value is being set, before it is accepted. Throwing from here refuses
        // the value. Within it asString() gives the text as typed and asFloat() the number parsed
        // from it.
        f.def().onValidate = [&](Field& campo) {
            visto = campo.asString();
            valor = campo.asFloat();
            const QString t = campo.asString();
            const int virgula = int(t.indexOf(QLatin1Char(',')));
            // Counts the characters after the comma. "12,345" has six characters with the comma at
            // 2, so 6 - 2 - 1 = 3 and it is refused; "12,34" gives 2 and passes.
            if (virgula >= 0 && t.size() - virgula - 1 > 2)
                throw ErroRegra(QStringLiteral("O número pode ter no máximo duas casas decimais!"));
        };
        ds.edit();
        QCOMPARE(textoDe([&] { f.setText(QStringLiteral("12,345")); }),
                 QStringLiteral("O número pode ter no máximo duas casas decimais!"));
        QCOMPARE(visto, QStringLiteral("12,345"));
        QCOMPARE(valor, 12.345);
        QCOMPARE(f.asFloat(), 10.0); // the refused value did not stay
        // A refused value must not mark the row as changed, or leaving it would post a row the
        // user never managed to alter.
        QVERIFY(!ds.modified());
        f.setText(QStringLiteral("12,34"));
        QCOMPARE(f.asFloat(), 12.34);
        // Typed as the display shows it, thousands separators included.
        f.setText(QStringLiteral("1.234,56"));
        QCOMPARE(f.asFloat(), 1234.56);
        // The comma is the decimal sign, so a point after it cannot be a thousands separator.
        // Parsing fails before onValidate is asked, since that rule would also refuse this text
        // but with its own message.
        QCOMPARE(textoDe([&] { f.setText(QStringLiteral("1,234.56")); }),
                 QStringLiteral("'1,234.56' não é um valor válido."));
        QCOMPARE(f.asFloat(), 1234.56);
        // Clearing the text sets the field to null and not to zero.
        f.setText(QString());
        QVERIFY(f.isNull());
    }

    void onSetTextEOnGetText() {
        // The reference field of the small table windows: stored AAAAMM, shown MM/AAAA.
        Dataset ds;
        abreItem(ds);
        Field& f = ds.field(QStringLiteral("NOME"));
        f.setEditMask(QStringLiteral("!99/9999;1;_"));
        // Rebuilds the shown text from the stored one: "200611" gives "11" from position 4, then
        // "/", then "2006". An empty value returns empty text, or the lone slash would show.
        // Display and edit text both pass through here.
        f.def().onGetText = [](Field& campo, QString& texto, bool) {
            const QString v = campo.asString();
            texto = v.isEmpty() ? QString() : v.mid(4, 2) + QLatin1Char('/') + v.left(4);
        };
        // Turns "11/2006" into "2006" from position 3 plus "11". It stores with setValue(), which
        // does not call this handler; calling setText() here would come back to it without end.
        f.def().onSetText = [](Field& campo, const QString& texto) {
            campo.setValue(texto.mid(3, 4) + texto.left(2));
        };
        ds.edit();
        f.setText(QStringLiteral("11/2006"));
        QCOMPARE(f.asString(), QStringLiteral("200611"));
        QCOMPARE(f.displayText(), QStringLiteral("11/2006"));
        QCOMPARE(f.editText(), QStringLiteral("11/2006"));
        // In a Qt input mask 0 marks an optional digit and the character after the semicolon fills
        // the blanks. So each 9 becomes 0, the leading "!" and the middle part go, and "_" stays
        // as the blank.
        QCOMPARE(f.inputMask(), QStringLiteral("00/0000;_"));
    }

    // The 0 in the middle part of this mask means that the literals are not stored. The field
    // keeps eleven digits, the display text puts the brackets and hyphen back, and the edit text
    // gives the digits alone.
    void textoComMascaraSemLiterais() {
        Dataset ds;
        abreItem(ds);
        Field& f = ds.field(QStringLiteral("NOME"));
        f.setEditMask(QStringLiteral("!\\(999\\)9999-9999;0; "));
        ds.edit();
        // What the user sees in the editor holds the literals, so fieldText() has to take them out
        // before setText().
        f.setText(f.mask().fieldText(QStringLiteral("(027)3333-4444")));
        QCOMPARE(f.asString(), QStringLiteral("02733334444"));
        QCOMPARE(f.displayText(), QStringLiteral("(027)3333-4444"));
        QCOMPARE(f.editText(), QStringLiteral("02733334444"));
        QCOMPARE(f.inputMask(), QStringLiteral("(000)0000-0000; "));
        // An editor left blank still contains brackets, blanks and a hyphen. It must count as
        // empty and become NULL, not a string of literals.
        f.setText(f.mask().fieldText(f.mask().blankText()));
        QVERIFY(f.isNull());
    }

    // Tables whose key columns may hold NULL: the row is found with IS.
    void chaveComColunaNula() {
        // Both rows have 'x' in A and differ only in B, so a statement that ignored B would touch
        // both.
        executa(db(), QStringLiteral("INSERT INTO NULA VALUES ('x', NULL, 1), ('x', 'y', 2)"));
        Dataset ds;
        ds.setDatabase(db());
        ds.setTableName(QStringLiteral("NULA"));
        // The table has no primary key, so the key comes from the I_AB index.
        QCOMPARE(ds.keyFields(), QStringList({QStringLiteral("A"), QStringLiteral("B")}));
        ds.open();
        QVERIFY(ds.locate(QStringLiteral("A;B"), {QStringLiteral("x"), QVariant()}));
        ds.edit();
        ds.field(QStringLiteral("V")).setValue(10.0);
        ds.post();
        // In SQL "B = NULL" is true for no row, so an update built with "=" would change nothing.
        // The second check shows that the row with 'y' was left alone.
        QCOMPARE(sql1(QStringLiteral("SELECT V FROM NULA WHERE B IS NULL")).toDouble(), 10.0);
        QCOMPARE(sql1(QStringLiteral("SELECT V FROM NULA WHERE B = 'y'")).toDouble(), 2.0);
        // Here a key column itself changes. The update has to look for the row under its old key,
        // 'x' and NULL, because no stored row has 'z' yet.
        ds.edit();
        ds.field(QStringLiteral("A")).setValue(QStringLiteral("z"));
        ds.post();
        QCOMPARE(sql1(QStringLiteral("SELECT A FROM NULA WHERE B IS NULL")).toString(), QStringLiteral("z"));
        QVERIFY(ds.locate(QStringLiteral("A;B"), {QStringLiteral("z"), QVariant()}));
        // The delete must also match the NULL in B, and must use the key as it stands after the
        // post above.
        ds.remove();
        QCOMPARE(contagem(QStringLiteral("NULA")), 1);
    }

    // A duplicate key is told by SQLite's constraint code; a failure that only
    // mentions one in its text is not.
    void chaveDuplicadaViraMensagemDaTabela() {
        Dataset ds;
        abreItem(ds);
        ds.setDuplicateKeyMessage(QStringLiteral("Item já cadastrado."));
        ds.append();
        // B already exists in ITEM, so the INSERT meets the primary key.
        ds.field(QStringLiteral("CODIGO")).setValue(QStringLiteral("B"));
        QCOMPARE(textoDe([&] { ds.post(); }), QStringLiteral("Item já cadastrado."));
        // The row stays in insert, so the user can correct the code and post again.
        QCOMPARE(ds.state(), Dataset::State::Insert);
        // Empty text is stored as NULL, and an empty key column has a message of its own that
        // names the field instead of the duplicate message.
        ds.field(QStringLiteral("CODIGO")).setValue(QString());
        QCOMPARE(textoDe([&] { ds.post(); }), QStringLiteral("O campo CODIGO deve ser preenchido."));
        ds.cancel();

        // The trigger fails with the very words SQLite uses for a duplicate key, but SQLite
        // reports a trigger's RAISE under a different constraint code. Code that searched the text
        // would wrongly answer "Item já cadastrado."
        executa(db(),
                QStringLiteral("CREATE TRIGGER recusa BEFORE UPDATE ON ITEM WHEN NEW.QTD < 0 "
                               "BEGIN SELECT RAISE(ABORT, 'UNIQUE constraint failed: ITEM.CODIGO'); END"));
        ds.edit();
        ds.field(QStringLiteral("QTD")).setValue(-1);
        const QString texto = textoDe([&] { ds.post(); });
        QVERIFY2(texto.contains(QLatin1String("UNIQUE constraint failed")), qPrintable(texto));
        QCOMPARE(ds.state(), Dataset::State::Edit);
    }

    // An empty start and end list means that no range is wanted, and an empty filter text that no
    // filter is. The last column lists the NRLINHA values expected, in key order.
    void faixasEFiltrosLigamValores_data() {
        QTest::addColumn<QVariantList>("inicio");
        QTest::addColumn<QVariantList>("fim");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QVariantList>("valores");
        QTest::addColumn<QStringList>("linhas");
        const QString ie = QStringLiteral("080.000.00-0");
        // Joined into the statement, these quotes would close the literal and make the condition
        // true for every row. Bound as a value it is just text that no row holds, so the result is
        // empty.
        const QString aspas = QStringLiteral("x' OR '1'='1");
        // The range names only two of the three key columns, so all lines of that document are in
        // it.
        QTest::newRow("faixa do documento")
            << QVariantList{ie, "03/2006"} << QVariantList{ie, "03/2006"} << QString() << QVariantList{}
            << QStringList{"1100", "1200", "5100"};
        // Both ends count and compare as text: "1100" and "1200" lie between "1000" and "3999",
        // "5100" does not.
        QTest::newRow("faixa de linhas")
            << QVariantList{ie, "03/2006", "1000"} << QVariantList{ie, "03/2006", "3999"} << QString()
            << QVariantList{} << QStringList{"1100", "1200"};
        QTest::newRow("faixa com aspas")
            << QVariantList{aspas} << QVariantList{aspas} << QString() << QVariantList{} << QStringList{};
        // Range and filter apply together. Of the three lines in the range only 5100 is at or
        // above "5000", and its amount of 7 is greater than 0.
        QTest::newRow("filtro") << QVariantList{ie, "03/2006"} << QVariantList{ie, "03/2006"}
                                << QStringLiteral("NRLINHA >= ? AND VLCONTABIL > ?")
                                << QVariantList{"5000", 0} << QStringList{"5100"};
        QTest::newRow("filtro com aspas") << QVariantList{} << QVariantList{} << QStringLiteral("DTREF = ?")
                                          << QVariantList{aspas} << QStringList{};
        QTest::newRow("filtro de outra referência")
            << QVariantList{} << QVariantList{} << QStringLiteral("DTREF = ?") << QVariantList{"04/2006"}
            << QStringList{"1100"};
    }
    void faixasEFiltrosLigamValores() {
        QFETCH(QVariantList, inicio);
        QFETCH(QVariantList, fim);
        QFETCH(QString, filtro);
        QFETCH(QVariantList, valores);
        QFETCH(QStringList, linhas);
        // The rows are out of key order on purpose, so the expected lists also check the sorting.
        // One has a NULL amount, one another DTREF and one another NRINSCEST, to show what a range
        // or filter leaves out.
        for (const auto& l : {QVariantList{"080.000.00-0", "03/2006", "5100", 7.0},
                              QVariantList{"080.000.00-0", "03/2006", "1100", 0.0},
                              QVariantList{"080.000.00-0", "03/2006", "1200", QVariant()},
                              QVariantList{"080.000.00-0", "04/2006", "1100", 1.0},
                              QVariantList{"081.000.00-0", "03/2006", "1100", 2.0}})
            executa(db(), QStringLiteral("INSERT INTO LINHA VALUES (?, ?, ?, ?)"), l);
        Dataset ds;
        ds.setDatabase(db());
        ds.setTableName(QStringLiteral("LINHA"));
        // Set before open(), the range and the filter already apply to the first reading.
        ds.setRange(inicio, fim);
        ds.setFilter(filtro, valores);
        ds.open();
        QStringList lidas;
        for (ds.first(); !ds.eof(); ds.next())
            lidas << ds.field(QStringLiteral("NRLINHA")).asString();
        QCOMPARE(lidas, linhas);
        QCOMPARE(contagem(QStringLiteral("LINHA")), 5);
        // Changing the range of an open dataset reads again from the first row.
        ds.last();
        ds.cancelRange();
        ds.clearFilter();
        QCOMPARE(ds.recordCount(), 5);
        QCOMPARE(ds.recNo(), 1);
    }

    // modo chooses the call: "findKey" searches by the primary key, "nome" by the I_NOME index,
    // and "locate" by the fields listed in campos, separated by semicolons.
    void findKeyELocate_data() {
        QTest::addColumn<QString>("modo");
        QTest::addColumn<QString>("campos");
        QTest::addColumn<QVariantList>("valores");
        QTest::addColumn<bool>("semCaixa");
        QTest::addColumn<bool>("parcial");
        QTest::addColumn<QString>("achado"); // CODIGO, empty when not found
        QTest::newRow("chave") << "findKey"
                               << "" << QVariantList{"B"} << false << false << "B";
        // "BB" would sort between B and C. findKey accepts only an exact match and does not settle
        // for a neighbour.
        QTest::newRow("chave ausente") << "findKey"
                                       << "" << QVariantList{"BB"} << false << false << "";
        QTest::newRow("índice por nome") << "nome"
                                         << "" << QVariantList{"GAMA"} << false << false << "C";
        QTest::newRow("exato") << "locate"
                               << "NOME" << QVariantList{"Beta"} << false << false << "B";
        QTest::newRow("caixa diferente") << "locate"
                                         << "NOME" << QVariantList{"beta"} << false << false << "";
        QTest::newRow("sem caixa") << "locate"
                                   << "NOME" << QVariantList{"BETA"} << true << false << "B";
        QTest::newRow("parcial") << "locate"
                                 << "NOME" << QVariantList{"Be"} << false << true << "B";
        QTest::newRow("parcial sem caixa") << "locate"
                                           << "NOME" << QVariantList{"GA"} << true << true << "C";
        // A partial match must begin at the start of the text, so "eta" does not find "Beta".
        QTest::newRow("parcial não casa o meio") << "locate"
                                                 << "NOME" << QVariantList{"eta"} << false << true << "";
        QTest::newRow("dois campos") << "locate"
                                     << "NOME;QTD" << QVariantList{"alfa", 1} << true << false << "A";
        // The text "3" finds the integer 3, as the value is compared in the terms of the field.
        QTest::newRow("número como texto") << "locate"
                                           << "QTD" << QVariantList{"3"} << false << false << "C";
        QTest::newRow("data") << "locate"
                              << "DATA" << QVariantList{QDate(2006, 2, 28)} << false << false << "B";
        // A null value finds the row whose date is NULL, which here is C.
        QTest::newRow("vazio") << "locate"
                               << "DATA" << QVariantList{QVariant()} << false << false << "C";
    }
    void findKeyELocate() {
        QFETCH(QString, modo);
        QFETCH(QString, campos);
        QFETCH(QVariantList, valores);
        QFETCH(bool, semCaixa);
        QFETCH(bool, parcial);
        QFETCH(QString, achado);
        Dataset ds;
        ds.setDatabase(db());
        ds.setTableName(QStringLiteral("ITEM"));
        if (modo == QLatin1String("nome")) ds.setIndexName(QStringLiteral("I_NOME"));
        ds.open();
        // Starts on C. A search that finds nothing must leave the cursor in place, so those rows
        // expect C to be current still.
        ds.last();
        bool ok = false;
        if (modo == QLatin1String("locate"))
            ok = ds.locate(campos, valores, {semCaixa, parcial});
        else
            ok = ds.findKey(valores);
        QCOMPARE(ok, !achado.isEmpty());
        QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(),
                 achado.isEmpty() ? QStringLiteral("C") : achado);
    }

    // Shows that findKey takes fewer values than the key has columns and stops at the first row
    // that fits, and that findNearest goes to the next row when there is no exact match.
    void findKeyComChaveParcialEIndiceSemCaixa() {
        for (const auto& l : {QVariantList{"080.000.00-0", "03/2006", "5100", 7.0},
                              QVariantList{"080.000.00-0", "03/2006", "1100", 0.0},
                              QVariantList{"080.000.00-0", "04/2006", "1100", 1.0}})
            executa(db(), QStringLiteral("INSERT INTO LINHA VALUES (?, ?, ?, ?)"), l);
        Dataset ds;
        ds.setDatabase(db());
        ds.setTableName(QStringLiteral("LINHA"));
        ds.open();
        QVERIFY(ds.findKey({QStringLiteral("080.000.00-0"), QStringLiteral("03/2006")}));
        QCOMPARE(ds.field(QStringLiteral("NRLINHA")).asString(), QStringLiteral("1100"));
        QVERIFY(
            ds.findKey({QStringLiteral("080.000.00-0"), QStringLiteral("04/2006"), QStringLiteral("1100")}));
        // In key order the rows are 03/2006 1100, 03/2006 5100 and 04/2006 1100, so the full key
        // leads to the third.
        QCOMPARE(ds.recNo(), 3);
        // There is no line "2000", so the cursor goes to the first row after that place, 5100.
        ds.findNearest({QStringLiteral("080.000.00-0"), QStringLiteral("03/2006"), QStringLiteral("2000")});
        QCOMPARE(ds.field(QStringLiteral("NRLINHA")).asString(), QStringLiteral("5100"));

        // A case-insensitive index orders and finds without case.
        Dataset itens;
        itens.setDatabase(db());
        itens.setTableName(QStringLiteral("ITEM"));
        itens.setIndexName(QStringLiteral("I_NOME"));
        itens.open();
        QStringList nomes;
        for (itens.first(); !itens.eof(); itens.next())
            nomes << itens.field(QStringLiteral("NOME")).asString();
        QCOMPARE(nomes, QStringList({"Alfa", "Beta", "gama"}));
        // A posted row takes its place in index order.
        itens.append();
        itens.field(QStringLiteral("CODIGO")).setValue(QStringLiteral("D"));
        // Without case "BRAVO" comes after "Beta" and before "gama", which is row 3. Compared byte
        // by byte, the capital R would sort before the small e and put it in row 2.
        itens.field(QStringLiteral("NOME")).setValue(QStringLiteral("BRAVO"));
        itens.post();
        QCOMPARE(itens.recNo(), 3);
        QVERIFY(itens.findKey({QStringLiteral("bravo")}));
        QCOMPARE(itens.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("D"));
    }

    void marcadores() {
        Dataset ds;
        abreItem(ds);
        ds.next();
        // Taken on B, then used before and after a refresh and once more after the row is gone.
        const Dataset::Bookmark b = ds.bookmark();
        ds.last();
        QVERIFY(ds.gotoBookmark(b));
        QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("B"));
        // After reading again the key finds the row.
        executa(db(), QStringLiteral("INSERT INTO ITEM (CODIGO) VALUES ('0')"));
        // The new row '0' pushes B from row 2 to row 3, so a bookmark that held only the position
        // would now lead to A.
        ds.refresh();
        ds.first();
        QVERIFY(ds.gotoBookmark(b));
        QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("B"));
        ds.remove();
        // With its row deleted the bookmark reports failure instead of landing on a neighbour.
        QVERIFY(!ds.gotoBookmark(b));
    }

    // The editor's per-municipality sets keep their rows in memory and write back
    // through insert, update and delete statements with named parameters.
    void conjuntoEmMemoriaAplicaComandos() {
        // The rows are never read from a table; each change to the amount is sent to DETMUN by one
        // of three statements from within onSetText. The connection is still needed, because those
        // statements run on it.
        Dataset cds;
        cds.setDatabase(db());
        cds.setMemory();
        cds.addField({QStringLiteral("CDMUNICIP"), ColumnType::Text, 5});
        cds.addField({QStringLiteral("NMMUNICIP"), ColumnType::Text, 50});
        Field& valor = cds.addField({QStringLiteral("VLSERVICOS"), ColumnType::Amount});
        valor.setDisplayFormat(QStringLiteral("#,##0.00")).setEditFormat(QStringLiteral("0.00"));
        // Only the NRINSCEST and DTREF parameters are set by hand below. The municipality and the
        // amount come from the current row, from the field named after the upd_ or rtv_ prefix.
        cds.setStatements(
            QStringLiteral("INSERT INTO DETMUN (NRINSCEST, DTREF, CDMUNICIP, VLSERVICOS) "
                           "VALUES (:upd_NRINSCEST, :upd_DTREF, :upd_CDMUNICIP, :upd_VLSERVICOS)"),
            QStringLiteral("UPDATE DETMUN SET VLSERVICOS = :upd_VLSERVICOS WHERE NRINSCEST = :rtv_NRINSCEST "
                           "AND DTREF = :rtv_DTREF AND CDMUNICIP = :rtv_CDMUNICIP"),
            QStringLiteral("DELETE FROM DETMUN WHERE NRINSCEST = :rtv_NRINSCEST AND DTREF = :rtv_DTREF "
                           "AND CDMUNICIP = :rtv_CDMUNICIP"));
        for (const char* p : {"upd_NRINSCEST", "rtv_NRINSCEST"})
            cds.setParam(QLatin1String(p), QStringLiteral("080.000.00-0"));
        for (const char* p : {"upd_DTREF", "rtv_DTREF"})
            cds.setParam(QLatin1String(p), QStringLiteral("03/2006"));
        int escritas = 0;
        // Stores the parsed value first, because the statements read it from the row. A cleared
        // amount deletes the stored line; any other is inserted, and if the key is already there
        // it is updated instead. With tag at 1 the set is being filled and nothing is written.
        valor.def().onSetText = [&](Field& f, const QString& texto) {
            f.setValue(f.parseText(texto));
            if (f.dataset().tag == 1) return;
            ++escritas;
            int linhas = 0;
            if (f.isNull()) {
                linhas = f.dataset().applyDelete();
            } else {
                try {
                    linhas = f.dataset().applyInsert();
                } catch (const ErroBanco& e) {
                    // Only a duplicate key may lead to the update; another database error here
                    // fails the test.
                    QVERIFY(e.chaveDuplicada());
                    linhas = f.dataset().applyUpdate();
                }
            }
            // A statement that touched no row also counts as a failure, and throwing refuses the
            // text just entered.
            if (linhas <= 0) throw ErroRegra(QStringLiteral("Não foi possível atualizar o valor."));
        };
        cds.createDataSet();
        // Created after createDataSet(), so it counts only the resets of the batch below.
        QSignalSpy resets(&cds, &Dataset::rowsReset);
        {
            // While the guard lives the tag is 1, which silences onSetText. At the end of the
            // block the tag returns to 0 and listeners get a single rowsReset for the whole load.
            Dataset::BatchGuard lote(cds, 1);
            QCOMPARE(cds.tag, 1);
            for (const auto& m : {std::pair{"00001", "Afonso"}, std::pair{"00002", "Barra"}}) {
                cds.append();
                cds.field(QStringLiteral("CDMUNICIP")).setValue(QLatin1String(m.first));
                cds.field(QStringLiteral("NMMUNICIP")).setValue(QLatin1String(m.second));
                // Goes through onSetText like a user's entry, but with the tag at 1 it only sets
                // the amount to null.
                valor.setText(QString());
                cds.post();
            }
        }
        QCOMPARE(cds.tag, 0);
        QCOMPARE(resets.count(), 1);
        QCOMPARE(cds.recordCount(), 2);
        QCOMPARE(escritas, 0);
        QCOMPARE(contagem(QStringLiteral("DETMUN")), 0);
        cds.refresh(); // its rows live only in memory
        QCOMPARE(cds.recordCount(), 2);

        cds.first();
        cds.edit();
        // DETMUN is still empty, so the insert succeeds and the decimal comma becomes 10.5.
        valor.setText(QStringLiteral("10,5"));
        cds.post();
        QCOMPARE(sql1(QStringLiteral("SELECT VLSERVICOS FROM DETMUN WHERE CDMUNICIP = '00001'")).toDouble(),
                 10.5);
        cds.edit();
        valor.setText(QStringLiteral("11")); // the insert meets the key, the update runs
        cds.post();
        QCOMPARE(sql1(QStringLiteral("SELECT VLSERVICOS FROM DETMUN WHERE CDMUNICIP = '00001'")).toDouble(),
                 11.0);
        QCOMPARE(valor.displayText(), QStringLiteral("11,00"));
        cds.edit();
        // Clearing the amount takes the delete path and leaves the table empty again.
        valor.setText(QString());
        cds.post();
        QCOMPARE(contagem(QStringLiteral("DETMUN")), 0);
        // One write for each text entered outside the batch: 10,5, then 11, then the empty text.
        QCOMPARE(escritas, 3);
        cds.next();
        cds.edit();
        // The second municipality never had a stored amount, so the delete touches no row and the
        // handler throws.
        QCOMPARE(textoDe([&] { valor.setText(QString()); }),
                 QStringLiteral("Não foi possível atualizar o valor."));

        cds.cancel();
        // Drops all rows without writing anything, and leaves the set open in Browse and at its
        // end.
        cds.emptyDataSet();
        QCOMPARE(cds.recordCount(), 0);
        QCOMPARE(cds.state(), Dataset::State::Browse);
        QVERIFY(cds.eof());
        // semValor is neither a parameter that was set nor a field of the set. The statement is
        // refused as an internal error, with the name in upper case, instead of running with NULL.
        QCOMPARE(textoDe([&] {
                     cds.applyStatement(QStringLiteral("DELETE FROM DETMUN WHERE CDMUNICIP = :semValor"));
                 }),
                 QStringLiteral("<interno> Parâmetro SEMVALOR sem valor."));
    }

    void campoCalculadoSegueALinhaEOTagSilencia() {
        Dataset ds;
        ds.setDatabase(db());
        ds.setTableName(QStringLiteral("ITEM"));
        // Added after the table's own fields and before opening, so the first row already has its
        // calculated value.
        Field& dobro = ds.addField({QStringLiteral("DOBRO"), ColumnType::Amount, 0, FieldKind::Calculated});
        int calculos = 0;
        ds.onCalcFields = [&](Dataset& d) {
            ++calculos;
            // Returning without setting a value leaves the field null, so a tag other than 0
            // switches the calculation off.
            if (d.tag != 0) return;
            d.field(QStringLiteral("DOBRO")).setValue(d.field(QStringLiteral("VALOR")).asFloat() * 2);
        };
        ds.open();
        QCOMPARE(dobro.asFloat(), 20.0);
        ds.next();
        QCOMPARE(dobro.asFloat(), 40.0);
        ds.edit();
        ds.field(QStringLiteral("VALOR")).setValue(25.0);
        // The change to VALOR runs the calculation again at once, before the post: 25 * 2 = 50.
        QCOMPARE(dobro.asFloat(), 50.0);
        ds.post();
        QCOMPARE(dobro.asFloat(), 50.0);
        // Reads row A while the cursor is on B. Its 20 shows that the value belongs to the row
        // asked for and not to the current one.
        QCOMPARE(ds.valueAt(0, ds.fieldIndex(QStringLiteral("DOBRO"))).toDouble(), 20.0);
        // The field can be written from within onCalcFields, as above, but not from outside.
        QCOMPARE(textoDe([&] { dobro.setValue(1.0); }),
                 QStringLiteral("<interno> O campo DOBRO é calculado e não pode ser alterado."));

        ds.tag = 1;
        ds.next();
        QVERIFY(dobro.isNull());
        ds.prior();
        // Back on B the earlier 50 is not reused; the row is calculated again, and the tag still
        // silences it.
        QVERIFY(dobro.isNull());
        ds.tag = 0;
        ds.next();
        QCOMPARE(dobro.asFloat(), 60.0);
        QVERIFY(calculos > 0);
    }

    void campoDeConsulta() {
        executa(db(), QStringLiteral("INSERT INTO LINHA VALUES ('1', '03/2006', 'B', 5)"));
        // Declared before linhas so that it outlives it, as the lookup field keeps a pointer to
        // this dataset.
        Dataset itens;
        abreItem(itens);
        Dataset linhas;
        linhas.setDatabase(db());
        linhas.setTableName(QStringLiteral("LINHA"));
        FieldDef d{QStringLiteral("NOME_LK"), ColumnType::Text, 30, FieldKind::Lookup};
        // The value of NRLINHA in the current row is looked up among the CODIGO values of itens,
        // and NOME of the row found becomes the field's value.
        d.lookupDataset = &itens;
        d.keyFields = QStringLiteral("NRLINHA");
        d.lookupKeyFields = QStringLiteral("CODIGO");
        d.lookupResultField = QStringLiteral("NOME");
        Field& nome = linhas.addField(d);
        linhas.open();
        QCOMPARE(nome.asString(), QStringLiteral("Beta"));
        QCOMPARE(itens.recNo(), 1); // the lookup does not move the other dataset
        linhas.edit();
        linhas.field(QStringLiteral("NRLINHA")).setValue(QStringLiteral("C"));
        // Changing the key field during the edit changes the lookup at once, without a post.
        QCOMPARE(nome.asString(), QStringLiteral("gama"));
        linhas.field(QStringLiteral("NRLINHA")).setValue(QStringLiteral("Z"));
        // A key that matches no row gives null and does not keep the previous name.
        QVERIFY(nome.isNull());
    }

    void consultaSomenteLeituraComParametros() {
        Dataset q;
        q.setDatabase(db());
        // The statement uses :tipo twice, so one value must serve both places. With '0' the
        // minimum decides, and otherwise the code does.
        q.setSql(QStringLiteral(
            "SELECT CODIGO, VALOR * 2 AS DOBRO FROM ITEM "
            "WHERE (VALOR >= :minimo AND :tipo = '0') OR (:tipo <> '0' AND CODIGO = :cod) ORDER BY CODIGO"));
        q.setParam(QStringLiteral("minimo"), 15);
        q.setParam(QStringLiteral("tipo"), QStringLiteral("0"));
        // Quotes in a bound value stay plain text. With tipo "1" this value is compared with
        // CODIGO and finds no row.
        q.setParam(QStringLiteral("cod"), QStringLiteral("A' OR 'x'='x"));
        q.addField({QStringLiteral("DOBRO"), ColumnType::Amount})
            .setDisplayFormat(QStringLiteral("#,##0.00"));
        q.open();
        // With a minimum of 15, B and C remain, and the first DOBRO is 20 * 2 = 40.
        QCOMPARE(q.recordCount(), 2);
        QCOMPARE(q.field(QStringLiteral("DOBRO")).asFloat(), 40.0);
        QCOMPARE(q.field(QStringLiteral("DOBRO")).displayText(), QStringLiteral("40,00"));
        QCOMPARE(q.field(0).name(), QStringLiteral("DOBRO")); // declared fields keep their place
        QCOMPARE(textoDe([&] { q.edit(); }),
                 QStringLiteral("<interno> O conjunto de dados é somente leitura."));
        // The parameters are changed while the query is closed, and the next open() runs it with
        // the new values.
        q.close();
        q.setParam(QStringLiteral("tipo"), QStringLiteral("1"));
        q.open();
        QCOMPARE(q.recordCount(), 0);
        q.close();
        q.setParam(QStringLiteral("cod"), QStringLiteral("C"));
        q.open();
        QCOMPARE(q.recordCount(), 1);
        // locate works on a read-only query too; only the edit is refused.
        QVERIFY(q.locate(QStringLiteral("CODIGO"), {QStringLiteral("c")}, {true, false}));
        // Another statement: the columns of the old one are gone, the declared field stays.
        q.close();
        q.setSql(QStringLiteral("SELECT 2.5 AS DOBRO, 'x' AS OUTRO"));
        q.open();
        QCOMPARE(q.fieldCount(), 2);
        QVERIFY(!q.findField(QStringLiteral("CODIGO")));
        // The declared field kept its format through the change of statement, so 2.5 appears as
        // "2,50".
        QCOMPARE(q.field(QStringLiteral("DOBRO")).displayText(), QStringLiteral("2,50"));
        QCOMPARE(q.field(QStringLiteral("OUTRO")).asString(), QStringLiteral("x"));
    }

    void eventosEEstados() {
        Dataset ds;
        QStringList eventos;
        // Makes a handler that only notes its name. The name is captured by value because the
        // parameter ends with the call, and the list by reference so that all handlers add to the
        // same one.
        auto registra = [&](const char* nome) {
            return [&eventos, nome](Dataset&) { eventos << QLatin1String(nome); };
        };
        ds.beforeOpen = registra("beforeOpen");
        ds.afterOpen = registra("afterOpen");
        ds.beforeInsert = registra("beforeInsert");
        ds.onNewRecord = [&](Dataset& d) {
            eventos << QStringLiteral("onNewRecord");
            d.field(QStringLiteral("QTD")).setValue(1);
        };
        ds.afterInsert = registra("afterInsert");
        ds.beforePost = registra("beforePost");
        ds.afterPost = registra("afterPost");
        ds.beforeDelete = registra("beforeDelete");
        ds.afterDelete = registra("afterDelete");
        ds.beforeClose = registra("beforeClose");
        ds.afterClose = registra("afterClose");
        // Notes each change of state by number. In the list below 0 is closed, 1 Browse, 2 Edit
        // and 3 Insert.
        ds.stateChanged = [&](Dataset& d) { eventos << QStringLiteral("estado %1").arg(int(d.state())); };
        abreItem(ds);
        ds.insert();
        QVERIFY(!ds.modified()); // defaults of a new row are no change of the user's
        ds.field(QStringLiteral("CODIGO")).setValue(QStringLiteral("AB"));
        ds.post();
        // In key order AB stands between A and B, so the posted row is number 2.
        QCOMPARE(ds.recNo(), 2);
        QCOMPARE(sql1(QStringLiteral("SELECT QTD FROM ITEM WHERE CODIGO = 'AB'")).toInt(), 1);
        ds.remove();
        // These handlers are assigned only now, so the scrolling done by the steps above stays out
        // of the list.
        ds.beforeEdit = registra("beforeEdit");
        ds.afterEdit = registra("afterEdit");
        ds.beforeCancel = registra("beforeCancel");
        ds.afterCancel = registra("afterCancel");
        ds.beforeScroll = registra("beforeScroll");
        ds.afterScroll = registra("afterScroll");
        ds.edit();
        ds.cancel();
        ds.next();
        ds.close();
        // Fixes the order a handler can rely on. The state changes between the before and after
        // events, so onNewRecord already runs in Insert and may set fields, while afterPost
        // already runs in Browse.
        QCOMPARE(eventos,
                 QStringList({"beforeOpen",   "estado 1",    "afterOpen",   "beforeInsert", "estado 3",
                              "onNewRecord",  "afterInsert", "beforePost",  "estado 1",     "afterPost",
                              "beforeDelete", "afterDelete", "beforeEdit",  "estado 2",     "afterEdit",
                              "beforeCancel", "estado 1",    "afterCancel", "beforeScroll", "afterScroll",
                              "beforeClose",  "estado 0",    "afterClose"}));
        QCOMPARE(contagem(QStringLiteral("ITEM")), 3);
    }

    // A refused delete keeps the row and undoes what beforeDelete wrote.
    void exclusaoRecusada() {
        Dataset ds;
        abreItem(ds);
        // Throws after the row has left the table, so keeping it needs the delete and the LOG
        // entry from beforeDelete undone together.
        ds.afterDelete = [](Dataset&) { throw ErroRegra(QStringLiteral("Não.")); };
        ds.beforeDelete = [](Dataset&) { executa(db(), QStringLiteral("INSERT INTO LOG VALUES ('x')")); };
        QCOMPARE(textoDe([&] { ds.remove(); }), QStringLiteral("Não."));
        QCOMPARE(ds.recordCount(), 3);
        QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("A"));
        QCOMPARE(contagem(QStringLiteral("ITEM")), 3);
        QCOMPARE(contagem(QStringLiteral("LOG")), 0);
    }

    // What a QAbstractTableModel on the dataset needs: structural changes announced
    // before and after, row and state changes.
    void sinaisParaOModelo() {
        Dataset ds;
        abreItem(ds);
        // The spies are created after opening, so the signals of the opening are not counted.
        QSignalSpy antesInsere(&ds, &Dataset::rowAboutToBeInserted), insere(&ds, &Dataset::rowInserted);
        QSignalSpy remove(&ds, &Dataset::rowRemoved), move(&ds, &Dataset::rowMoved);
        QSignalSpy linha(&ds, &Dataset::rowChanged), atual(&ds, &Dataset::currentRowChanged);
        QSignalSpy estado(&ds, &Dataset::dataStateChanged);
        int linhasNoAviso = -1;
        // A table model must announce an insert while it still reports the old number of rows, so
        // the count is taken inside the signal: 3, not 4.
        connect(&ds, &Dataset::rowAboutToBeInserted, this, [&] { linhasNoAviso = ds.recordCount(); });
        ds.insert();
        QCOMPARE(linhasNoAviso, 3);
        QCOMPARE(insere.count(), 1);
        // The cursor was on A, so the new row goes in at index 0.
        QCOMPARE(insere.at(0).at(0).toInt(), 0);
        ds.field(QStringLiteral("CODIGO")).setValue(QStringLiteral("Z"));
        QVERIFY(linha.count() >= 1);
        ds.post();
        // The new row sat at index 0, but its key Z sorts last, so posting moves it to index 3.
        // The signal counts from 0 and recNo from 1, hence 4.
        QCOMPARE(move.count(), 1);
        QCOMPARE(move.at(0).at(0).toInt(), 0);
        QCOMPARE(move.at(0).at(1).toInt(), 3);
        QCOMPARE(ds.recNo(), 4);
        ds.insert();
        ds.cancel();
        QCOMPARE(remove.count(), 1);
        // The row was inserted before Z, and cancelling removes it and returns to Z.
        QCOMPARE(ds.field(QStringLiteral("CODIGO")).asString(), QStringLiteral("Z"));
        QVERIFY(atual.count() > 0);
        // Two inserts, one ended by a post and one by a cancel, give four changes: Insert, Browse,
        // Insert, Browse.
        QCOMPARE(estado.count(), 4);
        // From here the dataset moves without telling its listeners. enableControls() makes up for
        // it with one signal for all rows and one for the current row, however many moves were
        // made.
        ds.disableControls();
        const int atuais = int(atual.count());
        ds.first();
        ds.next();
        QCOMPARE(atual.count(), atuais);
        QSignalSpy tudo(&ds, &Dataset::allRowsChanged);
        ds.enableControls();
        QCOMPARE(tudo.count(), 1);
        QCOMPARE(atual.count(), atuais + 1);
        // Reads the text of the fourth row while the cursor stays on the second.
        QCOMPARE(ds.displayTextAt(3, ds.fieldIndex(QStringLiteral("CODIGO"))), QStringLiteral("Z"));
        QCOMPARE(ds.recNo(), 2);

        // A model reads the rows while it is told of a change: the row buffer of an
        // edit that ends with the change is gone by then.
        QStringList lidos;
        // Reads all rows and the current one from inside the signal, as a view would. If the
        // buffer of the ended edit were still in use, the deleted B would appear in the list.
        auto le = [&] {
            for (int r = 0; r < ds.recordCount(); ++r)
                lidos << ds.displayTextAt(r, 0);
            lidos << ds.field(0).asString();
        };
        connect(&ds, &Dataset::rowRemoved, this, le);
        connect(&ds, &Dataset::rowsReset, this, le);
        ds.edit();
        ds.field(QStringLiteral("NOME")).setValue(QStringLiteral("apagada em edição"));
        ds.remove();
        QCOMPARE(ds.state(), Dataset::State::Browse);
        // A, C and Z are the rows left, and the last C is the current row, which took the place of
        // B. A single set of values also shows that only one of the two signals was sent.
        QCOMPARE(lidos, QStringList({"A", "C", "Z", "C"}));
        QCOMPARE(contagem(QStringLiteral("ITEM")), 3);
    }

    // Emptying a memory set that is in edit must end the edit before listeners hear of it. Within
    // rowsReset the count is already 0 and the field reads null, not the 1 from the old row
    // buffer.
    void esvaziarEmEdicao() {
        Dataset cds;
        cds.setMemory();
        cds.addField({QStringLiteral("X"), ColumnType::Integer});
        cds.createDataSet();
        cds.append();
        cds.field(QStringLiteral("X")).setValue(1);
        cds.post();
        cds.edit();
        QStringList estados;
        // Assigned after the edit has started, so the list holds only the return to Browse, and
        // just once.
        cds.stateChanged = [&](Dataset& d) { estados << QString::number(int(d.state())); };
        int lidas = -1;
        connect(&cds, &Dataset::rowsReset, this, [&] {
            lidas = cds.recordCount();
            QVERIFY(cds.field(QStringLiteral("X")).isNull());
        });
        cds.emptyDataSet();
        QCOMPARE(lidas, 0);
        QCOMPARE(estados, QStringList({"1"}));
    }

    // Within a batch the new rows are posted to the table one by one, but listeners are not told
    // of each insert. When the guard ends, the rows are put in key order and one rowsReset is
    // sent.
    void loteOrdenaAsInclusoesNoFim() {
        Dataset ds;
        abreItem(ds);
        QSignalSpy insere(&ds, &Dataset::rowInserted), resets(&ds, &Dataset::rowsReset);
        {
            Dataset::BatchGuard lote(ds, 1);
            // The codes are neither in order nor all after the existing ones, so simply leaving
            // them at the end would give a wrong list.
            for (const char* c : {"Y", "0", "BB"}) {
                ds.append();
                ds.field(QStringLiteral("CODIGO")).setValue(QLatin1String(c));
                ds.post();
            }
        }
        QCOMPARE(insere.count(), 0);
        QCOMPARE(resets.count(), 1);
        QStringList codigos;
        for (ds.first(); !ds.eof(); ds.next())
            codigos << ds.field(QStringLiteral("CODIGO")).asString();
        QCOMPARE(codigos, QStringList({"0", "A", "B", "BB", "C", "Y"}));
        QCOMPARE(contagem(QStringLiteral("ITEM")), 6);
    }

    // Fixes the rules at both ends: the cursor stays on a real row, and bof and eof tell that a
    // move went past the edge.
    void navegacao() {
        Dataset ds;
        abreItem(ds);
        QVERIFY(ds.bof());
        QVERIFY(!ds.eof());
        // From row 1 of 3 only two steps are possible. The result is the number of rows really
        // moved, and the shortfall sets eof.
        QCOMPARE(ds.moveBy(5), 2);
        QVERIFY(ds.eof());
        ds.prior();
        // At eof the cursor was on row 3 and not behind it, so one step back gives row 2.
        QCOMPARE(ds.recNo(), 2);
        ds.setRecNo(1);
        ds.prior();
        QVERIFY(ds.bof());
        QCOMPARE(ds.recNo(), 1);
        int rolagens = 0;
        ds.afterScroll = [&](Dataset&) { ++rolagens; };
        ds.last();
        ds.next();
        QVERIFY(ds.eof());
        // last() moves from row 1 to row 3 and counts once. The next() after it only sets eof; the
        // row stays the same, so afterScroll does not run.
        QCOMPARE(rolagens, 1);
    }
};

// No test needs a window, so the program runs without a GUI application. The .moc include below is
// needed because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDataset)
#include "test_dataset.moc"
