#include "UPesquisa.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_Pesquisa::TF_Pesquisa(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Pesquisa"));
    setWindowTitle(QStringLiteral("Selecionar"));
    resize(417, 193);

    q_pesq = new Dataset(this);
    q_pesq->setObjectName(QStringLiteral("q_pesq"));
    q_pesq->setSql(QStringLiteral("SELECT * FROM CODIGOS ORDER BY CDCONTROLE"));

    dbg_Selecao = new DataGrid(this);
    dbg_Selecao->setObjectName(QStringLiteral("dbg_Selecao"));
    DataGrid::Options o;
    o.editing = false;
    o.insert = false;
    o.remove = false;
    dbg_Selecao->setOptions(o);
    dbg_Selecao->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg_Selecao->setSelectionMode(QAbstractItemView::SingleSelection);
    dbg_Selecao->setDataset(q_pesq);
    connect(dbg_Selecao, &QAbstractItemView::doubleClicked, this, [this] { dbg_SelecaoDblClick(); });

    ed_Pesq = new QLineEdit(this);
    ed_Pesq->setObjectName(QStringLiteral("ed_Pesq"));
    connect(ed_Pesq, &QLineEdit::textChanged, this, [this] { protegido([this] { ed_PesqChange(); }); });

    bt_OK = new QPushButton(QStringLiteral("OK"), this);
    bt_OK->setObjectName(QStringLiteral("bt_OK"));
    bt_OK->setDefault(true);
    connect(bt_OK, &QPushButton::clicked, this, &QDialog::accept);
    bt_cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    bt_cancel->setObjectName(QStringLiteral("bt_cancel"));
    connect(bt_cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(ed_Pesq, 1);
    botoes->addWidget(bt_OK);
    botoes->addWidget(bt_cancel);
    auto* l = new QVBoxLayout(this);
    l->addWidget(dbg_Selecao, 1);
    l->addLayout(botoes);
}

TF_Pesquisa::~TF_Pesquisa() = default;

void TF_Pesquisa::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    protegido([this] { FormShow(); });
}

void TF_Pesquisa::FormShow() {
    ed_Pesq->clear();
    ed_Pesq->setFocus();
}

// The search is typed in capitals; the list goes to the first row starting with it.
void TF_Pesquisa::ed_PesqChange() {
    const QString texto = ed_Pesq->text();
    if (texto != texto.toUpper()) {
        const int cursor = ed_Pesq->cursorPosition();
        ed_Pesq->setText(texto.toUpper()); // runs this handler again with the capitals
        ed_Pesq->setCursorPosition(cursor);
        return;
    }
    if (!q_pesq->isActive() || CampoPesquisa.isEmpty()) return;
    LocateOptions opcoes;
    opcoes.caseInsensitive = true;
    opcoes.partialKey = true;
    q_pesq->locate(CampoPesquisa, {texto}, opcoes);
}

void TF_Pesquisa::dbg_SelecaoDblClick() {
    accept();
}
