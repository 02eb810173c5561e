// The raw-coffee declaration and movement lines on the editor's data module, without
// any window: field rules, the checks before a line is stored, certificates, cancel
// and delete.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Dataset.h"
#include "ErroTeste.h"
#include "MensagensRoteiro.h"
#include "UDMDia.h"

#include <QTest>

namespace {
const QString Insc = QStringLiteral("081.234.56-7");
// A second registration, for rows that must not be counted with the document's own and for a
// certificate that is already in use elsewhere.
const QString Outro = QStringLiteral("082.000.00-1");
// One month in two spellings: the module's DTREF takes this one, and the coffee tables are keyed
// by AnoMes.
const QString Ref = QStringLiteral("02/2007");
const QString AnoMes = QStringLiteral("200702");
// Starts with a space because it is joined to a finished sentence. Messages that bring their own
// spacing use mid(1) to drop it.
const QString Corrija = QStringLiteral(" Efetue a correção ou tecle <Esc> para cancelar a linha");
// Not interchangeable with Corrija: the checks between items of one invoice end with this wording,
// and the tests compare whole strings.
const QString CorrijaItem = QStringLiteral(" Efetue a correção ou pressione <ESC> para cancelar a linha");
// The prefix of every refusal expected from posting a coffee line, ending in the carriage return
// that separates it from the text.
const QString Codigo = QStringLiteral("[DMDIA-ERR025]\r");

// The reference rows the coffee rules read: operation codes 01 to 12, the three
// movement types, places of the three kinds, blends, states and three versions of
// the fiscal codes.
void insereReferencias(const AmbienteTeste& amb) {
    // The number is padded to two digits, so 1 becomes "01" and 12 stays "12". That makes "00" and
    // "13" the nearest codes that do not exist, and the validation cases use both.
    for (int c = 1; c <= 12; ++c)
        amb.insere(QStringLiteral("CODIGOS"),
                   {{QStringLiteral("CDCONTROLE"), QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'))},
                    {QStringLiteral("DSCONTROLE"), QStringLiteral("Operação %1").arg(c)}});
    for (const char* m : {"E", "S", "EX"})
        amb.insere(QStringLiteral("MOVIMENT"), {{QStringLiteral("CDMOVIMENT"), QString::fromLatin1(m)}});
    // The second item is the kind of place, which the operation rules test: operation 01 wants M,
    // 02 wants E and 10 wants P.
    const QList<QStringList> locais = {
        {QStringLiteral("VIT"), QStringLiteral("M"), QStringLiteral("VITÓRIA")},
        {QStringLiteral("COL"), QStringLiteral("M"), QStringLiteral("COLATINA")},
        {QStringLiteral("SP"), QStringLiteral("E"), QStringLiteral("SÃO PAULO")},
        {QStringLiteral("ALEM"), QStringLiteral("P"), QStringLiteral("ALEMANHA")}};
    for (const QStringList& l : locais)
        amb.insere(QStringLiteral("LOCAIS"), {{QStringLiteral("SGLOCAL"), l[0]},
                                              {QStringLiteral("STLOCAL"), l[1]},
                                              {QStringLiteral("DSLOCAL"), l[2]}});
    for (const char* l : {"AR", "CO"})
        amb.insere(QStringLiteral("LIGAS"), {{QStringLiteral("SGLIGA"), QString::fromLatin1(l)}});
    // Only SP and MG exist as destination states, so a case that needs an unknown one can use XX.
    for (const char* uf : {"SP", "MG"})
        amb.insere(QStringLiteral("ESTADOS"), {{QStringLiteral("SGLOCAL"), QString::fromLatin1(uf)}});
    // Both 511 and 5101 have to exist, because one test compares two items that differ only in
    // these codes and must not stop at an unknown code.
    const QList<QPair<QString, int>> cfops = {
        {QStringLiteral("511"), 1}, {QStringLiteral("512"), 2}, {QStringLiteral("5101"), 3}};
    for (const auto& [cfop, versao] : cfops)
        amb.insere(QStringLiteral("CFOP"),
                   {{QStringLiteral("CDCFOP"), cfop}, {QStringLiteral("VSCFOP"), versao}});
}

// A stored coffee line; the values given replace those of a valid entry of 02/2007.
QVariantMap linhaValida(int seq, const QVariantMap& mudancas = {}) {
    // The date is ISO text because this map also goes straight into the table; digita turns it
    // into a QDate for the dataset. NRSEQ is passed as a double, as it is in the lookups and
    // certificates.
    QVariantMap v = {{QStringLiteral("NRINSCEST"), Insc},
                     {QStringLiteral("AAMMREF"), AnoMes},
                     {QStringLiteral("NRNOTA"), QStringLiteral("123")},
                     {QStringLiteral("DTNOTA"), QStringLiteral("2007-02-10")},
                     {QStringLiteral("NRINSCEST2"), QStringLiteral("81000000")},
                     {QStringLiteral("CDCONTROLE"), QStringLiteral("01")},
                     {QStringLiteral("STMOVIMENT"), QStringLiteral("E")},
                     {QStringLiteral("CDLOCAL"), QStringLiteral("VIT")},
                     {QStringLiteral("SGLIGA"), QStringLiteral("AR")},
                     {QStringLiteral("TPCAFE"), QStringLiteral("C")},
                     {QStringLiteral("QTSACAS"), 10.0},
                     {QStringLiteral("CDCFOP"), QStringLiteral("5101")},
                     {QStringLiteral("NRSEQ"), double(seq)}};
    // insert replaces the value of a key that is already there and adds one that is not, so a test
    // can change TPCAFE as well as bring in CDUF.
    for (auto it = mudancas.cbegin(); it != mudancas.cend(); ++it)
        v.insert(it.key(), it.value());
    return v;
}

// Writes straight to the table, so none of the module's rules run. A certificate belongs to a line
// through NRINSCEST, AAMMREF and NRSEQ, and carries its own copy of the line's movement, which the
// module has to keep in step.
void certificado(const AmbienteTeste& amb, const QString& insc, const QString& aamm, int seq,
                 const QString& numero, const QString& movimento, double valor = 0) {
    amb.insere(QStringLiteral("CERTIFIC"), {{QStringLiteral("NRINSCEST"), insc},
                                            {QStringLiteral("AAMMREF"), aamm},
                                            {QStringLiteral("NRSEQ"), double(seq)},
                                            {QStringLiteral("NRCERTIFIC"), numero},
                                            {QStringLiteral("STMOVIMENT"), movimento},
                                            {QStringLiteral("VLCERTIFIC"), valor}});
}

// Reads the mark from the database. The document is fixed in the query, so a certificate with the
// same number under another registration cannot be picked up by mistake.
QString movimentoDoCertificado(const QString& numero, int seq) {
    return valorUnico(
               QStringLiteral("SELECT STMOVIMENT FROM CERTIFIC WHERE NRINSCEST = ? AND AAMMREF = ? AND "
                              "NRSEQ = ? AND NRCERTIFIC = ?"),
               {Insc, AnoMes, double(seq), numero})
        .toString();
}

// The document 02/2007 with its declaration, and the module opened on it as the
// coffee page opens it.
struct Documento {
    // Members are built in declaration order and destroyed in reverse, so amb must stay above dm:
    // the module is created after the environment and destroyed before it.
    AmbienteTeste amb;
    TDMDia dm;

    Documento() {
        insereReferencias(amb);
        amb.insere(QStringLiteral("DECCAFE"), {{QStringLiteral("NRINSCEST"), Insc},
                                               {QStringLiteral("AAMMREF"), AnoMes},
                                               {QStringLiteral("STORIGINAL"), QStringLiteral("0")}});
        dm.NRINSCEST = Insc;
        dm.DTREF = Ref;
    }
    // Kept apart from the constructor so that a test can store lines and certificates before the
    // tables are opened. The declaration is opened before its movement lines.
    void abre() {
        dm.t_DecCafe->setRange({Insc, AnoMes}, {Insc, AnoMes});
        dm.t_DecCafe->open();
        dm.t_MovCAFE->setRange({Insc, AnoMes}, {Insc, AnoMes});
        dm.t_MovCAFE->open();
    }
    // Refers to the module's own dataset and makes no copy, so each call sees the state the
    // previous one left.
    Dataset& m() { return *dm.t_MovCAFE; }
    // A new line typed with the valid entry's values and the changes given (an
    // invalid QVariant clears the field).
    void digita(const QVariantMap& mudancas = {}) {
        // The line is left unposted in insert state, and the test decides whether to post, cancel
        // or close.
        m().append();
        const QVariantMap v = linhaValida(0, mudancas);
        for (auto it = v.cbegin(); it != v.cend(); ++it) {
            // These three are left to the module, which fills them on append; the 0 given to
            // linhaValida for NRSEQ is therefore never used.
            if (it.key() == QLatin1String("NRSEQ") || it.key() == QLatin1String("NRINSCEST") ||
                it.key() == QLatin1String("AAMMREF"))
                continue;
            // A cleared date is an invalid QVariant and must not reach the conversion, so it takes
            // the other branch and clears the field like the rest.
            if (it.key() == QLatin1String("DTNOTA") && it.value().isValid())
                m()[QStringLiteral("DTNOTA")].setValue(QDate::fromString(it.value().toString(), Qt::ISODate));
            else
                m()[it.key()].setValue(it.value());
        }
    }
    // Puts the stored line with that NRSEQ in edit.
    void edita(int seq) {
        // QVERIFY returns from edita alone. If the line is not found, the failure is recorded but
        // the calling test goes on.
        QVERIFY(m().locate(QStringLiteral("NRSEQ"), {double(seq)}));
        m().edit();
    }
    // Counts the whole table, rows of other documents and registrations included, so a test that
    // stores such rows has to allow for them.
    int linhas() const { return amb.conta(QStringLiteral("MOVCAFE")); }
};

// An invalid QVariant has two uses: digita passes it on to clear the field, and validaLinhaCafe
// recognises it and expects the field to be null.
QVariant limpo() {
    return QVariant();
}
} // namespace

// Most tests follow one path: Documento prepares the rows, abre opens the tables, digita or edita
// leaves a line pending, and then post, cancel, remove or close sets off the module's rules.
// Results are checked twice, in the dataset's state and in the tables. Messages are compared
// whole, prefix and line ending included, so changing one word of them in the module breaks a test
// here.
class TestDMDiaCafe : public QObject {
    Q_OBJECT

private slots:
    void camposDaGradeEmOrdem() {
        AmbienteTeste amb;
        TDMDia dm;
        Dataset& m = *dm.t_MovCAFE;
        // The order counts, because the fields are compared by index. The first 15 are the visible
        // ones and the last three are the hidden key parts.
        const QStringList esperada = {
            QStringLiteral("NRNOTA"),     QStringLiteral("DTNOTA"),     QStringLiteral("NRINSCEST2"),
            QStringLiteral("CDCONTROLE"), QStringLiteral("STMOVIMENT"), QStringLiteral("CDLOCAL"),
            QStringLiteral("SGLIGA"),     QStringLiteral("TPCAFE"),     QStringLiteral("QTSACAS"),
            QStringLiteral("CDCFOP"),     QStringLiteral("NRCSIC"),     QStringLiteral("calc_VLCertific"),
            QStringLiteral("VLICMSREC"),  QStringLiteral("NRINSCEST3"), QStringLiteral("CDUF"),
            QStringLiteral("NRINSCEST"),  QStringLiteral("AAMMREF"),    QStringLiteral("NRSEQ")};
        QStringList campos, ocultos;
        for (int i = 0; i < m.fieldCount(); ++i) {
            campos << m.field(i).name();
            if (!m.field(i).visible()) ocultos << m.field(i).name();
        }
        QCOMPARE(campos, esperada);
        // mid(15) leaves NRINSCEST, AAMMREF and NRSEQ; a new visible field has to go before them
        // or this split moves.
        QCOMPARE(ocultos, esperada.mid(15));
        QCOMPARE(m[QStringLiteral("NRNOTA")].def().editMask, QStringLiteral("9999999"));
        QCOMPARE(m[QStringLiteral("DTNOTA")].def().editMask, QStringLiteral("!99/99/9999;1;_"));
        QCOMPARE(m[QStringLiteral("NRINSCEST2")].def().editMask, QStringLiteral("999999999999999;0; "));
        QCOMPARE(m[QStringLiteral("NRCSIC")].def().editMask, QStringLiteral("99999999999999999;0; "));
        QCOMPARE(m[QStringLiteral("NRINSCEST3")].def().editMask, QStringLiteral("999999999999999;0; "));
        // The field is calculated and has no column to be stored in; valorDosCertificados checks
        // how its total is made up.
        QCOMPARE(m[QStringLiteral("calc_VLCertific")].kind(), FieldKind::Calculated);
        QCOMPARE(m[QStringLiteral("calc_VLCertific")].def().displayFormat, QStringLiteral("#,##0.00"));
        QCOMPARE(m[QStringLiteral("VLICMSREC")].def().displayFormat, QStringLiteral("#,##0.00"));
        QCOMPARE(m[QStringLiteral("VLICMSREC")].def().editFormat, QStringLiteral("###0.00"));
        // The final stock cannot be typed because the module works it out, while the initial stock
        // is the user's to enter.
        QVERIFY(dm.t_DecCafe->field(QStringLiteral("QTGLOBFIM")).readOnly());
        QVERIFY(!dm.t_DecCafe->field(QStringLiteral("QTGLOBINI")).readOnly());
    }

    void abrirAsLinhasAbreOsCompanheiros() {
        Documento d;
        d.abre();
        // These ten datasets are never opened by the test: opening the coffee lines must bring
        // them up, and closing the lines must take them down.
        const QList<Dataset*> companheiros = {
            d.dm.t_Controle, d.dm.t_Movimento, d.dm.t_Local,    d.dm.t_Local1, d.dm.t_Local2,
            d.dm.t_Ligas,    d.dm.T_cfop,      d.dm.t_Certific, d.dm.t_MovAux, d.dm.t_CertificAux};
        for (Dataset* ds : companheiros)
            QVERIFY2(ds->isActive(), qPrintable(ds->objectName()));
        QCOMPARE(d.dm.t_Controle->recordCount(), 12);
        // ALEMANHA was inserted last of the four places and is still the current record, so
        // t_Local1 does not simply show the rows in the order they were stored.
        QCOMPARE(d.dm.t_Local1->field(QStringLiteral("DSLOCAL")).asString(), QStringLiteral("ALEMANHA"));
        d.m().close();
        for (Dataset* ds : companheiros)
            QVERIFY2(!ds->isActive(), qPrintable(ds->objectName()));
    }

    // Each row gives the changes to an otherwise valid entry and the one message they must cause.
    // The number at the start of a name groups the cases by rule. Where a case breaks two rules at
    // once, the expected message also fixes which is checked first.
    void validaLinhaCafe_data() {
        QTest::addColumn<QVariantMap>("mudancas");
        QTest::addColumn<QString>("mensagem");
        auto caso = [](const char* nome, const QVariantMap& m, const QString& msg) {
            QTest::newRow(nome) << m << msg;
        };
        const QString n = QStringLiteral("NRNOTA"), dt = QStringLiteral("DTNOTA"),
                      cc = QStringLiteral("CDCONTROLE"), mv = QStringLiteral("STMOVIMENT"),
                      lc = QStringLiteral("CDLOCAL"), lg = QStringLiteral("SGLIGA"),
                      qt = QStringLiteral("QTSACAS"), cf = QStringLiteral("CDCFOP"),
                      i2 = QStringLiteral("NRINSCEST2"), i3 = QStringLiteral("NRINSCEST3"),
                      uf = QStringLiteral("CDUF"), cs = QStringLiteral("NRCSIC");
        caso("1 nota vazia", {{n, limpo()}}, QStringLiteral("Preencha o número da Nota.") + Corrija);
        // A number made only of zeros counts as missing, although seven digits were typed.
        caso("1 nota zero", {{n, QStringLiteral("0000000")}},
             QStringLiteral("Preencha o número da Nota.") + Corrija);
        caso("2 data", {{dt, limpo()}}, QStringLiteral("Preencha a Data da Nota.") + Corrija);
        caso("3 codigo zero", {{cc, QStringLiteral("00")}},
             QStringLiteral("Código de Controle Inválido.") + Corrija);
        // One past the last stored code: 01 to 12 exist, so 13 fails the lookup with the same
        // message as 00.
        caso("3 codigo inexistente", {{cc, QStringLiteral("13")}},
             QStringLiteral("Código de Controle Inválido.") + Corrija);
        caso("4 movimento", {{mv, QStringLiteral("X")}},
             QStringLiteral("Tipo de Movimento Inválido.") + Corrija);
        // An empty movement gets the same message as an unknown one, unlike the fiscal code, which
        // has a message for each.
        caso("4 movimento vazio", {{mv, limpo()}}, QStringLiteral("Tipo de Movimento Inválido.") + Corrija);
        // Only an empty place is caught at this point. An unknown one is refused later, by the
        // rule on the kind of place.
        caso("5 local", {{lc, limpo()}}, QStringLiteral("Preencha o Local.") + Corrija);
        caso("6 liga", {{lg, QStringLiteral("ZZ")}}, QStringLiteral("Liga do Café Inválida.") + Corrija);
        // Zero sacks count as not filled in, although the field's own range check allows 0.
        caso("7 sacas", {{qt, 0.0}}, QStringLiteral("Preencha a quantidade de sacas de café.") + Corrija);
        caso("8 cfop vazio", {{cf, limpo()}}, QStringLiteral("Preencha o Codigo Fiscal SINIEF.") + Corrija);
        caso("8 cfop inexistente", {{cf, QStringLiteral("9999")}},
             QStringLiteral("Codigo Fiscal SINIEF Inválido.") + Corrija);
        // A discharge registration makes the destination state compulsory.
        caso("9 descarga sem uf", {{i3, QStringLiteral("123")}},
             QStringLiteral("UF de Destino Inválida.") + Corrija);
        // The state is checked even without a discharge registration: it may be empty, but once
        // given it must exist in ESTADOS.
        caso("9 uf inexistente", {{uf, QStringLiteral("XX")}},
             QStringLiteral("UF de Destino Inválida.") + Corrija);
        // The first day after the reference month is already refused.
        caso("10 superior", {{dt, QStringLiteral("2007-03-01")}},
             QStringLiteral("A data de emissão não pode ser superior ao mês de referência.") + Corrija);
        // Operation 02 needs a place of kind E, and the default VIT is of kind M.
        caso("11 estado", {{cc, QStringLiteral("02")}},
             QStringLiteral("Para esta operação deve ser selecionado um código de Estado.") + Corrija);
        caso("11 municipio", {{lc, QStringLiteral("SP")}},
             QStringLiteral("Para esta operação deve ser selecionado um código de Municipio.") + Corrija);
        // XYZ is not in LOCAIS, so it has no kind and fails with the message for the kind
        // operation 01 wants, not with one about an unknown place.
        caso("11 local inexistente", {{lc, QStringLiteral("XYZ")}},
             QStringLiteral("Para esta operação deve ser selecionado um código de Municipio.") + Corrija);
        // Operation 07 takes either a state or a municipality, so only a country is left to
        // refuse.
        caso("11 estado ou municipio", {{cc, QStringLiteral("07")}, {lc, QStringLiteral("ALEM")}},
             QStringLiteral("Para esta operação deve ser selecionado um código de Estado ou Municipio.") +
                 Corrija);
        // The place is still VIT, which operation 10 refuses as well. The message about the
        // discharge registration must win, so that check comes before the one on the place.
        caso("11 exportacao com descarga",
             {{cc, QStringLiteral("10")}, {i3, QStringLiteral("123")}, {uf, QStringLiteral("SP")}},
             QStringLiteral(
                 "Para movimento do tipo exportação não deve preencher o número da Inscrição Estadual de "
                 "descarga.") +
                 Corrija);
        // The movement is still E, which operation 10 does not accept either. The place is
        // reported first, so the movement check comes after it.
        caso("11 pais", {{cc, QStringLiteral("10")}},
             QStringLiteral("Para esta operação deve ser selecionado um código de País.") + Corrija);
        // Operation 06 accepts the default municipality, so the case reaches the movement rule,
        // where only an entry will do.
        caso("11 entrada", {{cc, QStringLiteral("06")}, {mv, QStringLiteral("S")}},
             QStringLiteral("Para esta operação deve ser selecionado um movimento de Entrada.") + Corrija);
        caso("11 entrada ou saida", {{mv, QStringLiteral("EX")}},
             QStringLiteral("Para esta operação deve ser selecionado um movimento de Entrada ou Saída.") +
                 Corrija);
        // The default counterpart registration is still filled in, and a foreign place does not
        // allow one.
        caso("13 exterior", {{cc, QStringLiteral("09")}, {lc, QStringLiteral("ALEM")}},
             QStringLiteral(
                 "Para exportação ou devolução para o exterior, a Inscrição Estadual de destino não deve "
                 "ser preenchida.") +
                 Corrija);
        // An exit to another state with no counterpart. Its text says "de Café" where the case
        // within the state says "do Café"; these are two separate messages.
        caso("13 destino de outro estado",
             {{cc, QStringLiteral("02")},
              {lc, QStringLiteral("SP")},
              {mv, QStringLiteral("S")},
              {i2, limpo()}},
             QStringLiteral("Preencha a Inscrição Estadual de Destino de Café.") + Corrija);
        caso("13 destino no estado", {{mv, QStringLiteral("S")}, {i2, limpo()}},
             QStringLiteral("Preencha a Inscrição Estadual de Destino do Café.") + Corrija);
        // For an entry the missing registration is that of the origin; for the exit above it is
        // that of the destination.
        caso("13 origem no estado", {{i2, limpo()}},
             QStringLiteral("Preencha a Inscrição Estadual de Origem do Café.") + Corrija);
        // The default line is an entry from a municipality. itemComCsicDiferente shows the
        // accepted form, with operation 02 and a state.
        caso("14 csic", {{cs, QStringLiteral("12345")}},
             QStringLiteral(
                 "O número do CSIC deve ser informado somente para operações de entradas interestaduais.") +
                 Corrija);
    }

    void validaLinhaCafe() {
        QFETCH(QVariantMap, mudancas);
        QFETCH(QString, mensagem);
        Documento d;
        d.abre();
        d.digita(mudancas);
        QCOMPARE(mensagemDe([&] { d.m().post(); }), Codigo + mensagem);
        // A refused post must not lose the line: it stays in insert state for the user to correct.
        QCOMPARE(d.m().state(), Dataset::State::Insert);
        // Checks that each changed field still holds what was typed, so a rule may refuse a value
        // but may not clear or replace it. Dates and sacks are compared by their own type, because
        // the map holds the date as ISO text and the sacks as a number.
        for (auto it = mudancas.cbegin(); it != mudancas.cend(); ++it) {
            const Field& f = d.m()[it.key()];
            if (!it.value().isValid())
                QVERIFY2(f.isNull(), qPrintable(it.key()));
            else if (it.key() == QLatin1String("DTNOTA"))
                QCOMPARE(f.asDate(), QDate::fromString(it.value().toString(), Qt::ISODate));
            else if (it.key() == QLatin1String("QTSACAS"))
                QCOMPARE(f.asFloat(), it.value().toDouble());
            else
                QCOMPARE(f.asString(), it.value().toString());
        }
        QCOMPARE(d.linhas(), 0);
    }

    void linhaValidaGravada() {
        Documento d;
        d.abre();
        // A destination state without a discharge registration is allowed; only the opposite is
        // refused.
        d.digita({{QStringLiteral("CDUF"), QStringLiteral("MG")}});
        d.m().post();
        QCOMPARE(d.m().state(), Dataset::State::Browse);
        // NRSEQ 1 comes from the module, since digita does not set it. The date is stored as ISO
        // text, which is the form the condition compares with.
        QCOMPARE(d.amb.conta(QStringLiteral("MOVCAFE"),
                             QStringLiteral(
                                 "NRNOTA = '123' AND NRSEQ = 1 AND CDUF = 'MG' AND DTNOTA = '2007-02-10'")),
                 1);
    }

    // Takes the days on each side of every limit. For 02/2007 an entry may go back three months,
    // to 2006-11-01, and an exit one month, to 2007-01-01; both end on 2007-02-28.
    void janelaDaDataDeEmissao_data() {
        QTest::addColumn<QString>("movimento");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("mensagem");
        const QString tres =
            QStringLiteral("A data de emissão não pode ser anterior ao mês de referência menos três meses.") +
            Corrija;
        const QString um =
            QStringLiteral("A data de emissão não pode ser anterior ao mês de referência menos um mês.") +
            Corrija;
        const QString superior =
            QStringLiteral("A data de emissão não pode ser superior ao mês de referência.") + Corrija;
        QTest::newRow("entrada 11/2006") << "E"
                                         << "2006-11-01" << QString();
        // One day before the first accepted day. The limit is the start of the month and not a
        // date three months before the invoice.
        QTest::newRow("entrada 10/2006") << "E"
                                         << "2006-10-31" << tres;
        QTest::newRow("saida 01/2007") << "S"
                                       << "2007-01-01" << QString();
        // This date is well inside the window of an entry, so it shows that the movement chooses
        // the limit.
        QTest::newRow("saida 12/2006") << "S"
                                       << "2006-12-31" << um;
        QTest::newRow("entrada 03/2007") << "E"
                                         << "2007-03-01" << superior;
        QTest::newRow("saida 03/2007") << "S"
                                       << "2007-03-01" << superior;
        QTest::newRow("ultimo dia da referencia") << "S"
                                                  << "2007-02-28" << QString();
    }

    void janelaDaDataDeEmissao() {
        QFETCH(QString, movimento);
        QFETCH(QString, data);
        QFETCH(QString, mensagem);
        Documento d;
        d.abre();
        d.digita({{QStringLiteral("STMOVIMENT"), movimento}, {QStringLiteral("DTNOTA"), data}});
        QCOMPARE(mensagemDe([&] { d.m().post(); }), mensagem.isEmpty() ? QString() : Codigo + mensagem);
        // An accepted date leaves one stored line and a refused one leaves none.
        QCOMPARE(d.linhas(), mensagem.isEmpty() ? 1 : 0);
    }

    // An export has neither counterpart nor kind, yet both are part of the line's key. The test
    // follows such a line through storing, repeating and a wrong movement.
    void exportacaoSemInscricoesNemEspecie() {
        Documento d;
        d.abre();
        const QVariantMap exportacao = {{QStringLiteral("CDCONTROLE"), QStringLiteral("10")},
                                        {QStringLiteral("CDLOCAL"), QStringLiteral("ALEM")},
                                        {QStringLiteral("STMOVIMENT"), QStringLiteral("EX")},
                                        {QStringLiteral("NRINSCEST2"), limpo()},
                                        {QStringLiteral("TPCAFE"), limpo()}};
        d.digita(exportacao);
        d.m().post();
        // The empty key parts are stored as '', so the key holds them.
        QCOMPARE(d.amb.conta(QStringLiteral("MOVCAFE"),
                             QStringLiteral("NRINSCEST2 = '' AND TPCAFE = '' AND "
                                            "NRINSCEST3 IS NULL AND STMOVIMENT = 'EX'")),
                 1);
        // The column holds '' but the dataset still shows the field as empty, so rules that look
        // for a missing counterpart keep working after the post.
        QVERIFY(d.m()[QStringLiteral("NRINSCEST2")].isNull());

        // The same line again is a true duplicate.
        d.digita(exportacao);
        // The repeat is found because '' equals ''. In SQL two nulls never compare equal, so null
        // key parts would let the same line in twice.
        QCOMPARE(mensagemDe([&] { d.m().post(); }),
                 Codigo + QStringLiteral("Item de Nota Fiscal já Cadastrado.") + Corrija);
        // The refused line is still in insert state and has to be dropped before the next one is
        // typed.
        d.m().cancel();

        QVariantMap saida = exportacao;
        saida.insert(QStringLiteral("STMOVIMENT"), QStringLiteral("S"));
        // Another invoice number keeps the line from being taken for an item of the stored
        // invoice, so the movement rule is what refuses it.
        saida.insert(QStringLiteral("NRNOTA"), QStringLiteral("124"));
        d.digita(saida);
        QCOMPARE(mensagemDe([&] { d.m().post(); }),
                 Codigo +
                     QStringLiteral("Para esta operação deve ser selecionado um movimento de Exportação.") +
                     Corrija);
        QCOMPARE(d.linhas(), 1);
    }

    // Append alone has to fill the number and the document's key, before the user types anything.
    void numeroDaLinha() {
        Documento d;
        d.abre();
        d.m().append();
        QCOMPARE(d.m()[QStringLiteral("NRSEQ")].asInteger(), 1);
        QCOMPARE(d.m()[QStringLiteral("NRINSCEST")].asString(), Insc);
        QCOMPARE(d.m()[QStringLiteral("AAMMREF")].asString(), AnoMes);
        d.m().cancel();

        // These rows go into the table after the dataset was opened, so the next number has to be
        // looked up at the time of the append and not taken from what was read on opening.
        for (int seq : {1, 2, 5})
            d.amb.insere(QStringLiteral("MOVCAFE"),
                         linhaValida(seq, {{QStringLiteral("NRNOTA"), QString::number(100 + seq)}}));
        // Another document's lines do not count.
        d.amb.insere(QStringLiteral("MOVCAFE"),
                     linhaValida(9, {{QStringLiteral("AAMMREF"), QStringLiteral("200701")}}));
        d.m().append();
        // The highest number plus one, 5 + 1, and not the count of lines plus one, which would
        // give 4. The 9 stored in 01/2007 would have given 10.
        QCOMPARE(d.m()[QStringLiteral("NRSEQ")].asInteger(), 6);
    }

    // The flag chooses the field: false tests the sacks of a line, true the initial stock of the
    // declaration. They share the kind of rule but not the limit or the code.
    void sacasEEstoque_data() {
        QTest::addColumn<bool>("declaracao");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<double>("valor");
        const QString faixa = QStringLiteral("[DMDIA-ERR032]\rO Valor deve estar entre 0 e 99999");
        QTest::newRow("sacas 99999") << false << "99999" << QString() << 99999.0;
        QTest::newRow("sacas 100000") << false << "100000" << faixa << 7.0;
        QTest::newRow("sacas negativas") << false << "-1" << faixa << 7.0;
        // Below the limit but not whole, so it gets the message about integers and not the one
        // about the range.
        QTest::newRow("sacas 10,5") << false << "10,5"
                                    << QStringLiteral("[DMDIA-ERR032]\rO valor deve ser inteiro") << 7.0;
        QTest::newRow("estoque 9999999") << true << "9999999" << QString() << 9999999.0;
        QTest::newRow("estoque 10000000")
            << true << "10000000" << QStringLiteral("[DMDIA-ERR028]\rO Valor deve estar entre 0 e 9999999")
            << 7.0;
        QTest::newRow("estoque 1,5") << true << "1,5"
                                     << QStringLiteral("[DMDIA-ERR028]\rO valor deve ser inteiro") << 7.0;
    }

    void sacasEEstoque() {
        QFETCH(bool, declaracao);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        QFETCH(double, valor);
        Documento d;
        d.abre();
        Dataset& ds = declaracao ? *d.dm.t_DecCafe : d.m();
        // The declaration's row already exists and can be edited. There is no coffee line yet, so
        // one has to be added.
        if (declaracao)
            ds.edit();
        else
            ds.append();
        Field& f = ds[declaracao ? QStringLiteral("QTGLOBINI") : QStringLiteral("QTSACAS")];
        // A known starting value, so the check at the end can tell a refused text, which leaves 7,
        // from an accepted one.
        f.setText(QStringLiteral("7"));
        QCOMPARE(mensagemDe([&] { f.setText(texto); }), mensagem);
        QCOMPARE(f.asFloat(), valor);
    }

    // Covers what each field does with typed text, before any post. Each field has its own code,
    // and valor is the text the field must give back afterwards.
    void textosDosCampos_data() {
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<QString>("valor");
        const QString invalido = QStringLiteral("Conteúdo Inválido.") + Corrija;
        QTest::newRow("nota") << "NRNOTA"
                              << "12a" << QStringLiteral("[DMDIA-ERR029]\r") + invalido << "7";
        // The number is text: its leading zeros must survive.
        QTest::newRow("nota digitada") << "NRNOTA"
                                       << "0001234" << QString() << "0001234";
        // Seven blanks are what an unfilled mask leaves. They count as an empty field and not as
        // invalid content.
        QTest::newRow("nota vazia") << "NRNOTA"
                                    << "       " << QString() << "";
        // A blank between digits is different from a blank field and is refused.
        QTest::newRow("contraparte") << "NRINSCEST2"
                                     << "12 3" << QStringLiteral("[DMDIA-ERR031]\r") + invalido << "7";
        QTest::newRow("csic") << "NRCSIC"
                              << "x" << QStringLiteral("[DMDIA-ERR033]\r") + invalido << "7";
        QTest::newRow("descarga") << "NRINSCEST3"
                                  << "1-2" << QStringLiteral("[DMDIA-ERR035]\r") + invalido << "7";
        // The date is well formed but February has no day 31, so checking the digits alone would
        // not be enough.
        QTest::newRow("data invalida")
            << "DTNOTA"
            << "31/02/2007" << QStringLiteral("[DMDIA-ERR030]\rData Inválida") << "07/02/2007";
        // The mask's separators alone mean that no date was given, and the field becomes empty
        // without an error.
        QTest::newRow("data vazia") << "DTNOTA"
                                    << "  /  /    " << QString() << "";
        QTest::newRow("data") << "DTNOTA"
                              << "15/01/2007" << QString() << "15/01/2007";
        // The limit is 999999999999,99, so this is the first whole number beyond it. It is a
        // different limit from that of the credit fields.
        QTest::newRow("icms excede") << "VLICMSREC"
                                     << "1000000000000"
                                     << QStringLiteral("[DMDIA-ERR034]\rO valor digitado não pode exceder "
                                                       "999999999999,99")
                                     << "7";
        QTest::newRow("icms negativo")
            << "VLICMSREC"
            << "-1" << QStringLiteral("[DMDIA-ERR034]\rOs campos não podem ter valores negativos!") << "7";
        QTest::newRow("icms") << "VLICMSREC"
                              << "123456789012,34" << QString() << "123456789012,34";
    }

    void textosDosCampos() {
        QFETCH(QString, campo);
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        QFETCH(QString, valor);
        Documento d;
        d.abre();
        d.m().append();
        Field& f = d.m()[campo];
        // The date field cannot start from "7", so it gets a date that differs from all those in
        // the rows.
        f.setText(campo == QLatin1String("DTNOTA") ? QStringLiteral("07/02/2007") : QStringLiteral("7"));
        QCOMPARE(mensagemDe([&] { f.setText(texto); }), mensagem);
        QCOMPARE(f.asString(), valor);
    }

    // Items belong to one invoice when number, counterpart and movement agree. They must then also
    // agree on date, operation, place and fiscal code, while kind, blend and sacks may differ.
    void itensDaMesmaNota() {
        Documento d;
        d.amb.insere(QStringLiteral("MOVCAFE"), linhaValida(1));
        d.abre();
        // Same invoice (number, counterpart and movement), another issue date.
        d.digita({{QStringLiteral("DTNOTA"), QStringLiteral("2007-02-11")},
                  {QStringLiteral("TPCAFE"), QStringLiteral("D")}});
        QCOMPARE(mensagemDe([&] { d.m().post(); }),
                 Codigo + QStringLiteral("Existe um item desta nota com data de emissão diferente.") +
                     CorrijaItem);
        d.m().cancel();
        const QList<QPair<QVariantMap, QString>> diferentes = {
            {{{QStringLiteral("CDCONTROLE"), QStringLiteral("03")}},
             QStringLiteral("Existe um item desta nota com código de operação diferente.")},
            {{{QStringLiteral("CDLOCAL"), QStringLiteral("COL")}},
             QStringLiteral("Existe um item desta nota com Código de Localidade diferente.")},
            {{{QStringLiteral("CDCFOP"), QStringLiteral("511")}},
             QStringLiteral("Existe um item desta nota com Código de CFOP diferente.")},
        };
        for (const auto& [mudanca, mensagem] : diferentes) {
            QVariantMap m = mudanca;
            // Kind D keeps the line from repeating the key of the stored one, so what is refused
            // is the difference between the items.
            m.insert(QStringLiteral("TPCAFE"), QStringLiteral("D"));
            d.digita(m);
            QCOMPARE(mensagemDe([&] { d.m().post(); }), Codigo + mensagem + CorrijaItem);
            // Each refused line has to be cancelled before the next append, or the following round
            // would start with a line still pending.
            d.m().cancel();
        }
        // An item of another invoice (another counterpart) may differ.
        d.digita({{QStringLiteral("DTNOTA"), QStringLiteral("2007-02-11")},
                  {QStringLiteral("NRINSCEST2"), QStringLiteral("82000000")}});
        d.m().post();
        // Items that differ only in kind, blend and sacks belong together.
        d.digita({{QStringLiteral("TPCAFE"), QStringLiteral("D")},
                  {QStringLiteral("SGLIGA"), QStringLiteral("CO")},
                  {QStringLiteral("QTSACAS"), 99.0}});
        d.m().post();
        // The line stored at the start and the two accepted ones; the four refused lines left
        // nothing behind.
        QCOMPARE(d.linhas(), 3);
    }

    void itemComCsicDiferente() {
        Documento d;
        // The default operation does not accept a CSIC at all, so the comparison can only be
        // tested on an entry from another state.
        const QVariantMap interestadual = {{QStringLiteral("CDCONTROLE"), QStringLiteral("02")},
                                           {QStringLiteral("CDLOCAL"), QStringLiteral("SP")},
                                           {QStringLiteral("NRCSIC"), QStringLiteral("111")}};
        d.amb.insere(QStringLiteral("MOVCAFE"), linhaValida(1, interestadual));
        d.abre();
        QVariantMap outro = interestadual;
        outro.insert(QStringLiteral("NRCSIC"), QStringLiteral("222"));
        outro.insert(QStringLiteral("TPCAFE"), QStringLiteral("D"));
        d.digita(outro);
        QCOMPARE(mensagemDe([&] { d.m().post(); }),
                 Codigo + QStringLiteral("Existe um item desta nota com Número do CSIC diferente.") +
                     CorrijaItem);
    }

    // The search for a repeated key must run only when an edit changes the key. Otherwise a line
    // saved with new sacks would find itself and be refused.
    void chaveRepetidaSoQuandoMuda() {
        Documento d;
        d.amb.insere(QStringLiteral("MOVCAFE"), linhaValida(1));
        d.amb.insere(QStringLiteral("MOVCAFE"),
                     linhaValida(2, {{QStringLiteral("TPCAFE"), QStringLiteral("D")}}));
        d.abre();
        d.edita(1);
        d.m()[QStringLiteral("QTSACAS")].setValue(20.0);
        d.m().post();
        QCOMPARE(d.amb.conta(QStringLiteral("MOVCAFE"), QStringLiteral("NRSEQ = 1 AND QTSACAS = 20")), 1);

        d.edita(2);
        d.m()[QStringLiteral("TPCAFE")].setValue(QStringLiteral("C"));
        QCOMPARE(mensagemDe([&] { d.m().post(); }),
                 Codigo + QStringLiteral("Item de Nota Fiscal já Cadastrado.") + Corrija);
        // The refused edit stays open with the typed C; only the cancel brings the stored D back
        // into view.
        QCOMPARE(d.m().state(), Dataset::State::Edit);
        QCOMPARE(d.m()[QStringLiteral("TPCAFE")].asString(), QStringLiteral("C"));
        d.m().cancel();
        QCOMPARE(d.amb.conta(QStringLiteral("MOVCAFE"), QStringLiteral("NRSEQ = 2 AND TPCAFE = 'D'")), 1);
    }

    void entradaComDoisCertificados() {
        Documento d;
        d.abre();
        d.digita();
        // The certificates go in under NRSEQ 1, the number append has already given to the unsaved
        // line. This is how a line can own certificates before it is stored.
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("E"));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234560"), QStringLiteral("E"));
        QCOMPARE(mensagemDe([&] { d.m().post(); }),
                 Codigo +
                     QStringLiteral("As operações de Entrada devem ter apenas um Certificado de Origem.") +
                     Corrija);
        QCOMPARE(d.linhas(), 0);
    }

    // Each of the two items has a single certificate, so the limit of one for each entry is
    // respected. What is refused is that certificates of one invoice are spread over two items.
    void certificadoDeOutroItemDaNota() {
        Documento d;
        d.amb.insere(QStringLiteral("MOVCAFE"), linhaValida(1));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("E"));
        d.abre();
        d.digita({{QStringLiteral("TPCAFE"), QStringLiteral("D")}});
        certificado(d.amb, Insc, AnoMes, 2, QStringLiteral("1234560"), QStringLiteral("E"));
        QCOMPARE(mensagemDe([&] { d.m().post(); }),
                 Codigo +
                     QStringLiteral("Já existem certicados cadastrados para outro item desta Nota. Qualquer "
                                    "modificação deverá ser efetuada no referido item."));
    }

    // An exit may have several certificates. They were entered with mark E, and posting the line
    // must change all of them to the line's own movement.
    void saidaRemarcaCertificados() {
        Documento d;
        d.abre();
        d.digita({{QStringLiteral("STMOVIMENT"), QStringLiteral("S")}});
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("E"));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234560"), QStringLiteral("E"));
        d.m().post();
        QCOMPARE(movimentoDoCertificado(QStringLiteral("1234563"), 1), QStringLiteral("S"));
        QCOMPARE(movimentoDoCertificado(QStringLiteral("1234560"), 1), QStringLiteral("S"));
    }

    void saidaViraEntradaRemarcaOCertificado() {
        Documento d;
        d.amb.insere(QStringLiteral("MOVCAFE"),
                     linhaValida(1, {{QStringLiteral("STMOVIMENT"), QStringLiteral("S")}}));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("S"));
        d.abre();
        d.edita(1);
        // The line is already stored, so this covers an edit. The single certificate satisfies the
        // limit for entries and is marked again, from S to E.
        d.m()[QStringLiteral("STMOVIMENT")].setValue(QStringLiteral("E"));
        d.m().post();
        QCOMPARE(movimentoDoCertificado(QStringLiteral("1234563"), 1), QStringLiteral("E"));
        // The open certificate table must show the new mark as well, without the user having to
        // reopen it.
        QCOMPARE(d.dm.t_Certific->field(QStringLiteral("STMOVIMENT")).asString(), QStringLiteral("E"));
    }

    // The message names the other use of the certificate. With the other line stored it can add
    // the invoice number and date; when only the certificate exists it stops after the reference.
    void certificadoJaUsadoEmOutraEntrada_data() {
        QTest::addColumn<bool>("comLinha");
        QTest::addColumn<QString>("mensagem");
        const QString inicio =
            QStringLiteral("Número do certificao de origem já utilizado para a Inscrição Estadual ") + Outro +
            QStringLiteral(", Referência 01/2007");
        // Three spaces already end the sentence, so mid(1) drops the one at the start of Corrija.
        QTest::newRow("com a nota") << true
                                    << inicio + QStringLiteral(", Nota Fiscal 555 de 20/01/2007.   ") +
                                           Corrija.mid(1);
        QTest::newRow("sem a linha") << false << inicio + QStringLiteral(".   ") + Corrija.mid(1);
    }

    void certificadoJaUsadoEmOutraEntrada() {
        QFETCH(bool, comLinha);
        QFETCH(QString, mensagem);
        Documento d;
        if (comLinha)
            d.amb.insere(QStringLiteral("MOVCAFE"),
                         linhaValida(3, {{QStringLiteral("NRINSCEST"), Outro},
                                         {QStringLiteral("AAMMREF"), QStringLiteral("200701")},
                                         {QStringLiteral("NRNOTA"), QStringLiteral("555")},
                                         {QStringLiteral("DTNOTA"), QStringLiteral("2007-01-20")}}));
        certificado(d.amb, Outro, QStringLiteral("200701"), 3, QStringLiteral("1234563"),
                    QStringLiteral("E"));
        d.amb.insere(QStringLiteral("MOVCAFE"),
                     linhaValida(1, {{QStringLiteral("STMOVIMENT"), QStringLiteral("S")}}));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("S"));
        d.abre();
        d.edita(1);
        // Turning the exit into an entry is what brings the number into conflict with the entry of
        // the other registration.
        d.m()[QStringLiteral("STMOVIMENT")].setValue(QStringLiteral("E"));
        QCOMPARE(mensagemDe([&] { d.m().post(); }), Codigo + mensagem);
        // The refused change must not have touched the certificate's mark.
        QCOMPARE(movimentoDoCertificado(QStringLiteral("1234563"), 1), QStringLiteral("S"));
    }

    void postRecusadoDeixaOsCertificadosComoEstavam() {
        Documento d;
        // Line 1 an exit with its certificate; line 2 the entry whose key line 1 takes
        // when it becomes an entry.
        d.amb.insere(QStringLiteral("MOVCAFE"),
                     linhaValida(1, {{QStringLiteral("STMOVIMENT"), QStringLiteral("S")}}));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("S"));
        d.amb.insere(QStringLiteral("MOVCAFE"), linhaValida(2));
        d.abre();
        d.edita(1);
        d.m()[QStringLiteral("STMOVIMENT")].setValue(QStringLiteral("E"));
        QCOMPARE(mensagemDe([&] { d.m().post(); }),
                 Codigo + QStringLiteral("Item de Nota Fiscal já Cadastrado.") + Corrija);
        // An accepted post would have changed the mark to E. After a refusal it has to be S still,
        // or the certificate would disagree with the line in the table.
        QCOMPARE(movimentoDoCertificado(QStringLiteral("1234563"), 1), QStringLiteral("S"));
        QCOMPARE(d.m().state(), Dataset::State::Edit);

        // Esc gives the line back as it was, certificate included.
        QCOMPARE(mensagemDe([&] { d.m().cancel(); }), QString());
        QCOMPARE(d.m().state(), Dataset::State::Browse);
        QCOMPARE(d.m()[QStringLiteral("STMOVIMENT")].asString(), QStringLiteral("S"));
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC"), QStringLiteral("STMOVIMENT = 'S'")), 1);
    }

    // Cancelling gives the line back as stored, but certificates are already in the table and do
    // not go back with it. With a second one marked E on an exit, the module refuses to cancel
    // until the user removes the excess.
    void cancelarRecusaCertificadoQueNaoSegueALinha() {
        Documento d;
        d.amb.insere(QStringLiteral("MOVCAFE"),
                     linhaValida(1, {{QStringLiteral("STMOVIMENT"), QStringLiteral("S")}}));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("S"));
        d.abre();
        d.edita(1);
        // The certificate window added a second one, marked for an entry.
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234560"), QStringLiteral("E"));
        QCOMPARE(
            mensagemDe([&] { d.m().cancel(); }),
            QStringLiteral("[DMDIA-ERR021]\rForam preenchidos vários certificados, para cancelar, elimine os "
                           "excedentes, mantendo apenas um certificado de origem."));
        // The line stays in edit and both certificates remain: the refusal changes nothing.
        QCOMPARE(d.m().state(), Dataset::State::Edit);
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC")), 2);
    }

    void cancelarLinhaNovaApagaSeusCertificados() {
        Documento d;
        d.amb.insere(QStringLiteral("MOVCAFE"), linhaValida(1));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("E"));
        d.abre();
        d.digita({{QStringLiteral("TPCAFE"), QStringLiteral("D")}});
        // Confirms the number before the certificate is stored under it; with another number the
        // test would prove nothing.
        QCOMPARE(d.m()[QStringLiteral("NRSEQ")].asInteger(), 2);
        certificado(d.amb, Insc, AnoMes, 2, QStringLiteral("1234560"), QStringLiteral("E"));
        d.m().cancel();
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC")), 1);
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC"), QStringLiteral("NRSEQ = 1")), 1);
    }

    void excluirPerguntaEApagaLinhaECertificados() {
        Documento d;
        d.amb.insere(QStringLiteral("MOVCAFE"), linhaValida(1));
        d.amb.insere(QStringLiteral("MOVCAFE"),
                     linhaValida(2, {{QStringLiteral("TPCAFE"), QStringLiteral("D")}}));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("E"), 10);
        certificado(d.amb, Insc, AnoMes, 2, QStringLiteral("1234560"), QStringLiteral("E"), 20);
        d.abre();
        RoteiroInstalado roteiro;
        QVERIFY(d.m().locate(QStringLiteral("NRSEQ"), {1.0}));
        // The answer has to be given before remove is called, because the question is asked inside
        // it.
        roteiro->responde(Mensagens::Resposta::Nao);
        bool abortado = false;
        try {
            d.m().remove();
        } catch (const Abortar&) {
            abortado = true;
        }
        QVERIFY(abortado);
        // One question and no error message after it: the user's refusal is not reported back to
        // him.
        QCOMPARE(roteiro->exibidas().size(), 1);
        QCOMPARE(roteiro->exibidas().first().texto,
                 QStringLiteral("O registro ativo será excluído.\rDeseja continuar?"));
        QCOMPARE(roteiro->exibidas().first().titulo, QStringLiteral("Confirma?"));
        QVERIFY(roteiro->exibidas().first().pergunta);
        QCOMPARE(d.linhas(), 2);
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC")), 2);

        roteiro->responde(Mensagens::Resposta::Sim);
        d.m().remove();
        QCOMPARE(d.linhas(), 1);
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC")), 1);
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC"), QStringLiteral("NRSEQ = 2")), 1);
        QCOMPARE(d.m().recordCount(), 1);
    }

    void exclusaoQueFalhaNaoApagaCertificados() {
        Documento d;
        d.amb.insere(QStringLiteral("MOVCAFE"), linhaValida(1));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("E"));
        d.abre();
        // A line that cannot be deleted (a rule of the database refuses it).
        executa(QStringLiteral("CREATE TRIGGER trava_cafe BEFORE DELETE ON MOVCAFE BEGIN "
                               "SELECT RAISE(ABORT, 'linha travada'); END"));
        RoteiroInstalado roteiro;
        // The user confirms, so the failure that follows can only come from the database.
        roteiro->responde(Mensagens::Resposta::Sim);
        // Only the presence of an error is checked, because the text comes from the database and
        // not from the module.
        QVERIFY(!mensagemDe([&] { d.m().remove(); }).isEmpty());
        QCOMPARE(d.linhas(), 1);
        // The line is still there, so its certificate must be too. Deleting certificates must not
        // take effect when deleting the line fails.
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC")), 1);
    }

    // The calculated field adds up the certificates that share the line's registration, month and
    // number.
    void valorDosCertificados() {
        Documento d;
        d.amb.insere(QStringLiteral("MOVCAFE"),
                     linhaValida(1, {{QStringLiteral("STMOVIMENT"), QStringLiteral("S")}}));
        d.amb.insere(QStringLiteral("MOVCAFE"),
                     linhaValida(2, {{QStringLiteral("NRNOTA"), QStringLiteral("124")}}));
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("S"), 100.5);
        certificado(d.amb, Insc, AnoMes, 1, QStringLiteral("1234560"), QStringLiteral("S"), 200);
        // The same line number of another document does not count.
        certificado(d.amb, Outro, AnoMes, 1, QStringLiteral("1234563"), QStringLiteral("S"), 999);
        d.abre();
        QVERIFY(d.m().locate(QStringLiteral("NRSEQ"), {1.0}));
        // 100.5 + 200 = 300.5. Counting the other registration's certificate as well would give
        // 1299.5.
        QCOMPARE(d.m()[QStringLiteral("calc_VLCertific")].asFloat(), 300.5);
        QCOMPARE(d.m()[QStringLiteral("calc_VLCertific")].displayText(), QStringLiteral("300,50"));
        QVERIFY(d.m().locate(QStringLiteral("NRSEQ"), {2.0}));
        // A line without certificates shows an empty field and not 0,00.
        QVERIFY(d.m()[QStringLiteral("calc_VLCertific")].isNull());
    }

    void gravaAlteracoesDetalhesComLinhaDeCafe() {
        Documento d;
        d.abre();
        d.digita();
        d.dm.GravaAlteracoesDetalhes();
        QCOMPARE(d.linhas(), 1);
        QCOMPARE(d.m().state(), Dataset::State::Browse);

        // Kind D avoids repeating the key of the line just stored, and the missing place is the
        // only rule broken.
        d.digita({{QStringLiteral("CDLOCAL"), limpo()}, {QStringLiteral("TPCAFE"), QStringLiteral("D")}});
        // Only the coffee line's own code comes first: storing the details adds no second prefix,
        // while closing the declaration does.
        QCOMPARE(mensagemDe([&] { d.dm.GravaAlteracoesDetalhes(); }),
                 Codigo + QStringLiteral("Preencha o Local.") + Corrija);
        QCOMPARE(d.m().state(), Dataset::State::Insert);
        // The typed line survives the failed store, and the tag is back to 0 so that later events
        // run as usual.
        QCOMPARE(d.m()[QStringLiteral("TPCAFE")].asString(), QStringLiteral("D"));
        QCOMPARE(d.m().tag, 0);
        QCOMPARE(d.linhas(), 1);
    }

    // Closing the declaration stores both its own edit and the pending coffee line, and then
    // closes the lines with their companions. FechaDetalhes closes the same tables but throws such
    // work away.
    void fecharADeclaracaoGravaAsLinhas() {
        Documento d;
        d.abre();
        d.dm.t_DecCafe->edit();
        d.dm.t_DecCafe->field(QStringLiteral("QTGLOBINI")).setValue(40.0);
        d.digita();
        d.dm.t_DecCafe->close();
        QVERIFY(!d.m().isActive());
        QVERIFY(!d.dm.t_Certific->isActive());
        QCOMPARE(d.linhas(), 1);
        QCOMPARE(d.amb.conta(QStringLiteral("DECCAFE"), QStringLiteral("QTGLOBINI = 40")), 1);
    }

    void fecharADeclaracaoComLinhaRecusadaFicaAberta() {
        Documento d;
        d.abre();
        d.digita({{QStringLiteral("CDLOCAL"), limpo()}});
        // Two codes in a row: the declaration's closing puts its own in front of the message that
        // already carries the line's.
        QCOMPARE(mensagemDe([&] { d.dm.t_DecCafe->close(); }),
                 QStringLiteral("[DMDIA-ERR019]\r") + Codigo + QStringLiteral("Preencha o Local.") + Corrija);
        // The refusal stops the closing, so the declaration stays open and the line stays in
        // insert state for correction.
        QVERIFY(d.dm.t_DecCafe->isActive());
        QCOMPARE(d.m().state(), Dataset::State::Insert);
    }
};

// Needs no window system, which is why the deletion question has to be answered by a script and
// not by a dialog.
QTEST_GUILESS_MAIN(TestDMDiaCafe)
#include "test_dmdia_cafe.moc"
