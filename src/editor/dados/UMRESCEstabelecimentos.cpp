/*
 * Edits the shared establishments list in a modal dialog, with a grid and a navigator on the
 * dataset of a fuel map module. InicializaEstabelecimentos has to run first: it binds the dataset
 * and registers estabControl, which the module calls to lock or free the key columns. Closing
 * passes through done, which stores pending edits before the dialog may end.
 */
#include "UMRESCEstabelecimentos.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "JanelaMRESC.h"
#include "PainelTitulo.h"
#include "RecordNavigator.h"
#include "UDMDia_MRESC.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

Tfrm_MRESCEstabelecimentos::Tfrm_MRESCEstabelecimentos(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frm_MRESCEstabelecimentos"));
    setWindowTitle(QString::fromUtf8("Combustível - Manter Estabelecimentos"));
    setModal(true);

    auto* cabecalho = PainelTitulo(this, QStringLiteral("pn_Cabecalho"),
                                   QString::fromUtf8("Mapa Resumo Combustível - Estabelecimentos"));

    DBNavigator1 = new RecordNavigator(this);
    DBNavigator1->setObjectName(QStringLiteral("DBNavigator1"));
    DBNavigator1->setConfirmDelete(false); // the module asks
    DBGrid_MRESCEstab = new DataGrid(this);
    DBGrid_MRESCEstab->setObjectName(QStringLiteral("DBGrid_MRESCEstab"));
    DBGrid_MRESCEstab->setHelpTopic(116);
    DataGrid::Options o = DBGrid_MRESCEstab->options();
    o.confirmDelete = false;
    DBGrid_MRESCEstab->setOptions(o);

    auto* botoes = janela_mresc::botaoFechar(*this, CB_Cancelar);
    auto* l = new QVBoxLayout(this);
    l->addWidget(cabecalho);
    l->addWidget(DBNavigator1, 0, Qt::AlignLeft);
    l->addWidget(DBGrid_MRESCEstab, 1);
    l->addLayout(botoes);
    setFixedSize(680, 360);
}

// The module's callback captures this window, so it is switched off before the window goes. m_dm
// turns null by itself if the module was destroyed first.
Tfrm_MRESCEstabelecimentos::~Tfrm_MRESCEstabelecimentos() {
    if (m_dm) m_dm->NotificaEstabelecimentos.habilitada = false;
}

void Tfrm_MRESCEstabelecimentos::InicializaEstabelecimentos(TDMDia_MRESC& DM) {
    m_dm = &DM;
    Dataset* e = DM.t_MRESCEstab();
    GridColumn tipo = GridColumn(QStringLiteral("TPPESSOA"), QStringLiteral("Tipo Pessoa"), 90);
    tipo.pickList = {QString::fromUtf8("Jurídica"), QString::fromUtf8("Física")};
    GridColumn uf = GridColumn(QStringLiteral("LK_UF"), QStringLiteral("UF"), 178);
    DBGrid_MRESCEstab->setDataset(
        e, {tipo, GridColumn(QStringLiteral("NRIDENT"), QStringLiteral("CNPJ/CPF"), 124),
            GridColumn(QStringLiteral("DSRAZAOSOC"), QString::fromUtf8("Razão Social/Nome"), 215), uf});
    DBNavigator1->setDataset(e);

    DM.NotificaEstabelecimentos.procedimento = [this](bool flag) { estabControl(flag); };
    DM.NotificaEstabelecimentos.habilitada = true;
    // A list already open (the document's own map) is read again.
    const bool aberta = e->isActive();
    // aberta was read before this call, so a list opened here is not read twice.
    DM.AbreEstabelecimentos();
    if (aberta) e->refresh();
    // Sets the initial lock directly. An empty list leaves the keys editable, so the first
    // establishment can be typed.
    estabControl(e->state() != Dataset::State::Insert && !e->isEmpty());
}

void Tfrm_MRESCEstabelecimentos::estabControl(bool flag) {
    for (const char* campo : {"TPPESSOA", "NRIDENT"})
        DBGrid_MRESCEstab->column(QString::fromLatin1(campo)).readOnly = flag;
    DBGrid_MRESCEstab->viewport()->update();
}

void Tfrm_MRESCEstabelecimentos::done(int resultado) {
    if (m_dm) {
        // The text still in the cell editor must reach the row before the module stores it.
        if (!DBGrid_MRESCEstab->commitEditor()) return;
        // This also stores pending entries, exits, stock and injunctions, so a row refused there
        // keeps this window open too.
        if (!protegido([this] { m_dm->GravaAlteracoesMRESC(); })) return;
        m_dm->NotificaEstabelecimentos.habilitada = false;
    }
    QDialog::done(resultado);
}
