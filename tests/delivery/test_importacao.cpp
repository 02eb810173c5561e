/*
 * Builds small load files in memory, runs them through the import and compares what comes out: the
 * log lines, the two period flags, the message of an escaped failure and the rows left in the
 * database. Each test describes its file with an ArquivoCarga, hands it to importa(), then looks
 * at the returned Execucao and queries the tables. init() gives every test, and every data row, a
 * new environment holding the same two taxpayers and one place, so counts start from zero. Tests
 * that run more than one import, or change the shared handler table, have to undo their own
 * changes in between.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "CargaTeste.h"
#include "UDMImport.h"
#include "UImportacao.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {
const QString Produtor = QStringLiteral("0012345-67");
const QString Contribuinte = QStringLiteral("081.234.56-7");

// One run over the file's bytes, as the window runs it.
struct Execucao {
    // Messages in the order the run reported them; the tests compare the whole list, so an extra
    // or missing message fails them.
    QStringList log;
    bool anterior = false;
    bool posterior = false;
    QString falha; // the message of a failure that escaped the run
};

// Opens the tables, runs the import and closes the tables again, also when the run ends in an
// ErroRegra. Another type of exception is not caught here and would reach the test.
Execucao importa(const QByteArray& bytes) {
    Execucao r;
    // QBuffer works on a non-const array that it does not own, so this copy is declared before the
    // buffer and outlives it.
    QByteArray dados = bytes;
    QBuffer buffer(&dados);
    buffer.open(QIODevice::ReadOnly);
    TDMImport dm;
    dm.AbreTabelas();
    TImportacao imp(buffer, dm, [&](const QString& s) { r.log << s; });
    // An ErroRegra that leaves Executa() becomes text in falha, so a test can check both the
    // message and what was stored before the failure.
    try {
        imp.Executa();
    } catch (const ErroRegra& e) {
        r.falha = e.mensagem();
    }
    dm.FechaTabelas();
    // The flags are read after the run in either case, so they also hold what was set before a
    // failure.
    r.anterior = imp.AnteriorA2006;
    r.posterior = imp.PosteriorA2019;
    return r;
}

// crlf picks the line ending written to the bytes; the content is otherwise the same.
Execucao importa(const ArquivoCarga& arquivo, bool crlf = false) {
    return importa(arquivo.conteudo(crlf));
}

// A note that the import accepts as it stands, given the rows from init(); tests spoil one field
// at a time. The issue date stays 15/03/2010 whatever reference is passed, so a note for 12/2018
// still carries a 2010 date.
NotaProdutorCarga nota(const QString& referencia = QStringLiteral("03/2010"),
                       const QString& numero = QStringLiteral("0000123")) {
    NotaProdutorCarga n;
    n.inscricao = Produtor;
    n.referencia = referencia;
    n.nota = numero;
    n.emissao = QStringLiteral("15/03/2010");
    n.destino = QStringLiteral("081234567");
    n.local = QStringLiteral("ES");
    n.natureza = QStringLiteral("01");
    n.tipo = QStringLiteral("02");
    n.valor = 1234.56;
    n.icms = 210.99;
    return n;
}
} // namespace

class TestImportacao : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

    int notas() const { return m_amb->conta(QStringLiteral("PRODUTORRURAL")); }

private slots:
    // Qt Test calls this before each test function and again before each data row, so no row sees
    // what another one stored.
    void init() {
        m_amb = std::make_unique<AmbienteTeste>();
        contribuinteCarga(m_amb->db(), Produtor);
        // The last argument is the taxpayer's TPDOC. With 1 a DS is accepted;
        // dsVerificacoesNaOrdem registers another taxpayer with 0 to get the refusal.
        contribuinteCarga(m_amb->db(), Contribuinte, 1);
        localCarga(m_amb->db(), QStringLiteral("ES"));
    }
    void cleanup() { m_amb.reset(); }

    void primeiraLinhaQueNaoEhCabecalhoNadaImporta_data() {
        // Only the first line varies. A good note and a trailer follow it in every case, so a
        // count of 0 shows that the run stopped at the first line.
        QTest::addColumn<QString>("primeira");
        QTest::newRow("registro 2") << QStringLiteral("2081234567032010");
        QTest::newRow("vazia") << QString();
        QTest::newRow("produtor") << QStringLiteral("O");
    }
    void primeiraLinhaQueNaoEhCabecalhoNadaImporta() {
        QFETCH(QString, primeira);
        ArquivoCarga a;
        a.linha(primeira).produtor(nota()).trailer(2, 0, 0, 1);
        const Execucao r = importa(a);
        QCOMPARE(r.log, QStringList{QStringLiteral("Formato de arquivo inválido!")});
        QCOMPARE(notas(), 0);
    }

    // With no bytes there is no first line to read, and the result is the same message as for a
    // wrong one.
    void arquivoVazioNaoTemFormato() {
        QCOMPARE(importa(QByteArray()).log, QStringList{QStringLiteral("Formato de arquivo inválido!")});
    }

    void cabecalhoComOutroTextoAindaImporta() {
        // A first line that starts with "1" but has other text is reported and the run goes on,
        // unlike a first line of another type, which ends it.
        ArquivoCarga a;
        a.cabecalho(QStringLiteral("1Arquivo de carga"))
            .produtor(nota())
            .linha(QStringLiteral("1Arquivo de carga KOVA "));
        // The second "1" line differs from the expected text by one trailing blank. It is reported
        // too, so the text is compared without trimming and the check also applies to a "1" line
        // further down.
        const Execucao r = importa(a);
        const QString invalido =
            QStringLiteral("Formato do arquivo inválido! Descrição do registro inicial inválida.");
        QCOMPARE(r.log, (QStringList{invalido, invalido}));
        QCOMPARE(notas(), 1);
    }

    void linhasVaziasEIgnoradasComSeuNumero() {
        ArquivoCarga a;
        // Numbers count from 1 and include the header and blank lines: the header is 1, the blank
        // 2, "X" 3, "3000" 4 and the last blank 5.
        a.cabecalho().vazia().linha(QStringLiteral("X qualquer coisa")).linha(QStringLiteral("3000")).vazia();
        QCOMPARE(importa(a).log,
                 (QStringList{QStringLiteral("2 Linha Vazia"), QStringLiteral("3 Linha Ignorada"),
                              QStringLiteral("4 Linha Ignorada"), QStringLiteral("5 Linha Vazia")}));
    }

    void finaisDeLinhaLfOuCrLfDaoOMesmo() {
        ArquivoCarga a;
        a.cabecalho().vazia().produtor(nota()).linha(QStringLiteral("Z"));
        const QStringList esperado{QStringLiteral("2 Linha Vazia"), QStringLiteral("4 Linha Ignorada")};
        QCOMPARE(importa(a, true).log, esperado);
        QCOMPARE(notas(), 1);
        // The same note would be refused as already declared in the next run, so the table is
        // emptied between runs.
        executa(QStringLiteral("DELETE FROM PRODUTORRURAL"));
        QCOMPARE(importa(a, false).log, esperado);
        QCOMPARE(notas(), 1);
        // The last line without its line break is still a line.
        QByteArray semFim = a.conteudo();
        semFim.chop(1);
        executa(QStringLiteral("DELETE FROM PRODUTORRURAL"));
        QCOMPARE(importa(semFim).log, esperado);
    }

    void trailerMostraAsContagensEEncerra() {
        ArquivoCarga a;
        // The counts in the trailer, 12 and 3, do not match this file, and no message complains:
        // they are shown as written, five digits wide. The note and the "X" after the trailer
        // leave neither a row nor a message, because the trailer ends the run.
        a.cabecalho().trailer(12, 3, 0, 0).produtor(nota()).linha(QStringLiteral("X"));
        QCOMPARE(importa(a).log, (QStringList{QStringLiteral("Sumário Final!"),
                                              QStringLiteral("Quantidade de Registros: 00012"),
                                              QStringLiteral("Quantidade de KOVA - Regime Normal: 00003"),
                                              QStringLiteral("Quantidade de KOVA - Regime Estimativa: 00000"),
                                              QStringLiteral("Quantidade de KOVA - Produtor Rural: 00000")}));
        QCOMPARE(notas(), 0);
    }

    void trailerCurtoMostraOQueHa() {
        ArquivoCarga a;
        // After the "D" only four characters are left for a five-column count, so the first one
        // shows "0001" and the other three are empty.
        a.cabecalho().linha(QStringLiteral("D0001"));
        QCOMPARE(importa(a).log, (QStringList{QStringLiteral("Sumário Final!"),
                                              QStringLiteral("Quantidade de Registros: 0001"),
                                              QStringLiteral("Quantidade de KOVA - Regime Normal: "),
                                              QStringLiteral("Quantidade de KOVA - Regime Estimativa: "),
                                              QStringLiteral("Quantidade de KOVA - Produtor Rural: ")}));
    }

    // ------------------------------------------------------------------ DS ("6")

    void dsAnteriorA2002SoAvisaNoFim() {
        // The VRTE for the month has to exist, or the line would be refused with "VRTE não
        // Cadastrada - 200105" and the flag would stay down.
        vrteCarga(m_amb->db(), QStringLiteral("200105"));
        ArquivoCarga a;
        a.cabecalho().ds(Contribuinte, QStringLiteral("05/2001"));
        const Execucao r = importa(a);
        QCOMPARE(r.log, QStringList());
        // The DS raises the flag without a message and without a row in DIASIMPL.
        QVERIFY(r.anterior);
        QVERIFY(!r.posterior);
        QCOMPARE(m_amb->conta(QStringLiteral("DIASIMPL")), 0);
    }

    void dsAPartirDe2002TemDuasLinhasESeusRegistrosSaoIgnorados() {
        vrteCarga(m_amb->db(), QStringLiteral("201003"));
        ArquivoCarga a;
        a.cabecalho().ds(Contribuinte, QStringLiteral("03/2010")).dsComplementos();
        const Execucao r = importa(a);
        QCOMPARE(r.log, (QStringList{QStringLiteral("A partir da Referência 01/2002 os contribuintes que"),
                                     QStringLiteral("entregavam DS MEE EPPE passarão a entregar DS."),
                                     QStringLiteral("3 Linha Ignorada"), QStringLiteral("4 Linha Ignorada"),
                                     QStringLiteral("5 Linha Ignorada")}));
        // The reference 03/2010 gets the two-line notice instead of the flag; the flag is for a DS
        // of the older period.
        QVERIFY(!r.anterior);
        QCOMPARE(m_amb->conta(QStringLiteral("DIASIMPL")), 0);
    }

    void dsVerificacoesNaOrdem_data() {
        QTest::addColumn<QString>("inscricao");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<bool>("vrte");
        QTest::addColumn<QString>("mensagem");
        // Each row fails one check, except where two faults are combined to show which check comes
        // first.
        QTest::newRow("não cadastrado")
            << QStringLiteral("082.000.00-1") << QStringLiteral("05/2001") << true
            << QStringLiteral("O contribuinte 082.000.00-1 ainda não esta cadastrado no sistema");
        // Two faults at once: TPDOC 0 and no VRTE. The message about the DS wins, so that check
        // comes before the VRTE lookup. The number is written 0012345-67 here but reported as
        // 001.234.56-7, since the digits are put into the other mask.
        QTest::newRow("não declara DS, mesmo sem VRTE")
            << Produtor << QStringLiteral("05/2001") << false
            << QStringLiteral("O contribuinte 001.234.56-7 não declara DS");
        QTest::newRow("sem VRTE") << Contribuinte << QStringLiteral("05/2001") << false
                                  << QStringLiteral("VRTE não Cadastrada - 200105");
        // The VRTE is stored even for the impossible month 200113, so a missing VRTE cannot be the
        // reason for the refusal.
        QTest::newRow("mês 13") << Contribuinte << QStringLiteral("13/2001") << true
                                << QStringLiteral("Referencia Invalida - 200113");
        QTest::newRow("ano 1989") << Contribuinte << QStringLiteral("05/1989") << true
                                  << QStringLiteral("Referencia Invalida - 198905");
        // A field that cannot be converted is reported with the number of its line in front, here
        // 2; the messages of the other rows have no line number.
        QTest::newRow("mês que não é número") << Contribuinte << QStringLiteral("AB/2001") << true
                                              << QStringLiteral("2 'AB' não é um número válido.");
    }
    void dsVerificacoesNaOrdem() {
        QFETCH(QString, inscricao);
        QFETCH(QString, referencia);
        QFETCH(bool, vrte);
        QFETCH(QString, mensagem);
        // The producer row is also a registered taxpayer, with TPDOC 0.
        contribuinteCarga(m_amb->db(), QStringLiteral("001.234.56-7"), 0);
        // Turns the reference round into the key of the VRTE table: "05/2001" gives "2001" + "05"
        // = "200105".
        if (vrte) vrteCarga(m_amb->db(), referencia.mid(3, 4) + referencia.left(2));
        ArquivoCarga a;
        a.cabecalho().ds(inscricao, referencia);
        const Execucao r = importa(a);
        // Exactly one message is expected, so the first failed check ends the work on that line.
        QCOMPARE(r.log, QStringList{mensagem});
        // A refused DS does not raise the flag, although most of these references are from before
        // 2002.
        QVERIFY(!r.anterior);
    }

    // A stored VRTE of 0 is no VRTE: the load says so as for a missing month.
    void dsComVrteZero() {
        vrteCarga(m_amb->db(), QStringLiteral("200105"), 0.0);
        ArquivoCarga a;
        a.cabecalho().ds(Contribuinte, QStringLiteral("05/2001"));
        const Execucao r = importa(a);
        QCOMPARE(r.log, QStringList{QStringLiteral("VRTE não Cadastrada - 200105")});
        QVERIFY(!r.anterior);
    }

    // --------------------------------------------------------- producer ("O")

    void notaDeProdutorGravada() {
        ArquivoCarga a;
        // The blanks in the number are there on purpose: " 1 2 3 " has to be stored as "123", with
        // the inner blanks removed as well as the outer ones.
        a.cabecalho().produtor(nota(QStringLiteral("03/2010"), QStringLiteral(" 1 2 3 ")));
        QCOMPARE(importa(a).log, QStringList());
        QSqlQuery q = executa(
            QStringLiteral("SELECT NRINSCEST, DTREF, NRNOTA, DTEMISSAO, NRINSCDEST, SGLOCAL, "
                           "NTOPERACAO, TPOPERACAO, VLNOTA, VLICMS, STTIPO, STLOCAL FROM PRODUTORRURAL"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), Produtor);
        QCOMPARE(q.value(1).toString(), QStringLiteral("03/2010"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("123"));
        // The file gives the day first, 15/03/2010; the table holds the ISO form as text.
        QCOMPARE(q.value(3).toString(), QStringLiteral("2010-03-15"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("081234567"));
        QCOMPARE(q.value(5).toString(), QStringLiteral("ES"));
        QCOMPARE(q.value(6).toInt(), 1);
        QCOMPARE(q.value(7).toInt(), 2);
        QCOMPARE(q.value(8).toDouble(), 1234.56);
        QCOMPARE(q.value(9).toDouble(), 210.99);
        // STTIPO and STLOCAL are left NULL by the import of a note; they are not filled with an
        // empty string or a zero.
        QVERIFY(q.value(10).isNull());
        QVERIFY(q.value(11).isNull());
        QVERIFY(!q.next());
    }

    void mesmaNotaDuasVezes() {
        ArquivoCarga a;
        a.cabecalho()
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("123")))
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("0 123")));
        // "0 123" is another note ("0123"); the same note again is refused.
        a.produtor(nota(QStringLiteral("03/2010"), QStringLiteral("  123  ")));
        // The message shows the number after the blanks were removed. Leading zeros are kept,
        // which is why "0123" and "123" count as two notes.
        QCOMPARE(importa(a).log, QStringList{QStringLiteral(
                                     "O contribuinte 0012345-67 já declarou Produtor Rural na referência "
                                     "03/2010 para a nota número 123")});
        QCOMPARE(notas(), 2);
    }

    void notaRecusada_data() {
        QTest::addColumn<QString>("inscricao");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("emissao");
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("valor"); // columns 50-59 written over, when given
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<bool>("anterior");
        const QString ok = QStringLiteral("15/03/2010");
        const QString es = QStringLiteral("ES");
        QTest::newRow("não cadastrado")
            << QStringLiteral("0099999-99") << QStringLiteral("03/2010") << ok << es << QString()
            << QStringLiteral("O contribuinte 0099999-99 ainda não está cadastrado no sistema") << false;
        // The reference is checked for a real month as well as for its period; 00/2010 is invalid
        // and does not raise the flag.
        QTest::newRow("mês 00") << Produtor << QStringLiteral("00/2010") << ok << es << QString()
                                << QStringLiteral("Referência Inválida - 00/2010") << false;
        // An old reference gives no message at all, only the flag, which is why the expected text
        // is empty and the last column is true.
        QTest::newRow("antes de 2006")
            << Produtor << QStringLiteral("12/2005") << ok << es << QString() << QString() << true;
        QTest::newRow("data inexistente")
            << Produtor << QStringLiteral("03/2010") << QStringLiteral("31/02/2010") << es << QString()
            << QStringLiteral("2 Data Inválida.") << false;
        QTest::newRow("data em branco") << Produtor << QStringLiteral("03/2010") << QString() << es
                                        << QString() << QStringLiteral("2 Data Inválida.") << false;
        // The place field is five columns wide and is quoted untrimmed, so "XY 1" comes back with
        // a blank behind it.
        QTest::newRow("local desconhecido")
            << Produtor << QStringLiteral("03/2010") << ok << QStringLiteral("XY 1") << QString()
            << QStringLiteral("Código de UF ou Munícipo inválido: XY 1 ") << false;
        QTest::newRow("valor com letra")
            << Produtor << QStringLiteral("03/2010") << ok << es << QStringLiteral("00001A3456")
            << QStringLiteral("2 '00001A3456' não é um número válido.") << false;
        // A blank amount is refused as not being a number; it is not read as zero.
        QTest::newRow("valor em branco")
            << Produtor << QStringLiteral("03/2010") << ok << es << QStringLiteral("          ")
            << QStringLiteral("2 '          ' não é um número válido.") << false;
    }
    void notaRecusada() {
        QFETCH(QString, inscricao);
        QFETCH(QString, referencia);
        QFETCH(QString, emissao);
        QFETCH(QString, local);
        QFETCH(QString, valor);
        QFETCH(QString, mensagem);
        QFETCH(bool, anterior);
        NotaProdutorCarga n = nota(referencia);
        n.inscricao = inscricao;
        n.emissao = emissao;
        n.local = local;
        ArquivoCarga a;
        a.cabecalho();
        // A second file holding just this record, used to get the record's text so that single
        // columns can be overwritten before it goes into the real file.
        ArquivoCarga so;
        so.produtor(n);
        // Latin-1 gives one character per byte, so string positions match file columns. The last
        // character, the line break, is dropped because linha() adds its own.
        QString linha = QString::fromLatin1(so.conteudo()).chopped(1);
        // Index 49 is column 50, and ten characters reach column 59. The replacement has to be ten
        // characters long too, or the columns behind it would shift.
        if (!valor.isEmpty()) linha.replace(49, 10, valor);
        a.linha(linha);
        const Execucao e = importa(a);
        // An empty expected message stands for an empty log, not for a log with one empty line.
        QCOMPARE(e.log, mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        QCOMPARE(e.anterior, anterior);
        QCOMPARE(notas(), 0);
    }

    void notasForaDaJanelaSoMarcam() {
        ArquivoCarga a;
        // The upper edge of the period: 12/2018 is stored, while 01/2019 and 03/2020 only raise
        // the flag.
        a.cabecalho()
            .produtor(nota(QStringLiteral("01/2019")))
            .produtor(nota(QStringLiteral("03/2020")))
            .produtor(nota(QStringLiteral("12/2018")));
        const Execucao r = importa(a);
        QCOMPARE(r.log, QStringList());
        QVERIFY(r.posterior);
        QVERIFY(!r.anterior);
        QCOMPARE(notas(), 1);
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL"), QStringLiteral("DTREF = '12/2018'")), 1);
    }

    void linhaCurtaNaoLeForaDaLinha() {
        ArquivoCarga a;
        // Each field takes what is left of the line. "O0012345" ends before the last two digits
        // and shows as "0012345-"; "6" leaves just the punctuation of the mask; in the third line
        // the reference "03201" is read as month 03 and year 201, which is refused.
        a.cabecalho()
            .linha(QStringLiteral("O0012345"))
            .linha(QStringLiteral("6"))
            .linha(QStringLiteral("O00123456703201"));
        const Execucao r = importa(a);
        QCOMPARE(r.log,
                 (QStringList{QStringLiteral("O contribuinte 0012345- ainda não está cadastrado no sistema"),
                              QStringLiteral("O contribuinte ..- ainda não esta cadastrado no sistema"),
                              QStringLiteral("Referência Inválida - 03/201")}));
    }

    // -------------------------------------------------------- escaped failure

    void falhaDoBancoEscapaComMensagemEOAnteriorFica() {
        // The trigger makes the database itself refuse note 2. In SQLite, ABORT undoes the failing
        // statement and leaves earlier ones of the same transaction in place.
        executa(QStringLiteral("CREATE TRIGGER recusa BEFORE INSERT ON PRODUTORRURAL WHEN NEW.NRNOTA = '2' "
                               "BEGIN SELECT RAISE(ABORT, 'disco cheio'); END"));
        ArquivoCarga a;
        a.cabecalho()
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("1")))
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("2")))
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("3")));
        const Execucao r = importa(a);
        // The message starts with the program's own sentence and has the database's text after the
        // line break, so both parts are checked.
        QVERIFY2(r.falha.startsWith(QStringLiteral("Não foi possível gravar na tabela PRODUTORRURAL.\n")),
                 qPrintable(r.falha));
        QVERIFY(r.falha.contains(QStringLiteral("disco cheio")));
        // Note 1 stays, note 2 was refused, and note 3 was not reached because the failure ended
        // the run.
        QCOMPARE(notas(), 1);
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL"), QStringLiteral("NRNOTA = '1'")), 1);
    }

    void construtorEscreveOsCampos() {
        // Amounts are written in cents, filled with zeros to the width. A minus sign takes one of
        // the columns: -123.45 in 11 columns is "-" and ten digits.
        QCOMPARE(CampoValorCarga(1234.56, 11), QStringLiteral("00000123456"));
        QCOMPARE(CampoValorCarga(-123.45, 11), QStringLiteral("-0000012345"));
        QCOMPARE(CampoDataCarga(QDate(2010, 3, 5)), QStringLiteral("05032010"));
        // An invalid date is written as eight zeros, so the field keeps its width.
        QCOMPARE(CampoDataCarga(QDate()), QStringLiteral("00000000"));
        // The coffee records put the year first, the others the day first.
        QCOMPARE(CampoDataCafeCarga(QDate(2010, 3, 5)), QStringLiteral("20100305"));
        // The width is the sum of both arguments: 12 whole digits and 3 decimals make 15
        // characters without a decimal point, so 0.5 ends in "500".
        QCOMPARE(CampoVolumeCarga(12.345, 12, 3), QStringLiteral("000000000012345"));
        QCOMPARE(CampoVolumeCarga(0.5, 12, 3), QStringLiteral("000000000000500"));
        QCOMPARE(DigitosInscricao(QStringLiteral("081.234.56-7")), QStringLiteral("081234567"));
        // One type digit, a four-character code and five amounts of 11 columns make 60 characters.
        const QString l = DocumentoCarga::registro5({QStringLiteral("5100"), {1, 2, 3, 4, 5.5}}).linha();
        QCOMPARE(l, QStringLiteral("5"
                                   "5100"
                                   "00000000100"
                                   "00000000200"
                                   "00000000300"
                                   "00000000400"
                                   "00000000550"));
        QCOMPARE(ArquivoCarga().cabecalho().vazia().conteudo(true),
                 QByteArray("1Arquivo de carga KOVA\r\n\r\n"));
    }

    void falhaQueEscapaMantemOQueFoiGravado() {
        // This is a reference to the table the import uses, so the change below is seen by every
        // later run until the copy is put back.
        auto& tratadores = TratadoresCarga();
        const auto original = tratadores;
        tratadores.insert(QLatin1Char('Z'), [](TImportacao& imp) {
            // Writes, then fails: its own row goes, the earlier notes stay.
            imp.EmRegistro([&] {
                // The insert succeeds first, so the row with number 9 can only be missing at the
                // end if EmRegistro undid it when the exception passed through.
                imp.DM.t_PRODUTORRURAL.insere(
                    {QStringLiteral("NRINSCEST"), QStringLiteral("DTREF"), QStringLiteral("NRNOTA")},
                    {Produtor, QStringLiteral("04/2010"), QStringLiteral("9")});
                throw ErroRegra(QStringLiteral("Falha de teste."));
            });
        });
        ArquivoCarga a;
        a.cabecalho()
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("1")))
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("2")))
            .linha(QStringLiteral("Z"))
            .produtor(nota(QStringLiteral("03/2010"), QStringLiteral("3")));
        const Execucao r = importa(a);
        // Restored straight after the run, before the comparisons: a failed QCOMPARE returns at
        // once, and a leftover "Z" handler would break the tests that expect "Z" to be ignored.
        tratadores = original;
        QCOMPARE(r.falha, QStringLiteral("Falha de teste."));
        // Notes 1 and 2 came before the failure and stay; note 3 came after it and was not read.
        QCOMPARE(notas(), 2);
        QCOMPARE(m_amb->conta(QStringLiteral("PRODUTORRURAL"), QStringLiteral("NRNOTA = '9'")), 0);
        // The run's transaction is over: later writes are the database's own.
        QVERIFY(!valorUnico(QStringLiteral("SELECT 1 FROM PRODUTORRURAL WHERE NRNOTA = '3'")).isValid());
        executa(QStringLiteral("DELETE FROM PRODUTORRURAL WHERE NRNOTA = '1'"));
        QCOMPARE(notas(), 1);
    }
};

QTEST_MAIN(TestImportacao)
#include "test_importacao.moc"
