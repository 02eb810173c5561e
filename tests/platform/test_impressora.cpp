/*
 * Exercises the printing layer without a real printer: an Impressora is driven over a
 * DestinoMemoria, and the tests then inspect the jobs that reached it. A job runs from
 * iniciaDocumento through drawing on the Canvas and optional novaPagina calls to encerraDocumento,
 * which delivers it, or abortaDocumento, which drops it. Other tests check measuring and cutting
 * text, the 200-unit Grade laid over a page, and how SessaoImpressao ends its destination.
 * Expected pixel values rest on the memory destination's fixed character widths, so they do not
 * depend on installed fonts; only the Liberation Sans test does.
 */
#include "Canvas.h"
#include "DestinoMemoria.h"
#include "Erros.h"
#include "Grade.h"
#include "Impressora.h"
#include "ReproducaoImpressao.h"
#include "SessaoImpressao.h"

#include <QFontInfo>
#include <QGuiApplication>
#include <QTest>
#include <stdexcept>

namespace {
// A destination whose jobs cannot start, as a printer that is not there.
class DestinoRecusa : public DestinoMemoria {
public:
    // Throwing from the start of the job is what lets a test check the state Impressora is left in
    // when a job never opens.
    void iniciaTrabalho(const QString&, Orientacao) override {
        throw ErroRegra(QStringLiteral("A impressora \"Fila\" não está disponível."));
    }
};

// Counts, outside itself, the jobs thrown away and the command's conclusions.
class DestinoContado : public DestinoMemoria {
public:
    // The session takes ownership of its destination through a unique_ptr, so the counts live in
    // the test and can still be read once the session has destroyed it. A Contagem must therefore
    // outlive the destination that refers to it.
    struct Contagem {
        int entregues = 0;
        int descartados = 0;
        int conclusoes = 0;
    };
    explicit DestinoContado(Contagem& contagem) : m_contagem(contagem) {}
    void entregaTrabalho(const TrabalhoImpressao&) override { ++m_contagem.entregues; }
    void descartaTrabalho() override { ++m_contagem.descartados; }
    void conclui() override { ++m_contagem.conclusoes; }

private:
    Contagem& m_contagem;
};
} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one with the same name before the suffix. The class has no fields, so the tests share no state
// and can be reordered.
class TestImpressora : public QObject {
    Q_OBJECT

private slots:
    void trabalhosRetratoEPaisagem();
    void tamanhoDoTextoNaFonteCorrente_data();
    void tamanhoDoTextoNaFonteCorrente();
    void canvasRecomecaEmCadaTrabalho();
    void trabalhoAbortadoOuAbertoNaoChega();
    void trabalhoQueNaoComecaNaoContaComoImpresso();
    void tituloEOrientacaoSoAntesDoInicio();
    void gradeDeLarguraQueNaoEMultiploDe200_data();
    void gradeDeLarguraQueNaoEMultiploDe200();
    void textoAlinhadoADireita();
    void textoNaLargura_data();
    void textoNaLargura();
    void arialEhLiberationSans();
    void sessaoDescartaTrabalhoAbertoEConclui();
};

void TestImpressora::trabalhosRetratoEPaisagem() {
    DestinoMemoria memoria;
    Impressora imp(memoria);

    imp.defineTitulo(QStringLiteral("KOVA - DIA - Espelho"));
    imp.defineOrientacao(Orientacao::Retrato);
    imp.iniciaDocumento();
    QCOMPARE(imp.numeroPagina(), 1);
    QCOMPARE(imp.larguraPagina(), 2000);
    QCOMPARE(imp.alturaPagina(), 2800);
    Canvas& c = imp.canvas();
    c.escreveTexto(100, 50, QStringLiteral("Governo"));
    c.defineTamanhoFonte(7.5);
    c.defineNegrito(true);
    c.escreveTexto(10, 20, QStringLiteral("Total"));
    c.defineNegrito(false);
    c.defineCaneta(EstiloCaneta::Pontilhada);
    c.movePara(20, 300);
    c.linhaPara(900, 300);
    c.linhaPara(900, 400);
    c.defineCaneta(EstiloCaneta::Solida);
    c.retangulo(0, 150, 2000, 300);
    // The reference c taken on the first page stays in use after the page change, so one Canvas
    // has to serve the whole job.
    imp.novaPagina();
    QCOMPARE(imp.numeroPagina(), 2);
    c.escreveTexto(5, 6, QStringLiteral("Página 2"));
    imp.encerraDocumento();
    QVERIFY(!imp.imprimindo());

    imp.defineTitulo(QStringLiteral("KOVA - Mapa"));
    imp.defineOrientacao(Orientacao::Paisagem);
    imp.iniciaDocumento();
    // Numbering restarts with each job: the previous one ended on page 2, and this one opens on 1
    // with the page sides swapped by the landscape orientation.
    QCOMPARE(imp.numeroPagina(), 1);
    QCOMPARE(imp.larguraPagina(), 2800);
    QCOMPARE(imp.alturaPagina(), 2000);
    imp.canvas().escreveTexto(1, 2, QStringLiteral("Mapa"));
    imp.encerraDocumento();

    QCOMPARE(memoria.trabalhos.size(), size_t(2));
    const TrabalhoImpressao& t1 = memoria.trabalhos[0];
    QCOMPARE(t1.titulo, QStringLiteral("KOVA - DIA - Espelho"));
    QCOMPARE(t1.orientacao, Orientacao::Retrato);
    QCOMPARE(t1.pagina, QSize(2000, 2800));
    QCOMPARE(t1.paginas.size(), size_t(2));

    const auto textos = t1.paginas[0].textos();
    QCOMPARE(textos.size(), size_t(2));
    QCOMPARE(textos[0].texto, QStringLiteral("Governo"));
    QCOMPARE(QPoint(textos[0].x, textos[0].y), QPoint(100, 50));
    QCOMPARE(textos[0].fonte, (FonteImpressao{QStringLiteral("Arial"), 10, false}));
    // A regular 10-point character is 13 pixels wide in the memory destination, so the seven
    // letters of "Governo" measure 91.
    QCOMPARE(textos[0].largura, 7 * 13);
    QCOMPARE(textos[0].altura, 20);
    QCOMPARE(QPoint(textos[1].x, textos[1].y), QPoint(10, 20));
    QCOMPARE(textos[1].fonte, (FonteImpressao{QStringLiteral("Arial"), 7.5, true}));
    QCOMPARE(textos[1].largura, 57); // floor(5 * 11.5)
    QCOMPARE(textos[1].altura, 15);

    const auto linhas = t1.paginas[0].linhas();
    QCOMPARE(linhas.size(), size_t(2));
    QCOMPARE(QLine(linhas[0].x1, linhas[0].y1, linhas[0].x2, linhas[0].y2), QLine(20, 300, 900, 300));
    // The second line starts where the first ended, since linhaPara moves the current position as
    // well as drawing.
    QCOMPARE(QLine(linhas[1].x1, linhas[1].y1, linhas[1].x2, linhas[1].y2), QLine(900, 300, 900, 400));
    // Elements keep the pen in force when they were drawn; the later switch to Solida must not
    // reach back to these lines.
    QCOMPARE(linhas[0].caneta, EstiloCaneta::Pontilhada);
    QCOMPARE(linhas[1].caneta, EstiloCaneta::Pontilhada);

    const auto retangulos = t1.paginas[0].retangulos();
    QCOMPARE(retangulos.size(), size_t(1));
    // The rectangle's last two arguments are the opposite corner, not a width and height. Building
    // both QRects from corner points compares the coordinates exactly as recorded.
    QCOMPARE(QRect(QPoint(retangulos[0].x1, retangulos[0].y1), QPoint(retangulos[0].x2, retangulos[0].y2)),
             QRect(QPoint(0, 150), QPoint(2000, 300)));
    QCOMPARE(retangulos[0].caneta, EstiloCaneta::Solida);
    // Drawing order is kept: the box covers what was drawn before it.
    QVERIFY(std::holds_alternative<RetanguloImpresso>(t1.paginas[0].elementos.back()));

    // Font and pen last across pages of a job.
    const TextoImpresso* p2 = t1.paginas[1].procuraTexto(QStringLiteral("Página 2"));
    // The search yields a null pointer when the text is absent, so this check must come before p2
    // is dereferenced.
    QVERIFY(p2);
    QCOMPARE(p2->fonte.tamanho, 7.5);

    const TrabalhoImpressao& t2 = memoria.trabalhos[1];
    QCOMPARE(t2.titulo, QStringLiteral("KOVA - Mapa"));
    QCOMPARE(t2.orientacao, Orientacao::Paisagem);
    QCOMPARE(t2.pagina, QSize(2800, 2000));
    QCOMPARE(t2.paginas.size(), size_t(1));
    QVERIFY(t2.paginas[0].procuraTexto(QStringLiteral("Mapa")));
}

void TestImpressora::tamanhoDoTextoNaFonteCorrente_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<double>("tamanho");
    QTest::addColumn<bool>("negrito");
    QTest::addColumn<int>("largura");
    QTest::addColumn<int>("altura");
    // Values follow the order of the addColumn calls and must match the column types exactly,
    // hence 10.0 and not 10 for the double.
    QTest::newRow("vazio") << QString() << 10.0 << false << 0 << 20;
    // Widths follow size + 3 per character, plus 1 in bold, with the total rounded down; heights
    // are twice the size. Here 11 characters × (7 + 3) = 110, and bold gives 11 × 11 = 121. For
    // "abc" at 8.5, 3 × 11.5 = 34.5 becomes 34.
    QTest::newRow("7 simples") << QStringLiteral("Informações") << 7.0 << false << 110 << 14;
    QTest::newRow("7 negrito") << QStringLiteral("Informações") << 7.0 << true << 121 << 14;
    QTest::newRow("8,5 simples") << QStringLiteral("abc") << 8.5 << false << 34 << 17;
    QTest::newRow("9,5 negrito") << QStringLiteral("abc") << 9.5 << true << 40 << 19;
}

void TestImpressora::tamanhoDoTextoNaFonteCorrente() {
    QFETCH(QString, texto);
    QFETCH(double, tamanho);
    QFETCH(bool, negrito);
    DestinoMemoria memoria;
    Impressora imp(memoria);
    imp.iniciaDocumento();
    // The font is set after the job starts because each start puts the canvas back to its
    // defaults.
    imp.canvas().defineTamanhoFonte(tamanho);
    imp.canvas().defineNegrito(negrito);
    QTEST(imp.canvas().larguraTexto(texto), "largura");
    QTEST(imp.canvas().alturaTexto(texto), "altura");
}

void TestImpressora::canvasRecomecaEmCadaTrabalho() {
    DestinoMemoria memoria;
    Impressora imp(memoria);
    imp.iniciaDocumento();
    imp.canvas().defineNomeFonte(QStringLiteral("Courier"));
    imp.canvas().defineTamanhoFonte(7);
    imp.canvas().defineNegrito(true);
    imp.canvas().defineCaneta(EstiloCaneta::Pontilhada);
    imp.encerraDocumento();
    imp.iniciaDocumento();
    QCOMPARE(imp.canvas().fonte(), FonteImpressao{});
    // Comparing with FonteImpressao{} alone would still pass if the defaults themselves changed,
    // so the actual name, size and weight are pinned too.
    QCOMPARE(imp.canvas().fonte().nome, QStringLiteral("Arial"));
    QCOMPARE(imp.canvas().fonte().tamanho, 10.0);
    QVERIFY(!imp.canvas().fonte().negrito);
    QCOMPARE(imp.canvas().caneta(), EstiloCaneta::Solida);
    imp.encerraDocumento();
}

void TestImpressora::trabalhoAbortadoOuAbertoNaoChega() {
    DestinoMemoria memoria;
    {
        Impressora imp(memoria);
        imp.defineTitulo(QStringLiteral("Primeiro"));
        imp.iniciaDocumento();
        imp.canvas().escreveTexto(0, 0, QStringLiteral("fica"));
        imp.encerraDocumento();

        imp.defineTitulo(QStringLiteral("Abortado"));
        imp.iniciaDocumento();
        imp.canvas().escreveTexto(0, 0, QStringLiteral("some"));
        imp.novaPagina();
        imp.abortaDocumento();
        QVERIFY(!imp.imprimindo());
        // Aborting leaves the page count readable: the job had reached page 2 when it was dropped.
        QCOMPARE(imp.numeroPagina(), 2);

        imp.defineTitulo(QStringLiteral("Aberto"));
        imp.iniciaDocumento();
        // This job is left open on purpose. The block ends here and destroys imp, while memoria,
        // declared outside, survives to show that nothing was delivered.
        imp.canvas().escreveTexto(0, 0, QStringLiteral("também some"));
    }
    // All three jobs were started, but only the one closed with encerraDocumento is in the list.
    QCOMPARE(memoria.iniciados, 3);
    QCOMPARE(memoria.trabalhos.size(), size_t(1));
    QCOMPARE(memoria.trabalhos[0].titulo, QStringLiteral("Primeiro"));
}

void TestImpressora::trabalhoQueNaoComecaNaoContaComoImpresso() {
    DestinoRecusa recusa;
    Impressora imp(recusa);
    try {
        imp.iniciaDocumento();
        QFAIL("o trabalho começou");
    } catch (const ErroRegra& e) {
        QCOMPARE(e.mensagem(), QStringLiteral("A impressora \"Fila\" não está disponível."));
    }
    QVERIFY(!imp.imprimindo());
    // After a refused start the printer behaves as if no job was ever opened, so drawing and
    // closing are both rejected as misuse with std::logic_error, not silently ignored.
    QVERIFY_THROWS_EXCEPTION(std::logic_error, imp.canvas().escreveTexto(0, 0, QStringLiteral("x")));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, imp.encerraDocumento());
    QVERIFY(recusa.trabalhos.empty());
}

void TestImpressora::tituloEOrientacaoSoAntesDoInicio() {
    DestinoMemoria memoria;
    Impressora imp(memoria);
    imp.defineTitulo(QStringLiteral("A"));
    imp.iniciaDocumento();
    QVERIFY_THROWS_EXCEPTION(std::logic_error, imp.defineTitulo(QStringLiteral("B")));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, imp.defineOrientacao(Orientacao::Paisagem));
    QVERIFY_THROWS_EXCEPTION(std::logic_error, imp.iniciaDocumento());
    imp.encerraDocumento();
    // The refused calls must leave the open job untouched: it is delivered with its first title
    // and with portrait, the orientation used when none is set.
    QCOMPARE(memoria.trabalhos.at(0).titulo, QStringLiteral("A"));
    QCOMPARE(memoria.trabalhos.at(0).orientacao, Orientacao::Retrato);
}

void TestImpressora::gradeDeLarguraQueNaoEMultiploDe200_data() {
    QTest::addColumn<QSize>("pagina");
    QTest::addColumn<int>("uh");
    QTest::addColumn<int>("uv");
    QTest::newRow("múltiplo") << QSize(2000, 2800) << 10 << 14;
    // A unit is the page side divided by 200, rounded down: 4760 / 200 gives 23 and 6814 / 200
    // gives 34. Point 200 then falls at 4600, leaving 160 pixels unused at the right instead of
    // overrunning the page.
    QTest::newRow("resto à direita") << QSize(4760, 6814) << 23 << 34;
    // A side shorter than 200 pixels gives a unit of 0, so every vertical position collapses to 0;
    // 1399 / 200 still gives 6.
    QTest::newRow("menor que uma unidade") << QSize(1399, 199) << 6 << 0;
}

void TestImpressora::gradeDeLarguraQueNaoEMultiploDe200() {
    QFETCH(QSize, pagina);
    QFETCH(int, uh);
    QFETCH(int, uv);
    DestinoMemoria memoria;
    // The page size belongs to the destination and is set before the job starts; the job uses it
    // because portrait is the default orientation.
    memoria.retrato = pagina;
    Impressora imp(memoria);
    imp.iniciaDocumento();
    const Grade g(imp);
    QCOMPARE(g.unidadeHorizontal(), uh);
    QCOMPARE(g.unidadeVertical(), uv);
    QCOMPARE(g.ponto(199, 200), QPoint(199 * uh, 200 * uv));
    QVERIFY(g.x(200) <= pagina.width());
    QVERIFY(g.y(200) <= pagina.height());
    imp.abortaDocumento();
}

void TestImpressora::textoAlinhadoADireita() {
    DestinoMemoria memoria;
    memoria.retrato = QSize(2390, 3380);
    Impressora imp(memoria);
    imp.iniciaDocumento();
    const Grade g(imp);
    Canvas& c = imp.canvas();
    c.defineTamanhoFonte(8);
    const QString versao = QStringLiteral("Versão 2023.1");
    // The text's right edge lands on the grid column: a 2390-pixel page has units of 11, so column
    // 199 is at 2189, and 13 characters of 11 pixels put the start at 2046.
    QCOMPARE(g.xDireita(c, 199, versao), 199 * 11 - 13 * 11);
    c.defineNegrito(true);
    // The last argument is a further gap in pixels, not grid units. Bold widens the characters to
    // 12, giving 880 - 156 - 1 = 723.
    QCOMPARE(g.xDireita(c, 80, versao, 1), 80 * 11 - 13 * 12 - 1);
    imp.abortaDocumento();
}

void TestImpressora::textoNaLargura_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<int>("largura");
    QTest::addColumn<QString>("cabe");
    // The memory printer's 10-point characters are 13 pixels wide.
    const QString rosto = QString::fromUcs4(U"a\U0001F600bc");
    QTest::newRow("cabe inteiro") << QStringLiteral("abcde") << 65 << QStringLiteral("abcde");
    // The mark needs 13 pixels of its own: three letters plus the mark take 52, while four plus
    // the mark would take 65 and miss the limit by one.
    QTest::newRow("um pixel a menos") << QStringLiteral("abcde") << 64 << QStringLiteral("abc…");
    // Three characters and the mark would fit exactly in 52, but the third is a space, which is
    // dropped before the mark is added.
    QTest::newRow("sem espaço antes da marca") << QStringLiteral("ab cdef") << 52 << QStringLiteral("ab…");
    QTest::newRow("só a marca") << QStringLiteral("abcde") << 13 << QStringLiteral("…");
    QTest::newRow("nem a marca") << QStringLiteral("abcde") << 12 << QString();
    QTest::newRow("vazio") << QString() << 0 << QString();
    // At 39 pixels two units and the mark would fit, yet the second unit is only half of the
    // surrogate pair, so the cut moves back to "a".
    QTest::newRow("par substituto inteiro") << rosto << 39 << QStringLiteral("a…");
}

// A text is cut by characters, never inside a character, and marked with "…".
void TestImpressora::textoNaLargura() {
    QFETCH(QString, texto);
    QFETCH(int, largura);
    QFETCH(QString, cabe);
    DestinoMemoria memoria;
    Impressora imp(memoria);
    imp.iniciaDocumento();
    const QString obtido = imp.canvas().textoNaLargura(texto, largura);
    QCOMPARE(obtido, cabe);
    // Holds for the empty result as well, whose width is 0, and so covers limits too narrow even
    // for the mark.
    QVERIFY(imp.canvas().larguraTexto(obtido) <= largura);
    imp.abortaDocumento();
}

void TestImpressora::arialEhLiberationSans() {
    // QFontInfo reports the font Qt actually matched, whereas QFont would only repeat the family
    // requested. The test therefore needs Liberation Sans to be available to Qt.
    const QFontInfo info(fonteQt(FonteImpressao{}));
    QCOMPARE(info.family(), QStringLiteral("Liberation Sans"));
    const QFontInfo negrito(fonteQt(FonteImpressao{QStringLiteral("Arial"), 8, true}));
    QCOMPARE(negrito.family(), QStringLiteral("Liberation Sans"));
    QVERIFY(negrito.bold());
}

void TestImpressora::sessaoDescartaTrabalhoAbertoEConclui() {
    DestinoContado::Contagem explicita;
    {
        SessaoImpressao sessao(std::make_unique<DestinoContado>(explicita));
        Impressora& imp = sessao.impressora();
        imp.iniciaDocumento();
        imp.encerraDocumento();
        imp.iniciaDocumento();
        // Concluding with the second job still open must discard that job, not deliver it; only
        // the first was closed.
        sessao.conclui();
        QVERIFY(!imp.imprimindo());
        QCOMPARE(explicita.entregues, 1);
        QCOMPARE(explicita.descartados, 1);
        QCOMPARE(explicita.conclusoes, 1);
    }
    // Checked again after the block because the session's destructor has now run, and it must not
    // conclude a second time.
    QCOMPARE(explicita.conclusoes, 1);

    // A failure leaves the command with a job open: the session still finishes it.
    DestinoContado::Contagem porFalha;
    try {
        SessaoImpressao sessao(std::make_unique<DestinoContado>(porFalha));
        sessao.impressora().iniciaDocumento();
        sessao.impressora().encerraDocumento();
        sessao.impressora().iniciaDocumento();
        // Unwinding destroys the session before the handler is entered, so its destructor alone
        // must discard the open job and conclude. The job closed earlier still counts as
        // delivered.
        throw ErroRegra(QStringLiteral("falha no meio"));
    } catch (const ErroRegra&) {
    }
    QCOMPARE(porFalha.entregues, 1);
    QCOMPARE(porFalha.descartados, 1);
    QCOMPARE(porFalha.conclusoes, 1);
}

QTEST_MAIN(TestImpressora)
#include "test_impressora.moc"
