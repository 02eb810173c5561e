/*
 * Feeds complete load files, built in memory, through the import and checks the log and the rows
 * left in SITDIA, SITDIA2 and INFESP. A case fills a DocumentoCarga, adds it to an ArquivoCarga
 * after the header and hands the file to importa; small readers then bring the stored rows back as
 * maps. Log entries carry the number of a line in the file, header included, so adding or moving a
 * record changes the expected numbers. Database and special handlers are shared by the methods of
 * the class: init prepares them before each case and cleanup restores them.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "CargaTeste.h"
#include "ReferenciaTeste.h"
#include "UDMImport.h"
#include "UImportacao.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

#include <memory>

namespace {
const QString Inscricao = QStringLiteral("081.234.56-7");
// The month is written here as "03/2010", but init seeds its VRTE under "201003"; the two forms
// must name the same month.
const QString Ref = QStringLiteral("03/2010");

// What a case needs after the import object is gone: its log and the two flags about references
// outside the accepted period.
struct Execucao {
    QStringList log;
    bool anterior = false;
    bool posterior = false;
};

// Tables are opened before Executa and closed after it. No exception is caught, so an error that
// escapes the import fails the case.
Execucao importa(const ArquivoCarga& arquivo) {
    Execucao r;
    QByteArray dados = arquivo.conteudo(true);
    // The buffer keeps a pointer to dados, which therefore has to stay alive until the import
    // ends.
    QBuffer buffer(&dados);
    buffer.open(QIODevice::ReadOnly);
    TDMImport dm;
    dm.AbreTabelas();
    TImportacao imp(buffer, dm, [&](const QString& s) { r.log << s; });
    imp.Executa();
    dm.FechaTabelas();
    // The flags are set while the file is read, so they are copied after Executa.
    r.anterior = imp.AnteriorA2006;
    r.posterior = imp.PosteriorA2019;
    return r;
}

// A document with its key and kind but no amounts, texts or lines; the cases add just what they
// test.
DocumentoCarga documento(const QString& tipo = QStringLiteral("0"), const QString& referencia = Ref) {
    DocumentoCarga d;
    d.inscricao = Inscricao;
    d.referencia = referencia;
    d.tipo = tipo;
    return d;
}

// The SITDIA row as a map of its filled columns.
QVariantMap cabecalho(const QString& inscricao = Inscricao, const QString& referencia = Ref) {
    // Both key columns are bound, so a case with several documents can pick one of them.
    QSqlQuery q = executa(QStringLiteral("SELECT * FROM SITDIA WHERE CDINSCEST = ? AND DTREF = ?"),
                          {inscricao, referencia});
    QVariantMap r;
    // An empty map means that no document is stored, which the cases test with isEmpty.
    if (!q.next()) return r;
    const QSqlRecord rec = q.record();
    // NULL columns are left out, so contains tells whether a column was filled. Checks on cleared
    // fields depend on that.
    for (int i = 0; i < rec.count(); ++i)
        if (!q.value(i).isNull()) r.insert(rec.fieldName(i), q.value(i));
    return r;
}

// Unlike cabecalho, this keeps NULL columns in the map. It is empty when the reference has no
// INFESP row, so isEmpty also proves that the flags were not written.
QVariantMap infesp(const QString& referencia = Ref) {
    QSqlQuery q = executa(QStringLiteral("SELECT * FROM INFESP WHERE NRINSCEST = ? AND DTREF = ?"),
                          {Inscricao, referencia});
    QVariantMap r;
    if (!q.next()) return r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.insert(rec.fieldName(i), q.value(i));
    return r;
}

// Amounts compared as the cents they are.
QVariantMap emCentavos(QVariantMap m) {
    // Rounding to whole cents removes binary noise: 101.01 + 1111.11 becomes 121212 however the
    // sum is held. Only keys that begin with "VL" change, and the map is a copy, so the caller's
    // values stay as they were.
    for (auto it = m.begin(); it != m.end(); ++it)
        if (it.key().startsWith(QLatin1String("VL"))) it.value() = qRound64(it.value().toDouble() * 100);
    return m;
}

// Kept apart from CamposC because the kind of document decides which of these are stored, while
// the others are read for kind 3 as well. preencheTudo also follows this order when it gives out
// values.
const QStringList CamposA = {"VLDEBPER",   "VLDEBOUT",   "VLESTCRED",  "VLOUTROS04", "VLCREDPER",
                             "VLCREDOUT",  "VLESTDEB",   "VLDEDUC",    "VLOUTROS10", "VLSALDCRED",
                             "VLICMSREC",  "VLMESSEG",   "VLICMSDIF",  "VLICMSSUB",  "VLICMSFUND",
                             "VLOUTROS19", "VLOUTROS20", "VLOUTROS21", "VLOUTROS22", "VLOUTROS23"};
const QStringList TextosA = {"DSOUTROS04", "DSOUTROS10", "DSOUTROS21", "DSOUTROS22", "DSOUTROS23"};
const QStringList CamposC = {"VLAGUA",     "VLENERG",    "VLTELEF",    "VLALUG",     "VLRETIRADA",
                             "VLTRIBFED",  "VLCONTPREV", "VLTRIBMUN",  "VLBRUFOLHA", "VLOUTROS34",
                             "VLOUTROS35", "VLOUTROS36", "VLOUTROS37", "VLOUTROS38", "VLOUTROS39"};

// Every field of quadros A to C filled with a value of its own.
void preencheTudo(DocumentoCarga& d) {
    // Amounts rise by 1111.11 from 101.01, so VLDEBPER gets 101.01, VLDEBOUT 1212.12 and the last,
    // VLOUTROS39, 37878.75. With no two alike, an amount read into the wrong column is noticed.
    double v = 101.01;
    for (const QString& c : CamposA + CamposC) {
        d.valores.insert(c, v);
        v += 1111.11;
    }
    // Each text ends its first part with the column's number, as in "Descrição 04 çã", which
    // exposes swapped texts; the accents exercise the file's encoding.
    for (const QString& t : TextosA + QStringList{"DSOUTROS34", "DSOUTROS35"})
        d.textos.insert(t, QStringLiteral("Descrição ") + t.right(2) + QStringLiteral(" çã"));
    // Slot k goes to the columns numbered 40 + k. The codes run from 1000 to 1007, the dates from
    // 10 to 17 April and the amounts from 10.5 to 84.
    for (int k = 0; k < 8; ++k) {
        d.vencimentos[k].codigo = QString::number(1000 + k);
        d.vencimentos[k].data = QDate(2010, 4, 10 + k);
        d.vencimentos[k].valor = 10.5 * (k + 1);
    }
}
} // namespace

// Covers what a normal-regime document stores, how its records may fail, and when it is refused
// whole. Each case starts from one registered taxpayer without documents; whatever else it needs,
// such as another month's VRTE, it seeds itself.
class TestImportacaoRegimeNormal : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;
    // The summary codes of the 2004 layout. An import leaves one SITDIA2 row for each of them, so
    // this size is the expected number of rows for a stored document.
    QStringList m_linhasEra;
    QHash<QChar, TTratadorCarga> m_especiais; // the program's own, restored after each case

    int documentos() const { return m_amb->conta(QStringLiteral("SITDIA")); }
    // Counts the lines of all documents together, so comparing it with the size of the era's list
    // suits cases that store a single document.
    int linhas() const { return m_amb->conta(QStringLiteral("SITDIA2")); }

private slots:
    // Runs before each case and each data row, so a row may change or add reference data freely.
    void init() {
        m_amb = std::make_unique<AmbienteTeste>();
        contribuinteCarga(m_amb->db(), Inscricao, 0);
        insereGruposCFOP2004(m_amb->db());
        m_linhasEra = LinhasResumoOperacoes2004();
        // Just the month of Ref gets a VRTE. recusaDaConversaoOuDaEstimativaMantemODocumento
        // relies on 04/2010 having none.
        vrteCarga(m_amb->db(), QStringLiteral("201003"), 2.0);
        m_especiais = TratadoresEspeciais();
    }
    // Handlers are restored here and not at the end of a case, because a failed check leaves the
    // case early.
    void cleanup() {
        TratadoresEspeciais() = m_especiais;
        m_amb.reset();
    }

    // A filled kind 0 document must store every field that was given and no other column of
    // SITDIA.
    void tipo0GuardaCadaCampo() {
        DocumentoCarga d = documento(QStringLiteral("0"));
        // The digit is stored one lower: "2" gives the STTIPO 1 expected below.
        d.apresentacao = QStringLiteral("2");
        preencheTudo(d);
        // Replaces what preencheTudo put in slot 1, to show that a code of zeros and a missing
        // date become NULL without taking the amount along.
        d.vencimentos[1] = {QStringLiteral("0000"), QDate(), 77.7}; // empty code and date, amount kept
        d.linhas << DocumentoCarga::Linha{QStringLiteral("5100"), {1000, 800, 144, 50, 6}}
                 << DocumentoCarga::Linha{QStringLiteral("1100"), {10.01, 0, 0, 0, 0.99}};
        ArquivoCarga a;
        a.cabecalho().documento(d);
        QCOMPARE(importa(a).log, QStringList());

        // The expected row starts from the key and the two numbers that are not in the field
        // lists; the loops add the rest from the document itself.
        QVariantMap esperado{{"CDINSCEST", Inscricao}, {"DTREF", Ref}, {"DIATIPO", 0}, {"STTIPO", 1}};
        for (const QString& c : CamposA + CamposC)
            esperado.insert(c, d.valores.value(c));
        for (const QString& t : TextosA + QStringList{"DSOUTROS34", "DSOUTROS35"})
            esperado.insert(t, d.textos.value(t));
        for (int k = 0; k < 8; ++k) {
            const QString n = QString::number(40 + k);
            // Slot 1 adds no code or date to the expectation, so CDVENC41 and DTVENC41 must be
            // absent; its 77.7 is still expected in VLVENC41.
            if (k != 1) {
                esperado.insert(QStringLiteral("CDVENC") + n, d.vencimentos[k].codigo);
                esperado.insert(QStringLiteral("DTVENC") + n, d.vencimentos[k].data.toString(Qt::ISODate));
            }
            esperado.insert(QStringLiteral("VLVENC") + n, d.vencimentos[k].valor);
        }
        const QVariantMap lido = cabecalho();
        // Comparing the key lists catches a column stored without need as well as a missing one,
        // which the loop over the expected keys would not do.
        QCOMPARE(emCentavos(lido).keys(), emCentavos(esperado).keys());
        for (const QString& k : esperado.keys())
            QCOMPARE(emCentavos(lido).value(k).toString(), emCentavos(esperado).value(k).toString());

        // The lines read, and an empty line for every other code of the era.
        QCOMPARE(linhas(), int(m_linhasEra.size()));
        // The five amounts of a line go, in order, to VLCONTABIL, VLBASE, VLIMPOSTO, VLISENTOS and
        // VLOUTROS.
        QSqlQuery q =
            executa(QStringLiteral("SELECT VLCONTABIL, VLBASE, VLIMPOSTO, VLISENTOS, VLOUTROS FROM SITDIA2 "
                                   "WHERE NRLINHA = '5100'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDouble(), 1000.0);
        QCOMPARE(q.value(2).toDouble(), 144.0);
        QCOMPARE(q.value(4).toDouble(), 6.0);
        // Codes that the file did not bring have NULL amounts, not zeros; the two subtracted are
        // 5100 and 1100.
        QCOMPARE(m_amb->conta(QStringLiteral("SITDIA2"), QStringLiteral("VLCONTABIL IS NULL")),
                 m_linhasEra.size() - 2);

        // Every flag "N"; the option of regime follows the header's empty IC_CAMPO49.
        const QVariantMap f = infesp();
        for (const char* flag :
             {"STMUDAMUNI", "STVLADICIO", "STGIICMS", "STMOVCACRU", "STESTOQUE", "STCREDACUM", "STMRESC"})
            QCOMPARE(f.value(QString::fromLatin1(flag)).toString(), QStringLiteral("N"));
        QVERIFY(f.value(QStringLiteral("STOPCREGAP")).isNull());
    }

    void tipo3GuardaSoOsSeusItens() {
        // All fields are filled in the file, so a column that stays empty was left out because of
        // the kind and not for lack of a value.
        DocumentoCarga d = documento(QStringLiteral("3"));
        preencheTudo(d);
        ArquivoCarga a;
        a.cabecalho().documento(d);
        QCOMPARE(importa(a).log, QStringList());
        const QVariantMap lido = cabecalho();
        QCOMPARE(lido.value(QStringLiteral("DIATIPO")).toInt(), 3);
        // The part of quadro A that a kind 3 document keeps; the remaining amounts and texts of
        // CamposA and TextosA must stay NULL.
        const QStringList tipo3 = {"DSOUTROS10", "VLOUTROS10", "VLICMSDIF",  "VLICMSSUB",  "DSOUTROS21",
                                   "VLOUTROS21", "DSOUTROS22", "VLOUTROS22", "DSOUTROS23", "VLOUTROS23"};
        // Equality of the two answers checks both ways: a listed column has to be there and an
        // unlisted one must not.
        for (const QString& c : CamposA + TextosA)
            QVERIFY2(lido.contains(c) == tipo3.contains(c), qPrintable(c));
        // Quadro C and the slots are read whatever the kind.
        QCOMPARE(lido.value(QStringLiteral("VLAGUA")).toDouble(), d.valores.value(QStringLiteral("VLAGUA")));
        // The last slot, k = 7, which preencheTudo gave the code 1007.
        QCOMPARE(lido.value(QStringLiteral("CDVENC47")).toString(), QStringLiteral("1007"));
    }

    void microempresaGanhaAEstimativa_data() {
        // A row gives the kind as written in the file, the DIATIPO it becomes, and the STOPCREGAP
        // that results.
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("diatipo");
        QTest::addColumn<QString>("opcao"); // "-" for empty
        // Written by a program that trims trailing blanks: the blank kind, last of the
        // "2", is then missing and the record 387 columns long.
        QTest::addColumn<bool>("semBrancosNoFim");
        QTest::newRow("1") << QStringLiteral("1") << 1 << QStringLiteral("-") << false;
        QTest::newRow("2") << QStringLiteral("2") << 2 << QStringLiteral("-") << false;
        // A blank kind is stored as 1, like the "1" itself, but here the option of regime becomes
        // "N" instead of staying empty.
        QTest::newRow("em branco") << QStringLiteral(" ") << 1 << QStringLiteral("N") << false;
        QTest::newRow("em branco, sem brancos no fim")
            << QStringLiteral(" ") << 1 << QStringLiteral("N") << true;
        // A digit that is no known kind is also taken as 1.
        QTest::newRow("7") << QStringLiteral("7") << 1 << QStringLiteral("-") << false;
    }
    // Shows how the import rewrites such a document: the estimate replaces most of quadro A, the
    // first payment slot is filled again, and the summary lines lose the amounts that do not
    // apply.
    void microempresaGanhaAEstimativa() {
        QFETCH(QString, tipo);
        QFETCH(int, diatipo);
        QFETCH(QString, opcao);
        QFETCH(bool, semBrancosNoFim);
        // Regime Estimativa is kept up to 06/2007.
        const QString ref = QStringLiteral("06/2007");
        // The estimate needs the VRTE of its own month, and init seeds another one.
        vrteCarga(m_amb->db(), QStringLiteral("200706"), 2.0);
        // 5 % of the exits' base, for both activity codes.
        for (int atv : {0, 1})
            insereLinhaTeste(m_amb->db(), QStringLiteral("ESTIMMEE"),
                             {{"ID", atv + 1},
                              {"codatv", atv},
                              {"dtinicial", "2004-01-01"},
                              {"vlinicial", 0},
                              {"perc", 1},
                              {"valor", 0.05}});
        DocumentoCarga d = documento(tipo, ref);
        preencheTudo(d);
        // A plain figure in place of the generated one, as it is subtracted from the estimate
        // further down.
        d.valores[QStringLiteral("VLOUTROS10")] = 120.40;
        d.linhas << DocumentoCarga::Linha{QStringLiteral("5100"), {9000, 6000, 1080, 30, 20}}
                 << DocumentoCarga::Linha{QStringLiteral("6900"), {4000, 4000.10, 1, 2, 3}}
                 << DocumentoCarga::Linha{QStringLiteral("1100"), {500, 400, 72, 8, 9}};
        ArquivoCarga a;
        a.cabecalho().documento(d);
        if (semBrancosNoFim) {
            a.semBrancosNoFim();
            QCOMPARE(a.conteudo().split('\n').at(1).size(), 387);
        }
        QCOMPARE(importa(a).log, QStringList());

        const QVariantMap c = cabecalho(Inscricao, ref);
        QCOMPARE(c.value(QStringLiteral("DIATIPO")).toInt(), diatipo);
        // The exact product is 500.005, so the expected value also fixes the rounding to cents,
        // upwards.
        const double estimativa = 500.01; // 5 % of 10000,10
        QCOMPARE(c.value(QStringLiteral("DSOUTROS04")).toString(),
                 QStringLiteral("ICMS Estim. Microempresa"));
        QCOMPARE(c.value(QStringLiteral("VLOUTROS04")).toDouble(), estimativa);
        // The estimate less VLOUTROS10: 500.01 - 120.40 = 379.61.
        QCOMPARE(c.value(QStringLiteral("VLICMSREC")).toDouble(), 379.61);
        QCOMPARE(c.value(QStringLiteral("VLVENC40")).toDouble(), 379.61);
        // Slot 0 arrived with code 1000, a date and 10.5; it leaves with the estimate's own code
        // and amount, and without a date.
        QCOMPARE(c.value(QStringLiteral("CDVENC40")).toString(), QStringLiteral("1333"));
        QVERIFY(!c.contains(QStringLiteral("DTVENC40")));
        // preencheTudo gave all of these an amount, so their absence shows that the import cleared
        // them.
        for (const char* vazio :
             {"VLDEBPER", "VLDEBOUT", "VLESTCRED", "VLCREDPER", "VLCREDOUT", "VLESTDEB", "VLDEDUC",
              "VLSALDCRED", "VLMESSEG", "VLICMSFUND", "VLOUTROS19", "VLOUTROS20"})
            QVERIFY2(!c.contains(QString::fromLatin1(vazio)), vazio);
        QCOMPARE(c.value(QStringLiteral("VLOUTROS10")).toDouble(), 120.40);
        // Slot 1 keeps the code it came with; the estimate takes over the first slot alone.
        QCOMPARE(c.value(QStringLiteral("CDVENC41")).toString(), QStringLiteral("1001"));

        // Entry values cleaned; exits keep their base, and "other operations" its VLOUTROS.
        auto linha = [&](const char* nr) {
            QSqlQuery q = executa(
                QStringLiteral("SELECT VLCONTABIL, VLBASE, VLIMPOSTO, VLISENTOS, VLOUTROS FROM SITDIA2 "
                               "WHERE NRLINHA = ?"),
                {QString::fromLatin1(nr)});
            q.next();
            QStringList r;
            // NULL becomes "-" so that it cannot pass for a zero. QString::number gives six
            // significant digits by default, enough for 4000.1 but not for an amount such as
            // 12345.67.
            for (int i = 0; i < 5; ++i)
                r << (q.value(i).isNull() ? QStringLiteral("-") : QString::number(q.value(i).toDouble()));
            return r;
        };
        // The entry keeps VLCONTABIL alone: its base of 400 and the amounts after it are gone.
        QCOMPARE(linha("1100"), (QStringList{"500", "-", "-", "-", "-"}));
        QCOMPARE(linha("5100"), (QStringList{"9000", "6000", "-", "-", "-"}));
        QCOMPARE(linha("6900"), (QStringList{"4000", "4000.1", "-", "-", "3"}));
        // NULL is turned into "-", the mark the data rows use for an empty option.
        const QVariant stopcregap = infesp(ref).value(QStringLiteral("STOPCREGAP"));
        QCOMPARE(stopcregap.isNull() ? QStringLiteral("-") : stopcregap.toString(), opcao);
    }

    void apresentacao_data() {
        // The two ends of the range used here: STTIPO is the digit less one, so "1" gives 0 and
        // "4" gives 3.
        QTest::addColumn<QString>("digito");
        QTest::addColumn<int>("sttipo");
        QTest::newRow("1") << QStringLiteral("1") << 0;
        QTest::newRow("4") << QStringLiteral("4") << 3;
    }
    void apresentacao() {
        QFETCH(QString, digito);
        QFETCH(int, sttipo);
        DocumentoCarga d = documento();
        d.apresentacao = digito;
        ArquivoCarga a;
        a.cabecalho().documento(d);
        QCOMPARE(importa(a).log, QStringList());
        QCOMPARE(cabecalho().value(QStringLiteral("STTIPO")).toInt(), sttipo);
    }

    void textosDosItens36a39NaoSaoLidos() {
        // Texts are set for the first and last of the four items, and the import must leave all
        // four columns NULL without logging anything.
        DocumentoCarga d = documento();
        d.textos.insert(QStringLiteral("DSOUTROS36"), QStringLiteral("não lido"));
        d.textos.insert(QStringLiteral("DSOUTROS39"), QStringLiteral("também não"));
        ArquivoCarga a;
        a.cabecalho().documento(d);
        QCOMPARE(importa(a).log, QStringList());
        const QVariantMap c = cabecalho();
        // Without a stored document the loop below would pass for the wrong reason.
        QVERIFY(!c.isEmpty());
        for (const char* t : {"DSOUTROS36", "DSOUTROS37", "DSOUTROS38", "DSOUTROS39"})
            QVERIFY2(!c.contains(QString::fromLatin1(t)), t);
    }

    void subRegistros_data() {
        // A "2" must be followed at once by its "3" and "4". The rows break that sequence in
        // different places and say what is logged and whether a producer note after it still gets
        // in.
        QTest::addColumn<QStringList>("depois"); // lines after the "2" (empty: end of file)
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("notas");
        NotaProdutorCarga n;
        n.inscricao = QStringLiteral("0012345-67");
        n.referencia = Ref;
        n.emissao = QStringLiteral("15/03/2010");
        ArquivoCarga so;
        so.produtor(n);
        // Takes the text of a single note line from a file of its own and drops the line break at
        // the end, because linha takes a line without one.
        const QString nota = QString::fromLatin1(so.conteudo()).chopped(1);
        const DocumentoCarga d = documento();
        QTest::newRow("2 no fim") << QStringList()
                                  << QStringList{"2: Registro Incompleto. DIA-ICMS Cancelada."} << 0;
        QTest::newRow("3 no fim") << QStringList{d.registro3().linha()}
                                  << QStringList{"3: Registro Incompleto. DIA-ICMS Cancelada."} << 0;
        QTest::newRow("vazia depois do 2")
            << QStringList{QString(), d.registro3().linha(), nota}
            << QStringList{"3: Linha Vazia. DIA-ICMS Cancelada.", "4 Linha Ignorada"} << 1;
        QTest::newRow("vazia depois do 3")
            << QStringList{d.registro3().linha(), QString(), d.registro4().linha(), nota}
            << QStringList{"4: Linha Vazia. DIA-ICMS Cancelada.", "5 Linha Ignorada"} << 1;
        QTest::newRow("5 depois do 2")
            << QStringList{DocumentoCarga::registro5({QStringLiteral("5100"), {}}).linha(), nota}
            << QStringList{"3: Registro Incompleto. DIA-ICMS Cancelada.", "3 Linha Ignorada"} << 1;
        // The note that interrupts the document is not lost: it cancels the document and is then
        // imported itself, so no ignored line is logged.
        QTest::newRow("nota depois do 3") << QStringList{d.registro3().linha(), nota}
                                          << QStringList{"4: Registro Incompleto. DIA-ICMS Cancelada."} << 1;
    }
    void subRegistros() {
        QFETCH(QStringList, depois);
        QFETCH(QStringList, log);
        QFETCH(int, notas);
        // The producer and the state are needed by the note that some rows place after the broken
        // document.
        contribuinteCarga(m_amb->db(), QStringLiteral("0012345-67"));
        localCarga(m_amb->db(), QStringLiteral("ES"));
        ArquivoCarga a;
        a.cabecalho().linha(documento().registro2());
        for (const QString& l : depois)
            a.linha(l);
        QCOMPARE(importa(a).log, log);
        // The header was already begun when the sequence broke, so this checks that it was
        // discarded and that no summary lines were created for it.
        QCOMPARE(documentos(), 0);
        QCOMPARE(linhas(), 0);
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL")), notas);
        // The flags written before the header was discarded stay, all "N".
        const QVariantMap f = infesp();
        QCOMPARE(f.value(QStringLiteral("STMUDAMUNI")).toString(), QStringLiteral("N"));
        QCOMPARE(f.value(QStringLiteral("STMRESC")).toString(), QStringLiteral("N"));
    }

    void conversaoQueFalhaDescartaOCabecalho_data() {
        QTest::addColumn<int>("registro"); // 2, 3 or 4
        QTest::addColumn<int>("coluna");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        // The amount has a comma, which is not accepted as the decimal mark; the message quotes
        // the text as read.
        QTest::newRow("valor do 3") << 3 << 2 << QStringLiteral("00000012,34")
                                    << QStringLiteral("3 '00000012,34' não é um número válido.");
        // An amount must have digits: eleven blanks are refused and not taken as zero.
        QTest::newRow("valor do 2") << 2 << 166 << QStringLiteral("           ")
                                    << QStringLiteral("2 '           ' não é um número válido.");
        // Day 31 of February has the right shape but does not exist. The message shows the date
        // with the slashes that the import adds to the eight digits.
        QTest::newRow("data do 4") << 4 << 6 << QStringLiteral("31022010")
                                   << QStringLiteral("4 '31/02/2010' não é uma data válida.");
        QTest::newRow("apresentação")
            << 2 << 17 << QStringLiteral("x") << QStringLiteral("2 'x' não é um número válido.");
    }
    void conversaoQueFalhaDescartaOCabecalho() {
        QFETCH(int, registro);
        QFETCH(int, coluna);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        DocumentoCarga d = documento();
        d.linhas << DocumentoCarga::Linha{QStringLiteral("5100"), {1, 2, 3, 4, 5}};
        // The records are built apart so that poe can overwrite one field of one of them and leave
        // the others correct.
        RegistroCarga r2 = d.registro2(), r3 = d.registro3(), r4 = d.registro4();
        (registro == 2 ? r2 : registro == 3 ? r3 : r4).poe(coluna, texto);
        ArquivoCarga a;
        a.cabecalho().linha(r2).linha(r3).linha(r4).linha(DocumentoCarga::registro5(d.linhas.first()));
        QStringList esperado{mensagem};
        for (int n = registro + 1; n <= 5; ++n)
            esperado << QString::number(n) + QStringLiteral(" Linha Ignorada");
        QCOMPARE(importa(a).log, esperado);
        QCOMPARE(documentos(), 0);
        // The flags are written before the fields are converted, so they remain although the
        // document is gone.
        QCOMPARE(infesp().value(QStringLiteral("STESTOQUE")).toString(), QStringLiteral("N"));
    }

    void linhasRepetidasEInvalidas() {
        DocumentoCarga d = documento();
        d.linhas << DocumentoCarga::Linha{QStringLiteral("5100"), {1, 0, 0, 0, 0}}
                 << DocumentoCarga::Linha{QStringLiteral("5100"), {2, 0, 0, 0, 0}}
                 << DocumentoCarga::Linha{QStringLiteral("5101"), {3, 0, 0, 0, 0}}
                 << DocumentoCarga::Linha{QStringLiteral("51X0"), {4, 0, 0, 0, 0}};
        ArquivoCarga a;
        a.cabecalho().documento(d).vazia().linha(
            DocumentoCarga::registro5({QStringLiteral("6100"), {5, 0, 0, 0, 0}}));
        QCOMPARE(importa(a).log, (QStringList{"6: Código de Resumo de Operações Repetidos",
                                              "7: Código de Resumo de Operações Inválido",
                                              "8 '51X0' não é um número válido.", "9: Linha Vazia"}));
        // The first of two equal codes wins: the value is 1, not 2 or 3.
        QCOMPARE(
            valorUnico(QStringLiteral("SELECT VLCONTABIL FROM SITDIA2 WHERE NRLINHA = '5100'")).toDouble(),
            1.0);
        QCOMPARE(
            valorUnico(QStringLiteral("SELECT VLCONTABIL FROM SITDIA2 WHERE NRLINHA = '6100'")).toDouble(),
            5.0);
        // Refused lines add no rows, and 5100 and 6100 take the place of their empty lines, so the
        // total stays that of the era.
        QCOMPARE(linhas(), int(m_linhasEra.size()));
    }

    void semLinhasFicaComAsLinhasVaziasDaEra() {
        ArquivoCarga a;
        a.cabecalho().documento(documento());
        QCOMPARE(importa(a).log, QStringList());
        QCOMPARE(documentos(), 1);
        QCOMPARE(linhas(), int(m_linhasEra.size()));
        // The rows exist for all codes, but without amounts.
        QCOMPARE(m_amb->conta(QStringLiteral("SITDIA2"), QStringLiteral("VLCONTABIL IS NOT NULL")), 0);
    }

    void documentoExistenteNaoMuda_data() {
        // A previous document counts whether it is in SITDIA or in DIASIMPL; the flag chooses
        // where the case puts it.
        QTest::addColumn<bool>("ds");
        QTest::newRow("SITDIA") << false;
        QTest::newRow("DIASIMPL") << true;
    }
    void documentoExistenteNaoMuda() {
        QFETCH(bool, ds);
        if (ds)
            insereLinhaTeste(m_amb->db(), QStringLiteral("DIASIMPL"),
                             {{"NRINSCEST", Inscricao}, {"DTREF", "201003"}});
        else
            m_amb->adicionaDocumento(Inscricao, Ref, 0, 0, {{"VLDEBPER", 5.0}});
        DocumentoCarga d = documento();
        preencheTudo(d);
        d.linhas << DocumentoCarga::Linha{QStringLiteral("5100"), {1, 2, 3, 4, 5}};
        ArquivoCarga a;
        a.cabecalho().documento(d);
        // The refusal itself names taxpayer and month but no line; the records that follow the "2"
        // are then ignored one by one.
        QCOMPARE(importa(a).log,
                 (QStringList{"O contribuinte 081.234.56-7 já possui documento na referencia 03/2010",
                              "3 Linha Ignorada", "4 Linha Ignorada", "5 Linha Ignorada"}));
        QCOMPARE(documentos(), ds ? 0 : 1);
        // Still the 5.0 stored beforehand, where the file brought 101.01.
        if (!ds) QCOMPARE(cabecalho().value(QStringLiteral("VLDEBPER")).toDouble(), 5.0);
        QCOMPARE(linhas(), 0);
        // The existing document is noticed before the flags are written, so no INFESP row appears
        // either.
        QVERIFY(infesp().isEmpty());
    }

    // What the next start would purge is not imported: nothing of it is stored, the log
    // says why and the rest of the file goes on.
    void documentoQueOExpurgoApagariaERecusado_data() {
        QTest::addColumn<QString>("inscricao");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("motivo"); // empty: imported
        // The first month after the limit; the row for 06/2007 below is its accepted counterpart.
        QTest::newRow("estimativa depois de 06/2007")
            << Inscricao << QStringLiteral("1") << QStringLiteral("07/2007")
            << QStringLiteral("O contribuinte 081.234.56-7 não pode declarar Regime Estimativa na referência "
                              "07/2007: o sistema só aceita esse regime até 06/2007.");
        // A blank kind is stored as kind 1, so it falls under the same limit even though the file
        // does not say "1".
        QTest::newRow("tipo em branco depois de 06/2007")
            << Inscricao << QStringLiteral(" ") << QStringLiteral("03/2010")
            << QStringLiteral("O contribuinte 081.234.56-7 não pode declarar Regime Estimativa na referência "
                              "03/2010: o sistema só aceita esse regime até 06/2007.");
        QTest::newRow("inscrição abaixo do limite")
            << QStringLiteral("079.999.99-9") << QStringLiteral("0") << QStringLiteral("03/2010")
            << QStringLiteral("O contribuinte 079.999.99-9 tem inscrição anterior a 080.000.00-0, que o "
                              "sistema não aceita.");
        QTest::newRow("estimativa em 06/2007")
            << Inscricao << QStringLiteral("1") << QStringLiteral("06/2007") << QString();
        // Kind 2 is accepted long after 06/2007: the limit applies to documents that would be
        // stored as kind 1.
        QTest::newRow("estimativa importada (2)")
            << Inscricao << QStringLiteral("2") << QStringLiteral("03/2010") << QString();
    }
    void documentoQueOExpurgoApagariaERecusado() {
        QFETCH(QString, inscricao);
        QFETCH(QString, tipo);
        QFETCH(QString, referencia);
        QFETCH(QString, motivo);
        // The taxpayer must be registered, or the document would be refused for that and not for
        // its low number.
        if (inscricao != Inscricao) contribuinteCarga(m_amb->db(), inscricao, 0);
        // Both months have a VRTE, so a refusal in 07/2007 cannot be due to a missing one.
        vrteCarga(m_amb->db(), QStringLiteral("200706"), 2.0);
        vrteCarga(m_amb->db(), QStringLiteral("200707"), 2.0);
        insereLinhaTeste(m_amb->db(), QStringLiteral("ESTIMMEE"),
                         {{"ID", 1},
                          {"codatv", 0},
                          {"dtinicial", "2004-01-01"},
                          {"vlinicial", 0},
                          {"perc", 1},
                          {"valor", 0.05}});
        DocumentoCarga d = documento(tipo, referencia);
        d.inscricao = inscricao;
        preencheTudo(d);
        d.linhas << DocumentoCarga::Linha{QStringLiteral("5100"), {1, 2, 3, 4, 5}};
        // The next document of the file is imported as always.
        DocumentoCarga outro = documento(QStringLiteral("0"), QStringLiteral("03/2010"));
        // A different taxpayer, so that its document cannot clash with the first one, which may
        // have the same reference.
        outro.inscricao = QStringLiteral("082.000.00-1");
        contribuinteCarga(m_amb->db(), outro.inscricao, 0);
        ArquivoCarga a;
        a.cabecalho().documento(d).linha(QStringLiteral("Q")).documento(outro);
        const Execucao r = importa(a);
        const QVariantMap doc = cabecalho(inscricao, referencia);
        QCOMPARE(cabecalho(outro.inscricao, outro.referencia).value(QStringLiteral("DIATIPO")).toInt(), 0);
        if (motivo.isEmpty()) {
            QCOMPARE(r.log, QStringList());
            QVERIFY(!doc.isEmpty());
            QCOMPARE(documentos(), 2);
            return;
        }
        QCOMPARE(r.log, (QStringList{motivo, "3 Linha Ignorada", "4 Linha Ignorada", "5 Linha Ignorada",
                                     "6 Linha Ignorada"}));
        QVERIFY(doc.isEmpty());
        // One document in all, the second; this backs the check of its DIATIPO above, since toInt
        // gives 0 for a missing row as well.
        QCOMPARE(documentos(), 1);
        // A refusal leaves no trace in any of these tables. That differs from a failed conversion,
        // after which the flags stay.
        QCOMPARE(m_amb->conta(QStringLiteral("INFESP"), QStringLiteral("NRINSCEST = ?"), {inscricao}), 0);
        QCOMPARE(m_amb->conta(QStringLiteral("SITDIA2"), QStringLiteral("CDINSCEST = ?"), {inscricao}), 0);
        QCOMPARE(m_amb->conta(QStringLiteral("MRESC"), QStringLiteral("NRINSCEST = ?"), {inscricao}), 0);
    }

    // A "2" that does not read is reported for what is wrong with it, never judged by
    // what it does not say: a record cut before its last amount is not a kind 1 that
    // the purge refuses (nor, up to 06/2007, an estimate imported), and an amount that is
    // not a number is not refused as a Regime Estimativa either.
    void registroQueNaoLeEDitoComoE_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<int>("corte");       // the line's length; -1 whole
        QTest::addColumn<QString>("valor10"); // VLOUTROS10 as written, columns 166-176
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("flags"); // the INFESP row written before the failure stays
        // The kind, in column 388, may be missing (a blank kind); the last amount may not.
        const auto cortado = [](int n) {
            // The cut length goes into the message, for example "coluna 380"; 387 is fixed, as
            // that is where the last amount ends.
            return QStringLiteral("2 Registro incompleto: a linha termina na coluna %1 e o registro 2 vai "
                                  "até a coluna 387, a do seu último valor.")
                .arg(n);
        };
        // The record stops inside its last amount, so it is short even though its earlier fields
        // are complete.
        QTest::newRow("no último valor")
            << Ref << QStringLiteral("0") << 380 << QString() << cortado(380) << false;
        // One column short, in a month when Regime Estimativa is still accepted: the missing kind
        // must not turn it into an estimate.
        QTest::newRow("no último valor, 05/2007")
            << QStringLiteral("05/2007") << QStringLiteral("0") << 386 << QString() << cortado(386) << false;
        QTest::newRow("no meio do quadro B")
            << Ref << QStringLiteral("0") << 250 << QString() << cortado(250) << false;
        // Sixteen columns end just before the digit of column 17, so the cut has to be noticed
        // before that digit is converted.
        QTest::newRow("antes da apresentação")
            << Ref << QStringLiteral("0") << 16 << QString() << cortado(16) << false;
        QTest::newRow("no meio da inscrição")
            << Ref << QStringLiteral("0") << 6 << QString() << cortado(6) << false;
        // Kind 1 in 03/2010 would be refused for its regime, but the bad number is reported
        // instead. The length is right here, so the flags were already written.
        QTest::newRow("valor que não é número, tipo 1")
            << Ref << QStringLiteral("1") << -1 << QStringLiteral("00000000x00")
            << QStringLiteral("2 '00000000x00' não é um número válido.") << true;
    }
    void registroQueNaoLeEDitoComoE() {
        QFETCH(QString, referencia);
        QFETCH(QString, tipo);
        QFETCH(int, corte);
        QFETCH(QString, valor10);
        QFETCH(QString, mensagem);
        QFETCH(bool, flags);
        vrteCarga(m_amb->db(), QStringLiteral("200705"), 2.0);
        DocumentoCarga d = documento(tipo, referencia);
        preencheTudo(d);
        d.linhas << DocumentoCarga::Linha{QStringLiteral("5100"), {1, 2, 3, 4, 5}};
        RegistroCarga r2 = d.registro2();
        if (!valor10.isEmpty()) r2.poe(166, valor10);
        // The cut is made on the finished text, after any change by poe; -1 leaves the line whole.
        const QString linha2 = corte < 0 ? r2.linha() : r2.linha().left(corte);
        // The same taxpayer in another month, with kind 0, to show that the failure ends with the
        // document it belongs to.
        DocumentoCarga outro = documento(QStringLiteral("0"), QStringLiteral("04/2010"));
        ArquivoCarga a;
        a.cabecalho()
            .linha(linha2)
            .linha(d.registro3())
            .linha(d.registro4())
            .linha(DocumentoCarga::registro5(d.linhas.first()))
            .documento(outro);
        QCOMPARE(importa(a).log,
                 (QStringList{mensagem, "3 Linha Ignorada", "4 Linha Ignorada", "5 Linha Ignorada"}));
        // Nothing of the document is stored; the next one is imported as always.
        QVERIFY(cabecalho(Inscricao, referencia).isEmpty());
        QCOMPARE(documentos(), 1);
        QCOMPARE(cabecalho(Inscricao, outro.referencia).value(QStringLiteral("DIATIPO")).toInt(), 0);
        QCOMPARE(m_amb->conta(QStringLiteral("SITDIA2"), QStringLiteral("DTREF = ?"), {referencia}), 0);
        // When no INFESP row exists the map is empty and the value reads as an empty string, so
        // one comparison serves both outcomes.
        QCOMPARE(infesp(referencia).value(QStringLiteral("STESTOQUE")).toString(),
                 flags ? QStringLiteral("N") : QString());
    }

    void contribuinteNaoCadastradoIgnoraTudo() {
        DocumentoCarga d = documento();
        // A number that init does not register; the rest of the document is correct.
        d.inscricao = QStringLiteral("082.999.99-9");
        d.linhas << DocumentoCarga::Linha{QStringLiteral("5100"), {1, 2, 3, 4, 5}};
        ArquivoCarga a;
        // Special records after the document are ignored with it, as there is no current document
        // for them to join.
        a.cabecalho().documento(d).linha(QStringLiteral("F especial")).linha(QStringLiteral("P especial"));
        QCOMPARE(importa(a).log,
                 (QStringList{"O contribuinte 082.999.99-9 ainda não está cadastrado no sistema",
                              "3 Linha Ignorada", "4 Linha Ignorada", "5 Linha Ignorada", "6 Linha Ignorada",
                              "7 Linha Ignorada"}));
        QVERIFY(infesp().isEmpty());
    }

    void referenciaRecusada_data() {
        // A taxpayer's type and a reference, with the log and the two flags they must lead to.
        // Some references are refused with a message, others just raise a flag that the caller can
        // read afterwards.
        QTest::addColumn<int>("tpdoc");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<bool>("anterior");
        QTest::addColumn<bool>("posterior");
        // For type 1 a month before 2002 gives a message and no flag, whereas type 0 in the same
        // month gives the flag and no message.
        QTest::newRow("DS antes de 2002")
            << 1 << QStringLiteral("12/2001")
            << QStringList{"O contribuinte 081.234.56-7 não declara DIA-ICMS"} << false << false;
        QTest::newRow("normal antes de 2002")
            << 0 << QStringLiteral("12/2001") << QStringList() << true << false;
        QTest::newRow("DS em 2002") << 1 << QStringLiteral("01/2002") << QStringList() << true << false;
        // Month 13 is refused as invalid before the year is considered, so neither flag is raised.
        QTest::newRow("mês 13") << 0 << QStringLiteral("13/2010")
                                << QStringList{"Referencia Invalida - 13/2010"} << false << false;
        QTest::newRow("2019") << 0 << QStringLiteral("01/2019") << QStringList() << false << true;
    }
    void referenciaRecusada() {
        QFETCH(int, tpdoc);
        QFETCH(QString, referencia);
        QFETCH(QStringList, log);
        QFETCH(bool, anterior);
        QFETCH(bool, posterior);
        // No WHERE is needed: the case has a single registered taxpayer.
        executa(QStringLiteral("UPDATE SITCONTR SET TPDOC = ?"), {tpdoc});
        ArquivoCarga a;
        // A "2" alone is enough, because the reference is judged before a "3" is expected;
        // otherwise the log would also report an incomplete record.
        a.cabecalho().linha(documento(QStringLiteral("0"), referencia).registro2());
        const Execucao r = importa(a);
        QCOMPARE(r.log, log);
        QCOMPARE(r.anterior, anterior);
        QCOMPARE(r.posterior, posterior);
        QCOMPARE(m_amb->conta(QStringLiteral("INFESP")), 0);
    }

    void janelaDeReferencias() {
        ArquivoCarga a;
        a.cabecalho()
            .documento(documento(QStringLiteral("0"), QStringLiteral("12/2018")))
            .documento(documento(QStringLiteral("0"), QStringLiteral("01/2019")))
            .documento(documento(QStringLiteral("0"), QStringLiteral("03/2020")));
        const Execucao r = importa(a);
        QCOMPARE(r.log, (QStringList{"6 Linha Ignorada", "7 Linha Ignorada", "9 Linha Ignorada",
                                     "10 Linha Ignorada"}));
        QVERIFY(r.posterior);
        QCOMPARE(documentos(), 1);
        QVERIFY(!cabecalho(Inscricao, QStringLiteral("12/2018")).isEmpty());
    }

    void recusaDaConversaoOuDaEstimativaMantemODocumento() {
        // No VRTE for 04/2010 and no line definition valid then.
        executa(QStringLiteral("UPDATE DEFSCFOP SET DTFINAL = '2010-03-31'"));
        // Kind 2 asks for an estimate, which needs the VRTE that this month lacks, so this
        // document runs into both problems.
        DocumentoCarga d = documento(QStringLiteral("2"), QStringLiteral("04/2010"));
        d.linhas << DocumentoCarga::Linha{QStringLiteral("5100"), {1, 2, 3, 4, 5}};
        ArquivoCarga a;
        a.cabecalho().documento(d);
        const QStringList log = importa(a).log;
        QCOMPARE(log.size(), 3);
        QCOMPARE(log[0], QStringLiteral("5: Código de Resumo de Operações Inválido"));
        // Just the beginning is compared, so the rest of the message can change without breaking
        // the case.
        QVERIFY2(log[1].startsWith(QStringLiteral("5 Não há linhas do resumo de operações")),
                 qPrintable(log[1]));
        QVERIFY2(log[2].startsWith(QStringLiteral("5 O valor da VRTE de 04/2010 não está cadastrado")),
                 qPrintable(log[2]));
        const QVariantMap c = cabecalho(Inscricao, QStringLiteral("04/2010"));
        // The header survives both refusals; the absent DSOUTROS04 then shows that no estimate was
        // written into it.
        QCOMPARE(c.value(QStringLiteral("DIATIPO")).toInt(), 2);
        QVERIFY(!c.contains(QStringLiteral("DSOUTROS04")));
    }

    void registrosEspeciaisVaoAoSeuTratador() {
        // The handler holds a reference to this list, so it may be called only while the case
        // runs; cleanup takes the handler away afterwards.
        QStringList vistos;
        // Clearing first leaves "F" as the one special type with a handler, which makes "G" an
        // unknown record here.
        TratadoresEspeciais().clear();
        TratadoresEspeciais().insert(QLatin1Char('F'), [&](TImportacao& imp) {
            // Records what a handler can see of the import: the line number, the whole line, and
            // the taxpayer and reference of the current document.
            vistos << QStringLiteral("%1 %2 %3 %4")
                          .arg(imp.NumLinha)
                          .arg(imp.Linha, imp.Inscricao, imp.Referencia);
        });
        DocumentoCarga d = documento();
        d.linhas << DocumentoCarga::Linha{QStringLiteral("5100"), {1, 2, 3, 4, 5}};
        ArquivoCarga a;
        // "F" handled, an empty line logged, "G" without a handler ends the document,
        // and a last "F" of a second document reaches the handler too.
        a.cabecalho()
            .documento(d)
            .linha(QStringLiteral("F1"))
            .vazia()
            .linha(QStringLiteral("G1"))
            .documento(documento(QStringLiteral("0"), QStringLiteral("04/2010")))
            .linha(QStringLiteral("F2"));
        QCOMPARE(importa(a).log, (QStringList{"7: Linha Vazia", "8 Linha Ignorada"}));
        QCOMPARE(vistos, (QStringList{"6 F1 081.234.56-7 03/2010", "12 F2 081.234.56-7 04/2010"}));
        QCOMPARE(documentos(), 2);
    }

    void especialSemTratadorEncerraODocumento() {
        // With no handlers at all, the first special record already closes the document and the
        // next one is ignored in the same way.
        TratadoresEspeciais().clear();
        ArquivoCarga a;
        a.cabecalho().documento(documento()).linha(QStringLiteral("A café")).linha(QStringLiteral("U"));
        QCOMPARE(importa(a).log, (QStringList{"5 Linha Ignorada", "6 Linha Ignorada"}));
        // The ignored records do not undo the document, which was complete before them.
        QCOMPARE(documentos(), 1);
    }
};

QTEST_MAIN(TestImportacaoRegimeNormal)
#include "test_importacao_regime_normal.moc"
