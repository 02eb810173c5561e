// The document window's two fuel summary map pages: entries and exits, totals and
// stock, over the window's own map module, and the searches behind the counterpart
// and injunction columns.
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "LarguraColunas.h"
#include "PainelTitulo.h"
#include "RecordNavigator.h"
#include "UConsLiminar.h"
#include "UConsPessoa.h"
#include "UDMDia_MRESC.h"
#include "UDia.h"
#include "UKOVAUtils.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Builds the pages of the fuel map over the datasets of MRESCEditor and handles the keys and
// buttons of their grids. A key or button event looks up the selected column's field name, and
// that name decides what happens: a search opens, a code is cleared, or the key is left to the
// grid. Searches write their result into the grid's dataset only after they are accepted. A lookup
// column is cleared through the code field behind it, and paired fields are written and cleared
// together.
QColor corCinza() {
    return QApplication::palette().color(QPalette::Button);
}

// One flag ties the two marks of a column the user cannot change: with cinza it is both read-only
// and painted in the button colour. The colour is read from the palette when the column is built.
GridColumn coluna(const char* campo, const QString& titulo, int largura = 0, bool cinza = false) {
    GridColumn c(QString::fromLatin1(campo), titulo, largura);
    if (cinza) {
        c.readOnly = true;
        c.color = corCinza();
    }
    return c;
}

// Puts the grid's row in edit (appending one to an empty grid); false when there is
// no row to change.
bool editaLinha(Dataset& ds) {
    if (!ds.isActive()) return false;
    // Tested before emptiness, so a row already being edited or inserted is accepted as it is.
    if (ds.isEditing()) return true;
    // An empty dataset gives false and gains no row here; the search handler, in contrast, appends
    // one itself.
    if (ds.isEmpty()) return false;
    ds.edit();
    return true;
}

// With no selected field the name is an empty text, which matches none of the column names the
// handlers compare, so they do nothing.
QString nomeCampo(const DataGrid& grade) {
    const Field* f = grade.selectedField();
    return f ? f->name() : QString();
}

} // namespace

void TF_Dia::constroiPaginasMRESC() {
    // The entry grid's pointer doubles as the mark that both pages are built. A second call would
    // otherwise create every group and grid again.
    if (DBGrid_MVMRESC_Entrada) return;
    // The map module must exist before this call: it is dereferenced here and its datasets are
    // handed to the grids below.
    TDMDia_MRESC& m = *MRESCEditor;

    // ---- Movement page
    auto* lm = new QVBoxLayout(TabMRESCMovimento);
    lm->setContentsMargins(2, 2, 2, 2);
    lm->addWidget(PainelTitulo(TabMRESCMovimento, QString::fromUtf8("Mapa Resumo Combustível - Movimento")));
    // Builds one movement group, for entries or exits. The grid and the navigator come in as
    // references to pointers, so the assignments inside fill the window's own members.
    auto movimento = [&](const QString& legenda, const char* nomeGrupo, const char* nomeGrade,
                         const char* nomeNavegador, Dataset* ds, int ajuda, DataGrid*& grade,
                         RecordNavigator*& navegador) {
        auto* grupo = new QGroupBox(legenda, TabMRESCMovimento);
        grupo->setObjectName(QString::fromLatin1(nomeGrupo));
        navegador = new RecordNavigator(grupo);
        navegador->setObjectName(QString::fromLatin1(nomeNavegador));
        navegador->setConfirmDelete(false); // the module asks
        grade = new DataGrid(grupo);
        grade->setObjectName(QString::fromLatin1(nomeGrade));
        DataGrid::Options o = grade->options();
        o.confirmDelete = false;
        grade->setOptions(o);
        grade->setHelpTopic(ajuda);
        // The callbacks below capture this pointer by value, because they run long after the
        // lambda and its parameters are gone.
        DataGrid* g = grade;
        GridColumn ident = coluna("NRIDENT", QStringLiteral("Fornecedor"), 285);
        ident.followFieldVisibility = false;
        ident.onEditButton = [this, g] { DBGrid_MVMRESC_EntradaEditButtonClick(*g); };
        ident.pickOnly = true; // chosen in the search only
        // The counterpart's identification and name take what the other columns
        // leave; a long one shows whole in its tooltip.
        ident.fill = true;
        // The identification shows whole however narrow the page: the grid scrolls
        // sideways rather than cut it.
        ident.leastWidth = LarguraCelula(
            *grade, grade->fontMetrics().horizontalAdvance(QStringLiteral("00.000.000/0000-00 - ")));
        GridColumn liminar = coluna("NRLIMINAR", QStringLiteral("Liminar"), 160);
        liminar.followFieldVisibility = false;
        liminar.onEditButton = [this, g] { DBGrid_MVMRESC_EntradaEditButtonClick(*g); };
        liminar.pickOnly = true; // chosen in the search only
        GridColumn uf = coluna("UF_CALC", QStringLiteral("UF"), 25, true);
        uf.followFieldVisibility = false;
        grade->setDataset(ds, {coluna("NRORDEM", QStringLiteral("Ordem"), 45, true),
                               coluna("DSCOMBUST_LK", QString::fromUtf8("Tipo Combustível"), 200), ident, uf,
                               coluna("NRVOLUME", QStringLiteral("Volume"), 130),
                               coluna("DSUNIDADE_LK", QStringLiteral("Unidade"), 64, true), liminar});
        // Delete has to be taken first: its handler clears the cell, while the other one treats
        // keys as typed text and opens a search.
        grade->onKey = [this, g](QKeyEvent& tecla) {
            if (tecla.key() == Qt::Key_Delete) return DBGrid_MVMRESC_EntradaKeyDown(*g, tecla);
            return DBGrid_MVMRESC_EntradaKeyPress(*g, tecla);
        };
        // The navigator and the grid share one dataset, so both act on the same current row.
        navegador->setDataset(ds);
        auto* l = new QVBoxLayout(grupo);
        l->addWidget(navegador, 0, Qt::AlignLeft);
        l->addWidget(grade, 1);
        lm->addWidget(grupo, 1);
    };
    movimento(QString::fromUtf8("Entrada de Combustível"), "gb_MRESCEntrada", "DBGrid_MVMRESC_Entrada",
              "DBNavigator_Entrada", m.t_MRESCMV_Entrada, 133, DBGrid_MVMRESC_Entrada, DBNavigator_Entrada);
    // The exits use the same columns and handlers as the entries; the search handler tells them
    // apart by the grid's dataset.
    movimento(QString::fromUtf8("Saída de Combustível"), "gb_MRESCSaida", "DBGrid_MVMRESC_Saida",
              "DBNavigator_Saida", m.t_MRESCMV_Saida, 134, DBGrid_MVMRESC_Saida, DBNavigator_Saida);

    // ---- Totals page
    auto* lt = new QVBoxLayout(TabMRESCTotais);
    lt->setContentsMargins(2, 2, 2, 2);
    lt->addWidget(PainelTitulo(TabMRESCTotais, QString::fromUtf8("Mapa Resumo Combustível - Totais")));
    auto* gTotais = new QGroupBox(QString::fromUtf8("Totais de Combustível"), TabMRESCTotais);
    gTotais->setObjectName(QStringLiteral("gb_MRESCTotais"));
    DBGrid_MRESCTotais = new DataGrid(gTotais);
    DBGrid_MRESCTotais->setObjectName(QStringLiteral("DBGrid_MRESCTotais"));
    // Starts from fresh options and turns off editing, insertion and removal, since this grid only
    // displays the totals; its columns are all read-only as well.
    DataGrid::Options so;
    so.editing = false;
    so.insert = false;
    so.remove = false;
    so.tabs = false;
    DBGrid_MRESCTotais->setOptions(so);
    DBGrid_MRESCTotais->setHelpTopic(135);
    DBGrid_MRESCTotais->setDataset(m.q_MRESCTotais,
                                   {coluna("DSCOMBUST", QString::fromUtf8("Tipo Combustível"), 200, true),
                                    coluna("CDUF", QStringLiteral("UF"), 25, true),
                                    coluna("DSMOVIMENT_CALC", QStringLiteral("Movimento"), 70, true),
                                    coluna("VOLUMETOTAL", QStringLiteral("Volume"), 130, true),
                                    coluna("DSUNIDADE", QStringLiteral("Unidade"), 64, true)});
    (new QVBoxLayout(gTotais))->addWidget(DBGrid_MRESCTotais);
    lt->addWidget(gTotais, 1);

    auto* gEstoque = new QGroupBox(QString::fromUtf8("Estoque de Combustível"), TabMRESCTotais);
    gEstoque->setObjectName(QStringLiteral("gb_MRESCEstoque"));
    DBNavigator_Estoque = new RecordNavigator(gEstoque);
    DBNavigator_Estoque->setObjectName(QStringLiteral("DBNavigator_Estoque"));
    DBNavigator_Estoque->setConfirmDelete(false);
    DBGrid_MRESCEstoque = new DataGrid(gEstoque);
    DBGrid_MRESCEstoque->setObjectName(QStringLiteral("DBGrid_MRESCEstoque"));
    DataGrid::Options eo = DBGrid_MRESCEstoque->options();
    eo.confirmDelete = false;
    DBGrid_MRESCEstoque->setOptions(eo);
    DBGrid_MRESCEstoque->setHelpTopic(136);
    DBGrid_MRESCEstoque->setDataset(m.t_MRESCEstoque,
                                    {coluna("DSCOMBUST_LK", QString::fromUtf8("Tipo Combustível"), 200),
                                     coluna("DSUNIDADE_LK", QStringLiteral("Unidade"), 64, true),
                                     coluna("NRVOLINI", QStringLiteral("Volume Inicial"), 130),
                                     coluna("NRVOLUMEFINAL_CALC", QStringLiteral("Volume Final"), 130, true),
                                     coluna("DSOBSERV", QString::fromUtf8("Observação"), 64)});
    // Only Delete reaches the handler; any other key gives false at once and stays with the grid.
    DBGrid_MRESCEstoque->onKey = [this](QKeyEvent& tecla) {
        return tecla.key() == Qt::Key_Delete && DBGrid_MRESCEstoqueKeyDown(tecla);
    };
    DBNavigator_Estoque->setDataset(m.t_MRESCEstoque);
    auto* le = new QVBoxLayout(gEstoque);
    le->addWidget(DBNavigator_Estoque, 0, Qt::AlignLeft);
    le->addWidget(DBGrid_MRESCEstoque, 1);
    lt->addWidget(gEstoque, 1);
}

// Serves both movement grids, from the cell button as well as from a typed character. A cancelled
// search returns before the row enters edit, so the dataset stays untouched.
void TF_Dia::DBGrid_MVMRESC_EntradaEditButtonClick(DataGrid& grade) {
    Dataset* ds = grade.dataset();
    if (!ds || !ds->isActive()) return;
    const QString campo = nomeCampo(grade);
    if (campo == QLatin1String("NRIDENT")) {
        Tf_ConsPessoa f_ConsPessoa(this);
        const QString titulo = ds == MRESCEditor->t_MRESCMV_Entrada ? QStringLiteral("Fornecedor")
                                                                    : QStringLiteral("Consumidor");
        if (f_ConsPessoa.AbrePesquisaPessoa(titulo, QString(), false, true, true,
                                            ds->field(QStringLiteral("TPCONS")).asString()) !=
            QDialog::Accepted)
            return;
        // A row already in edit is kept. Otherwise an empty table receives a new row and a table
        // with rows has its current one put in edit.
        if (!ds->isEditing()) ds->isEmpty() ? ds->append() : ds->edit();
        // The person type is stored along with the identification, and the next search on this row
        // receives it as its starting type.
        ds->field(QStringLiteral("TPCONS")).setValue(f_ConsPessoa.ObtemTipoPessoa());
        const QString ident = f_ConsPessoa.ObtemIdentificacao();
        if (ident.isEmpty())
            ds->field(QStringLiteral("NRIDENT")).clear();
        else
            ds->field(QStringLiteral("NRIDENT")).setValue(ident);
    } else if (campo == QLatin1String("NRLIMINAR")) {
        Tf_ConsLiminar f_ConsLiminar(this);
        QDate inicio = ds->field(QStringLiteral("DTINICOMB")).asDate();
        // The row's own start date comes first; the looked-up one serves only when that is missing
        // or invalid.
        if (!inicio.isValid()) inicio = ds->field(QStringLiteral("DTINICOMB_LK")).asDate();
        if (f_ConsLiminar.AbrePesquisaLiminar(Inscricao, ds->field(QStringLiteral("CDCOMBUST")).asString(),
                                              inicio, CalculaInicioReferencia(Referencia),
                                              CalculaFimReferencia(Referencia)) != QDialog::Accepted)
            return;
        if (!ds->isEditing()) ds->isEmpty() ? ds->append() : ds->edit();
        // The scope and the number together identify the chosen injunction, so both are copied
        // from the search's current row while the dialog still exists.
        ds->field(QStringLiteral("TPAMBITO"))
            .setValue(f_ConsLiminar.q_Master->field(QStringLiteral("TPAMBITO")).storedValue());
        ds->field(QStringLiteral("NRLIMINAR"))
            .setValue(f_ConsLiminar.q_Master->field(QStringLiteral("NRLIMINAR")).storedValue());
        // Pending events run here, and they may change the row or the grid; nothing after this
        // point relies on either.
        QCoreApplication::processEvents();
    }
}

// In the two search columns a typed character opens the search instead of entering the cell. The
// character itself is dropped, and the key counts as handled even when the search is cancelled.
bool TF_Dia::DBGrid_MVMRESC_EntradaKeyPress(DataGrid& grade, QKeyEvent& tecla) {
    const QString campo = nomeCampo(grade);
    if (campo != QLatin1String("NRIDENT") && campo != QLatin1String("NRLIMINAR")) return false;
    const QString texto = tecla.text();
    // Control characters are left to the grid: Tab (9), Enter (13) and Escape (27) fall below 32,
    // and 127 is the delete character. A space (32) or an "A" (65) opens the search.
    if (texto.isEmpty() || texto.at(0).unicode() < 32 || texto.at(0).unicode() == 127) return false;
    // Combinations with Ctrl or Alt are not typing and pass on; Shift is not tested, so capitals
    // open the search too.
    if (tecla.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    DBGrid_MVMRESC_EntradaEditButtonClick(grade);
    return true;
}

// Delete empties the selected cell by clearing the stored fields behind it, not the displayed one.
// With Ctrl held, or on any other column, it gives false and the key goes on.
bool TF_Dia::DBGrid_MVMRESC_EntradaKeyDown(DataGrid& grade, QKeyEvent& tecla) {
    if (tecla.key() != Qt::Key_Delete || (tecla.modifiers() & Qt::ControlModifier)) return false;
    Dataset* ds = grade.dataset();
    const QString campo = nomeCampo(grade);
    QStringList limpa;
    // The column shows a looked-up description, so it is the fuel code that must be cleared.
    if (campo == QLatin1String("DSCOMBUST_LK"))
        limpa = {QStringLiteral("CDCOMBUST")};
    else if (campo == QLatin1String("NRIDENT"))
        limpa = {QStringLiteral("TPCONS"), QStringLiteral("NRIDENT")};
    else if (campo == QLatin1String("NRLIMINAR"))
        limpa = {QStringLiteral("TPAMBITO"), QStringLiteral("NRLIMINAR")};
    else
        return false;
    // The fields can only be cleared once the row is in edit; without a row nothing is changed.
    if (ds && editaLinha(*ds))
        for (const QString& nome : limpa)
            ds->field(nome).clear();
    // The key counts as handled even when there was no row to clear.
    return true;
}

// The stock grid's counterpart of the movement handler: Delete acts only on the fuel column, where
// it clears the code behind the description.
bool TF_Dia::DBGrid_MRESCEstoqueKeyDown(QKeyEvent& tecla) {
    if (tecla.key() != Qt::Key_Delete || (tecla.modifiers() & Qt::ControlModifier)) return false;
    Dataset* ds = MRESCEditor->t_MRESCEstoque;
    // A closed table leaves the key unhandled here, while an open but empty one still takes it and
    // clears nothing.
    if (nomeCampo(*DBGrid_MRESCEstoque) != QLatin1String("DSCOMBUST_LK") || !ds->isActive()) return false;
    if (editaLinha(*ds)) ds->field(QStringLiteral("CDCOMBUST")).clear();
    return true;
}
