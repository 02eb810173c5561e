/*
 * Exercises GerarMidia from a staged database to the finished .VOR file, both with a real
 * generator library and with ones expected to fail. A test sets up its environment and message
 * recorder first, chooses the library through Pastas::defineGeradorMidia, then calls GerarMidia
 * with a table list and a reference month. Where generation is meant to get as far as the library,
 * a staging folder and a receipt are written beforehand. Results are judged by the return value,
 * the file name handed back, the messages recorded and what is left in Pastas::DirVOR().
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "MensagensRoteiro.h"
#include "Pastas.h"
#include "UComandUtil.h"
#include "UGerarMidia.h"
#include "UGerarRecibo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Referencia = QStringLiteral("07/2018");
const QString Inscricao = QStringLiteral("080.123.45-7");
// Expected both when the library file does not exist and in the "sem entrada" case, so the user
// sees one text for either.
const QString Carregar =
    QStringLiteral("Problemas ao tentar carregar GeraMidiaVor.dll - Não foi possível gerar o arquivo!");

// A staging folder as the delivery leaves it: a kova.db with every table, holding
// one taxpayer's document of the month.
QString preparaEntrega(const QString& pasta) {
    QDir().mkpath(pasta);
    {
        // Qt requires that no QSqlDatabase copy be alive when its connection is removed. The inner
        // block destroys this handle before Banco::fecha is called with the connection name.
        QSqlDatabase db = Banco::abre(pasta, QStringLiteral("entrega"));
        insereLinhaTeste(db, QStringLiteral("SITCONTR"),
                         {{QStringLiteral("NRINSCEST"), Inscricao},
                          {QStringLiteral("DSRAZAOSOC"), QStringLiteral("Açúcar Ltda")}});
        insereLinhaTeste(db, QStringLiteral("SITDIA"),
                         {{QStringLiteral("CDINSCEST"), Inscricao},
                          {QStringLiteral("DTREF"), Referencia},
                          {QStringLiteral("DIATIPO"), 0},
                          {QStringLiteral("STTIPO"), 0}});
        // Two lines with the same value: the delivery test later counts the rows equal to 123.45
        // and expects exactly 2.
        for (const char* linha : {"5100", "5900"})
            insereLinhaTeste(db, QStringLiteral("SITDIA2"),
                             {{QStringLiteral("CDINSCEST"), Inscricao},
                              {QStringLiteral("DTREF"), Referencia},
                              {QStringLiteral("NRLINHA"), QString::fromLatin1(linha)},
                              {QStringLiteral("VLCONTABIL"), 123.45}});
    }
    Banco::fecha(QStringLiteral("entrega"));
    return comBarra(pasta);
}

// QVERIFY returns from the enclosing function on failure, which is why this helper is void. The
// receipt is opened without the Text flag, so the CRLF and the accented bytes reach the disk
// unchanged and can be compared byte for byte after extraction.
void gravaRecibo() {
    QFile f(ArquivoRecibo());
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("MÊS DE REFERÊNCIA: 07/2018\r\n");
}

// Hidden files are listed too, so a leftover with a dot name would also break the comparisons. A
// folder that does not exist gives an empty list, the same as an empty folder.
QStringList arquivosVOR() {
    return QDir(Pastas::DirVOR()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Qt Test runs the private slots in declaration order. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class TestGerarMidia : public QObject {
    Q_OBJECT

private slots:
    void geraArquivoDeEntrega();
    void sequenciaSegueNosArquivosGerados();
    void verificacoesDoGerador_data();
    void verificacoesDoGerador();
    void mensagemLongaCortadaEm254Bytes();
    void variantes_data();
    void variantes();
    void referenciaInvalida();
    void listaVaziaNaoCarregaNada();
};

void TestGerarMidia::geraArquivoDeEntrega() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
    const QString pasta = preparaEntrega(amb.raiz() + QStringLiteral("entrega"));
    gravaRecibo();
    QDir(Pastas::DirVOR()).removeRecursively(); // created when missing

    QString arquivo;
    QVERIFY(GerarMidia(ListaTabelasMidia(pasta), Referencia, arquivo));
    QCOMPARE(msgs->textos(), QStringList());
    // The month is turned round in the name: "07/2018" becomes 201807, followed by the three-digit
    // sequence 001.
    QCOMPARE(arquivo, Pastas::DirVOR() + QStringLiteral("KOVA201807001.VOR"));
    QCOMPARE(arquivosVOR(), QStringList{QStringLiteral("KOVA201807001.VOR")});

    // A second opinion on the archive from an independent tool, skipped where unzip is not
    // installed. Its -t option checks the contents without extracting them.
    const QString unzip = QStandardPaths::findExecutable(QStringLiteral("unzip"));
    if (!unzip.isEmpty()) {
        QProcess p;
        p.start(unzip, {QStringLiteral("-t"), arquivo});
        QVERIFY(p.waitForFinished());
        QVERIFY2(p.exitCode() == 0, p.readAll().constData());
    }

    QTemporaryDir extraido;
    QVERIFY(DescompactaArquivo(arquivo, extraido.path()));
    // QDir::Name without IgnoreCase sorts capitals first, so RECIBO.RCB comes before kova.db.
    QCOMPARE(QDir(extraido.path()).entryList(QDir::Files, QDir::Name),
             (QStringList{QStringLiteral("RECIBO.RCB"), QStringLiteral("kova.db"),
                          QStringLiteral("manifesto.txt")}));

    QFile recibo(extraido.filePath(QStringLiteral("RECIBO.RCB")));
    QVERIFY(recibo.open(QIODevice::ReadOnly));
    QCOMPARE(recibo.readAll(), QByteArray("MÊS DE REFERÊNCIA: 07/2018\r\n"));

    QFile manifesto(extraido.filePath(QStringLiteral("manifesto.txt")));
    QVERIFY(manifesto.open(QIODevice::ReadOnly));
    const QStringList linhas = QString::fromUtf8(manifesto.readAll()).split(QLatin1Char('\n'));
    QCOMPARE(linhas.size(), 15); // 14 arguments, each ended by a line break
    QCOMPARE(linhas[0], ListaTabelasMidia(pasta));
    QCOMPARE(linhas[1], arquivo);
    QCOMPARE(linhas[2], ArquivoRecibo());
    // value() yields an empty string for an absent version part, where indexing with [] would be
    // out of range.
    const QStringList versao = QStringLiteral(KOVA_VERSAO_TESTE).split(QLatin1Char('.'));
    // Indexes 3 to 13, the eleven arguments after the table list, output file and receipt; the
    // last two are expected to be empty.
    QCOMPARE(linhas.mid(3, 11),
             (QStringList{QStringLiteral("CL_ESPECIAL"), QStringLiteral("KOVA"), QStringLiteral("KOVA"),
                          QStringLiteral("JLEH#wl#LYSTB"), QStringLiteral("1"), versao.value(0),
                          versao.value(1), versao.value(2), QStringLiteral("OV"), QString(), QString()}));
    // The empty piece that split leaves after the final line break.
    QCOMPARE(linhas[14], QString());

    {
        // Reads the database back from the archive, so accents and amounts are checked after the
        // full round trip. The connection is closed before the temporary folder is deleted at the
        // end of the test.
        QSqlDatabase db = Banco::abre(extraido.path(), QStringLiteral("extraido"));
        QCOMPARE(
            valorUnico(db, QStringLiteral("SELECT DSRAZAOSOC FROM SITCONTR WHERE NRINSCEST = ?"), {Inscricao})
                .toString(),
            QStringLiteral("Açúcar Ltda"));
        QCOMPARE(
            valorUnico(db,
                       QStringLiteral("SELECT count(*) FROM SITDIA2 WHERE CDINSCEST = ? AND DTREF = ? AND "
                                      "VLCONTABIL = 123.45"),
                       {Inscricao, Referencia})
                .toInt(),
            2);
        QCOMPARE(valorUnico(db, QStringLiteral("SELECT count(*) FROM SITDIA")).toInt(), 1);
    }
    Banco::fecha(QStringLiteral("extraido"));
}

void TestGerarMidia::sequenciaSegueNosArquivosGerados() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
    const QString lista = ListaTabelasMidia(preparaEntrega(amb.raiz() + QStringLiteral("entrega")));
    gravaRecibo();
    QString primeiro, segundo;
    QVERIFY(GerarMidia(lista, Referencia, primeiro));
    // Same list and same month again: the first file must be kept and the number must advance,
    // rather than 001 being overwritten. It also shows that the first call leaves its inputs
    // usable.
    QVERIFY(GerarMidia(lista, Referencia, segundo));
    QCOMPARE(QFileInfo(primeiro).fileName(), QStringLiteral("KOVA201807001.VOR"));
    QCOMPARE(QFileInfo(segundo).fileName(), QStringLiteral("KOVA201807002.VOR"));
    QCOMPARE(arquivosVOR(),
             (QStringList{QStringLiteral("KOVA201807001.VOR"), QStringLiteral("KOVA201807002.VOR")}));
    QCOMPARE(msgs->textos(), QStringList());
}

void TestGerarMidia::verificacoesDoGerador_data() {
    QTest::addColumn<bool>("semTabela");
    QTest::addColumn<bool>("semRecibo");
    QTest::addColumn<QString>("mensagem");
    // Each row removes one input and keeps the other, so the message can only come from that
    // input.
    QTest::newRow("tabela ausente") << true << false << QStringLiteral("Tabela não encontrada: UFIR");
    QTest::newRow("recibo ausente") << false << true << QStringLiteral("Recibo não encontrado: ");
}

void TestGerarMidia::verificacoesDoGerador() {
    QFETCH(bool, semTabela);
    QFETCH(bool, semRecibo);
    QFETCH(QString, mensagem);
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
    const QString pasta = preparaEntrega(amb.raiz() + QStringLiteral("entrega"));
    // The table is dropped through a fresh connection, since preparaEntrega has already closed its
    // own.
    if (semTabela) {
        {
            QSqlDatabase db = Banco::abre(pasta, QStringLiteral("entrega"));
            executa(db, QStringLiteral("DROP TABLE UFIR"));
        }
        Banco::fecha(QStringLiteral("entrega"));
    }
    if (!semRecibo) gravaRecibo();
    QString arquivo;
    QVERIFY(!GerarMidia(ListaTabelasMidia(pasta), Referencia, arquivo));
    QCOMPARE(msgs->exibidas().size(), 1);
    // Only the start is compared, because the receipt message ends in text that the row leaves
    // out.
    QVERIFY2(msgs->ultimo().startsWith(mensagem), qPrintable(msgs->ultimo()));
    QCOMPARE(msgs->exibidas().first().titulo, QStringLiteral("Erro"));
    QCOMPARE(arquivosVOR(), QStringList());
}

void TestGerarMidia::mensagemLongaCortadaEm254Bytes() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
    // A staging folder without kova.db, whose long accented name makes the message
    // longer than the buffer.
    const QString pasta = amb.raiz() + QString(60, QChar(u'ç')) + QLatin1Char('/') + QString(60, QChar(u'ã'));
    QVERIFY(QDir().mkpath(pasta));
    gravaRecibo();
    QString arquivo;
    QVERIFY(!GerarMidia(ListaTabelasMidia(pasta), Referencia, arquivo));
    const QString completa = QStringLiteral("Banco de dados não encontrado: ") +
                             QDir::toNativeSeparators(pasta + QStringLiteral("/kova.db"));
    const QString lida = msgs->ultimo();
    QVERIFY(completa.toUtf8().size() > 254);
    QVERIFY(lida.toUtf8().size() <= 254);
    // If byte 254 would be the first half of a two-byte letter, that letter is dropped whole and
    // 253 bytes remain.
    QVERIFY(lida.toUtf8().size() >= 253); // cut at a character boundary, not shorter
    QVERIFY2(completa.startsWith(lida), qPrintable(lida));
    // Half a letter left at the end would be decoded as the replacement character.
    QVERIFY(!lida.contains(QChar::ReplacementCharacter));
}

void TestGerarMidia::variantes_data() {
    QTest::addColumn<QString>("biblioteca");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("sempre falha") << QStringLiteral(GERARMIDIA_FALHA)
                                  << QStringLiteral("Falha simulada na geração do arquivo de entrega.");
    QTest::newRow("sem entrada") << QStringLiteral(GERARMIDIA_SEM_ENTRADA) << Carregar;
    QTest::newRow("sem biblioteca") << QStringLiteral("/nao/existe/libGerarMidiaVOR.so") << Carregar;
    // The expected message names the output file, so a run that leaves no file behind must count
    // as a failure.
    QTest::newRow("nada gravado")
        << QStringLiteral(GERARMIDIA_NADA)
        << QStringLiteral("Problema ao tentar gerar o Arquivo: o arquivo KOVA201807001.VOR não foi gravado.");
}

void TestGerarMidia::variantes() {
    QFETCH(QString, biblioteca);
    QFETCH(QString, mensagem);
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    Pastas::defineGeradorMidia(biblioteca);
    const QString pasta = preparaEntrega(amb.raiz() + QStringLiteral("entrega"));
    gravaRecibo();
    QString arquivo;
    QVERIFY(!GerarMidia(ListaTabelasMidia(pasta), Referencia, arquivo));
    // Comparing the whole list also proves that just one message was shown, which makes first()
    // valid below.
    QCOMPARE(msgs->textos(), QStringList{mensagem});
    QCOMPARE(msgs->exibidas().first().titulo, QStringLiteral("Erro"));
    QCOMPARE(msgs->exibidas().first().icone, Mensagens::Icone::Nenhum);
    QCOMPARE(arquivosVOR(), QStringList());
}

void TestGerarMidia::referenciaInvalida() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    Pastas::defineGeradorMidia(QStringLiteral(GERARMIDIA_REAL));
    // Filled beforehand to show that a failed call clears the output name instead of leaving an
    // old one.
    QString arquivo = QStringLiteral("anterior");
    // Neither the staging folder nor the receipt is created here, yet the only message expected is
    // about month 13, so the reference has to be rejected before those inputs are reported.
    QVERIFY(!GerarMidia(ListaTabelasMidia(amb.raiz() + QStringLiteral("entrega")), QStringLiteral("13/2018"),
                        arquivo));
    QVERIFY(arquivo.isEmpty());
    QCOMPARE(msgs->textos(),
             QStringList{QStringLiteral(
                 "Problema ao tentar gerar o Arquivo: a referência \"13/2018\" não é um mês válido.")});
}

void TestGerarMidia::listaVaziaNaoCarregaNada() {
    AmbienteTeste amb;
    RoteiroInstalado msgs;
    // A path that cannot be loaded: any attempt to use the library would show the Carregar
    // message, so success with no messages proves that an empty list returns early.
    Pastas::defineGeradorMidia(QStringLiteral("/nao/existe/libGerarMidiaVOR.so"));
    QString arquivo;
    QVERIFY(GerarMidia(QString(), Referencia, arquivo));
    QCOMPARE(msgs->textos(), QStringList());
}

// The class is declared in a .cpp file, so its moc output has to be included here, after the
// declaration.
QTEST_MAIN(TestGerarMidia)
#include "test_gerar_midia.moc"
