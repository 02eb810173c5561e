// The editor's data module without any window: what the validation relies on.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "ErroTeste.h"
#include "ReferenciaTeste.h"
#include "UDMDia.h"

#include <QTest>

namespace {
// These three constants name one document in two spellings of the same month. Tables keyed by
// DTREF take "04/2010" and those keyed by AAMMREF (t_DecCafe and t_MovCAFE) take "201004", so a
// range built with the other spelling does not match the rows stored here.
const QString Insc = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("04/2010");
const QString AnoMes = QStringLiteral("201004");

// Opens a detail table on the module's document, as the section pages do.
void abreNoDocumento(Dataset* ds, const QString& referencia = Ref) {
    // Both ends of the range are the same key, so only rows of this registration and period are in
    // view. The default period suits the DTREF tables; callers that open an AAMMREF table must
    // pass AnoMes.
    ds->setRange({Insc, referencia}, {Insc, referencia});
    ds->open();
}

// Fills a new row but does not post it: the dataset stays in insert state, which is the pending
// work that GravaAlteracoesDetalhes and FechaDetalhes have to deal with. A QVariantMap iterates by
// key, so the fields are set alphabetically (DTREF, NRINSCEST, VLESTINI) and not in the order the
// caller wrote them.
void novaLinha(Dataset* ds, const QVariantMap& valores) {
    ds->append();
    for (auto it = valores.cbegin(); it != valores.cend(); ++it)
        ds->field(it.key()).setValue(it.value());
}

// Leaves out QTSACAS, which a test adds when the line has to be stored. The codes 01, E, VIT, AR
// and 5101 must stay equal to the rows that referenciasCafe inserts, or the line is refused when
// it is posted.
QVariantMap chaveCafe() {
    return {{QStringLiteral("NRINSCEST"), Insc},
            {QStringLiteral("AAMMREF"), AnoMes},
            {QStringLiteral("DTNOTA"), QDate(2010, 4, 5)},
            {QStringLiteral("NRNOTA"), QStringLiteral("123")},
            {QStringLiteral("NRINSCEST2"), QStringLiteral("081.000.00-0")},
            {QStringLiteral("STMOVIMENT"), QStringLiteral("E")},
            {QStringLiteral("SGLIGA"), QStringLiteral("AR")},
            {QStringLiteral("TPCAFE"), QStringLiteral("C")},
            {QStringLiteral("CDCONTROLE"), QStringLiteral("01")},
            {QStringLiteral("CDLOCAL"), QStringLiteral("VIT")},
            {QStringLiteral("CDCFOP"), QStringLiteral("5101")}};
}

// The reference rows a valid coffee line refers to.
void referenciasCafe(const AmbienteTeste& amb) {
    amb.insere(QStringLiteral("CODIGOS"), {{QStringLiteral("CDCONTROLE"), QStringLiteral("01")}});
    amb.insere(QStringLiteral("MOVIMENT"), {{QStringLiteral("CDMOVIMENT"), QStringLiteral("E")}});
    // Kind M matters as much as the code: operation 01 accepts a place of this kind and refuses a
    // state.
    amb.insere(QStringLiteral("LOCAIS"), {{QStringLiteral("SGLOCAL"), QStringLiteral("VIT")},
                                          {QStringLiteral("STLOCAL"), QStringLiteral("M")}});
    amb.insere(QStringLiteral("LIGAS"), {{QStringLiteral("SGLIGA"), QStringLiteral("AR")}});
    amb.insere(QStringLiteral("CFOP"),
               {{QStringLiteral("CDCFOP"), QStringLiteral("5101")}, {QStringLiteral("VSCFOP"), 3}});
}
} // namespace

// Each test body builds its own AmbienteTeste and then its own TDMDia, so no row or dataset state
// passes from one test to the next. The environment is declared first because locals are destroyed
// in reverse order, which keeps it alive until the module is gone. A slot ending in _data only
// feeds rows to the test of the same name.
class TestDMDia : public QObject {
    Q_OBJECT

private slots:
    // Five details are left in insert state and a single call has to store them. They are opened
    // in a different order from the one expected below (t_Estoque first here, last there), so the
    // result shows that the module's own list sets the order.
    void gravaAlteracoesDetalhesGravaOQueFicouPendente() {
        AmbienteTeste amb;
        referenciasCafe(amb);
        TDMDia dm;
        dm.NRINSCEST = Insc;
        dm.DTREF = Ref;
        QStringList ordem;
        QList<int> tags;
        abreNoDocumento(dm.t_Estoque);
        novaLinha(dm.t_Estoque, {{QStringLiteral("NRINSCEST"), Insc},
                                 {QStringLiteral("DTREF"), Ref},
                                 {QStringLiteral("VLESTINI"), 1500.25}});
        abreNoDocumento(dm.t_CredRecebido);
        novaLinha(dm.t_CredRecebido, {{QStringLiteral("NRINSCEST"), Insc},
                                      {QStringLiteral("DTREF"), Ref},
                                      {QStringLiteral("NRORDEM"), 1},
                                      {QStringLiteral("DSRZSOCORG"), QStringLiteral("ORIGEM SA")},
                                      {QStringLiteral("NRCNPJORIG"), QStringLiteral("11.222.333/0001-81")},
                                      {QStringLiteral("NRNOTA"), 77.0},
                                      {QStringLiteral("DTNOTA"), QDate(2010, 4, 2)},
                                      {QStringLiteral("CDNATUREZA"), 1},
                                      {QStringLiteral("VLRECEBIDO"), 320.5}});
        abreNoDocumento(dm.t_CredAcumulado);
        novaLinha(dm.t_CredAcumulado, {{QStringLiteral("NRINSCEST"), Insc},
                                       {QStringLiteral("DTREF"), Ref},
                                       {QStringLiteral("VLSAIEXT"), 10.0}});
        abreNoDocumento(dm.t_DecCafe, AnoMes);
        novaLinha(dm.t_DecCafe, {{QStringLiteral("NRINSCEST"), Insc},
                                 {QStringLiteral("AAMMREF"), AnoMes},
                                 {QStringLiteral("QTGLOBINI"), 40.0}});
        abreNoDocumento(dm.t_MovCAFE, AnoMes);
        QVariantMap cafe = chaveCafe();
        // These 12 sacks are the entry that must raise the declaration's final stock from 40 to
        // 52.
        cafe.insert(QStringLiteral("QTSACAS"), 12.0);
        novaLinha(dm.t_MovCAFE, cafe);

        // Watched through the signals, which leave the datasets' own rules alone.
        for (Dataset* ds : dm.DetalhesOrdemFechamento())
            QObject::connect(ds, &Dataset::dataStateChanged, ds, [&ordem, &tags, ds](Dataset::State estado) {
                // A stored row shows as its dataset coming back to Browse, so other states are
                // ignored. The connection is made after the tables are open and filled, so the
                // list holds only what the call itself causes.
                if (estado != Dataset::State::Browse) return;
                ordem << ds->objectName();
                // The tag has to be sampled inside the slot: it is 2 while the module is storing
                // and back to 0 once the call returns.
                tags << ds->tag;
            });

        dm.GravaAlteracoesDetalhes();

        // Storing the coffee line writes the declaration's final stock once more.
        QCOMPARE(ordem, (QStringList{QStringLiteral("t_CredAcumulado"), QStringLiteral("t_DecCafe"),
                                     QStringLiteral("t_MovCAFE"), QStringLiteral("t_DecCafe"),
                                     QStringLiteral("t_CredRecebido"), QStringLiteral("t_Estoque")}));
        // Six values for five tables, because t_DecCafe is stored twice; that second store also
        // happens while its tag is 2.
        QCOMPARE(tags, (QList<int>{2, 2, 2, 2, 2, 2}));
        for (Dataset* ds : dm.DetalhesOrdemFechamento())
            QCOMPARE(ds->tag, 0);
        // The value is read back with SQL and not from the dataset, whose buffer would show
        // 1500.25 even if nothing had been written.
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLESTINI FROM ESTOQUE WHERE NRINSCEST = ? AND DTREF = ?"),
                            {Insc, Ref})
                     .toDouble(),
                 1500.25);
        QCOMPARE(amb.conta(QStringLiteral("DMCASRCB"), QStringLiteral("VLRECEBIDO = 320.5")), 1);
        QCOMPARE(amb.conta(QStringLiteral("DMCAS"), QStringLiteral("VLSAIEXT = 10")), 1);
        // No line of the test sets QTGLOBFIM. The module works it out from the initial stock and
        // the entry: 40 + 12 = 52.
        QCOMPARE(amb.conta(QStringLiteral("DECCAFE"), QStringLiteral("QTGLOBINI = 40 AND QTGLOBFIM = 52")),
                 1);
        QCOMPARE(amb.conta(QStringLiteral("MOVCAFE"), QStringLiteral("QTSACAS = 12 AND AAMMREF = '201004'")),
                 1);
        // Storing leaves the details open in Browse, unlike FechaDetalhes, which leaves them
        // inactive.
        for (Dataset* ds : {dm.t_Estoque, dm.t_CredRecebido, dm.t_DecCafe, dm.t_MovCAFE})
            QCOMPARE(ds->state(), Dataset::State::Browse);
    }

    // Places pending work before, at and after the row that fails. The store must stop at the
    // first refusal, keep what was already written and leave the rest as the user typed it.
    void recusaParaAGravacaoComSuaMensagem() {
        AmbienteTeste amb;
        TDMDia dm;
        dm.NRINSCEST = Insc;
        dm.DTREF = Ref;
        abreNoDocumento(dm.t_CredAcumulado);
        novaLinha(dm.t_CredAcumulado, {{QStringLiteral("NRINSCEST"), Insc},
                                       {QStringLiteral("DTREF"), Ref},
                                       {QStringLiteral("VLREINCORP"), 5.0}});
        // The stock row lacks its reference: the table refuses it.
        abreNoDocumento(dm.t_Estoque);
        // DTREF is left out on purpose: the range set on opening does not fill it in, so the
        // required-field check fails on this row.
        novaLinha(dm.t_Estoque, {{QStringLiteral("NRINSCEST"), Insc}, {QStringLiteral("VLESTFIM"), 99.0}});
        // The GI/ICMS exits come after the stock and must not be reached (their rows
        // are the program's, one per state: the user only edits them).
        amb.insere(QStringLiteral("GIICMS"), {{QStringLiteral("NRINSCEST"), Insc},
                                              {QStringLiteral("DTREF"), Ref},
                                              {QStringLiteral("SGLOCAL"), QStringLiteral("SP")},
                                              {QStringLiteral("TIPO"), QStringLiteral("S")}});
        dm.t_EstadosIcmsS->setRange({Insc, Ref}, {Insc, Ref});
        dm.t_EstadosIcmsS->open();
        // Editing needs a current row, which is why the GIICMS row is inserted before the table is
        // opened.
        dm.t_EstadosIcmsS->edit();
        dm.t_EstadosIcmsS->field(QStringLiteral("VLCONTABIL")).setValue(12.0);

        // The text arrives without a [DMDIA-ERR...] prefix: the call passes the table's refusal on
        // unchanged.
        QCOMPARE(mensagemDe([&] { dm.GravaAlteracoesDetalhes(); }),
                 QStringLiteral("O campo DTREF deve ser preenchido."));
        // The tags must be reset on the failing path too, or later events would run as if a store
        // were still going on.
        for (Dataset* ds : dm.DetalhesOrdemFechamento())
            QCOMPARE(ds->tag, 0);
        // The accumulated credit comes before the stock in the closing order, so its row is
        // already stored when the call throws and is not taken back.
        QCOMPARE(amb.conta(QStringLiteral("DMCAS")), 1);
        QCOMPARE(amb.conta(QStringLiteral("ESTOQUE")), 0);
        // VLCONTABIL is still null in the database, so the 12.0 typed in the exits never left the
        // dataset.
        QCOMPARE(amb.conta(QStringLiteral("GIICMS"), QStringLiteral("VLCONTABIL IS NULL")), 1);
        // The refused row keeps its insert state and its typed 99.0, so the user can correct it
        // and save again.
        QCOMPARE(dm.t_Estoque->state(), Dataset::State::Insert);
        QCOMPARE(dm.t_Estoque->field(QStringLiteral("VLESTFIM")).asFloat(), 99.0);
        QCOMPARE(dm.t_EstadosIcmsS->state(), Dataset::State::Edit);
    }

    // A row that was appended but never typed in is dropped without an error, although its
    // required fields may be empty. The coffee tests show that append itself fills NRSEQ,
    // NRINSCEST and AAMMREF, so values set by the module must not make a row count as typed.
    void gravaAlteracoesDetalhesDescartaLinhaNovaIntocada() {
        AmbienteTeste amb;
        referenciasCafe(amb);
        TDMDia dm;
        dm.NRINSCEST = Insc;
        dm.DTREF = Ref;
        abreNoDocumento(dm.t_Estoque);
        dm.t_Estoque->append();
        abreNoDocumento(dm.t_MovCAFE, AnoMes);
        dm.t_MovCAFE->append();

        dm.GravaAlteracoesDetalhes();
        QVERIFY(!dm.t_Estoque->isEditing());
        QVERIFY(!dm.t_MovCAFE->isEditing());
        QCOMPARE(amb.conta(QStringLiteral("ESTOQUE")), 0);
        QCOMPARE(amb.conta(QStringLiteral("MOVCAFE")), 0);
    }

    // Closing throws pending rows away where GravaAlteracoesDetalhes would store them, and a
    // second call must find nothing to do.
    void fechaDetalhesDescartaEPodeRepetir() {
        AmbienteTeste amb;
        TDMDia dm;
        dm.NRINSCEST = Insc;
        dm.DTREF = Ref;
        QList<int> tagsAoFechar;
        QObject::connect(dm.t_DecCafe, &Dataset::dataStateChanged, dm.t_DecCafe, [&](Dataset::State estado) {
            // Samples the tag at the moment of closing, since it is 0 again by the time
            // FechaDetalhes returns.
            if (estado == Dataset::State::Inactive) tagsAoFechar << dm.t_DecCafe->tag;
        });
        abreNoDocumento(dm.t_DecCafe, AnoMes);
        novaLinha(dm.t_DecCafe, {{QStringLiteral("NRINSCEST"), Insc},
                                 {QStringLiteral("AAMMREF"), AnoMes},
                                 {QStringLiteral("QTGLOBINI"), 40.0}});
        abreNoDocumento(dm.t_MovCAFE, AnoMes);
        // This line has no QTSACAS and the test inserts no reference rows, so closing must not
        // depend on the line being fit to store.
        novaLinha(dm.t_MovCAFE, chaveCafe());
        // Opened without any change, to cover a detail that is merely being browsed.
        abreNoDocumento(dm.t_CredTransferido);

        dm.FechaDetalhes();
        for (Dataset* ds : dm.DetalhesOrdemFechamento()) {
            QVERIFY2(!ds->isActive(), qPrintable(ds->objectName()));
            QCOMPARE(ds->tag, 0);
        }
        QCOMPARE(tagsAoFechar, QList<int>{2});
        QCOMPARE(amb.conta(QStringLiteral("DECCAFE")), 0);
        QCOMPARE(amb.conta(QStringLiteral("MOVCAFE")), 0);

        dm.FechaDetalhes();
        // Still a single entry: a table that is already inactive does not report a second closing.
        QCOMPARE(tagsAoFechar, QList<int>{2});
        for (Dataset* ds : dm.DetalhesOrdemFechamento())
            QVERIFY(!ds->isActive());
    }

    void falhaAoFecharLevaCodigo() {
        AmbienteTeste amb;
        TDMDia dm;
        abreNoDocumento(dm.t_Estoque);
        // Assigning the hook replaces whatever handler was there before, and makes the closing of
        // this one table fail.
        dm.t_Estoque->beforeClose = [](Dataset&) { throw ErroRegra(QStringLiteral("Tabela ocupada.")); };
        // The module puts its code and a carriage return in front of the original text, so the
        // cause stays readable.
        QCOMPARE(mensagemDe([&] { dm.FechaDetalhes(); }), QStringLiteral("[DMDIA-ERR048]\rTabela ocupada."));
        QCOMPARE(dm.t_Estoque->tag, 0);
        QCOMPARE(dm.t_CredAcumulado->tag, 0);
    }

    // Builds 47 rows: nine fields with five cases each, plus two single cases. An empty mensagem
    // means the text is accepted, and valor is what the field must hold afterwards.
    void valoresDoCredito_data() {
        QTest::addColumn<QString>("tabela");
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<double>("valor");
        // The first item is the dataset's object name, which the test uses to find it; the second
        // is the field.
        const QList<QPair<QString, QString>> campos = {
            {QStringLiteral("t_CredAcumulado"), QStringLiteral("VLTRANSANT")},
            {QStringLiteral("t_CredAcumulado"), QStringLiteral("VLRECTRANS")},
            {QStringLiteral("t_CredAcumulado"), QStringLiteral("VLSAIEXT")},
            {QStringLiteral("t_CredAcumulado"), QStringLiteral("VLPRESTEXP")},
            {QStringLiteral("t_CredAcumulado"), QStringLiteral("VLOUTCREDG")},
            {QStringLiteral("t_CredAcumulado"), QStringLiteral("VLREINCORP")},
            {QStringLiteral("t_CredTransferido"), QStringLiteral("VLTRANSF")},
            {QStringLiteral("t_CredRecebido"), QStringLiteral("VLRECEBIDO")},
            {QStringLiteral("t_CredUtilizado"), QStringLiteral("VLUTILIZ")}};
        const QString negativo = QStringLiteral("Os campos não podem ter valores negativos!");
        const QString limite = QStringLiteral("O valor digitado não pode exceder 9.999.999.999,99!");
        const QString casas = QStringLiteral("O número pode ter no máximo duas casas decimais!");
        for (const auto& par : campos) {
            const QString& tabela = par.first;
            const QString& campo = par.second;
            // The row name starts with the field, so a failure report tells which of the nine
            // fields broke. The streamed values must follow the order of the addColumn calls.
            auto linha = [&](const char* caso, const QString& texto, const QString& mensagem, double valor) {
                QTest::addRow("%s %s", qPrintable(campo), caso)
                    << tabela << campo << texto << mensagem << valor;
            };
            // Refused texts expect 7.0, the value the test types first, so a refusal must leave
            // the old content in place.
            linha("negativo", QStringLiteral("-0,01"), negativo, 7.0);
            linha("acima do limite", QStringLiteral("10000000000"), limite, 7.0);
            linha("tres casas", QStringLiteral("1,234"), casas, 7.0);
            // The limit itself is accepted: 9999999999,99 passes, while 10000000000, one cent
            // more, does not.
            linha("no limite", QStringLiteral("9999999999,99"), QString(), 9999999999.99);
            linha("duas casas", QStringLiteral("12,5"), QString(), 12.5);
        }
        // "-1,234" is both negative and too long in decimals. Only the negative message may
        // appear, which fixes the order of the two checks.
        QTest::newRow("negativo antes das casas")
            << QStringLiteral("t_CredTransferido") << QStringLiteral("VLTRANSF") << QStringLiteral("-1,234")
            << negativo << 7.0;
        QTest::newRow("texto que nao e numero")
            << QStringLiteral("t_CredTransferido") << QStringLiteral("VLTRANSF") << QStringLiteral("12a")
            << QStringLiteral("'12a' não é um valor válido.") << 7.0;
    }

    void valoresDoCredito() {
        QFETCH(QString, tabela);
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        QFETCH(double, valor);
        AmbienteTeste amb;
        TDMDia dm;
        // The dataset is found among the module's children by object name; the check that follows
        // stops the test if the name is not there.
        auto* ds = dm.findChild<Dataset*>(tabela);
        QVERIFY(ds);
        ds->open();
        ds->append();
        Field& f = ds->field(campo);
        QCOMPARE(f.def().displayFormat, QStringLiteral("#,##0.00"));
        QCOMPARE(f.def().editFormat, QStringLiteral("0.00"));
        f.setText(QStringLiteral("7"));
        const QString obtida = mensagemDe([&] { f.setText(texto); });
        // mensagemDe gives an empty string when nothing is thrown, so one comparison serves both
        // accepted and refused texts.
        QCOMPARE(obtida, mensagem.isEmpty() ? QString() : QStringLiteral("[DMDIA-ERR049]\r") + mensagem);
        QCOMPARE(f.asFloat(), valor);
    }

    void valorNegativoDoProgramaTambemRecusado() {
        AmbienteTeste amb;
        TDMDia dm;
        dm.t_CredUtilizado->open();
        dm.t_CredUtilizado->append();
        Field& f = dm.t_CredUtilizado->field(QStringLiteral("VLUTILIZ"));
        // setValue is the path taken by code and not by typing. The negative check must hold there
        // as well, with the same code and message.
        QCOMPARE(mensagemDe([&] { f.setValue(-5.0); }),
                 QStringLiteral("[DMDIA-ERR049]\rOs campos não podem ter valores negativos!"));
        // The refused -5 leaves the field null, not zero. Setting a null afterwards is accepted,
        // so the check must let empty values through.
        QVERIFY(f.isNull());
        f.setValue(QVariant());
        QVERIFY(f.isNull());
    }

    void gruposCfopDoPeriodo() {
        AmbienteTeste amb;
        insereGruposCFOP2004(amb.db(), QStringLiteral("2004-01-01"));
        // A group that ended before the period and one of another kind stay out.
        insereLinhaTeste(amb.db(), QStringLiteral("DEFSCFOP"),
                         {{QStringLiteral("DTINICIAL"), QStringLiteral("2004-01-01")},
                          {QStringLiteral("DTFINAL"), QStringLiteral("2005-12-31")},
                          {QStringLiteral("CDCFOP_I"), 1999},
                          {QStringLiteral("CDCFOP_A"), QStringLiteral("1.999")},
                          {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                          {QStringLiteral("IDSITDIA2"), QStringLiteral("1999")}});
        insereLinhaTeste(amb.db(), QStringLiteral("DEFSCFOP"),
                         {{QStringLiteral("DTINICIAL"), QStringLiteral("2004-01-01")},
                          {QStringLiteral("CDCFOP_I"), 1101},
                          {QStringLiteral("CDCFOP_A"), QStringLiteral("1.101")},
                          {QStringLiteral("TPCFOP"), QStringLiteral("2")},
                          {QStringLiteral("IDSITDIA2"), QStringLiteral("1100")}});
        TDMDia dm;
        // The period is March 2006. The group that ended on 2005-12-31 is over before the first of
        // March and must drop out.
        dm.q_defscfop->setParam(QStringLiteral("datai"), QDate(2006, 3, 1));
        dm.q_defscfop->setParam(QStringLiteral("dataf"), QDate(2006, 3, 31));
        // Each parameter takes the last character of its own name, so cd1 to cd3 ask for groups
        // starting with 1, 2 and 3. The parameters cd5 to cd7 are set to empty strings.
        for (const char* p : {"cd1", "cd2", "cd3"})
            dm.q_defscfop->setParam(QString::fromLatin1(p), QString::fromLatin1(p).right(1));
        for (const char* p : {"cd5", "cd6", "cd7"})
            dm.q_defscfop->setParam(QString::fromLatin1(p), QString());
        dm.q_defscfop->open();
        QStringList linhas;
        for (dm.q_defscfop->first(); !dm.q_defscfop->eof(); dm.q_defscfop->next()) {
            linhas << dm.q_defscfop->field(QStringLiteral("IDSITDIA2")).asString();
            QCOMPARE(dm.q_defscfop->field(QStringLiteral("CDCFOP_I")).asString(), linhas.last());
        }
        QStringList esperadas;
        // This is a text comparison, so the first character decides: "1100" is below "5" and
        // stays, "5100" is not and goes.
        for (const QString& l : LinhasResumoOperacoes2004())
            if (l < QLatin1String("5")) esperadas << l;
        QCOMPARE(linhas, esperadas);
    }

    // Lines go in as 5100 and then 1100 but must come out in key order, and the line of 05/2010
    // must stay outside the range, which leaves two records.
    void linhasDoDocumentoEmOrdem() {
        AmbienteTeste amb;
        amb.adicionaLinha(Insc, Ref, QStringLiteral("5100"), 3);
        amb.adicionaLinha(Insc, Ref, QStringLiteral("1100"), 1);
        amb.adicionaLinha(Insc, QStringLiteral("05/2010"), QStringLiteral("1200"), 2);
        TDMDia dm;
        dm.t_EntradasSaidas->setRange({Insc, Ref}, {Insc, Ref});
        dm.t_EntradasSaidas->open();
        QCOMPARE(dm.t_EntradasSaidas->recordCount(), 2);
        QCOMPARE(dm.t_EntradasSaidas->field(QStringLiteral("NRLINHA")).asString(), QStringLiteral("1100"));
        QVERIFY(dm.t_EntradasSaidas->findKey({Insc, Ref, QStringLiteral("5100")}));
        QCOMPARE(dm.t_EntradasSaidas->field(QStringLiteral("VLCONTABIL")).asFloat(), 3.0);
    }
};

// Runs on QCoreApplication, so nothing the module does in these tests may need a widget. The moc
// include after it is required because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDMDia)
#include "test_dmdia.moc"
