/*
 * Lets the user pick one row from a query that the caller sets and opens beforehand. Each time the
 * window shows, FormShow fits the columns to the rows loaded and empties the search edit. From
 * then on each change of the text goes through ed_PesqChange, which turns it to capitals and moves
 * q_pesq to a matching row. The grid and the caller share that dataset, so its current row is the
 * answer once the dialog is accepted.
 */
#include "UPesquisa.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

TF_Pesquisa::TF_Pesquisa(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Pesquisa"));
    setWindowTitle(QStringLiteral("Selecionar"));
    resize(417, 193);

    q_pesq = new Dataset(this);
    q_pesq->setObjectName(QStringLiteral("q_pesq"));
    q_pesq->setSql(QStringLiteral("SELECT * FROM CODIGOS ORDER BY CDCONTROLE"));

    dbg_Selecao = new DataGrid(this);
    dbg_Selecao->setObjectName(QStringLiteral("dbg_Selecao"));
    // The list is for choosing only: editing, inserting and removing rows are all switched off.
    DataGrid::Options o;
    o.editing = false;
    o.insert = false;
    o.remove = false;
    o.tabs = false;
    dbg_Selecao->setOptions(o);
    dbg_Selecao->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbg_Selecao->setSelectionMode(QAbstractItemView::SingleSelection);
    dbg_Selecao->setDataset(q_pesq);
    connect(dbg_Selecao, &QAbstractItemView::doubleClicked, this, [this] { dbg_SelecaoDblClick(); });

    ed_Pesq = new QLineEdit(this);
    ed_Pesq->setObjectName(QStringLiteral("ed_Pesq"));
    // textChanged, unlike textEdited, also fires on setText; ed_PesqChange counts on that to run
    // again after it changes the text to capitals.
    connect(ed_Pesq, &QLineEdit::textChanged, this, [this] { protegido([this] { ed_PesqChange(); }); });

    bt_OK = new QPushButton(QStringLiteral("OK"), this);
    bt_OK->setObjectName(QStringLiteral("bt_OK"));
    // As the default button it answers Enter, so a search can be typed and accepted without
    // leaving the edit.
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

namespace {
// Tells a description from a code by the DS prefix alone, in either case: DSNOME and dsnome both
// qualify.
bool ehDescricao(const Field& campo) {
    return campo.name().startsWith(QLatin1String("DS"), Qt::CaseInsensitive);
}

QString tituloPadrao(const Field& campo) {
    return ehDescricao(campo) ? QStringLiteral("Descrição") : QStringLiteral("Código");
}
} // namespace

// Walks the fields of q_pesq, so the query must have its fields by then. A field with no caption
// in origem gets its default head here at once.
void TF_Pesquisa::TitulosDe(const Dataset& origem) {
    for (int i = 0; i < q_pesq->fieldCount(); ++i) {
        const Field& campo = q_pesq->field(i);
        if (!campo.def().visible) continue;
        const Field* deOrigem = origem.findField(campo.name());
        dbg_Selecao->setColumnTitle(campo.name(), deOrigem && !deOrigem->def().label.isEmpty()
                                                      ? deOrigem->def().label
                                                      : tituloPadrao(campo));
    }
}

// Does nothing until the grid has a model and the query is open, so the caller opens the query
// before showing the window.
void TF_Pesquisa::ajustaColunas() {
    DatasetModel* modelo = dbg_Selecao->datasetModel();
    if (!modelo || !q_pesq->isActive()) return;
    const int colunas = modelo->columnCount();
    int descricao = -1;
    for (int c = 0; c < colunas && descricao < 0; ++c)
        if (ehDescricao(modelo->fieldAt(c))) descricao = c;
    // Without a DS field the last column plays the description. Of three columns with none, column
    // 2 stretches; with no columns at all the index stays at -1, which the check at the end
    // catches.
    if (descricao < 0) descricao = colunas - 1;
    const QFontMetrics medida = dbg_Selecao->fontMetrics();
    // The frame margin plus one pixel on either side, and one pixel more: a margin of 2 gives 2 *
    // (2 + 1) + 1 = 7.
    const int margens =
        2 * (dbg_Selecao->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, dbg_Selecao) + 1) + 1;
    for (int c = 0; c < colunas; ++c) {
        const Field& campo = modelo->fieldAt(c);
        // A head still showing a field's name: headed by what the field is.
        if (modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == campo.name())
            dbg_Selecao->setColumnTitle(campo.name(),
                                        c == descricao ? QStringLiteral("Descrição") : tituloPadrao(campo));
        // A code column as wide as its widest code with the cell's margins (the
        // grid keeps it no narrower than its head).
        if (c != descricao) {
            // Measures the displayed text of each row in the model, so the time taken grows with
            // the list. With no rows the width asked for is the margins alone.
            int largura = 0;
            for (int r = 0; r < modelo->rowCount(); ++r)
                largura = std::max(largura, medida.horizontalAdvance(modelo->index(r, c).data().toString()));
            dbg_Selecao->setColumnWidth(campo.name(), largura + margens);
        }
    }
    if (descricao >= 0) dbg_Selecao->setColumnFill(modelo->fieldAt(descricao).name());
}

void TF_Pesquisa::FormShow() {
    ajustaColunas();
    ed_Pesq->clear();
    ed_Pesq->setFocus();
}

// The search is typed in capitals; the list goes to the first row starting with it.
void TF_Pesquisa::ed_PesqChange() {
    const QString texto = ed_Pesq->text();
    if (texto != texto.toUpper()) {
        // setText sends the cursor to the end. Saving its place lets the user insert in the
        // middle: an a typed before BC becomes ABC with the cursor still after the A.
        const int cursor = ed_Pesq->cursorPosition();
        ed_Pesq->setText(texto.toUpper()); // runs this handler again with the capitals
        ed_Pesq->setCursorPosition(cursor);
        // The nested run started by setText has already done the search.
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
