/*
 * Edits the LIMENTRE table in a grid, one delivery date per reference. MostraLimiteEntrega builds
 * the dialog, opens the table, runs the modal loop and closes the table again. Rows typed in the
 * grid pass through the BeforeEdit and BeforePost handlers, which share m_referenciaAnterior: the
 * first notes the reference a row started with, the second compares it with the one being saved
 * and refuses duplicates and missing dates.
 */
#include "ULimiteEntrega.h"

#include "DataGrid.h"
#include "Erros.h"
#include "Field.h"
#include "Modal.h"
#include "UUfir.h"

#include <QVBoxLayout>

namespace {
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

    t_LIMENTREaux.setObjectName(QStringLiteral("t_LIMENTREaux"));
    t_LIMENTREaux.setTableName(QStringLiteral("LIMENTRE"));
    t_LIMENTREaux.setIndexFieldNames(QStringLiteral("AAMMREF"));

    Grade = janela_tabela::criaGrade(*this, t_LIMENTRE, QStringLiteral("Grade"));
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(Grade);
    janela_tabela::Botoes& botoes = *this;
    // The buttons montaJanela hands back are stored in this window's own Botoes base; the
    // reference above selects that base as the target of the assignment.
    botoes = janela_tabela::montaJanela(
        *this, esquerda, *Grade, t_LIMENTRE, [this] { janela_tabela::novaLinha(*Grade, t_LIMENTRE); },
        [this] { cb_ExcluiClick(); });
    resize(360, 300);
}

TF_LimiteEntrega::~TF_LimiteEntrega() {
    // The grid is a child widget and outlives the datasets otherwise.
    Grade->setDataset(nullptr);
}

void TF_LimiteEntrega::FormShow() {
    t_LIMENTRE.open();
}

void TF_LimiteEntrega::reject() {
    // Runs under protegido so that a failure while discarding is reported and the dialog still
    // closes.
    protegido([this] { janela_tabela::descarta(t_LIMENTRE); });
    QDialog::reject();
}

void TF_LimiteEntrega::FormClose() {
    t_LIMENTRE.close();
}

void TF_LimiteEntrega::cb_ExcluiClick() {
    if (!t_LIMENTRE.isActive() || t_LIMENTRE.recordCount() == 0) return;
    t_LIMENTRE.remove();
}

void TF_LimiteEntrega::t_LIMENTREBeforeEdit(Dataset& ds) {
    m_referenciaAnterior = janela_tabela::referencia(ds);
}

void TF_LimiteEntrega::t_LIMENTREBeforePost(Dataset& ds) {
    const QString nova = janela_tabela::referencia(ds);
    const bool inserindo = ds.state() == Dataset::State::Insert;
    // A row edited without touching its reference skips the lookup, because it would find itself.
    // Changing March to April, or inserting, does search. The search uses t_LIMENTREaux, so the
    // row pending in t_LIMENTRE keeps its place.
    if (inserindo || nova != m_referenciaAnterior) {
        if (!nova.isEmpty() && janela_tabela::chaveExiste(t_LIMENTREaux, {nova}))
            throw ErroRegra(JaExisteLimite);
    }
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
