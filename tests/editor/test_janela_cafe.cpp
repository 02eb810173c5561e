// The raw-coffee page of the document window: the declaration prepared on first
// showing, the summary and final stock, the code picker and the certificates window.
#include "Ajuda.h"
#include "AmbienteTeste.h"
#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "DialogoRealTeste.h"
#include "GanchoModalTeste.h"
#include "GuardasTeste.h"
#include "JanelaTeste.h"
#include "Mensagens.h"
#include "MensagensRoteiro.h"
#include "RecordNavigator.h"
#include "ReferenciaTeste.h"
#include "Relogio.h"
#include "UCertific.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UData.h"
#include "UDia.h"
#include "UNovoDoc.h"
#include "UPesquisa.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>

#include <algorithm>
#include <functional>

namespace {
const QString Insc = QStringLiteral("081.234.56-7");
// The ending shared by the rule messages. It begins with a space because the tests append it
// straight to the sentence before it, and since whole texts are compared, the spaces count.
const QString Corrija = QStringLiteral(" Efetue a correção ou tecle <Esc> para cancelar a linha");

// One coffee document with its lookup tables, scripted messages and main window. Tests first store
// what they need with declaracao, linha and certificado and then call abre, which loads it. A row
// stored after that is seen by the open dataset only once it is refreshed, as resumoESaldo does.
struct Documento {
    AmbienteTeste amb;
    RoteiroInstalado roteiro;
    GanchosDocumentoGuardados guardados;
    QMainWindow mw;
    // Stores the lookup rows that the page and its pickers read. CODIGOS, MOVIMENT and LIGAS get
    // codes without descriptions here; the test that measures descriptions adds them with UPDATE.
    Documento() {
        // Both hooks become functions that do nothing, so a call to them during opening reaches
        // nothing beyond this test.
        guardados->mostraReferencia = [](const QString&, const QString&) {};
        guardados->habilitaItensDocumento = [] {};
        insereGruposCFOP2004(amb.db());
        // One group of each older era, so documents of those references open.
        for (const auto& [ini, fim, linha] :
             {std::tuple{"1997-01-01", "2002-12-31", "11"}, std::tuple{"2003-01-01", "2003-12-31", "13"}})
            amb.insere(QStringLiteral("DEFSCFOP"),
                       {{QStringLiteral("DTINICIAL"), QString::fromLatin1(ini)},
                        {QStringLiteral("DTFINAL"), QString::fromLatin1(fim)},
                        {QStringLiteral("CDCFOP_I"), QString::fromLatin1(linha)},
                        {QStringLiteral("CDCFOP_A"), QStringLiteral("1.1")},
                        {QStringLiteral("DSCFOP"), QStringLiteral("Grupo")},
                        {QStringLiteral("TPCFOP"), QStringLiteral("1")},
                        {QStringLiteral("IDSITDIA2"), QString::fromLatin1(linha)}});
        // Codes are stored with two digits: 1 becomes "01" and 12 stays "12". Lines and searches
        // must use the same form.
        for (int c = 1; c <= 12; ++c)
            amb.insere(QStringLiteral("CODIGOS"), {{QStringLiteral("CDCONTROLE"),
                                                    QStringLiteral("%1").arg(c, 2, 10, QLatin1Char('0'))}});
        for (const char* m : {"E", "S", "EX"})
            amb.insere(QStringLiteral("MOVIMENT"), {{QStringLiteral("CDMOVIMENT"), QString::fromLatin1(m)}});
        // Two descriptions begin with RIO, so a search for "rio" has two candidates. The tests
        // expect RIO BANANAL, the first in alphabetical order, although the rows are not stored in
        // that order.
        const QList<QStringList> locais = {
            {QStringLiteral("VIT"), QStringLiteral("M"), QStringLiteral("VITÓRIA")},
            {QStringLiteral("RB"), QStringLiteral("M"), QStringLiteral("RIO BANANAL")},
            {QStringLiteral("RJ"), QStringLiteral("E"), QStringLiteral("RIO DE JANEIRO")},
            {QStringLiteral("SP"), QStringLiteral("E"), QStringLiteral("SÃO PAULO")},
            {QStringLiteral("AR"), QStringLiteral("M"), QStringLiteral("ARACRUZ")}};
        for (const QStringList& l : locais)
            amb.insere(QStringLiteral("LOCAIS"), {{QStringLiteral("SGLOCAL"), l[0]},
                                                  {QStringLiteral("STLOCAL"), l[1]},
                                                  {QStringLiteral("DSLOCAL"), l[2]}});
        amb.insere(QStringLiteral("LIGAS"), {{QStringLiteral("SGLIGA"), QStringLiteral("AR")}});
        // The number is stored as VSCFOP and ties a code to an era: seletorDeCfop expects 511 for
        // 12/2002, 512 for 12/2003, and 5101 with 6101 for 01/2004.
        const QList<QPair<QString, int>> cfops = {{QStringLiteral("511"), 1},
                                                  {QStringLiteral("512"), 2},
                                                  {QStringLiteral("5101"), 3},
                                                  {QStringLiteral("6101"), 3}};
        for (const auto& [cfop, versao] : cfops)
            amb.insere(QStringLiteral("CFOP"), {{QStringLiteral("CDCFOP"), cfop},
                                                {QStringLiteral("DSCFOP"), QStringLiteral("Código ") + cfop},
                                                {QStringLiteral("VSCFOP"), versao}});
    }
    // Closes the document while the window, the messages and the database are still alive, since
    // members are destroyed only after this body. Either global is enough, so an opening that
    // stopped halfway is closed as well.
    ~Documento() {
        if (F_Dia || DMDia) protegido([] { FechaDocumento(); });
    }
    // Stores the reference and the document row itself, so a test must not add them, and opens the
    // document in the presentation given by forma. It ends on the coffee page, which means that
    // the declaration has been prepared by the time it returns.
    bool abre(const QString& ref, int forma = 0) {
        insereReferenciasAbertura(amb.db(), ref);
        ResultadoAbrirDocumento r;
        r.ResultadoAbertura = 1;
        r.FormaApresentacao = forma;
        r.Inscricao = Insc;
        r.Referencia = ref;
        r.SecoesEspeciais = QStringLiteral("D");
        amb.adicionaDocumento(Insc, ref);
        const bool aberto = AbreDocumentoNoEditor(&mw, r, 0);
        JanelaTeste(mw).mostra();
        F_Dia->MostraPaginaNavegacao(TF_Dia::pgCafe);
        return aberto;
    }
    // The month is written year first, so "200801" is 01/2008. STORIGINAL is stored as "0" in each
    // case; a test that needs another presentation changes it afterwards with UPDATE.
    void declaracao(const QString& aamm, const QVariant& inicial, const QVariant& final_ = QVariant()) {
        amb.insere(QStringLiteral("DECCAFE"), {{QStringLiteral("NRINSCEST"), Insc},
                                               {QStringLiteral("AAMMREF"), aamm},
                                               {QStringLiteral("STORIGINAL"), QStringLiteral("0")},
                                               {QStringLiteral("QTGLOBINI"), inicial},
                                               {QStringLiteral("QTGLOBFIM"), final_}});
    }
    // A stored line of 01/2008.
    void linha(int seq, const QString& codigo, const QString& movimento, double sacas, const QString& local,
               const QString& nota = QStringLiteral("100"), const QVariant& icms = QVariant()) {
        // TPCAFE is built from seq, so seq 2 gives "C2" and two lines of one invoice differ there
        // as well as in NRSEQ. Unless told otherwise a line belongs to invoice 100, which is how
        // several lines come to share an invoice.
        amb.insere(QStringLiteral("MOVCAFE"),
                   {{QStringLiteral("NRINSCEST"), Insc},
                    {QStringLiteral("AAMMREF"), QStringLiteral("200801")},
                    {QStringLiteral("NRNOTA"), nota},
                    {QStringLiteral("DTNOTA"), QStringLiteral("2008-01-10")},
                    {QStringLiteral("NRINSCEST2"), QStringLiteral("81000000")},
                    {QStringLiteral("CDCONTROLE"), codigo},
                    {QStringLiteral("STMOVIMENT"), movimento},
                    {QStringLiteral("CDLOCAL"), local},
                    {QStringLiteral("SGLIGA"), QStringLiteral("AR")},
                    {QStringLiteral("TPCAFE"), QStringLiteral("C") + QString::number(seq)},
                    {QStringLiteral("QTSACAS"), sacas},
                    {QStringLiteral("CDCFOP"), QStringLiteral("5101")},
                    {QStringLiteral("VLICMSREC"), icms},
                    {QStringLiteral("NRSEQ"), double(seq)}});
    }
    // The sequence number is that of the line owning the certificate, not a count of certificates:
    // certificado(1, ...) belongs to the line stored with linha(1, ...).
    void certificado(int seq, const QString& numero, const QString& movimento, double valor) {
        amb.insere(QStringLiteral("CERTIFIC"), {{QStringLiteral("NRINSCEST"), Insc},
                                                {QStringLiteral("AAMMREF"), QStringLiteral("200801")},
                                                {QStringLiteral("NRSEQ"), double(seq)},
                                                {QStringLiteral("NRCERTIFIC"), numero},
                                                {QStringLiteral("STMOVIMENT"), movimento},
                                                {QStringLiteral("VLCERTIFIC"), valor}});
    }
};

// The live dataset behind the grid, reached through the global DMDia. The reference holds only
// while the document is open and must not be kept beyond it.
Dataset& linhas() {
    return *DMDia->t_MovCAFE;
}

// Puts the grid on the line with that sequence number, in the column of the field.
void vaiPara(int seq, const QString& campo) {
    DataGrid* g = F_Dia->dbg_Cafe;
    Dataset& m = linhas();
    int r = -1;
    // Looks the row up by NRSEQ, because its position depends on how the dataset is ordered and
    // not on when it was stored. The value -1 remains if no line has that number.
    for (int i = 0; i < m.recordCount(); ++i)
        if (m.valueAt(i, QStringLiteral("NRSEQ")).toInt() == seq) r = i;
    // A failed check returns from this helper alone; the test that called it continues with its
    // next statement.
    QVERIFY(r >= 0);
    g->setFocus();
    // Selecting a cell works like a user's move. When the column is calc_VLCertific it also leads
    // to the certificates window, which opens later from the event loop, so callers wait for it
    // with QTRY_COMPARE.
    g->setCurrentIndex(g->datasetModel()->index(r, g->datasetModel()->columnOf(campo)));
    // The grid and the dataset have separate current rows; waiting until they agree ensures that
    // whatever comes next acts on the intended line.
    QTRY_COMPARE(m.currentRow(), r);
}

// The picker as the user sees it: its heads, a code column that fits its codes, the
// description taking the rest of the list, also once the window is widened, and a
// description cut short shown whole as its tooltip (`cortada`: one is cut).
void confereSeletor(TF_Pesquisa& p, const QStringList& titulos, bool cortada) {
    p.show();
    // Column widths mean something only after the window is exposed and its pending layout events
    // have run, so both come before any measuring.
    QVERIFY(QTest::qWaitForWindowExposed(&p));
    QApplication::processEvents();
    DataGrid& g = *p.dbg_Selecao;
    DatasetModel& m = *g.datasetModel();
    QStringList lidos;
    // Hidden columns are left out, so the list compared is what the user reads from left to right.
    for (int c = 0; c < m.columnCount(); ++c)
        if (!g.isColumnHidden(c)) lidos << m.headerData(c, Qt::Horizontal).toString();
    QCOMPARE(lidos, titulos);
    int descricao = -1, codigo = -1;
    // A field whose name begins with DS is the description and any other is the code, as with
    // DSLOCAL and SGLOCAL. Going by name keeps the check independent of which of the two comes
    // first.
    for (int c = 0; c < m.columnCount(); ++c)
        (m.fieldAt(c).name().startsWith(QLatin1String("DS")) ? descricao : codigo) = c;
    QVERIFY(descricao >= 0 && codigo >= 0);
    const QFontMetrics fm = g.fontMetrics();
    auto largura = [&](int c, int linha) {
        return fm.horizontalAdvance(m.index(linha, c).data().toString());
    };
    // Starts from the head, since the code column has to fit that too even when its codes are
    // short. The column number serves here as an index into the visible heads, which holds as long
    // as no hidden column stands before it.
    int maiorCodigo = fm.horizontalAdvance(titulos[codigo]);
    for (int r = 0; r < m.rowCount(); ++r)
        maiorCodigo = std::max(maiorCodigo, largura(codigo, r));
    // Its codes whole, and not much more than the widest of them or its head.
    QVERIFY2(g.columnWidth(codigo) >= maiorCodigo && g.columnWidth(codigo) <= maiorCodigo + 24,
             qPrintable(QStringLiteral("%1 px for %2 px").arg(g.columnWidth(codigo)).arg(maiorCodigo)));
    const int larguraInicial = g.columnWidth(descricao);
    // The first round checks the window as it opened, the second after widening it by 300 pixels.
    // The description must gain exactly that much, so a column of 250 has to become 550 while the
    // code column stays as it was.
    for (const int maisLarga : {0, 300}) {
        if (maisLarga) {
            p.resize(p.width() + maisLarga, p.height());
            QTRY_COMPARE(g.columnWidth(descricao), larguraInicial + maisLarga);
        }
        // The two columns add up to the viewport exactly: less would leave an empty strip and more
        // would need scrolling.
        QCOMPARE(g.columnWidth(codigo) + g.columnWidth(descricao), g.viewport()->width());
    }
    // A window manager resizes when it gets round to it.
    p.resize(p.width() - 300, p.height());
    // Whether a text is cut has to be judged at the width the window opened with, so the test
    // waits until the description is back there.
    QTRY_COMPARE(g.columnWidth(descricao), larguraInicial);
    int linhaCortada = -1;
    // A text counts as cut when it is wider than its column less 8 pixels. The first such row is
    // enough, and the loop stops at it.
    for (int r = 0; r < m.rowCount() && linhaCortada < 0; ++r)
        if (largura(descricao, r) > g.columnWidth(descricao) - 8) linhaCortada = r;
    QCOMPARE(linhaCortada >= 0, cortada);
    // With no text cut there is no cell whose tooltip could be checked.
    if (linhaCortada < 0) return;
    const QModelIndex cel = m.index(linhaCortada, descricao);
    const QPoint ponto = g.visualRect(cel).center();
    // Sending the help event directly replaces resting the mouse on the cell, so the test depends
    // neither on the pointer's place nor on the hover delay. The event takes the point twice, in
    // the viewport's and in the screen's coordinates.
    QHelpEvent dica(QEvent::ToolTip, ponto, g.viewport()->mapToGlobal(ponto));
    QApplication::sendEvent(g.viewport(), &dica);
    QTRY_COMPARE(QToolTip::text(), cel.data().toString());
    // The tooltip text is shared by the whole application; hiding it keeps this text from being
    // taken for the answer in a later check.
    QToolTip::hideText();
}

// Row 0 and row 1 come before the codes, so a code stands on the row one above its number: 01 on
// row 2, 07 on row 8 and 12 on row 13.
QString resumo(int r, int c) {
    return F_Dia->Grade->item(r, c)->text();
}

// Asks the database and not the open dataset, so a value that was worked out but never stored does
// not pass.
QVariant saldoGravado() {
    return valorUnico(QStringLiteral("SELECT QTGLOBFIM FROM DECCAFE WHERE AAMMREF = '200801'"));
}

// Changing the current tab is what a click on "Resumo" does, including its effects: a line being
// typed is stored if its checks allow it, and the summary is worked out again.
void mostraResumo() {
    F_Dia->pcCafe->setCurrentWidget(F_Dia->tabCafeResumo);
}
} // namespace

// Each test builds its own Documento, so none depends on the rows or windows of another. Where a
// dialog would block, a GanchoModalTeste receives it instead: its function drives the dialog, the
// number it returns becomes the answer, and classes records which windows were asked for. The
// tests of the real modal loop use a timer or RespondeDialogoReal in its place.
class TestJanelaCafe : public QObject {
    Q_OBJECT

private slots:
    // The page shows the movement grid with its two-line titles; the navigator only
    // on "Movimento".
    void paginaMovimento() {
        // No declaration is stored here, so the page has to prepare one before it can show its
        // grid.
        Documento d;
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        DataGrid* g = F_Dia->dbg_Cafe;
        QVERIFY(g);
        QCOMPARE(F_Dia->pcCafe->tabText(0), QStringLiteral("Movimento"));
        QCOMPARE(F_Dia->pcCafe->tabText(1), QStringLiteral("Resumo"));
        QCOMPARE(g->datasetModel()->columnCount(), 15);
        QCOMPARE(g->datasetModel()->headerData(0, Qt::Horizontal).toString(),
                 QStringLiteral("Número\nNota Fiscal"));
        QCOMPARE(g->datasetModel()->headerData(11, Qt::Horizontal).toString(),
                 QStringLiteral("Valor\nCertificado"));
        QCOMPARE(g->datasetModel()->headerData(14, Qt::Horizontal).toString(), QStringLiteral("UF"));
        // These columns take a code from a list and therefore have the list button. The invoice
        // number is only typed, so it must have none.
        for (const char* campo : {"CDCONTROLE", "STMOVIMENT", "CDLOCAL", "SGLIGA", "CDCFOP", "CDUF"})
            QVERIFY(bool(g->column(QString::fromLatin1(campo)).onEditButton));
        QVERIFY(!g->column(QStringLiteral("NRNOTA")).onEditButton);
        // F1 gives the topic of the selected column.
        Dataset& m = linhas();
        // The document has no lines, so one is appended to give the grid a cell on which a column
        // can be selected.
        m.append();
        g->setFocus();
        g->setCurrentIndex(
            g->datasetModel()->index(0, g->datasetModel()->columnOf(QStringLiteral("QTSACAS"))));
        QTest::keyClick(g, Qt::Key_F1);
        QCOMPARE(Ajuda::topico(), 211);
        // Drops the appended line before the tab changes; otherwise going to "Resumo" would try to
        // store it and its checks would step in.
        m.cancel();
        QVERIFY(F_Dia->NavigCafe->isVisible());
        mostraResumo();
        QVERIFY(!F_Dia->NavigCafe->isVisible());
        QCOMPARE(resumo(1, 0), QStringLiteral("Resumo de Operações"));
        QCOMPARE(resumo(13, 0), QStringLiteral("12 - Armazém"));
        QCOMPARE(F_Dia->Panel54->text(), QStringLiteral("Saídas"));
    }

    // At the size the window opens, the section's title panel stands inside the
    // window and shows its whole text, on either inner page: no page asks the window
    // to be wider than it opens.
    void tituloCabeNaJanela() {
        Documento d;
        // Set before the document opens, so that the pages are laid out within 900 pixels from the
        // start.
        d.mw.resize(900, 640);
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        for (QWidget* interna : {F_Dia->tabCafeMovimento, F_Dia->tabCafeResumo}) {
            F_Dia->pcCafe->setCurrentWidget(interna);
            // The layouts settle (a page shown for the first time asks for its room).
            for (int vez = 0; vez < 3; ++vez) {
                // Layout requests are posted, and handling one can post another for the parent
                // widget. Several rounds let a change deep in the page reach the window.
                QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QApplication::processEvents();
            }
            // A minimum hint above 900 would make the layout push the window wider than the size
            // it was opened with.
            QVERIFY2(F_Dia->minimumSizeHint().width() <= 900,
                     qPrintable(QString::number(F_Dia->minimumSizeHint().width())));
            QLabel* titulo = F_Dia->p_TituloCafe;
            QVERIFY(titulo && titulo->isVisible());
            QCOMPARE(titulo->text(), QStringLiteral("Movimento Café Crú"));
            // Both rectangles are converted to the main window's coordinates, since contains makes
            // sense only within one system. The panel has to lie inside the page and inside the
            // window, because a page that is itself too wide would still contain its panel.
            const QRect painel(titulo->mapTo(&d.mw, QPoint(0, 0)), titulo->size());
            const QRect pagina(F_Dia->pc->mapTo(&d.mw, QPoint(0, 0)), F_Dia->pc->size());
            QVERIFY2(pagina.contains(painel) && d.mw.rect().contains(painel),
                     qPrintable(QStringLiteral("painel até %1, página até %2, janela de %3")
                                    .arg(painel.right())
                                    .arg(pagina.right())
                                    .arg(d.mw.width())));
            // The right geometry does not prove that the text fits, so its width is compared with
            // the room left inside the label's frame.
            QVERIFY(titulo->fontMetrics().horizontalAdvance(titulo->text()) <=
                    titulo->contentsRect().width());
        }
    }

    // The summary's scroll area is no stop of its own: a click in its empty space
    // leaves the keyboard where it was, and Tab from the initial stock goes on to
    // the window's next control, each stop showing the focus.
    void resumoSemParadaPropria() {
        Documento d;
        d.declaracao(QStringLiteral("200801"), 50.0);
        d.mw.resize(900, 640);
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        mostraResumo();
        QLineEdit* inicial = F_Dia->DBEdit131;
        inicial->setFocus();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(inicial));
        auto* area = F_Dia->findChild<QScrollArea*>(QStringLiteral("sb_CafeResumo"));
        QVERIFY(area);
        // Below the summary's table, where the page holds nothing.
        const QRect tabela(F_Dia->Grade->mapTo(area->widget(), QPoint(0, 0)), F_Dia->Grade->size());
        // Ten pixels below the bottom edge of the table, in the coordinates of the scroll area's
        // content.
        const QPoint vazio(tabela.center().x(), tabela.bottom() + 10);
        // Confirms that the point is inside the content and on no child widget. Otherwise the
        // click would test some control, or nothing at all.
        QVERIFY(area->widget()->childAt(vazio) == nullptr && area->widget()->rect().contains(vazio));
        QTest::mouseClick(area->widget(), Qt::LeftButton, {}, vazio);
        // A scroll area that accepted focus by click would have taken it from the field at this
        // point.
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(inicial));
        // Collects the names of the controls that Tab visits, beginning with the one that has the
        // focus, hence DBEdit131 first. Asking for value(0) gives an empty text for an empty list,
        // so the comparison fails instead of reading past the end.
        const QStringList paradas = JanelaTeste(d.mw).paradasDeTab();
        QCOMPARE(paradas.value(0), QStringLiteral("DBEdit131"));
        // Scroll areas are named with the prefix sb_, and the helper adds "(sem foco visível)" to
        // a stop that looks the same with and without the focus. Neither may appear in the list.
        for (const QString& parada : paradas)
            QVERIFY2(!parada.startsWith(QLatin1String("sb_")) &&
                         !parada.endsWith(QLatin1String("(sem foco visível)")),
                     qPrintable(paradas.join(QStringLiteral(", "))));
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // A new declaration starts from the last month's final stock.
    void declaracaoNova_data() {
        // The columns are QVariant so that a row can also say "no value". A final stock of 0 in
        // the month before leaves the new initial stock null, exactly like a missing month, and
        // not 0.
        QTest::addColumn<QVariant>("finalAnterior");
        QTest::addColumn<QVariant>("inicial");
        QTest::newRow("150") << QVariant(150.0) << QVariant(150.0);
        QTest::newRow("zero") << QVariant(0.0) << QVariant();
        QTest::newRow("sem 12/2007") << QVariant() << QVariant();
    }
    void declaracaoNova() {
        QFETCH(QVariant, finalAnterior);
        QFETCH(QVariant, inicial);
        Documento d;
        // The row "sem 12/2007" has an invalid value and stores no declaration for that month at
        // all, which is not the same as storing one with an empty stock.
        if (finalAnterior.isValid()) d.declaracao(QStringLiteral("200712"), QVariant(), finalAnterior);
        d.declaracao(QStringLiteral("200711"), 0.0, 999.0); // not the month before
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        QSqlQuery q = executa(Banco::principal(),
                              QStringLiteral("SELECT QTGLOBINI, STORIGINAL FROM DECCAFE "
                                             "WHERE NRINSCEST = ? AND AAMMREF = '200801'"),
                              {Insc});
        QVERIFY(q.next());
        // A null from the database becomes an invalid QVariant, the form used by the data rows.
        // Other values go through double, so the type the driver returns does not matter.
        QCOMPARE(q.value(0).isNull() ? QVariant() : QVariant(q.value(0).toDouble()), inicial);
        QCOMPARE(q.value(1).toString(), QStringLiteral("0"));
        // The declaration is left in edit, so that the stock can be typed without a further step.
        QCOMPARE(DMDia->t_DecCafe->state(), Dataset::State::Edit);
    }

    // The declaration is presented as its document is: a new one takes the
    // document's presentation, and one stored in another presentation follows the
    // document it is opened with.
    void declaracaoNaApresentacaoDoDocumento_data() {
        QTest::addColumn<int>("forma");
        QTest::addColumn<bool>("guardada");
        // Four presentations, each with a new and with a stored declaration, give eight rows with
        // tags such as "2 guardada".
        for (int forma = 0; forma <= 3; ++forma)
            for (bool guardada : {false, true})
                QTest::addRow("%d %s", forma, guardada ? "guardada" : "nova") << forma << guardada;
    }
    void declaracaoNaApresentacaoDoDocumento() {
        QFETCH(int, forma);
        QFETCH(bool, guardada);
        Documento d;
        // Late forms are opened with today's date confirmed and its month's VRTE.
        const RelogioFixo relogio(QDate(2008, 3, 15));
        insereReferenciasAbertura(d.amb.db(), QStringLiteral("03/2008"));
        // Has to be in place before abre, since the date is asked for during opening. It confirms
        // TF_Data through its own OK button, so that the dialog's checks run, and rejects any
        // other dialog.
        GanchoModalTeste confirma([](QDialog& janela) {
            auto* data = qobject_cast<TF_Data*>(&janela);
            if (!data) return int(QDialog::Rejected);
            data->btn_ok->click();
            return data->result();
        });
        // The stored presentation has to differ from the document's for the test to prove
        // anything. 3 - forma always does: 0 gives 3, 1 gives 2, 2 gives 1 and 3 gives 0.
        if (guardada) {
            d.declaracao(QStringLiteral("200801"), 10.0);
            executa(Banco::principal(), QStringLiteral("UPDATE DECCAFE SET STORIGINAL = ?"),
                    {QString::number(3 - forma)});
        }
        QVERIFY(d.abre(QStringLiteral("01/2008"), forma));
        QCOMPARE(F_Dia->T_DIA->field(QStringLiteral("STTIPO")).asInteger(), forma);
        QCOMPARE(
            valorUnico(Banco::principal(),
                       QStringLiteral("SELECT STORIGINAL FROM DECCAFE WHERE NRINSCEST = ? AND AAMMREF = ?"),
                       {Insc, QStringLiteral("200801")})
                .toString(),
            QString::number(forma));
        // One row means that the stored declaration was changed in place and no second one was
        // added beside it.
        QCOMPARE(d.amb.conta(QStringLiteral("DECCAFE")), 1);
        QCOMPARE(DMDia->t_DecCafe->state(), Dataset::State::Edit);
    }

    // The sacks per code and movement, and the final stock from them.
    void resumoESaldo() {
        // The five lines cover the cases that choose a column: an entry, exits of one code to
        // another state and within the state, an exit whose column depends on ICMS, and code 10,
        // which is subtracted from the stock although its movement is "E".
        Documento d;
        d.declaracao(QStringLiteral("200801"), 50.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("E"), 100, QStringLiteral("VIT"));
        d.linha(2, QStringLiteral("07"), QStringLiteral("S"), 30, QStringLiteral("SP"));
        // Lies on an invoice of its own, 200, so that the ICMS added later can alter this line and
        // leave the others alone.
        d.linha(3, QStringLiteral("09"), QStringLiteral("S"), 4, QStringLiteral("VIT"),
                QStringLiteral("200"));
        d.linha(4, QStringLiteral("10"), QStringLiteral("E"), 6, QStringLiteral("VIT"));
        d.linha(5, QStringLiteral("07"), QStringLiteral("S"), 2, QStringLiteral("VIT"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        mostraResumo();
        QCOMPARE(resumo(2, 1), QStringLiteral("100"));
        // Code 07 is split by destination: the 30 sacks to SP, stored with STLOCAL "E", go to
        // column 2, and the 2 to VIT, stored with "M", go to column 3.
        QCOMPARE(resumo(8, 2), QStringLiteral("30"));
        QCOMPARE(resumo(8, 3), QStringLiteral("2"));
        // Without ICMS on its invoice, the line of code 09 counts in column 3 and leaves column 2
        // empty, not "0".
        QCOMPARE(resumo(10, 2), QString());
        QCOMPARE(resumo(10, 3), QStringLiteral("4"));
        // The 6 sacks of code 10 are shown in column 3 and not in the entries' column 1, in
        // keeping with the stock, which goes down by them.
        QCOMPARE(resumo(11, 1), QString());
        QCOMPARE(resumo(11, 3), QStringLiteral("6"));
        // Worked out: 50 + 100 - 30 - 4 - 6 - 2 = 108, which the field must show as well.
        QCOMPARE(saldoGravado().toDouble(), 50.0 + 100 - 30 - 4 - 6 - 2);
        QCOMPARE(F_Dia->DBEdit133->text(), QStringLiteral("108"));

        // Another item of the code 09 invoice, with ICMS: the invoice is taxed.
        F_Dia->pcCafe->setCurrentWidget(F_Dia->tabCafeMovimento);
        // Written straight to the database, past the open dataset, which is why the refresh below
        // is needed before the summary can count it.
        d.linha(6, QStringLiteral("01"), QStringLiteral("S"), 1, QStringLiteral("VIT"), QStringLiteral("200"),
                9.5);
        linhas().refresh();
        mostraResumo();
        // The 4 sacks have moved from column 3 to column 2, though their own line did not change:
        // the ICMS of 9.5 sits on another line of the same invoice.
        QCOMPARE(resumo(10, 2), QStringLiteral("4"));
        QCOMPARE(resumo(10, 3), QString());

        // The initial stock typed: the final stock follows when the edit is left.
        JanelaTeste janela(d.mw);
        QVERIFY(janela.preenche(QStringLiteral("DBEdit131"), QStringLiteral("60")));
        // Now 60 + 100 - 30 - 4 - 6 - 2 - 1 = 117: the typed stock replaces the 50, and the exit
        // of one sack added above is counted too.
        QCOMPARE(saldoGravado().toDouble(), 60.0 + 100 - 30 - 4 - 6 - 2 - 1);
    }

    // Lines stored or deleted keep the final stock right without the summary shown.
    void saldoSegueAsLinhas() {
        Documento d;
        // The stored final stock of 50 does not match the lines, which would give 50 + 100 - 30 =
        // 120. The values expected below can therefore come only from a new calculation.
        d.declaracao(QStringLiteral("200801"), 50.0, 50.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("E"), 100, QStringLiteral("VIT"));
        d.linha(2, QStringLiteral("07"), QStringLiteral("S"), 30, QStringLiteral("SP"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        Dataset& m = linhas();
        QVERIFY(m.locate(QStringLiteral("NRSEQ"), {1.0}));
        m.edit();
        m[QStringLiteral("QTSACAS")].setValue(110.0);
        m.post();
        // 50 + 110 - 30 = 130, already stored when post returns.
        QCOMPARE(saldoGravado().toDouble(), 130.0);
        QVERIFY(m.locate(QStringLiteral("NRSEQ"), {2.0}));
        // The answer is queued before the call, because remove asks for confirmation and the
        // script needs its reply ready by then.
        d.roteiro->responde(Mensagens::Resposta::Sim);
        m.remove();
        // With the exit of 30 gone, 50 + 110 = 160 remain.
        QCOMPARE(saldoGravado().toDouble(), 160.0);
        // The summary was never in front, so both results came from storing and deleting and not
        // from showing the tab.
        QVERIFY(F_Dia->pcCafe->currentWidget() == F_Dia->tabCafeMovimento);
    }

    // A line typed in the grid and not yet stored: "Resumo" stores it and counts it;
    // one its checks refuse stays in edit, and the final stock counts only what is
    // stored, so cancelling the line leaves it right.
    void saldoComLinhaEmDigitacao() {
        Documento d;
        d.declaracao(QStringLiteral("200801"), 50.0, 150.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("E"), 100, QStringLiteral("VIT"));
        d.linha(2, QStringLiteral("07"), QStringLiteral("S"), 30, QStringLiteral("SP"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        DataGrid* g = F_Dia->dbg_Cafe;
        // Ends with the number in the dataset but not posted. The next check confirms this, since
        // on a stored line the change of tab would have nothing to do.
        QVERIFY(JanelaTeste::digitaCelula(*g, 0, QStringLiteral("QTSACAS"), QStringLiteral("200")));
        QCOMPARE(linhas().state(), Dataset::State::Edit);
        mostraResumo();
        QVERIFY(d.roteiro->exibidas().isEmpty());
        QCOMPARE(linhas().state(), Dataset::State::Browse);
        QCOMPARE(resumo(2, 1), QStringLiteral("200"));
        // 50 + 200 - 30 = 220: the line was stored first and the stock calculated after it.
        QCOMPARE(saldoGravado().toDouble(), 220.0);

        // A code the checks refuse: the line stays in edit, nothing of it is counted.
        F_Dia->pcCafe->setCurrentWidget(F_Dia->tabCafeMovimento);
        // Both values are typed into one line, so the refusal of the fiscal code must keep the 500
        // sacks out as well.
        QVERIFY(JanelaTeste::digitaCelula(*g, 0, QStringLiteral("QTSACAS"), QStringLiteral("500")));
        QVERIFY(JanelaTeste::digitaCelula(*g, 0, QStringLiteral("CDCFOP"), QStringLiteral("9999")));
        mostraResumo();
        // Each level that passes the message on puts its own tag in front, parted by \r, and the
        // rule's text comes last.
        QCOMPARE(d.roteiro->ultimo(),
                 QStringLiteral("[DIA-ERR026]\r[DMDIA-ERR025]\rCodigo Fiscal SINIEF Inválido.") + Corrija);
        QCOMPARE(linhas().state(), Dataset::State::Edit);
        JanelaTeste janela(d.mw);
        QVERIFY(janela.preenche(QStringLiteral("DBEdit131"), QStringLiteral("60")));
        // 60 + 200 - 30 = 230. Had the sacks still in edit been counted, it would be 530.
        QCOMPARE(saldoGravado().toDouble(), 230.0);
        F_Dia->pcCafe->setCurrentWidget(F_Dia->tabCafeMovimento);
        QVERIFY(janela.clica(QStringLiteral("nbCancel")));
        QCOMPARE(linhas().state(), Dataset::State::Browse);
        // The database still has the 200 stored earlier, so cancelling returned to it and the 500
        // were never written.
        QCOMPARE(valorUnico(QStringLiteral("SELECT QTSACAS FROM MOVCAFE WHERE NRSEQ = 1")).toDouble(), 200.0);
        QCOMPARE(saldoGravado().toDouble(), 230.0);

        // A new line typed but never stored does not count either.
        QVERIFY(janela.clica(QStringLiteral("nbInsert")));
        QCOMPARE(linhas().state(), Dataset::State::Insert);
        QVERIFY(JanelaTeste::digitaCelula(*g, linhas().currentRow(), QStringLiteral("QTSACAS"),
                                          QStringLiteral("7")));
        mostraResumo();
        // The line has nothing but its sacks, so its checks refuse it and it remains an insertion.
        QCOMPARE(linhas().state(), Dataset::State::Insert);
        QVERIFY(janela.preenche(QStringLiteral("DBEdit131"), QStringLiteral("70")));
        // 70 + 200 - 30 = 240, without the 7 sacks of the line that was not stored.
        QCOMPARE(saldoGravado().toDouble(), 240.0);
    }

    // The picker of places finds as the user types; OK copies the code, Cancel nothing.
    void seletorDeLocais() {
        Documento d;
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("E"), 10, QStringLiteral("VIT"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        vaiPara(1, QStringLiteral("CDLOCAL"));
        // Captured by reference, so one hook serves both passes: the test changes the value
        // between them, first to refuse the picker and then to accept it.
        int resposta = QDialog::Accepted;
        QString achado;
        GanchoModalTeste gancho([&](QDialog& dlg) {
            auto& p = dynamic_cast<TF_Pesquisa&>(dlg);
            p.show();
            p.FormShow();
            QTest::keyClicks(p.ed_Pesq, QStringLiteral("rio"));
            // Reads the record that the search left current, which is the one OK would copy.
            achado = p.q_pesq->field(QStringLiteral("DSLOCAL")).asString();
            return resposta;
        });
        resposta = QDialog::Rejected;
        F_Dia->dbg_CafeEditButtonClick();
        QCOMPARE(achado, QStringLiteral("RIO BANANAL"));
        QCOMPARE(linhas()[QStringLiteral("CDLOCAL")].asString(), QStringLiteral("VIT"));
        resposta = QDialog::Accepted;
        F_Dia->dbg_CafeEditButtonClick();
        QCOMPARE(gancho.classes, (QStringList{QStringLiteral("TF_Pesquisa"), QStringLiteral("TF_Pesquisa")}));
        QCOMPARE(linhas()[QStringLiteral("CDLOCAL")].asString(), QStringLiteral("RB"));
        // The picker changes the line without storing it; posting is left to the user.
        QVERIFY(linhas().isEditing());
    }

    // Every picker of the grid heads its columns with its fields' captions ("Código"
    // and "Descrição" for fields without one); the code column fits its codes and the
    // description takes the rest of the window, growing with it.
    void seletorMostraCodigosEDescricoes_data() {
        // titulos are the visible heads from left to right, and cortada says whether some
        // description is too long for the window as it opens. Only the operations have texts that
        // long.
        QTest::addColumn<QString>("coluna");
        QTest::addColumn<QStringList>("titulos");
        QTest::addColumn<bool>("cortada");
        QTest::newRow("operações") << "CDCONTROLE"
                                   << QStringList{QStringLiteral("Cod."), QStringLiteral("Operações")}
                                   << true;
        QTest::newRow("movimento") << "STMOVIMENT"
                                   << QStringList{QStringLiteral("Cód."), QStringLiteral("Descrição")}
                                   << false;
        QTest::newRow("locais") << "CDLOCAL" << QStringList{QStringLiteral("Local"), QStringLiteral("Cód.")}
                                << false;
        QTest::newRow("ligas") << "SGLIGA" << QStringList{QStringLiteral("Cód."), QStringLiteral("Liga")}
                               << false;
        QTest::newRow("CFOP") << "CDCFOP"
                              << QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")} << false;
        QTest::newRow("UF") << "CDUF" << QStringList{QStringLiteral("Local"), QStringLiteral("Sigla")}
                            << false;
    }
    void seletorMostraCodigosEDescricoes() {
        QFETCH(QString, coluna);
        QFETCH(QStringList, titulos);
        QFETCH(bool, cortada);
        Documento d;
        // Index 0 belongs to code "01", so the seven texts go to codes 01 to 07 and the remaining
        // codes keep no description.
        const QStringList operacoes = {
            QStringLiteral("Tributadas internas (dentro do Ostrevia)"),
            QStringLiteral("Tributadas interestaduais (de outros Estados)"),
            QStringLiteral("Tributadas p/ estabelecimento industrial (operação interna)"),
            QStringLiteral("Não tributadas internas (c/ fim específico exportação)"),
            QStringLiteral("Não tributadas interestaduais (c/ fim específico exportação)"),
            QStringLiteral("Diferidas p/ estabel. industrial exclusiv. exportador do OV"),
            QStringLiteral("Remessa para armazenagem")};
        for (int i = 0; i < operacoes.size(); ++i)
            executa(d.amb.db(), QStringLiteral("UPDATE CODIGOS SET DSCONTROLE = ? WHERE CDCONTROLE = ?"),
                    {operacoes[i], QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'))});
        executa(d.amb.db(), QStringLiteral("UPDATE MOVIMENT SET DSMOVIMENT = 'Entrada'"));
        executa(d.amb.db(), QStringLiteral("UPDATE LIGAS SET DSLIGA = 'ARÁBICA'"));
        // The constructor leaves ESTADOS empty, so the picker of the CDUF column gets its row
        // here.
        d.amb.insere(QStringLiteral("ESTADOS"), {{QStringLiteral("SGLOCAL"), QStringLiteral("SP")},
                                                 {QStringLiteral("DSLOCAL"), QStringLiteral("SÃO PAULO")}});
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("E"), 10, QStringLiteral("VIT"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        vaiPara(1, coluna);
        GanchoModalTeste gancho([&](QDialog& dlg) {
            auto& p = dynamic_cast<TF_Pesquisa&>(dlg);
            confereSeletor(p, titulos, cortada);
            return int(QDialog::Rejected);
        });
        F_Dia->dbg_CafeEditButtonClick();
        // The checks of the picker run inside the hook, so this comparison is what proves that
        // they ran at all: with no window opened they would be passed over in silence.
        QCOMPARE(gancho.classes, QStringList{QStringLiteral("TF_Pesquisa")});
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // From the cell's "…" with the real modal loop: the picker heads its columns,
    // finds the code typed, and OK copies it into the cell.
    void seletorNoLacoModalReal() {
        // No hook is installed here, so the picker runs its own modal loop and the test has to
        // drive it from a timer.
        Documento d;
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("S"), 10, QStringLiteral("VIT"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        DataGrid* g = F_Dia->dbg_Cafe;
        QLineEdit* ed =
            JanelaTeste::abreCelula(*g, 0, g->datasetModel()->columnOf(QStringLiteral("CDCONTROLE")));
        QVERIFY(ed);
        auto* botao = ed->findChild<QAction*>(QStringLiteral("botaoEdicao"));
        QVERIFY(botao);
        QStringList titulos;
        // A std::function and not a plain lambda, because it has to name itself in order to try
        // again.
        std::function<void()> conduz = [&] {
            auto* p = qobject_cast<TF_Pesquisa*>(QApplication::activeModalWidget());
            // The first call may come before the picker is on screen; it then comes back every 20
            // milliseconds until the window is visible.
            if (!p || !p->isVisible()) {
                QTimer::singleShot(20, g, conduz);
                return;
            }
            for (int c = 0; c < 2; ++c)
                titulos << p->dbg_Selecao->model()->headerData(c, Qt::Horizontal).toString();
            QTest::keyClicks(p->ed_Pesq, QStringLiteral("03"));
            QTest::mouseClick(p->bt_OK, Qt::LeftButton);
        };
        // Started before the trigger, because trigger returns only after the picker has closed and
        // nothing placed after it could reach the window.
        QTimer::singleShot(0, g, conduz);
        botao->trigger();
        QCOMPARE(titulos, (QStringList{QStringLiteral("Cod."), QStringLiteral("Operações")}));
        QCOMPARE(ed->text(), QStringLiteral("03"));
        // The first Escape goes to the cell's editor and the second to the grid, so that no line
        // is left in edit when the document closes.
        QTest::keyClick(ed, Qt::Key_Escape);
        QTest::keyClick(g, Qt::Key_Escape);
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // The fiscal codes offered follow the declaration's era.
    void seletorDeCfop_data() {
        // The years 2003 and 2004 each begin a new list of codes, so the references stand on
        // either side of those limits: the last months of 2002 and 2003 and the first of 2004.
        QTest::addColumn<QString>("ref");
        QTest::addColumn<QStringList>("codigos");
        QTest::newRow("12/2002") << "12/2002" << QStringList{QStringLiteral("511")};
        QTest::newRow("12/2003") << "12/2003" << QStringList{QStringLiteral("512")};
        QTest::newRow("01/2004") << "01/2004" << QStringList{QStringLiteral("5101"), QStringLiteral("6101")};
    }
    void seletorDeCfop() {
        QFETCH(QString, ref);
        QFETCH(QStringList, codigos);
        Documento d;
        QVERIFY(d.abre(ref));
        // The document has no lines, and the code picked needs one to be written to.
        linhas().append();
        F_Dia->dbg_Cafe->selectColumn(F_Dia->dbg_Cafe->datasetModel()->columnOf(QStringLiteral("CDCFOP")));
        QStringList lidos, titulos;
        GanchoModalTeste gancho([&](QDialog& dlg) {
            auto& p = dynamic_cast<TF_Pesquisa&>(dlg);
            // Walks the whole query, so that a code of another era would show up as an extra entry
            // and not just go unnoticed.
            for (p.q_pesq->first(); !p.q_pesq->eof(); p.q_pesq->next())
                lidos << p.q_pesq->field(QStringLiteral("CDCFOP")).asString();
            for (int c = 0; c < 2; ++c)
                titulos << p.dbg_Selecao->datasetModel()->headerData(c, Qt::Horizontal).toString();
            // The walk ends past the last record. Going back to the first makes that the one OK
            // copies, as the comparison with codigos.first() expects.
            p.q_pesq->first();
            return int(QDialog::Accepted);
        });
        F_Dia->dbg_CafeEditButtonClick();
        QCOMPARE(lidos, codigos);
        QCOMPARE(titulos, (QStringList{QStringLiteral("Código"), QStringLiteral("Descrição")}));
        QCOMPARE(linhas()[QStringLiteral("CDCFOP")].asString(), codigos.first());
        // Discards the line, which has only a fiscal code, so that closing the document does not
        // have to deal with it.
        linhas().cancel();
    }

    void digitoVerificador_data() {
        // The same six digits are accepted with two check digits, one for each set of weights:
        // 123456 with 3 or with 0, and 001234 with 6 or with 3. Dots and dashes are ignored, but
        // the length is not: "12345630" is refused although it begins with a valid number.
        QTest::addColumn<QString>("numero");
        QTest::addColumn<bool>("valido");
        QTest::newRow("primeiros pesos") << "1234563" << true;
        QTest::newRow("segundos pesos") << "1234560" << true;
        QTest::newRow("nenhum") << "1234561" << false;
        QTest::newRow("pontuado") << "123.456-3" << true;
        QTest::newRow("curto") << "12345" << false;
        QTest::newRow("curto primeiros") << "0012346" << true;
        QTest::newRow("curto segundos") << "0012343" << true;
        QTest::newRow("oito dígitos") << "12345630" << false;
        QTest::newRow("letra") << "12A4563" << false;
    }
    void digitoVerificador() {
        QFETCH(QString, numero);
        QFETCH(bool, valido);
        QCOMPARE(ValidaDigitoCertificado(numero), valido);
    }

    // The certificates of an exit line: several numbers, never the same twice; a
    // stored certificate puts the line in edit with its total.
    void certificadosDeSaida() {
        Documento d;
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("S"), 10, QStringLiteral("VIT"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        // Gathers the rule messages and a note for each step that went wrong, all compared at the
        // end. QVERIFY can't be used inside the hook, since it returns without a value and this
        // function must return an int.
        QStringList erros;
        GanchoModalTeste gancho([&](QDialog& dlg) {
            auto& w = dynamic_cast<TF_Certific&>(dlg);
            Dataset& c = *w.t_Certific;
            // Adds one certificate through the dataset. A refused one leaves its message in erros
            // and is cancelled, so the next append starts from a stored state.
            auto novo = [&](const QString& numero, double valor) {
                c.append();
                c[QStringLiteral("NRCERTIFIC")].setValue(numero);
                c[QStringLiteral("VLCERTIFIC")].setValue(valor);
                try {
                    c.post();
                } catch (const ErroRegra& e) {
                    erros << e.mensagem();
                    c.cancel();
                }
            };
            // The first one typed into the grid and stored by "Fechar".
            JanelaTeste janela(w);
            janela.mostra();
            // Typing into the grid needs the focus, and a widget has it only in the active window.
            QApplication::setActiveWindow(&w);
            w.DBGrid1->setFocus();
            QTest::keyClick(w.DBGrid1, Qt::Key_Insert);
            JanelaTeste::digitaCelula(*w.DBGrid1, 0, QStringLiteral("NRCERTIFIC"), QStringLiteral("1234563"));
            JanelaTeste::digitaCelula(*w.DBGrid1, 0, QStringLiteral("VLCERTIFIC"), QStringLiteral("10"));
            w.OKBtn->click();
            // "Fechar" has two things to do, store what is in edit and accept the window, and a
            // note is made if either is missing.
            if (w.result() != QDialog::Accepted || c.isEditing()) erros << QStringLiteral("não gravou");
            // Takes back the acceptance just given. Without this the later check that the window
            // stayed open would find the earlier result.
            w.setResult(QDialog::Rejected);
            // The first of the three is new and valid, the second repeats the number typed into
            // the grid, and the third has a wrong check digit. Two messages must come of it.
            novo(QStringLiteral("1234560"), 5);
            novo(QStringLiteral("1234563"), 7);
            novo(QStringLiteral("1234561"), 7);
            // The value of a stored one changes without the duplicate checks again.
            c.first();
            c.edit();
            c[QStringLiteral("VLCERTIFIC")].setValue(12.0);
            c.post();
            // "Fechar" with a wrong number stays open with its message.
            c.append();
            c[QStringLiteral("NRCERTIFIC")].setValue(QStringLiteral("7777777"));
            c[QStringLiteral("VLCERTIFIC")].setValue(1.0);
            w.OKBtn->click();
            // Here the message is shown by the window and so read from the script; in novo it
            // arrived as an exception from post.
            erros << d.roteiro->ultimo();
            if (w.result() == QDialog::Accepted) erros << QStringLiteral("fechou");
            // With the wrong number gone, the same button closes the window and its result is the
            // hook's answer.
            c.cancel();
            w.OKBtn->click();
            return w.result();
        });
        vaiPara(1, QStringLiteral("calc_VLCertific"));
        QTRY_COMPARE(gancho.classes, QStringList{QStringLiteral("TF_Certific")});
        const QString digito =
            QStringLiteral("O digito verificador do Número do certificado é inválido.") + Corrija;
        // In order: the repeated number, the wrong digit added through the dataset, and the wrong
        // digit met by "Fechar". No other entry means that the steps in between went well.
        QCOMPARE(
            erros,
            (QStringList{QStringLiteral("Este certificado já esta cadastrado para esta operacao.") + Corrija,
                         digito, digito}));
        // The numbers 1234563 and 1234560 were stored; the refused ones left nothing behind.
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC")), 2);
        QCOMPARE(linhas().state(), Dataset::State::Edit);
        // The record that first() reached is 1234560, the lower number, whose value went from 5 to
        // 12. With the 10 of the other one the total is 22.
        QCOMPARE(linhas()[QStringLiteral("calc_VLCertific")].asFloat(), 22.0);
        linhas().post();
        // Looks for the changed value in the table itself, after the line has been posted too.
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC"), QStringLiteral("VLCERTIFIC = 12")), 1);
    }

    // An entry line takes one certificate; its number may back no other entry.
    void certificadosDeEntrada() {
        Documento d;
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("E"), 10, QStringLiteral("VIT"));
        // An entry of another registration in the month before. Its certificate below is joined to
        // it by registration, month and NRSEQ 4, and the message expected later is put together
        // from these values.
        d.amb.insere(QStringLiteral("MOVCAFE"),
                     {{QStringLiteral("NRINSCEST"), QStringLiteral("082.000.00-1")},
                      {QStringLiteral("AAMMREF"), QStringLiteral("200712")},
                      {QStringLiteral("NRNOTA"), QStringLiteral("55")},
                      {QStringLiteral("DTNOTA"), QStringLiteral("2007-12-03")},
                      {QStringLiteral("NRINSCEST2"), QStringLiteral("81000000")},
                      {QStringLiteral("STMOVIMENT"), QStringLiteral("E")},
                      {QStringLiteral("SGLIGA"), QStringLiteral("AR")},
                      {QStringLiteral("TPCAFE"), QStringLiteral("C")},
                      {QStringLiteral("NRSEQ"), 4.0}});
        d.amb.insere(QStringLiteral("CERTIFIC"),
                     {{QStringLiteral("NRINSCEST"), QStringLiteral("082.000.00-1")},
                      {QStringLiteral("AAMMREF"), QStringLiteral("200712")},
                      {QStringLiteral("NRSEQ"), 4.0},
                      {QStringLiteral("NRCERTIFIC"), QStringLiteral("0012346")},
                      {QStringLiteral("STMOVIMENT"), QStringLiteral("E")},
                      {QStringLiteral("VLCERTIFIC"), 3.0}});
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        QStringList erros;
        GanchoModalTeste gancho([&](QDialog& dlg) {
            auto& w = dynamic_cast<TF_Certific&>(dlg);
            Dataset& c = *w.t_Certific;
            // Stores the current record or, if a rule refuses it, keeps the message and cancels,
            // which also gives an edited record its former values back.
            auto grava = [&] {
                try {
                    c.post();
                } catch (const ErroRegra& e) {
                    erros << e.mensagem();
                    c.cancel();
                }
            };
            c.append();
            c[QStringLiteral("NRCERTIFIC")].setValue(QStringLiteral("1234563"));
            c[QStringLiteral("VLCERTIFIC")].setValue(10.0);
            grava();
            c.append();
            // The number is valid and unused, so the refusal can only come from its being the
            // second certificate of an entry.
            c[QStringLiteral("NRCERTIFIC")].setValue(QStringLiteral("1234560"));
            c[QStringLiteral("VLCERTIFIC")].setValue(10.0);
            grava();
            c.first();
            c.edit();
            // A valid number again, but one that backs the entry of the other registration; the
            // rule therefore looks beyond this document and applies to changes as well as to new
            // records.
            c[QStringLiteral("NRCERTIFIC")].setValue(QStringLiteral("0012346"));
            grava();
            return int(QDialog::Accepted);
        });
        vaiPara(1, QStringLiteral("calc_VLCertific"));
        QTRY_COMPARE(gancho.classes.size(), 1);
        // The second message names the entry that holds the number, with month 200712 written as
        // 12/2007 and the date 2007-12-03 as 03/12/2007.
        QCOMPARE(erros,
                 (QStringList{
                     QStringLiteral("As operações de Entrada devem ter apenas um Certificado de Origem.") +
                         Corrija,
                     QStringLiteral("Número do certificao de origem já utilizado para a Inscrição Estadual "
                                    "082.000.00-1, Referência 12/2007, Nota Fiscal 55 de 03/12/2007.  ") +
                         Corrija}));
        // The first certificate kept its number, so the refused change was not written over it.
        QCOMPARE(d.amb.conta(QStringLiteral("CERTIFIC"), QStringLiteral("NRCERTIFIC = '1234563'")), 1);
    }

    // The list button of a cell picks the code into it; keys that move the grid on
    // to the certificate column open the certificates once, when the moves are over.
    void botaoDaListaEColunaDeCertificados() {
        Documento d;
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("S"), 10, QStringLiteral("VIT"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        DataGrid* g = F_Dia->dbg_Cafe;
        // One hook answers both windows: the picker is searched and accepted, while the
        // certificates window fails the cast and is rejected, leaving just its name in classes.
        GanchoModalTeste gancho([&](QDialog& dlg) {
            auto* p = dynamic_cast<TF_Pesquisa*>(&dlg);
            if (!p) return int(QDialog::Rejected);
            p->show();
            p->FormShow();
            QTest::keyClicks(p->ed_Pesq, QStringLiteral("rio"));
            return int(QDialog::Accepted);
        });
        QLineEdit* ed =
            JanelaTeste::abreCelula(*g, 0, g->datasetModel()->columnOf(QStringLiteral("CDLOCAL")));
        QVERIFY(ed);
        auto* botao = ed->findChild<QAction*>(QStringLiteral("botaoEdicao"));
        QVERIFY(botao);
        botao->trigger();
        // The code is in the cell's editor at this point; it is Return that completes the edit,
        // after which the dataset is checked for it.
        QCOMPARE(ed->text(), QStringLiteral("RB"));
        QTest::keyClick(ed, Qt::Key_Return);
        QCOMPARE(linhas()[QStringLiteral("CDLOCAL")].asString(), QStringLiteral("RB"));
        QCOMPARE(gancho.classes, QStringList{QStringLiteral("TF_Pesquisa")});

        // Six columns on, typed ahead of the window: it opens once, on "Valor Certificado".
        g->setFocus();
        // The grid moves on with each Tab, but the window opens from the event loop, so the keys
        // already typed are not lost to it.
        for (int i = 0; i < 6; ++i)
            QTest::keyClick(g, Qt::Key_Tab);
        QCOMPARE(g->selectedField()->name(), QStringLiteral("calc_VLCertific"));
        QTRY_COMPARE(gancho.classes.size(), 2);
        // Gives a second opening, if one were pending, the chance to happen before the list is
        // compared again.
        QApplication::processEvents();
        QCOMPARE(gancho.classes, (QStringList{QStringLiteral("TF_Pesquisa"), QStringLiteral("TF_Certific")}));
        // Moving past it before it could open opens nothing.
        QTest::keyClick(g, Qt::Key_Left);
        // Left leaves the column, this Tab enters it again and the next one passes it, all before
        // the event loop runs. The request to open is out of date by then, so the count stays at
        // 2.
        QTest::keyClick(g, Qt::Key_Tab);
        QTest::keyClick(g, Qt::Key_Tab);
        QApplication::processEvents();
        QCOMPARE(gancho.classes.size(), 2);
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // The code columns' "…" opens the real picker (its own modal loop, taking the
    // focus) from a real click: OK puts the code picked in the cell, still being
    // edited and not yet stored; Cancelar leaves what was typed there.
    void botaoDosCodigosComJanelaReal_data() {
        // In the rows that accept, texto is the code picked. In those that cancel, it is what the
        // user typed before searching and must find again afterwards.
        QTest::addColumn<QString>("campo");
        QTest::addColumn<QString>("busca");
        QTest::addColumn<bool>("aceita");
        QTest::addColumn<QString>("texto");
        QTest::newRow("local, OK") << "CDLOCAL"
                                   << "rio" << true << "RB";
        QTest::newRow("local, Cancelar") << "CDLOCAL"
                                         << "rio" << false << "AR";
        QTest::newRow("situação tributária, OK") << "CDCONTROLE"
                                                 << "05" << true << "05";
        QTest::newRow("situação tributária, Cancelar") << "CDCONTROLE"
                                                       << "05" << false << "1";
    }
    void botaoDosCodigosComJanelaReal() {
        QFETCH(QString, campo);
        QFETCH(QString, busca);
        QFETCH(bool, aceita);
        QFETCH(QString, texto);
        Documento d;
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("S"), 10, QStringLiteral("VIT"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        DataGrid* g = F_Dia->dbg_Cafe;
        // The stored code, "VIT" or "01" depending on the row; it is the value that the field
        // keeps after a cancel and that the database keeps in both cases.
        const QString antes = linhas()[campo].asString();
        // Set up before the click, since the click does not return until the picker's own loop has
        // ended. The function runs inside that loop and presses the real OK or cancel button.
        RespondeDialogoReal resposta(aceita, [&](QDialog& dlg) {
            auto& p = dynamic_cast<TF_Pesquisa&>(dlg);
            QTest::keyClicks(p.ed_Pesq, busca);
            (aceita ? p.bt_OK : p.bt_cancel)->click();
        });
        QLineEdit* ed = JanelaTeste::abreCelula(*g, 0, g->datasetModel()->columnOf(campo));
        QVERIFY(ed);
        // Typed before the search: kept when it is cancelled.
        ed->selectAll();
        // When the picker is accepted, a "9" is typed first, so that the code must replace what is
        // in the cell and not be added to it.
        QTest::keyClicks(ed, aceita ? QStringLiteral("9") : texto);
        QToolButton* botao = nullptr;
        // A line edit wraps its actions in tool buttons, so the button to click is found through
        // the name of its default action.
        for (QToolButton* b : ed->findChildren<QToolButton*>())
            if (b->defaultAction() && b->defaultAction()->objectName() == QLatin1String("botaoEdicao"))
                botao = b;
        QVERIFY(botao);
        QTest::mouseClick(botao, Qt::LeftButton);
        QCOMPARE(resposta.classes, QStringList{QStringLiteral("TF_Pesquisa")});
        // The picker took the focus while it was open, which would normally end the editing of a
        // cell; the editor has to survive that.
        QVERIFY(g->isEditingCell());
        // This is the focus widget the window remembers, valid even while the window is not
        // active. The application's own focus is checked after the window has been made active
        // again.
        QCOMPARE(d.mw.focusWidget(), static_cast<QWidget*>(ed));
        QApplication::setActiveWindow(&d.mw);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ed));
        QCOMPARE(ed->text().trimmed(), texto);
        QVERIFY(linhas().isEditing());
        // On a cancel the typed text is in the editor alone and the field still has its stored
        // value; on OK the code has reached the field too.
        QCOMPARE(linhas()[campo].asString(), aceita ? texto : antes);
        // Nothing stored yet.
        QCOMPARE(valorUnico(QStringLiteral("SELECT %1 FROM MOVCAFE").arg(campo)).toString(), antes);
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // The window is wide enough for its frame to show the whole title, in the bold
    // title font, beside the frame's icon and buttons. Reached from the line's
    // certificate column by the keyboard.
    void certificadosComTituloInteiro() {
        Documento d;
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("S"), 10, QStringLiteral("VIT"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        QString titulo;
        int largura = 0;
        GanchoModalTeste gancho([&](QDialog& dlg) {
            JanelaTeste(dlg).mostra();
            titulo = dlg.windowTitle();
            largura = dlg.width();
            return int(QDialog::Rejected);
        });
        DataGrid* g = F_Dia->dbg_Cafe;
        vaiPara(1, QStringLiteral("CDLOCAL"));
        // Moves by keyboard until the column is reached. The check inside makes the test fail if a
        // Tab does not move the selection, where the loop would otherwise never end.
        while (g->selectedField()->name() != QLatin1String("calc_VLCertific")) {
            const QString antes = g->selectedField()->name();
            QTest::keyClick(g, Qt::Key_Tab);
            QVERIFY(g->selectedField()->name() != antes);
        }
        QTRY_COMPARE(gancho.classes, QStringList{QStringLiteral("TF_Certific")});
        QCOMPARE(titulo, QStringLiteral("Certificados de Origem/Aproveitamento"));
        // The window's frame is drawn by the platform, so its width is estimated from the
        // platform's title font, made bold.
        QFont fonte = QFontDatabase::systemFont(QFontDatabase::TitleFont);
        fonte.setBold(true);
        const QFontMetrics medidas(fonte);
        // The icon, the close button and one more, each about a line high.
        const int necessaria = medidas.horizontalAdvance(titulo) + 3 * medidas.height();
        // For a title 300 pixels long in a font 20 high, the window must be at least 300 + 3 * 20
        // = 360 wide.
        QVERIFY2(largura >= necessaria, qPrintable(QStringLiteral("%1 < %2").arg(largura).arg(necessaria)));
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // Tab walks the grid and the two buttons, each showing that it has the
    // focus: an empty grid (a line without certificates) as well as one on a
    // certificate.
    void tabMostraOFocoNosCertificados_data() {
        QTest::addColumn<bool>("comCertificado");
        QTest::newRow("sem certificados") << false;
        QTest::newRow("com um certificado") << true;
    }
    void tabMostraOFocoNosCertificados() {
        QFETCH(bool, comCertificado);
        Documento d;
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("S"), 10, QStringLiteral("VIT"));
        // The sequence number 1 gives the certificate to the line opened below, so the grid starts
        // on a record; in the other row it starts empty.
        if (comCertificado) d.certificado(1, QStringLiteral("1234563"), QStringLiteral("S"), 10);
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        QStringList paradas;
        GanchoModalTeste gancho([&](QDialog& dlg) {
            auto& w = dynamic_cast<TF_Certific&>(dlg);
            JanelaTeste janela(w);
            // The walk starts only once the grid has the focus, as its first stop depends on it.
            // If the window or the focus fails to come, paradas stays empty and the comparison
            // below fails.
            if (janela.mostra() && QTest::qWaitFor([&] { return w.DBGrid1->hasFocus(); }))
                paradas = janela.paradasDeTab();
            return int(QDialog::Rejected);
        });
        vaiPara(1, QStringLiteral("calc_VLCertific"));
        QTRY_COMPARE(gancho.classes, QStringList{QStringLiteral("TF_Certific")});
        // The names must match exactly, so a stop with the helper's mark for an invisible focus
        // fails here just as a missing or extra one does.
        QCOMPARE(paradas, (QStringList{QStringLiteral("DBGrid1"), QStringLiteral("OKBtn"),
                                       QStringLiteral("BitBtn1")}));
        QVERIFY(d.roteiro->exibidas().isEmpty());
    }

    // The invoice's certificates belong to another item: no window.
    void certificadosDeOutroItem() {
        Documento d;
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("S"), 10, QStringLiteral("VIT"));
        d.linha(2, QStringLiteral("01"), QStringLiteral("S"), 5, QStringLiteral("VIT"));
        d.certificado(1, QStringLiteral("1234563"), QStringLiteral("S"), 10);
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        // Given no function, since no window is expected; it is here to record one if it should
        // open.
        GanchoModalTeste gancho;
        vaiPara(2, QStringLiteral("calc_VLCertific"));
        // The message comes from the event loop after the move to the column, so the test waits
        // for it. Only then does an empty list of windows say anything.
        QTRY_COMPARE(d.roteiro->exibidas().size(), 1);
        QCOMPARE(d.roteiro->ultimo(),
                 QStringLiteral(
                     "[DIA-ERR028]\rOs certicados estão cadastrados para outro item desta Nota. Qualquer "
                     "modificação deverá ser efetuada no referido item."));
        QVERIFY(gancho.classes.isEmpty());
    }
    // A line without certificates shows an empty grid and a navigator without
    // insert: typing into the grid starts the first certificate with what is typed,
    // and "Fechar" stores it.
    void primeiroCertificadoDigitadoNaGradeVazia() {
        Documento d;
        d.declaracao(QStringLiteral("200801"), 0.0);
        d.linha(1, QStringLiteral("01"), QStringLiteral("E"), 10, QStringLiteral("VIT"));
        QVERIFY(d.abre(QStringLiteral("01/2008")));
        // Starts with a note for each thing that is not as it should be, followed by three values
        // read from the grid. A good run therefore leaves exactly those three.
        QStringList vistos;
        GanchoModalTeste gancho([&](QDialog& dlg) {
            auto& w = dynamic_cast<TF_Certific&>(dlg);
            JanelaTeste(w).mostra();
            if (!w.t_Certific->isEmpty() || w.DBGrid1->model()->rowCount() != 0)
                vistos << QStringLiteral("linhas");
            if (w.DBNavigator1->button(RecordNavigator::Button::Insert)->isVisible())
                vistos << QStringLiteral("inserir");
            if (!QTest::qWaitFor([&] { return w.DBGrid1->hasFocus(); })) vistos << QStringLiteral("sem foco");
            // Each character goes to whichever widget has the focus at that moment: the first one
            // goes to the grid and opens the editor, the others must land in that editor.
            auto digita = [](const QString& texto) {
                for (const QChar c : texto)
                    QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            };
            digita(QStringLiteral("1234563"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            digita(QStringLiteral("10"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents();
            // Read from the grid before "Fechar", so this is the record as typed: one row, with
            // the value 10 displayed as "10,00".
            vistos << QString::number(w.DBGrid1->model()->rowCount())
                   << JanelaTeste::celula(*w.DBGrid1, 0, QStringLiteral("NRCERTIFIC"))
                   << JanelaTeste::celula(*w.DBGrid1, 0, QStringLiteral("VLCERTIFIC"));
            w.OKBtn->click();
            return w.result();
        });
        vaiPara(1, QStringLiteral("calc_VLCertific"));
        QTRY_COMPARE(gancho.classes, QStringList{QStringLiteral("TF_Certific")});
        QCOMPARE(vistos,
                 (QStringList{QStringLiteral("1"), QStringLiteral("1234563"), QStringLiteral("10,00")}));
        QVERIFY(d.roteiro->exibidas().isEmpty());
        // The movement "E" was never typed; the window took it from the line the certificate
        // belongs to.
        QCOMPARE(
            d.amb.conta(QStringLiteral("CERTIFIC"),
                        QStringLiteral("NRCERTIFIC = '1234563' AND VLCERTIFIC = 10 AND STMOVIMENT = 'E'")),
            1);
        // Once the window is accepted, the line shows the total of its certificates, here the
        // single one of 10.
        QCOMPARE(linhas()[QStringLiteral("calc_VLCertific")].asFloat(), 10.0);
    }
};

// Supplies main() with a QApplication for the widgets. The generated file is included after it
// because the class with Q_OBJECT is declared in this .cpp.
QTEST_MAIN(TestJanelaCafe)
#include "test_janela_cafe.moc"
