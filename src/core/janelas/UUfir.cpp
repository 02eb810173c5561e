/*
 * Keeps the table of monthly VRTE values in a modal grid window and supplies reference fields and
 * grid window helpers. References are stored as "AAAAMM" and typed or shown as "MM/AAAA"; the
 * field hooks convert and check them. The janela_tabela functions build the buttons and commit,
 * post or discard the row being edited. TF_Ufir adds its rules through dataset events, which throw
 * to refuse a change, and a second dataset on the same table looks up duplicate keys. The dataset
 * must be opened before the window runs and closed after it.
 */
#include "UUfir.h"

#include "Banco.h"
#include "DataGrid.h"
#include "DatasetModel.h"
#include "Erros.h"
#include "Field.h"
#include "Formatos.h"
#include "Modal.h"
#include "Relogio.h"
#include "UComandPrazos.h"
#include "UEsquema.h"
#include "UReferencia.h"
#include "UTools.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

const QString MascaraReferencia = QStringLiteral("!99/9999;1;_");
const QString MensagemReferenciaInvalida =
    QStringLiteral("Referência Invalida! Pressione <ESC> ou digite uma referencia valida.");

namespace {
// With the lengths fixed, comparing text gives the numeric order: "13" is above "12" and "1989"
// below "1990". There is no upper limit for the year.
bool mesEAnoValidos(const QString& mes, const QString& ano) {
    // Lengths first: "200" or "6" as a year would pass a mere text comparison.
    return mes.size() == 2 && ano.size() == 4 && mes >= QLatin1String("01") && mes <= QLatin1String("12") &&
           ano >= QLatin1String("1990");
}
} // namespace

// Turns typed text into the stored form or throws: "3/2015" gives month "03" and returns "201503".
// The caller therefore never receives a partial reference.
QString ReferenciaDigitada(const QString& texto) {
    QString mes = ExtraiDigitos(MesReferencia(texto));
    QString ano = ExtraiDigitos(AnoReferencia(texto));
    if (mes.size() == 1) mes.prepend(QLatin1Char('0'));
    ano = AnoQuatroDigitos(ano);
    if (!mesEAnoValidos(mes, ano)) throw ErroRegra(MensagemReferenciaInvalida);
    return ano + mes;
}

// Judges the stored form, not typed text. Six characters that are all digits are required before
// the split, so "201513" fails on its month and "2015/3" on its separator.
bool ReferenciaValida(const QString& aaaamm) {
    return aaaamm.size() == 6 && ExtraiDigitos(aaaamm) == aaaamm &&
           mesEAnoValidos(MesDeAnoMes(aaaamm), AnoDeAnoMes(aaaamm));
}

QString ReferenciaExibida(const QString& aaaamm) {
    if (aaaamm.isEmpty()) return QString();
    return ReferenciaAnoMes(aaaamm);
}

// Gives a field its two faces: the hooks show and accept "MM/AAAA" while the value stays "AAAAMM".
// The hooks capture nothing, so they hold no reference to the arguments of this call.
void ConfiguraCampoReferencia(Field& campo, const QString& rotulo) {
    campo.setLabel(rotulo);
    campo.setEditMask(MascaraReferencia);
    campo.setDisplayWidth(8); // shown "MM/AAAA", wider than what is stored
    FieldDef& def = campo.def();
    def.onGetText = [](Field& f, QString& texto, bool) {
        texto = ReferenciaExibida(f.isNull() ? QString() : f.asString());
    };
    // The typed text is checked before anything is stored: a refused reference
    // leaves the field as it was.
    def.onSetText = [](Field& f, const QString& texto) { f.setValue(ReferenciaDigitada(texto)); };
    // Checks the value in its stored form, whereas onSetText checks typed text. A null reference
    // passes here.
    def.onValidate = [](Field& f) {
        if (!f.isNull() && !ReferenciaValida(f.asString())) throw ErroRegra(MensagemReferenciaInvalida);
    };
}

namespace janela_tabela {

// Adds the four buttons to the right of the given layout. The OK and Cancel actions keep
// references to the window, grid and dataset, so these must live as long as the buttons, which
// belong to the window.
Botoes montaJanela(QDialog& janela, QLayout* esquerda, DataGrid& grade, Dataset& dados,
                   std::function<void()> novo, std::function<void()> exclui) {
    auto botao = [&janela](const char* nome, const QString& texto, const QString& dica,
                           std::function<void()> acao) {
        auto* b = new QPushButton(texto, &janela);
        b->setObjectName(QString::fromLatin1(nome));
        b->setToolTip(dica);
        // Actions run under protegido, so an exception thrown by a dataset rule ends the action
        // there and does not escape into the Qt event loop.
        QObject::connect(b, &QPushButton::clicked, &janela, [acao = std::move(acao)] { protegido(acao); });
        return b;
    };
    Botoes r{};
    r.cb_Novo =
        botao("cb_Novo", QStringLiteral("Novo"),
              QStringLiteral("Cria um novo valor de UFIR em Branco para ser Preechido"), std::move(novo));
    r.cb_Exclui = botao("cb_Exclui", QStringLiteral("Excluir"), QStringLiteral("Apaga o valor de UFIR atual"),
                        std::move(exclui));
    r.cb_Salva = botao("cb_Salva", QStringLiteral("OK"), QStringLiteral("Salva as edições da UFIR atual"),
                       [&janela, &grade, &dados] { salva(janela, grade, dados); });
    r.cb_Cancela =
        botao("cb_Cancela", QStringLiteral("Cancelar"), QStringLiteral("Cancela as edições atuais da UFIR"),
              [&janela, &grade, &dados] { cancela(janela, grade, dados); });
    r.cb_Salva->setDefault(true);

    auto* painel = new QVBoxLayout;
    for (QPushButton* b : {r.cb_Novo, r.cb_Exclui, r.cb_Salva, r.cb_Cancela})
        painel->addWidget(b);
    painel->addStretch();
    auto* layout = new QHBoxLayout(&janela);
    layout->addLayout(esquerda, 1);
    layout->addLayout(painel);
    return r;
}

DataGrid* criaGrade(QDialog& janela, Dataset& dados, const QString& nome) {
    auto* grade = new DataGrid(&janela);
    grade->setObjectName(nome);
    grade->setDataset(&dados);
    return grade;
}

// A cell whose text is refused keeps its editor, and no row is added until it is put right.
void novaLinha(DataGrid& grade, Dataset& dados) {
    if (!grade.commitEditor()) return;
    dados.append();
    grade.setFocus();
}

// Takes the open cell first and then posts the row. If a rule refuses the post, the exception
// skips accept, so the window stays open with the edits in place.
void salva(QDialog& janela, DataGrid& grade, Dataset& dados) {
    if (!grade.commitEditor()) return;
    if (dados.isActive() && dados.isEditing()) dados.post();
    grade.setFocus();
    janela.accept();
}

void cancela(QDialog& janela, DataGrid& grade, Dataset& dados) {
    descarta(dados);
    grade.setFocus();
    janela.reject();
}

// Safe to repeat: once the edit is cancelled the dataset is no longer editing. Cancelling the VRTE
// window depends on this, as cancela and TF_Ufir::reject both call it.
void descarta(Dataset& dados) {
    if (dados.isActive() && dados.isEditing()) dados.cancel();
}

QString referencia(const Dataset& dados) {
    const Field& ref = dados.field(QStringLiteral("AAMMREF"));
    return ref.isNull() ? QString() : ref.asString();
}

// Refreshes or opens the auxiliary dataset first so that the search sees rows posted meanwhile.
// Using a second dataset leaves the cursor and pending edit of the main one alone.
bool chaveExiste(Dataset& auxiliar, const QVariantList& chave) {
    auxiliar.isActive() ? auxiliar.refresh() : auxiliar.open();
    return auxiliar.findKey(chave);
}

} // namespace janela_tabela

namespace {
// The reference is used by a document: a simplified one (DTREF "AAAAMM") or a
// Regime Normal one (DTREF "MM/AAAA").
bool referenciaEmUso(const QString& aaaamm) {
    if (aaaamm.isEmpty()) return false;
    if (valorUnico(QStringLiteral("SELECT 1 FROM DIASIMPL WHERE DTREF = ? LIMIT 1"), {aaaamm}).isValid())
        return true;
    // The SQL expression brings the column of SITDIA to the "AAAAMM" form, so the same parameter
    // serves both queries.
    return valorUnico(QStringLiteral("SELECT 1 FROM SITDIA WHERE %1 = ? LIMIT 1")
                          .arg(QLatin1String(SqlAnoMesReferencia)),
                      {aaaamm})
        .isValid();
}

const QString JaExisteVrte = QStringLiteral("Já existe uma VRTE com esta referência!");
} // namespace

TF_Ufir::TF_Ufir(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Ufir"));
    setWindowTitle(QStringLiteral("Tabela de VRTE"));

    t_Ufir.setObjectName(QStringLiteral("t_Ufir"));
    t_Ufir.setTableName(QStringLiteral("UFIR"));
    t_Ufir.setIndexFieldNames(QStringLiteral("AAMMREF"));
    t_Ufir.setDuplicateKeyMessage(JaExisteVrte);
    ConfiguraCampoReferencia(t_Ufir.field(QStringLiteral("AAMMREF")), QStringLiteral("Data"));
    t_Ufir.field(QStringLiteral("VLUFIR"))
        .setLabel(QStringLiteral("Valor"))
        .setDisplayFormat(Formatos::MascaraVrte);
    // The hooks work together: beforeEdit notes the reference that beforePost later compares, and
    // beforePost and beforeDelete throw to stop the operation.
    t_Ufir.beforeEdit = [this](Dataset& ds) { t_UfirBeforeEdit(ds); };
    t_Ufir.beforePost = [this](Dataset& ds) { t_UfirBeforePost(ds); };
    t_Ufir.beforeDelete = [this](Dataset& ds) { t_UfirBeforeDelete(ds); };

    t_UfirAux.setObjectName(QStringLiteral("t_UfirAux"));
    t_UfirAux.setTableName(QStringLiteral("UFIR"));
    t_UfirAux.setIndexFieldNames(QStringLiteral("AAMMREF"));

    Grade = janela_tabela::criaGrade(*this, t_Ufir, QStringLiteral("Grade"));
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(Grade);
    // The window inherits the button pointers from Botoes. Assigning through the base reference
    // fills them in with the buttons just created.
    janela_tabela::Botoes& botoes = *this;
    botoes = janela_tabela::montaJanela(
        *this, esquerda, *Grade, t_Ufir,
        [this] {
            janela_tabela::novaLinha(*Grade, t_Ufir);
            // A new VRTE starts with its month: the cursor goes to the reference.
            if (t_Ufir.state() == Dataset::State::Insert)
                if (auto* modelo = qobject_cast<DatasetModel*>(Grade->model()))
                    Grade->selectColumn(modelo->columnOf(QStringLiteral("AAMMREF")));
        },
        [this] { cb_ExcluiClick(); });
    resize(330, 300);
}

TF_Ufir::~TF_Ufir() {
    // The grid is a child widget and outlives the datasets otherwise.
    Grade->setDataset(nullptr);
}

void TF_Ufir::FormShow() {
    t_Ufir.open();
}

// Esc and the window's close button arrive here without passing through cancela, so the pending
// row is discarded here too. The guard lets the window close even if discarding fails.
void TF_Ufir::reject() {
    protegido([this] { janela_tabela::descarta(t_Ufir); });
    QDialog::reject();
}

void TF_Ufir::FormClose() {
    t_Ufir.close();
}

void TF_Ufir::cb_ExcluiClick() {
    if (t_Ufir.isActive()) t_Ufir.remove();
}

// By the time of the post the field holds the new text, so the reference the row had is kept from
// here.
void TF_Ufir::t_UfirBeforeEdit(Dataset& ds) {
    m_referenciaAnterior = janela_tabela::referencia(ds);
}

// Refuses to move a VRTE away from a month that has a document, to repeat a reference or to store
// no value. Changing just the value of a month in use is allowed, because the reference stays the
// same.
void TF_Ufir::t_UfirBeforePost(Dataset& ds) {
    const QString nova = janela_tabela::referencia(ds);
    const bool inserindo = ds.state() == Dataset::State::Insert;
    const bool mudou = !inserindo && nova != m_referenciaAnterior;
    if (mudou && referenciaEmUso(m_referenciaAnterior))
        throw ErroRegra(QStringLiteral(
            "Existe um documento neste mes de referencia e esta VRTE não podera ser alterada"));
    // The duplicate search is limited to a new or changed reference; for an unchanged one it would
    // find the row itself. Moving 201503 to 201504, for instance, looks for 201504.
    if (inserindo || mudou) {
        if (!nova.isEmpty() && janela_tabela::chaveExiste(t_UfirAux, {nova})) throw ErroRegra(JaExisteVrte);
    }
    // A VRTE of 0 (or less) is no value: every reader of the table would take the
    // month as registered and work out fines and limits on nothing.
    if (!ValorVrte(ds.field(QStringLiteral("VLUFIR")).value()))
        throw ErroRegra(QStringLiteral("Preencha o valor da VRTE!"));
}

void TF_Ufir::t_UfirBeforeDelete(Dataset& ds) {
    // Uses the stored reference and not what may have been typed over it, because the stored month
    // is the one that documents depend on.
    const QVariant ref = ds.field(QStringLiteral("AAMMREF")).oldValue();
    if (referenciaEmUso(ref.toString()))
        throw ErroRegra(
            QStringLiteral("Existe um documento neste mes de referencia e esta VRTE não podera ser apagada"));
}

// The window lives on the stack for one showing. The dataset is opened inside the guard, so a
// failure to open ends the call before the window appears.
void MostraTabelaUfir(QWidget* dono) {
    protegido([dono] {
        TF_Ufir F_Ufir(dono);
        F_Ufir.FormShow();
        executaModal(F_Ufir);
        F_Ufir.FormClose();
    });
}
