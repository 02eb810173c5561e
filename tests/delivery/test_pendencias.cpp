// The pending-items validation frame: output layout, counters, stacked codes, the
// document-only write-backs, the header totals, the lines by era and the shared
// routines the checks use.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DocumentoPendTeste.h"
#include "Erros.h"
#include "Formatos.h"
#include "GanchoModalTeste.h"
#include "UComandLinhas.h"
#include "UDMDia_MRESC.h"
#include "UPend.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace {
const QString Insc = QStringLiteral("081.234.56-7");
// Rows under this second registration act as controls: a query or update that forgets to filter by
// taxpayer changes them or counts them.
const QString Outra = QStringLiteral("082.000.01-0");
const QString Ref = QStringLiteral("05/2010");

// What the window showed when it was shown.
struct Mostrado {
    QStringList linhas;
    QString titulo;
    // Both defaults are the reverse of what the main-window tests expect, so those tests fail if
    // the hook never ran.
    bool cancelarVisivel = true;
    bool okVisivel = false;
};

// Shows the window through the modal hook, records it and answers with `resposta`.
GanchoModal registra(Mostrado& m, int resposta) {
    // The record is captured by reference, so it has to outlive the hook; the tests declare it
    // before the GanchoModalTeste. The cast is unchecked and relies on the pending-items window
    // being the dialog that opens.
    return [&m, resposta](QDialog& d) {
        auto& f = static_cast<TF_Pend&>(d);
        m.linhas = f.mm_Erro->toPlainText().split(QLatin1Char('\n'));
        m.titulo = f.windowTitle();
        // isHidden looks at the button's own state. isVisible would also be false whenever the
        // parent window is not on screen, which would make a shown button look hidden.
        m.cancelarVisivel = !f.cb_Cancel->isHidden();
        m.okVisivel = !f.cb_OK->isHidden();
        return resposta;
    };
}

// Stands in for the map module with fixed lines, whatever registration and reference it is called
// with. The first letter of a line sorts it: E for an error, O for an observation; the list is
// copied into the function, so the argument may be a temporary.
ItensMRESC itens(const QStringList& linhas) {
    return [linhas](const QString&, const QString&, QStringList& lista) { lista << linhas; };
}

qint64 alteracoes(const AmbienteTeste& amb) {
    // SQLite's total_changes counts rows inserted, updated or deleted on this connection since it
    // was opened. An UPDATE that stores the value already there counts too, so an equal figure
    // before and after means that no row was written, not just that the contents look the same.
    return valorUnico(amb.db(), QStringLiteral("SELECT total_changes()")).toLongLong();
}

// The same amount goes into three columns, so one comparison later tells whether the row was
// zeroed or left alone.
void giicms(const AmbienteTeste& amb, const QString& insc, const QString& ref, const QString& local,
            double valor) {
    amb.insere(QStringLiteral("GIICMS"), {{QStringLiteral("NRINSCEST"), insc},
                                          {QStringLiteral("DTREF"), ref},
                                          {QStringLiteral("SGLOCAL"), local},
                                          {QStringLiteral("TIPO"), QStringLiteral("E")},
                                          {QStringLiteral("VLCONTABIL"), valor},
                                          {QStringLiteral("VLBASECALC"), valor},
                                          {QStringLiteral("VLOUTRAS"), valor}});
}

// Both flags start as N, so a later S can come only from the validation.
void infesp(const AmbienteTeste& amb, const QString& insc, const QString& ref) {
    amb.insere(QStringLiteral("INFESP"), {{QStringLiteral("NRINSCEST"), insc},
                                          {QStringLiteral("DTREF"), ref},
                                          {QStringLiteral("STGIICMS"), QStringLiteral("N")},
                                          {QStringLiteral("STESTOQUE"), QStringLiteral("N")}});
}
} // namespace

class TestPendencias : public QObject {
    Q_OBJECT

private slots:
    void saidaComUmErroEDuasObservacoes() {
        AmbienteTeste amb;
        adicionaDocumentoSemPendencias(amb, Insc, Ref);
        Mostrado m;
        GanchoModalTeste modal(registra(m, QDialog::Accepted));
        // Wrapping example: the words up to "inicial da " take 61 characters, and "referência "
        // would bring them to 72, over the 70 that a line holds, so it moves to an indented second
        // line.
        const QString longo =
            QStringLiteral("Estoque final do combustível diferente do estoque inicial da referência "
                           "seguinte");
        // Errors and observations arrive mixed. The output groups them by kind while keeping their
        // order of arrival, and the line starting with X appears in neither group and in neither
        // count.
        const bool ok = VerificaPendenciasDIA(
            Insc, Ref, true,
            itens({QStringLiteral("OPrimeira observação"), QStringLiteral("E") + longo,
                   QStringLiteral("XLinha ignorada"), QStringLiteral("OSegunda observação")}));
        QVERIFY(ok);
        QCOMPARE(modal.classes, QStringList{QStringLiteral("TF_Pend")});
        QCOMPARE(QtdErros, 1);
        QCOMPARE(QtdObservacoes, 2);
        const QStringList esperado{
            QStringLiteral("Erros"),
            QStringLiteral(". Estoque final do combustível diferente do estoque inicial da "),
            QStringLiteral("  referência seguinte "),
            QString(),
            QStringLiteral("Total de Erros        ===>    1"),
            QString(),
            QStringLiteral("Observações"),
            QStringLiteral(". Primeira observação "),
            QStringLiteral(". Segunda observação "),
            QString(),
            QStringLiteral("Total de Observações  ===>    2"),
        };
        QCOMPARE(m.linhas, esperado);
        QCOMPARE(m.titulo, QStringLiteral("Pendências Verificadas [%1]").arg(Insc));
        // The third argument of the validation decides the buttons: with true the window offers OK
        // without Cancel, and with false Cancel is there too, as contadoresEResultado checks.
        QVERIFY(m.okVisivel);
        QVERIFY(!m.cancelarVisivel);
    }

    void semPendenciasDaJanelaPrincipalMostraListaVazia() {
        AmbienteTeste amb;
        adicionaDocumentoSemPendencias(amb, Insc, Ref);
        Mostrado m;
        GanchoModalTeste modal(registra(m, QDialog::Accepted));
        // With true the window opens even when nothing is pending and shows both headings with
        // zero totals. The empty ItensMRESC must simply contribute no items.
        QVERIFY(VerificaPendenciasDIA(Insc, Ref, true, ItensMRESC()));
        QCOMPARE(m.linhas, (QStringList{QStringLiteral("Erros"), QString(),
                                        QStringLiteral("Total de Erros        ===>    0"), QString(),
                                        QStringLiteral("Observações"), QString(),
                                        QStringLiteral("Total de Observações  ===>    0")}));
        QVERIFY(!m.cancelarVisivel);
    }

    void itensDoModuloDoMapa() {
        AmbienteTeste amb;
        amb.adicionaContribuinte(Insc, QStringLiteral("POSTO TESTE LTDA"),
                                 {{QStringLiteral("TPMRESC"), QStringLiteral("R")}});
        adicionaDocumentoSemPendencias(amb, Insc, Ref);
        // A map declared for the previous reference and none for this one.
        amb.insere(QStringLiteral("MRESC"), {{QStringLiteral("NRINSCEST"), Insc},
                                             {QStringLiteral("DTREF"), QStringLiteral("04/2010")}});
        TDMDia_MRESC mapa;
        // The module is opened for the same registration and reference as the validation that
        // receives it below, so its items concern this document.
        mapa.AbreMRESC(Insc, Ref, false);
        Mostrado m;
        GanchoModalTeste modal(registra(m, QDialog::Accepted));
        QVERIFY(VerificaPendenciasDIA(Insc, Ref, false, mapa));
        QCOMPARE(QtdErros, 0);
        QCOMPARE(QtdObservacoes, 1);
        // The heading's position is looked up because the error section comes before it. A missing
        // heading gives -1, which the next check rejects before the position is used.
        const qsizetype obs = m.linhas.indexOf(QStringLiteral("Observações"));
        QVERIFY(obs > 0);
        // Skips the heading and takes two lines, since the single observation is longer than one
        // line and wraps.
        QCOMPARE(m.linhas.mid(obs + 1, 2),
                 (QStringList{
                     QStringLiteral(". Existe declaração de mapa resumo na referência anterior, porém a "),
                     QStringLiteral("  declaração da referência atual não foi realizada. ")}));
    }

    void contadoresEResultado_data() {
        QTest::addColumn<QStringList>("mapa");
        QTest::addColumn<int>("resposta");
        QTest::addColumn<bool>("mostrada");
        QTest::addColumn<bool>("resultado");
        QTest::addColumn<int>("erros");
        QTest::addColumn<int>("observacoes");
        // The hook would answer Rejected, yet the expected result is true: without items no window
        // opens, so nobody is asked and the validation counts as passed.
        QTest::newRow("nada pendente: não mostra")
            << QStringList() << int(QDialog::Rejected) << false << true << 0 << 0;
        QTest::newRow("erro, OK") << QStringList{QStringLiteral("Eum"), QStringLiteral("Edois")}
                                  << int(QDialog::Accepted) << true << true << 2 << 0;
        // With an item pending, the user's answer becomes the result, even when the item is just
        // an observation.
        QTest::newRow("observação, Cancelar ou fechar")
            << QStringList{QStringLiteral("Oum")} << int(QDialog::Rejected) << true << false << 0 << 1;
    }
    void contadoresEResultado() {
        QFETCH(QStringList, mapa);
        QFETCH(int, resposta);
        QFETCH(bool, mostrada);
        QFETCH(bool, resultado);
        AmbienteTeste amb;
        adicionaDocumentoSemPendencias(amb, Insc, Ref);
        // A previous run's counts never survive into this one.
        QtdErros = 7;
        QtdObservacoes = 7;
        Mostrado m;
        GanchoModalTeste modal(registra(m, resposta));
        QCOMPARE(VerificaPendenciasDIA(Insc, Ref, false, itens(mapa)), resultado);
        // An empty class list means that no dialog opened. This is checked before the Cancel
        // button, because the record's default for that button would pass without a window.
        QCOMPARE(!modal.classes.isEmpty(), mostrada);
        if (mostrada) QVERIFY(m.cancelarVisivel);
        QTEST(QtdErros, "erros");
        QTEST(QtdObservacoes, "observacoes");
    }

    // Each level that catches a failure puts its own code in front and passes it on. The outermost
    // code therefore comes first and the original text last, separated by carriage returns.
    void secaoQueFalhaMostraCodigosEmpilhados() {
        AmbienteTeste amb;
        adicionaDocumentoSemPendencias(amb, Insc, Ref);
        GanchoModalTeste modal;
        const ItensMRESC mapa = [](const QString&, const QString&, QStringList&) {
            throw ErroRegra(QStringLiteral("Tabela MRESC em uso."));
        };
        try {
            VerificaPendenciasDIA(Insc, Ref, true, mapa);
            // Reached only if nothing was thrown. QFAIL records the failure and leaves the test,
            // so it does not end up in the handler below.
            QFAIL("a falha não chegou a quem chamou");
        } catch (const ErroRegra& e) {
            QCOMPARE(e.mensagem(), QStringLiteral("[PEN-ERR001]\r[PEN-ERR029]\rTabela MRESC em uso."));
        }
        QVERIFY(modal.classes.isEmpty());
        // The global window pointer must be empty again after a failure; a stale one would point
        // at a form that is gone.
        QVERIFY(!F_Pend);
    }

    void falhaDaZeragemSoTemOCodigoExterno() {
        AmbienteTeste amb;
        adicionaDocumentoSemPendencias(amb, Insc, Ref);
        // Without this table the zeroing step fails before any section starts, so no section code
        // may be added to the message.
        executa(amb.db(), QStringLiteral("DROP TABLE GIICMS"));
        GanchoModalTeste modal;
        try {
            VerificaPendenciasDIA(Insc, Ref, true, ItensMRESC());
            QFAIL("a falha não chegou a quem chamou");
        } catch (const ErroRegra& e) {
            QVERIFY2(e.mensagem().startsWith(QStringLiteral("[PEN-ERR001]\r")), qPrintable(e.mensagem()));
            // Dropping the first character removes the opening bracket of the outer code, so the
            // search can match only a second code. The rest of the message is database text, which
            // is why it is not compared word for word.
            QVERIFY2(!e.mensagem().mid(1).contains(QStringLiteral("[PEN-ERR")), qPrintable(e.mensagem()));
        }
        QVERIFY(modal.classes.isEmpty());
    }

    void soAsLinhasDoDocumentoMudamEValidarDeNovoNaoGrava_data() {
        QTest::addColumn<QString>("referencia");
        // Two months are needed because the INFESP flags are set in the April document but stay
        // untouched in the May one.
        QTest::newRow("maio") << QStringLiteral("05/2010");
        QTest::newRow("abril") << QStringLiteral("04/2010");
    }
    void soAsLinhasDoDocumentoMudamEValidarDeNovoNaoGrava() {
        QFETCH(QString, referencia);
        AmbienteTeste amb;
        adicionaDocumentoSemPendencias(amb, Insc, referencia);
        adicionaDocumentoSemPendencias(amb, Outra, referencia);
        // Only this first row may change. Each of the next three differs from it in one key,
        // place, taxpayer or month, and carries its own amount, so a filter missing from the
        // update shows which row it reached.
        giicms(amb, Insc, referencia, QStringLiteral("OV"), 50);
        giicms(amb, Insc, referencia, QStringLiteral("SP"), 60);
        giicms(amb, Outra, referencia, QStringLiteral("OV"), 70);
        giicms(amb, Insc, QStringLiteral("03/2010"), QStringLiteral("OV"), 80);
        infesp(amb, Insc, referencia);
        infesp(amb, Outra, referencia);
        GanchoModalTeste modal([](QDialog&) { return int(QDialog::Accepted); });

        VerificaPendenciasDIA(Insc, referencia, true, ItensMRESC());
        // The placeholders are filled in this order: registration, reference, place, then the
        // three amounts that giicms wrote. A count of 1 means that the row still exists with
        // exactly those values.
        const QString soma =
            QStringLiteral("NRINSCEST = ? AND DTREF = ? AND SGLOCAL = ? AND VLCONTABIL = ? AND "
                           "VLBASECALC = ? AND VLOUTRAS = ?");
        QCOMPARE(amb.conta(QStringLiteral("GIICMS"),
                           soma + QStringLiteral(" AND VLCONTABIL2 = 0 AND VLPETRENERG = 0"),
                           {Insc, referencia, QStringLiteral("OV"), 0, 0, 0}),
                 1);
        QCOMPARE(
            amb.conta(QStringLiteral("GIICMS"), soma, {Insc, referencia, QStringLiteral("SP"), 60, 60, 60}),
            1);
        QCOMPARE(
            amb.conta(QStringLiteral("GIICMS"), soma, {Outra, referencia, QStringLiteral("OV"), 70, 70, 70}),
            1);
        QCOMPARE(amb.conta(QStringLiteral("GIICMS"), soma,
                           {Insc, QStringLiteral("03/2010"), QStringLiteral("OV"), 80, 80, 80}),
                 1);
        const QString marcado = QStringLiteral("NRINSCEST = ? AND STGIICMS = 'S' AND STESTOQUE = 'S'");
        // The condition leaves out the reference, which is enough here because each registration
        // has a single INFESP row.
        QCOMPARE(amb.conta(QStringLiteral("INFESP"), marcado, {Insc}),
                 referencia.startsWith(QLatin1String("04")) ? 1 : 0);
        QCOMPARE(amb.conta(QStringLiteral("INFESP"), marcado, {Outra}), 0);

        // The baseline is taken after the first run, whose writes are legitimate. The second run
        // must add nothing, so the updates have to skip rows that already hold the target value;
        // rewriting a zero with a zero would raise the count.
        const qint64 antes = alteracoes(amb);
        VerificaPendenciasDIA(Insc, referencia, true, ItensMRESC());
        QCOMPARE(alteracoes(amb), antes);
    }

    void documentoAusenteParaSemGravarNada() {
        AmbienteTeste amb;
        // The same month exists for another taxpayer, and the missing document has a GIICMS row
        // that would be zeroed. The check for the document must therefore match both keys and come
        // before the first write.
        amb.adicionaDocumento(Outra, Ref);
        giicms(amb, Insc, Ref, QStringLiteral("OV"), 50);
        giicms(amb, Outra, Ref, QStringLiteral("OV"), 70);
        GanchoModalTeste modal;
        // Taken after the fixture rows are inserted, so the difference covers the validation
        // alone.
        const qint64 antes = alteracoes(amb);
        try {
            VerificaPendenciasDIA(Insc, Ref, true, itens({QStringLiteral("Eerro")}));
            QFAIL("a validação de um documento ausente não parou");
        } catch (const ErroRegra& e) {
            QCOMPARE(e.mensagem(),
                     QStringLiteral("[PEN-ERR001]\rO documento da inscrição %1, referência %2, não foi "
                                    "encontrado. Nada foi verificado nem gravado.")
                         .arg(Insc, Ref));
        }
        QCOMPARE(alteracoes(amb), antes);
        QVERIFY(modal.classes.isEmpty());
    }

    void totaisDoCabecalho_data() {
        QTest::addColumn<bool>("comCredito");
        QTest::newRow("sem crédito acumulado") << false;
        QTest::newRow("com crédito acumulado") << true;
    }
    void totaisDoCabecalho() {
        QFETCH(bool, comCredito);
        AmbienteTeste amb;
        QVariantMap cab;
        const char* campos[] = {"VLDEBPER",   "VLDEBOUT",   "VLESTCRED",  "VLOUTROS04", "VLCREDPER",
                                "VLCREDOUT",  "VLESTDEB",   "VLDEDUC",    "VLOUTROS10", "VLSALDCRED",
                                "VLICMSDIF",  "VLICMSSUB",  "VLICMSFUND", "VLOUTROS19", "VLOUTROS20",
                                "VLOUTROS21", "VLOUTROS22", "VLOUTROS23", "VLVENC40",   "VLVENC47",
                                "VLICMSREC",  "VLMESSEG"};
        // Amounts double from field to field, 1, 2, 4 up to 2097152, so each sum can come from
        // only one set of fields. VLTOTDEB at 15 means exactly the first four. The order of the
        // names above is part of the expected values: moving one changes the totals below.
        double v = 1;
        for (const char* c : campos) {
            cab.insert(QString::fromLatin1(c), v);
            v *= 2;
        }
        amb.adicionaDocumento(Insc, Ref, 0, 0, cab);
        if (comCredito) {
            // The first three amounts add up to the appropriated credit, 0.25 + 0.5 + 1000000 =
            // 1000000.75, while VLREINCORP stays a separate figure.
            amb.insere(QStringLiteral("DMCAS"), {{QStringLiteral("NRINSCEST"), Insc},
                                                 {QStringLiteral("DTREF"), Ref},
                                                 {QStringLiteral("VLRECTRANS"), 0.25},
                                                 {QStringLiteral("VLSAIEXT"), 0.5},
                                                 {QStringLiteral("VLOUTCREDG"), 1000000.0},
                                                 {QStringLiteral("VLREINCORP"), 3000000.0}});
            // Each nature receives its own number times ten million. Natures 1 and 99 give 10 +
            // 990 = 1000 million; letting 7 in as well would give 1070.
            for (int natureza : {1, 7, 8, 99})
                amb.insere(QStringLiteral("DMCASRCB"),
                           {{QStringLiteral("NRINSCEST"), Insc},
                            {QStringLiteral("DTREF"), Ref},
                            {QStringLiteral("NRORDEM"), natureza},
                            {QStringLiteral("CDNATUREZA"), natureza},
                            {QStringLiteral("VLRECEBIDO"), natureza * 10000000.0}});
        }
        // Another taxpayer's credit never reaches this document's totals.
        amb.insere(QStringLiteral("DMCAS"), {{QStringLiteral("NRINSCEST"), Outra},
                                             {QStringLiteral("DTREF"), Ref},
                                             {QStringLiteral("VLREINCORP"), 5.0}});
        TF_Pend f;
        // The range starts and ends at the same key, so the table opens on this one document.
        f.T_Dia.setRange({Insc, Ref}, {Insc, Ref});
        f.T_Dia.open();
        auto valor = [&](const char* c) { return f.T_Dia[c].asFloat(); };
        const double aprop = comCredito ? 1000000.75 : 0;
        const double reinc = comCredito ? 3000000 : 0;
        const double receb = comCredito ? 1000000000.0 : 0; // natures 1 and 99, not 7 or 8
        // Without a DMCAS record the calculated fields must be null rather than zero, but the
        // totals below still have to come out as numbers, with the missing credit adding nothing.
        QCOMPARE(f.T_Dia["CalcCredAcumAprop"].isNull(), !comCredito);
        QCOMPARE(f.T_Dia["CalcReincorp"].isNull(), !comCredito);
        QCOMPARE(f.T_Dia["CalcCredReceb"].isNull(), !comCredito);
        QCOMPARE(valor("CalcCredAcumAprop"), aprop);
        QCOMPARE(valor("CalcReincorp"), reinc);
        QCOMPARE(valor("CalcCredReceb"), receb);
        QCOMPARE(valor("VLTOTDEB"), 1 + 2 + 4 + 8 + aprop);
        // The subtotal covers 16 to 256, that is 496, plus the reincorporated and received credit.
        // The total after it differs by just the 512 of VLSALDCRED.
        QCOMPARE(valor("VLSUBTOT11"), 16 + 32 + 64 + 128 + 256 + reinc + receb);
        QCOMPARE(valor("VLTOTCRED"), 16 + 32 + 64 + 128 + 256 + 512 + reinc + receb);
        QCOMPARE(valor("VLTOT24"), 1024.0 + 2048 + 4096 + 8192 + 16384 + 32768 + 65536 + 131072);
        QCOMPARE(valor("VLTOTICMS"), 262144.0 + 524288); // empty slots add nothing
        if (comCredito) QCOMPARE(f.T_Dia["CalcCredAcumAprop"].displayText(), QStringLiteral("1.000.000,75"));
    }

    void erasDasLinhas_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<int>("era");
        QTest::addColumn<QStringList>("saidas");
        // The rows stand on both sides of each change: the line numbers switch in January 2003 and
        // again in January 2004, so an era boundary off by one month fails.
        QTest::newRow("12/2002") << QStringLiteral("12/2002") << 1
                                 << QStringList{QStringLiteral("41"), QStringLiteral("51"),
                                                QStringLiteral("61")};
        QTest::newRow("01/2003") << QStringLiteral("01/2003") << 2
                                 << QStringList{QStringLiteral("49"), QStringLiteral("61"),
                                                QStringLiteral("73")};
        QTest::newRow("12/2003") << QStringLiteral("12/2003") << 2
                                 << QStringList{QStringLiteral("49"), QStringLiteral("61"),
                                                QStringLiteral("73")};
        QTest::newRow("01/2004") << QStringLiteral("01/2004") << 3
                                 << QStringList{QStringLiteral("5100"), QStringLiteral("6100"),
                                                QStringLiteral("7100")};
    }
    void erasDasLinhas() {
        QFETCH(QString, referencia);
        QFETCH(QStringList, saidas);
        QTEST(EraLinhasResumo(referencia), "era");
        AmbienteTeste amb;
        amb.adicionaDocumento(Insc, referencia);
        // Every candidate line of every era, with both amounts, plus one of the era's
        // lines without a base: the count is exactly the era's filled exit lines.
        for (const char* l : {"41", "49", "51", "61", "73", "5100", "6100", "7100", "5900"}) {
            amb.insere(QStringLiteral("SITDIA2"),
                       {{QStringLiteral("CDINSCEST"), Insc},
                        {QStringLiteral("DTREF"), referencia},
                        {QStringLiteral("NRLINHA"), QString::fromLatin1(l)},
                        {QStringLiteral("VLCONTABIL"), 1.0},
                        {QStringLiteral("VLBASE"),
                         saidas.contains(QString::fromLatin1(l)) && QString::fromLatin1(l) == saidas.last()
                             ? QVariant()
                             : QVariant(1.0)}});
        }
        amb.adicionaLinha(Outra, referencia, saidas.first(), 1);
        TF_Pend f;
        // The reference is used twice: here it selects the line numbers of its era, and as a query
        // parameter it selects the rows of the document.
        f.MontaLinhasSaidas(referencia);
        f.que_VerSaidas.setParam(QStringLiteral("inscricao"), Insc);
        f.que_VerSaidas.setParam(QStringLiteral("ref"), referencia);
        f.que_VerSaidas.open();
        QCOMPARE(f.que_VerSaidas["QT"].asInteger(), 2);
    }

    void somaOutrosMEE_data() {
        QTest::addColumn<int>("diatipo");
        QTest::addColumn<QVariant>("terceira");
        QTest::addColumn<double>("total");
        QTest::addColumn<int>("quantidade");
        // The lines add up to 10.5 + 11.5 + 7.49 = 29.49 and the total expected is 29. Rounding
        // each amount half up first would give 11 + 12 + 7 = 30, and cutting the cents off each
        // would give 28, so how and when the cents are dropped matters.
        QTest::newRow("estimativa completa") << 1 << QVariant(7.49) << 29.0 << 3;
        // A line without an amount is left out of the quantity as well as the total.
        QTest::newRow("uma linha vazia") << 2 << QVariant() << 22.0 << 2;
        // The lines are stored just as in the first row; the document type alone makes the result
        // zero.
        QTest::newRow("Regime Normal") << 0 << QVariant(7.49) << 0.0 << 0;
    }
    void somaOutrosMEE() {
        QFETCH(int, diatipo);
        QFETCH(QVariant, terceira);
        AmbienteTeste amb;
        const QString ref = QStringLiteral("01/2004");
        amb.adicionaDocumento(Insc, ref, diatipo);
        const QList<QPair<const char*, QVariant>> linhas{
            {"5900", 10.5}, {"6900", 11.5}, {"7900", terceira}, {"5100", 1000.0}};
        for (const auto& [l, v] : linhas)
            amb.insere(QStringLiteral("SITDIA2"), {{QStringLiteral("CDINSCEST"), Insc},
                                                   {QStringLiteral("DTREF"), ref},
                                                   {QStringLiteral("NRLINHA"), QString::fromLatin1(l)},
                                                   {QStringLiteral("VLOUTROS"), v}});
        // The same lines of another taxpayer stay out.
        amb.adicionaDocumento(Outra, ref, 1);
        amb.insere(QStringLiteral("SITDIA2"), {{QStringLiteral("CDINSCEST"), Outra},
                                               {QStringLiteral("DTREF"), ref},
                                               {QStringLiteral("NRLINHA"), QStringLiteral("5900")},
                                               {QStringLiteral("VLOUTROS"), 500.0}});
        TF_Pend f;
        // Starting at -1 shows that the method sets both outputs even when it finds nothing to
        // add, as in the row with type 0.
        double total = -1;
        int quantidade = -1;
        f.SomaOutrosMEE(Insc, ref, total, quantidade);
        QTEST(total, "total");
        QTEST(quantidade, "quantidade");
        // A month without a document gives nothing, with the tables already open.
        f.SomaOutrosMEE(Insc, QStringLiteral("02/2004"), total, quantidade);
        // Both variables still held the previous result, 29 and 3 in the first row, so these zeros
        // prove that the method resets them instead of adding to them.
        QCOMPARE(total, 0.0);
        QCOMPARE(quantidade, 0);
    }

    void adicionaMensagem_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("esperado");
        QString curtas;
        for (int i = 0; i < 30; ++i)
            curtas += QStringLiteral("abcd ");
        // Thirty groups of five characters make 150. Swapping the final blank for an x keeps that
        // length and makes the last word "abcdx".
        curtas.chop(1);
        curtas += QLatin1Char('x'); // 150 characters
        // Fourteen words with their blanks fill the 70 characters exactly, so 30 words split into
        // 14, 14 and 2.
        const QString linha14 =
            QStringLiteral("abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd abcd ");
        QTest::newRow("150 caracteres de palavras curtas")
            << curtas
            << QStringList{QStringLiteral(". ") + linha14, QStringLiteral("  ") + linha14,
                           QStringLiteral("  abcd abcdx ")};
        // A word longer than a line has to be cut. "Nota " stays alone on its line, the next takes
        // 70 of the 75 letters, and the 5 left over share the last line with the following word.
        const QString palavra(75, QLatin1Char('w'));
        QTest::newRow("palavra maior que a linha")
            << QStringLiteral("Nota ") + palavra + QStringLiteral(" depois")
            << QStringList{QStringLiteral(". Nota "), QStringLiteral("  ") + palavra.left(70),
                           QStringLiteral("  wwwww depois ")};
        QTest::newRow("texto curto") << QStringLiteral("Falta o CNPJ")
                                     << QStringList{QStringLiteral(". Falta o CNPJ ")};
    }
    void adicionaMensagem() {
        QFETCH(QString, texto);
        // The heading already in the list shows that the routine appends; it is taken out again
        // before the comparison.
        QStringList linhas{QStringLiteral("Erros")};
        AdicionaMensagem(linhas, texto);
        linhas.removeFirst();
        QTEST(linhas, "esperado");
        for (const QString& l : linhas)
            QVERIFY(l.size() <= 72);
    }

    void somaMeses_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<int>("meses");
        QTest::addColumn<QString>("esperado");
        // The month comes back without a leading zero, "1/2005" rather than "01/2005", so the
        // result does not match a two-digit reference when compared as text.
        QTest::newRow("vira o ano") << QStringLiteral("11/2004") << 2 << QStringLiteral("1/2005");
        QTest::newRow("volta o ano") << QStringLiteral("01/2005") << -1 << QStringLiteral("12/2004");
        QTest::newRow("mesmo ano") << QStringLiteral("06/2005") << 1 << QStringLiteral("7/2005");
        // December plus 12 gives 24, a multiple of 12. Taking the plain remainder would produce
        // month 0 of a later year instead of December 2006.
        QTest::newRow("doze meses") << QStringLiteral("12/2005") << 12 << QStringLiteral("12/2006");
    }
    void somaMeses() {
        QFETCH(QString, referencia);
        QFETCH(int, meses);
        QTEST(SomaMeses(referencia, meses), "esperado");
    }

    void validaTamanhoValor_data() {
        QTest::addColumn<double>("valor");
        QTest::addColumn<bool>("cabe");
        // The limits are nine whole digits and two decimals, so this is the largest value that
        // fits.
        QTest::newRow("999999999,99") << 999999999.99 << true;
        QTest::newRow("mil milhões") << 1000000000.0 << false;
        QTest::newRow("três decimais") << 1.005 << false;
        QTest::newRow("1e15") << 1e15 << false;
        // Beyond the range of a signed 64-bit integer, so turning the value into whole cents of
        // that type could not give a usable answer.
        QTest::newRow("1e20") << 1e20 << false;
        // The minus sign takes one of the nine places, which leaves a negative value eight digits.
        QTest::newRow("negativo de nove dígitos") << -999999999.0 << false;
        QTest::newRow("negativo de oito dígitos") << -99999999.0 << true;
        QTest::newRow("zero") << 0.0 << true;
    }
    void validaTamanhoValor() {
        QFETCH(double, valor);
        QTEST(ValidaTamanhoValor(9, 2, valor), "cabe");
    }

    void valoresIguaisEIguais3() {
        QVERIFY(Formatos::iguaisAoCentavo(10.0, 10.009));
        QVERIFY(!Formatos::iguaisAoCentavo(10.0, 10.02));
        QVERIFY(!Formatos::iguaisAoCentavo(0.25, 0.26)); // a difference of exactly one cent is not equal
        QVERIFY(Iguais3(4, 4, 4));
        QVERIFY(!Iguais3(4, 4, 5));
        // The odd value comes last in the previous check and first in this one, so comparing just
        // one neighbouring pair would fail one of the two.
        QVERIFY(!Iguais3(5, 4, 4));
    }

    void verificaVencimento_data() {
        QTest::addColumn<QDate>("vencimento");
        QTest::addColumn<QString>("codigo");
        // Each due date is judged twice against 06/2010, and each problem belongs to one mode. An
        // impossible date or a refused code is reported in error mode only, and a date that is
        // merely unusual in observation mode only.
        QTest::addColumn<QStringList>("modoErro");
        QTest::addColumn<QStringList>("modoObservacao");
        const QString cod = QStringLiteral("1015");
        QTest::newRow("mês seguinte") << QDate(2010, 7, 15) << cod << QStringList() << QStringList();
        // One month after the reference passes and two months after, in August, is unusual.
        // 01/01/2011, seven months after, is already invalid.
        QTest::newRow("terceiro mês")
            << QDate(2010, 8, 10) << cod << QStringList()
            << QStringList{QStringLiteral(". Vencimento 10/08/2010 fora do padrão para esta "
                                          "referência")};
        QTest::newRow("sétimo mês") << QDate(2011, 1, 1) << cod
                                    << QStringList{QStringLiteral(". Vencimento 01/01/2011 inválido")}
                                    << QStringList();
        QTest::newRow("antes da referência")
            << QDate(2010, 5, 31) << cod << QStringList{QStringLiteral(". Vencimento 31/05/2010 inválido")}
            << QStringList();
        QTest::newRow("código desconhecido")
            << QDate(2010, 6, 20) << QStringLiteral("9999")
            << QStringList{QStringLiteral(". Código ICMS 9999 é inválido")} << QStringList();
        // An empty date ends the check before the code is looked at, so even the refused code 9999
        // gives no message.
        QTest::newRow("data vazia") << QDate() << QStringLiteral("9999") << QStringList() << QStringList();
    }
    void verificaVencimento() {
        QFETCH(QDate, vencimento);
        QFETCH(QString, codigo);
        AmbienteTeste amb;
        amb.insere(QStringLiteral("CODICMS"), {{QStringLiteral("CDICMS"), QStringLiteral("1015")},
                                               {QStringLiteral("STICMS"), QStringLiteral("S")}});
        // The code does exist in the table; its status N is what makes it invalid, so finding the
        // row is not enough.
        amb.insere(QStringLiteral("CODICMS"), {{QStringLiteral("CDICMS"), QStringLiteral("9999")},
                                               {QStringLiteral("STICMS"), QStringLiteral("N")}});
        QFETCH(QStringList, modoErro);
        QFETCH(QStringList, modoObservacao);
        for (bool erro : {true, false}) {
            // A new form per mode starts with an empty message list. The two counters are globals
            // and outlive the form, so they are cleared by hand.
            TF_Pend f;
            QtdErros = 0;
            QtdObservacoes = 0;
            f.VerificaVencimento(QStringLiteral("06/2010"), codigo, erro, vencimento);
            const QStringList& esperado = erro ? modoErro : modoObservacao;
            QCOMPARE(f.Linhas, esperado);
            // The counter of the current mode must match the number of messages, and the other one
            // must stay at zero, so a message counted under the wrong kind fails.
            QCOMPARE(erro ? QtdErros : QtdObservacoes, int(esperado.size()));
            QCOMPARE(erro ? QtdObservacoes : QtdErros, 0);
        }
    }
};

QTEST_MAIN(TestPendencias)
#include "test_pendencias.moc"
