// The summary of operations pages: the entry and exit line grids with their group
// descriptions and scope captions, the cells of an estimate document, the totals
// per scope and what storing an exit line recomputes.
#include "Ajuda.h"
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Formatos.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "LarguraColunas.h"
#include "Mensagens.h"
#include "MensagensRoteiro.h"
#include "ReferenciaTeste.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UDia.h"
#include "UGlobal.h"
#include "UNovoDoc.h"

#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidgetItem>
#include <QTreeWidgetItemIterator>

namespace {
// Documents are stored under this registration, and the direct UPDATEs on SITDIA2 bind it as
// CDINSCEST, so they reach the lines of the document under test.
const QString Insc = QStringLiteral("081.234.56-7");

// The groups of 1997-2002: entries 11-18, 21-28, 31-36, exits 41-48, 51-58, 61-66,
// their CFOP text beginning with the scope's digit.
QStringList linhas2002() {
    QStringList r;
    // 30 and 60 are the multiples of 30 and get six codes, the other bases eight. That makes 8 + 8
    // + 6 = 22 entries and as many exits, which is the row count totaisDeEraAntigaEDepois expects
    // in the exit grid.
    for (int base : {10, 20, 30, 40, 50, 60})
        for (int i = 1; i <= (base % 30 == 0 ? 6 : 8); ++i)
            r << QString::number(base + i);
    return r;
}

// Stores one DEFSCFOP row for each two-digit code, valid from 1997 to 2002. IDSITDIA2 carries the
// line code that ties a group to its line, and the text "Grupo antigo 41" cannot be mistaken for a
// description of the later groups.
void insereGrupos2002(QSqlDatabase db) {
    static const char digito[] = {'1', '2', '3', '5', '6', '7'};
    for (const QString& linha : linhas2002()) {
        // The code's first digit, 1 to 6, picks the scope digit from the table, which skips 4.
        // Code 41 takes index 3, the '5', and becomes "5.1"; code 36 takes index 2, the '3', and
        // becomes "3.6".
        const QChar escopo = QLatin1Char(digito[linha.left(1).toInt() - 1]);
        insereLinhaTeste(
            db, QStringLiteral("DEFSCFOP"),
            {{QStringLiteral("DTINICIAL"), QStringLiteral("1997-01-01")},
             {QStringLiteral("DTFINAL"), QStringLiteral("2002-12-31")},
             {QStringLiteral("CDCFOP_I"), linha.toInt()},
             {QStringLiteral("CDCFOP_A"), QString(escopo) + QStringLiteral(".") + linha.right(1)},
             {QStringLiteral("DSCFOP"), QStringLiteral("Grupo antigo ") + linha},
             {QStringLiteral("TPCFOP"), QStringLiteral("1")},
             {QStringLiteral("IDSITDIA2"), linha}});
    }
}

// The description a cell must show for a four-digit line: "1100" gives "1.100 Linha de teste". It
// has to match the text insereGruposCFOP2004 stores, since the grid cells are compared with it.
QString descricao2004(const QString& linha) {
    return linha.left(1) + QLatin1Char('.') + linha.mid(1) + QStringLiteral(" Linha de teste");
}

// A database with the later CFOP groups and the data for opening a document, together with the
// window it opens in. A test adds its document, calls abre and works through F_Dia. It may close
// the document, change the tables and call abre again on the same object.
struct Documento {
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    QMainWindow mw;
    Documento() {
        // Opening a document calls these hooks. Here they do nothing, since no main form stands
        // behind the test window.
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        insereGruposCFOP2004(amb.db());
        // These are the months the tests open. A test for another month needs that month added
        // here first.
        for (const char* ref : {"12/2002", "03/2006", "06/2006"})
            insereReferenciasAbertura(amb.db(), QString::fromLatin1(ref));
    }
    // Closes what a test left open, also when a failed check returned early. The body runs before
    // the members are destroyed, so the window and the database are still there; protegido is used
    // because an exception must not leave a destructor.
    ~Documento() {
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
    // Opens the document already stored for this month and returns whether it opened. The type
    // goes both into the result and as an argument, so the two agree; the tests pass 1 for an
    // estimate document and leave 0 for the normal regime.
    bool abre(const QString& ref, int tipo = 0) {
        ResultadoAbrirDocumento r;
        r.TipoDocumento = tipo;
        r.ResultadoAbertura = 1;
        r.Inscricao = Insc;
        r.Referencia = ref;
        const bool aberto = AbreDocumentoNoEditor(&mw, r, tipo);
        // The window has to be shown: column widths, focus, key presses and clicks in the tests
        // depend on visible widgets that have been laid out.
        JanelaTeste(mw).mostra();
        return aberto;
    }
};

// Shows the entry or exit page and returns its grid. The pointer is read after the navigation,
// because a page may build its grid when it is first shown.
DataGrid* mostraLinhas(bool saidas) {
    F_Dia->MostraPaginaNavegacao(saidas ? TF_Dia::pgSaidas : TF_Dia::pgEntradas);
    return saidas ? F_Dia->Grade2 : F_Dia->Grade1;
}

// Reads the line code from the dataset, not from a cell, because NRLINHA is not among the grid's
// columns.
QString codigoNaLinha(DataGrid& g, int r) {
    return g.dataset()->valueAt(r, QStringLiteral("NRLINHA")).toString();
}

// Finds a line by its code and returns -1 if the grid has none. Row numbers shift when a line is
// deleted or added, so the tests look the row up again instead of keeping it.
int linhaDoCodigo(DataGrid& g, const QString& codigo) {
    for (int r = 0; r < g.dataset()->recordCount(); ++r)
        if (codigoNaLinha(g, r) == codigo) return r;
    return -1;
}

// The model index of a field on the line with this code. An unknown code would pass -1 as the row,
// so where a line might be absent the tests check linhaDoCodigo first.
QModelIndex indice(DataGrid& g, const QString& codigo, const QString& campo) {
    return g.datasetModel()->index(linhaDoCodigo(g, codigo), g.datasetModel()->columnOf(campo));
}

// Asks the model whether the cell may be edited. This is separate from whether a key press really
// opens an editor, which celulasDaEstimativa tests as well.
bool editavel(DataGrid& g, const QString& codigo, const QString& campo) {
    return g.datasetModel()->flags(indice(g, codigo, campo)) & Qt::ItemIsEditable;
}

// Compares with the exact grey of a blocked cell. A cell without a background of its own yields an
// invalid colour, which is not equal to it, so the result is false.
bool cinza(DataGrid& g, const QString& codigo, const QString& campo) {
    return indice(g, codigo, campo).data(Qt::BackgroundRole).value<QColor>() == QColor(128, 128, 128);
}

// Shows a page that is not the totals, then the totals, so their handler runs.
void mostraTotais() {
    // Asking for the page already on display might not run the handler again, so the test moves
    // away first. That way the totals are worked out afresh after each change.
    F_Dia->MostraPaginaNavegacao(TF_Dia::pgQuadroA);
    F_Dia->MostraPaginaNavegacao(TF_Dia::pgTotais);
}

// The texts of one row: the caption and the five amounts. Row 0 holds the column titles as
// ordinary cells. item() returns null for a cell that was never filled, so all six must have been.
QStringList linhaTotais(QTableWidget* t, int r) {
    QStringList s;
    for (int c = 0; c < 6; ++c)
        s << t->item(r, c)->text();
    return s;
}

// Writes amounts straight into the stored line, past the datasets and their recalculations. An
// UPDATE changes nothing if the line does not exist, so the callers first open and close the
// document, then reopen it to read the new amounts. Without the last argument VLOUTROS becomes
// NULL, which the totals show as 0,00.
void defineValores(QSqlDatabase db, const QString& ref, const QString& linha, double contabil, double base,
                   QVariant outros = QVariant()) {
    executa(db,
            QStringLiteral("UPDATE SITDIA2 SET VLCONTABIL = ?, VLBASE = ?, VLOUTROS = ? "
                           "WHERE CDINSCEST = ? AND DTREF = ? AND NRLINHA = ?"),
            {contabil, base, outros, Insc, ref, linha});
}

// A tree node counts as live when its stored colour is the normal window text; with any other
// colour it counts as greyed.
bool vivo(QTreeWidgetItem* no) {
    return F_Dia->DadosDe(no)->Cor == CorNo::TextoJanela;
}

// The whole message is compared, so the wording must match to the letter. The compiler joins the
// pieces, and the space at the end of each is part of the text.
const QString TextoAviso = QStringLiteral(
    "A alteração no valor das saídas reduziu o limite para os créditos informados no campo 13, o "
    "valor anteriormente contido neste campo foi alterado para adequar-se ao novo limite.");
} // namespace

class TestLinhasResumo : public QObject {
    Q_OBJECT

private slots:
    // Every line stands beside its own group's description, the scopes under their
    // captions; a Regime Normal document types into every amount.
    void descricoesEEscopos_data() {
        QTest::addColumn<bool>("saidas");
        QTest::addColumn<QStringList>("legendas");
        // The two spaces before "Estado" in the first caption belong to the expected text; the
        // comparison is exact.
        QTest::newRow("entradas") << false
                                  << QStringList{QStringLiteral("Entradas do  Estado"),
                                                 QStringLiteral("Entradas de Fora do Estado"),
                                                 QStringLiteral("Entradas do Exterior")};
        QTest::newRow("saídas") << true
                                << QStringList{QStringLiteral("Saídas para o  Estado"),
                                               QStringLiteral("Saídas para Fora do Estado"),
                                               QStringLiteral("Saídas para o Exterior")};
    }
    void descricoesEEscopos() {
        QFETCH(bool, saidas);
        QFETCH(QStringList, legendas);
        Documento d;
        d.amb.adicionaDocumento(Insc, QStringLiteral("06/2006"));
        QVERIFY(d.abre(QStringLiteral("06/2006")));
        DataGrid* g = mostraLinhas(saidas);
        QVERIFY(g);
        const QStringList todas = LinhasResumoOperacoes2004();
        // The list holds the 34 entry lines first and the exit lines after them, so both halves
        // come from the same source in the order the grid must show.
        const QStringList esperadas = saidas ? todas.mid(34) : todas.mid(0, 34);
        QCOMPARE(g->dataset()->recordCount(), esperadas.size());
        QCOMPARE(g->datasetModel()->columnOf(QStringLiteral("DSCFOP")), 0);
        QCOMPARE(g->datasetModel()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("CFOP"));
        QStringList titulos;
        // Starts at 1 because column 0 is the description, checked just above. Collecting every
        // remaining title also fails the test if a column is added or moved.
        for (int c = 1; c < g->datasetModel()->columnCount(); ++c)
            titulos << g->datasetModel()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titulos, (QStringList{QStringLiteral("Vlr. Contábil"), QStringLiteral("Base Cálculo"),
                                       QStringLiteral("Imposto"), QStringLiteral("Isentas"),
                                       QStringLiteral("Outros")}));
        QStringList captions;
        for (int r = 0; r < esperadas.size(); ++r) {
            QCOMPARE(codigoNaLinha(*g, r), esperadas[r]);
            QCOMPARE(JanelaTeste::celula(*g, r, QStringLiteral("DSCFOP")), descricao2004(esperadas[r]));
            // Rows without a caption are skipped. The others are noted with their row number, as
            // in "13 Entradas de Fora do Estado", so one comparison covers the text, the place and
            // the number of captions.
            if (!g->captionAbove(r).isEmpty())
                captions << QString::number(r) + QLatin1Char(' ') + g->captionAbove(r);
            for (const char* campo : {"VLCONTABIL", "VLBASE", "VLIMPOSTO", "VLISENTOS", "VLOUTROS"})
                QVERIFY(editavel(*g, esperadas[r], QString::fromLatin1(campo)));
            QVERIFY(!editavel(*g, esperadas[r], QStringLiteral("DSCFOP")));
        }
        // The second scope starts at row 13 and the third at row 25, for entries and exits alike.
        // For the 34 entries that means 13, 12 and 9 lines.
        QCOMPARE(captions,
                 (QStringList{QStringLiteral("0 ") + legendas[0], QStringLiteral("13 ") + legendas[1],
                              QStringLiteral("25 ") + legendas[2]}));
    }

    // At 1366 pixels every amount column is in view beside the descriptions, which
    // take the width the amounts leave; a long description is elided and whole in
    // its tooltip.
    void colunasA1366_data() {
        QTest::addColumn<bool>("saidas");
        QTest::addColumn<QString>("linha");
        QTest::newRow("entradas") << false << QStringLiteral("1100");
        QTest::newRow("saídas") << true << QStringLiteral("5100");
    }
    void colunasA1366() {
        QFETCH(bool, saidas);
        QFETCH(QString, linha);
        Documento d;
        const QString longa =
            QStringLiteral("Compra para industrialização ou produção rural, inclusive a "
                           "entrada de mercadoria em retorno de remessa para industrialização "
                           "por encomenda, e outras operações de entrada de mercadorias "
                           "cujo texto é longo");
        // Changes the group before the document is opened, so the grid loads the long text from
        // the start.
        executa(d.amb.db(), QStringLiteral("UPDATE DEFSCFOP SET DSCFOP = ? WHERE IDSITDIA2 = ?"),
                {longa, linha});
        d.amb.adicionaDocumento(Insc, QStringLiteral("06/2006"));
        // The size is set before opening, so the grid is laid out at this width when it is first
        // shown.
        d.mw.resize(1366, 840);
        QVERIFY(d.abre(QStringLiteral("06/2006")));
        DataGrid* g = mostraLinhas(saidas);
        QVERIFY(g);
        const int descricao = g->datasetModel()->columnOf(QStringLiteral("DSCFOP"));
        // The widths settle once the rows' texts are known.
        const auto largurasSomadas = [&] {
            int soma = g->columnWidth(descricao);
            for (const char* campo : {"VLCONTABIL", "VLBASE", "VLIMPOSTO", "VLISENTOS", "VLOUTROS"})
                soma += g->columnWidth(g->datasetModel()->columnOf(QString::fromLatin1(campo)));
            return soma;
        };
        for (const char* campo : {"VLCONTABIL", "VLBASE", "VLIMPOSTO", "VLISENTOS", "VLOUTROS"})
            QVERIFY(g->datasetModel()->columnOf(QString::fromLatin1(campo)) > descricao);
        // The columns must fill the viewport exactly: less would leave a gap, more would need
        // scrolling. QTRY_COMPARE keeps processing events until the sum fits or the time runs out.
        QTRY_COMPARE(largurasSomadas(), g->viewport()->width());
        QVERIFY2(g->columnWidth(descricao) >= 360, qPrintable(QString::number(g->columnWidth(descricao))));
        // A maximum of 0 means that there is nothing to scroll to sideways.
        QCOMPARE(g->horizontalScrollBar()->maximum(), 0);
        // Checks the right edge of each visible column by itself, so a failure names the column
        // that is out of view.
        for (int c = 0; c < g->datasetModel()->columnCount(); ++c)
            if (!g->isColumnHidden(c))
                QVERIFY2(g->columnViewportPosition(c) + g->columnWidth(c) <= g->viewport()->width(),
                         qPrintable(g->datasetModel()->headerData(c, Qt::Horizontal).toString()));
        const QModelIndex i = indice(*g, linha, QStringLiteral("DSCFOP"));
        QCOMPARE(i.data(Qt::ToolTipRole).toString(), longa);
        // Confirms that the text really is wider than its column; if it fitted, the tooltip check
        // above would not be about an elided description.
        QVERIFY(g->fontMetrics().horizontalAdvance(longa) > g->columnWidth(descricao));
    }

    // At the sizes the window opens, the descriptions take the width the amounts
    // leave, and two lines whose descriptions differ only in their last words read
    // apart;
    // a description that is cut is whole in its tooltip, one that fits has none.
    void descricoesDistintasAoAbrir_data() {
        // The two widths combine with entries and exits into four rows. In each, positions 0 and 1
        // of the lists are the similar pair, 2 is the short text and 3 the long one; the test
        // relies on that order.
        QTest::addColumn<int>("largura");
        QTest::addColumn<bool>("saidas");
        QTest::addColumn<QStringList>("linhas"); // two alike, a short one, a long one
        QTest::addColumn<QStringList>("descricoes");
        const QString longa =
            QStringLiteral(" ou aquisições de serviços, inclusive as que o texto desta linha "
                           "descreve com todas as suas palavras");
        const QStringList entradas{QStringLiteral("1300"), QStringLiteral("1350"), QStringLiteral("1100"),
                                   QStringLiteral("1900")};
        const QStringList descricoesEntradas{QStringLiteral("1.300 Aquisições de serviços de comunicação"),
                                             QStringLiteral("1.350 Aquisições de serviços de transporte"),
                                             QStringLiteral("1.100 Compras"),
                                             QStringLiteral("1.900 Outras entradas") + longa};
        const QStringList saidas{QStringLiteral("5300"), QStringLiteral("5350"), QStringLiteral("5100"),
                                 QStringLiteral("5900")};
        const QStringList descricoesSaidas{QStringLiteral("5.300 Prestações de serviços de comunicação"),
                                           QStringLiteral("5.350 Prestações de serviços de transporte"),
                                           QStringLiteral("5.100 Vendas"),
                                           QStringLiteral("5.900 Outras saídas") + longa};
        // addRow formats the row's name like printf, so a failure shows the width, as in "entradas
        // a 900".
        for (int largura : {900, 948}) {
            QTest::addRow("entradas a %d", largura) << largura << false << entradas << descricoesEntradas;
            QTest::addRow("saídas a %d", largura) << largura << true << saidas << descricoesSaidas;
        }
    }
    void descricoesDistintasAoAbrir() {
        QFETCH(int, largura);
        QFETCH(bool, saidas);
        QFETCH(QStringList, linhas);
        QFETCH(QStringList, descricoes);
        Documento d;
        // The lists run in parallel: the description at k belongs to the line code at k. They are
        // written before opening so that the grid loads them.
        for (int k = 0; k < linhas.size(); ++k)
            executa(d.amb.db(), QStringLiteral("UPDATE DEFSCFOP SET DSCFOP = ? WHERE IDSITDIA2 = ?"),
                    {descricoes[k], linhas[k]});
        const QString ref = QStringLiteral("06/2006");
        d.amb.adicionaDocumento(Insc, ref);
        d.mw.resize(largura, 640);
        QVERIFY(d.abre(ref));
        // The largest amount on the short line: its column keeps room for it.
        executa(d.amb.db(),
                QStringLiteral("UPDATE SITDIA2 SET VLCONTABIL = ? WHERE CDINSCEST = ? AND DTREF = ?"),
                {9999999999.99, Insc, ref});
        DataGrid* g = mostraLinhas(saidas);
        QVERIFY(g);
        // The amount was written straight to the table while the document was open, so the dataset
        // has to read its rows again before the grid can show it.
        g->dataset()->refresh();
        const int descricao = g->datasetModel()->columnOf(QStringLiteral("DSCFOP"));
        const QStringList campos{QStringLiteral("VLCONTABIL"), QStringLiteral("VLBASE"),
                                 QStringLiteral("VLIMPOSTO"), QStringLiteral("VLISENTOS"),
                                 QStringLiteral("VLOUTROS")};
        const auto largurasSomadas = [&] {
            int soma = g->columnWidth(descricao);
            for (const QString& campo : campos)
                soma += g->columnWidth(g->datasetModel()->columnOf(campo));
            return soma;
        };
        QTRY_COMPARE(largurasSomadas(), g->viewport()->width());
        QCOMPARE(g->horizontalScrollBar()->maximum(), 0);
        // The amounts keep their titles and the amount shown whole.
        const QFontMetrics fm = g->fontMetrics();
        // The space around a cell's text: the style's frame margin plus one pixel on each side,
        // and one more for the grid line. With a frame margin of 2 that is 2 * (2 + 1) + 1 = 7
        // pixels.
        const int margens = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1) + 1;
        const QString valor =
            JanelaTeste::celula(*g, linhaDoCodigo(*g, linhas[2]), QStringLiteral("VLCONTABIL"));
        // Makes sure the big amount has arrived in the grid; otherwise the width check that
        // follows would measure a short text and prove nothing.
        QCOMPARE(valor, QStringLiteral("9.999.999.999,99"));
        QVERIFY(fm.horizontalAdvance(valor) + margens <=
                g->columnWidth(g->datasetModel()->columnOf(QStringLiteral("VLCONTABIL"))));
        // Titles are measured in the header's own font, which may differ from the font of the
        // cells.
        for (const QString& campo : campos) {
            const int c = g->datasetModel()->columnOf(campo);
            const QString titulo = g->datasetModel()->headerData(c, Qt::Horizontal).toString();
            QVERIFY2(QFontMetrics(g->horizontalHeader()->font()).horizontalAdvance(titulo) <
                         g->columnWidth(c),
                     qPrintable(titulo));
        }
        // What each line shows of its description, as the cell elides it.
        QStringList mostradas;
        // Repeats the cell's own elision, with the column width less the margins. The check after
        // it skips the first six characters, the code and its space as in "1.300 ", because the
        // codes alone would always make the two lines differ.
        for (const QString& texto : descricoes)
            mostradas << fm.elidedText(texto, Qt::ElideRight, g->columnWidth(descricao) - margens);
        // The codes differ; the words after them must too, to tell what the lines are.
        QVERIFY2(mostradas[0].mid(6) != mostradas[1].mid(6),
                 qPrintable(mostradas.join(QStringLiteral(" | "))));
        // The short text has to fit and the long one has to be cut, so the loop below meets both a
        // line without a tooltip and a line with one.
        QCOMPARE(mostradas[2], descricoes[2]);
        QVERIFY(mostradas[3] != descricoes[3]);
        for (int k = 0; k < linhas.size(); ++k) {
            const bool cortada = mostradas[k] != descricoes[k];
            // A cut description is expected in full; one that fits is expected to give an empty
            // tooltip.
            QCOMPARE(indice(*g, linhas[k], QStringLiteral("DSCFOP")).data(Qt::ToolTipRole).toString(),
                     cortada ? descricoes[k] : QString());
        }
    }

    // An estimate document, as a table of cells: which are grey and which may be
    // typed into (a cell that may not opens no editor for a digit).
    void celulasDaEstimativa() {
        // One expected cell. A cell that takes no typing is expected grey in every row of the
        // table, but the two are checked separately because the model answers them through
        // different roles.
        struct Celula {
            bool saidas;
            const char* linha;
            const char* campo;
            bool podeDigitar;
            bool ehCinza;
        };
        // Filled in groups, entries first. On the entry side just the accounting value of the
        // ordinary lines can be typed, and on the listed lines such as 1250 or 3350 that is
        // blocked too.
        std::vector<Celula> tabela;
        for (const char* campo : {"VLBASE", "VLIMPOSTO", "VLISENTOS", "VLOUTROS"})
            tabela.push_back({false, "1100", campo, false, true});
        tabela.push_back({false, "1100", "VLCONTABIL", true, false});
        tabela.push_back({false, "2100", "VLCONTABIL", true, false});
        for (const char* linha : {"1250", "1300", "1350", "2250", "3350"})
            tabela.push_back({false, linha, "VLCONTABIL", false, true});
        // On the exit side "others" is open on the 5900, 6900 and 7900 lines and blocked on the
        // rest of those listed. The accounting value and the base are open on 5100 but blocked on
        // 5250 and 6350.
        for (const char* campo : {"VLIMPOSTO", "VLISENTOS"})
            tabela.push_back({true, "5900", campo, false, true});
        for (const char* linha : {"5900", "6900", "7900"})
            tabela.push_back({true, linha, "VLOUTROS", true, false});
        for (const char* linha : {"5100", "6250", "7650"})
            tabela.push_back({true, linha, "VLOUTROS", false, true});
        for (const char* campo : {"VLCONTABIL", "VLBASE"}) {
            tabela.push_back({true, "5250", campo, false, true});
            tabela.push_back({true, "6350", campo, false, true});
            tabela.push_back({true, "5100", campo, true, false});
        }
        Documento d;
        // The 1 makes it an estimate document. The same type is passed to abre, so the stored
        // document and the opening result agree.
        d.amb.adicionaDocumento(Insc, QStringLiteral("03/2006"), 1);
        QVERIFY(d.abre(QStringLiteral("03/2006"), 1));
        for (const Celula& c : tabela) {
            const QString linha = QString::fromLatin1(c.linha);
            const QString campo = QString::fromLatin1(c.campo);
            // The whole table runs inside one test function, so this name is what tells a
            // failure's cell, for example "entrada 1100 VLBASE".
            const QByteArray nome = QByteArray(c.saidas ? "saída " : "entrada ") + c.linha + ' ' + c.campo;
            DataGrid* g = mostraLinhas(c.saidas);
            QVERIFY2(linhaDoCodigo(*g, linha) >= 0, nome.constData());
            QVERIFY2(editavel(*g, linha, campo) == c.podeDigitar, nome.constData());
            QVERIFY2(cinza(*g, linha, campo) == c.ehCinza, nome.constData());
            g->setFocus();
            g->setCurrentIndex(indice(*g, linha, campo));
            // A typed digit is how a user starts editing. It goes to the viewport, and an editor
            // may open only where the table says so.
            QTest::keyClicks(g->viewport(), QStringLiteral("5"));
            QVERIFY2(g->isEditingCell() == c.podeDigitar, nome.constData());
            // While a cell is being edited the focus is in its editor, so Escape is sent there.
            // The cancel that follows drops any change left in the dataset, so each cell of the
            // table starts from an unchanged line.
            if (g->isEditingCell()) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            g->dataset()->cancel();
        }
    }

    // Insert and the down arrow on the last line add nothing; Ctrl+Delete asks
    // first, and the lines left keep their own descriptions.
    void nenhumaLinhaNovaEExclusao() {
        Documento d;
        d.amb.adicionaDocumento(Insc, QStringLiteral("06/2006"));
        QVERIFY(d.abre(QStringLiteral("06/2006")));
        DataGrid* g = mostraLinhas(false);
        Dataset* ds = g->dataset();
        const int n = ds->recordCount();
        g->setFocus();
        // The last row matters because moving down from it is where a grid could add a new line.
        // Column 1 is the first amount, a cell that can be edited.
        g->setCurrentIndex(g->datasetModel()->index(n - 1, 1));
        // The dataset may follow the grid's current cell with a delay, so the test waits for it
        // before sending keys.
        QTRY_COMPARE(ds->currentRow(), n - 1);
        // Puts the dataset back into browse mode, so that the Edit state seen after the key press
        // comes from that key.
        ds->checkBrowseMode();
        QTest::keyClick(g, Qt::Key_Down);
        // The count is unchanged and the current row is still the last. The dataset ends in Edit,
        // on the existing line, not in an insert.
        QCOMPARE(ds->recordCount(), n);
        QCOMPARE(ds->state(), Dataset::State::Edit);
        QCOMPARE(ds->currentRow(), n - 1);
        ds->checkBrowseMode();
        QTest::keyClick(g, Qt::Key_Insert);
        QCOMPARE(ds->recordCount(), n);
        QCOMPARE(ds->state(), Dataset::State::Edit);
        // A program insert is withdrawn at once too.
        ds->append();
        // Appending from code ends the same way as the Insert key: the same number of lines and
        // the current line in edit.
        QCOMPARE(ds->recordCount(), n);
        QCOMPARE(ds->state(), Dataset::State::Edit);

        // Delete the line 1250.
        const int r = linhaDoCodigo(*g, QStringLiteral("1250"));
        g->setCurrentIndex(g->datasetModel()->index(r, 1));
        // Ctrl+Delete acts on the dataset's current line, so the test waits until that is the 1250
        // line.
        QTRY_COMPARE(ds->currentRow(), r);
        // The answer has to be queued before the key press, because the question is asked and
        // answered while the key is handled. With "no" the line stays.
        d.roteiro->responde(Mensagens::Resposta::Nao);
        QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
        QCOMPARE(ds->recordCount(), n);
        QCOMPARE(d.roteiro->ultimo(), QStringLiteral("Excluir o registro?"));
        QCOMPARE(d.roteiro->exibidas().last().titulo, QStringLiteral("Confirma?"));
        d.roteiro->responde(Mensagens::Resposta::Sim);
        QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
        // After "yes" the grid has one line fewer, and the count in SITDIA2 shows that the stored
        // row is gone as well.
        QCOMPARE(ds->recordCount(), n - 1);
        QCOMPARE(
            d.amb.conta(QStringLiteral("SITDIA2"), QStringLiteral("NRLINHA = ?"), {QStringLiteral("1250")}),
            0);
        // Every line below the deleted one has moved up a row. Comparing each description with the
        // code now on its row catches a text that stayed at the old position.
        for (int i = 0; i < ds->recordCount(); ++i)
            QCOMPARE(JanelaTeste::celula(*g, i, QStringLiteral("DSCFOP")),
                     descricao2004(codigoNaLinha(*g, i)));
    }

    // The totals page shown first in a run sums the stored lines by their own scope.
    void totais() {
        Documento d;
        const QString ref = QStringLiteral("06/2006");
        d.amb.adicionaDocumento(Insc, ref);
        QVERIFY(d.abre(ref));
        // The first opening leaves the document's lines in the table. It is closed before the
        // direct updates so that no open dataset holds the old amounts.
        FechaDocumento();
        QSqlDatabase db = d.amb.db();
        // The amounts are chosen so that each scope's sum is recognisable: 1000 + 200.25 = 1200.25
        // inside the state, 300 outside it and 1234567.80 abroad.
        defineValores(db, ref, QStringLiteral("1100"), 1000, 800, 5.5);
        defineValores(db, ref, QStringLiteral("1900"), 200.25, 0);
        defineValores(db, ref, QStringLiteral("2100"), 300, 300);
        defineValores(db, ref, QStringLiteral("3900"), 1234567.8, 0);
        defineValores(db, ref, QStringLiteral("5100"), 50, 40);
        defineValores(db, ref, QStringLiteral("6900"), 70, 0, 7);
        QVERIFY(d.abre(ref));
        mostraTotais();
        QTableWidget* e = F_Dia->sg_Entradas;
        QTableWidget* s = F_Dia->sg_Saidas;
        QVERIFY(e && s);
        // Row 0 carries the titles, so the scopes are in rows 1 to 3 and the total in row 4.
        QCOMPARE(linhaTotais(e, 0), (QStringList{QStringLiteral("Entradas"), QStringLiteral("Contábil"),
                                                 QStringLiteral("Base"), QStringLiteral("Imposto"),
                                                 QStringLiteral("Isentos"), QStringLiteral("Outros")}));
        QCOMPARE(linhaTotais(e, 1), (QStringList{QStringLiteral("do Estado"), QStringLiteral("1.200,25"),
                                                 QStringLiteral("800,00"), QStringLiteral("0,00"),
                                                 QStringLiteral("0,00"), QStringLiteral("5,50")}));
        QCOMPARE(linhaTotais(e, 2),
                 (QStringList{QStringLiteral("de Fora do Estado"), QStringLiteral("300,00"),
                              QStringLiteral("300,00"), QStringLiteral("0,00"), QStringLiteral("0,00"),
                              QStringLiteral("0,00")}));
        QCOMPARE(linhaTotais(e, 3),
                 (QStringList{QStringLiteral("do Exterior"), QStringLiteral("1.234.567,80"),
                              QStringLiteral("0,00"), QStringLiteral("0,00"), QStringLiteral("0,00"),
                              QStringLiteral("0,00")}));
        // The accounting total is 1200.25 + 300 + 1234567.80 = 1236068.05, and the base is 800 +
        // 300 + 0 = 1100.
        QCOMPARE(linhaTotais(e, 4), (QStringList{QStringLiteral("Total"), QStringLiteral("1.236.068,05"),
                                                 QStringLiteral("1.100,00"), QStringLiteral("0,00"),
                                                 QStringLiteral("0,00"), QStringLiteral("5,50")}));
        QCOMPARE(linhaTotais(s, 0).first(), QStringLiteral("Saídas"));
        QStringList escopos;
        for (int r = 1; r < 5; ++r)
            escopos << s->item(r, 0)->text();
        QCOMPARE(escopos, (QStringList{QStringLiteral("para o Estado"), QStringLiteral("para fora do Estado"),
                                       QStringLiteral("para o Exterior"), QStringLiteral("Total")}));
        QCOMPARE(linhaTotais(s, 1).mid(1, 2),
                 (QStringList{QStringLiteral("50,00"), QStringLiteral("40,00")}));
        QCOMPARE(linhaTotais(s, 2).at(5), QStringLiteral("7,00"));
        QCOMPARE(linhaTotais(s, 4).mid(1),
                 (QStringList{QStringLiteral("120,00"), QStringLiteral("40,00"), QStringLiteral("0,00"),
                              QStringLiteral("0,00"), QStringLiteral("7,00")}));

        // Right after a line is deleted, every other line stays in its own scope.
        Dataset* entradas = F_Dia->T_Dia2;
        QVERIFY(entradas->locate(QStringLiteral("NRLINHA"), {QStringLiteral("1150")}));
        entradas->remove();
        mostraTotais();
        QCOMPARE(linhaTotais(e, 2).at(1), QStringLiteral("300,00"));
        QCOMPARE(linhaTotais(e, 3).at(1), QStringLiteral("1.234.567,80"));
        QVERIFY(entradas->locate(QStringLiteral("NRLINHA"), {QStringLiteral("1100")}));
        entradas->remove();
        mostraTotais();
        QCOMPARE(linhaTotais(e, 1).at(1), QStringLiteral("200,25"));
        QCOMPARE(linhaTotais(e, 2).at(1), QStringLiteral("300,00"));
        QCOMPARE(linhaTotais(e, 4).at(1), QStringLiteral("1.235.068,05"));
    }

    // The entry and exit totals stand one above the other with their column edges
    // on the same vertical lines, whatever texts each table holds ("para fora do
    // Estado" is wider than "de Fora do Estado"). The page is reached by a click on
    // its tree node.
    void colunasDosTotaisAlinhadas() {
        Documento d;
        const QString ref = QStringLiteral("06/2006");
        d.amb.adicionaDocumento(Insc, ref);
        d.mw.resize(1366, 840);
        QVERIFY(d.abre(ref));
        QTreeWidget* arvore = F_Dia->tv_opcoes;
        QTreeWidgetItem* quadroF = nullptr;
        // Walks the whole tree, nested nodes included, and stops at the first node with this text.
        for (QTreeWidgetItemIterator it(arvore); *it && !quadroF; ++it)
            if ((*it)->text(0) == QLatin1String("Quadro F")) quadroF = *it;
        QVERIFY(quadroF);
        // The click below uses the node's rectangle in the viewport, so the node must first be
        // scrolled into view.
        arvore->scrollToItem(quadroF);
        QTest::mouseClick(arvore->viewport(), Qt::LeftButton, {}, arvore->visualItemRect(quadroF).center());
        QCOMPARE(F_Dia->pc->currentWidget(), F_Dia->tabTotais);
        QTableWidget* e = F_Dia->sg_Entradas;
        QTableWidget* s = F_Dia->sg_Saidas;
        QVERIFY(e && s);
        // Positions can be compared once both tables are on screen and laid out.
        QTRY_VERIFY(e->isVisible() && s->isVisible());
        // Lists the left edge of every column, the end of the last column and the right edge of
        // the table. The points are mapped to F_Dia because each table counts from its own corner;
        // in the common window equal numbers mean the same vertical line.
        auto bordas = [&](QTableWidget* t) {
            QList<int> r;
            for (int c = 0; c < t->columnCount(); ++c)
                r << t->viewport()->mapTo(F_Dia, QPoint(t->columnViewportPosition(c), 0)).x();
            r << t->viewport()->mapTo(F_Dia, QPoint(t->horizontalHeader()->length(), 0)).x();
            r << t->mapTo(F_Dia, QPoint(t->width(), 0)).x();
            return r;
        };
        QCOMPARE(bordas(s), bordas(e));
        // Every text still fits its cell.
        QFont negrito = e->font();
        // Texts are measured in bold, so the check also holds for cells drawn in bold.
        negrito.setBold(true);
        for (QTableWidget* t : {e, s})
            for (int r = 0; r < t->rowCount(); ++r)
                for (int c = 0; c < t->columnCount(); ++c)
                    QVERIFY2(QFontMetrics(negrito).horizontalAdvance(t->item(r, c)->text()) <
                                 t->columnWidth(c),
                             qPrintable(t->item(r, c)->text()));
    }

    // A document of the two-digit era, then one of the CFOP era: each by its own groups.
    void totaisDeEraAntigaEDepois() {
        Documento d;
        // Adds the two-digit groups beside the later ones that the fixture has already stored.
        // Each document then has to pick the groups valid in its own month.
        insereGrupos2002(d.amb.db());
        const QString antiga = QStringLiteral("12/2002");
        d.amb.adicionaDocumento(Insc, antiga);
        QVERIFY(d.abre(antiga));
        FechaDocumento();
        // The codes lie at the edges of their scopes: 18 ends the first and 21 starts the second,
        // 36 ends the entries and 41 starts the exits, and 66 is the last of all. An amount
        // counted one line off would land in the wrong total.
        defineValores(d.amb.db(), antiga, QStringLiteral("18"), 10, 0);
        defineValores(d.amb.db(), antiga, QStringLiteral("21"), 20, 0);
        defineValores(d.amb.db(), antiga, QStringLiteral("36"), 30, 0);
        defineValores(d.amb.db(), antiga, QStringLiteral("41"), 40, 0);
        defineValores(d.amb.db(), antiga, QStringLiteral("66"), 60, 0);
        QVERIFY(d.abre(antiga));
        DataGrid* g = mostraLinhas(true);
        // The exits 41 to 48, 51 to 58 and 61 to 66 make 22 lines.
        QCOMPARE(g->dataset()->recordCount(), 22);
        QCOMPARE(JanelaTeste::celula(*g, 0, QStringLiteral("DSCFOP")), QStringLiteral("Grupo antigo 41"));
        QCOMPARE(g->captionAbove(8), QStringLiteral("Saídas para Fora do Estado"));
        mostraTotais();
        // Takes the accounting column for the three scopes and the total, leaving out the title
        // row.
        auto coluna = [](QTableWidget* t) {
            QStringList r;
            for (int i = 1; i < 5; ++i)
                r << t->item(i, 1)->text();
            return r;
        };
        // Each scope shows its one amount, and the totals are 10 + 20 + 30 = 60 for the entries
        // and 40 + 0 + 60 = 100 for the exits.
        QCOMPARE(coluna(F_Dia->sg_Entradas), (QStringList{QStringLiteral("10,00"), QStringLiteral("20,00"),
                                                          QStringLiteral("30,00"), QStringLiteral("60,00")}));
        QCOMPARE(coluna(F_Dia->sg_Saidas), (QStringList{QStringLiteral("40,00"), QStringLiteral("0,00"),
                                                        QStringLiteral("60,00"), QStringLiteral("100,00")}));
        // The old document is closed before the next opens in the same process, so anything kept
        // from its two-digit groups would show up in the totals below.
        FechaDocumento();

        const QString nova = QStringLiteral("06/2006");
        d.amb.adicionaDocumento(Insc, nova);
        QVERIFY(d.abre(nova));
        FechaDocumento();
        // Lines are now found by four-digit codes: 1900 counts inside the state, 2100 outside it
        // and 7900 abroad, giving 1 + 2 = 3 for the entries and 4 for the exits.
        defineValores(d.amb.db(), nova, QStringLiteral("1900"), 1, 0);
        defineValores(d.amb.db(), nova, QStringLiteral("2100"), 2, 0);
        defineValores(d.amb.db(), nova, QStringLiteral("7900"), 4, 0);
        QVERIFY(d.abre(nova));
        mostraTotais();
        QCOMPARE(coluna(F_Dia->sg_Entradas), (QStringList{QStringLiteral("1,00"), QStringLiteral("2,00"),
                                                          QStringLiteral("0,00"), QStringLiteral("3,00")}));
        QCOMPARE(coluna(F_Dia->sg_Saidas), (QStringList{QStringLiteral("0,00"), QStringLiteral("0,00"),
                                                        QStringLiteral("4,00"), QStringLiteral("4,00")}));
    }

    // F1 gives the line's own CFOP group as the help topic; a line of no group keeps it.
    void ajudaDaLinha() {
        Documento d;
        const QString ref = QStringLiteral("06/2006");
        d.amb.adicionaDocumento(Insc, ref);
        QVERIFY(d.abre(ref));
        DataGrid* g = mostraLinhas(false);
        // The topic the grid has before any key press; F1 on a line with a group replaces it.
        QCOMPARE(g->helpTopic(), 10012);
        g->setFocus();
        g->setCurrentIndex(indice(*g, QStringLiteral("1350"), QStringLiteral("VLBASE")));
        // F1 takes the topic from the dataset's current line, so the test waits until the dataset
        // has reached 1350.
        QTRY_COMPARE(g->dataset()->field(QStringLiteral("NRLINHA")).asString(), QStringLiteral("1350"));
        QTest::keyClick(g, Qt::Key_F1);
        // The line's code itself becomes the topic, both on the grid and in the help that was
        // opened.
        QCOMPARE(g->helpTopic(), 1350);
        QCOMPARE(Ajuda::topico(), 1350);

        // A line whose code no group supplies: no description, the topic stays.
        g->dataset()->checkBrowseMode();
        // Added straight to the table while the document is open, so the refresh after it is what
        // brings the line into the grid.
        d.amb.adicionaLinha(Insc, ref, QStringLiteral("1120"), 3);
        g->dataset()->refresh();
        const int r = linhaDoCodigo(*g, QStringLiteral("1120"));
        QVERIFY(r >= 0);
        QCOMPARE(JanelaTeste::celula(*g, r, QStringLiteral("DSCFOP")), QString());
        g->setCurrentIndex(g->datasetModel()->index(r, 1));
        QTRY_COMPARE(g->dataset()->currentRow(), r);
        QTest::keyClick(g, Qt::Key_F1);
        // The topic is still 1350 from the earlier key press, which shows that a line without a
        // group does not overwrite it.
        QCOMPARE(g->helpTopic(), 1350);
        // It still counts in the scope its code belongs to.
        mostraTotais();
        QCOMPARE(F_Dia->sg_Entradas->item(1, 1)->text(), QStringLiteral("3,00"));
    }

    // A line amount typed as the grid shows it is read; text that is no number is
    // refused and the cell keeps its value.
    void valorComoMostradoNaGrade_data() {
        // An empty message means that the text is accepted and valor is the number read. For a
        // refused text valor is 7, the amount stored before typing.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QString>("mensagem");
        QTest::addColumn<double>("valor");
        QTest::newRow("com milhares") << QStringLiteral("4.000,00") << QString() << 4000.0;
        QTest::newRow("dez inteiros") << QStringLiteral("9.999.999.999,99") << QString() << 9999999999.99;
        QTest::newRow("nao e numero")
            << QStringLiteral("4.000,0x") << QStringLiteral("'4.000,0x' não é um valor válido.") << 7.0;
        // A point typed as a decimal point after a leading zero is no thousands
        // separator: the cell is refused, never a thousand times the amount.
        QTest::newRow("zero ponto quinhentos")
            << QStringLiteral("0.500") << QStringLiteral("'0.500' não é um valor válido.") << 7.0;
        QTest::newRow("zero ponto zero zero cinco")
            << QStringLiteral("0.005") << QStringLiteral("'0.005' não é um valor válido.") << 7.0;
        QTest::newRow("dois zeros ponto")
            << QStringLiteral("00.250") << QStringLiteral("'00.250' não é um valor válido.") << 7.0;
        // Three digits after a point that follows a number without a leading zero are thousands,
        // so "1.500" is 1500, while "0.500" above is refused.
        QTest::newRow("um milhar") << QStringLiteral("1.500") << QString() << 1500.0;
        QTest::newRow("milhoes") << QStringLiteral("1.234.567,89") << QString() << 1234567.89;
    }
    void valorComoMostradoNaGrade() {
        QFETCH(QString, texto);
        QFETCH(QString, mensagem);
        QFETCH(double, valor);
        Documento d;
        const QString ref = QStringLiteral("06/2006");
        d.amb.adicionaDocumento(Insc, ref);
        // Gives the cell a known amount before the document opens. A refused text has to leave
        // exactly this 7 in place.
        d.amb.adicionaLinha(Insc, ref, QStringLiteral("5100"), 7.0);
        QVERIFY(d.abre(ref));
        DataGrid* g = mostraLinhas(true);
        const int r = linhaDoCodigo(*g, QStringLiteral("5100"));
        QVERIFY(JanelaTeste::digitaCelula(*g, r, QStringLiteral("VLCONTABIL"), texto));
        // Moving to another row makes the grid store the line, and that is when the text is
        // accepted or refused.
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(d.roteiro->textos(), mensagem.isEmpty() ? QStringList() : QStringList{mensagem});
        // A refused text leaves the line in edit. Cancelling brings the old amount back into the
        // cell and lets the document close later without the same refusal.
        if (!mensagem.isEmpty()) F_Dia->T_Dia3->cancel();
        // The value is checked in the table and then in the cell, formatted with the grid's own
        // mask, so the stored and the shown amount have to agree.
        QCOMPARE(
            valorUnico(QStringLiteral("SELECT VLCONTABIL FROM SITDIA2 WHERE NRLINHA = '5100'")).toDouble(),
            valor);
        QCOMPARE(JanelaTeste::celula(*g, r, QStringLiteral("VLCONTABIL")),
                 Formatos::mascara(valor, Formatos::MascaraValor));
    }

    // Storing an exit base typed in the grid works out campo 05 of an estimate
    // document again, and 17 from it; falling under campo 13 brings 13 down.
    void saidaDigitadaRecalculaEstimativa() {
        Documento d;
        const QString ref = QStringLiteral("03/2006");
        // A single band that starts at 0 with a rate of 0.05, so the expected amounts below are 5
        // percent of the exit bases.
        insereLinhaTeste(d.amb.db(), QStringLiteral("ESTIMMEE"),
                         {{QStringLiteral("ID"), 1},
                          {QStringLiteral("codatv"), 0},
                          {QStringLiteral("dtinicial"), QStringLiteral("2004-01-01")},
                          {QStringLiteral("vlinicial"), 0},
                          {QStringLiteral("perc"), 1},
                          {QStringLiteral("valor"), 0.05}});
        // The document starts with 100 in VLOUTROS10, the credit that campo 13 shows and that the
        // new limit may cut.
        d.amb.adicionaDocumento(Insc, ref, 1, 0, {{QStringLiteral("VLOUTROS10"), 100.0}});
        QVERIFY(d.abre(ref, 1));
        DataGrid* g = mostraLinhas(true);
        // Reads the open header dataset, so a recalculated value is seen before the header has
        // been stored.
        auto valor = [](const char* nome) { return F_Dia->T_DIA->field(QString::fromLatin1(nome)).value(); };
        auto digitaBase = [&](const QString& texto) {
            const int r = linhaDoCodigo(*g, QStringLiteral("5100"));
            QVERIFY(JanelaTeste::digitaCelula(*g, r, QStringLiteral("VLBASE"), texto));
            QTest::keyClick(g, Qt::Key_Down);
        };
        digitaBase(QStringLiteral("10000"));
        QCOMPARE(F_Dia->T_Dia3->state(), Dataset::State::Browse);
        // 5 percent of 10000 is 500, and less the credit of 100 this leaves 400. The credit is
        // below the new limit, so no warning appears.
        QCOMPARE(valor("VLOUTROS04"), QVariant(500.0));
        QCOMPARE(valor("VLICMSREC"), QVariant(400.0));
        QVERIFY(d.roteiro->exibidas().isEmpty());

        digitaBase(QStringLiteral("1000"));
        // 5 percent of 1000 is 50, less than the credit of 100. The credit is cut to 50 with one
        // warning, and 50 - 50 leaves nothing to pay.
        QCOMPARE(d.roteiro->textos(), QStringList{TextoAviso});
        QCOMPARE(d.roteiro->exibidas().first().titulo, QStringLiteral("Aviso!"));
        QCOMPARE(valor("VLOUTROS04"), QVariant(50.0));
        QCOMPARE(valor("VLOUTROS10"), QVariant(50.0));
        QCOMPARE(valor("VLICMSREC"), QVariant(0.0));

        // Typed and the document closed at once: the line and the header are stored.
        const int r = linhaDoCodigo(*g, QStringLiteral("6100"));
        QVERIFY(JanelaTeste::digitaCelula(*g, r, QStringLiteral("VLBASE"), QStringLiteral("3000")));
        FechaDocumento();
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLOUTROS04 FROM SITDIA")).toDouble(), 200.0);
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLICMSREC FROM SITDIA")).toDouble(), 150.0);
        QCOMPARE(valorUnico(QStringLiteral("SELECT VLBASE FROM SITDIA2 WHERE NRLINHA = '6100'")).toDouble(),
                 3000.0);
    }

    // Clearing the last transport exit in the grid greys its node and deletes its
    // rows; the energy node is not this taxpayer's rule.
    void saidaDigitadaAtualizaNos() {
        Documento d;
        const QString ref = QStringLiteral("06/2006");
        // This global is set before the document opens, so the tree and the line rules see it from
        // the start.
        AtividadePrincipal = QStringLiteral("C");
        d.amb.adicionaDocumento(Insc, ref);
        // One amount on a transport line and one on an energy line, with one detail row in each of
        // the two tables below that may be deleted.
        d.amb.adicionaLinha(Insc, ref, QStringLiteral("5350"), 10.0);
        d.amb.adicionaLinha(Insc, ref, QStringLiteral("6250"), 5.0);
        for (const char* t : {"DETTRANSP", "DETENERGIA"})
            d.amb.insere(QString::fromLatin1(t), {{QStringLiteral("NRINSCEST"), Insc},
                                                  {QStringLiteral("DTREF"), ref},
                                                  {QStringLiteral("CDMUNICIP"), QStringLiteral("56000")}});
        QVERIFY(d.abre(ref));
        QVERIFY(vivo(F_Dia->NoTransportes));
        // The energy node's state is noted, not prescribed; the test requires just that clearing
        // the energy line leaves it as it was.
        const bool energia = vivo(F_Dia->NoEnergia);
        DataGrid* g = mostraLinhas(true);
        // Clears the energy line first and the transport line second. Going to the other line
        // leaves the first, and the Down key below leaves the second, so both are stored.
        QVERIFY(JanelaTeste::digitaCelula(*g, linhaDoCodigo(*g, QStringLiteral("6250")),
                                          QStringLiteral("VLCONTABIL"), QString()));
        QVERIFY(JanelaTeste::digitaCelula(*g, linhaDoCodigo(*g, QStringLiteral("5350")),
                                          QStringLiteral("VLCONTABIL"), QString()));
        QTest::keyClick(g, Qt::Key_Down);
        QCOMPARE(F_Dia->T_Dia3->state(), Dataset::State::Browse);
        // With the 5350 amount gone no transport exit is left, so the node turns grey and its
        // detail row is deleted.
        QVERIFY(!vivo(F_Dia->NoTransportes));
        QCOMPARE(d.amb.conta(QStringLiteral("DETTRANSP")), 0);
        QCOMPARE(vivo(F_Dia->NoEnergia), energia);
        // The energy line was cleared as well, yet its detail row remains, and neither change put
        // a question or a message on screen.
        QCOMPARE(d.amb.conta(QStringLiteral("DETENERGIA")), 1);
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }
};

QTEST_MAIN(TestLinhasResumo)
#include "test_linhas_resumo.moc"
