/*
 * Checks what is handed over with a delivery: the name chosen for the next delivery file, the list
 * of tables that goes onto the media, and the receipt that GravaRecibo writes as fixed-width
 * Windows-1252 text. The receipt tests insert rows for a few registrations, call GravaRecibo with
 * a list of documents and compare the whole file, byte for byte, with header, document lines and
 * closing text assembled here. Tests that touch the database or the disk construct an
 * AmbienteTeste before anything else. The last test limits the process's file size to make a write
 * fail, and must lift that limit before it asserts on the result.
 */
#include "AmbienteTeste.h"
#include "Banco.h"
#include "Configuracao.h"
#include "Erros.h"
#include "Pastas.h"
#include "UComandControle.h"
#include "UGerarMidia.h"
#include "UGerarRecibo.h"
#include "UTabelas.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

// The receipt's expected bytes are written out by hand below: every blank counted,
// accented letters as their Windows-1252 bytes (a literal is split after each
// "\x.." so that a following letter is not read as a hex digit).

namespace {

// Each registration below stands for one case of the receipt. Ausente is never inserted, so
// documents requested for it must leave no trace.
const QString Referencia = QStringLiteral("07/2018");
const QString Normal = QStringLiteral("080.123.45-7");
const QString Estimativa = QStringLiteral("080.222.33-1");
const QString DS = QStringLiteral("080.333.44-2");
const QString Produtor = QStringLiteral("1234567-89");
const QString Tipo3 = QStringLiteral("080.444.55-3");
const QString ForaDaFaixa = QStringLiteral("080.555.66-4");
const QString Ausente = QStringLiteral("080.666.77-5");

// The columns are 12, 34 and 19 characters wide with one blank between them, which makes 67
// characters before the CR LF.
const QByteArray Cabecalho =
    QByteArray("M\xCAS DE REFER\xCA"
               "NCIA: 07/2018\r\n"
               "INSCRI\xC7\xC3"
               "O    DOCUMENTO                          TIPO               \r\n"
               "------------ ---------------------------------- -------------------\r\n");

// The address is inserted as raw bytes, so the caller must pass it already encoded. The text
// starts with an empty line, which separates it from the last document or, with no documents, from
// the header.
QByteArray fechamento(const QByteArray& endereco) {
    return QByteArray("\r\n"
                      "Confirmamos o recebimento do arquivo acima. A valida\xE7\xE3"
                      "o dos dados\r\n"
                      "ser\xE1 enviada para o e-mail informado \xE0 Secretaria da Tesmaria\r\n"
                      "\r\n"
                      "O recibo definitivo dever\xE1 ser obtido por meio da internet,\r\n"
                      "no endere\xE7o ") +
           endereco + QByteArray("\r\n\r\n");
}

// The code comes from the same routine the program uses, so a comparison with it proves that the
// receipt picked the right routine for the document and placed its result correctly, not that the
// code itself is right. Call it only after the rows of that registration have been inserted.
QByteArray controle(void (*rotina)(const QString&, const QString&, const QSqlDatabase&, QString&),
                    const QString& inscricao) {
    QString codigo;
    rotina(inscricao, Referencia, Banco::principal(), codigo);
    return QByteArray("     Controle: ") + codigo.toLatin1() + "\r\n";
}

} // namespace

class TestRecibo : public QObject {
    Q_OBJECT

private slots:
    void nomeArquivo_data();
    void nomeArquivo();
    void listaTabelas();
    void reciboPorColunas();
    void reciboSemDocumentos();
    void enderecoDoIni();
    void falhaDeGravacaoPreservaRecibo();
};

// An empty expected name means that the reference must be refused with an empty result.
void TestRecibo::nomeArquivo_data() {
    QTest::addColumn<QString>("referencia");
    QTest::addColumn<QStringList>("existentes");
    QTest::addColumn<QString>("esperado");
    QTest::newRow("vazia") << QStringLiteral("07/2018") << QStringList()
                           << QStringLiteral("KOVA201807001.VOR");
    QTest::newRow("dois") << QStringLiteral("07/2018")
                          << QStringList{QStringLiteral("KOVA201807001.VOR"),
                                         QStringLiteral("KOVA201807002.VOR")}
                          << QStringLiteral("KOVA201807003.VOR");
    // The lowest free number is taken, not the highest plus one: with only 002 present the answer
    // is 001.
    QTest::newRow("lacuna") << QStringLiteral("07/2018") << QStringList{QStringLiteral("KOVA201807002.VOR")}
                            << QStringLiteral("KOVA201807001.VOR");
    QStringList todos;
    // The width of 3 is only a minimum, so with 001 to 999 taken the next name grows to four
    // digits, 1000.
    for (int n = 1; n <= 999; ++n)
        todos << QStringLiteral("KOVA201807%1.VOR").arg(n, 3, 10, QLatin1Char('0'));
    QTest::newRow("mil") << QStringLiteral("07/2018") << todos << QStringLiteral("KOVA2018071000.VOR");
    QTest::newRow("outro mes") << QStringLiteral("12/2017")
                               << QStringList{QStringLiteral("KOVA201807001.VOR")}
                               << QStringLiteral("KOVA201712001.VOR");
    QTest::newRow("mes 13") << QStringLiteral("13/2018") << QStringList() << QString();
    QTest::newRow("em branco") << QStringLiteral("  /    ") << QStringList() << QString();
    QTest::newRow("mes zero") << QStringLiteral("00/2018") << QStringList() << QString();
}

void TestRecibo::nomeArquivo() {
    QFETCH(QString, referencia);
    QFETCH(QStringList, existentes);
    QFETCH(QString, esperado);
    AmbienteTeste amb;
    QDir().mkpath(Pastas::DirVOR());
    for (const QString& nome : existentes) {
        QFile f(Pastas::DirVOR() + nome);
        // Opening for writing is enough to create the file; it stays empty, since only its
        // existence matters here.
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    const QString nome = NomeArquivoEntrega(referencia);
    if (esperado.isEmpty()) {
        QVERIFY(nome.isEmpty());
    } else {
        QCOMPARE(nome, Pastas::DirVOR() + esperado);
        // The function only proposes a name; it must neither create the file nor return one
        // already taken.
        QVERIFY(!QFileInfo::exists(nome));
    }
}

void TestRecibo::listaTabelas() {
    const QString pasta = QStringLiteral("/tmp/entrega/");
    // The folder is passed without its final slash, yet each item must come back with one.
    const QString lista = ListaTabelasMidia(QStringLiteral("/tmp/entrega"));
    QVERIFY(lista.endsWith(QLatin1Char(';')));
    const QStringList itens = lista.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // 26 .DB tables plus SITDIA.MB, which comes last and is left out of the loop below.
    QCOMPARE(itens.size(), 27);
    QCOMPARE(itens.last(), pasta + QStringLiteral("SITDIA.MB,MB,0"));
    QCOMPARE(itens.first(), pasta + QStringLiteral("CERTIFIC.DB,DB,0"));
    QStringList nomes;
    for (int i = 0; i < 26; ++i) {
        QVERIFY2(itens[i].startsWith(pasta) && itens[i].endsWith(QLatin1String(".DB,DB,0")),
                 qPrintable(itens[i]));
        // The suffix ".DB,DB,0" has 8 characters, so "/tmp/entrega/CERTIFIC.DB,DB,0" is reduced to
        // "CERTIFIC".
        nomes << itens[i].mid(pasta.size()).chopped(8);
    }
    // The fixed order is alphabetical.
    QStringList ordenados = nomes;
    ordenados.sort();
    QCOMPARE(nomes, ordenados);
    QSet<QString> naEntrega;
    for (const TInfoTable& t : CatalogoTabelas())
        if (t.NaEntrega) naEntrega.insert(t.Nome.toUpper());
    QCOMPARE(QSet<QString>(nomes.cbegin(), nomes.cend()), naEntrega);
    // Sets hide repeated names, so the equal sizes are what rule out a table listed twice.
    QCOMPARE(nomes.size(), naEntrega.size());
    QCOMPARE(TabelasMidia(), nomes);
}

void TestRecibo::reciboPorColunas() {
    AmbienteTeste amb;
    amb.adicionaContribuinte(Normal, QStringLiteral("Açúcar Ltda"));
    amb.adicionaContribuinte(Estimativa, QStringLiteral("Estimativa SA"));
    amb.adicionaContribuinte(DS, QStringLiteral("Simples ME"));
    amb.adicionaContribuinte(Produtor, QStringLiteral("José Produtor"));
    amb.adicionaContribuinte(Tipo3);
    amb.adicionaContribuinte(ForaDaFaixa);
    // The last two numbers select the texts of the line: first the regime (0 normal, 1 estimated),
    // then the presentation, where 0 is original on time, 1 amended on time, 2 original late and 3
    // amended late.
    amb.adicionaDocumento(Normal, Referencia, 0, 0);
    amb.adicionaLinha(Normal, Referencia, QStringLiteral("5100"), 100);
    amb.adicionaDocumento(Estimativa, Referencia, 1, 2);
    // This table is given the reference as year and month, 201807, while the producer's notes
    // below use 07/2018.
    amb.insere(QStringLiteral("DIASIMPL"), {{QStringLiteral("NRINSCEST"), DS},
                                            {QStringLiteral("DTREF"), QStringLiteral("201807")},
                                            {QStringLiteral("STORIGINAL"), QStringLiteral("1")},
                                            {QStringLiteral("VLRECEITA"), 1500.0}});
    // The first note in key order gives the presentation kind, whatever the others say.
    for (const auto& [nota, tipo] : {std::pair{"0000002", 0}, std::pair{"0000001", 3}})
        amb.insere(QStringLiteral("PRODUTORRURAL"), {{QStringLiteral("NRINSCEST"), Produtor},
                                                     {QStringLiteral("DTREF"), Referencia},
                                                     {QStringLiteral("NRNOTA"), QString::fromLatin1(nota)},
                                                     {QStringLiteral("VLNOTA"), 10.0},
                                                     {QStringLiteral("STTIPO"), tipo}});
    // A document of kind 3 exists in the database but must not appear in the receipt.
    amb.adicionaDocumento(Tipo3, Referencia, 3, 0);
    amb.adicionaDocumento(ForaDaFaixa, Referencia, 0, 7);

    // The receipt follows the order of this list. Ausente is asked for once under each kind, so
    // that every lookup meets a missing document.
    const QList<TDocumentoEntrega> documentos{
        {Normal, EntregaSitdia},          {Estimativa, EntregaSitdia}, {DS, EntregaDS},
        {Produtor, EntregaProdutorRural}, {Tipo3, EntregaSitdia},      {ForaDaFaixa, EntregaSitdia},
        {Ausente, EntregaSitdia},         {Ausente, EntregaDS},        {Ausente, EntregaProdutorRural}};
    int passos = 0;
    GravaRecibo(
        documentos, Referencia, Banco::principal(),
        [&](int valor) {
            // A failed comparison leaves only the lambda, before the count is raised, so the total
            // checked below would then be wrong too.
            QCOMPARE(valor, 5);
            ++passos;
        },
        5);
    // Progress advances for all nine entries, including the four that produce no lines.
    QCOMPARE(passos, documentos.size());

    QFile f(Pastas::DirExe() + QStringLiteral("RECIBO.RCB"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray lido = f.readAll();

    QByteArray esperado = Cabecalho;
    esperado += "080.123.45-7 KOVA - REGIME NORMAL               ORIG. NO PRAZO     \r\n";
    esperado += controle(CalculaControleDIA, Normal);
    esperado += "080.222.33-1 KOVA - REGIME ESTIMATIVA           ORIG. FORA DO PRAZO\r\n";
    esperado += controle(CalculaControleDIA, Estimativa);
    esperado += "080.333.44-2 KOVA - REGIME ESTIMATIVA           RET. NO PRAZO      \r\n";
    esperado += controle(CalculaControleDS, DS);
    esperado += "1234567-89 KOVA - PRODUTOR RURAL              RET. FORA DO PRAZO \r\n";
    esperado += controle(CalculaControlePRural, Produtor);
    // A presentation value outside 0-3 leaves its column blank.
    esperado += "080.555.66-4 KOVA - REGIME NORMAL                                  \r\n";
    esperado += controle(CalculaControleDIA, ForaDaFaixa);
    esperado += fechamento(EnderecoPortalPadrao.toLatin1());
    QCOMPARE(lido, esperado);

    // Every line of a taxpayer's document is as wide as the header.
    const QList<QByteArray> linhas = lido.split('\n');
    // Index 0 is the month, 1 and 2 are the header; from 3 on, document lines sit at odd indexes
    // with their control codes after them. Splitting at the line feed leaves the CR in each line.
    for (int i : {1, 2, 3, 5, 7, 11})
        QCOMPARE(linhas[i].size(), 68); // 67 characters and the CR
    QCOMPARE(linhas[9].size(), 66);     // the producer's registration is two shorter
    // The codes differ per document.
    QVERIFY(linhas[4] != linhas[6]);
}

void TestRecibo::reciboSemDocumentos() {
    AmbienteTeste amb;
    // Even when no document is found the receipt is written, with the closing text directly after
    // the header.
    GravaRecibo({{Ausente, EntregaSitdia}}, Referencia, Banco::principal());
    QFile f(ArquivoRecibo());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), Cabecalho + fechamento(EnderecoPortalPadrao.toLatin1()));
}

void TestRecibo::enderecoDoIni() {
    AmbienteTeste amb;
    {
        // The inner scope destroys the QSettings object, which writes its pending changes to disk
        // before the file is read back.
        QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("Parametros/EnderecoPortal"),
                     QStringLiteral("https://portal.exemplo.ov.br/recibo"));
    }
    const QByteArray antes = [] {
        QFile f(caminhoConfiguracao());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    GravaRecibo({}, Referencia, Banco::principal());
    QFile f(ArquivoRecibo());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), Cabecalho + fechamento("https://portal.exemplo.ov.br/recibo"));
    // Read, never written.
    QFile ini(caminhoConfiguracao());
    QVERIFY(ini.open(QIODevice::ReadOnly));
    // Comparing bytes rather than values also catches a file rewritten with the same settings.
    QCOMPARE(ini.readAll(), antes);
}

void TestRecibo::falhaDeGravacaoPreservaRecibo() {
    AmbienteTeste amb;
    amb.adicionaContribuinte(Normal);
    amb.adicionaDocumento(Normal, Referencia, 0, 0);
    const QString arquivo = ArquivoRecibo();
    const QByteArray anterior("recibo anterior\r\n");
    {
        QFile f(arquivo);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(anterior);
    }
    // A file size limit makes the write fail part-way, as a full disk would (it binds
    // the superuser too).
    struct rlimit antes {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &antes), 0);
    // By default SIGXFSZ ends the process; once ignored, the write that exceeds the limit returns
    // an error instead.
    const auto sinal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limite = antes;
    limite.rlim_cur = 200;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limite), 0);
    // Stays empty if nothing is thrown, which makes the check on the message fail.
    QString mensagem;
    try {
        GravaRecibo({{Normal, EntregaSitdia}}, Referencia, Banco::principal());
    } catch (const ErroRegra& e) {
        mensagem = e.mensagem();
    }
    // Restored before the checks, since a failing QVERIFY2 returns at once and would leave the
    // limit in force for the rest of the process.
    setrlimit(RLIMIT_FSIZE, &antes);
    std::signal(SIGXFSZ, sinal);
    QVERIFY2(mensagem.startsWith(QStringLiteral("Não foi possível gravar o recibo")), qPrintable(mensagem));
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The earlier receipt must survive whole, neither truncated nor partly overwritten.
    QCOMPARE(f.readAll(), anterior);
    // No temporary file is left beside it.
    QCOMPARE(QDir(amb.raiz()).entryList({QStringLiteral("RECIBO*")}, QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("RECIBO.RCB")});
}

// Generates a main function without a GUI application. The .moc include after it is needed because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecibo)
#include "test_recibo.moc"
