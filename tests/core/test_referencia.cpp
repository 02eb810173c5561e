/*
 * Pins down the routines that read, convert, shift and check reference months written as month,
 * bar and year. The tests are table-driven: a _data function fills the columns and the test
 * function of the same name runs once for a row. QTEST takes the expected value from the column it
 * names, so the bodies fetch little more than the input. The routines work on text, dates and
 * numbers alone, so the cases need no set-up and can run in any order.
 */
#include "Erros.h"
#include "UReferencia.h"

#include <QTest>

// The reference month's one home: the positional routines read the text by place
// and give the same results callers had when they sliced it themselves, also for
// an empty or malformed text; the checked ones refuse what is not a month.
namespace {
// A mesAceito row whose text is no month.
constexpr int NaoEMes = 2;
} // namespace

class TestReferencia : public QObject {
    Q_OBJECT

private slots:
    void posicional_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("ano");
        QTest::addColumn<QString>("mes");
        QTest::addColumn<QString>("anoMes");
        QTest::addColumn<QString>("anoMesOuVazio");
        QTest::addColumn<QDate>("primeiroDia");
        QTest::addColumn<QString>("primeiroDiaIso");
        QTest::addColumn<int>("contaMeses");
        // ContaMeses is year times 12 plus month minus 1, which makes consecutive months
        // consecutive numbers: 03/2005 gives 24062 and 12/2004 gives 24059, three months apart.
        QTest::newRow("março") << "03/2005"
                               << "2005"
                               << "03"
                               << "200503"
                               << "200503" << QDate(2005, 3, 1) << "2005-03-01" << 2005 * 12 + 2;
        QTest::newRow("dezembro") << "12/2004"
                                  << "2004"
                                  << "12"
                                  << "200412"
                                  << "200412" << QDate(2004, 12, 1) << "2004-12-01" << 2004 * 12 + 11;
        // An empty text gives year 0 and month 0, hence 0 * 12 + 0 - 1 = -1.
        QTest::newRow("vazia") << ""
                               << ""
                               << ""
                               << ""
                               << "" << QDate() << "" << -1;
        // With the leading zero missing, the text is cut in the wrong places: the first two
        // characters are "7/" and those from the fourth on are "005". "7/" is no number and counts
        // as 0, so the month count is 5 * 12 - 1 = 59. AnoMesOuVazio gives an empty text instead
        // of the garbled one.
        QTest::newRow("mês de um dígito") << "7/2005"
                                          << "005"
                                          << "7/"
                                          << "0057/"
                                          << "" << QDate() << "" << 5 * 12 - 1;
        // The blank mask has the full seven characters, so AnoMesOuVazio lets it through as six
        // blanks. Callers cannot take a filled result as proof of a real month.
        QTest::newRow("máscara em branco") << "  /    "
                                           << "    "
                                           << "  "
                                           << "      "
                                           << "      " << QDate() << "" << -1;
        // The text routines do not look at the range of the month, but no date exists for it. Its
        // count equals that of 01/2006.
        QTest::newRow("mês 13") << "13/2005"
                                << "2005"
                                << "13"
                                << "200513"
                                << "200513" << QDate() << "" << 2005 * 12 + 12;
        // The extra character makes AnoMesOuVazio return an empty text, while the other routines
        // read their fixed places and ignore it.
        QTest::newRow("com espaço à direita") << "03/2005 "
                                              << "2005"
                                              << "03"
                                              << "200503"
                                              << "" << QDate(2005, 3, 1) << "2005-03-01" << 2005 * 12 + 2;
    }
    void posicional() {
        QFETCH(QString, referencia);
        QTEST(AnoReferencia(referencia), "ano");
        QTEST(MesReferencia(referencia), "mes");
        QTEST(AnoMesReferencia(referencia), "anoMes");
        QTEST(AnoMesOuVazio(referencia), "anoMesOuVazio");
        QTEST(PrimeiroDiaReferencia(referencia), "primeiroDia");
        QTEST(PrimeiroDiaIso(referencia), "primeiroDiaIso");
        // toInt gives 0 for a text that is no number, which is where the -1 of the empty and blank
        // rows comes from.
        QTEST(ContaMeses(AnoReferencia(referencia).toInt(), MesReferencia(referencia).toInt()), "contaMeses");
    }

    void anoMesParaReferencia_data() {
        QTest::addColumn<QString>("anoMes");
        QTest::addColumn<QString>("referencia");
        QTest::newRow("junho") << "200506"
                               << "06/2005";
        // The bar is written even when both parts are empty, so the result for an empty input is
        // not empty.
        QTest::newRow("vazio") << ""
                               << "/";
        // The first four characters are taken as the year; nothing is left for the month.
        QTest::newRow("curto") << "2005"
                               << "/2005";
    }
    void anoMesParaReferencia() {
        QFETCH(QString, anoMes);
        QTEST(ReferenciaAnoMes(anoMes), "referencia");
    }

    void anoMesData_data() {
        QTest::addColumn<QDate>("data");
        QTest::addColumn<QString>("anoMes");
        QTest::newRow("fevereiro") << QDate(2004, 2, 29) << "200402";
        QTest::newRow("dezembro") << QDate(1999, 12, 31) << "199912";
        // An invalid date gives an empty text, not zeros.
        QTest::newRow("inválida") << QDate() << "";
    }
    void anoMesData() {
        QFETCH(QDate, data);
        QTEST(AnoMesData(data), "anoMes");
    }

    void somaMeses_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<int>("meses");
        QTest::addColumn<QString>("esperado");
        QTest::addColumn<QString>("esperadoDS");
        // The sum returns the month without a leading zero, so its result does not suit the
        // routines that read by place. In month counts, 11/2004 is 24058; plus 2 is 24060, which
        // is month 1 of 2005.
        QTest::newRow("vira o ano") << "11/2004" << 2 << "1/2005"
                                    << "1/2005";
        // Here 24060 - 1 = 24059, which is month 12 of 2004.
        QTest::newRow("volta o ano") << "01/2005" << -1 << "12/2004"
                                     << "12/2004";
        QTest::newRow("sete meses") << "06/2005" << 7 << "1/2006"
                                    << "1/2006";
        QTest::newRow("doze para trás") << "12/2005" << -12 << "12/2004"
                                        << "12/2004";
        QTest::newRow("nenhum") << "09/2005" << 0 << "9/2005"
                                << "9/2005";
        // The empty text counts as -1, so one month more is 0: month 1 of year 0, with the year
        // padded to four digits.
        QTest::newRow("vazia") << "" << 1 << "1/0000"
                               << "1/0000";
    }
    void somaMeses() {
        QFETCH(QString, referencia);
        QFETCH(int, meses);
        QTEST(SomaMeses(referencia, meses), "esperado");
        // SomaMesesDS takes year and month run together, yet returns the same month, bar and year
        // form as SomaMeses.
        QTEST(SomaMesesDS(AnoMesReferencia(referencia), meses), "esperadoDS");
    }

    void mesAnterior_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("anterior");
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QDate>("fim");
        QTest::newRow("janeiro") << "01/2010"
                                 << "12/2009" << QDate(2010, 1, 1) << QDate(2010, 1, 31);
        // Unlike the positional routines, these accept a one-digit month, and the month they
        // return has two digits.
        QTest::newRow("mês de um dígito") << "3/2010"
                                          << "02/2010" << QDate(2010, 3, 1) << QDate(2010, 3, 31);
        QTest::newRow("março de ano bissexto") << "03/2012"
                                               << "02/2012" << QDate(2012, 3, 1) << QDate(2012, 3, 31);
        // Blanks around the text are ignored, and the end of February follows the leap year.
        QTest::newRow("entre espaços") << " 02/2012 "
                                       << "01/2012" << QDate(2012, 2, 1) << QDate(2012, 2, 29);
        QTest::newRow("abril") << "04/2005"
                               << "03/2005" << QDate(2005, 4, 1) << QDate(2005, 4, 30);
    }
    void mesAnterior() {
        QFETCH(QString, referencia);
        QString r;
        // The previous month comes back through the second argument. The two dates checked below
        // belong to the reference itself, not to the month before it.
        CalculaMesAnterior(referencia, r);
        QTEST(r, "anterior");
        QTEST(CalculaInicioReferencia(referencia), "inicio");
        QTEST(CalculaFimReferencia(referencia), "fim");
    }

    void mesAceito_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<bool>("aceito");
        QTest::addColumn<int>("posicao");
        // The accepted months run from 01/2006 to 12/2018, both included. The position is -1
        // before that span, 0 inside it and 1 after it; the four rows at the edges catch a shift
        // by one month.
        QTest::newRow("primeiro aceito") << "01/2006" << true << 0;
        QTest::newRow("ultimo aceito") << "12/2018" << true << 0;
        QTest::newRow("no meio") << "06/2012" << true << 0;
        QTest::newRow("mes sem zero") << "1/2006" << true << 0;
        QTest::newRow("entre brancos") << " 07/2010 " << true << 0;
        QTest::newRow("logo antes") << "12/2005" << false << -1;
        QTest::newRow("logo depois") << "01/2019" << false << 1;
        QTest::newRow("muito antes") << "05/1995" << false << -1;
        QTest::newRow("muito depois") << "03/2024" << false << 1;
        // Texts that are no month: no position to ask.
        QTest::newRow("vazio") << "" << false << NaoEMes;
        QTest::newRow("so a barra") << "  /    " << false << NaoEMes;
        QTest::newRow("mes treze") << "13/2010" << false << NaoEMes;
        QTest::newRow("mes zero") << "00/2010" << false << NaoEMes;
        QTest::newRow("mes noventa e nove") << "99/2018" << false << NaoEMes;
        QTest::newRow("ano primeiro") << "201001" << false << NaoEMes;
        QTest::newRow("ano e mes") << "2010/01" << false << NaoEMes;
        QTest::newRow("letras") << "ab/cdef" << false << NaoEMes;
        QTest::newRow("ano curto") << "01/206" << false << NaoEMes;
    }

    void mesAceito() {
        QFETCH(QString, referencia);
        QFETCH(int, posicao);
        QTEST(MesAceito(referencia), "aceito");
        // For a text that is no month there is no first day to take year and month from;
        // CalculaInicioReferencia throws ErroRegra for such texts, so the question is left out.
        if (posicao != NaoEMes) {
            QCOMPARE(PosicaoNosMesesAceitos(CalculaInicioReferencia(referencia).year(),
                                            CalculaInicioReferencia(referencia).month()),
                     posicao);
        }
    }

    // The position is asked with year and month apart; a month that does not exist
    // falls nowhere, not into the next year.
    void posicaoNosMesesAceitos_data() {
        QTest::addColumn<int>("ano");
        QTest::addColumn<int>("mes");
        QTest::addColumn<int>("posicao");
        QTest::newRow("12/2018") << 2018 << 12 << 0;
        QTest::newRow("01/2019") << 2019 << 1 << 1;
        QTest::newRow("01/2006") << 2006 << 1 << 0;
        QTest::newRow("12/2005") << 2005 << 12 << -1;
        // As a plain month count, 00/2018 would be 12/2017 and look accepted. It has to be refused
        // instead.
        QTest::newRow("00/2018") << 2018 << 0 << NaoEMes;
        QTest::newRow("13/2018") << 2018 << 13 << NaoEMes;
        QTest::newRow("99/2018") << 2018 << 99 << NaoEMes;
        QTest::newRow("00/2006") << 2006 << 0 << NaoEMes;
        // 2005 * 12 + 12 is 24072, the same count as 01/2006, so without a check of the month this
        // would pass as the first accepted one.
        QTest::newRow("13/2005") << 2005 << 13 << NaoEMes;
    }
    void posicaoNosMesesAceitos() {
        QFETCH(int, ano);
        QFETCH(int, mes);
        QFETCH(int, posicao);
        // MesExiste and the exception must agree: whoever asks MesExiste first can call
        // PosicaoNosMesesAceitos without meeting the error.
        QCOMPARE(MesExiste(mes), posicao != NaoEMes);
        if (posicao == NaoEMes)
            QVERIFY_THROWS_EXCEPTION(ErroRegra, PosicaoNosMesesAceitos(ano, mes));
        else
            QCOMPARE(PosicaoNosMesesAceitos(ano, mes), posicao);
    }

    void recusaOQueNaoEMes_data() {
        QTest::addColumn<QString>("referencia");
        QTest::newRow("vazia") << "";
        QTest::newRow("mês 13") << "13/2010";
        QTest::newRow("mês 0") << "00/2010";
        QTest::newRow("ano primeiro") << "2010/03";
        QTest::newRow("letras") << "ab/2010";
        QTest::newRow("máscara em branco") << "  /    ";
        // A reader by place would take 2010 and miss the fifth digit; the checked routines look at
        // the whole text.
        QTest::newRow("ano de cinco dígitos") << "03/20105";
        QTest::newRow("sem barra") << "03-2010";
    }
    void recusaOQueNaoEMes() {
        QFETCH(QString, referencia);
        QString r;
        // The three routines must refuse the same texts. r is just the output argument the call
        // needs; its content after the exception is not checked.
        QVERIFY_THROWS_EXCEPTION(ErroRegra, CalculaMesAnterior(referencia, r));
        QVERIFY_THROWS_EXCEPTION(ErroRegra, CalculaInicioReferencia(referencia));
        QVERIFY_THROWS_EXCEPTION(ErroRegra, CalculaFimReferencia(referencia));
    }
};

QTEST_GUILESS_MAIN(TestReferencia)
#include "test_referencia.moc"
