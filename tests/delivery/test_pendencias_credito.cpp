// The accumulated-credit checks of the validation: the use by another compensation
// without a description (an error), the sheet and the items (observations).
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DocumentoPendTeste.h"
#include "ErroTeste.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "UDMDia.h"
#include "UInfEspeciais.h"
#include "UPend.h"
#include "UPendSecoes.h"

#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

namespace {
const QString Insc = QStringLiteral("081.234.56-7");
// The tests write the previous month out as "05/2010", so a change of this month means changing
// those literals too; planilha is the exception, as it works the previous month out with
// ReferenciaAnterior.
const QString Ref = QStringLiteral("06/2010");
// The checks compare the root, the first eight digits. CnpjProprio and CnpjFilial share 11222333,
// while CnpjOutraRaiz has 11222334 and so differs in the eighth digit alone, which catches a
// comparison that stops one digit short.
const QString CnpjProprio = QStringLiteral("11.222.333/0001-81");
const QString CnpjFilial = QStringLiteral("11.222.333/0002-62");
const QString CnpjOutraRaiz = QStringLiteral("11.222.334/0001-26");

// Writes the special-section row whose STCREDACUM switches the credit checks: with "S" the cases
// below get their messages, with "N" the same kind of faulty data gives none.
void especiais(const AmbienteTeste& amb, const QString& flag, const QString& ref = Ref) {
    amb.insere(QStringLiteral("INFESP"), {{QStringLiteral("NRINSCEST"), Insc},
                                          {QStringLiteral("DTREF"), ref},
                                          {QStringLiteral("STCREDACUM"), flag}});
}

// Columns left out of valores are not written at all, which matters because several checks tell an
// empty field from a stored zero. The keys go in first, so a value under the same name in valores
// would replace them.
void fichaDoMes(const AmbienteTeste& amb, const QString& ref, const QVariantMap& valores) {
    QVariantMap v{{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("DTREF"), ref}};
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        v.insert(it.key(), it.value());
    amb.insere(QStringLiteral("DMCAS"), v);
}

// The row always belongs to Ref; a test that needs an item of another month inserts it directly.
// The ordem given here is the number the messages quote.
void item(const AmbienteTeste& amb, const QString& tabela, int ordem, const QVariantMap& valores) {
    QVariantMap v{{QStringLiteral("NRINSCEST"), Insc},
                  {QStringLiteral("DTREF"), Ref},
                  {QStringLiteral("NRORDEM"), ordem}};
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        v.insert(it.key(), it.value());
    amb.insere(tabela, v);
}

// The credit sections of one run, called as the run calls them, on the document's
// header and special-section row; lines and counters are the run's.
struct Execucao {
    // The form holds the tables and the output list (Linhas) that the sections write to, so one
    // Execucao stands for one run and its lines add up from call to call.
    TF_Pend F;
    QString referencia;
    explicit Execucao(const QString& ref = Ref) : referencia(ref) {
        F.DMDia = new TDMDia(&F);
        F.DMDia->NRINSCEST = Insc;
        F.DMDia->DTREF = ref;
        // Both bounds are the same key, which narrows the range to the single document under test.
        // findKey then places the table on that header.
        F.T_Dia.setRange({Insc, ref}, {Insc, ref});
        F.T_Dia.open();
        F.T_Dia.findKey({Insc, ref});
        // T_Dia2 gets its range but is not opened here, unlike T_Dia and t_InfoEspeciais.
        F.T_Dia2.setRange({Insc, ref}, {Insc, ref});
        F.t_InfoEspeciais.setFilter(QStringLiteral("NRINSCEST = ? AND DTREF = ?"), {Insc, ref});
        F.t_InfoEspeciais.open();
        // The counters are globals that outlive this object, so without the reset a case would
        // start from the totals of the case before it.
        QtdErros = 0;
        QtdObservacoes = 0;
    }
    // The body of a destructor runs before the members are destroyed, so the detail tables are
    // closed while F and its module still exist. This also holds when a check has thrown and the
    // test caught it.
    ~Execucao() { F.DMDia->FechaDetalhes(); }
    ContextoPend contexto() { return ContextoPend{F, *F.DMDia, Insc, referencia}; }
    // Gives back everything in F.Linhas, not just the lines of this call. A test that calls erros
    // and then observacoes on one object would see the errors again in the second list.
    QStringList erros() {
        ContextoPend c = contexto();
        comCodigo(QStringLiteral("[PEN-ERR012]"), [&] { VerificaOutrosUsosCredito(c); });
        return F.Linhas;
    }
    // The order of the calls fixes the order of the lines, and the expected lists are joined in
    // that order, for example Item1 before Item3. The first check gets its code from comCodigo;
    // VerificaValoresCreditoAcumulado puts its own [PEN-ERR024] on a failure, so it is called
    // bare.
    QStringList observacoes() {
        ContextoPend c = contexto();
        comCodigo(QStringLiteral("[PEN-ERR028]"), [&] { VerificaFichaExportador(c); });
        VerificaValoresCreditoAcumulado(c);
        VerificaCreditoTransferido(c);
        VerificaCreditoRecebido(c);
        VerificaCreditoUtilizado(c);
        return F.Linhas;
    }
};

// The sheet of item 1 (no exports), to leave it out of the item cases.
const QVariantMap ComExportacao{{QStringLiteral("VLTRANSANT"), 1.0}};

// The closing line of a fault. It follows every fault of an item, not every item, so an item with
// two faults shows it twice. Transfers, receipts and uses differ in the wording, hence three
// helpers.
QStringList ordemT(int n) {
    return {QStringLiteral("  (Ordem %1, Crédito Acumulado Transferido). ").arg(n)};
}
QStringList ordemR(int n) {
    return {QStringLiteral("  (Ordem %1, Crédito Acumulado Recebido). ").arg(n)};
}
QStringList ordemU(int n) {
    return {QStringLiteral("  (Ordem %1, Crédito Acumulado Utilizado). ").arg(n)};
}
// Shared by the three item tables. It answers a process number that is present but not acceptable,
// zero included; a missing number has its own message (T4, R4, U2).
const QStringList ProcessoInvalido{QStringLiteral(". Número do processo inválido.")};
// The lists are compared as whole strings, so trailing blanks, the two-space indent and the places
// where the sentences break are all part of what is tested.
const QStringList T2{QStringLiteral(". Transferência para outro estabelecimento seu somente pode "),
                     QStringLiteral("  ser realizada entre estabelecimentos com a mesma raiz de CNPJ. ")};
// The reverse of T2: the roots are the same but the nature is not 1.
const QStringList T3{QStringLiteral(". As Transferências entre estabelecimentos da mesma empresa "),
                     QStringLiteral("  ( mesma raiz de CNPJ) devem possuir a natureza 'Outro "),
                     QStringLiteral("  Estabelecimento Seu'.")};
const QStringList T4{QStringLiteral(". O preenchimento do processo é obrigatório quando a transferência "),
                     QStringLiteral("  não for para outro estabelecimento seu. ")};
// R2 to R4 mirror T2 to T4 for received credits, with the origin's CNPJ in place of the
// destination's. The wording and the trailing blanks are not the same, so the lists cannot be
// shared.
const QStringList R2{QStringLiteral(". Recebimento de Créditos de outro estabelecimento seu somente pode "),
                     QStringLiteral("  ser realizada entre estabelecimentos com a mesma raiz de CNPJ. ")};
const QStringList R3{QStringLiteral(". Os Recebimentos de créditos entre estabelecimentos da mesma empresa "),
                     QStringLiteral("  ( mesma raiz de CNPJ ) devem possuir a natureza 'Outro "),
                     QStringLiteral("  Estabelecimento Seu'. ")};
const QStringList R4{QStringLiteral(". O preenchimento do processo é obrigatório quando a recepção "),
                     QStringLiteral("  não for de outro estabelecimento seu. ")};
const QStringList U2{QStringLiteral(". O preenchimento do processo é obrigatório.")};

// Expected when 1.1 is zero or empty and the document has no exports; either a value in 1.1 or an
// amount on the export lines is enough to avoid it.
const QStringList Item1{QStringLiteral(". Somente preenche esta planilha a empresa que faz operações de "),
                        QStringLiteral("  exportação e/ou saídas com fins específicos de exportação ou  "),
                        QStringLiteral("  recebeu créditos acumulados de empresa exportadora.           ")};
// Expected when just one half of field 2.3 is usable: a description without a value, or a stored
// zero without a description. Both filled, or both empty, pass.
const QStringList Item2{QStringLiteral(". Informar descrição e valor do campo 2.3 em Créditos Acumulados.")};
// Item3 and Item4 exclude each other: the first needs a sheet in the previous month to compare
// with, the second needs that sheet to be absent and 1.1 to be stored, even as zero.
const QStringList Item3{QStringLiteral(". O Valor do campo 'Transportado do Mês Anterior - 1.1' é "),
                        QStringLiteral("  diferente da declaração do mês anterior. ")};
const QStringList Item4{QStringLiteral(". Não existe registro de Crédito Acumulado no mês anterior, "),
                        QStringLiteral("  porém o campo 'Transportado mês anterior - 1.1' foi "),
                        QStringLiteral("  declarado. ")};
// Expected only when the exports exceed the credit; equal amounts pass.
const QStringList Item5{QStringLiteral(". O valor das Saídas para o Exterior declarado nos Créditos "),
                        QStringLiteral("  Acumulados é superior ao valor do Crédito do Imposto na KOVA. ")};
const QStringList Item6{QStringLiteral(". O campo 'Recebido por Transferência e Acumulado - 1.2' "),
                        QStringLiteral("  somente será preenchido quando o Crédito Recebido por "),
                        QStringLiteral("  Transferência não for utilizado e o contribuinte desejar "),
                        QStringLiteral("  Apropriá-lo a seu montante de Créditos Acumulados. ")};
} // namespace

// Each test fills a fresh AmbienteTeste with a document that has nothing else pending, adds the
// credit rows, and then runs the checks. Most call the sections through Execucao and compare the
// raw lines and counters; outraUtilizacaoSemDescricaoEErro goes through the whole validation and
// reads the dialog. The rows are in place before Execucao opens its tables, and the tests with a
// _data slot run once per row of it.
class TestPendenciasCredito : public QObject {
    Q_OBJECT

private slots:
    // The sheet and the three items all carry faults that are reported under "S": 1.2 stored as
    // zero, 2.3 described without a value, a use of nature 99 without description, a transfer
    // without process and a receipt without CNPJ. Silence here can therefore come only from the
    // flag "N".
    void semSecaoNadaVerifica() {
        AmbienteTeste amb;
        adicionaDocumentoSemPendencias(amb, Insc, Ref);
        especiais(amb, QStringLiteral("N"));
        fichaDoMes(
            amb, Ref,
            {{QStringLiteral("VLRECTRANS"), 0.0}, {QStringLiteral("DSOUTCREDG"), QStringLiteral("X")}});
        item(amb, QStringLiteral("DMCASUTL"), 1, {{QStringLiteral("CDNATUREZA"), 99}});
        item(amb, QStringLiteral("DMCASTRN"), 1, {{QStringLiteral("CDNATUREZA"), 2}});
        item(amb, QStringLiteral("DMCASRCB"), 1, {{QStringLiteral("CDNATUREZA"), 1}});
        Execucao e;
        QCOMPARE(e.erros(), QStringList());
        QCOMPARE(e.observacoes(), QStringList());
        QCOMPARE(QtdErros, 0);
        QCOMPARE(QtdObservacoes, 0);
    }

    void outraUtilizacaoSemDescricaoEErro_data() {
        QTest::addColumn<int>("natureza");
        QTest::addColumn<QString>("descricao");
        QTest::addColumn<bool>("erro");
        // The description is demanded for nature 99 alone; the last row leaves it out under nature
        // 2 and expects no error.
        QTest::newRow("99 sem descricao") << 99 << QString() << true;
        QTest::newRow("99 com descricao") << 99 << QStringLiteral("ACORDO") << false;
        QTest::newRow("outra natureza") << 2 << QString() << false;
    }

    void outraUtilizacaoSemDescricaoEErro() {
        QFETCH(int, natureza);
        QFETCH(QString, descricao);
        QFETCH(bool, erro);
        AmbienteTeste amb;
        adicionaDocumentoSemPendencias(amb, Insc, Ref, 0, 0, {{QStringLiteral("VLCREDPER"), 100.0}});
        especiais(amb, QStringLiteral("S"));
        fichaDoMes(amb, Ref, ComExportacao);
        fichaDoMes(amb, QStringLiteral("05/2010"), {});
        // Order 3 on the only item shows that the message quotes NRORDEM and not a position in the
        // list. The process number 19 is one the item checks accept.
        item(amb, QStringLiteral("DMCASUTL"), 3,
             {{QStringLiteral("CDNATUREZA"), natureza},
              {QStringLiteral("DSCMPOUT"), descricao},
              {QStringLiteral("NRPROCESSO"), 19.0}});
        // The whole run: the error is listed under "Erros" and counted there.
        QStringList linhas;
        // The hook must exist before the validation starts, because it answers the dialog the run
        // opens. It copies the text while the dialog is open and returns Accepted so that the run
        // can go on. The static_cast is unchecked and relies on that dialog being a TF_Pend.
        GanchoModalTeste modal([&](QDialog& d) {
            linhas = static_cast<TF_Pend&>(d).mm_Erro->toPlainText().split(QLatin1Char('\n'));
            return int(QDialog::Accepted);
        });
        QVERIFY(VerificaPendenciasDIA(Insc, Ref, true, ItensMRESC()));
        // indexOf gives -1 when the total line is missing or carries another count, so this one
        // search checks the printed count as well. Zero is refused too, since the heading has to
        // come before it.
        const qsizetype total =
            linhas.indexOf(QStringLiteral("Total de Erros        ===>    %1").arg(erro ? 1 : 0));
        QVERIFY2(total > 0, qPrintable(linhas.join(QLatin1Char('\n'))));
        // Only the part above the total is compared: heading, error lines, blank line. With the
        // error the total stands at index 4, without it at index 2. Observations are outside this
        // comparison.
        QStringList esperado{QStringLiteral("Erros")};
        if (erro)
            esperado << QStringLiteral(". Informar a descrição de outra situação de utilização de ")
                     << QStringLiteral("  Créditos mediante Compensação no registro de ordem 3. ");
        esperado << QString();
        QCOMPARE(linhas.mid(0, total), esperado);
        QCOMPARE(QtdErros, erro ? 1 : 0);
    }

    void itens_data() {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QVariantMap>("valores");
        QTest::addColumn<QStringList>("esperado");
        const QString trn = QStringLiteral("DMCASTRN");
        const QString rcb = QStringLiteral("DMCASRCB");
        const QString utl = QStringLiteral("DMCASUTL");
        // An empty {} for processo becomes a null QVariant, that is, no process number, which the
        // checks treat differently from 0.0. The lambda r differs only in the CNPJ column,
        // NRCNPJORIG instead of NRCNPJDEST.
        auto t = [](int natureza, const QString& cnpj, const QVariant& processo) {
            return QVariantMap{{QStringLiteral("CDNATUREZA"), natureza},
                               {QStringLiteral("NRCNPJDEST"), cnpj},
                               {QStringLiteral("NRPROCESSO"), processo}};
        };
        auto r = [](int natureza, const QString& cnpj, const QVariant& processo) {
            return QVariantMap{{QStringLiteral("CDNATUREZA"), natureza},
                               {QStringLiteral("NRCNPJORIG"), cnpj},
                               {QStringLiteral("NRPROCESSO"), processo}};
        };
        // With nature 1 and the same root the missing process is accepted; T4 applies to the other
        // natures.
        QTest::newRow("T natureza 1 outra filial") << trn << t(1, CnpjFilial, {}) << QStringList();
        QTest::newRow("T natureza 1 oitavo digito") << trn << t(1, CnpjOutraRaiz, {}) << T2 + ordemT(3);
        // A missing CNPJ counts as a different root and is not skipped.
        QTest::newRow("T natureza 1 sem CNPJ") << trn << t(1, QString(), {}) << T2 + ordemT(3);
        // The same branch number without punctuation must still match the punctuated CNPJ of the
        // taxpayer, so the comparison has to work on the digits.
        QTest::newRow("T natureza 1 importado")
            << trn << t(1, QStringLiteral("11222333000262"), {}) << QStringList();
        // Two independent faults on one item: both are listed, each with its own order line, and
        // both are counted.
        QTest::newRow("T natureza 2 mesma raiz sem processo")
            << trn << t(2, CnpjFilial, {}) << T3 + ordemT(3) + T4 + ordemT(3);
        // 12345679 is accepted here and 12345678 is refused below. They differ only in the last
        // digit, so the check looks at the digits themselves and not just at the size of the
        // number.
        QTest::newRow("T natureza 2 outra raiz processo valido")
            << trn << t(2, CnpjOutraRaiz, 12345679.0) << QStringList();
        // Nine digits and more are refused, while the short 1236 further down passes: length has
        // an upper limit but no need for padding.
        QTest::newRow("T processo de 9 digitos")
            << trn << t(2, CnpjOutraRaiz, 123456790.0) << ProcessoInvalido + ordemT(3);
        QTest::newRow("T processo 1e9") << trn << t(2, CnpjOutraRaiz, 1e9) << ProcessoInvalido + ordemT(3);
        QTest::newRow("T processo 0") << trn << t(2, CnpjOutraRaiz, 0.0) << ProcessoInvalido + ordemT(3);
        QTest::newRow("T processo curto valido") << trn << t(2, CnpjOutraRaiz, 1236.0) << QStringList();
        QTest::newRow("T processo invalido")
            << trn << t(2, CnpjOutraRaiz, 12345678.0) << ProcessoInvalido + ordemT(3);
        QTest::newRow("R natureza 5 raiz propria sem processo")
            << rcb << r(5, CnpjProprio, {}) << R3 + ordemR(3) + R4 + ordemR(3);
        // A valid process number removes R4 but not R3, so the two conditions are tested apart.
        QTest::newRow("R natureza 5 raiz propria processo valido")
            << rcb << r(5, CnpjProprio, 19.0) << R3 + ordemR(3);
        QTest::newRow("R natureza 1 outra raiz") << rcb << r(1, CnpjOutraRaiz, {}) << R2 + ordemR(3);
        QTest::newRow("R processo de 9 digitos")
            << rcb << r(5, CnpjOutraRaiz, 123456790.0) << ProcessoInvalido + ordemR(3);
        // No process number gives U2, a stored zero gives the invalid-number message. Uses have no
        // nature that excuses the number in these cases, and no CNPJ to compare.
        QTest::newRow("U sem processo")
            << utl << QVariantMap{{QStringLiteral("CDNATUREZA"), 2}} << U2 + ordemU(3);
        QTest::newRow("U processo 0")
            << utl << QVariantMap{{QStringLiteral("CDNATUREZA"), 2}, {QStringLiteral("NRPROCESSO"), 0.0}}
            << ProcessoInvalido + ordemU(3);
        QTest::newRow("U processo valido")
            << utl
            << QVariantMap{{QStringLiteral("CDNATUREZA"), 2}, {QStringLiteral("NRPROCESSO"), 12345679.0}}
            << QStringList();
    }

    void itens() {
        QFETCH(QString, tabela);
        QFETCH(QVariantMap, valores);
        QFETCH(QStringList, esperado);
        AmbienteTeste amb;
        // The root the items are compared with comes from this registration;
        // contribuinteAusenteNaoLeOutro shows what happens without it.
        amb.adicionaContribuinte(Insc, QStringLiteral("EMPRESA TESTE LTDA"),
                                 {{QStringLiteral("CNPJ"), CnpjProprio}});
        adicionaDocumentoSemPendencias(amb, Insc, Ref, 0, 0, {{QStringLiteral("VLCREDPER"), 100.0}});
        especiais(amb, QStringLiteral("S"));
        // Field 1.1 is 1.0 in this month and the previous month's balance is also 1.0, so neither
        // Item1 nor Item3 mixes with the item messages.
        fichaDoMes(amb, Ref, ComExportacao);
        fichaDoMes(amb, QStringLiteral("05/2010"), {{QStringLiteral("VLTRANSANT"), 1.0}});
        item(amb, tabela, 3, valores);
        // Another month's item with the same faults is not the document's.
        amb.insere(tabela, {{QStringLiteral("NRINSCEST"), Insc},
                            {QStringLiteral("DTREF"), QStringLiteral("05/2010")},
                            {QStringLiteral("NRORDEM"), 7},
                            {QStringLiteral("CDNATUREZA"), 2}});
        Execucao e;
        QCOMPARE(e.observacoes(), esperado);
        // A fault opens with ". " and its continuation and order lines with two blanks, so
        // counting the openings gives the number of faults. T3 + order + T4 + order is seven lines
        // but two observations.
        const int itens = int(std::count_if(esperado.cbegin(), esperado.cend(), [](const QString& l) {
            return l.startsWith(QLatin1String(". "));
        }));
        QCOMPARE(QtdObservacoes, itens);
    }

    void planilha_data() {
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QVariantMap>("atual");
        QTest::addColumn<QVariantMap>("anterior"); // empty: no sheet in the previous month
        QTest::addColumn<QVariantMap>("itensAnteriores");
        QTest::addColumn<double>("exportacao");
        QTest::addColumn<double>("credito");
        QTest::addColumn<QStringList>("esperado");
        const QVariantMap nada;
        // A sheet that exists with a zero balance, as opposed to nada, which means no sheet at
        // all.
        const QVariantMap anteriorZero{{QStringLiteral("VLSAIEXT"), 0.0}};
        auto m = [](std::initializer_list<std::pair<const char*, QVariant>> l) {
            QVariantMap r;
            for (const auto& [k, v] : l)
                r.insert(QString::fromLatin1(k), v);
            return r;
        };
        QTest::newRow("1.1 zero sem exportacao")
            << Ref << m({{"VLTRANSANT", 0.0}}) << anteriorZero << nada << 0.0 << 100.0 << Item1;
        QTest::newRow("1.1 zero exportacao 10")
            << Ref << m({{"VLTRANSANT", 0.0}}) << anteriorZero << nada << 10.0 << 100.0 << QStringList();
        // A filled 1.1 is enough without exports; the previous balance is also 500, which keeps
        // Item3 away.
        QTest::newRow("1.1 500 sem exportacao")
            << Ref << m({{"VLTRANSANT", 500.0}}) << m({{"VLSAIEXT", 500.0}}) << nada << 0.0 << 100.0
            << QStringList();
        QTest::newRow("2.3 descricao sem valor") << Ref << m({{"VLTRANSANT", 1.0}, {"DSOUTCREDG", "OUTROS"}})
                                                 << m({{"VLSAIEXT", 1.0}}) << nada << 0.0 << 100.0 << Item2;
        // A stored zero counts as a filled field, so it calls for the description; the rows that
        // omit VLOUTCREDG altogether are not reported.
        QTest::newRow("2.3 zero sem descricao") << Ref << m({{"VLTRANSANT", 1.0}, {"VLOUTCREDG", 0.0}})
                                                << m({{"VLSAIEXT", 1.0}}) << nada << 0.0 << 100.0 << Item2;
        QTest::newRow("2.3 ambos") << Ref
                                   << m({{"VLTRANSANT", 1.0}, {"VLOUTCREDG", 3.0}, {"DSOUTCREDG", "OUTROS"}})
                                   << m({{"VLSAIEXT", 1.0}}) << nada << 0.0 << 100.0 << QStringList();
        QTest::newRow("1.1 igual ao saldo")
            << Ref << m({{"VLTRANSANT", 1234.56}}) << m({{"VLSAIEXT", 1234.56}}) << nada << 0.0 << 100.0
            << QStringList();
        QTest::newRow("1.1 um centavo a mais") << Ref << m({{"VLTRANSANT", 1234.57}})
                                               << m({{"VLSAIEXT", 1234.56}}) << nada << 0.0 << 100.0 << Item3;
        // As doubles, 0.02 + 0.33 gives 0.35000000000000003 and not 0.35. An exact comparison
        // would report a difference here, while the row above still requires one whole cent to be
        // noticed.
        QTest::newRow("1.1 soma de centavos")
            << Ref << m({{"VLTRANSANT", 0.35}}) << m({{"VLSAIEXT", 0.02}, {"VLPRESTEXP", 0.33}}) << nada
            << 0.0 << 100.0 << QStringList();
        // The balance is the sheet less the month's transfers: 100 - 30 = 70, equal to 1.1.
        QTest::newRow("saldo com itens do mes anterior")
            << Ref << m({{"VLTRANSANT", 70.0}}) << m({{"VLSAIEXT", 100.0}}) << m({{"VLTRANSF", 30.0}}) << 0.0
            << 100.0 << QStringList();
        // The month before 01/2011 is 12/2010. The 8 against 9 is deliberate: Item3 proves that
        // the December sheet was found, since a missed sheet would give Item4.
        QTest::newRow("janeiro le dezembro") << QStringLiteral("01/2011") << m({{"VLTRANSANT", 8.0}})
                                             << m({{"VLSAIEXT", 9.0}}) << nada << 0.0 << 100.0 << Item3;
        // The exports of 10 keep Item1 away, leaving only the missing previous sheet. The next row
        // stores VLSAIEXT just so that a sheet exists while its 1.1 stays empty.
        QTest::newRow("sem anterior 1.1 zero")
            << Ref << m({{"VLTRANSANT", 0.0}}) << nada << nada << 10.0 << 100.0 << Item4;
        QTest::newRow("sem anterior 1.1 vazio")
            << Ref << m({{"VLSAIEXT", 1.0}}) << nada << nada << 10.0 << 100.0 << QStringList();
        QTest::newRow("exportacao acima do credito")
            << Ref << m({{"VLTRANSANT", 1.0}, {"VLSAIEXT", 800.01}}) << m({{"VLSAIEXT", 1.0}}) << nada << 0.0
            << 800.0 << Item5;
        QTest::newRow("exportacao igual ao credito")
            << Ref << m({{"VLTRANSANT", 1.0}, {"VLSAIEXT", 800.0}}) << m({{"VLSAIEXT", 1.0}}) << nada << 0.0
            << 800.0 << QStringList();
        QTest::newRow("1.2 zero") << Ref << m({{"VLTRANSANT", 1.0}, {"VLRECTRANS", 0.0}})
                                  << m({{"VLSAIEXT", 1.0}}) << nada << 0.0 << 100.0 << Item6;
        // A flagged document without a sheet: item 1 without exports, 1.1 (empty, 0)
        // against the previous balance, campo 07 against 0.
        QTest::newRow("sem planilha")
            << Ref << nada << m({{"VLSAIEXT", 5.0}}) << nada << 0.0 << 100.0 << Item1 + Item3;
        // Nothing to compare raises nothing: exports avoid Item1, an empty 1.1 avoids Item4, and 0
        // is not greater than the credit of 0.
        QTest::newRow("sem planilha com exportacao e credito zero")
            << Ref << nada << nada << nada << 10.0 << 0.0 << QStringList();
    }

    void planilha() {
        QFETCH(QString, referencia);
        QFETCH(QVariantMap, atual);
        QFETCH(QVariantMap, anterior);
        QFETCH(QVariantMap, itensAnteriores);
        QFETCH(double, exportacao);
        QFETCH(double, credito);
        QFETCH(QStringList, esperado);
        AmbienteTeste amb;
        adicionaDocumentoSemPendencias(amb, Insc, referencia, 0, 0, {{QStringLiteral("VLCREDPER"), credito}});
        especiais(amb, QStringLiteral("S"), referencia);
        const QString ref1 = ReferenciaAnterior(referencia);
        // An empty map means that no row is written, which is not the same as a row of empty
        // fields: Item3 and Item4 depend on that difference.
        if (!atual.isEmpty()) fichaDoMes(amb, referencia, atual);
        if (!anterior.isEmpty()) fichaDoMes(amb, ref1, anterior);
        if (!itensAnteriores.isEmpty())
            amb.insere(QStringLiteral("DMCASTRN"),
                       {{QStringLiteral("NRINSCEST"), Insc},
                        {QStringLiteral("DTREF"), ref1},
                        {QStringLiteral("NRORDEM"), 1},
                        {QStringLiteral("CDNATUREZA"), 2},
                        {QStringLiteral("VLTRANSF"), itensAnteriores.value("VLTRANSF")}});
        // Exports on lines 7100..7900 of the document; another taxpayer's sheets and
        // lines are not read.
        amb.adicionaLinha(Insc, referencia, QStringLiteral("7100"), exportacao);
        amb.adicionaLinha(Insc, referencia, QStringLiteral("7900"), 0);
        amb.adicionaLinha(Insc, referencia, QStringLiteral("6100"), 999);
        // This sheet of another taxpayer is in the previous month, so a search by month alone
        // would find it and turn the expected Item4 into a comparison with 77.
        amb.insere(QStringLiteral("DMCAS"), {{QStringLiteral("NRINSCEST"), QStringLiteral("082.000.00-1")},
                                             {QStringLiteral("DTREF"), ref1},
                                             {QStringLiteral("VLSAIEXT"), 77.0}});
        Execucao e(referencia);
        QCOMPARE(e.observacoes(), esperado);
        // The module's reference is the document's again.
        QCOMPARE(e.F.DMDia->DTREF, referencia);
    }

    // The destination CNPJ has the root of the registered stranger. Reading that taxpayer's CNPJ
    // would make the transfer pass, so T2 shows that the missing registration is taken as no root.
    void contribuinteAusenteNaoLeOutro() {
        AmbienteTeste amb;
        // Only another taxpayer of the same root is registered.
        amb.adicionaContribuinte(QStringLiteral("082.000.00-1"), QStringLiteral("OUTRA LTDA"),
                                 {{QStringLiteral("CNPJ"), CnpjProprio}});
        adicionaDocumentoSemPendencias(amb, Insc, Ref, 0, 0, {{QStringLiteral("VLCREDPER"), 100.0}});
        especiais(amb, QStringLiteral("S"));
        fichaDoMes(amb, Ref, ComExportacao);
        fichaDoMes(amb, QStringLiteral("05/2010"), {{QStringLiteral("VLTRANSANT"), 1.0}});
        item(amb, QStringLiteral("DMCASTRN"), 2,
             {{QStringLiteral("CDNATUREZA"), 1}, {QStringLiteral("NRCNPJDEST"), CnpjFilial}});
        Execucao e;
        QCOMPARE(e.observacoes(), T2 + ordemT(2));
    }

    void falhaNoMesAnteriorDevolveAReferencia() {
        AmbienteTeste amb;
        adicionaDocumentoSemPendencias(amb, Insc, Ref);
        especiais(amb, QStringLiteral("S"));
        fichaDoMes(amb, Ref, ComExportacao);
        fichaDoMes(amb, QStringLiteral("05/2010"), {{QStringLiteral("VLSAIEXT"), 1.0}});
        // The run is built while the tables are whole; the drop comes afterwards, so the failure
        // arises inside the check and not while the run is being prepared.
        Execucao e;
        ContextoPend c = e.contexto();
        // The previous month's balance cannot be worked out: its items are unreadable.
        executa(amb.db(), QStringLiteral("DROP TABLE DMCASUTL"));
        // The codes are nested from the outside in, separated by \r: first the section's, then the
        // data module's.
        const QString msg = mensagemDe([&] { VerificaValoresCreditoAcumulado(c); });
        QVERIFY2(msg.startsWith(QStringLiteral("[PEN-ERR024]\r[DMDIA-ERR014]\r")), qPrintable(msg));
        // To read the previous month the check moves the module's DTREF. It has to return to the
        // document's month when an exception cuts the check short, or later sections would read
        // the wrong month; the sheet's table must be closed as well.
        QCOMPARE(e.F.DMDia->DTREF, Ref);
        QVERIFY(!e.F.DMDia->t_CredAcumulado->isActive());
    }
};

QTEST_MAIN(TestPendenciasCredito)
#include "test_pendencias_credito.moc"
