/*
 * Prints small jobs through a print session, to a PDF chosen in a save dialog or to a printer
 * destination switched to file output, and checks what ends up on disk. The session tests share
 * one path: a hook answers the dialog, the session lends an Impressora, jobs run between
 * iniciaDocumento and encerraDocumento or abortaDocumento, and conclui closes the command before
 * the folder is inspected. Page sizes, titles and text positions are read back with the external
 * programs pdfinfo and pdftotext. The last test prints nothing and compares two ways of measuring
 * text on a PDF device.
 */
#include "Canvas.h"
#include "ConfiguracaoImpressao.h"
#include "DestinoImpressora.h"
#include "DestinoPdf.h"
#include "Erros.h"
#include "GanchoModalTeste.h"
#include "Grade.h"
#include "Impressora.h"
#include "MensagensRoteiro.h"
#include "ProgramasTeste.h"
#include "ReproducaoImpressao.h"
#include "SessaoImpressao.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <random>

namespace {
// With ultimaPagina above zero, the options -f 1 -l N make pdfinfo print one numbered size line
// per page, the form tamanhosPaginas looks for. Without them it prints a single unnumbered "Page
// size" line, which that pattern does not match.
QString pdfinfo(const QString& arquivo, int ultimaPagina = 0) {
    QStringList args;
    if (ultimaPagina > 0)
        args << QStringLiteral("-f") << QStringLiteral("1") << QStringLiteral("-l")
             << QString::number(ultimaPagina);
    return saidaDoPrograma(QStringLiteral("pdfinfo"), args << arquivo);
}

// The multiline option lets ^ and $ match at each line of the report, so "Pages:   3" yields "3".
// A missing field gives a null string, which makes the caller's comparison with the expected value
// fail.
QString campo(const QString& info, const QString& nome) {
    const auto m = QRegularExpression(QStringLiteral("^%1:\\s*(.*)$").arg(QRegularExpression::escape(nome)),
                                      QRegularExpression::MultilineOption)
                       .match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The (width, height) in points of each page pdfinfo lists.
QList<QSizeF> tamanhosPaginas(const QString& info) {
    QList<QSizeF> tamanhos;
    // A line such as "Page    1 size: 595.276 x 841.89 pts (A4)" becomes QSizeF(595.276, 841.89).
    static const QRegularExpression re(QStringLiteral("^Page\\s+\\d+ size:\\s*([\\d.]+) x ([\\d.]+) pts"),
                                       QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(info); it.hasNext();) {
        const auto m = it.next();
        tamanhos << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return tamanhos;
}

// Coordinates are in points from the top left corner of the page, as pdftotext -bbox gives them.
struct Palavra {
    QString texto;
    double xMin, yMin, xMax, yMax;
    int pagina;
};

// Every word pdftotext -bbox finds, with its page (from 1).
QList<Palavra> palavras(const QString& arquivo) {
    const QString html =
        saidaDoPrograma(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), arquivo, QStringLiteral("-")});
    QList<Palavra> saida;
    int pagina = 0;
    // The two alternatives let one pass meet page starts and words in document order. A "<page "
    // match only advances the counter, so the words after it carry the right page number.
    static const QRegularExpression re(
        QStringLiteral("<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" "
                       "yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = re.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QStringLiteral("<page"))) {
            ++pagina;
            continue;
        }
        // The output is markup, so special characters inside words arrive as entities and are
        // turned back before tests compare the text.
        QString t = m.captured(5);
        t.replace(QStringLiteral("&amp;"), QStringLiteral("&"))
            .replace(QStringLiteral("&lt;"), QStringLiteral("<"))
            .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
            .replace(QStringLiteral("&quot;"), QStringLiteral("\""));
        saida << Palavra{t,
                         m.captured(1).toDouble(),
                         m.captured(2).toDouble(),
                         m.captured(3).toDouble(),
                         m.captured(4).toDouble(),
                         pagina};
    }
    return saida;
}

// An inch is 72 points or 25.4 mm, so 6 mm comes to about 17.01 points.
constexpr double pontosPorMm = 72.0 / 25.4;
// 210 x 297 mm in points; transposed() gives the landscape page.
const QSizeF a4Retrato(595.276, 841.89);

// The half point of slack absorbs page sizes rounded in the PDF: 595 x 842 still matches A4, being
// off by 0.276 and 0.11.
bool mesmoTamanho(QSizeF a, QSizeF b) {
    return qAbs(a.width() - b.width()) < 0.5 && qAbs(a.height() - b.height()) < 0.5;
}

// Answers the save dialog with a file name; counts the dialogs shown.
std::function<int(QDialog&)> respondeArquivo(const QString& caminho) {
    // The path is captured by copy because the returned function outlives this call. The cast to a
    // reference throws std::bad_cast if the dialog shown is not a QFileDialog.
    return [caminho](QDialog& d) {
        auto& dialogo = dynamic_cast<QFileDialog&>(d);
        dialogo.selectFile(caminho);
        return int(QDialog::Accepted);
    };
}

// Runs one complete single-page job. Title and orientation are set before the document starts, and
// the grid is built and the canvas taken only once it is open.
void imprimeTrabalho(Impressora& imp, const QString& titulo, Orientacao orientacao, const QString& texto) {
    imp.defineTitulo(titulo);
    imp.defineOrientacao(orientacao);
    imp.iniciaDocumento();
    const Grade g(imp);
    Canvas& c = imp.canvas();
    c.retangulo(g.x(0), g.y(110), g.x(200), g.y(131));
    c.defineTamanhoFonte(8);
    c.escreveTexto(g.x(2), g.y(109), texto);
    c.defineCaneta(EstiloCaneta::Pontilhada);
    c.movePara(g.x(2), g.y(120));
    c.linhaPara(g.x(90), g.y(120));
    imp.encerraDocumento();
}
} // namespace

// Qt Test runs each private slot as a test; temPoppler sits outside the slots so that it is not
// taken for one. The class has no data members: each test builds its own folder, configuration and
// hook as needed, so no test depends on another having run.
class TestImpressaoPdf : public QObject {
    Q_OBJECT

private slots:
    void umArquivoPorComando();
    void textoAlinhadoNaColuna199();
    void pastaSemPermissao();
    void escolhaCancelada();
    void ultimoCaminhoESubstituicao();
    void comandoSemPaginasNaoGravaArquivo();
    void impressoraEmModoPdf();
    void impressoraAusente();
    void medidaNumericaIgualAMedidaCompleta();

private:
    bool temPoppler();
};

// False has two meanings. If exigePoppler is set, a failure has already been recorded, since qFail
// records it and returns; otherwise the programs are merely absent and the caller skips.
bool TestImpressaoPdf::temPoppler() {
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
        !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
        return true;
    if (exigePoppler) QTest::qFail("pdftotext e pdfinfo (poppler-utils) são necessários", __FILE__, __LINE__);
    return false;
}

// Three finished jobs and an aborted one in a single session must come out as one file of three
// pages, chosen in one dialog.
void TestImpressaoPdf::umArquivoPorComando() {
    // A failure recorded by temPoppler must stand, so the test returns before reaching the skip.
    if (!temPoppler()) {
        if (QTest::currentTestFailed()) return;
        QSKIP("poppler-utils não instalado");
    }
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("espelho.pdf"));
    GanchoModalTeste gancho(respondeArquivo(arquivo));
    ConfiguracaoImpressao cfg;
    {
        // The inner block destroys the session before the folder and the file are examined.
        SessaoImpressao sessao(cfg);
        Impressora& imp = sessao.impressora();
        imprimeTrabalho(imp, QStringLiteral("KOVA - DIA - Espelho"), Orientacao::Retrato,
                        QStringLiteral("E) Informações Especiais"));
        // The aborted job stands between finished ones: a page left over from it would make the
        // count 4 and shift the landscape page from second place.
        imp.defineTitulo(QStringLiteral("Abortado"));
        imp.iniciaDocumento();
        imp.canvas().escreveTexto(10, 10, QStringLiteral("NAOIMPRESSO"));
        imp.abortaDocumento();
        imprimeTrabalho(imp, QStringLiteral("KOVA - Mapa Resumo"), Orientacao::Paisagem,
                        QStringLiteral("Mapa Resumo em paisagem"));
        imprimeTrabalho(imp, QStringLiteral("KOVA - DIA - Créditos"), Orientacao::Retrato,
                        QStringLiteral("Crédito Acumulado Recebido"));
        // Until the command ends the file stands under a temporary name only.
        QVERIFY(!QFile::exists(arquivo));
        sessao.conclui();
    }
    // One entry for four started jobs shows that only the first had to ask for a file name.
    QCOMPARE(gancho.classes, QStringList{QStringLiteral("QFileDialog")});
    QCOMPARE(cfg.ultimoPdf, arquivo);
    // Hidden files are listed too, so a temporary file left behind would show even if its name
    // began with a dot.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("espelho.pdf")});

    const QString info = pdfinfo(arquivo, 3);
    QCOMPARE(campo(info, QStringLiteral("Pages")), QStringLiteral("3"));
    const QList<QSizeF> tamanhos = tamanhosPaginas(info);
    QCOMPARE(tamanhos.size(), 3);
    QVERIFY2(mesmoTamanho(tamanhos[0], a4Retrato), qPrintable(info));
    QVERIFY2(mesmoTamanho(tamanhos[1], a4Retrato.transposed()), qPrintable(info));
    QVERIFY2(mesmoTamanho(tamanhos[2], a4Retrato), qPrintable(info));

    const QString texto = saidaDoPrograma(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    // pdftotext ends each page with a form feed, so three pages split into four pieces, the last
    // one empty; hence at least 3 rather than exactly 3.
    const QStringList paginas = texto.split(QChar(u'\f'));
    QVERIFY(paginas.size() >= 3);
    QVERIFY2(paginas[0].contains(QStringLiteral("E) Informações Especiais")), qPrintable(texto));
    QVERIFY2(paginas[1].contains(QStringLiteral("Mapa Resumo em paisagem")), qPrintable(texto));
    QVERIFY2(paginas[2].contains(QStringLiteral("Crédito Acumulado Recebido")), qPrintable(texto));
    QVERIFY(!texto.contains(QStringLiteral("NAOIMPRESSO")));
}

void TestImpressaoPdf::textoAlinhadoNaColuna199() {
    if (!temPoppler()) {
        if (QTest::currentTestFailed()) return;
        QSKIP("poppler-utils não instalado");
    }
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("direita.pdf"));
    GanchoModalTeste gancho(respondeArquivo(arquivo));
    ConfiguracaoImpressao cfg;
    // Kept outside the block because the expected position is worked out after the grid and the
    // session are gone.
    int uh = 0;
    {
        SessaoImpressao sessao(cfg);
        Impressora& imp = sessao.impressora();
        imp.iniciaDocumento();
        const Grade g(imp);
        uh = g.unidadeHorizontal();
        Canvas& c = imp.canvas();
        c.defineTamanhoFonte(8);
        // xDireita takes the canvas as well as the text because the start depends on the text's
        // width in the current font. The size is therefore set before this call, and bold before
        // the next one.
        c.escreveTexto(g.xDireita(c, 199, QStringLiteral("Versão 2023.1")), g.y(1),
                       QStringLiteral("Versão 2023.1"));
        c.defineNegrito(true);
        c.escreveTexto(g.xDireita(c, 199, QStringLiteral("Página 1")), g.y(5), QStringLiteral("Página 1"));
        imp.encerraDocumento();
        sessao.conclui();
    }
    // The x where column 199 falls, in points from the page's left edge: 199 grid
    // units (the remainder of the printable width div 200 stays blank at the right).
    const double margem = 6 * pontosPorMm;
    // uh counts units of 1/600 inch, 0.12 points each. With a uh of 23, column 199 would fall at
    // 17.01 + 199 * 23 * 0.12 = 566.25 points.
    const double coluna199 = margem + 199.0 * uh * 72.0 / 600.0;
    const QList<Palavra> achadas = palavras(arquivo);
    QStringList finais;
    for (const Palavra& p : achadas) {
        // pdftotext splits at spaces, so only the last word of each string ends at the column:
        // "2023.1" from the first and "1" from the second.
        if (p.texto == QStringLiteral("2023.1") || p.texto == QStringLiteral("1")) {
            finais << p.texto;
            QVERIFY2(qAbs(p.xMax - coluna199) <= 2,
                     qPrintable(QStringLiteral("%1 termina em %2, coluna 199 em %3")
                                    .arg(p.texto)
                                    .arg(p.xMax)
                                    .arg(coluna199)));
        }
    }
    // Without this check the loop would pass when no word matched at all.
    QCOMPARE(finais, (QStringList{QStringLiteral("2023.1"), QStringLiteral("1")}));
}

// An unusable path must be reported when the job starts, before anything is drawn, and must leave
// no trace in the folder.
void TestImpressaoPdf::pastaSemPermissao() {
    QTemporaryDir pasta;
    // A "folder" that is a plain file: nothing can be created under it, even by root.
    QFile bloqueio(pasta.filePath(QStringLiteral("bloqueio")));
    QVERIFY(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    const QString arquivo = pasta.filePath(QStringLiteral("bloqueio/espelho.pdf"));
    GanchoModalTeste gancho(respondeArquivo(arquivo));
    ConfiguracaoImpressao cfg;
    {
        SessaoImpressao sessao(cfg);
        Impressora& imp = sessao.impressora();
        imp.defineTitulo(QStringLiteral("KOVA - DIA - Espelho"));
        try {
            imp.iniciaDocumento();
            QFAIL("o trabalho começou numa pasta sem permissão");
        } catch (const ErroRegra& e) {
            // Only the start is compared; what follows the carriage return is left free.
            QVERIFY2(e.mensagem().startsWith(
                         QStringLiteral("Não foi possível criar o arquivo \"%1\".\r").arg(arquivo)),
                     qPrintable(e.mensagem()));
        }
        QVERIFY(!imp.imprimindo());
        sessao.conclui();
    }
    // Folders are listed as well, so a directory created on the way to the file would also fail
    // the test.
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("bloqueio")});
}

void TestImpressaoPdf::escolhaCancelada() {
    QTemporaryDir pasta;
    GanchoModalTeste gancho; // rejects the dialog
    ConfiguracaoImpressao cfg;
    // Preset so that the later comparison can tell whether giving up overwrote the remembered
    // path.
    cfg.ultimoPdf = pasta.filePath(QStringLiteral("anterior.pdf"));
    {
        SessaoImpressao sessao(cfg);
        Impressora& imp = sessao.impressora();
        // Giving up in the dialog surfaces as Abortar, unlike the ErroRegra thrown when the file
        // cannot be created.
        QVERIFY_THROWS_EXCEPTION(Abortar, imp.iniciaDocumento());
        QVERIFY(!imp.imprimindo());
        sessao.conclui();
    }
    QCOMPARE(gancho.classes, QStringList{QStringLiteral("QFileDialog")});
    QCOMPARE(cfg.ultimoPdf, pasta.filePath(QStringLiteral("anterior.pdf")));
    QVERIFY(QDir(pasta.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

void TestImpressaoPdf::ultimoCaminhoESubstituicao() {
    // The script that answers message boxes is installed before any session can ask a question;
    // its answers are queued with responde before each session.
    RoteiroInstalado roteiro;
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("mes.pdf"));
    QFile existente(arquivo);
    QVERIFY(existente.open(QIODevice::WriteOnly));
    existente.write("anterior");
    existente.close();

    ConfiguracaoImpressao cfg;
    cfg.ultimoPdf = arquivo;
    QStringList oferecidos;
    // The dialog offers the last file; "Não" to replacing it shows the dialog again,
    // and giving up there keeps the existing file as it was.
    GanchoModalTeste gancho([&](QDialog& d) {
        auto& dialogo = dynamic_cast<QFileDialog&>(d);
        // value(0) yields an empty string when nothing is selected, so a dialog offering no file
        // fails the comparison below instead of reading past the list.
        oferecidos << dialogo.selectedFiles().value(0);
        // The size is read after the append: 1 on the first dialog, which accepts, and 2 on the
        // second, which rejects. Accepting again would bring a second replace question, for which
        // no answer is queued.
        return int(oferecidos.size() == 1 ? QDialog::Accepted : QDialog::Rejected);
    });
    roteiro->responde(Mensagens::Resposta::Nao);
    {
        SessaoImpressao sessao(cfg);
        QVERIFY_THROWS_EXCEPTION(Abortar, sessao.impressora().iniciaDocumento());
        sessao.conclui();
    }
    // The refused file is offered again, yet the question was asked once, because the second
    // dialog was rejected before reaching it.
    QCOMPARE(oferecidos, (QStringList{arquivo, arquivo}));
    QCOMPARE(roteiro->textos(),
             QStringList{QStringLiteral("O arquivo \"%1\" já existe. Deseja substituí-lo?").arg(arquivo)});
    QVERIFY(existente.open(QIODevice::ReadOnly));
    QCOMPARE(existente.readAll(), QByteArray("anterior"));
    existente.close();

    // "Sim" replaces it, once the command ends.
    gancho.define([](QDialog&) { return int(QDialog::Accepted); });
    roteiro->responde(Mensagens::Resposta::Sim);
    {
        SessaoImpressao sessao(cfg);
        imprimeTrabalho(sessao.impressora(), QStringLiteral("KOVA - DIA - Espelho"), Orientacao::Retrato,
                        QStringLiteral("substituto"));
        sessao.conclui();
    }
    // The QFile was closed, so opening it goes by path again and reads the new file, whose first
    // bytes are the PDF signature.
    QVERIFY(existente.open(QIODevice::ReadOnly));
    QVERIFY(existente.readAll().startsWith("%PDF"));
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("mes.pdf")});
}

void TestImpressaoPdf::comandoSemPaginasNaoGravaArquivo() {
    QTemporaryDir pasta;
    const QString arquivo = pasta.filePath(QStringLiteral("vazio.pdf"));
    GanchoModalTeste gancho(respondeArquivo(arquivo));
    ConfiguracaoImpressao cfg;
    try {
        SessaoImpressao sessao(cfg);
        sessao.impressora().iniciaDocumento();
        sessao.impressora().canvas().escreveTexto(0, 0, QStringLiteral("nunca"));
        // Leaves the block with a document open and conclui not called, as a failing command
        // would. Unwinding destroys the session, which must then discard the unfinished page and
        // its file.
        throw ErroRegra(QStringLiteral("falha"));
    } catch (const ErroRegra&) {
    }
    QVERIFY(QDir(pasta.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
}

// In this mode each finished job gets a file of its own, whereas the dialog path joins the jobs of
// a command into one.
void TestImpressaoPdf::impressoraEmModoPdf() {
    if (!temPoppler()) {
        if (QTest::currentTestFailed()) return;
        QSKIP("poppler-utils não instalado");
    }
    QTemporaryDir pasta;
    auto destino = std::make_unique<DestinoImpressora>(QStringLiteral("Fila"));
    int n = 0;
    // The function names the file for a job and numbers it from n. It holds pasta and n by
    // reference, so both are declared before the session that takes over the destination.
    destino->defineSaidaEmArquivo(
        [&](const TrabalhoImpressao&) { return pasta.filePath(QStringLiteral("trabalho%1.pdf").arg(++n)); });
    {
        SessaoImpressao sessao(std::move(destino));
        Impressora& imp = sessao.impressora();
        imp.defineTitulo(QStringLiteral("KOVA - DIA - Espelho"));
        imp.iniciaDocumento();
        // A4 is 8.27 inches wide, so more than 4000 units needs about 484 to the inch; a page
        // measured in points would give only 595.
        QVERIFY(imp.larguraPagina() > 4000);
        QVERIFY(imp.alturaPagina() > imp.larguraPagina());
        imp.canvas().escreveTexto(100, 100, QStringLiteral("Primeira página"));
        imp.novaPagina();
        imp.canvas().escreveTexto(100, 100, QStringLiteral("Segunda página"));
        imp.encerraDocumento();
        imp.defineTitulo(QStringLiteral("Abortado"));
        // An aborted job must neither leave a file nor use up a number: had it taken
        // trabalho2.pdf, the landscape job would be trabalho3.pdf and the listing below would
        // differ.
        imp.iniciaDocumento();
        imp.abortaDocumento();
        imprimeTrabalho(imp, QStringLiteral("KOVA - Mapa Resumo"), Orientacao::Paisagem,
                        QStringLiteral("Informações do mapa"));
        sessao.conclui();
    }
    QCOMPARE(QDir(pasta.path()).entryList(QDir::Files),
             (QStringList{QStringLiteral("trabalho1.pdf"), QStringLiteral("trabalho2.pdf")}));
    const QString info1 = pdfinfo(pasta.filePath(QStringLiteral("trabalho1.pdf")), 2);
    // The job title must reach the PDF's own metadata, and novaPagina must add a page to the same
    // file.
    QCOMPARE(campo(info1, QStringLiteral("Title")), QStringLiteral("KOVA - DIA - Espelho"));
    QCOMPARE(campo(info1, QStringLiteral("Pages")), QStringLiteral("2"));
    const QString info2 = pdfinfo(pasta.filePath(QStringLiteral("trabalho2.pdf")), 1);
    QCOMPARE(campo(info2, QStringLiteral("Title")), QStringLiteral("KOVA - Mapa Resumo"));
    QCOMPARE(campo(info2, QStringLiteral("Pages")), QStringLiteral("1"));
    const QList<QSizeF> tamanhos = tamanhosPaginas(info2);
    QCOMPARE(tamanhos.size(), 1);
    QVERIFY2(mesmoTamanho(tamanhos[0], a4Retrato.transposed()), qPrintable(info2));
    const QString texto = saidaDoPrograma(
        QStringLiteral("pdftotext"),
        {QStringLiteral("-layout"), pasta.filePath(QStringLiteral("trabalho1.pdf")), QStringLiteral("-")});
    QVERIFY2(texto.contains(QStringLiteral("Primeira página")) &&
                 texto.contains(QStringLiteral("Segunda página")),
             qPrintable(texto));
}

// Builds the Impressora straight on the destination, without a session. Both constructors lie
// outside the try, so the unknown queue may be reported only by iniciaDocumento.
void TestImpressaoPdf::impressoraAusente() {
    DestinoImpressora destino(QStringLiteral("Fila Inexistente KOVA"));
    Impressora imp(destino);
    imp.defineTitulo(QStringLiteral("KOVA - DIA - Espelho"));
    try {
        imp.iniciaDocumento();
        QFAIL("o trabalho começou sem impressora");
    } catch (const ErroRegra& e) {
        QCOMPARE(e.mensagem(), QStringLiteral("A impressora \"Fila Inexistente KOVA\" não está disponível."));
    }
    QVERIFY(!imp.imprimindo());
}

// Numeric texts are summed from characters and pairs: the width must be the one the
// full measure gives, in every size and weight the mirrors print, on the PDF device.
void TestImpressaoPdf::medidaNumericaIgualAMedidaCompleta() {
    // Nothing is painted; the writer needs a target, and only its role as a paint device for font
    // metrics matters.
    QBuffer descarte;
    QPdfWriter pdf(&descarte);
    // Metrics scale with the device resolution: at 600 per inch, 8 points are 8 * 600 / 72 = 66.7
    // units. It is set before either side measures.
    pdf.setResolution(600);
    MedidorTexto medidor(&pdf);
    // The length is passed explicitly, so the table needs no terminator.
    const QString numericos = QString::fromUtf16(MedidorTexto::Numericos, MedidorTexto::QuantosNumericos);
    // A fixed seed, with plain remainders instead of a library distribution, gives the same texts
    // on each run, so a failure can be repeated.
    std::mt19937 sorteio(7);
    QStringList textos{QStringLiteral("1.234.567,89"), QStringLiteral("081.000.01-1"),
                       QStringLiteral("05/2010"),      QStringLiteral("11:11"),
                       QStringLiteral("  -0,01 "),     QStringLiteral("1111111111")};
    // The form a, b, a covers each pair in both orders: "1" and "." give "1.1", which contains
    // "1." and ".1". This matters because kerning can differ with the order.
    for (const QChar a : numericos)
        for (const QChar b : numericos)
            textos << QString(a) + b + a;
    for (int i = 0; i < 400; ++i) {
        QString t;
        // Lengths run from 1 to 24, so the empty text is added separately below.
        const int tamanho = 1 + int(sorteio() % 24);
        for (int k = 0; k < tamanho; ++k)
            t += numericos.at(int(sorteio() % numericos.size()));
        textos << t;
    }
    // Texts with other characters take the full measure.
    textos << QStringLiteral("Total 1.234,56") << QStringLiteral("AV 11") << QString();
    // Eight sizes in two weights make sixteen fonts, all measured by the same medidor, so a width
    // carried over from one font to another would show up here.
    for (const double tamanho : {6.0, 7.0, 7.5, 8.0, 9.0, 10.0, 12.0, 14.0}) {
        for (const bool negrito : {false, true}) {
            FonteImpressao fonte;
            fonte.tamanho = tamanho;
            fonte.negrito = negrito;
            // The device is passed so that both sides measure at the PDF's resolution; without it
            // the metrics would follow the screen.
            const QFontMetrics completa(fonteQt(fonte), &pdf);
            for (const QString& t : textos) {
                const QSize medida = medidor.mede(fonte, t);
                // The match must be exact, since even one unit per character would add up over a
                // long number. The empty text must still give the font's height, with width 0.
                if (medida.width() != completa.horizontalAdvance(t) || medida.height() != completa.height())
                    QFAIL(qPrintable(QStringLiteral("\"%1\" em %2 pt%3: %4 x %5, medida completa %6 x %7")
                                         .arg(t)
                                         .arg(tamanho)
                                         .arg(negrito ? QStringLiteral(" negrito") : QString())
                                         .arg(medida.width())
                                         .arg(medida.height())
                                         .arg(completa.horizontalAdvance(t))
                                         .arg(completa.height())));
            }
        }
    }
}

// Supplies main with the application object that dialogs and fonts need. The moc output is
// included after it because the Q_OBJECT class is declared in a .cpp rather than a header.
QTEST_MAIN(TestImpressaoPdf)
#include "test_impressao_pdf.moc"
