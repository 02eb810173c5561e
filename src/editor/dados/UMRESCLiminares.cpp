/*
 * Edits court injunctions and the fuels tied to them, in two grids bound to datasets of the module
 * passed to InicializaLiminares. The constructor builds only widgets, so InicializaLiminares has
 * to run before the window is of use: it binds the grids, lists the taxpayers and hooks the
 * module's notification. Choosing a taxpayer then ranges the injunctions to that one. The module
 * reports back through the notification, which locks or frees the key columns. Closing saves
 * through the module and is refused while a cell or the save fails.
 */
#include "UMRESCLiminares.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "JanelaMRESC.h"
#include "PainelTitulo.h"
#include "RecordNavigator.h"
#include "UDMDia_MRESC.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_MRESCLiminares::Tfrm_MRESCLiminares(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_MRESCLiminares"));
    setWindowTitle(QString::fromUtf8("Combustível - Manter Liminares"));
    setModal(true);

    auto* cabecalho = PainelTitulo(this, QStringLiteral("pn_Cabecalho"),
                                   QString::fromUtf8("Mapa Resumo Combustível - Liminares"));

    auto* gbContrib = new QGroupBox(QStringLiteral("Contribuinte"), this);
    gbContrib->setObjectName(QStringLiteral("gb_Contribuinte"));
    cb_contrib = new QComboBox(gbContrib);
    cb_contrib->setObjectName(QStringLiteral("cb_contrib"));
    cb_contrib->setEditable(false);
    cb_contrib->installEventFilter(this);
    cb_contrib->setProperty("helpTopic", 117);
    (new QVBoxLayout(gbContrib))->addWidget(cb_contrib);
    // activated is raised by the user's choice alone, so filling the list and resetting its index
    // in InicializaLiminares do not run cb_contribChange.
    connect(cb_contrib, &QComboBox::activated, this, [this] { protegido([this] { cb_contribChange(); }); });

    auto* gbLim = new QGroupBox(QStringLiteral("Liminares do Contribuinte"), this);
    gbLim->setObjectName(QStringLiteral("gb_Liminares"));
    DBNavigator_Lim = new RecordNavigator(gbLim);
    DBNavigator_Lim->setObjectName(QStringLiteral("DBNavigator_Lim"));
    DBNavigator_Lim->setConfirmDelete(false);
    DBGrid_MRESCLim = new DataGrid(gbLim);
    DBGrid_MRESCLim->setObjectName(QStringLiteral("DBGrid_MRESCLim"));
    DBGrid_MRESCLim->setHelpTopic(118);
    auto* ll = new QVBoxLayout(gbLim);
    ll->addWidget(DBNavigator_Lim, 0, Qt::AlignLeft);
    ll->addWidget(DBGrid_MRESCLim, 1);

    auto* gbComb = new QGroupBox(QString::fromUtf8("Combustíveis Autorizados"), this);
    gbComb->setObjectName(QStringLiteral("gb_Combustiveis"));
    DBNavigator_TpComb = new RecordNavigator(gbComb);
    DBNavigator_TpComb->setObjectName(QStringLiteral("DBNavigator_TpComb"));
    DBNavigator_TpComb->setConfirmDelete(false);
    DBGrid_MRESCTpCombLim = new DataGrid(gbComb);
    DBGrid_MRESCTpCombLim->setObjectName(QStringLiteral("DBGrid_MRESCTpCombLim"));
    DBGrid_MRESCTpCombLim->setHelpTopic(119);
    auto* lc = new QVBoxLayout(gbComb);
    lc->addWidget(DBNavigator_TpComb, 0, Qt::AlignLeft);
    lc->addWidget(DBGrid_MRESCTpCombLim, 1);
    for (DataGrid* g : {DBGrid_MRESCLim, DBGrid_MRESCTpCombLim}) {
        DataGrid::Options o = g->options();
        o.confirmDelete = false; // the module asks
        g->setOptions(o);
    }
    // Delete on the fuel column empties the fuel; a row left without one is not stored.
    DBGrid_MRESCTpCombLim->onKey = [this](QKeyEvent& e) {
        // Returning false leaves the key to the grid; Delete pressed with Ctrl is not taken here.
        if (e.key() != Qt::Key_Delete || (e.modifiers() & Qt::ControlModifier)) return false;
        Field* f = DBGrid_MRESCTpCombLim->selectedField();
        Dataset* c = DBGrid_MRESCTpCombLim->dataset();
        // The column shown is the looked-up description, but what gets cleared below is the code
        // behind it, CDCOMBUST.
        if (!f || !c || !c->isActive() || f->name() != QLatin1String("DSCOMBUST_LK")) return false;
        if (!c->isEditing()) c->edit();
        c->field(QStringLiteral("CDCOMBUST")).clear();
        return true;
    };

    auto* botoes = janela_mresc::botaoFechar(*this, CB_Cancelar);
    auto* l = new QVBoxLayout(this);
    l->addWidget(cabecalho);
    l->addWidget(gbContrib);
    l->addWidget(gbLim, 2);
    l->addWidget(gbComb, 1);
    l->addLayout(botoes);
    setFixedSize(680, 520);
}

Tfrm_MRESCLiminares::~Tfrm_MRESCLiminares() {
    // The notification's handler captures this window, so it is switched off before the window
    // goes. m_dm is a QPointer and reads null when the module was destroyed first.
    if (m_dm) m_dm->NotificaLiminares.habilitada = false;
}

bool Tfrm_MRESCLiminares::eventFilter(QObject* objeto, QEvent* evento) {
    // The taxpayer is chosen with the mouse: keys do nothing in the list.
    if (objeto == cb_contrib && (evento->type() == QEvent::KeyPress || evento->type() == QEvent::KeyRelease))
        return true;
    return QDialog::eventFilter(objeto, evento);
}

void Tfrm_MRESCLiminares::InicializaLiminares(TDMDia_MRESC& DM) {
    m_dm = &DM;
    GridColumn ambito = GridColumn(QStringLiteral("TPAMBITO"), QString::fromUtf8("Âmbito"), 77);
    ambito.pickList = {QStringLiteral("Estadual"), QStringLiteral("Federal")};
    DBGrid_MRESCLim->setDataset(
        DM.q_MRESCLim(), {ambito, GridColumn(QStringLiteral("NRLIMINAR"), QString::fromUtf8("Número"), 100),
                          GridColumn(QStringLiteral("DTCONCESS"), QString::fromUtf8("Data Concessão"), 100),
                          GridColumn(QStringLiteral("DTCASSACAO"), QString::fromUtf8("Data Cassação"), 100),
                          GridColumn(QStringLiteral("DSOBSERV"), QString::fromUtf8("Observações"), 226)});
    DBNavigator_Lim->setDataset(DM.q_MRESCLim());
    GridColumn unidade = GridColumn(QStringLiteral("DSUNIDADE_LK"), QStringLiteral("Unidade"), 124);
    // The unit follows from the fuel, so it cannot be typed and is painted in the button colour to
    // show that.
    unidade.readOnly = true;
    unidade.color = QApplication::palette().color(QPalette::Button);
    DBGrid_MRESCTpCombLim->setDataset(
        DM.q_MRESCTPCombLim(),
        {GridColumn(QStringLiteral("DSCOMBUST_LK"), QString::fromUtf8("Combustível"), 220), unidade});
    DBNavigator_TpComb->setDataset(DM.q_MRESCTPCombLim());

    Dataset& trrs = *DM.q_obterTRRs();
    // Closed and opened again so that the list is read afresh each time the window is prepared.
    trrs.close();
    trrs.open();
    cb_contrib->clear();
    for (trrs.first(); !trrs.eof(); trrs.next())
        cb_contrib->addItem(trrs.field(QStringLiteral("DSCONTRIB_CALC")).asString());
    // A combo box selects its first item when items are added; -1 takes that back, so no taxpayer
    // looks chosen while both grids are empty.
    cb_contrib->setCurrentIndex(-1);
    if (!trrs.isEmpty()) trrs.first();
    trrs.close();
    DM.q_MRESCLim()->close();
    DM.q_MRESCTPCombLim()->close();
    DM.NotificaLiminares.procedimento = [this](bool flag) { liminaresControl(flag); };
    DM.NotificaLiminares.habilitada = true;
}

// Looks the columns up by name, so the grid must have received its columns from
// InicializaLiminares first. The repaint makes the new state show at once.
void Tfrm_MRESCLiminares::defineColunasChave(bool somenteLeitura) {
    for (const char* campo : {"TPAMBITO", "NRLIMINAR", "DTCONCESS"})
        DBGrid_MRESCLim->column(QString::fromLatin1(campo)).readOnly = somenteLeitura;
    DBGrid_MRESCLim->viewport()->update();
}

void Tfrm_MRESCLiminares::liminaresControl(bool flag) {
    defineColunasChave(flag);
    m_flag = flag;
}

void Tfrm_MRESCLiminares::cb_contribChange() {
    if (!m_dm) return;
    Dataset& lim = *m_dm->q_MRESCLim();
    // The row being typed is stored while the range is still that of the previous taxpayer. If the
    // post throws, the lines below do not run and the row is not lost to the close.
    if (lim.isActive() && lim.isEditing()) lim.post();
    lim.close();
    Dataset& trrs = *m_dm->q_obterTRRs();
    if (!trrs.isActive()) trrs.open();
    // The first 12 characters of the entry are the NRINSCEST used as the key; the rest is for
    // reading only.
    const QString inscricao = cb_contrib->currentText().left(12);
    trrs.locate(QStringLiteral("NRINSCEST"), {inscricao});
    // Freed before the injunctions are opened, so that a notification raised during the opening
    // has the last word.
    defineColunasChave(false);
    m_dm->q_MRESCTPCombLim()->close();
    // Equal lower and upper bounds keep just this taxpayer's rows.
    lim.setRange({inscricao}, {inscricao});
    lim.open();
}

// In Qt accept, reject, Esc and the frame's close button all end here, so each way out saves. A
// return before QDialog::done keeps the window open. The grids are committed first, since a cell
// still in its editor would not reach the save.
void Tfrm_MRESCLiminares::done(int resultado) {
    if (m_dm) {
        for (DataGrid* g : {DBGrid_MRESCLim, DBGrid_MRESCTpCombLim})
            if (!g->commitEditor()) return;
        if (!protegido([this] { m_dm->GravaAlteracoesMRESC(); })) return;
        // Switched off only once the save went through: after a refused close the window goes on
        // being notified.
        m_dm->NotificaLiminares.habilitada = false;
    }
    QDialog::done(resultado);
}
