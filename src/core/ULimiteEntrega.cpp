/*
 * Edits the table of delivery deadlines in a modal dialog, one row per reference. The grid works
 * on t_LIMENTRE, while t_LIMENTREaux reads the same table only to look for duplicates. The dataset
 * hooks carry the rules: the old reference is kept when an edit begins and compared when the row
 * is posted. MostraLimiteEntrega sets the order, opening the data before the modal loop and
 * closing it afterwards.
 */
#include "ULimiteEntrega.h"

#include "DataGrid.h"
#include "Erros.h"
#include "Field.h"
#include "Modal.h"
#include "UUfir.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Shared by the dataset's duplicate-key message and the test made before posting, so both routes
// show the same text.
const QString JaExisteLimite = QStringLiteral("Já existe uma Data Limite com esta referência!");
} // namespace

TF_LimiteEntrega::TF_LimiteEntrega(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_LimiteEntrega"));
    setWindowTitle(QStringLiteral("Data Limite de Entrega"));

    t_LIMENTRE.setObjectName(QStringLiteral("t_LIMENTRE"));
    t_LIMENTRE.setTableName(QStringLiteral("LIMENTRE"));
    t_LIMENTRE.setIndexFieldNames(QStringLiteral("AAMMREF"));
    t_LIMENTRE.setDuplicateKeyMessage(JaExisteLimite);
    ConfiguraCampoReferencia(t_LIMENTRE.field(QStringLiteral("AAMMREF")), QStringLiteral("Referência"));
    t_LIMENTRE.field(QStringLiteral("DTENTREGA"))
        .setLabel(QStringLiteral("Data"))
        .setEditMask(QStringLiteral("!99/99/9999;1;_"));
    t_LIMENTRE.beforeEdit = [this](Dataset& ds) { t_LIMENTREBeforeEdit(ds); };
    t_LIMENTRE.beforePost = [this](Dataset& ds) { t_LIMENTREBeforePost(ds); };

    // A separate cursor on the same table: searching with t_LIMENTRE itself would move it off the
    // row being edited.
    t_LIMENTREaux.setObjectName(QStringLiteral("t_LIMENTREaux"));
    t_LIMENTREaux.setTableName(QStringLiteral("LIMENTRE"));
    t_LIMENTREaux.setIndexFieldNames(QStringLiteral("AAMMREF"));

    Grade = janela_tabela::criaGrade(*this, t_LIMENTRE, QStringLiteral("Grade"));
    const auto b = janela_tabela::criaBotoes(*this);
    cb_Novo = b.novo;
    cb_Exclui = b.exclui;
    cb_Salva = b.salva;
    cb_Cancela = b.cancela;
    connect(cb_Novo, &QPushButton::clicked, this, [this] { protegido([this] { cb_NovoClick(); }); });
    connect(cb_Exclui, &QPushButton::clicked, this, [this] { protegido([this] { cb_ExcluiClick(); }); });
    connect(cb_Salva, &QPushButton::clicked, this,
            [this] { protegido([this] { janela_tabela::salva(*this, *Grade, t_LIMENTRE); }); });
    connect(cb_Cancela, &QPushButton::clicked, this,
            [this] { protegido([this] { janela_tabela::cancela(*this, *Grade, t_LIMENTRE); }); });

    auto* painel = new QVBoxLayout;
    for (QPushButton* botao : {cb_Novo, cb_Exclui, cb_Salva, cb_Cancela})
        painel->addWidget(botao);
    painel->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(Grade, 1);
    layout->addLayout(painel);
    resize(360, 300);
}

TF_LimiteEntrega::~TF_LimiteEntrega() {
    // The grid is a child widget and outlives the datasets otherwise.
    Grade->setDataset(nullptr);
}

void TF_LimiteEntrega::FormShow() {
    t_LIMENTRE.open();
}

// Esc and the title-bar close both arrive here, so a pending edit is dropped before the dialog
// ends.
void TF_LimiteEntrega::reject() {
    protegido([this] {
        if (t_LIMENTRE.isActive() && t_LIMENTRE.isEditing()) t_LIMENTRE.cancel();
    });
    QDialog::reject();
}

void TF_LimiteEntrega::FormClose() {
    t_LIMENTRE.close();
}

void TF_LimiteEntrega::cb_NovoClick() {
    // A cell that refuses its text keeps the user on the current row, and nothing is appended.
    if (!Grade->commitEditor()) return;
    t_LIMENTRE.append();
    Grade->setFocus();
}

void TF_LimiteEntrega::cb_ExcluiClick() {
    if (!t_LIMENTRE.isActive() || t_LIMENTRE.recordCount() == 0) return;
    t_LIMENTRE.remove();
}

void TF_LimiteEntrega::t_LIMENTREBeforeEdit(Dataset& ds) {
    const Field& ref = ds.field(QStringLiteral("AAMMREF"));
    // Taken before the edit changes the field; a null reference is kept as an empty string.
    m_referenciaAnterior = ref.isNull() ? QString() : ref.asString();
}

void TF_LimiteEntrega::t_LIMENTREBeforePost(Dataset& ds) {
    const Field& ref = ds.field(QStringLiteral("AAMMREF"));
    const QString nova = ref.isNull() ? QString() : ref.asString();
    const bool inserindo = ds.state() == Dataset::State::Insert;
    // An unchanged reference is not searched, since the row would find itself: editing only the
    // date must pass.
    if (inserindo || nova != m_referenciaAnterior) {
        // Refreshed on later uses so that rows posted since the first search are seen.
        t_LIMENTREaux.isActive() ? t_LIMENTREaux.refresh() : t_LIMENTREaux.open();
        if (!nova.isEmpty() && t_LIMENTREaux.findKey({nova})) throw ErroRegra(JaExisteLimite);
    }
    // Tested after the duplicate search, so a row breaking both rules reports the duplicate.
    if (ds.field(QStringLiteral("DTENTREGA")).isNull())
        throw ErroRegra(QStringLiteral("Preencha a Data Limite!"));
}

void MostraLimiteEntrega(QWidget* dono) {
    protegido([dono] {
        TF_LimiteEntrega F_LimiteEntrega(dono);
        F_LimiteEntrega.FormShow();
        executaModal(F_LimiteEntrega);
        F_LimiteEntrega.FormClose();
    });
}
