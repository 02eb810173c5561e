/*
 * Lets the user pick a registered taxpayer and turns the choice into the data needed to open a
 * document. AbreDocumentoPelaLista opens the taxpayer table, runs the list through Executa, and
 * copies the results out before closing the table. Inside the list, OK checks the current row,
 * runs the TF_TipoDoc set-up and stores its answers in the result fields. The other buttons change
 * the registry and then call atualizaLista, which keeps the buttons in step with the rows.
 */
#include "UNovoDoc.h"

#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Mensagens.h"
#include "Modal.h"
#include "UComandDocumento.h"
#include "UContri.h"
#include "UGlobal.h"
#include "UTipoDoc.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <iterator>

TF_NovoDoc* F_NovoDoc = nullptr;

namespace {

QPushButton* novoBotao(QWidget* pai, const char* nome, const QString& texto) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // The button that has the focus answers Enter (Enter in the list is the list's own).
    b->setAutoDefault(true);
    return b;
}

// Wraps a button handler so that an exception, such as the ErroRegra of CB_OkClick, ends in
// protegido instead of escaping into Qt's event loop. The generic parameters swallow whatever
// arguments the signal carries.
template <typename F> auto protege(F fn) {
    return [fn](auto&&...) { protegido(fn); };
}

} // namespace

TF_NovoDoc::TF_NovoDoc(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_NovoDoc"));
    setWindowTitle(QStringLiteral("Novo Documento"));

    T_Contribuinte = new Dataset(this);
    T_Contribuinte->setObjectName(QStringLiteral("T_Contribuinte"));
    T_Contribuinte->setTableName(QStringLiteral("SITCONTR"));
    T_Contribuinte->setIndexFieldNames(QStringLiteral("NRINSCEST"));
    // A calculated field, filled by onCalcFields from CPF rather than stored in SITCONTR. The
    // longer of its two texts, "PRODUTOR RURAL", takes exactly the 14 characters declared here. It
    // has to be added before the label and the grid column below refer to it.
    FieldDef simpl(QStringLiteral("STSimpl"), ColumnType::Text, 14, FieldKind::Calculated);
    T_Contribuinte->addField(simpl);
    T_Contribuinte->onCalcFields = [](Dataset& ds) {
        ds.field(QStringLiteral("STSimpl"))
            .setValue(ds.field(QStringLiteral("CPF")).isNull() ? QStringLiteral("KOVA")
                                                               : QStringLiteral("PRODUTOR RURAL"));
    };
    T_Contribuinte->field(QStringLiteral("NRINSCEST"))
        .setLabel(QStringLiteral("Inscrição Estadual"))
        .setDisplayWidth(15);
    T_Contribuinte->field(QStringLiteral("DSRAZAOSOC"))
        .setLabel(QStringLiteral("Razão Social"))
        .setDisplayWidth(34);
    T_Contribuinte->field(QStringLiteral("STSimpl")).setLabel(QStringLiteral("Doc.")).setDisplayWidth(17);

    gb_Contribuintes = new QGroupBox(QStringLiteral("Contribuintes Cadastrados"), this);
    gb_Contribuintes->setObjectName(QStringLiteral("gb_Contribuintes"));
    DB_Grade = new DataGrid(gb_Contribuintes);
    DB_Grade->setObjectName(QStringLiteral("DB_Grade"));
    // The grid is for choosing: rows are added, changed and deleted through the buttons, which go
    // through the registry functions. With tabs off, the Tab key is free to follow the order set
    // further down.
    DataGrid::Options opcoes;
    opcoes.editing = false;
    opcoes.insert = false;
    opcoes.remove = false;
    opcoes.tabs = false;
    DB_Grade->setOptions(opcoes);
    DB_Grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    DB_Grade->setSelectionMode(QAbstractItemView::SingleSelection);
    DB_Grade->setDataset(T_Contribuinte,
                         {GridColumn(QStringLiteral("NRINSCEST")), GridColumn(QStringLiteral("DSRAZAOSOC")),
                          GridColumn(QStringLiteral("STSimpl"))});
    auto* grade = new QVBoxLayout(gb_Contribuintes);
    grade->addWidget(DB_Grade);

    CB_Ok = novoBotao(this, "CB_Ok", QStringLiteral("&OK"));
    BC_Cancel = novoBotao(this, "BC_Cancel", QStringLiteral("&Cancelar"));
    BitBtn1 = novoBotao(this, "BitBtn1", QStringLiteral("&Novo"));
    BitBtn2 = novoBotao(this, "BitBtn2", QStringLiteral("&Alterar"));
    BitBtn3 = novoBotao(this, "BitBtn3", QStringLiteral("&Excluir"));

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    botoes->addWidget(BitBtn3);
    botoes->addStretch();
    botoes->addWidget(CB_Ok);
    botoes->addWidget(BC_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gb_Contribuintes);
    layout->addLayout(botoes);
    resize(640, 400);
    // Tab leaves the list for the buttons in the order they stand.
    QWidget* const ordem[] = {DB_Grade, BitBtn1, BitBtn2, BitBtn3, CB_Ok, BC_Cancel};
    // Links each widget to its predecessor: the six entries give five pairs, from DB_Grade to
    // BitBtn1 up to CB_Ok to BC_Cancel.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    connect(CB_Ok, &QPushButton::clicked, this, protege([this] { CB_OkClick(); }));
    connect(BC_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(BitBtn1, &QPushButton::clicked, this, protege([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, protege([this] { BitBtn2Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, protege([this] { BitBtn3Click(); }));
    // Goes through the button rather than calling CB_OkClick directly, so the choice gets the same
    // protection and is ignored while OK is disabled.
    connect(DB_Grade, &QAbstractItemView::doubleClicked, this, [this] {
        if (CB_Ok->isEnabled()) CB_Ok->click();
    });
    // Enter in the list chooses the taxpayer as a double click does.
    DB_Grade->onKey = [this](QKeyEvent& tecla) {
        if (tecla.key() != Qt::Key_Return && tecla.key() != Qt::Key_Enter) return false;
        // The Enter of the numeric keypad arrives with KeypadModifier set, so that bit is masked
        // out before the test. Ctrl+Enter and the like are left to the grid. A plain Enter counts
        // as handled even when OK is disabled.
        if ((tecla.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) return false;
        if (CB_Ok->isEnabled()) CB_Ok->click();
        return true;
    };

    F_NovoDoc = this;
}

TF_NovoDoc::~TF_NovoDoc() {
    // Clears the pointer only if it still refers to this window; a list created later has already
    // put itself there.
    if (F_NovoDoc == this) F_NovoDoc = nullptr;
}

int TF_NovoDoc::Executa() {
    // Cleared on each run, so a cancelled set-up cannot return the code of an earlier one.
    ResultadoAbertura = 0;
    atualizaLista();
    return executaModal(*this) == QDialog::Accepted ? ResultadoAbertura : 0;
}

// Rereads the table and allows OK, change and delete only when there is a row to act on. With the
// table closed isEmpty is not asked and the three stay disabled. BitBtn1 is left alone, so the
// first taxpayer can be registered from an empty list.
void TF_NovoDoc::atualizaLista() {
    if (T_Contribuinte->isActive()) T_Contribuinte->refresh();
    const bool temLinhas = T_Contribuinte->isActive() && !T_Contribuinte->isEmpty();
    CB_Ok->setEnabled(temLinhas);
    BitBtn2->setEnabled(temLinhas);
    BitBtn3->setEnabled(temLinhas);
}

void TF_NovoDoc::BitBtn1Click() {
    CadastraContribuinte(this);
    atualizaLista();
}

// Passing the current row's registration makes this a change of that taxpayer; BitBtn1Click calls
// the same function without one.
void TF_NovoDoc::BitBtn2Click() {
    CadastraContribuinte(this, T_Contribuinte->field(QStringLiteral("NRINSCEST")).asString());
    atualizaLista();
}

void TF_NovoDoc::BitBtn3Click() {
    // Refused while the taxpayer has a Regime Normal/Estimativa header or producer
    // notes; its fuel-map rows and injunctions go with it.
    ExcluiContribuinte(T_Contribuinte->field(QStringLiteral("NRINSCEST")).asString());
    atualizaLista();
}

void TF_NovoDoc::CB_OkClick() {
    const auto nulo = [this](const char* campo) {
        return T_Contribuinte->field(QString::fromLatin1(campo)).isNull();
    };
    // With no CPF, the address, municipality and CNPJ must all be filled; the second test is its
    // mirror for a row with no CNPJ. A row with CPF and address but no municipality passes the
    // first test and fails the second. A row with neither number stops here, with the CNPJ
    // message. Both tests come before hide(), so a refusal leaves the list on screen.
    if ((nulo("DSENDERECO") || nulo("CDMUNICIP") || nulo("CNPJ")) && nulo("CPF"))
        throw ErroRegra(QStringLiteral("O Contribuinte não possui Endereço/Municipio/CNPJ preenchidos!"));
    if ((nulo("DSENDERECO") || nulo("CDMUNICIP") || nulo("CPF")) && nulo("CNPJ"))
        throw ErroRegra(QStringLiteral("O Contribuinte não possui Endereço/Municipio/CPF preenchidos!"));

    const bool visivel = isVisible();
    hide();
    // A failure of the set-up is shown, and nothing is opened.
    const bool ok = protegido([&] {
        // Parented to the list's own parent, because the list itself is hidden during the set-up.
        TF_TipoDoc tipoDoc(parentWidget());
        const QString inscricao = T_Contribuinte->field(QStringLiteral("NRINSCEST")).asString();
        tipoDoc.EhProdutor = !nulo("CPF");
        tipoDoc.Inscricao = inscricao;
        // A code with no letter leaves the letter as it stood, as the list always did.
        const QString atividade = AtividadeDoCodigo(T_Contribuinte->field(QStringLiteral("CDATV")).value());
        if (!atividade.isEmpty()) AtividadePrincipal = atividade;
        // Results are taken over only from a confirmed set-up; after a cancel ResultadoAbertura
        // keeps the 0 given by Executa.
        if (tipoDoc.Executa(inscricao) == QDialog::Accepted) {
            Referencia = tipoDoc.Referencia();
            SecoesEspeciais = tipoDoc.SecoesEspeciais;
            TipoDocumento = tipoDoc.TipoDocumento;
            FormaApresentacao = tipoDoc.FormaApresentacao;
            // Document type 3 always yields 3; for the other types the set-up's own opening code
            // is passed on.
            ResultadoAbertura = TipoDocumento == 3 ? 3 : tipoDoc.CodigoAbertura;
        }
    });
    if (!ok) ResultadoAbertura = 0;
    if (visivel) show();
    // The list closes whatever the set-up answered: a cancelled set-up opens nothing.
    accept();
}

ResultadoAbrirDocumento AbreDocumentoPelaLista(QWidget* dono) {
    ResultadoAbrirDocumento r;
    const bool ok = protegido([&] {
        // Leaves r at its defaults, so the caller sees result 0 without the list having been
        // built.
        if (ExisteDocumentoAberto()) return;
        TF_NovoDoc lista(dono);
        lista.setWindowTitle(QStringLiteral("Abrir Documento"));
        lista.T_Contribuinte->open();
        const int resultado = lista.Executa();
        // These four are copied whatever the outcome, so the caller has to look at
        // ResultadoAbertura before using them.
        r.Referencia = lista.Referencia;
        r.TipoDocumento = lista.TipoDocumento;
        r.FormaApresentacao = lista.FormaApresentacao;
        r.SecoesEspeciais = lista.SecoesEspeciais;
        lista.setWindowTitle(QStringLiteral("Novo Documento"));
        // The taxpayer's data comes from the current row, so it must be read before T_Contribuinte
        // is closed below.
        if (resultado != 0) {
            r.Inscricao = lista.T_Contribuinte->field(QStringLiteral("NRINSCEST")).asString();
            r.RazaoSocial = lista.T_Contribuinte->field(QStringLiteral("DSRAZAOSOC")).asString();
            r.Atividade = int(lista.T_Contribuinte->field(QStringLiteral("CDATV")).asInteger());
            DocumentoRecemAberto = true;
            DocumentoFechado = false;
        }
        r.ResultadoAbertura = resultado;
        lista.T_Contribuinte->close();
    });
    // A failure may come after some fields were copied; starting over from an empty result keeps
    // the caller from seeing half of them.
    if (!ok) r = ResultadoAbrirDocumento();
    return r;
}
