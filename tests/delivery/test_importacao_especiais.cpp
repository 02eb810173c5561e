// The accumulated-credit, detail and fuel-map records of a load file ("F" to "N",
// "P" to "U").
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
// Both values are repeated literally in the expected log messages, so changing either one means
// changing those texts too. The inscription must also be the one that init() registers.
const QString Inscricao = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("03/2010");

// Runs a whole import from memory and returns the log messages in the order they were emitted. An
// empty list means that nothing was reported, which is how the tests express that every record was
// accepted.
QStringList importa(const ArquivoCarga& arquivo) {
    QStringList log;
    QByteArray dados = arquivo.conteudo(true);
    // QBuffer works on the byte array it is given and does not copy it, so the array is a named
    // local declared first and outlives the buffer.
    QBuffer buffer(&dados);
    buffer.open(QIODevice::ReadOnly);
    TDMImport dm;
    dm.AbreTabelas();
    // The importer is built on the buffer and the data module, so it is declared after both and
    // destroyed before them. The callback captures the log by reference and appends each message
    // as it arrives.
    TImportacao imp(buffer, dm, [&](const QString& s) { log << s; });
    imp.Executa();
    dm.FechaTabelas();
    return log;
}

// A document of the reference (lines 2 to 4) followed by its special records, the
// first on line 5.
ArquivoCarga documento(const QList<RegistroCarga>& especiais, const QString& referencia = Ref) {
    DocumentoCarga d;
    d.inscricao = Inscricao;
    d.referencia = referencia;
    ArquivoCarga a;
    a.cabecalho().documento(d);
    for (const RegistroCarga& r : especiais)
        a.linha(r);
    return a;
}

// Takes records as raw text. The first character gives the record letter and the whole text is
// then written from column 1, so columns in the string are columns in the file. A text must not be
// empty, because front() needs a character.
ArquivoCarga documento(const QStringList& especiais, const QString& referencia = Ref) {
    QList<RegistroCarga> r;
    for (const QString& l : especiais)
        r << RegistroCarga(l.front()).poe(1, l);
    return documento(r, referencia);
}

// Returns the first row found as a map from field name to value, or an empty map when there is
// none. The query has no ordering, so a test that needs a certain row must filter for it or have a
// single row in the table. Field names are case-sensitive keys.
QVariantMap linha(const QString& tabela, const QString& where = QString(), const QVariantList& valores = {}) {
    // The condition is added only when there is one. Its question marks are matched by position
    // with the values, so both must be in the same order.
    QSqlQuery q = executa(
        QStringLiteral("SELECT * FROM %1%2").arg(tabela, where.isEmpty() ? QString() : " WHERE " + where),
        valores);
    QVariantMap r;
    if (!q.next()) return r;
    const QSqlRecord rec = q.record();
    for (int i = 0; i < rec.count(); ++i)
        r.insert(rec.fieldName(i), q.value(i));
    return r;
}

// Reads one section flag of the contributor in a reference. A missing row gives an empty text, so
// a comparison with "N" also proves that the row was created.
QString flag(const char* campo, const QString& referencia = Ref) {
    return linha(QStringLiteral("INFESP"), QStringLiteral("NRINSCEST = ? AND DTREF = ?"),
                 {Inscricao, referencia})
        .value(QString::fromLatin1(campo))
        .toString();
}

// Compares money as whole cents because doubles are not exact: 4.35 * 100 falls just below 435,
// and the rounding brings it back to 435. A null value gives 0, so null has to be tested
// separately.
qint64 centavos(const QVariant& v) {
    return qRound64(v.toDouble() * 100);
}

// The section flags of INFESP. Tests loop over them to prove that a record leaves all of them at
// "N", so a flag left out here would go unchecked by those loops.
const char* const Flags[] = {"STMUDAMUNI", "STVLADICIO", "STGIICMS", "STMOVCACRU",
                             "STESTOQUE",  "STCREDACUM", "STMRESC"};
} // namespace

// Qt Test runs each private slot as a test, except init(), cleanup() and the "_data" slots. A
// "_data" slot fills the table of rows for the test of the same name, which then runs once per
// row.
class TestImportacaoEspeciais : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

    int conta(const char* tabela, const QString& where = QString(), const QVariantList& v = {}) const {
        return m_amb->conta(QString::fromLatin1(tabela), where, v);
    }

private slots:
    // Runs before every test and every data row, so each starts from a new environment and records
    // with the same key in two tests cannot collide. It loads the registers against which the
    // importer checks codes.
    void init() {
        m_amb = std::make_unique<AmbienteTeste>();
        QSqlDatabase db = m_amb->db();
        contribuinteCarga(db, Inscricao, 0);
        insereGruposCFOP2004(db);
        // These are the municipalities the tests may use. A code outside this list, such as 99999,
        // is what the refusal tests rely on.
        for (const char* m : {"32001", "32002"})
            m_amb->insere(QStringLiteral("MUNICIP"),
                          {{"CDMUNICIP", m}, {"NMMUNICIP", "CIDADE"}, {"CDUF", "ES"}});
        // With ES and SP registered, "XX" serves as the unknown state in giicmsRecusado().
        for (const char* uf : {"ES", "SP"})
            m_amb->insere(QStringLiteral("ESTADOS"), {{"SGLOCAL", uf}, {"DSLOCAL", uf}});
    }
    // Releases the old environment before init() builds the next. Without it, the assignment in
    // init() would construct the new one while the old one was still alive.
    void cleanup() { m_amb.reset(); }

    // ---- accumulated credit

    void creditoEItens() {
        // Each amount is different, so a value stored in the wrong column shows up as a wrong
        // number: 3.03 must arrive as 303 cents in VLSAIEXT and nowhere else.
        CreditoAcumuladoCarga f;
        f.transferidoAnterior = 1.01;
        f.recebido = 2.02;
        f.saidasExterior = 3.03;
        f.prestacoesExterior = 5.05;
        f.descricao = QStringLiteral("Outros créditos");
        f.outros = 6.06;
        f.reincorporado = 7.07;
        ItemCreditoCarga t;
        t.valor = 100.5;
        t.processo = QStringLiteral("00001234");
        // The copy differs from the first item in its type alone. The type chooses the table: the
        // default type goes to DMCASTRN, "R" to DMCASRCB and "C" to DMCASUTL, so the same order
        // number does not clash.
        ItemCreditoCarga r = t;
        r.tipo = QStringLiteral("R");
        ItemCreditoCarga c;
        c.tipo = QStringLiteral("C");
        c.natureza = QStringLiteral("99");
        c.descricao = QStringLiteral("Compensação");
        c.valor = 7.5;
        // Eight blanks stand for no process number and must be stored as null, whereas "00001234"
        // above is read as the number 1234.
        c.processo = QStringLiteral("        ");
        QCOMPARE(importa(documento({f.registro(), t.registro(), r.registro(), c.registro()})), QStringList());

        const QVariantMap s = linha(QStringLiteral("DMCAS"));
        QCOMPARE(centavos(s["VLTRANSANT"]), 101);
        QCOMPARE(centavos(s["VLRECTRANS"]), 202);
        QCOMPARE(centavos(s["VLSAIEXT"]), 303);
        QCOMPARE(centavos(s["VLPRESTEXP"]), 505);
        QCOMPARE(s["DSOUTCREDG"].toString(), QStringLiteral("Outros créditos"));
        QCOMPARE(centavos(s["VLOUTCREDG"]), 606);
        QCOMPARE(centavos(s["VLREINCORP"]), 707);
        // No value was given for this amount, and it must stay null instead of becoming zero.
        // centavos() could not tell the two apart.
        QVERIFY(s["VLSAIEQUIP"].isNull());
        QCOMPARE(flag("STCREDACUM"), QStringLiteral("S"));

        // The company name, CNPJ, note and order number were not assigned above, so the expected
        // values are the defaults of ItemCreditoCarga.
        const QVariantMap tr = linha(QStringLiteral("DMCASTRN"));
        QCOMPARE(tr["NRORDEM"].toInt(), 1);
        QCOMPARE(tr["DSRZSOCDES"].toString(), QStringLiteral("EMPRESA PARCEIRA LTDA"));
        QCOMPARE(tr["NRCNPJDEST"].toString(), QStringLiteral("12345678000195"));
        QCOMPARE(tr["NRNOTA"].toInt(), 123);
        QCOMPARE(tr["DTNOTA"].toString(), QStringLiteral("2010-03-10"));
        QCOMPARE(tr["CDNATUREZA"].toInt(), 1);
        QCOMPARE(centavos(tr["VLTRANSF"]), 10050);
        QCOMPARE(tr["NRPROCESSO"].toInt(), 1234);
        QCOMPARE(linha(QStringLiteral("DMCASRCB"))["NRCNPJORIG"].toString(),
                 QStringLiteral("12345678000195"));
        const QVariantMap u = linha(QStringLiteral("DMCASUTL"));
        QCOMPARE(u["CDNATUREZA"].toInt(), 99);
        QCOMPARE(u["DSCMPOUT"].toString(), QStringLiteral("Compensação"));
        QCOMPARE(centavos(u["VLUTILIZ"]), 750);
        QVERIFY(u["NRPROCESSO"].isNull());
    }

    void itemRecusado_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("ordem");
        QTest::addColumn<QString>("cnpj");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("mensagem");
        // The CNPJ of the other rows ends in 95. Changing the last digit gives 96, which has the
        // right length but a wrong check digit.
        QTest::newRow("CNPJ") << "R"
                              << "001"
                              << "12345678000196"
                              << "10032010"
                              << "6 CNPJ Inválido.";
        // Eight digits in the right layout, but 31 February does not exist, so the check has to go
        // beyond the format.
        QTest::newRow("data") << "T"
                              << "001"
                              << "12345678000195"
                              << "31022010"
                              << "6 Data Inválida.";
        QTest::newRow("ordem") << "T"
                               << "0A1"
                               << "12345678000195"
                               << "10032010"
                               << "6 Número de ordem inválido.";
        // "X" is none of the item types T, R and C, so the line is reported as ignored and not as
        // having a bad field.
        QTest::newRow("letra") << "X"
                               << "001"
                               << "12345678000195"
                               << "10032010"
                               << "6 Linha Ignorada";
    }
    void itemRecusado() {
        QFETCH(QString, tipo);
        QFETCH(QString, ordem);
        QFETCH(QString, cnpj);
        QFETCH(QString, data);
        QFETCH(QString, mensagem);
        ItemCreditoCarga g;
        g.tipo = tipo;
        g.ordem = ordem;
        g.cnpj = cnpj;
        g.data = data;
        QCOMPARE(importa(documento({CreditoAcumuladoCarga().registro(), g.registro()})),
                 QStringList{mensagem});
        // Counts cannot be negative, so a sum of zero proves that none of the three item tables
        // received a row.
        QCOMPARE(conta("DMCASTRN") + conta("DMCASRCB") + conta("DMCASUTL"), 0);
    }

    // An item needs a statement, either earlier in the file or already stored. Without one it is
    // refused, and the message names the contributor and reference instead of the line.
    void itemSemDemonstrativo() {
        QCOMPARE(
            importa(documento({ItemCreditoCarga().registro()})),
            QStringList{"O contribuinte 081.234.56-7 não possui Créditos Acumulados na referência 03/2010"});
        QCOMPARE(conta("DMCASTRN"), 0);
    }

    // Two items of the same type and order number: the first stays. The second carries 9, so 900
    // cents in the table would mean that it had replaced the first.
    void itemDeOrdemRepetida() {
        ItemCreditoCarga g;
        ItemCreditoCarga outro = g;
        outro.valor = 9;
        QCOMPARE(
            importa(documento({CreditoAcumuladoCarga().registro(), g.registro(), outro.registro()})),
            QStringList{
                "Registro de Créditos Acumulados Transferidos de ordem 001 já existe para o contribuinte "
                "081.234.56-7 na referência 03/2010"});
        QCOMPARE(conta("DMCASTRN"), 1);
        QCOMPARE(centavos(linha(QStringLiteral("DMCASTRN"))["VLTRANSF"]), 0);
    }

    // A statement already in the database wins over the one in the file: the stored 1.00 stays and
    // the 50 is dropped. The refused record does not switch STCREDACUM on either.
    void demonstrativoExistente() {
        m_amb->insere(QStringLiteral("DMCAS"),
                      {{"NRINSCEST", Inscricao}, {"DTREF", Ref}, {"VLTRANSANT", 1.0}});
        CreditoAcumuladoCarga f;
        f.transferidoAnterior = 50;
        ItemCreditoCarga g;
        QCOMPARE(
            importa(documento({f.registro(), g.registro()})),
            QStringList{"O contribuinte 081.234.56-7 já possui Créditos Acumulados na referência 03/2010"});
        QCOMPARE(flag("STCREDACUM"), QStringLiteral("N"));
        QCOMPARE(centavos(linha(QStringLiteral("DMCAS"))["VLTRANSANT"]), 100);
        QCOMPARE(conta("DMCASTRN"), 1); // the stored statement takes the item
    }

    void valorQueNaoLeRecusaSoALinha() {
        RegistroCarga f = CreditoAcumuladoCarga().registro();
        f.poe(2, QStringLiteral("0000000000001x"));
        QCOMPARE(importa(documento({f, EstoqueCarga(1, 2, 3, 4)})),
                 QStringList{"5 '0000000000001x' não é um número válido."});
        QCOMPARE(conta("DMCAS"), 0);
        QCOMPARE(flag("STCREDACUM"), QStringLiteral("N"));
        QCOMPARE(conta("ESTOQUE"), 1);
    }

    // ---- details per municipality, change of municipality, GI/ICMS, stock

    void detalhesPorMunicipio() {
        // The letter chooses the table: "H" goes to DETENERGIA, "I" to DETTRANSP and "J" to
        // DETCOMUNIC. "I" carries one amount, the others two.
        QCOMPARE(importa(documento({DetalheMunicipioCarga(QLatin1Char('H'), "32001", 1.5, 2.5),
                                    DetalheMunicipioCarga(QLatin1Char('I'), "32001", 3.5),
                                    DetalheMunicipioCarga(QLatin1Char('J'), "32002", 4.25, 5.75)})),
                 QStringList());
        const QVariantMap h = linha(QStringLiteral("DETENERGIA"));
        QCOMPARE(h["CDMUNICIP"].toString(), QStringLiteral("32001"));
        QCOMPARE(centavos(h["VLGERACAO"]), 150);
        QCOMPARE(centavos(h["VLDISTRIB"]), 250);
        QCOMPARE(centavos(linha(QStringLiteral("DETTRANSP"))["VLSERVICOS"]), 350);
        const QVariantMap j = linha(QStringLiteral("DETCOMUNIC"));
        QCOMPARE(centavos(j["VLMERCADORIAS"]), 425);
        QCOMPARE(centavos(j["VLSERVICOS"]), 575);
        // "H", "I" and "J" switch no section on.
        for (const char* f : Flags)
            QCOMPARE(flag(f), QStringLiteral("N"));
    }

    void detalheRecusado_data() {
        QTest::addColumn<QString>("letra");
        QTest::addColumn<QString>("repetida");
        QTest::newRow("H") << "H"
                           << " já possui detalhamento de Energia Elétrica na referência ";
        QTest::newRow("I") << "I"
                           << " já possui detalhamento de Transporte na referência ";
        QTest::newRow("J") << "J"
                           << " já possui detalhamento de Comunicação na referência ";
        QTest::newRow("L") << "L"
                           << " já possui Valor Adicionado na referência ";
    }
    void detalheRecusado() {
        QFETCH(QString, letra);
        QFETCH(QString, repetida);
        const QChar l = letra.front();
        // The three records are one accepted, one repeated and one with an unknown municipality,
        // giving two messages in file order. The expected list is in parentheses because the
        // preprocessor would otherwise split the macro arguments at the comma inside the braces.
        QCOMPARE(
            importa(documento({DetalheMunicipioCarga(l, "32001", 1), DetalheMunicipioCarga(l, "32001", 2),
                               DetalheMunicipioCarga(l, "99999", 3)})),
            (QStringList{"O contribuinte 081.234.56-7" + repetida + "03/2010 para o município 32001",
                         "Código de município inválido: 99999"}));
        const char* tabela = l == QLatin1Char('H')   ? "DETENERGIA"
                             : l == QLatin1Char('I') ? "DETTRANSP"
                             : l == QLatin1Char('J') ? "DETCOMUNIC"
                                                     : "DETVLADICIONADO";
        QCOMPARE(conta(tabela), 1);
        // The amounts were 1, 2 and 3, so 100 cents shows that the first record was kept. "J" and
        // "L" share the field name VLMERCADORIAS, though in different tables.
        const QVariantMap r = linha(QString::fromLatin1(tabela));
        QCOMPARE(centavos(r[l == QLatin1Char('H')   ? "VLGERACAO"
                            : l == QLatin1Char('I') ? "VLSERVICOS"
                                                    : "VLMERCADORIAS"]),
                 100);
        // Of these four letters, "L" alone has a section flag.
        QCOMPARE(flag("STVLADICIO"), l == QLatin1Char('L') ? QStringLiteral("S") : QStringLiteral("N"));
    }

    void mudancaDeMunicipio() {
        // 5949 is a group only from April on.
        m_amb->insere(
            QStringLiteral("DEFSCFOP"),
            {{"DTINICIAL", "2010-04-01"}, {"CDCFOP_I", 5949}, {"TPCFOP", "1"}, {"IDSITDIA2", "5900"}});
        // The first record is stored, the second repeats its CFOP, the third uses a code that
        // starts on 1 April while the reference is March, and the fourth is not a number. The last
        // two give the same message. The 12.34 of the first record must survive as 1234 cents.
        QCOMPARE(importa(documento({MudancaMunicipioCarga("5100", 12.34), MudancaMunicipioCarga("5100", 1),
                                    MudancaMunicipioCarga("5949", 2), MudancaMunicipioCarga("51A0", 3)})),
                 (QStringList{
                     "O contribuinte 081.234.56-7 já possui Mudança de Município na referência 03/2010 para "
                     "o CFOP 5100",
                     "O contribuinte 081.234.56-7 na referência 03/2010 possui código CFOP inválido 5949",
                     "O contribuinte 081.234.56-7 na referência 03/2010 possui código CFOP inválido 51A0"}));
        const QVariantMap k = linha(QStringLiteral("DETMUDANCA"));
        QCOMPARE(k["CDCFOP_I"].toInt(), 5100);
        QCOMPARE(centavos(k["VLCONTABIL"]), 1234);
        QCOMPARE(conta("DETMUDANCA"), 1);
        QCOMPARE(flag("STMUDAMUNI"), QStringLiteral("S"));
    }

    // The direction changes where the same columns are stored. The value in column 5 goes to
    // VLCONTABIL for an "E" record and to VLCONTABIL2 for an "S" record; the base values swap in
    // the same way, and the last three fields do not depend on the direction.
    void giicmsPorDirecao_data() {
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QStringList>("ordem"); // the fields of columns 5, 15, 25, ... 65
        QTest::newRow("entrada") << "E"
                                 << QStringList{"VLCONTABIL", "VLCONTABIL2", "VLBASECALC", "VLBASECALC2",
                                                "VLOUTRAS",   "VLPETRENERG", "VLOUTRAS2"};
        QTest::newRow("saída") << "S"
                               << QStringList{"VLCONTABIL2", "VLCONTABIL",  "VLBASECALC2", "VLBASECALC",
                                              "VLOUTRAS",    "VLPETRENERG", "VLOUTRAS2"};
    }
    void giicmsPorDirecao() {
        QFETCH(QString, tipo);
        QFETCH(QStringList, ordem);
        // GI/ICMS is accepted for an April reference, so the default March reference cannot be
        // used here.
        const QString abril = QStringLiteral("04/2010");
        QCOMPARE(importa(documento({GIICMSCarga("SP", tipo, {1, 2, 3, 4, 5, 6, 7})}, abril)), QStringList());
        const QVariantMap m = linha(QStringLiteral("GIICMS"));
        QCOMPARE(m["SGLOCAL"].toString(), QStringLiteral("SP"));
        QCOMPARE(m["TIPO"].toString(), tipo);
        // The record carries 1 to 7, so the field at position k must hold k + 1: position 0 gives
        // 100 cents and position 6 gives 700. A swapped pair would fail at once.
        for (int k = 0; k < 7; ++k)
            QCOMPARE(centavos(m[ordem[k]]), qint64(100 * (k + 1)));
        QCOMPARE(flag("STGIICMS", abril), QStringLiteral("S"));
    }

    void giicmsRecusado() {
        const QString abril = QStringLiteral("04/2010");
        const std::array<double, 7> v{1, 1, 1, 1, 1, 1, 1};
        QCOMPARE(importa(documento({GIICMSCarga("SP", "E", v), GIICMSCarga("SP", "E", v),
                                    GIICMSCarga("SP", "S", v), GIICMSCarga("XX", "E", v),
                                    GIICMSCarga("ES", " ", v)},
                                   abril)),
                 (QStringList{
                     "O contribuinte 081.234.56-7 já possui GI / ICMS de entrada na referência 04/2010 para "
                     "o estado SP",
                     "O contribuinte 081.234.56-7 na referência 04/2010 possui UF inválido: XX",
                     "9 Tipo inválido."}));
        QCOMPARE(conta("GIICMS"), 2);
        QCOMPARE(conta("GIICMS", "SGLOCAL = 'ES'"), 0);
    }

    // The record itself is valid and the reference alone causes the refusal, so neither a row nor
    // the flag may remain.
    void giicmsForaDeAbril() {
        const QString maio = QStringLiteral("05/2010");
        QCOMPARE(
            importa(documento({GIICMSCarga("SP", "S", {1, 2, 3, 4, 5, 6, 7})}, maio)),
            QStringList{"O contribuinte 081.234.56-7 na referência 05/2010 não pode informar GI/ICMS fora da "
                        "referência de abril."});
        QCOMPARE(conta("GIICMS"), 0);
        QCOMPARE(flag("STGIICMS", maio), QStringLiteral("N"));
    }

    // One stock record is allowed per contributor and reference. All eight amounts differ, so the
    // values also prove that the second record changed nothing in the first.
    void estoque() {
        QCOMPARE(importa(documento({EstoqueCarga(1, 2, 3, 4), EstoqueCarga(5, 6, 7, 8)})),
                 QStringList{"O contribuinte 081.234.56-7 já possui Estoque na referência 03/2010"});
        const QVariantMap n = linha(QStringLiteral("ESTOQUE"));
        QCOMPARE(centavos(n["VLESTINI"]), 100);
        QCOMPARE(centavos(n["VLESTFIM"]), 200);
        QCOMPARE(centavos(n["VLESTINIATU"]), 300);
        QCOMPARE(centavos(n["VLESTFIMATU"]), 400);
        QCOMPARE(flag("STESTOQUE"), QStringLiteral("S"));
    }

    // ---- fuel summary map

    void cabecalhoDoMapa() {
        QCOMPARE(importa(documento(QStringList{"Q", "Q"})), QStringList{"6 Registro já existente."});
        QCOMPARE(conta("MRESC", "NRINSCEST = ? AND DTREF = ?", {Inscricao, Ref}), 1);
        QCOMPARE(flag("STMRESC"), QStringLiteral("S"));
    }

    void estabelecimentoExistente() {
        m_amb->insere(QStringLiteral("ESTABMRESC"), {{"TPPESSOA", "J"},
                                                     {"NRIDENT", "12345678000195"},
                                                     {"DSRAZAOSOC", "POSTO ANTIGO"},
                                                     {"CDUF", "ES"}});
        // The name is padded to 46 characters so that the state falls in its fixed place: letter
        // in column 1, person type in 2, identification in 3 to 16, name in 17 to 62 and state in
        // 63 and 64.
        const QString p =
            "PJ" + QStringLiteral("12345678000195") + QStringLiteral("POSTO NOVO").leftJustified(46) + "SP";
        // An establishment already registered is not updated from the file: the new name and state
        // are dropped and the line is reported.
        QCOMPARE(importa(documento(QStringList{p})), QStringList{"5 Registro já existente."});
        const QVariantMap e = linha(QStringLiteral("ESTABMRESC"));
        QCOMPARE(e["DSRAZAOSOC"].toString(), QStringLiteral("POSTO ANTIGO"));
        QCOMPARE(e["CDUF"].toString(), QStringLiteral("ES"));
        for (const char* f : Flags)
            QCOMPARE(flag(f), QStringLiteral("N"));
    }

    void movimentoEstoqueLiminarECombustivel() {
        // Fuel 01 has no end date and is valid in March 2010. Fuel 02 ended on 28 February, the
        // day before the reference month, so it exists but cannot be used.
        m_amb->insere(QStringLiteral("TPCOMBUST"), {{"CDCOMBUST", "01"}, {"DTINICOMB", "2009-01-01"}});
        m_amb->insere(QStringLiteral("TPCOMBUST"),
                      {{"CDCOMBUST", "02"}, {"DTINICOMB", "2009-01-01"}, {"DTFIMCOMB", "2010-02-28"}});
        // The volume has twelve whole digits followed by three decimals: "000000000123" and "456"
        // are read as 123.456.
        const QString r = "RE00001" + QStringLiteral("01") + "C" + "J" + QStringLiteral("12345678000195") +
                          "000000000123" + "456" + "E" + QStringLiteral("LIM-1").leftJustified(12);
        // The volume is one field of fifteen digits whose last three are decimals, so
        // 000000000010500 is read as 10.5. The rest of the line is the remark.
        const QString s = "S01" + QStringLiteral("000000000010500") + QStringLiteral("Estoque inicial");
        const QString obs = QStringLiteral("Observação da liminar");
        // The first date, 01022010, becomes 2010-02-01. The eight blanks hold the place of the
        // second date and must give null, so that the remark after them keeps its column.
        const QString t = "TE" + QStringLiteral("LIM-1").leftJustified(12) + "01022010" + "        " + obs;
        const QString u = "UE" + QStringLiteral("LIM-1").leftJustified(12) + "01";
        // A stock and a covered fuel of a fuel not valid in the month have no key; a
        // movement of such a fuel is refused too.
        const QString sVencido = "S02" + QStringLiteral("000000000001000");
        const QString uVencido = "UE" + QStringLiteral("LIM-1").leftJustified(12) + "02";
        const QString rVencido = "RE00002" + QStringLiteral("02") + "C" + "J" +
                                 QStringLiteral("12345678000195") + "000000000001" + "000" + "E";
        const QStringList log = importa(documento(QStringList{r, s, t, u, sVencido, uVencido, rVencido}));
        // Checking the size first protects the indexing below, because a failed QCOMPARE leaves
        // the test function.
        QCOMPARE(log.size(), 3);
        QVERIFY2(log[0].startsWith(QStringLiteral("9 [KOVA-ERR004]")), qPrintable(log[0]));
        QVERIFY2(log[1].startsWith(QStringLiteral("10 [KOVA-ERR004]")), qPrintable(log[1]));
        QCOMPARE(log[2],
                 QStringLiteral("11 Combustível 02 inexistente ou fora de vigência na referência 03/2010."));
        QCOMPARE(conta("MVMRESC"), 1);

        const QVariantMap mv = linha(QStringLiteral("MVMRESC"));
        QCOMPARE(mv["NRINSCEST"].toString(), Inscricao);
        QCOMPARE(mv["DTREF"].toString(), Ref);
        QCOMPARE(mv["NRORDEM"].toInt(), 1);
        QCOMPARE(mv["NRVOLUME"].toDouble(), 123.456);
        // The record holds just the fuel code. The start date comes from the fuel valid in the
        // reference month and completes the key; this is why an expired fuel leaves a stock or
        // covered fuel without one.
        QCOMPARE(mv["DTINICOMB"].toString(), QStringLiteral("2009-01-01"));
        const QVariantMap e = linha(QStringLiteral("ESTMRESC"));
        QCOMPARE(e["NRVOLINI"].toDouble(), 10.5);
        QCOMPARE(e["DSOBSERV"].toString(), QStringLiteral("Estoque inicial"));
        QCOMPARE(conta("ESTMRESC"), 1);
        const QVariantMap l = linha(QStringLiteral("LIMMRESC"));
        QCOMPARE(l["DTCONCESS"].toString(), QStringLiteral("2010-02-01"));
        QVERIFY(l["DTCASSACAO"].isNull());
        QCOMPARE(l["DSOBSERV"].toString(), obs);
        QCOMPARE(conta("TPCOMBLIM"), 1);
        QCOMPARE(conta("TPCOMBLIM", "CDCOMBUST = '01' AND DTINICOMB = '2009-01-01'"), 1);
        // There is no "Q" record in this file, so STMRESC stays at "N" too, even though map
        // records were stored.
        for (const char* f : Flags)
            QCOMPARE(flag(f), QStringLiteral("N"));
    }

    // A movement, stock or covered fuel whose fuel code is blank is refused as a fuel
    // the month does not know, saying that the code is blank; the rest of the map and
    // the document stay.
    void combustivelEmBranco_data() {
        QTest::addColumn<QString>("recusada"); // line 7
        QTest::addColumn<QString>("aceita");   // line 8, the same record with a fuel
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("fim"); // how the log line ends
        const QString ident = QStringLiteral("12345678000195");
        const QString liminar = QStringLiteral("LIM-1").leftJustified(12);
        // The two blanks stand where the next column of the table has "01". The order number
        // differs as well, so the accepted movement is clearly another record.
        QTest::newRow("R") << "RE00001" + QStringLiteral("  ") + "CJ" + ident + "000000000001000E" + liminar
                           << "RE00002" + QStringLiteral("01") + "CJ" + ident + "000000000001000E" + liminar
                           << QStringLiteral("MVMRESC")
                           << QStringLiteral(
                                  "7 Combustível não informado: o campo CDCOMBUST está em branco.");
        // The stock and covered fuel share this text, which differs in the table name alone. A
        // movement has a shorter message of its own.
        const QString chave = QStringLiteral(
            "Nenhum valor encontrado para o campo DTINICOMB, que faz parte da chave da tabela %1: o campo "
            "CDCOMBUST está em branco.");
        QTest::newRow("S") << QStringLiteral("S  000000000010500Estoque sem combustível")
                           << QStringLiteral("S01000000000010500Estoque inicial")
                           << QStringLiteral("ESTMRESC") << chave.arg(QStringLiteral("ESTMRESC"));
        QTest::newRow("U") << "UE" + liminar + "  "
                           << "UE" + liminar + "01" << QStringLiteral("TPCOMBLIM")
                           << chave.arg(QStringLiteral("TPCOMBLIM"));
        // The code is the last field: a writer that trims trailing blanks leaves it out.
        QTest::newRow("U sem o código")
            << QStringLiteral("UELIM-1") << "UE" + liminar + "01" << QStringLiteral("TPCOMBLIM")
            << chave.arg(QStringLiteral("TPCOMBLIM"));
    }
    void combustivelEmBranco() {
        QFETCH(QString, recusada);
        QFETCH(QString, aceita);
        QFETCH(QString, tabela);
        QFETCH(QString, fim);
        m_amb->insere(QStringLiteral("TPCOMBUST"), {{"CDCOMBUST", "01"}, {"DTINICOMB", "2009-01-01"}});
        const QString t = "TE" + QStringLiteral("LIM-1").leftJustified(12) + "01022010";
        const QStringList log = importa(documento(QStringList{"Q", t, recusada, aceita}));
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith(QStringLiteral("7 ")), qPrintable(log[0]));
        QVERIFY2(log[0].endsWith(fim), qPrintable(log[0]));
        // The message has to name the field in words; the form with a colon is how a query
        // parameter is written and means nothing to the reader of the log.
        QVERIFY2(!log[0].contains(QStringLiteral(":CDCOMBUST")), qPrintable(log[0]));
        // Only the refused line is missing.
        QCOMPARE(conta("SITDIA", "CDINSCEST = ? AND DTREF = ?", {Inscricao, Ref}), 1);
        QCOMPARE(conta("MRESC"), 1);
        QCOMPARE(flag("STMRESC"), QStringLiteral("S"));
        QCOMPARE(conta("LIMMRESC"), 1);
        // The total of one, together with one row for fuel 01, proves that the blank code left no
        // row behind.
        QCOMPARE(conta(qPrintable(tabela)), 1);
        QCOMPARE(conta(qPrintable(tabela), "CDCOMBUST = '01' AND DTINICOMB = '2009-01-01'"), 1);
    }

    void linhaDoMapaQueNaoLe() {
        const QString r = "RE00001" + QStringLiteral("01") + "C" + "J" + QStringLiteral("12345678000195") +
                          "0000000001x3" + "456" + "E";
        const QStringList log = importa(documento(QStringList{r, "Q"}));
        QCOMPARE(log.size(), 1);
        QVERIFY2(log[0].startsWith(QStringLiteral("5 [KOVA-ERR004]")), qPrintable(log[0]));
        QCOMPARE(conta("MVMRESC"), 0);
        QCOMPARE(conta("MRESC"), 1);
    }
};

// Generates the main function that runs the class. The moc file is included after it because a
// Q_OBJECT class defined in a source file needs its generated code in the same unit.
QTEST_MAIN(TestImportacaoEspeciais)
#include "test_importacao_especiais.moc"
