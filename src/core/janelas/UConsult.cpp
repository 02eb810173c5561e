/*
 * Shows a modal dialog that lists the documents of a chosen taxpayer and opens or deletes one of
 * them. Choosing a taxpayer runs three queries and fills the grid, while Tipos records, row by
 * row, which kind of document each line is; the buttons and the double click rely on that code to
 * decide what to do. Opening gathers the document's data into a ResultadoAbrirDocumento and hands
 * it to the callback given at construction. The taxpayer table stays open from the first show
 * until the dialog finishes, because both the list and the lookups read it.
 */
#include "UConsult.h"

#include "Dataset.h"
#include "Erros.h"
#include "FechaAoFim.h"
#include "Mensagens.h"
#include "Modal.h"
#include "UComandDocumento.h"
#include "UComandExclusao.h"
#include "UComandLinhas.h"
#include "UEsquema.h"
#include "UGlobal.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString TextoNormal = QStringLiteral("KOVA-Regime Normal");
const QString TextoEstimativa = QStringLiteral("KOVA-Regime Estimativa");
const QString TextoProdutor = QStringLiteral("Produtor Rural");

// Builds a query with its declared fields but leaves it closed, since the taxpayer parameter is
// only known in cbx_ContrChange. Text fields are declared with size 12, the others with 0.
Dataset* consulta(QObject* dono, const char* nome, const QString& sql,
                  std::initializer_list<std::pair<const char*, ColumnType>> campos) {
    auto* q = new Dataset(dono);
    q->setObjectName(QString::fromLatin1(nome));
    q->setSql(sql);
    for (const auto& [campo, tipo] : campos)
        q->addField(FieldDef(QString::fromLatin1(campo), tipo, tipo == ColumnType::Text ? 12 : 0));
    return q;
}

} // namespace

// Only builds the widgets and datasets; no data is read until showEvent. The widgets have the
// dialog as their parent or are laid out in it, so Qt deletes them with it.
TF_Consult::TF_Consult(AbridorDocumento abridor, QWidget* parent)
    : QDialog(parent), m_abridor(std::move(abridor)) {
    setObjectName(QStringLiteral("F_Consult"));
    setWindowTitle(QStringLiteral("Consultar/Excluir Documentos por Contribuinte"));

    auto* rotulo = new QLabel(QStringLiteral("Contribuinte:"), this);
    cbx_Contr = new QComboBox(this);
    cbx_Contr->setObjectName(QStringLiteral("cbx_Contr"));
    cbx_Contr->setEditable(false);
    cbx_Contr->setMinimumWidth(420);
    // The filter sees the keys before the combo box does, which is how eventFilter can hold back
    // its search by typing.
    cbx_Contr->installEventFilter(this);
    rotulo->setBuddy(cbx_Contr);
    connect(cbx_Contr, &QComboBox::currentIndexChanged, this,
            [this] { protegido([this] { cbx_ContrChange(); }); });

    Grade = new QTableWidget(this);
    Grade->setObjectName(QStringLiteral("Grade"));
    Grade->setColumnCount(2);
    Grade->setHorizontalHeaderLabels({QStringLiteral("Ref."), QStringLiteral("Tipo do Documento")});
    Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    Grade->setSelectionMode(QAbstractItemView::SingleSelection);
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Whole rows are chosen: Tab leaves the list for the buttons instead of walking
    // its cells.
    Grade->setTabKeyNavigation(false);
    Grade->verticalHeader()->setVisible(false);
    Grade->horizontalHeader()->setStretchLastSection(true);
    Grade->setColumnWidth(0, 90);
    connect(Grade, &QTableWidget::cellDoubleClicked, this,
            [this] { protegido([this] { GradeDblClick(); }); });

    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    connect(BitBtn1, &QPushButton::clicked, this, [this] { protegido([this] { BitBtn1Click(); }); });
    BitBtn2 = new QPushButton(QStringLiteral("Excluir"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    connect(BitBtn2, &QPushButton::clicked, this, [this] { protegido([this] { BitBtn2Click(); }); });

    auto* topo = new QHBoxLayout;
    topo->addWidget(rotulo);
    topo->addWidget(cbx_Contr, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    auto* l = new QVBoxLayout(this);
    l->addLayout(topo);
    l->addWidget(Grade, 1);
    l->addLayout(botoes);
    resize(560, 380);

    t_Contr = new Dataset(this);
    t_Contr->setObjectName(QStringLiteral("t_Contr"));
    t_Contr->setTableName(QStringLiteral("SITCONTR"));
    t_Contr->setIndexFieldNames(QStringLiteral("NRINSCEST"));
    t_Contr->setReadOnly(true);
    // Calculated text shown in the list, made of registration and name. FormShow stores the bare
    // registration beside it as item data, so nothing has to cut this text apart again.
    t_Contr->addField(FieldDef(QStringLiteral("Descricao"), ColumnType::Text, 60, FieldKind::Calculated));
    t_Contr->onCalcFields = [](Dataset& ds) {
        ds[QStringLiteral("Descricao")].setValue(ds["NRINSCEST"].asString() + QLatin1Char(' ') +
                                                 ds["DSRAZAOSOC"].asString());
    };

    // Year and month as one number, so the references sort in time order.
    q_Dia = consulta(this, "q_Dia",
                     QStringLiteral("SELECT CDINSCEST, DTREF, DIATIPO, "
                                    "CAST(%1 AS INTEGER) AS dtref_int "
                                    "FROM SITDIA WHERE CDINSCEST = :nrinscest ORDER BY dtref_int")
                         .arg(QLatin1String(SqlAnoMesReferencia)),
                     {{"CDINSCEST", ColumnType::Text},
                      {"DTREF", ColumnType::Text},
                      {"DIATIPO", ColumnType::Integer},
                      {"dtref_int", ColumnType::Integer}});
    // DTREF casts straight to a sortable number in this table, without the rearranging the other
    // two queries need. dtref_str is the text that goes into the grid and later to
    // ExcluiDocumentoDS.
    q_DiaSimp = consulta(this, "q_DiaSimp",
                         QStringLiteral("SELECT NRINSCEST, CAST(DTREF AS INTEGER) AS dtref_int, "
                                        "%1 AS dtref_str "
                                        "FROM DIASIMPL WHERE NRINSCEST = :nrinscest ORDER BY dtref_int")
                             .arg(QLatin1String(SqlReferenciaAnoMes)),
                         {{"NRINSCEST", ColumnType::Text},
                          {"dtref_int", ColumnType::Integer},
                          {"dtref_str", ColumnType::Text}});
    q_ProdRural = consulta(
        this, "q_ProdRural",
        QStringLiteral("SELECT NRINSCEST, DTREF, "
                       "CAST(%1 AS INTEGER) AS dtref_int "
                       "FROM PRODUTORRURAL WHERE NRINSCEST = :nrinscest ORDER BY dtref_int")
            .arg(QLatin1String(SqlAnoMesReferencia)),
        {{"NRINSCEST", ColumnType::Text}, {"DTREF", ColumnType::Text}, {"dtref_int", ColumnType::Integer}});

    t_DIA = new Dataset(this);
    t_DIA->setObjectName(QStringLiteral("t_DIA"));
    t_DIA->setTableName(QStringLiteral("SITDIA"));
    // The field order here is the order in which GradeDblClick passes its range and key values:
    // registration, then reference.
    t_DIA->setIndexFieldNames(QStringLiteral("CDINSCEST;DTREF"));
    t_DIA->setReadOnly(true);

    // accept, reject and closing the window all end in finished, so this one connection covers
    // every way out.
    connect(this, &QDialog::finished, this, [this] { protegido([this] { FormClose(); }); });
    // Starts the grid in the state adicionaLinha expects: one blank row and m_preenchida false.
    limpaGrade();
}

TF_Consult::~TF_Consult() = default;

void TF_Consult::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A show event can come again while the dialog is in use; the open table marks that the list
    // is already filled, so the user's choice is not thrown away.
    if (!t_Contr->isActive()) protegido([this] { FormShow(); });
}

// A taxpayer is chosen from the list only: typed characters and Delete do nothing.
// The keys that carry a control character are the window's, as in every other one:
// Tab and Shift+Tab move on, Enter presses the default button, Esc closes.
bool TF_Consult::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == cbx_Contr && evento->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(evento);
        const QString texto = tecla->text();
        // The empty test matters: arrow keys carry no text, and all_of over nothing is true, so
        // they would be swallowed too. Tab and Enter carry control characters, which isPrint
        // rejects.
        const bool digita = !texto.isEmpty() &&
                            std::all_of(texto.cbegin(), texto.cend(), [](QChar c) { return c.isPrint(); });
        if (tecla->key() == Qt::Key_Delete || digita) return true;
    }
    return QDialog::eventFilter(objeto, evento);
}

// The registration comes from the item's data, not from its visible text; with no taxpayer chosen
// it is empty, which cbx_ContrChange takes as nothing to list.
QString TF_Consult::Inscricao() const {
    return cbx_Contr->currentIndex() < 0 ? QString() : cbx_Contr->currentData().toString();
}

void TF_Consult::FormShow() {
    {
        // Adding the first item to an empty combo box selects it and emits currentIndexChanged.
        // Blocked here, that does not run the three queries for a taxpayer nobody chose.
        const QSignalBlocker bloqueio(cbx_Contr);
        cbx_Contr->clear();
        t_Contr->close();
        t_Contr->open();
        for (int i = 0; i < t_Contr->recordCount(); ++i)
            cbx_Contr->addItem(t_Contr->valueAt(i, QStringLiteral("Descricao")).toString(),
                               t_Contr->valueAt(i, QStringLiteral("NRINSCEST")).toString());
        // Undoes that automatic selection, so the dialog opens with no taxpayer chosen.
        cbx_Contr->setCurrentIndex(-1);
    }
    cbx_Contr->setFocus();
    limpaGrade();
    Tipos.clear();
}

// Leaves one blank row rather than none, and m_preenchida tells that row from a real document.
// Tipos is not touched: whoever calls this to empty the list must clear it as well, or the codes
// would no longer match the rows.
void TF_Consult::limpaGrade() {
    Grade->clearContents();
    Grade->setRowCount(1);
    m_preenchida = false;
}

// Keeps the rule that Tipos[i] describes grid row i, so rows must be added only here. The code is
// 1 for a SITDIA header, 2 for a DIASIMPL one and 3 for producer notes.
void TF_Consult::adicionaLinha(const QString& referencia, const QString& tipo, int codigo) {
    // The first document takes over the blank row left by limpaGrade; only later ones add a row.
    if (m_preenchida) Grade->setRowCount(Grade->rowCount() + 1);
    const int linha = Grade->rowCount() - 1;
    Grade->setItem(linha, 0, new QTableWidgetItem(referencia));
    Grade->setItem(linha, 1, new QTableWidgetItem(tipo));
    Tipos << codigo;
    m_preenchida = true;
}

// Rebuilds the list for the current taxpayer. It also runs after a deletion, so it must work when
// called directly and not only from the combo box.
void TF_Consult::cbx_ContrChange() {
    limpaGrade();
    Tipos.clear();
    const QString inscricao = Inscricao();
    if (inscricao.isEmpty()) return;
    const FechaAoFim fechaDia(*q_Dia), fechaSimplificada(*q_DiaSimp), fechaRural(*q_ProdRural);
    for (Dataset* q : {q_Dia, q_DiaSimp, q_ProdRural}) {
        // Closed before the parameter changes, so that open runs the query again for this
        // taxpayer.
        q->close();
        q->setParam(QStringLiteral("nrinscest"), inscricao);
        q->open();
    }
    // The two kinds of header merged by year and month; at the same month the DS
    // document comes first.
    q_Dia->first();
    q_DiaSimp->first();
    // Both queries arrive sorted by dtref_int, which the merge depends on. With 200501 and 200503
    // in q_Dia and 200501 and 200502 in q_DiaSimp, the lines are DS 200501, DIA 200501, DS 200502,
    // DIA 200503. When one side ends, the other is drained.
    while (!q_Dia->eof() || !q_DiaSimp->eof()) {
        const bool ds = !q_DiaSimp->eof() && (q_Dia->eof() || (*q_Dia)["dtref_int"].asInteger() >=
                                                                  (*q_DiaSimp)["dtref_int"].asInteger());
        if (ds) {
            adicionaLinha((*q_DiaSimp)["dtref_str"].asString(), TextoEstimativa, 2);
            q_DiaSimp->next();
            continue;
        }
        const QString referencia = (*q_Dia)["DTREF"].asString();
        const qint64 anoMes = (*q_Dia)["dtref_int"].asInteger();
        const Field& tipo = (*q_Dia)["DIATIPO"];
        QString texto;
        // Up to 12/2001 a header is listed as Normal whatever its DIATIPO. From 01/2002 on, 0 is
        // Normal and 1 or 2 Estimativa; another value leaves the type cell blank, though the line
        // still gets code 1.
        if (anoMes <= 200112 || (!tipo.isNull() && tipo.asInteger() == 0))
            texto = TextoNormal;
        else if (tipo.asInteger() == 1 || tipo.asInteger() == 2)
            texto = TextoEstimativa;
        adicionaLinha(referencia, texto, 1);
        q_Dia->next();
    }
    // One line per month of producer notes, after the others.
    bool primeiro = true;
    // Repeats are found by comparing with the previous row only, which works because the query
    // sorts by month: 200503, 200503, 200504 give two lines. primeiro keeps the initial 0 from
    // being taken for a month already listed.
    qint64 anterior = 0;
    for (q_ProdRural->first(); !q_ProdRural->eof(); q_ProdRural->next()) {
        const qint64 anoMes = (*q_ProdRural)["dtref_int"].asInteger();
        if (!primeiro && anoMes == anterior) continue;
        primeiro = false;
        anterior = anoMes;
        adicionaLinha((*q_ProdRural)["DTREF"].asString(), TextoProdutor, 3);
    }
    // The first document is the chosen one, so OK and Enter open it with no click on
    // the list first.
    if (m_preenchida) Grade->setCurrentCell(0, 0);
}

// Deletes the selected document after a confirmation. The blank row has no item, so its reference
// is empty and it ends in the warning.
void TF_Consult::BitBtn2Click() {
    const int linha = Grade->currentRow();
    const QTableWidgetItem* item = linha >= 0 ? Grade->item(linha, 0) : nullptr;
    const QString referencia = item ? item->text() : QString();
    if (referencia.isEmpty() || linha >= Tipos.size()) {
        Mensagens::mostra(QStringLiteral("Nenhum documento selecionado."), QStringLiteral("Aviso!"),
                          Mensagens::Icone::Atencao);
        return;
    }
    if (Mensagens::pergunta(QStringLiteral("Deseja excluir o documento selecionado?"),
                            QStringLiteral("Questão?"), Mensagens::Botoes::SimNao,
                            Mensagens::Icone::Pergunta) != Mensagens::Resposta::Sim)
        return;
    const QString inscricao = Inscricao();
    // The row's code picks the routine, since each kind of document is deleted by its own; the
    // reference goes along as the grid shows it.
    switch (Tipos[linha]) {
    case 1:
        ExcluiDocumentoDIA(inscricao, referencia);
        break;
    case 2:
        ExcluiDocumentoDS(inscricao, referencia);
        break;
    case 3:
        ExcluiDocumentoPRural(inscricao, referencia);
        break;
    default:
        break;
    }
    // The grid and Tipos are rebuilt from the tables rather than patched, which keeps them in step
    // and moves the selection to the first line. An exception in the deletion skips this.
    cbx_ContrChange();
}

// Opens the selected line in the editor and returns true only when the callback reports it opened.
// An early false leaves the dialog up; once the callback has been called, the dialog closes
// whatever the outcome.
bool TF_Consult::GradeDblClick() {
    const int linha = Grade->currentRow();
    const QTableWidgetItem* item = linha >= 0 ? Grade->item(linha, 0) : nullptr;
    const QString referencia = item ? item->text() : QString();
    // Only a Regime Normal or Estimativa header opens in the editor; a DS or
    // producer line leaves everything as it is.
    if (referencia.isEmpty() || linha >= Tipos.size() || Tipos[linha] != 1) return false;
    const QString inscricao = Inscricao();

    FechaDocumento();
    // The document already in the editor may still be open after FechaDocumento; then the new one
    // is not loaded and the dialog stays.
    if (ExisteDocumentoAberto()) return false;

    t_DIA->close();
    // Both ends of the range are the same key, so the table is limited to this one document.
    t_DIA->setRange({inscricao, referencia}, {inscricao, referencia});
    t_DIA->open();
    const FechaAoFim fecha(*t_DIA);
    // The grid may be older than the table: a document deleted since it was listed is reported
    // here, before the callback is called and with the dialog still open.
    if (!t_DIA->findKey({inscricao, referencia}))
        throw ErroRegra(QStringLiteral("O documento da inscrição %1, referência %2, não foi encontrado.")
                            .arg(inscricao, referencia));

    ResultadoAbrirDocumento r;
    r.ResultadoAbertura = 1;
    r.Inscricao = inscricao;
    r.Referencia = referencia;
    r.TipoDocumento = int((*t_DIA)["DIATIPO"].asInteger());
    r.FormaApresentacao = int((*t_DIA)["STTIPO"].asInteger());
    LeInfEspeciais(inscricao, referencia, r.SecoesEspeciais);
    // These lookups need t_Contr open, so they must come before accept, whose finished signal
    // leads to FormClose.
    const QVariant atividade =
        t_Contr->lookup(QStringLiteral("NRINSCEST"), {inscricao}, QStringLiteral("CDATV"));
    r.Atividade = int(atividade.toLongLong());
    r.RazaoSocial =
        t_Contr->lookup(QStringLiteral("NRINSCEST"), {inscricao}, QStringLiteral("DSRAZAOSOC")).toString();
    // The taxpayer's own activity letter: the one the last "Abrir..." left may be
    // another taxpayer's.
    AtividadePrincipal = AtividadeDoCodigo(atividade);

    // Opened or refused (the refusal was already shown), the window's work is done.
    bool aberto = false;
    try {
        // Without a callback nothing opens and the result is false.
        aberto = m_abridor && m_abridor(r);
    } catch (...) {
        // Closes the dialog on failure too, then passes the exception on to the caller.
        accept();
        throw;
    }
    accept();
    return aberto;
}

// OK closes the dialog even when GradeDblClick returned false, as it does for a DS or producer
// line. An exception from it skips this accept, so a document that was not found leaves the dialog
// open.
void TF_Consult::BitBtn1Click() {
    GradeDblClick();
    accept();
}

// Closing the table also makes the next showEvent read the taxpayers afresh, because it tests
// isActive.
void TF_Consult::FormClose() {
    t_Contr->close();
}

void MostraConsulta(QWidget* dono, AbridorDocumento abridor) {
    // The dialog lives on the stack for the length of the modal run, so the callback moved into it
    // is released when this function returns.
    TF_Consult F_Consult(std::move(abridor), dono);
    executaModal(F_Consult);
}
