// The raw-coffee records of a load file ("A", "B", "C") and the coffee line check.
#include "AmbienteTeste.h"
#include "Banco.h"
#include "CargaTeste.h"
#include "ReferenciaTeste.h"
#include "UDMImport.h"
#include "UImportacao.h"
#include "UImportacaoCafe.h"

#include <QBuffer>
#include <QSqlQuery>
#include <QTest>

#include <memory>

namespace {
// Taxpayer and month shared by the helpers and most tests. Ref and AnoMes are the same month in
// two forms, since INFESP and DMCAS are searched by "03/2010" and DECCAFE and MOVCAFE by "201003";
// change them together.
const QString Inscricao = QStringLiteral("081.234.56-7");
const QString Ref = QStringLiteral("03/2010");
const QString AnoMes = QStringLiteral("201003");
// Tail shared by several messages of the line check. It starts with a blank because it is joined
// directly to the sentence before it.
const QString Corrija = QStringLiteral(" Efetue a correção ou tecle <Esc> para cancelar a linha");

// Returns just the log. There is no catch, so a refusal that escapes the run instead of being
// logged makes the test fail.
QStringList importa(const ArquivoCarga& arquivo) {
    QStringList log;
    QByteArray dados = arquivo.conteudo();
    QBuffer buffer(&dados);
    buffer.open(QIODevice::ReadOnly);
    TDMImport dm;
    dm.AbreTabelas();
    TImportacao imp(buffer, dm, [&](const QString& s) { log << s; });
    imp.Executa();
    dm.FechaTabelas();
    return log;
}

// The defaults match Inscricao and Ref, so a coffee declaration for the same pair belongs to this
// document.
DocumentoCarga documento(const QString& inscricao = Inscricao, const QString& referencia = Ref) {
    DocumentoCarga d;
    d.inscricao = inscricao;
    d.referencia = referencia;
    return d;
}

// A document (lines 2 to 4 of the file) and its coffee declaration on line 5.
ArquivoCarga comDeclaracao(int sacasIniciais = 100) {
    ArquivoCarga a;
    a.cabecalho().documento(documento()).linha(RegistroCafeCarga(Inscricao, Ref, sacasIniciais));
    return a;
}

// An entry that passes the line check with the rows from init(). Its date lies inside the
// reference month, away from the date limits.
MovimentoCafeCarga entrada(int sacas = 10) {
    MovimentoCafeCarga m;
    m.data = QDate(2010, 3, 10);
    // The field is five digits wide: 10 becomes "00010".
    m.sacas = QString::number(sacas).rightJustified(5, QLatin1Char('0'));
    return m;
}

// Starts from an entry and changes what makes it an exit. It has its own note number, because two
// items of one note must agree on date, operation, place and fiscal code.
MovimentoCafeCarga saida(int sacas = 4) {
    MovimentoCafeCarga m = entrada(sacas);
    m.nota = QStringLiteral("0000456");
    m.movimento = QStringLiteral("S");
    m.cfop = QStringLiteral("5101");
    return m;
}

// A column name cannot be bound as a parameter, so it goes into the SQL text; pass only literals.
// Taxpayer and month are bound.
QVariant declaracao(const char* campo) {
    return valorUnico(QStringLiteral("SELECT %1 FROM DECCAFE WHERE NRINSCEST = ? AND AAMMREF = ?")
                          .arg(QString::fromLatin1(campo)),
                      {Inscricao, AnoMes});
}

// Without a matching INFESP row the result is an empty string, so a comparison with "N" also
// proves that the document was stored.
QString flagCafe() {
    return valorUnico(QStringLiteral("SELECT STMOVCACRU FROM INFESP WHERE NRINSCEST = ? AND DTREF = ?"),
                      {Inscricao, Ref})
        .toString();
}

// A valid entry line of the declaration 201003.
TItemCafe itemValido() {
    // Its codes exist in the tables filled by init(). The number 1 sets it apart from the stored
    // item of regrasDaLinha, which gets 9.
    TItemCafe i;
    i.NRINSCEST = Inscricao;
    i.AAMMREF = AnoMes;
    i.NRSEQ = 1;
    i.NRNOTA = QStringLiteral("0000123");
    i.DTNOTA = QDate(2010, 3, 10);
    i.NRINSCEST2 = QStringLiteral("081234567");
    i.CDLOCAL = QStringLiteral("MUNIC");
    i.QTSACAS = 10.0;
    i.SGLIGA = QStringLiteral("01");
    i.TPCAFE = QStringLiteral("ARA");
    i.CDCFOP = QStringLiteral("1101");
    i.STMOVIMENT = QStringLiteral("E");
    i.CDCONTROLE = QStringLiteral("01");
    return i;
}

// Sets one field by its column name, so the data rows can describe an item as text. An unknown
// name marks the test as failed, which catches typing errors in a row.
void poe(TItemCafe& i, const QString& campo, const QString& valor) {
    // An empty name changes nothing. This is what lets a row use "=" for a stored item that is an
    // exact copy.
    if (campo.isEmpty()) return;
    // Empty values keep their meaning: an empty date gives an invalid QDate and an empty QTSACAS a
    // null value, not 0, so the missing and the zero quantity can be tested apart.
    if (campo == QLatin1String("NRNOTA"))
        i.NRNOTA = valor;
    else if (campo == QLatin1String("DTNOTA"))
        i.DTNOTA = QDate::fromString(valor, Qt::ISODate);
    else if (campo == QLatin1String("NRINSCEST2"))
        i.NRINSCEST2 = valor;
    else if (campo == QLatin1String("CDLOCAL"))
        i.CDLOCAL = valor;
    else if (campo == QLatin1String("QTSACAS"))
        i.QTSACAS = valor.isEmpty() ? QVariant() : QVariant(valor.toDouble());
    else if (campo == QLatin1String("SGLIGA"))
        i.SGLIGA = valor;
    else if (campo == QLatin1String("TPCAFE"))
        i.TPCAFE = valor;
    else if (campo == QLatin1String("CDCFOP"))
        i.CDCFOP = valor;
    else if (campo == QLatin1String("STMOVIMENT"))
        i.STMOVIMENT = valor;
    else if (campo == QLatin1String("CDCONTROLE"))
        i.CDCONTROLE = valor;
    else if (campo == QLatin1String("NRCSIC"))
        i.NRCSIC = valor;
    else if (campo == QLatin1String("NRINSCEST3"))
        i.NRINSCEST3 = valor;
    else if (campo == QLatin1String("CDUF"))
        i.CDUF = valor;
    else if (campo == QLatin1String("AAMMREF"))
        i.AAMMREF = valor;
    else
        QFAIL(qPrintable(QStringLiteral("campo desconhecido: ") + campo));
}

// "CAMPO=valor;CAMPO=valor" applied in order.
void poeTodos(TItemCafe& i, const QString& mudancas) {
    // Empty parts are skipped, so an empty text leaves the item as it is.
    for (const QString& m : mudancas.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Splits at the first "=": "NRINSCEST3=123;CDUF=XX" makes two calls, and "NRNOTA=" sets an
        // empty number. "=" alone gives an empty name, which poe() ignores.
        const qsizetype igual = m.indexOf(QLatin1Char('='));
        poe(i, m.left(igual), m.mid(igual + 1));
    }
}

// Writes the item straight into the table without the line check, so a test can store an item that
// the check itself would refuse.
void guarda(const TItemCafe& i) {
    // Optional columns are stored as NULL when empty.
    auto ouVazio = [](const QString& t) {
        return t.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(t);
    };
    // These two columns are stored as an empty string and not as NULL, as the import does for an
    // export. A null QString would be bound as NULL, so a non-null empty one is put in its place.
    auto chave = [](const QString& t) { return t.isEmpty() ? QVariant(QStringLiteral("")) : QVariant(t); };
    executa(QStringLiteral(
                "INSERT INTO MOVCAFE (NRINSCEST, AAMMREF, DTNOTA, NRNOTA, NRINSCEST2, STMOVIMENT, SGLIGA, "
                "TPCAFE, CDLOCAL, QTSACAS, CDCFOP, CDCONTROLE, NRCSIC, NRINSCEST3, CDUF, NRSEQ) VALUES "
                "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {i.NRINSCEST, i.AAMMREF, i.DTNOTA.toString(Qt::ISODate), i.NRNOTA, chave(i.NRINSCEST2),
             i.STMOVIMENT, i.SGLIGA, chave(i.TPCAFE), i.CDLOCAL, i.QTSACAS, i.CDCFOP, i.CDCONTROLE,
             ouVazio(i.NRCSIC), ouVazio(i.NRINSCEST3), ouVazio(i.CDUF), double(i.NRSEQ)});
}

// Adds certificates C0, C1 and so on to the item with this number; 0 adds none. The item does not
// have to be in MOVCAFE, which lets a test give certificates to the line that is still being
// checked.
void certificados(int seq, int quantos) {
    for (int k = 0; k < quantos; ++k)
        executa(QStringLiteral(
                    "INSERT INTO CERTIFIC (NRINSCEST, AAMMREF, NRSEQ, NRCERTIFIC, VLCERTIFIC, STMOVIMENT) "
                    "VALUES (?, ?, ?, ?, 1, 'E')"),
                {Inscricao, AnoMes, double(seq), QStringLiteral("C%1").arg(k)});
}
} // namespace

class TestImportacaoCafe : public QObject {
    Q_OBJECT

    std::unique_ptr<AmbienteTeste> m_amb;

    // An empty condition counts the whole table.
    int movimentos(const QString& where = QString(), const QVariantList& v = {}) const {
        return m_amb->conta(QStringLiteral("MOVCAFE"), where, v);
    }
    int certificadosGuardados() const { return m_amb->conta(QStringLiteral("CERTIFIC")); }

private slots:
    void init() {
        m_amb = std::make_unique<AmbienteTeste>();
        QSqlDatabase db = m_amb->db();
        contribuinteCarga(db, Inscricao, 0);
        // A second registered taxpayer, so that a declaration for it is refused for not belonging
        // to the document and not for being unknown.
        contribuinteCarga(db, QStringLiteral("082.000.00-1"), 0);
        insereGruposCFOP2004(db);
        // Codes "01" to "13". The rows that need an unknown code use 00 and 99.
        for (int c = 1; c <= 13; ++c)
            m_amb->insere(QStringLiteral("CODIGOS"),
                          {{"CDCONTROLE", QString::number(c).rightJustified(2, QLatin1Char('0'))},
                           {"DSCONTROLE", "OP"}});
        for (const char* m : {"E", "S", "EX"})
            m_amb->insere(QStringLiteral("MOVIMENT"), {{"CDMOVIMENT", m}, {"DSMOVIMENT", m}});
        m_amb->insere(QStringLiteral("LIGAS"), {{"SGLIGA", "01"}, {"DSLIGA", "LIGA 1"}});
        for (const char* c : {"1101", "5101", "7101"})
            m_amb->insere(QStringLiteral("CFOP"), {{"CDCFOP", c}, {"VSCFOP", 1}, {"DSCFOP", "CFOP"}});
        // One place of each kind: M for a municipality, E for a state and P for a country. The
        // operation rules of the line check depend on this kind.
        m_amb->insere(QStringLiteral("LOCAIS"),
                      {{"SGLOCAL", "MUNIC"}, {"STLOCAL", "M"}, {"DSLOCAL", "MUNICIPIO"}});
        m_amb->insere(QStringLiteral("LOCAIS"), {{"SGLOCAL", "ES"}, {"STLOCAL", "E"}, {"DSLOCAL", "ESTADO"}});
        m_amb->insere(QStringLiteral("LOCAIS"), {{"SGLOCAL", "EUA"}, {"STLOCAL", "P"}, {"DSLOCAL", "PAIS"}});
        // SP is here but not in LOCAIS, and a line with CDUF=SP passes, so the state of unloading
        // is not looked up among the places. XX is in neither table.
        for (const char* uf : {"ES", "SP"})
            m_amb->insere(QStringLiteral("ESTADOS"), {{"SGLOCAL", uf}, {"DSLOCAL", uf}});
    }
    void cleanup() { m_amb.reset(); }

    // Each row starts from itemValido(), applies its changes and names the message expected. The
    // number in a row's name groups the rows by rule. To reach a later rule a row must satisfy the
    // earlier ones, which is why many rows change more than the field they are about.
    void regrasDaLinha_data() {
        QTest::addColumn<QString>("mudancas");
        QTest::addColumn<QString>("outro"); // a stored item of the same note: "" none, else its changes
        // Number of certificates stored beforehand for the line being checked and, in the next
        // column, for the other item.
        QTest::addColumn<int>("certLinha");
        QTest::addColumn<int>("certOutro");
        QTest::addColumn<QString>("mensagem"); // "" passes

        // Short form for the rows that need neither a stored item nor certificates.
        auto linha = [](const char* nome, const QString& m, const QString& msg) {
            QTest::newRow(nome) << m << QString() << 0 << 0 << msg;
        };
        linha("válida", "", "");
        linha("1 nota vazia", "NRNOTA=", "Preencha o numero da Nota.");
        // A number made up of zeros counts as missing, like an empty one.
        linha("1 nota zero", "NRNOTA=0000000", "Preencha o numero da Nota.");
        linha("2 sem data", "DTNOTA=", "Preencha a Data da Nota.");
        linha("3 controle zero", "CDCONTROLE=00", "Código de Controle Inválido.");
        linha("3 controle inexistente", "CDCONTROLE=99", "Código de Controle Inválido.");
        linha("4 movimento vazio", "STMOVIMENT=", "Tipo de Movimento Inválido.");
        linha("4 movimento inexistente", "STMOVIMENT=X", "Tipo de Movimento Inválido.");
        linha("5 sem local", "CDLOCAL=", "Preencha o Local.");
        linha("6 liga inexistente", "SGLIGA=99", "Liga do Café Inválida.");
        linha("6 liga vazia", "SGLIGA=", "Liga do Café Inválida.");
        linha("7 sacas zero", "QTSACAS=0", "Preencha a quantidade de sacas de café.");
        linha("7 sacas vazias", "QTSACAS=", "Preencha a quantidade de sacas de café.");
        linha("8 CFOP zero", "CDCFOP=0000", "Preencha o Codigo Fiscal SINIEF.");
        linha("9 CFOP inexistente", "CDCFOP=9999", "Codigo Fiscal SINIEF inexistente.");
        // An unloading registration needs a state. A state given without one is still checked: XX
        // is refused and SP passes.
        linha("10 descarga sem UF", "NRINSCEST3=123", "UF de Destino Inválida." + Corrija);
        linha("10 descarga com UF inexistente", "NRINSCEST3=123;CDUF=XX",
              "UF de Destino Inválida." + Corrija);
        linha("10 UF inexistente sem descarga", "CDUF=XX", "UF de Destino Inválida." + Corrija);
        linha("10 UF válida sem descarga", "CDUF=SP", "");
        // One day past the end of the reference month 201003 is already too late.
        linha("11 mês seguinte", "DTNOTA=2010-04-01",
              "A data de emissão não pode ser superior ao mês de referência.");
        // Whole months are counted, not days: three months before 201003 is 200912, so 2009-12-01
        // passes and the day before it does not.
        linha("12 entrada quatro meses antes", "DTNOTA=2009-11-30",
              "A data de emissão não pode ser anterior ao mês de referência menos três meses." + Corrija);
        linha("12 entrada três meses antes", "DTNOTA=2009-12-01", "");
        // Three months before 201002 is 200911, in the year before. Subtracting 3 from the number
        // itself would give 200999, which is no month.
        linha("12 entrada vira o ano", "AAMMREF=201002;DTNOTA=2009-11-15", "");
        linha("12 entrada antes da virada", "AAMMREF=201002;DTNOTA=2009-10-31",
              "A data de emissão não pode ser anterior ao mês de referência menos três meses." + Corrija);
        // An exit has a limit of one month: for 201003 the first accepted day is 2010-02-01, and
        // for 201001 the limit falls in December 2009.
        linha("13 saída dois meses antes", "STMOVIMENT=S;DTNOTA=2010-01-31",
              "A data de emissão não pode ser anterior ao mês de referência menos um mês." + Corrija);
        linha("13 saída um mês antes", "STMOVIMENT=S;DTNOTA=2010-02-01", "");
        linha("13 saída vira o ano", "AAMMREF=201001;STMOVIMENT=S;DTNOTA=2009-12-05", "");
        // The operation table: the place before the movement.
        const QString municipio =
            QStringLiteral("Para esta operação deve ser selecionado um código de Municipio.");
        const QString entradaSaida =
            QStringLiteral("Para esta operação deve ser selecionado um movimento de Entrada ou Saída.");
        // Place and movement are both wrong here, and the message is about the place, so the place
        // is checked first.
        linha("14 código 1 em estado", "CDLOCAL=ES;STMOVIMENT=EX", municipio);
        linha("14 código 1 exportação", "STMOVIMENT=EX", entradaSaida);
        linha("14 código 2 em município", "CDCONTROLE=02",
              "Para esta operação deve ser selecionado um código de Estado.");
        linha("14 código 2 exportação", "CDCONTROLE=02;CDLOCAL=ES;STMOVIMENT=EX", entradaSaida);
        linha("14 código 6 em estado", "CDCONTROLE=06;CDLOCAL=ES;STMOVIMENT=S", municipio);
        linha("14 código 6 saída", "CDCONTROLE=06;STMOVIMENT=S",
              "Para esta operação deve ser selecionado um movimento de Entrada.");
        linha("14 código 7 em país", "CDCONTROLE=07;CDLOCAL=EUA;STMOVIMENT=EX",
              "Para esta operação deve ser selecionado um código de Estado ou Municipio.");
        linha("14 código 7 exportação", "CDCONTROLE=07;STMOVIMENT=EX", entradaSaida);
        // The counterpart's registration is cleared because a place of kind P must not have one;
        // with it the row would fail rule 16.
        linha("14 código 9 em país", "CDCONTROLE=09;CDLOCAL=EUA;NRINSCEST2=", "");
        linha("14 código 9 exportação", "CDCONTROLE=09;STMOVIMENT=EX", entradaSaida);
        // Place and movement are wrong as well, but the unloading registration is reported first.
        // CDUF=ES is needed so that the line gets past rule 10.
        linha("14 código 10 descarga primeiro", "CDCONTROLE=10;NRINSCEST3=123;CDUF=ES;STMOVIMENT=S",
              "Para movimento do tipo exportação não deve preencher o número da Inscrição Estadual de "
              "descarga.");
        linha("14 código 10 em município", "CDCONTROLE=10;STMOVIMENT=S",
              "Para esta operação deve ser selecionado um código de País.");
        // With the country in place and the counterpart cleared, the movement is the one fault
        // left.
        linha("14 código 10 saída", "CDCONTROLE=10;CDLOCAL=EUA;STMOVIMENT=S;NRINSCEST2=",
              "Para esta operação deve ser selecionado um movimento de Exportação.");
        linha("14 código 10 exportação", "CDCONTROLE=10;CDLOCAL=EUA;STMOVIMENT=EX;NRINSCEST2=;CDCFOP=7101",
              "");
        // Code 13 has no entry in the operation table, so a country with an export movement
        // passes. The row for rule 16 uses this code for the same reason.
        linha("14 código 13 sem regra", "CDCONTROLE=13;CDLOCAL=EUA;STMOVIMENT=EX;NRINSCEST2=", "");
        // In these rows the line itself is valid; the fault is that the stored item of the same
        // note differs from it in one field.
        QTest::newRow("15 data diferente")
            << ""
            << "DTNOTA=2010-03-11" << 0 << 0 << "Existe um item desta nota com data de emissão diferente.";
        QTest::newRow("15 operação diferente")
            << ""
            << "CDCONTROLE=03" << 0 << 0 << "Existe um item desta nota com código de operação diferente.";
        QTest::newRow("15 local diferente")
            << ""
            << "CDLOCAL=ES" << 0 << 0 << "Existe um item desta nota com Código de Localidade diferente.";
        QTest::newRow("15 CFOP diferente")
            << ""
            << "CDCFOP=5101" << 0 << 0 << "Existe um item desta nota com Codigo Fiscal SINIEF diferente.";
        QTest::newRow("15 CSIC diferente")
            << ""
            << "NRCSIC=1" << 0 << 0 << "Existe um item desta nota com Número do CSIC diferente.";
        // The date differs here too, but the note number is another one, so the two items are not
        // compared.
        QTest::newRow("15 outra nota") << ""
                                       << "NRNOTA=0000999;DTNOTA=2010-03-11" << 0 << 0 << "";
        linha("16 país com inscrição", "CDCONTROLE=13;CDLOCAL=EUA",
              "Para exportação ou devolução para o exterior, a Inscrição Estadual de destino não deve ser "
              "preenchida.");
        // In a state, the counterpart's registration is required for an exit and may be missing
        // for an entry. In a municipality it is required for both, with a different text for each.
        linha("17 estado saída sem inscrição", "CDCONTROLE=02;CDLOCAL=ES;STMOVIMENT=S;NRINSCEST2=",
              "Preencha a Inscrição Estadual de Destino de Café.");
        linha("17 estado entrada sem inscrição", "CDCONTROLE=02;CDLOCAL=ES;NRINSCEST2=", "");
        // A single "0" counts as an empty registration.
        linha("18 município saída sem inscrição", "STMOVIMENT=S;NRINSCEST2=0",
              "Preencha a Inscrição Estadual de Destino do Café.");
        linha("18 município entrada sem inscrição",
              "NRINSCEST2=", "Preencha a Inscrição Estadual de Origem do Café.");
        // The same number passes once the line is an entry from a state under code 02, as the next
        // row shows.
        linha("19 CSIC em entrada municipal", "NRCSIC=123",
              "O número do CSIC deve ser informado somente para operações de entradas interestaduais.");
        linha("19 CSIC em entrada interestadual", "CDCONTROLE=02;CDLOCAL=ES;NRCSIC=123", "");
        // The stored item has another kind of coffee, so it is a different item of the same note
        // and not a repeated one. The refusal needs certificates on both items; with them on this
        // line alone it passes.
        QTest::newRow("20 certificados em dois itens")
            << ""
            << "TPCAFE=RIO" << 1 << 1 << "Já existem certicados cadastrados para outro item desta Nota.";
        QTest::newRow("20 certificados só neste item") << ""
                                                       << "TPCAFE=RIO" << 1 << 0 << "";
        // An entry may have one certificate; an exit with two passes.
        QTest::newRow("21 entrada com dois certificados")
            << ""
            << "" << 2 << 0 << "As operações de Entrada devem ter apenas um Certificado de Origem.";
        QTest::newRow("21 saída com dois certificados") << "STMOVIMENT=S"
                                                        << "" << 2 << 0 << "";
        // "=" is not empty, so an item is stored, but it changes nothing: the result is a copy of
        // the line with number 9.
        QTest::newRow("22 item repetido") << ""
                                          << "=" << 0 << 0 << "Item de Nota Fiscal já Cadastrado.";
    }
    void regrasDaLinha() {
        QFETCH(QString, mudancas);
        QFETCH(QString, outro);
        QFETCH(int, certLinha);
        QFETCH(int, certOutro);
        QFETCH(QString, mensagem);
        TItemCafe item = itemValido();
        poeTodos(item, mudancas);
        if (!outro.isEmpty()) {
            // Copied after the line's changes were applied, so the two items differ just in what
            // "outro" says and in their number.
            TItemCafe o = item;
            // A number of its own makes it another item; with 1 it would be the very line being
            // checked.
            o.NRSEQ = 9;
            poeTodos(o, outro);
            guarda(o);
            certificados(9, certOutro);
        }
        certificados(1, certLinha);
        const int antes = movimentos();
        TDMImport dm;
        dm.AbreTabelas();
        // Stays empty when the check does not throw, which is how a passing row is recognised.
        QString recebida;
        try {
            ValidaItemCafe(dm, item);
        } catch (const ErroRegra& e) {
            recebida = e.mensagem();
        }
        QCOMPARE(recebida, mensagem);
        QCOMPARE(movimentos(), antes); // the check changes nothing
    }

    void declaracaoComLinhasECertificados() {
        // The final stock follows from the lines: 100 bags at the start, plus an entry of 10,
        // minus an exit of 4, gives 106.
        ArquivoCarga a = comDeclaracao(100);
        MovimentoCafeCarga e = entrada(10);
        e.icms = 12.34;
        a.linha(e.registro()).linha(CertificadoCafeCarga(QStringLiteral("0001111"), 55.5));
        a.linha(saida(4).registro());
        // Padded to 160 characters, the type letter included. It ends the coffee block and has to
        // be read as a record of the same document.
        a.linha(QStringLiteral("F") + QString(159, QLatin1Char('0')));
        QCOMPARE(importa(a), QStringList());
        QCOMPARE(declaracao("QTGLOBINI").toInt(), 100);
        QCOMPARE(declaracao("QTGLOBFIM").toInt(), 106);
        QCOMPARE(declaracao("STORIGINAL").toString(), QStringLiteral("0"));
        // Set to "S" once a coffee declaration was accepted; the tests with a refused one expect
        // "N".
        QCOMPARE(flagCafe(), QStringLiteral("S"));
        QSqlQuery q = executa(
            QStringLiteral("SELECT NRSEQ, NRNOTA, DTNOTA, NRINSCEST2, CDLOCAL, QTSACAS, SGLIGA, TPCAFE, "
                           "CDCFOP, STMOVIMENT, CDCONTROLE, VLICMSREC FROM MOVCAFE ORDER BY NRSEQ"));
        QVERIFY(q.next());
        // Items are numbered from 1 in file order, so the exit below is 2.
        QCOMPARE(q.value(0).toInt(), 1);
        QCOMPARE(q.value(1).toString(), QStringLiteral("0000123"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("2010-03-10"));
        QCOMPARE(q.value(3).toString(), QStringLiteral("081234567"));
        QCOMPARE(q.value(4).toString(), QStringLiteral("MUNIC"));
        QCOMPARE(q.value(5).toInt(), 10);
        QCOMPARE(q.value(7).toString(), QStringLiteral("ARA"));
        QCOMPARE(q.value(9).toString(), QStringLiteral("E"));
        // Compared in whole cents, because 12.34 has no exact binary form.
        QCOMPARE(qRound64(q.value(11).toDouble() * 100), 1234);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toInt(), 2);
        QCOMPARE(q.value(9).toString(), QStringLiteral("S"));
        QSqlQuery c = executa(
            QStringLiteral("SELECT NRSEQ, NRCERTIFIC, VLCERTIFIC, STMOVIMENT, AAMMREF FROM CERTIFIC"));
        QVERIFY(c.next());
        // The certificate has no link of its own in the file: it takes number, movement and month
        // from the item line it follows, here the entry with number 1.
        QCOMPARE(c.value(0).toInt(), 1);
        QCOMPARE(c.value(1).toString(), QStringLiteral("0001111"));
        QCOMPARE(c.value(2).toDouble(), 55.5);
        QCOMPARE(c.value(3).toString(), QStringLiteral("E"));
        QCOMPARE(c.value(4).toString(), AnoMes);
        // The "F" after the block belongs to the document's own reference.
        QCOMPARE(m_amb->conta(QStringLiteral("DMCAS"), "NRINSCEST = ? AND DTREF = ?", {Inscricao, Ref}), 1);
    }

    void linhaNoFimDoArquivo() {
        // An item line is held back until its certificates have been read. Here no record follows
        // it, so the end of the file has to trigger the check and the storing. 7 + 5 = 12 shows
        // that the stock was updated as well.
        ArquivoCarga a = comDeclaracao(7);
        a.linha(entrada(5).registro());
        QCOMPARE(importa(a), QStringList());
        QCOMPARE(movimentos(), 1);
        QCOMPARE(declaracao("QTGLOBFIM").toInt(), 12);
    }

    void mesTreze() {
        ArquivoCarga a;
        a.cabecalho()
            .documento(documento())
            .linha(RegistroCafeCarga(Inscricao, QStringLiteral("13/2010"), 5));
        // The declaration is refused for its month before anything is stored. The flag is "N", so
        // the document itself remains.
        QCOMPARE(importa(a), QStringList{QStringLiteral("Referência Inválida - 201013")});
        QCOMPARE(m_amb->conta(QStringLiteral("DECCAFE")), 0);
        QCOMPARE(flagCafe(), QStringLiteral("N"));
    }

    void declaracaoRecusada_data() {
        QTest::addColumn<QString>("inscricao");
        QTest::addColumn<QString>("referencia");
        QTest::addColumn<QString>("mensagem");
        // The first two rows fail checks on the declaration alone; the last two are valid in
        // themselves but do not match the document, and their message starts with the line number,
        // 5.
        QTest::newRow("não cadastrado")
            << "089.999.99-9" << Ref << "O contribuinte 089.999.99-9 ainda não esta cadastrado no sistema";
        QTest::newRow("ano antes de 1990") << Inscricao << "03/1989"
                                           << "Referência Inválida - 198903";
        // This taxpayer is registered in init(), so the check for unknown taxpayers passes and the
        // comparison with the document is reached.
        QTest::newRow("outro contribuinte") << "082.000.00-1" << Ref
                                            << "5: Registro A do contribuinte 082.000.00-1 na referência "
                                               "201003 não pertence ao documento em leitura.";
        QTest::newRow("outro mês") << Inscricao << "02/2010"
                                   << "5: Registro A do contribuinte 081.234.56-7 na referência 201002 não "
                                      "pertence ao documento em leitura.";
    }
    void declaracaoRecusada() {
        QFETCH(QString, inscricao);
        QFETCH(QString, referencia);
        QFETCH(QString, mensagem);
        ArquivoCarga a;
        // The item and the certificate that follow are correct, so they can be missing only
        // because the declaration was refused.
        a.cabecalho().documento(documento()).linha(RegistroCafeCarga(inscricao, referencia, 5));
        a.linha(entrada().registro()).linha(CertificadoCafeCarga(QStringLiteral("1"), 1));
        // The "B" and "C" end the document and reach the reading loop.
        QCOMPARE(importa(a), (QStringList{mensagem, "6 Linha Ignorada", "7 Linha Ignorada"}));
        QCOMPARE(m_amb->conta(QStringLiteral("DECCAFE")), 0);
        QCOMPARE(movimentos(), 0);
        QCOMPARE(certificadosGuardados(), 0);
        QCOMPARE(flagCafe(), QStringLiteral("N"));
    }

    void outroContribuinteNaoDesviaOsRegistrosSeguintes() {
        ArquivoCarga a;
        // The refused declaration names another registered taxpayer. The "F" after it must still
        // be stored for the document's taxpayer, so the refused line must not change whose records
        // are being read.
        a.cabecalho().documento(documento()).linha(RegistroCafeCarga(QStringLiteral("082.000.00-1"), Ref, 5));
        a.linha(QStringLiteral("F") + QString(159, QLatin1Char('0')));
        const QStringList log = importa(a);
        // One message, for the declaration; the "F" record adds none.
        QCOMPARE(log.size(), 1);
        QCOMPARE(m_amb->conta(QStringLiteral("DMCAS"), "NRINSCEST = ? AND DTREF = ?", {Inscricao, Ref}), 1);
        // The total of 1 shows that no row was written for the other taxpayer.
        QCOMPARE(m_amb->conta(QStringLiteral("DMCAS")), 1);
        QCOMPARE(m_amb->conta(QStringLiteral("DECCAFE")), 0);
    }

    void declaracaoExistente() {
        // The stored value 1 differs from the 5 in the file, so the last comparison shows that the
        // existing declaration was not overwritten.
        m_amb->insere(QStringLiteral("DECCAFE"),
                      {{"NRINSCEST", Inscricao}, {"AAMMREF", AnoMes}, {"QTGLOBINI", 1}});
        ArquivoCarga a = comDeclaracao(5);
        QCOMPARE(importa(a),
                 QStringList{"O contribuinte 081.234.56-7 já possui documento na referência 201003"});
        QCOMPARE(declaracao("QTGLOBINI").toInt(), 1);
    }

    void entradaComDoisCertificados() {
        ArquivoCarga a = comDeclaracao(30);
        a.linha(entrada().registro())
            .linha(CertificadoCafeCarga(QStringLiteral("1"), 1))
            .linha(CertificadoCafeCarga(QStringLiteral("2"), 2));
        QCOMPARE(importa(a),
                 QStringList{"6: As operações de Entrada devem ter apenas um Certificado de Origem."});
        // Item and certificates are refused together, and the final stock remains at the initial
        // 30.
        QCOMPARE(movimentos(), 0);
        QCOMPARE(certificadosGuardados(), 0);
        QCOMPARE(declaracao("QTGLOBFIM").toInt(), 30);
    }

    void certificadoSemLinha() {
        ArquivoCarga a = comDeclaracao();
        // A certificate directly after the declaration has no item to belong to; it is reported
        // and not stored.
        a.linha(CertificadoCafeCarga(QStringLiteral("1"), 1));
        QCOMPARE(importa(a), QStringList{"6: Falta Registro de Movimento de Café"});
        QCOMPARE(certificadosGuardados(), 0);
    }

    void linhaVaziaDescartaALinhaPendente() {
        ArquivoCarga a = comDeclaracao(10);
        MovimentoCafeCarga segunda = entrada(3);
        // Another note number lets the query below tell the surviving item from the dropped one.
        segunda.nota = QStringLiteral("0000777");
        a.linha(entrada().registro())
            .linha(CertificadoCafeCarga(QStringLiteral("1"), 1))
            .vazia()
            .linha(segunda.registro());
        QCOMPARE(importa(a), QStringList{"8: Linha Vazia"});
        QCOMPARE(movimentos(), 1);
        // The dropped item has used up number 1, so the next one is stored as 2 and the numbers
        // have a gap.
        QCOMPARE(movimentos("NRNOTA = '0000777' AND NRSEQ = 2"), 1);
        QCOMPARE(certificadosGuardados(), 0);
        // 10 + 3 = 13: the dropped entry of 10 bags is not counted.
        QCOMPARE(declaracao("QTGLOBFIM").toInt(), 13);
    }

    void linhaRecusadaNaoLevaASeguinte() {
        ArquivoCarga a = comDeclaracao(10);
        MovimentoCafeCarga velha = saida();
        velha.data = QDate(2010, 1, 20); // two months before an exit's reference
        MovimentoCafeCarga boa = entrada(8);
        a.linha(velha.registro()).linha(boa.registro()).linha(CertificadoCafeCarga(QStringLiteral("9"), 9));
        QCOMPARE(importa(a),
                 QStringList{"6: A data de emissão não pode ser anterior ao mês de referência menos um "
                             "mês." +
                             Corrija});
        QCOMPARE(movimentos(), 1);
        QCOMPARE(movimentos("NRSEQ = 2 AND STMOVIMENT = 'E'"), 1);
        QCOMPARE(m_amb->conta(QStringLiteral("CERTIFIC"), "NRSEQ = 2 AND NRCERTIFIC = '9'"), 1);
        // 10 + 8 = 18; the refused exit does not reduce the stock.
        QCOMPARE(declaracao("QTGLOBFIM").toInt(), 18);
    }

    void tresMesesAntes_data() {
        QTest::addColumn<QString>("movimento");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<int>("linhas");
        // The same date serves both rows: December 2009 is three months before 03/2010, too early
        // for an exit and just within the limit for an entry.
        QTest::newRow("saída")
            << "S"
            << QStringList{"6: A data de emissão não pode ser anterior ao mês de referência menos "
                           "um mês." +
                           Corrija}
            << 0;
        QTest::newRow("entrada") << "E" << QStringList() << 1;
    }
    void tresMesesAntes() {
        QFETCH(QString, movimento);
        QFETCH(QStringList, log);
        QFETCH(int, linhas);
        MovimentoCafeCarga m = entrada();
        m.movimento = movimento;
        // The middle of the month, so the result depends on the month alone.
        m.data = QDate(2009, 12, 15);
        ArquivoCarga a = comDeclaracao();
        a.linha(m.registro());
        // Reading the file applies the same date limits as the direct check in regrasDaLinha, with
        // the line number put in front of the message.
        QCOMPARE(importa(a), log);
        QCOMPARE(movimentos(), linhas);
    }

    void exportacaoGuardaChavesVazias() {
        MovimentoCafeCarga m = entrada();
        m.controle = QStringLiteral("10");
        m.local = QStringLiteral("EUA");
        m.movimento = QStringLiteral("EX");
        // An export must not name a counterpart's registration, and the kind of coffee is left out
        // as well, so two columns have no value.
        m.contraparte.clear();
        m.tipo.clear();
        m.cfop = QStringLiteral("7101");
        ArquivoCarga a = comDeclaracao();
        // The same record twice: the second one must be recognised as a repeated item even though
        // two of its fields are empty.
        a.linha(m.registro()).linha(m.registro());
        QCOMPARE(importa(a), QStringList{"7: Item de Nota Fiscal já Cadastrado."});
        // Stored as empty strings, since in SQL a NULL does not compare equal to another NULL and
        // an equality search would miss the first item. NRINSCEST3 is optional and is stored as
        // NULL.
        QCOMPARE(movimentos("NRINSCEST2 = '' AND TPCAFE = '' AND NRINSCEST3 IS NULL"), 1);
        QCOMPARE(movimentos(), 1);
    }

    void campoQueNaoLeDescartaALinha() {
        MovimentoCafeCarga m = entrada();
        // The field is filled to five columns, so the message quotes "1x" with three blanks behind
        // it.
        m.sacas = QStringLiteral("1x");
        ArquivoCarga a = comDeclaracao();
        a.linha(m.registro()).linha(CertificadoCafeCarga(QStringLiteral("1"), 1));
        QCOMPARE(importa(a), (QStringList{"6: '1x   ' não é um número válido.",
                                          "7: Falta Registro de Movimento de Café"}));
        QCOMPARE(movimentos(), 0);
        QCOMPARE(certificadosGuardados(), 0);
    }
};

QTEST_MAIN(TestImportacaoCafe)
#include "test_importacao_cafe.moc"
