// The checks of the validation on the document itself: micro-enterprise
// classification and write-backs, the late-filing fine, quadro C, field limits,
// payment slots, line totals, the December bonus and the document observations.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Configuracao.h"
#include "DocumentoPendTeste.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "ReferenciaTeste.h"
#include "UComandLinhas.h"
#include "UComandPrazos.h"
#include "UDMDia.h"
#include "UPend.h"
#include "UPendMicroempresa.h"
#include "UPendSecoes.h"

#include <QPlainTextEdit>
#include <QSettings>

#include <QTest>
#include <algorithm>

namespace {
// The single taxpayer key that the helpers insert under and the queries read back with, so a row
// written by one helper is found by the next without passing the key around.
const QString Insc = QStringLiteral("081.234.56-7");

// Builds the AAMMREF key: anoMes(2005, 3) gives "200503". The zero padding keeps it equal to the
// six-digit keys the cases also write by hand, such as '200606' and '201708'.
QString anoMes(int ano, int mes) {
    return QStringLiteral("%1%2").arg(ano).arg(mes, 2, 10, QLatin1Char('0'));
}

// The VRTE of every month of the years, all of one value.
void insereVrtes(QSqlDatabase db, int de, int ate, double valor) {
    // One transaction takes all the inserts: the range 2001 to 2018 used below means 18 × 12 = 216
    // rows for each case that calls base(). confirma() has to stay after the last insert.
    Transacao t(db);
    for (int ano = de; ano <= ate; ++ano)
        for (int mes = 1; mes <= 12; ++mes)
            insereLinhaTeste(
                db, QStringLiteral("UFIR"),
                {{QStringLiteral("AAMMREF"), anoMes(ano, mes)}, {QStringLiteral("VLUFIR"), valor}});
    t.confirma();
}

// What every case here stands on: the line groups of the three numberings, a VRTE
// of 2,00 for every month, the revenue codes the slots use and the micro-enterprise
// limit of 1.000 VRTE (2.000,00 a year).
void base(const AmbienteTeste& amb) {
    // Call this right after creating the environment and before the documents. Cases that need
    // another VRTE, or none, update or delete the month's UFIR row afterwards; doing that first
    // would make base() insert the month again.
    insereGruposCFOP2004(amb.db());
    insereGruposCFOPAntigos(amb.db());
    // With one value for every month the micro-enterprise limit is the same in each year: 1.000 ×
    // 2,00 = 2.000,00, or 1.000,00 for an activity that covers half a year. The expected results
    // of the classification cases are worked out from these two amounts.
    insereVrtes(amb.db(), 2001, 2018, 2.0);
    // 1015 fills ordinary slots, 1333 and 1546 are the codes the validation writes for a
    // micro-enterprise, 8010 is the fine's code and 1341 the extinct one. A case that puts a new
    // code in a slot should register it here too.
    for (const char* codigo : {"1015", "1333", "1546", "8010", "1341"})
        amb.insere(QStringLiteral("CODICMS"), {{QStringLiteral("CDICMS"), QString::fromLatin1(codigo)},
                                               {QStringLiteral("STICMS"), QStringLiteral("S")}});
    // The start date lies before the earliest reference used in the cases, 12/1999, so this one
    // row serves them all.
    amb.insere(QStringLiteral("LIMITMEE"), {{QStringLiteral("codatv"), 0},
                                            {QStringLiteral("dtinicial"), QStringLiteral("1997-01-01")},
                                            {QStringLiteral("VLLIMITE"), 1000.0}});
}

// Inserts one summary line of the document. The three key columns go in first and valores is laid
// over them, so a caller that repeated one of those names would replace the key. Columns not named
// in valores are simply not supplied.
void linha(const AmbienteTeste& amb, const QString& ref, const QString& nr, const QVariantMap& valores) {
    QVariantMap v{
        {QStringLiteral("CDINSCEST"), Insc}, {QStringLiteral("DTREF"), ref}, {QStringLiteral("NRLINHA"), nr}};
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        v.insert(it.key(), it.value());
    amb.insere(QStringLiteral("SITDIA2"), v);
}

// A micro-enterprise document: its first `outros` lines of other operations with
// 100, 200 and 300, and, with `vendas`, its three sale lines with accounting value
// and base.
void documentoMEE(const AmbienteTeste& amb, const QString& ref, const QVariant& diatipo = 1, int outros = 3,
                  bool vendas = true, double base = 0, const QVariantMap& extra = {}) {
    // DIATIPO travels in the header map and not in the integer argument of adicionaDocumento
    // because a case may need it NULL, which an empty QVariant expresses. It is inserted after
    // extra, so the diatipo parameter wins over a DIATIPO given there.
    QVariantMap cab = QuadroCZerado(extra);
    cab.insert(QStringLiteral("DIATIPO"), diatipo);
    amb.adicionaDocumento(Insc, ref, 0, 0, cab);
    // Line codes change with the reference's numbering, so they are looked up by era and never
    // written out here: the same call serves 12/2002 with two-digit codes and 06/2006 with
    // three-digit ones.
    const LinhasEra& l = LinhasDaEra(EraLinhasResumo(ref));
    // The three values add up to 100 + 200 + 300 = 600,00, the month's exits the cases expect to
    // find in SAIDAS. With outros below 3 the remaining lines do not exist at all, which is how an
    // incomplete document is made.
    for (int i = 0; i < outros; ++i)
        linha(amb, ref, l.OutrasSaidas[size_t(i)], {{QStringLiteral("VLOUTROS"), 100.0 * (i + 1)}});
    // Only the first line carries the base, so the document's whole sales base equals the base
    // argument. The other two hold an explicit 0,00, which counts as filled in.
    if (vendas)
        for (int i = 0; i < 3; ++i)
            linha(amb, ref, l.Saidas[size_t(i)],
                  {{QStringLiteral("VLCONTABIL"), 10.0}, {QStringLiteral("VLBASE"), i == 0 ? base : 0.0}});
}

// Stores the exits history, one SAIDAS row for each entry of the map. The keys must already be in
// the AAMMREF form that meses() produces.
void saidas(const AmbienteTeste& amb, const QVariantMap& meses) {
    for (auto it = meses.cbegin(); it != meses.cend(); ++it)
        amb.insere(QStringLiteral("SAIDAS"), {{QStringLiteral("CDINSCEST"), Insc},
                                              {QStringLiteral("AAMMREF"), it.key()},
                                              {QStringLiteral("VLTTSAI"), it.value()}});
}

// Months de..ate of a year, each with the value.
QVariantMap meses(int ano, int de, int ate, double valor, QVariantMap m = {}) {
    // The map m is taken by value and extended, so calls can be nested to join years or amounts:
    // meses(2005, 1, 5, 100, meses(2004, 1, 11, 100)) holds 16 months. A month already in m is
    // replaced.
    for (int mes = de; mes <= ate; ++mes)
        m.insert(anoMes(ano, mes), valor);
    return m;
}

// Runs the validation as the main window does and returns the list shown.
QStringList valida(const QString& ref) {
    // Goes through the public entry point, so every section runs and the write-backs reach the
    // database; callers may ignore the returned list and look only at the stored rows. The list
    // stays empty if no window is opened.
    QStringList linhas;
    // The validation shows its result in a modal window, which would otherwise wait for a user.
    // The hook copies the text while the window is open and then answers Accepted. The cast relies
    // on TF_Pend being the only dialog opened during the run.
    GanchoModalTeste modal([&linhas](QDialog& d) {
        linhas = static_cast<TF_Pend&>(d).mm_Erro->toPlainText().split(QLatin1Char('\n'));
        return int(QDialog::Accepted);
    });
    VerificaPendenciasDIA(Insc, ref, true, ItensMRESC());
    return linhas;
}

// The error items of a list (between "Erros" and the blank line before the total).
QStringList erros(const QStringList& linhas) {
    // Entry 0 is taken as the heading and skipped. For "Erros", a, b, "" the first blank is at 3,
    // so mid(1, 2) returns a and b. A list made of one empty string gives an empty result.
    return linhas.mid(1, linhas.indexOf(QString()) - 1);
}

// The observation items of a list (after "Observações", up to the blank before the total).
QStringList observacoes(const QStringList& linhas) {
    // The last blank is the one searched for because an error section before the observations has
    // a blank of its own. When the heading is absent indexOf returns -1, so inicio becomes 0; a
    // text with nothing in it then yields an empty list.
    const qsizetype inicio = linhas.indexOf(QStringLiteral("Observações")) + 1;
    return linhas.mid(inicio, linhas.lastIndexOf(QString()) - inicio);
}

// Reads the column from the stored row and not from the window, so it shows what the validation
// really wrote. A column name cannot be a bound parameter, hence the arg(); the key values are
// bound.
QVariant cabecalho(const AmbienteTeste& amb, const QString& ref, const QString& campo) {
    return valorUnico(amb.db(),
                      QStringLiteral("SELECT %1 FROM SITDIA WHERE CDINSCEST = ? AND DTREF = ?").arg(campo),
                      {Insc, ref});
}

// SQLite counts here every row inserted, updated or deleted through this connection. Comparing the
// figure before and after a run also exposes an update that rewrites identical values, which
// comparing the rows would miss.
qint64 alteracoes(const AmbienteTeste& amb) {
    return valorUnico(amb.db(), QStringLiteral("SELECT total_changes()")).toLongLong();
}

// Some messages are filled with blanks on the right to a fixed width, and the lists are compared
// exactly, so the expected text needs the same blanks. A string already longer than n is returned
// whole, not cut.
QString padded(const QString& s, int n) {
    return s.leftJustified(n, QLatin1Char(' '));
}

// A run's window positioned on the document, for calling one section alone.
struct Secao {
    // The order of the members matters: they are constructed as declared, and c is built from F
    // and DM, so both have to come first.
    TF_Pend F;
    TDMDia DM;
    ContextoPend c;
    explicit Secao(const QString& ref) : c{F, DM, Insc, ref} {
        // Both counters are global and the sections add to them. Without the reset, a section
        // called on its own would start from the counts left by the previous case.
        QtdErros = 0;
        QtdObservacoes = 0;
        // Both ends of the range are the same key, which restricts the table to this one document.
        // It has to be stored before a Secao is created, and the exit lines are set up only after
        // the table is open.
        F.T_Dia.setRange({Insc, ref}, {Insc, ref});
        F.T_Dia.open();
        F.MontaLinhasSaidas(ref);
    }
};

// The document observations alone, on the document as stored; the summary lines'
// tax totals are the ones given.
struct Observado {
    QStringList linhas;
    int itens = 0;
};
// In a full run the two tax totals come from VerificaTotaisLinhasBonusMEE, which is not called
// here, so they are set by hand. The default of 0 agrees with documents that leave VLDEBPER and
// VLCREDPER out, which keeps items 12 and 13 away from cases about something else. Lines and count
// are returned by value because the window ends with this function.
Observado observa(const QString& ref, double impostoEntradas = 0, double impostoSaidas = 0) {
    Secao s(ref);
    s.F.TotalImpostoEntradas = impostoEntradas;
    s.F.TotalImpostoSaidas = impostoSaidas;
    VerificaObservacoesDocumento(s.c);
    return {s.F.Linhas, QtdObservacoes};
}

// The fixed opening of item 4 is kept apart because the line after it contains an address that
// kova.ini can replace.
const QStringList Item4Inicio{
    QStringLiteral(". Nos casos de apresentação de KOVA (Orig. ou Retif.) em "),
    QStringLiteral("  atraso, este aplicativo preencherá no Quadro 'Discriminação do ICMS"),
    QStringLiteral("  a recolher' o valor da multa respectiva, que deverá ser recolhida"),
    QStringLiteral("  até o dia em que a declaração for entregue efetivamente.")};
// The address is the only part of the item that varies: atraso() passes either the built-in
// default or the one it has just written to the configuration.
QStringList item4(const QString& endereco) {
    return Item4Inicio +
           QStringList{QStringLiteral(". Acesse o site %1, clique em multas punitivas ").arg(endereco),
                       QStringLiteral("  e selecione a opção correspondente ao atraso na entrega.")};
}
const QStringList Item5{QStringLiteral(". Nos casos de apresentação de KOVA Retificadora em "),
                        QStringLiteral("  atraso, não existe multa até 40 dias após o vencimento."),
                        QStringLiteral("  Depois desta data a multa passa a ser de 50 VRTES.")};
const QStringList Item6{QStringLiteral(". Favor preencher corretamente à GI ICMS de entrada "),
                        QStringLiteral(". valores não estão consistentes com as informações "),
                        QStringLiteral("  prestadas nos KOVAs do ano anterior. ")};
const QStringList Item7{QStringLiteral(". Favor preencher corretamente à GI ICMS de saída "),
                        QStringLiteral(". valores não estão consistentes com as informações "),
                        QStringLiteral("  prestadas nos KOVAs do ano anterior. ")};
const QStringList Item8{
    QStringLiteral(". Esta declaração não está mais dentro do prazo normal de apresentação."),
    QStringLiteral("  A forma de apresentação deverá ser \"FORA DO PRAZO\". ")};
// The blanks at the end of the first line belong to the message. Comparisons are exact, so an
// editor that trims text inside literals would break the cases.
const QStringList Item9{QStringLiteral(". O campo 17 deve corresponder à diferença  "),
                        QStringLiteral("  entre o campo 6 e o campo 16 ")};
const QStringList Item10{QStringLiteral(". O campo 18 deve corresponder à diferença  "),
                         QStringLiteral("  entre o campo 16 e o campo 6 ")};
const QStringList Item12{QStringLiteral(". O campo Total de Saídas (imposto) deve "),
                         QStringLiteral("  corresponder ao informado no Campo 01. A diferença "),
                         QStringLiteral("  deverá estar demonstrada no quadro \"B\"")};
const QStringList Item13{QStringLiteral(". O campo Total de Entradas (imposto) deve"),
                         QStringLiteral("  corresponder ao informado no campo 07.")};
// Only the second and third lines are padded, to 58 characters; the others are compared as they
// stand.
const QStringList Item1{
    QStringLiteral(". Os valores do Quadro C são de preenchimento obrigatório."),
    padded(QStringLiteral("  O preenchimento do KOVA contendo dados divergentes dos"), 58),
    padded(QStringLiteral("  respectivos documentos fiscais de origem sujeita o"), 58),
    QStringLiteral("  contribuinte à multa de 5% (cinco por cento)do valor das"),
    QStringLiteral("  operações ou prestações contidas nos respectivos documentos"),
    QStringLiteral("  fiscais, nunca inferior a 500 (quinhentos) ou superior a"),
    QStringLiteral("  5000 (cinco mil) VRTEs, na forma da legislação em vigor.")};
// Items 2 and 3 appear together, for documents of DIATIPO 2 from 2004 on, as notasMicroempresa()
// checks.
const QStringList Item2{
    QStringLiteral(". Para fins de enquadramento, o valor global das saídas a ser"),
    QStringLiteral("  informado deverá ser o faturamento do conjunto dos estabelecimentos"),
    QStringLiteral("  conforme §4º do art. 159 da Lei 7684.")};
const QStringList Item3{QStringLiteral(". No caso específico do §4º do art. 159 da Lei 7684, o valor das"),
                        QStringLiteral("  transferências do estabelecimento industrial para filial ou"),
                        QStringLiteral("  depósito fechado não será computado para efeito de apuração da"),
                        QStringLiteral("  receita bruta do estabelecimento industrial.")};

} // namespace

// Qt runs each slot once for every row its _data function adds, and each run creates its own
// AmbienteTeste, so no rows pass from one case to the next. Cases enter the code at three depths:
// valida() for a whole run with its window and write-backs, Secao for one section, and observa()
// for the document observations alone. The narrower two keep items of other sections out of the
// expected list.
class TestPendenciasDocumento : public QObject {
    Q_OBJECT

private slots:
    // ---- Micro-enterprise classification

    void enquadramento_data() {
        // The results seen in the rows are: 1 when the classification holds, -1 when the previous
        // year exceeded the limit, -2 when the current year did, and a year such as 2004 when some
        // month of that year has no exits recorded. References listed in completos get a document
        // with all its lines.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QDate>("inicio");
        QTest::addColumn<QVariantMap>("gravadas");
        QTest::addColumn<QStringList>("completos");
        QTest::addColumn<int>("resultado");
        // No history is stored and the result is still 1: January has no earlier month in its
        // year, and a reference in 2002 does not look at 2001. The month itself is recorded from
        // its complete document.
        QTest::newRow("01/2002 dá 1 e registra o mês")
            << QStringLiteral("01/2002") << QDate() << QVariantMap() << QStringList{QStringLiteral("01/2002")}
            << 1;
        // The activity starts on 10/03/2005, inside the reference month, so there is no earlier
        // month to ask for. The document of March has no lines either, which shows that the
        // reference month itself may be incomplete.
        QTest::newRow("atividade iniciada no mês da referência")
            << QStringLiteral("03/2005") << QDate(2005, 3, 10) << QVariantMap() << QStringList() << 1;
        // January is stored, February is neither stored nor available from a document, so the
        // answer is the year to be completed, 2005.
        QTest::newRow("fevereiro ausente")
            << QStringLiteral("03/2005") << QDate() << meses(2005, 1, 1, 100) << QStringList() << 2005;
        // February comes from its complete document; 2004 is then examined and missing.
        QTest::newRow("fevereiro de um documento completo")
            << QStringLiteral("03/2005") << QDate() << meses(2005, 1, 1, 100)
            << QStringList{QStringLiteral("02/2005")} << 2004;
        // From July, with half the year's limit: 1.000,00.
        QTest::newRow("janeiro acima do limite proporcional")
            << QStringLiteral("01/2005") << QDate(2004, 7, 1) << meses(2004, 7, 12, 167) << QStringList()
            << -1;
        // Exactly at the limit is accepted: five months of 166,00 plus 170,00 in December make 830
        // + 170 = 1.000,00. The row above has 6 × 167 = 1.002,00 and is refused.
        QTest::newRow("janeiro no limite proporcional")
            << QStringLiteral("01/2005") << QDate(2004, 7, 1)
            << meses(2004, 12, 12, 170, meses(2004, 7, 11, 166)) << QStringList() << 1;
        // 5 × 401 = 2.005,00 is over the year's 2.000,00. Nothing is stored for 2004, yet the
        // result is -2 and not 2004, so the current year is judged before the previous one is
        // examined.
        QTest::newRow("ano corrente acima do limite")
            << QStringLiteral("06/2005") << QDate() << meses(2005, 1, 5, 401) << QStringList() << -2;
        // The current year is complete with 500,00, but 2004 has only eleven months; one missing
        // month is enough to return the year.
        QTest::newRow("06/2005 com 2004 incompleto")
            << QStringLiteral("06/2005") << QDate() << meses(2005, 1, 5, 100, meses(2004, 1, 11, 100))
            << QStringList() << 2004;
        // Twelve months of 100,00 total 1.200,00, under the limit of 2.000,00. The next row
        // doubles the amount to 2.400,00 and gets -1.
        QTest::newRow("06/2005 com 2004 no limite")
            << QStringLiteral("06/2005") << QDate() << meses(2005, 1, 5, 100, meses(2004, 1, 12, 100))
            << QStringList() << 1;
        QTest::newRow("06/2005 com 2004 acima do limite")
            << QStringLiteral("06/2005") << QDate() << meses(2005, 1, 5, 100, meses(2004, 1, 12, 200))
            << QStringList() << -1;
        // Nothing is stored for 2001 and the result is still 1, whereas the same gap in 2004 would
        // make a reference of 2005 return 2004.
        QTest::newRow("2002 não examina o ano anterior")
            << QStringLiteral("06/2002") << QDate() << meses(2002, 1, 5, 100) << QStringList() << 1;
    }
    void enquadramento() {
        QFETCH(QString, ref);
        QFETCH(QDate, inicio);
        QFETCH(QVariantMap, gravadas);
        QFETCH(QStringList, completos);
        AmbienteTeste amb;
        base(amb);
        // The reference's own document is always needed, because Secao is positioned on it. It
        // gets its three lines only when the row lists it as complete.
        documentoMEE(amb, ref, 1, completos.contains(ref) ? 3 : 0);
        for (const QString& r : completos)
            if (r != ref) documentoMEE(amb, r);
        saidas(amb, gravadas);
        // The start date has to be stored before the classification runs, since it decides from
        // which month the exits are required and how much of the yearly limit applies.
        if (inicio.isValid()) GravaDataInicioAtividade(Insc, inicio);
        Secao s(ref);
        QTEST(VerificaEnquadramentoMEE(s.F), "resultado");
        // Each complete month examined is recorded with its three lines' 600,00.
        for (const QString& r : completos)
            QCOMPARE(
                valorUnico(amb.db(),
                           QStringLiteral("SELECT VLTTSAI FROM SAIDAS WHERE CDINSCEST = ? AND AAMMREF = ?"),
                           {Insc, r.mid(3) + r.left(2)})
                    .toDouble(),
                600.0);
    }

    // ---- Micro-enterprise items

    void itensMicroempresa_data() {
        // These rows compare the complete error list, so each document must provoke only its own
        // item. Where historico is false the activity is made to begin in the reference month,
        // which removes any demand for earlier exits.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QVariant>("diatipo");
        QTest::addColumn<int>("outros");
        QTest::addColumn<bool>("vendas");
        QTest::addColumn<QVariantMap>("gravadas");
        QTest::addColumn<bool>("historico"); // without it the activity starts in the reference month
        QTest::addColumn<QStringList>("esperado");
        // The rest of the message is common to the numberings; only its first line, with the
        // codes, changes between 2006 and 2002.
        const QStringList outros{
            QStringLiteral("  foram informados. Preencha com o valor da receita bruta para efeito"),
            QStringLiteral("  de enquadramento como microempresa, ou com zeros se não houver"),
            QStringLiteral("  receita a informar.")};
        // An empty type yields just this one item: the micro-enterprise checks depend on the type
        // and add nothing to it.
        QTest::newRow("tipo do documento vazio")
            << QStringLiteral("06/2006") << QVariant() << 3 << true << QVariantMap() << false
            << QStringList{QStringLiteral(". Informe o Tipo do Documento.")};
        // The document has neither the other-operation lines nor the sale lines and still gets no
        // item, because those are demanded of micro-enterprises only.
        QTest::newRow("Regime Normal") << QStringLiteral("06/2006") << QVariant(0) << 0 << false
                                       << QVariantMap() << false << QStringList();
        // Two of the three lines exist; a single absent one brings up the message for all three
        // codes.
        QTest::newRow("outros incompletos em 2006")
            << QStringLiteral("06/2006") << QVariant(1) << 2 << true << QVariantMap() << false
            << (QStringList{
                    QStringLiteral(". Os códigos 5.900, 6.900 e 7.900 (coluna Outros) no Quadro Saídas não")}
                << outros);
        QTest::newRow("outros incompletos em 12/2002")
            << QStringLiteral("12/2002") << QVariant(2) << 0 << true << QVariantMap() << false
            << (QStringList{
                    QStringLiteral(". Os códigos 5.90, 6.90 e 7.90 (coluna Outros) no Quadro Saídas não")}
                << outros);
        // The other-operation lines are complete and the sale lines do not exist, so only the
        // second requirement fails.
        QTest::newRow("linhas de vendas")
            << QStringLiteral("06/2006") << QVariant(1) << 3 << false << QVariantMap() << false
            << QStringList{
                   QStringLiteral(". Preencha os campos Vendas Valor Contábil e Base de Cálculo do"),
                   QStringLiteral("  quadro Saídas. Preencha com zero se não houve movimento."),
                   QStringLiteral("  Atenção: Na Base de Cálculo, preencha com o valor da receita para"),
                   QStringLiteral("  efeito de Cálculo do ICMS Estimativa MEE.")};
        // 2004 adds up to 12 × 200 = 2.400,00, over 2.000,00. The reference is January so that no
        // earlier month of 2005 is asked for. This is the -1 result of enquadramento() turned into
        // its message.
        QTest::newRow("ano anterior acima do limite")
            << QStringLiteral("01/2005") << QVariant(1) << 3 << true << meses(2004, 1, 12, 200) << true
            << QStringList{
                   padded(QStringLiteral(
                              ". O valor total de saídas acumuladas no ano anterior excedeu o limite"),
                          70),
                   padded(
                       QStringLiteral("  para enquadramento de microempresas, o contribuinte será novamente"),
                       70),
                   padded(QStringLiteral("  enquadrado como microempresa somente no ano seguinte, caso não"),
                          70),
                   padded(QStringLiteral("  exceda o limite no ano corrente, preencher a KOVA"), 70)};
        // Five months of 401,00 make 2.005,00, the -2 result. The message differs from the one for
        // the previous year in its first line and has no part about the following year.
        QTest::newRow("ano corrente acima do limite")
            << QStringLiteral("06/2005") << QVariant(1) << 3 << true << meses(2005, 1, 5, 401) << true
            << QStringList{
                   padded(QStringLiteral(
                              ". O valor total de saídas acumuladas no ano corrente excedeu o limite"),
                          70),
                   padded(QStringLiteral("  para enquadramento de microempresas, preencher a KOVA"), 70)};
        // January and February of 2005 have no exits, so the classification returns 2005 and that
        // number is placed in the message.
        QTest::newRow("ano sem as saídas")
            << QStringLiteral("03/2005") << QVariant(1) << 3 << true << QVariantMap() << true
            << QStringList{
                   QStringLiteral(". Informe os totais de saídas no ano de 2005, os dados devem ser "),
                   padded(
                       QStringLiteral("  informados utilizando a opção \"Saídas Acumuladas no Ano\" no menu"),
                       67),
                   padded(QStringLiteral("  \"Utilitários\""), 67)};
    }
    void itensMicroempresa() {
        QFETCH(QString, ref);
        QFETCH(QVariant, diatipo);
        QFETCH(int, outros);
        QFETCH(bool, vendas);
        QFETCH(QVariantMap, gravadas);
        QFETCH(bool, historico);
        AmbienteTeste amb;
        base(amb);
        documentoMEE(amb, ref, diatipo, outros, vendas);
        saidas(amb, gravadas);
        // Builds the first day of the reference month from the "MM/YYYY" text: "06/2006" becomes
        // 01/06/2006.
        if (!historico) GravaDataInicioAtividade(Insc, QDate(ref.mid(3).toInt(), ref.left(2).toInt(), 1));
        QTEST(erros(valida(ref)), "esperado");
    }

    void vrteAusenteParaAValidacao() {
        AmbienteTeste amb;
        base(amb);
        documentoMEE(amb, QStringLiteral("06/2006"));
        // Only the reference month loses its VRTE, after base() has filled all of them, so the
        // error can come from nothing else.
        executa(amb.db(), QStringLiteral("DELETE FROM UFIR WHERE AAMMREF = '200606'"));
        // No handler is given because no window is expected; the hook is there to record any
        // dialog that does open. The check on classes at the end proves that the error arrived as
        // an exception before a list was shown.
        GanchoModalTeste modal;
        try {
            VerificaPendenciasDIA(Insc, QStringLiteral("06/2006"), true, ItensMRESC());
            QFAIL("a validação sem VRTE não parou");
        } catch (const ErroRegra& e) {
            // Only the beginning of the message is compared: the two codes in front, each followed
            // by a carriage return, and the month concerned.
            QVERIFY2(e.mensagem().startsWith(
                         QStringLiteral("[PEN-ERR001]\r[PEN-ERR002]\rO valor da VRTE de 06/2006")),
                     qPrintable(e.mensagem()));
        }
        QVERIFY(modal.classes.isEmpty());
    }

    // ---- Micro-enterprise write-backs

    void gravacoesMicroempresa_data() {
        // The code written to slot 40 depends on the taxpayer's activity: 1 gives 1546, 0 gives
        // 1333, and 2 leaves the stored code alone. Before 08/2003 activity 1 also gets 1333.
        // Without a registry row no code is written, although the amounts still are.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QVariant>("cdatv");
        QTest::addColumn<QVariant>("codigoAntes");
        QTest::addColumn<QVariant>("codigo");
        const QString ind = QStringLiteral("1546");
        const QString com = QStringLiteral("1333");
        QTest::newRow("indústria") << QStringLiteral("06/2006") << QVariant(1) << QVariant() << QVariant(ind);
        QTest::newRow("comércio") << QStringLiteral("06/2006") << QVariant(0) << QVariant() << QVariant(com);
        QTest::newRow("energia elétrica mantém o código")
            << QStringLiteral("06/2006") << QVariant(2) << QVariant(QStringLiteral("1015"))
            << QVariant(QStringLiteral("1015"));
        QTest::newRow("antes de 08/2003")
            << QStringLiteral("07/2003") << QVariant(1) << QVariant() << QVariant(com);
        QTest::newRow("contribuinte ausente")
            << QStringLiteral("06/2006") << QVariant() << QVariant() << QVariant();
    }
    void gravacoesMicroempresa() {
        QFETCH(QString, ref);
        QFETCH(QVariant, cdatv);
        QFETCH(QVariant, codigoAntes);
        AmbienteTeste amb;
        base(amb);
        // 3 % of the exits' base.
        amb.insere(QStringLiteral("ESTIMMEE"), {{QStringLiteral("ID"), 1},
                                                {QStringLiteral("codatv"), 0},
                                                {QStringLiteral("dtinicial"), QStringLiteral("1997-01-01")},
                                                {QStringLiteral("vlinicial"), 0.0},
                                                {QStringLiteral("perc"), 1},
                                                {QStringLiteral("valor"), 0.03}});
        // Another taxpayer stands before this one in the registry: its activity is
        // never lent.
        amb.adicionaContribuinte(QStringLiteral("001.000.00-1"), QStringLiteral("OUTRA LTDA"),
                                 {{QStringLiteral("CDATV"), 1}});
        // The row with an empty cdatv leaves this taxpayer out of the registry. The other taxpayer
        // has activity 1, so a lookup that fell back on a neighbouring row would write 1546 where
        // NULL is expected.
        if (cdatv.isValid())
            amb.adicionaContribuinte(Insc, QStringLiteral("MEE LTDA"), {{QStringLiteral("CDATV"), cdatv}});
        documentoMEE(amb, ref, 1, 3, true, 1234.56,
                     {{QStringLiteral("VLOUTROS10"), 1.01}, {QStringLiteral("CDVENC40"), codigoAntes}});
        // Activity started this month: no history needed.
        GravaDataInicioAtividade(Insc, QDate(ref.mid(3).toInt(), ref.left(2).toInt(), 1));

        valida(ref);
        // 3 % of 1.234,56 is 37,0368, stored as 37,04. Taking off the 1,01 in VLOUTROS10 leaves
        // 36,03, which goes both to the tax to be paid and to the first payment slot.
        QCOMPARE(cabecalho(amb, ref, QStringLiteral("VLOUTROS04")).toDouble(), 37.04);
        QCOMPARE(cabecalho(amb, ref, QStringLiteral("VLICMSREC")).toDouble(), 36.03);
        QCOMPARE(cabecalho(amb, ref, QStringLiteral("VLVENC40")).toDouble(), 36.03);
        QFETCH(QVariant, codigo);
        const QVariant gravado = cabecalho(amb, ref, QStringLiteral("CDVENC40"));
        // Null is compared apart from the text because a NULL turns into an empty string, and the
        // two would look equal in the next comparison.
        QCOMPARE(gravado.isNull(), codigo.isNull());
        QCOMPARE(gravado.toString(), codigo.toString());
        // The key is the reference turned round, "06/2006" into "200606". The amount is the sum of
        // the three other-operation lines, 100 + 200 + 300.
        QCOMPARE(valorUnico(amb.db(),
                            QStringLiteral("SELECT VLTTSAI FROM SAIDAS WHERE CDINSCEST = ? AND AAMMREF = ?"),
                            {Insc, ref.mid(3) + ref.left(2)})
                     .toDouble(),
                 600.0);

        // Nothing differs any more: a second run writes no row, SAIDAS included.
        const qint64 antes = alteracoes(amb);
        // Running twice proves that the write-backs compare before writing. If one of them stored
        // its value unconditionally, the change count would rise even though the data stayed the
        // same.
        valida(ref);
        QCOMPARE(alteracoes(amb), antes);
    }

    // The document has the same lines and base as the micro-enterprise cases and its taxpayer has
    // activity 1, so the type 0 is what holds the writes back.
    void regimeNormalNaoRecebeGravacoes() {
        AmbienteTeste amb;
        base(amb);
        amb.adicionaContribuinte(Insc, QStringLiteral("NORMAL LTDA"), {{QStringLiteral("CDATV"), 1}});
        documentoMEE(amb, QStringLiteral("06/2006"), 0, 3, true, 1234.56);
        valida(QStringLiteral("06/2006"));
        for (const char* campo : {"VLOUTROS04", "VLICMSREC", "CDVENC40", "VLVENC40"})
            QVERIFY2(cabecalho(amb, QStringLiteral("06/2006"), QString::fromLatin1(campo)).isNull(), campo);
        QCOMPARE(amb.conta(QStringLiteral("SAIDAS")), 0);
    }

    // ---- Late-filing fine

    void multaAtraso_data() {
        // A fine needs two things, a late kind of filing and a deadline already passed. In these
        // rows sttipo 0 is on time, 2 a late original and 3 a late rectification. The columns in
        // depois are the whole group the fine writes, so each row also shows what must stay as it
        // was.
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<QString>("ref");
        QTest::addColumn<int>("sttipo");
        QTest::addColumn<QVariantMap>("antes");
        QTest::addColumn<QString>("semVrte");     // how today's VRTE is missing: no row, 0 or NULL
        QTest::addColumn<QVariantList>("depois"); // DSOUTROS23, VLOUTROS23, CDVENC47, DTVENC47, VLVENC47
        QTest::addColumn<QStringList>("esperado");
        const QVariantList nada{QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
        const QString texto = QStringLiteral("Multa KOVA fora do prazo");
        // 31 days after the deadline of 15/07/2017: 20 VRTE of 3,2268.
        const QVariantList multa2017{texto, 64.54, QStringLiteral("8010"), QStringLiteral("2017-08-31"),
                                     64.54};
        // The same date brings a fine to the late original in the next row; here the kind is on
        // time, so the fields remain NULL.
        QTest::newRow("no prazo") << QDate(2017, 8, 15) << QStringLiteral("06/2017") << 0 << QVariantMap()
                                  << QString() << nada << QStringList();
        // 20 × 3,2268 = 64,536, rounded to 64,54. The slot receives the same amount, the code 8010
        // and the last day of the current month, 31/08/2017, as its due date.
        QTest::newRow("original atrasado em 15/08/2017")
            << QDate(2017, 8, 15) << QStringLiteral("06/2017") << 2 << QVariantMap() << QString() << multa2017
            << QStringList();
        QTest::newRow("retificador de 2018 dentro de 40 dias")
            << QDate(2018, 3, 20) << QStringLiteral("01/2018") << 3 << QVariantMap() << QString() << nada
            << QStringList();
        // Ten days after the previous row the tolerance for a rectification has run out: 50 VRTE ×
        // 2,00 = 100,00, due on 31/03/2018.
        QTest::newRow("retificador de 2018 após 40 dias")
            << QDate(2018, 3, 30) << QStringLiteral("01/2018") << 3 << QVariantMap() << QString()
            << QVariantList{texto, 100.0, QStringLiteral("8010"), QStringLiteral("2018-03-31"), 100.0}
            << QStringList();
        // The kind says late but the deadline has not passed on 10/02/2018, so nothing is written:
        // the kind alone does not produce a fine.
        QTest::newRow("original de 2018 ainda no prazo")
            << QDate(2018, 2, 10) << QStringLiteral("01/2018") << 2 << QVariantMap() << QString() << nada
            << QStringList();
        // The stored 64,545 is within 0,01 of the computed fine and the description differs only
        // in its letter case, so both are kept as they are. The empty code and due date are still
        // filled in.
        const QVariantMap guardados{
            {QStringLiteral("DSOUTROS23"), QStringLiteral("MULTA KOVA FORA DO PRAZO")},
            {QStringLiteral("VLOUTROS23"), 64.545},
            {QStringLiteral("VLVENC47"), 64.545}};
        QTest::newRow("maiúsculas e multa a menos de 0,01 ficam")
            << QDate(2017, 8, 15) << QStringLiteral("06/2017") << 2 << guardados << QString()
            << QVariantList{QStringLiteral("MULTA KOVA FORA DO PRAZO"), 64.545, QStringLiteral("8010"),
                            QStringLiteral("2017-08-31"), 64.545}
            << QStringList();
        // An older fine with every field filled. When the VRTE is not available no new amount can
        // be worked out, so the five values must survive unchanged while the error is reported.
        const QVariantMap antigos{{QStringLiteral("DSOUTROS23"), QStringLiteral("Multa antiga")},
                                  {QStringLiteral("VLOUTROS23"), 10.0},
                                  {QStringLiteral("CDVENC47"), QStringLiteral("8010")},
                                  {QStringLiteral("DTVENC47"), QStringLiteral("2017-07-31")},
                                  {QStringLiteral("VLVENC47"), 10.0}};
        // A missing row, a zero and a NULL are three ways of having no VRTE, and all must lead to
        // the same item and the same untouched fields.
        for (const char* falta : {"sem linha", "zero", "nula"})
            QTest::addRow("sem VRTE do mês (%s)", falta)
                << QDate(2017, 8, 15) << QStringLiteral("06/2017") << 2 << antigos
                << QString::fromLatin1(falta)
                << QVariantList{QStringLiteral("Multa antiga"), 10.0, QStringLiteral("8010"),
                                QStringLiteral("2017-07-31"), 10.0}
                << QStringList{QStringLiteral(". VRTE não registrada para o mês 08/2017")};
        // A document that never had a fine gets none of 0.
        QTest::newRow("VRTE zero, sem multa anterior")
            << QDate(2017, 8, 15) << QStringLiteral("06/2017") << 2 << QVariantMap() << QStringLiteral("zero")
            << nada << QStringList{QStringLiteral(". VRTE não registrada para o mês 08/2017")};
    }
    void multaAtraso() {
        QFETCH(QDate, hoje);
        QFETCH(QString, ref);
        QFETCH(int, sttipo);
        QFETCH(QVariantMap, antes);
        QFETCH(QString, semVrte);
        QFETCH(QVariantList, depois);
        // The clock is fixed first and stays so until the slot ends. Both the delay and the month
        // whose VRTE is used depend on the current date.
        RelogioFixo relogio(hoje);
        AmbienteTeste amb;
        base(amb);
        // Only August 2017 gets this value. The rows of 2018 keep the 2,00 of base(), which is why
        // their fine is a round amount.
        executa(amb.db(), QStringLiteral("UPDATE UFIR SET VLUFIR = 3.2268 WHERE AAMMREF = '201708'"));
        // The fine uses the VRTE of the month of filing, not of the reference: for 06/2017 handed
        // in on 15/08/2017 it is 201708 that has to be missing.
        const QString mesHoje = hoje.toString(QStringLiteral("yyyyMM"));
        if (semVrte == QLatin1String("sem linha"))
            executa(amb.db(), QStringLiteral("DELETE FROM UFIR WHERE AAMMREF = ?"), {mesHoje});
        else if (!semVrte.isEmpty())
            executa(
                amb.db(), QStringLiteral("UPDATE UFIR SET VLUFIR = ? WHERE AAMMREF = ?"),
                {semVrte == QLatin1String("zero") ? QVariant(0.0) : QVariant(QMetaType(QMetaType::Double)),
                 mesHoje});
        amb.adicionaDocumento(Insc, ref, 0, sttipo, QuadroCZerado(antes));
        QTEST(erros(valida(ref)), "esperado");
        const char* campos[] = {"DSOUTROS23", "VLOUTROS23", "CDVENC47", "DTVENC47", "VLVENC47"};
        for (int i = 0; i < 5; ++i) {
            const QVariant v = cabecalho(amb, ref, QString::fromLatin1(campos[i]));
            // Checking for NULL first separates a field never written from a zero or an empty
            // text. After that, amounts are compared as numbers and the remaining fields as text,
            // dates in their stored form.
            QCOMPARE(v.isNull(), depois[i].isNull());
            if (depois[i].typeId() == QMetaType::Double)
                QCOMPARE(v.toDouble(), depois[i].toDouble());
            else if (!v.isNull())
                QCOMPARE(v.toString(), depois[i].toString());
        }
    }
    // A run stopped between two write-backs of the document (a section that fails, the
    // program killed) leaves it wholly as it was: its home-state GI/ICMS values, its
    // April flags and its header alike. Validating it again then writes them all.
    void interrompidaDeixaODocumentoComoEstava_data() {
        // Each row supplies the event part of a trigger, which picks the write at which the run is
        // stopped. Both points come after another write of the same document, so a validation that
        // kept its earlier writes would leave a visible difference.
        QTest::addColumn<QString>("gatilho");
        QTest::newRow("nas marcas de abril, depois da GI/ICMS zerada")
            << QStringLiteral("BEFORE UPDATE ON INFESP");
        // IS NOT treats NULL as an ordinary value, so going from NULL to an amount fires the
        // trigger. An update that leaves VLOUTROS23 alone, such as the one that writes the
        // description, passes.
        QTest::newRow("no valor da multa, depois da sua descrição")
            << QStringLiteral("BEFORE UPDATE ON SITDIA WHEN NEW.VLOUTROS23 IS NOT OLD.VLOUTROS23");
    }
    void interrompidaDeixaODocumentoComoEstava() {
        QFETCH(QString, gatilho);
        // On this date a late original of 04/2017 receives a fine, and April is the reference that
        // touches the GI/ICMS and INFESP rows. One document therefore goes through all the kinds
        // of write the case is about.
        RelogioFixo relogio(QDate(2017, 6, 15));
        AmbienteTeste amb;
        base(amb);
        const QString ref = QStringLiteral("04/2017");
        amb.adicionaDocumento(Insc, ref, 0, 2, QuadroCZerado());
        // The amounts start at 50,00, and the flags below at 'N', so that each write-back changes
        // something and can be seen in the comparison.
        amb.insere(QStringLiteral("GIICMS"), {{QStringLiteral("NRINSCEST"), Insc},
                                              {QStringLiteral("DTREF"), ref},
                                              {QStringLiteral("SGLOCAL"), QStringLiteral("OV")},
                                              {QStringLiteral("TIPO"), QStringLiteral("E")},
                                              {QStringLiteral("VLCONTABIL"), 50.0},
                                              {QStringLiteral("VLBASECALC"), 50.0}});
        amb.insere(QStringLiteral("INFESP"), {{QStringLiteral("NRINSCEST"), Insc},
                                              {QStringLiteral("DTREF"), ref},
                                              {QStringLiteral("STGIICMS"), QStringLiteral("N")},
                                              {QStringLiteral("STESTOQUE"), QStringLiteral("N")}});
        // The snapshot is taken after the last insert and before the trigger exists; it is the
        // state the interrupted run has to give back.
        const QStringList antes = amb.retrato();
        // ABORT undoes only the statement that failed and leaves the transaction open with its
        // earlier changes. Restoring the document is therefore up to the validation's own
        // rollback, which is what the case tests. A TEMP trigger lives in the connection, outside
        // the stored schema.
        executa(amb.db(), QStringLiteral("CREATE TEMP TRIGGER interrompe %1 "
                                         "BEGIN SELECT RAISE(ABORT, 'interrompida'); END")
                              .arg(gatilho));
        GanchoModalTeste modal([](QDialog&) { return int(QDialog::Accepted); });
        try {
            VerificaPendenciasDIA(Insc, ref, true, ItensMRESC());
            QFAIL("a validação não foi interrompida");
        } catch (const ErroRegra& e) {
            QVERIFY2(e.mensagem().contains(QStringLiteral("interrompida")), qPrintable(e.mensagem()));
        }
        QCOMPARE(amb.retrato(), antes);

        // With the obstacle gone the same call must complete, which also shows that the failed run
        // left no open transaction or half-done state in its way.
        executa(amb.db(), QStringLiteral("DROP TRIGGER temp.interrompe"));
        VerificaPendenciasDIA(Insc, ref, true, ItensMRESC());
        QCOMPARE(amb.conta(QStringLiteral("GIICMS"), QStringLiteral("VLCONTABIL = 0 AND VLBASECALC = 0")), 1);
        QCOMPARE(amb.conta(QStringLiteral("INFESP"), QStringLiteral("STGIICMS = 'S' AND STESTOQUE = 'S'")),
                 1);
        QCOMPARE(cabecalho(amb, ref, QStringLiteral("CDVENC47")).toString(), QStringLiteral("8010"));
        // The exact amount belongs to multaAtraso(). Here it is enough that a fine was written and
        // that the slot holds the same value.
        QVERIFY(cabecalho(amb, ref, QStringLiteral("VLOUTROS23")).toDouble() > 0);
        QCOMPARE(cabecalho(amb, ref, QStringLiteral("VLVENC47")).toDouble(),
                 cabecalho(amb, ref, QStringLiteral("VLOUTROS23")).toDouble());
    }

    // ---- Quadro C, field 51 and the field limits

    void quadroC_data() {
        // A stored 0,00 counts as filled in and only NULL is blank. Removing one key from the
        // zeroed map leaves that single column unset, and one blank is enough for the item.
        QTest::addColumn<QVariantMap>("cab");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("todos 0,00") << QuadroCZerado() << QStringList();
        QVariantMap umBranco = QuadroCZerado();
        umBranco.remove(QStringLiteral("VLTELEF"));
        QTest::newRow("um em branco")
            << umBranco
            << QStringList{
                   QStringLiteral(". Existem campos no quadro Custos e Despesas em branco, preencha com "),
                   QStringLiteral("  zero os campos sem valor a declarar.")};
    }
    void quadroC() {
        QFETCH(QVariantMap, cab);
        AmbienteTeste amb;
        base(amb);
        amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0, cab);
        QTEST(erros(valida(QStringLiteral("06/2010"))), "esperado");
    }

    // Field 51 (the slots: 600,00 and the second slot) against 27 (600,00) plus 17,
    // to the cent at every size the fields take.
    void campo51_data() {
        // Field 27 and the first slot are both 600,00 and cancel out, so each row comes down to
        // comparing icms with vencimento: 399,98 against 400,00 is an error, 399,996 is not.
        QTest::addColumn<double>("icms");
        QTest::addColumn<double>("vencimento");
        QTest::addColumn<QStringList>("esperado");
        const QStringList difere{
            padded(QStringLiteral(". O Campo 51 deve corresponder à soma dos campos 17 e 27"), 67)};
        QTest::newRow("600,00 + 400,00") << 400.0 << 400.0 << QStringList();
        QTest::newRow("600,00 + 399,98") << 399.98 << 400.0 << difere;
        QTest::newRow("0,004 a menos") << 399.996 << 400.0 << QStringList();
        // One cent has to be noticed at this size as well. Near 85 million neighbouring doubles
        // are about 0,000000015 apart, so a difference of one cent seldom comes out as exactly
        // 0,01, and a plain comparison against that figure could go either way.
        QTest::newRow("26.619.251,12 e ,13") << 26619251.12 << 26619251.13 << difere;
        QTest::newRow("85.069.304,62 e ,63") << 85069304.62 << 85069304.63 << difere;
        QTest::newRow("85.069.304,62 igual") << 85069304.62 << 85069304.62 << QStringList();
        // 999.999.399,99 plus the fixed 600,00 reaches 999.999.999,99, the highest amount that
        // limites() accepts in a field.
        QTest::newRow("999.999.999,99 e ,98") << 999999399.99 << 999999399.98 << difere;
        QTest::newRow("999.999.999,99 igual") << 999999399.99 << 999999399.99 << QStringList();
    }
    void campo51() {
        QFETCH(double, icms);
        QFETCH(double, vencimento);
        AmbienteTeste amb;
        base(amb);
        // Both slots use the code 1015, so their due dates differ by two days; equal dates would
        // add the repeated-slot item to the list.
        amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0,
                              QuadroCZerado({{QStringLiteral("VLICMSDIF"), 600.0},
                                             {QStringLiteral("VLICMSREC"), icms},
                                             {QStringLiteral("CDVENC40"), QStringLiteral("1015")},
                                             {QStringLiteral("DTVENC40"), QStringLiteral("2010-07-10")},
                                             {QStringLiteral("VLVENC40"), 600.0},
                                             {QStringLiteral("CDVENC41"), QStringLiteral("1015")},
                                             {QStringLiteral("DTVENC41"), QStringLiteral("2010-07-12")},
                                             {QStringLiteral("VLVENC41"), vencimento}}));
        QTEST(erros(valida(QStringLiteral("06/2010"))), "esperado");
    }

    void limites_data() {
        // Each row sets one column, and the expected list also contains the fields that are
        // computed from it. The last accepted value is 999.999.999,99.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QStringList>("esperado");
        auto excedeu = [](const char* n) {
            return padded(
                QStringLiteral(". O Campo %1 excedeu limite máximo 999.999.999,99").arg(QLatin1String(n)),
                67);
        };
        const QString deb = QStringLiteral("VLDEBPER");
        QTest::newRow("999.999.999,99") << deb << 999999999.99 << QStringList();
        QTest::newRow("1.000.000.000,00") << deb << 1e9 << QStringList{excedeu("06")};
        // The negative side ends sooner than the positive one: -999.999.999,00 is already refused
        // although its magnitude is below the maximum.
        QTest::newRow("-999.999.999,00") << deb << -999999999.0 << QStringList{excedeu("06")};
        QTest::newRow("1e15") << deb << 1e15 << QStringList{excedeu("06")};
        // The period's credits appear in field 14 and are also part of the total in field 16, so
        // one amount exceeds both. VLSALDCRED, in the next row, enters only the total.
        QTest::newRow("campo 14 e 16")
            << QStringLiteral("VLCREDPER") << 1e9 << QStringList{excedeu("14"), excedeu("16")};
        QTest::newRow("campo 16") << QStringLiteral("VLSALDCRED") << 1e9 << QStringList{excedeu("16")};
        const QString corresponde =
            padded(QStringLiteral(". O Campo 51 deve corresponder à soma dos campos 17 e 27"), 67);
        // With the slots empty, a field 27 of 1e9 also breaks the rule that 51 equals 17 plus 27,
        // and that item comes before the limit's.
        QTest::newRow("campo 27") << QStringLiteral("VLICMSDIF") << 1e9
                                  << QStringList{corresponde, excedeu("27")};
        // The slot has an amount without code or due date, so besides the sum and the limit it is
        // reported as incomplete. Column 41 is field 44 on the form.
        QTest::newRow("campo 51") << QStringLiteral("VLVENC41") << 1e9
                                  << QStringList{
                                         corresponde, excedeu("51"),
                                         QStringLiteral(". Preencha os dados do vencimento 44 corretamente")};
    }
    void limites() {
        QFETCH(QString, campo);
        QFETCH(double, valor);
        AmbienteTeste amb;
        base(amb);
        amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0, QuadroCZerado({{campo, valor}}));
        QTEST(erros(valida(QStringLiteral("06/2010"))), "esperado");
    }

    // The reference decides, not the due date: the document of 12/1999 has both due dates in
    // January 2000 and gets no item, while 06/2010 gets one for each slot.
    void codigo1341_data() {
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("dia1");
        QTest::addColumn<QString>("dia2");
        QTest::addColumn<int>("itens");
        QTest::newRow("06/2010") << QStringLiteral("06/2010") << QStringLiteral("2010-07-10")
                                 << QStringLiteral("2010-07-11") << 2;
        QTest::newRow("12/1999") << QStringLiteral("12/1999") << QStringLiteral("2000-01-10")
                                 << QStringLiteral("2000-01-11") << 0;
    }
    void codigo1341() {
        QFETCH(QString, ref);
        QFETCH(QString, dia1);
        QFETCH(QString, dia2);
        QFETCH(int, itens);
        AmbienteTeste amb;
        base(amb);
        // The tax to be paid, 20,00, matches the two slots of 10,00, and the due dates are a day
        // apart. That keeps the field 51 and repeated-slot items out, leaving only those about the
        // code.
        amb.adicionaDocumento(Insc, ref, 0, 0,
                              QuadroCZerado({{QStringLiteral("VLICMSREC"), 20.0},
                                             {QStringLiteral("CDVENC40"), QStringLiteral("1341")},
                                             {QStringLiteral("DTVENC40"), dia1},
                                             {QStringLiteral("VLVENC40"), 10.0},
                                             {QStringLiteral("CDVENC42"), QStringLiteral("1341")},
                                             {QStringLiteral("DTVENC42"), dia2},
                                             {QStringLiteral("VLVENC42"), 10.0}}));
        QCOMPARE(erros(valida(ref)),
                 QStringList(itens, QStringLiteral(
                                        ". O Código de Tributo 1341 foi extinto a partir de Janeiro/2000")));
    }

    // ---- Payment slots

    void pagamentos_data() {
        // The columns are numbered 40 to 47 and the messages speak of fields 43 to 50, so the
        // field is always the column plus 3: CDVENC41 belongs to field 44.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QVariant>("diatipo");
        QTest::addColumn<QVariant>("sttipo");
        QTest::addColumn<QVariantMap>("cab");
        QTest::addColumn<QStringList>("esperado");
        // Adds one slot to the map it receives and returns the result, so nested calls describe a
        // document with several slots. An empty QVariant leaves the code or the date NULL.
        auto slot = [](int n, const QVariant& codigo, const QVariant& data, double valor,
                       QVariantMap m = {}) {
            m.insert(QStringLiteral("CDVENC%1").arg(n), codigo);
            m.insert(QStringLiteral("DTVENC%1").arg(n), data);
            m.insert(QStringLiteral("VLVENC%1").arg(n), valor);
            return m;
        };
        const QString cod = QStringLiteral("1015");
        const QString julho = QStringLiteral("2010-07-10");
        auto par = [](int i, int j) {
            return QStringList{
                QStringLiteral(". Os campos %1 e %2 estão com a data de vencimento e o codigo").arg(i).arg(j),
                QStringLiteral("  de receita iguais!")};
        };
        const QString r = QStringLiteral("06/2010");
        // A slot is complete only with code, due date and amount together; an amount of zero
        // beside the other two is reported.
        QTest::newRow("código e data sem valor")
            << r << QVariant(0) << QVariant(0) << slot(41, cod, julho, 0)
            << QStringList{QStringLiteral(". Preencha os dados do vencimento 44 corretamente")};
        // From 01/2002 a micro-enterprise may have code and due date in field 43 with no amount
        // yet. The next two rows fix the edges of the exception: it does not hold for 12/2001, nor
        // when the document type is empty.
        QTest::newRow("campo 43 de microempresa desde 01/2002")
            << QStringLiteral("01/2002") << QVariant(1) << QVariant(0)
            << slot(40, QStringLiteral("1333"), QStringLiteral("2002-02-10"), 0) << QStringList();
        QTest::newRow("campo 43 de microempresa antes de 2002")
            << QStringLiteral("12/2001") << QVariant(1) << QVariant(0)
            << slot(40, QStringLiteral("1333"), QStringLiteral("2002-01-10"), 0)
            << QStringList{QStringLiteral(". Preencha os dados do vencimento 43 corretamente")};
        QTest::newRow("campo 43 com o tipo do documento vazio")
            << QStringLiteral("01/2002") << QVariant() << QVariant(0)
            << slot(40, QStringLiteral("1333"), QStringLiteral("2002-02-10"), 0)
            << QStringList{QStringLiteral(". Preencha os dados do vencimento 43 corretamente")};
        // Field 50 holds the fine's slot. With a late kind a due date in the following year is
        // accepted there; the next row has the same slot in an on-time document, where the date is
        // invalid. An empty kind is treated like the late one.
        QTest::newRow("campo 50 de um documento atrasado")
            << r << QVariant(0) << QVariant(2)
            << slot(47, QStringLiteral("8010"), QStringLiteral("2011-01-01"), 10) << QStringList();
        QTest::newRow("campo 50 de um documento no prazo")
            << r << QVariant(0) << QVariant(0)
            << slot(47, QStringLiteral("8010"), QStringLiteral("2011-01-01"), 10)
            << QStringList{QStringLiteral(". Vencimento 01/01/2011 inválido")};
        QTest::newRow("campo 50 sem forma de apresentação")
            << r << QVariant(0) << QVariant()
            << slot(47, QStringLiteral("8010"), QStringLiteral("2011-01-01"), 10) << QStringList();
        // Every pair is reported, ordered by the first field and then the second, so three equal
        // slots give three items: 43 with 44, 43 with 45 and 44 with 45.
        QTest::newRow("três iguais") << r << QVariant(0) << QVariant(0)
                                     << slot(42, cod, julho, 1,
                                             slot(41, cod, julho, 1, slot(40, cod, julho, 1)))
                                     << par(43, 44) + par(43, 45) + par(44, 45);
        // Two empty due dates count as equal, so the pair is reported in addition to the two
        // incomplete slots.
        QTest::newRow("códigos iguais sem data")
            << r << QVariant(0) << QVariant(0) << slot(41, cod, QVariant(), 5, slot(40, cod, QVariant(), 5))
            << QStringList{QStringLiteral(". Preencha os dados do vencimento 43 corretamente"),
                           QStringLiteral(". Preencha os dados do vencimento 44 corretamente")} +
                   par(43, 44);
        // An empty code is never compared with later slots. It is reported twice in other ways, as
        // an incomplete slot and as an invalid code; the message has two blanks in a row because
        // the code between them is empty.
        QTest::newRow("código vazio não abre par")
            << r << QVariant(0) << QVariant(0) << slot(41, cod, julho, 5, slot(40, QVariant(), julho, 5))
            << QStringList{QStringLiteral(". Preencha os dados do vencimento 43 corretamente"),
                           QStringLiteral(". Código ICMS  é inválido")};
    }
    void pagamentos() {
        QFETCH(QString, ref);
        QFETCH(QVariant, diatipo);
        QFETCH(QVariant, sttipo);
        QFETCH(QVariantMap, cab);
        AmbienteTeste amb;
        base(amb);
        // Type and kind are put in the map, as the rows need them NULL at times, which the integer
        // arguments of adicionaDocumento cannot say.
        cab.insert(QStringLiteral("DIATIPO"), diatipo);
        cab.insert(QStringLiteral("STTIPO"), sttipo);
        amb.adicionaDocumento(Insc, ref, 0, 0, QuadroCZerado(cab));
        // Only the payment section is run. These documents leave field 17 empty, so a full
        // validation would add the field 51 item to most lists.
        Secao s(ref);
        VerificaPagamentos(s.c);
        QFETCH(QStringList, esperado);
        QCOMPARE(s.F.Linhas, esperado);
        // One error per item, whatever its lines.
        QCOMPARE(QtdErros, int(std::count_if(esperado.cbegin(), esperado.cend(), [](const QString& l) {
                     return l.startsWith(QLatin1String(". "));
                 })));
    }

    // ---- Line totals

    void totaisLinhas_data() {
        // Entries and exits get amounts of different size, so a line added to the wrong side shows
        // up in both totals: 22 entries must give exactly 22,00 and 22 exits 22.000,00.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QVariantMap>("linhas"); // code: VLCONTABIL and VLIMPOSTO
        QTest::addColumn<bool>("codigosAntigos");
        QTest::addColumn<double>("entradas");
        QTest::addColumn<double>("saidas");
        // Entries 1,00 a line, exits 1.000,00.
        auto todas = [](const QStringList& codigos, int porLado) {
            // Relies on the code lists having all entries first and the exits after them; porLado
            // is the number of codes on each side.
            QVariantMap m;
            for (int i = 0; i < codigos.size(); ++i)
                m.insert(codigos[i], i < porLado ? 1.0 : 1000.0);
            return m;
        };
        QTest::newRow("12/2002: 22 e 22")
            << QStringLiteral("12/2002") << todas(LinhasResumoOperacoesAntigas(1), 22) << false << 22.0
            << 22000.0;
        QTest::newRow("01/2003: 31 e 31")
            << QStringLiteral("01/2003") << todas(LinhasResumoOperacoesAntigas(2), 31) << false << 31.0
            << 31000.0;
        QTest::newRow("2004: 34 e 34 pelo código")
            << QStringLiteral("06/2010") << todas(LinhasResumoOperacoes2004(), 34) << false << 34.0
            << 34000.0;
        // With 34 codes a side, positions 24 to 33 are the last ten entries and 34 to 38 the first
        // five exits. Stored alone they would be the first rows of the document, so totals taken
        // by position instead of by code would put the exits among the entries.
        QVariantMap poucas;
        for (const QString& c : LinhasResumoOperacoes2004().mid(24, 10))
            poucas.insert(c, 1.0);
        for (const QString& c : LinhasResumoOperacoes2004().mid(34, 5))
            poucas.insert(c, 1000.0);
        QTest::newRow("linhas faltando") << QStringLiteral("06/2010") << poucas << false << 10.0 << 5000.0;
        // A document of the 2004 numbering may still have its lines under the previous codes. They
        // are found through IDSITDIA2_ANT, where the case links 13 to 1100 (entry) and 49 to 5100
        // (exit).
        QTest::newRow("2004 ainda nos códigos de 2003")
            << QStringLiteral("06/2010")
            << QVariantMap{{QStringLiteral("13"), 7.0}, {QStringLiteral("49"), 9000.0}} << true << 7.0
            << 9000.0;
    }
    void totaisLinhas() {
        QFETCH(QString, ref);
        QFETCH(QVariantMap, linhas);
        QFETCH(bool, codigosAntigos);
        QFETCH(double, entradas);
        QFETCH(double, saidas);
        AmbienteTeste amb;
        base(amb);
        // The links are written only for the row that needs them, so the other rows run on the
        // groups as base() inserts them.
        if (codigosAntigos) {
            executa(amb.db(),
                    QStringLiteral("UPDATE DEFSCFOP SET IDSITDIA2_ANT = '13' WHERE IDSITDIA2 = '1100'"));
            executa(amb.db(),
                    QStringLiteral("UPDATE DEFSCFOP SET IDSITDIA2_ANT = '49' WHERE IDSITDIA2 = '5100'"));
        }
        amb.adicionaDocumento(Insc, ref, 0, 0, QuadroCZerado());
        for (auto it = linhas.cbegin(); it != linhas.cend(); ++it)
            linha(amb, ref, it.key(),
                  {{QStringLiteral("VLCONTABIL"), it.value()}, {QStringLiteral("VLIMPOSTO"), it.value()}});
        Secao s(ref);
        VerificaTotaisLinhasBonusMEE(s.c);
        // Each line stores the same amount as accounting value and as tax, so the accounting total
        // must be the sum of the two tax totals.
        QCOMPARE(s.F.TotalImpostoEntradas, entradas);
        QCOMPARE(s.F.TotalImpostoSaidas, saidas);
        QCOMPARE(s.F.TotalContabilLinhas, entradas + saidas);
        QVERIFY(s.F.Linhas.isEmpty());
    }

    // ---- December bonus of the micro-enterprises

    void bonus_data() {
        // The first two rows have a bonus of 5,00 on an estimate of 10,00, far above 12 %, and
        // still no error: neither 12/2003 nor 11/2005 is subject to the check. In that case the
        // description is not written either.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QString>("opcao");
        QTest::addColumn<QVariant>("descricao");
        QTest::addColumn<QVariant>("estimativa");
        QTest::addColumn<double>("valor");
        QTest::addColumn<bool>("erro");
        QTest::addColumn<QVariant>("descricaoDepois");
        const QString texto = QStringLiteral("Bônus MEE (Art.150/RICMS)");
        const QString b = QStringLiteral("B");
        QTest::newRow("12/2003") << QStringLiteral("12/2003") << b << QVariant() << QVariant(10.0) << 5.0
                                 << false << QVariant();
        QTest::newRow("11/2005") << QStringLiteral("11/2005") << b << QVariant() << QVariant(10.0) << 5.0
                                 << false << QVariant();
        // With the option B and no description, the standard description is written first, and the
        // amount is then checked: 12 % of 10,00 is 1,20, less than 5,00.
        QTest::newRow("12/2005 com B grava a descrição e verifica")
            << QStringLiteral("12/2005") << b << QVariant() << QVariant(10.0) << 5.0 << true
            << QVariant(texto);
        // The description alone is enough to have the amount checked, even without the option.
        QTest::newRow("sem B com a descrição verifica")
            << QStringLiteral("12/2005") << QString() << QVariant(texto) << QVariant(10.0) << 5.0 << true
            << QVariant(texto);
        // A bonus equal to the ceiling is accepted: 5,50 × 0,12 = 0,66. These products are not
        // exact in binary, so comparing them without rounding or tolerance could refuse a correct
        // amount; 2,75 and 1.000,00 repeat the test at other sizes.
        QTest::newRow("12% de 5,50") << QStringLiteral("12/2005") << b << QVariant(texto) << QVariant(5.5)
                                     << 0.66 << false << QVariant(texto);
        QTest::newRow("12% de 2,75") << QStringLiteral("12/2005") << b << QVariant(texto) << QVariant(2.75)
                                     << 0.33 << false << QVariant(texto);
        QTest::newRow("12% de 1.000,00") << QStringLiteral("12/2005") << b << QVariant(texto)
                                         << QVariant(1000.0) << 120.0 << false << QVariant(texto);
        // The ceiling is 120,00, and a single cent above it is an error.
        QTest::newRow("um centavo a mais") << QStringLiteral("12/2005") << b << QVariant(texto)
                                           << QVariant(1000.0) << 120.01 << true << QVariant(texto);
        // An empty estimate counts as zero, so the ceiling is zero and even 0,01 exceeds it.
        QTest::newRow("estimativa vazia") << QStringLiteral("12/2005") << b << QVariant(texto) << QVariant()
                                          << 0.01 << true << QVariant(texto);
    }
    void bonus() {
        QFETCH(QString, ref);
        QFETCH(QString, opcao);
        QFETCH(QVariant, descricao);
        QFETCH(QVariant, estimativa);
        QFETCH(double, valor);
        QFETCH(bool, erro);
        QFETCH(QVariant, descricaoDepois);
        AmbienteTeste amb;
        base(amb);
        amb.adicionaDocumento(
            Insc, ref, 1, 0,
            QuadroCZerado({{QStringLiteral("BONUS"), opcao.isEmpty() ? QVariant() : QVariant(opcao)},
                           {QStringLiteral("DSOUTROS10"), descricao},
                           {QStringLiteral("VLOUTROS04"), estimativa},
                           {QStringLiteral("VLOUTROS10"), valor}}));
        Secao s(ref);
        VerificaTotaisLinhasBonusMEE(s.c);
        const QStringList item{QStringLiteral(". O Bônus MEE informado no Campo 13 não deve exceder 12%"),
                               QStringLiteral("  da Estimativa MEE.")};
        QCOMPARE(s.F.Linhas, erro ? item : QStringList());
        QCOMPARE(QtdErros, erro ? 1 : 0);
        // Read from the database, because the section has to store the description and not merely
        // set it in the window.
        const QVariant gravada = cabecalho(amb, ref, QStringLiteral("DSOUTROS10"));
        QCOMPARE(gravada.isNull(), descricaoDepois.isNull());
        QCOMPARE(gravada.toString(), descricaoDepois.toString());
    }
    // ---- Document observations

    void observacoesDeUmDocumento() {
        RelogioFixo relogio(QDate(2006, 7, 10));
        AmbienteTeste amb;
        base(amb);
        // A micro-enterprise of 2006 (items 2 and 3) whose lines total 630,00 with
        // quadro C at zero (item 1), debits of 50,00 and nothing to pay (item 9) and
        // no tax on its exit lines (item 12).
        documentoMEE(amb, QStringLiteral("06/2006"), 2, 3, true, 0, {{QStringLiteral("VLDEBPER"), 50.0}});
        // The start in the reference month avoids the request for earlier exits, which would
        // otherwise enter the run as an error.
        GravaDataInicioAtividade(Insc, QDate(2006, 6, 1));
        const QStringList linhas = valida(QStringLiteral("06/2006"));
        const qsizetype inicio = linhas.indexOf(QStringLiteral("Observações"));
        QVERIFY(inicio > 0);
        // The comparison runs from the heading to the end of the text, so it also fixes the order
        // of the items, the blank line and the total. Items 1, 2, 3, 9 and 12 make the five that
        // are counted.
        const QStringList esperado =
            QStringList{QStringLiteral("Observações")} + Item1 + Item2 + Item3 + Item9 + Item12 +
            QStringList{QString(), QStringLiteral("Total de Observações  ===>    5")};
        QCOMPARE(linhas.mid(inicio), esperado);
        QCOMPARE(QtdObservacoes, 5);
    }

    void lembreteQuadroC_data() {
        // The reminder appears when the lines have an accounting value and quadro C does not add
        // up to a positive amount: NULL, zero and -5,00 all bring it up, while 0,01 is enough to
        // silence it. With the lines at zero there is nothing to compare and no reminder.
        QTest::addColumn<QVariant>("quadroC");
        QTest::addColumn<double>("contabil");
        QTest::addColumn<bool>("item");
        QTest::newRow("quadro C vazio") << QVariant() << 12000.0 << true;
        QTest::newRow("quadro C em zero") << QVariant(0.0) << 12000.0 << true;
        QTest::newRow("0,01 no quadro C") << QVariant(0.01) << 12000.0 << false;
        QTest::newRow("quadro C negativo") << QVariant(-5.0) << 12000.0 << true;
        QTest::newRow("linhas em zero") << QVariant(0.0) << 0.0 << false;
    }
    void lembreteQuadroC() {
        QFETCH(QVariant, quadroC);
        QFETCH(double, contabil);
        QFETCH(bool, item);
        AmbienteTeste amb;
        base(amb);
        QVariantMap cab;
        // For the empty row the header map stays empty, so all of quadro C is NULL. That also
        // produces an error item, which does not matter here because only the observations are
        // compared.
        if (quadroC.isValid()) cab = QuadroCZerado({{QStringLiteral("VLTELEF"), quadroC}});
        amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0, cab);
        linha(amb, QStringLiteral("06/2010"), QStringLiteral("5100"),
              {{QStringLiteral("VLCONTABIL"), contabil}});
        // A full run is needed because the reminder depends on the accounting total of the lines,
        // which another section computes; observa() fills in only the two tax totals.
        QCOMPARE(observacoes(valida(QStringLiteral("06/2010"))), item ? Item1 : QStringList());
    }

    void notasMicroempresa_data() {
        // The notes need both conditions: type 2 in 2003 gets none, and neither does type 1 in
        // 2004.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<int>("diatipo");
        QTest::addColumn<int>("itens");
        QTest::newRow("2003") << QStringLiteral("06/2003") << 2 << 0;
        QTest::newRow("2004") << QStringLiteral("06/2004") << 2 << 2;
        QTest::newRow("DIATIPO 1") << QStringLiteral("06/2004") << 1 << 0;
    }
    void notasMicroempresa() {
        QFETCH(QString, ref);
        QFETCH(int, diatipo);
        QFETCH(int, itens);
        AmbienteTeste amb;
        base(amb);
        amb.adicionaDocumento(Insc, ref, diatipo, 0, QuadroCZerado());
        const Observado o = observa(ref);
        // The counter goes up once per item, so it is 2 here although the two notes take seven
        // lines.
        QCOMPARE(o.itens, itens);
        QCOMPARE(o.linhas, itens ? Item2 + Item3 : QStringList());
    }

    void atraso_data() {
        // The notice changes with the date of filing. Up to 31/08/2017 both late kinds get item 4;
        // from 01/09/2017 a late rectification gets item 5 and a late original nothing. The
        // document always carries the same slot 47, so its absence from the late rows shows that
        // the slot is not examined for them.
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<QVariant>("sttipo");
        QTest::addColumn<QString>("endereco"); // kova.ini's, empty: not configured
        QTest::addColumn<QStringList>("esperado");
        const QString padrao = EnderecoMultasPadrao;
        const QString slot = QStringLiteral(". Vencimento 10/09/2017 fora do padrão para esta referência");
        QTest::newRow("original atrasado em 31/08/2017")
            << QDate(2017, 8, 31) << QVariant(2) << QString() << item4(padrao);
        QTest::newRow("endereço do kova.ini")
            << QDate(2017, 8, 31) << QVariant(3) << QStringLiteral("https://multas.exemplo")
            << item4(QStringLiteral("https://multas.exemplo"));
        QTest::newRow("original atrasado em 01/09/2017")
            << QDate(2017, 9, 1) << QVariant(2) << QString() << QStringList();
        QTest::newRow("retificador atrasado em 01/09/2017")
            << QDate(2017, 9, 1) << QVariant(3) << QString() << Item5;
        // Past the deadline of 15/07/2017, an on-time kind is told so and its slot 47
        // examined; an empty kind neither.
        QTest::newRow("no prazo") << QDate(2017, 9, 1) << QVariant(0) << QString()
                                  << Item8 + QStringList{slot};
        QTest::newRow("sem forma de apresentação")
            << QDate(2017, 9, 1) << QVariant() << QString() << QStringList();
    }
    void atraso() {
        QFETCH(QDate, hoje);
        QFETCH(QVariant, sttipo);
        QFETCH(QString, endereco);
        RelogioFixo relogio(hoje);
        AmbienteTeste amb;
        base(amb);
        // The setting is written only when the row gives an address, so the other rows exercise
        // the default. The QSettings object ends with the block, which flushes the value to the
        // file before the observations are produced.
        if (!endereco.isEmpty()) {
            QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
            ini.setValue(QStringLiteral("Parametros/Multas"), endereco);
        }
        amb.insere(QStringLiteral("LIMENTRE"), {{QStringLiteral("AAMMREF"), QStringLiteral("201706")},
                                                {QStringLiteral("DTENTREGA"), QStringLiteral("2017-07-15")}});
        // Slot 47 in the third month after the reference: an observation when examined.
        amb.adicionaDocumento(Insc, QStringLiteral("06/2017"), 0, 0,
                              QuadroCZerado({{QStringLiteral("STTIPO"), sttipo},
                                             {QStringLiteral("CDVENC47"), QStringLiteral("1015")},
                                             {QStringLiteral("DTVENC47"), QStringLiteral("2017-09-10")},
                                             {QStringLiteral("VLVENC47"), 1.0}}));
        QTEST(observa(QStringLiteral("06/2017")).linhas, "esperado");
    }

    void giicmsAbril_data() {
        // In April the GI/ICMS amounts are compared with the interstate operations of the previous
        // year's documents, 5.000,00 on each side here. The entries and exits are judged
        // separately.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QVariant>("entradas");
        QTest::addColumn<QVariant>("saidas");
        QTest::addColumn<QVariant>("saidas2");
        QTest::addColumn<QStringList>("esperado");
        // 4.999,99 against 5.000,00 is one cent short and brings the entry item alone. The exits
        // reach the total with 3.000,00 + 2.000,00, so both accounting columns are added.
        QTest::newRow("entradas abaixo por um centavo") << QStringLiteral("04/2010") << QVariant(4999.99)
                                                        << QVariant(3000.0) << QVariant(2000.0) << Item6;
        QTest::newRow("entradas e saídas iguais") << QStringLiteral("04/2010") << QVariant(5000.0)
                                                  << QVariant(3000.0) << QVariant(2000.0) << QStringList();
        // Without any GI/ICMS row each side counts as zero and both items appear; the next row has
        // the same lack in May and gets none.
        QTest::newRow("sem GI/ICMS") << QStringLiteral("04/2010") << QVariant() << QVariant() << QVariant()
                                     << Item6 + Item7;
        QTest::newRow("maio nunca") << QStringLiteral("05/2010") << QVariant() << QVariant() << QVariant()
                                    << QStringList();
    }
    void giicmsAbril() {
        QFETCH(QString, ref);
        QFETCH(QVariant, entradas);
        QFETCH(QVariant, saidas);
        QFETCH(QVariant, saidas2);
        AmbienteTeste amb;
        base(amb);
        amb.adicionaDocumento(Insc, ref, 0, 0, QuadroCZerado());
        // 2009: 5.000,00 of interstate entries and of interstate exits in two months.
        for (const QString& r : {QStringLiteral("03/2009"), QStringLiteral("11/2009")}) {
            // Two months of 2.500,00 have to be added up to reach 5.000,00. The 9.000,00 under
            // 5100 is not interstate, and would make the exits fall short if it were counted.
            amb.adicionaDocumento(Insc, r, 0, 0, QuadroCZerado());
            linha(amb, r, QStringLiteral("2100"), {{QStringLiteral("VLCONTABIL"), 2500.0}});
            linha(amb, r, QStringLiteral("6900"), {{QStringLiteral("VLCONTABIL"), 2500.0}});
            linha(amb, r, QStringLiteral("5100"), {{QStringLiteral("VLCONTABIL"), 9000.0}});
        }
        // Lines of 2010 do not count.
        linha(amb, ref, QStringLiteral("2100"), {{QStringLiteral("VLCONTABIL"), 9000.0}});
        auto gi = [&](const char* tipo, const QVariant& v1, const QVariant& v2) {
            // An empty amount means no row at all, not a row with NULL, which is what the case
            // without GI/ICMS needs.
            if (!v1.isValid()) return;
            amb.insere(QStringLiteral("GIICMS"), {{QStringLiteral("NRINSCEST"), Insc},
                                                  {QStringLiteral("DTREF"), ref},
                                                  {QStringLiteral("SGLOCAL"), QStringLiteral("SP")},
                                                  {QStringLiteral("TIPO"), QString::fromLatin1(tipo)},
                                                  {QStringLiteral("VLCONTABIL"), v1},
                                                  {QStringLiteral("VLCONTABIL2"), v2}});
        };
        gi("E", entradas, QVariant());
        gi("S", saidas, saidas2);
        QTEST(observa(ref).linhas, "esperado");
    }

    void prazoDeEntrega_data() {
        // The day of the deadline is still on time and the notice starts the day after. A month
        // without a LIMENTRE row has no deadline, so 05/2010 gets no notice even in 2012.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QDate>("hoje");
        QTest::addColumn<bool>("item");
        QTest::newRow("dia seguinte ao prazo") << QStringLiteral("06/2010") << QDate(2010, 7, 16) << true;
        QTest::newRow("no dia do prazo") << QStringLiteral("06/2010") << QDate(2010, 7, 15) << false;
        QTest::newRow("referência sem prazo") << QStringLiteral("05/2010") << QDate(2012, 1, 1) << false;
    }
    void prazoDeEntrega() {
        QFETCH(QString, ref);
        QFETCH(QDate, hoje);
        QFETCH(bool, item);
        RelogioFixo relogio(hoje);
        AmbienteTeste amb;
        base(amb);
        amb.insere(QStringLiteral("LIMENTRE"), {{QStringLiteral("AAMMREF"), QStringLiteral("201006")},
                                                {QStringLiteral("DTENTREGA"), QStringLiteral("2010-07-15")}});
        amb.adicionaDocumento(Insc, ref, 0, 0, QuadroCZerado());
        QCOMPARE(observa(ref).linhas, item ? Item8 : QStringList());
    }

    void campos17e18_data() {
        // Field 17 has to be the excess of debits over credits and field 18 the excess of credits,
        // with the other at zero: 1.000,00 against 400,00 requires 600,00 in field 17, and a
        // shortage of 0,02 is reported.
        QTest::addColumn<double>("debitos");
        QTest::addColumn<double>("creditos");
        QTest::addColumn<double>("aRecolher");
        QTest::addColumn<double>("aTransportar");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("débitos maiores") << 1000.0 << 400.0 << 600.0 << 0.0 << QStringList();
        QTest::newRow("campo 17 a menos") << 1000.0 << 400.0 << 599.98 << 0.0 << Item9;
        QTest::newRow("créditos maiores") << 400.0 << 1000.0 << 0.0 << 600.0 << QStringList();
        // When the credits are greater, field 17 must be zero, so 0,02 there is already item 9
        // although field 18 is right.
        QTest::newRow("campo 17 sem débito a pagar") << 400.0 << 1000.0 << 0.02 << 600.0 << Item9;
        QTest::newRow("campo 18 a menos") << 400.0 << 1000.0 << 0.0 << 599.98 << Item10;
    }
    void campos17e18() {
        QFETCH(double, debitos);
        QFETCH(double, creditos);
        QFETCH(double, aRecolher);
        QFETCH(double, aTransportar);
        AmbienteTeste amb;
        base(amb);
        // The amounts go into VLDEBOUT and VLCREDOUT and not into the period's own columns,
        // because those are compared with the lines' tax totals, here zero, and would add items 12
        // and 13.
        amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0,
                              QuadroCZerado({{QStringLiteral("VLDEBOUT"), debitos},
                                             {QStringLiteral("VLCREDOUT"), creditos},
                                             {QStringLiteral("VLICMSREC"), aRecolher},
                                             {QStringLiteral("VLMESSEG"), aTransportar}}));
        QTEST(observa(QStringLiteral("06/2010")).linhas, "esperado");
    }

    void vencimentosForaDoPadrao_data() {
        // For 06/2010 a due date in July is normal and one in August is remarked on. The date in
        // January 2011 gets no observation.
        QTest::addColumn<QString>("data");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("10/08/2010") << QStringLiteral("2010-08-10")
                                    << QStringList{QStringLiteral(
                                           ". Vencimento 10/08/2010 fora do padrão para esta referência")};
        QTest::newRow("15/07/2010") << QStringLiteral("2010-07-15") << QStringList();
        QTest::newRow("01/01/2011") << QStringLiteral("2011-01-01") << QStringList();
    }
    void vencimentosForaDoPadrao() {
        QFETCH(QString, data);
        AmbienteTeste amb;
        base(amb);
        amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0,
                              QuadroCZerado({{QStringLiteral("CDVENC41"), QStringLiteral("1015")},
                                             {QStringLiteral("DTVENC41"), data},
                                             {QStringLiteral("VLVENC41"), 1.0}}));
        QTEST(observa(QStringLiteral("06/2010")).linhas, "esperado");
    }

    void totaisDeImposto_data() {
        // The lines' totals are fixed at 1.500,00 on both sides. A stored 1.500,004 is less than
        // 0,01 away and accepted; 1.499,90 is not.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<double>("valor");
        QTest::addColumn<QStringList>("esperado");
        QTest::newRow("saídas a menos de 0,01") << QStringLiteral("VLDEBPER") << 1500.004 << QStringList();
        QTest::newRow("saídas diferentes") << QStringLiteral("VLDEBPER") << 1499.90 << Item12;
        QTest::newRow("entradas a menos de 0,01") << QStringLiteral("VLCREDPER") << 1500.004 << QStringList();
        QTest::newRow("entradas diferentes") << QStringLiteral("VLCREDPER") << 1499.90 << Item13;
    }
    void totaisDeImposto() {
        QFETCH(QString, campo);
        QFETCH(double, valor);
        AmbienteTeste amb;
        base(amb);
        // The other side agrees; campos 17 and 18 hold what the totals leave.
        QVariantMap cab{{QStringLiteral("VLDEBPER"), 1500.0}, {QStringLiteral("VLCREDPER"), 1500.0}};
        cab.insert(campo, valor);
        // Changing one side also moves the balance, so fields 17 and 18 are recomputed to match.
        // Debits of 1.499,90 against credits of 1.500,00 leave -0,10, stored as 0,10 to carry
        // forward; otherwise item 9 or 10 would join the list.
        const double diferenca = cab.value(QStringLiteral("VLDEBPER")).toDouble() -
                                 cab.value(QStringLiteral("VLCREDPER")).toDouble();
        cab.insert(QStringLiteral("VLICMSREC"), std::max(diferenca, 0.0));
        cab.insert(QStringLiteral("VLMESSEG"), std::max(-diferenca, 0.0));
        amb.adicionaDocumento(Insc, QStringLiteral("06/2010"), 0, 0, QuadroCZerado(cab));
        QTEST(observa(QStringLiteral("06/2010"), 1500.0, 1500.0).linhas, "esperado");
    }
};

// The validation opens widgets, which need an application object, so the main function has to be
// one that creates it. The .moc include below is required because the Q_OBJECT class is declared
// in a .cpp file.
QTEST_MAIN(TestPendenciasDocumento)
#include "test_pendencias_documento.moc"
