/*
 * Edits a taxpayer's monthly totals in SAIDAS together with the start date of its activities.
 * Choosing a name in the combo box runs cbx_contrChange, which settles any pending row, narrows
 * t_SAIDAS to that registration and shows its date. m_inscricao holds the chosen registration, and
 * the post handler, the date functions and the range all rely on it. The date is saved apart from
 * the grid, when its edit loses the focus and once more in FormClose. MostraSaidas runs FormShow,
 * the modal loop and FormClose in that order.
 */
#include "USaidas.h"

#include "DataGrid.h"
#include "Erros.h"
#include "Field.h"
#include "Formatos.h"
#include "MaskedEdit.h"
#include "Mensagens.h"
#include "Modal.h"
#include "UComandPrazos.h"
#include "UUfir.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const QString JaExisteSaidas = QStringLiteral("Já existe um Total de Saídas para esta referência!");
const QString SemContribuinte = QStringLiteral("O contribuinte não foi selecionado!");
// Earliest start date accepted: 01/01/2002 passes, 31/12/2001 is refused in ed_DtIniExit.
const QDate InicioMinimo(2002, 1, 1);

// "dd/mm/aaaa" as typed in the mask (blanks where nothing was typed); a null date
// when it is no date of the calendar.
QDate converteData(const QString& texto) {
    const QStringList partes = texto.split(QLatin1Char('/'));
    if (partes.size() != 3) return QDate();
    int numeros[3] = {};
    for (int i = 0; i < 3; ++i) {
        const QString p = partes[i].trimmed();
        bool ok = !p.isEmpty();
        for (QChar c : p)
            ok = ok && c >= QLatin1Char('0') && c <= QLatin1Char('9');
        // Day and month may have one digit, since blanks are trimmed: "5 /03/2004" gives 5, 3 and
        // 2004. The year needs all four digits, so "05/03/04" is refused rather than read as the
        // year 4.
        if (!ok || (i == 2 && p.size() != 4)) return QDate();
        numeros[i] = p.toInt();
    }
    // QDate itself rejects impossible days: 31/02/2004 passes the digit tests and comes out
    // invalid.
    return QDate(numeros[2], numeros[1], numeros[0]);
}
} // namespace

TF_Saidas::TF_Saidas(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Saidas"));
    setWindowTitle(QStringLiteral("Saídas Acumuladas no Ano"));

    t_RAZSOC.setObjectName(QStringLiteral("t_RAZSOC"));
    t_RAZSOC.setTableName(QStringLiteral("SITCONTR"));
    t_RAZSOC.setIndexFieldNames(QStringLiteral("NRINSCEST"));
    t_RAZSOC.setReadOnly(true);

    t_SAIDAS.setObjectName(QStringLiteral("t_SAIDAS"));
    t_SAIDAS.setTableName(QStringLiteral("SAIDAS"));
    // One taxpayer's months, in month order.
    t_SAIDAS.setIndexFieldNames(QStringLiteral("CDINSCEST;AAMMREF"));
    t_SAIDAS.setDuplicateKeyMessage(JaExisteSaidas);
    t_SAIDAS.field(QStringLiteral("CDINSCEST")).setVisible(false);
    ConfiguraCampoReferencia(t_SAIDAS.field(QStringLiteral("AAMMREF")), QStringLiteral("Data"));
    t_SAIDAS.field(QStringLiteral("VLTTSAI"))
        .setLabel(QStringLiteral("Valor"))
        .setDisplayFormat(Formatos::MascaraValor)
        .setEditFormat(Formatos::MascaraEdicao);
    // The start date has its own edit below the grid.
    t_SAIDAS.field(QStringLiteral("DtIni")).setVisible(false);
    // The first two handlers work as a pair, one noting the reference before the edit and the
    // other comparing it on post. The third rereads the start date after a deletion, because the
    // date lives in the same table as the rows.
    t_SAIDAS.beforeEdit = [this](Dataset& ds) { t_SAIDASBeforeEdit(ds); };
    t_SAIDAS.beforePost = [this](Dataset& ds) { t_SAIDASBeforePost(ds); };
    t_SAIDAS.afterDelete = [this](Dataset& ds) { t_SAIDASAfterDelete(ds); };

    t_SAIDASAUX.setObjectName(QStringLiteral("t_SAIDASAUX"));
    t_SAIDASAUX.setTableName(QStringLiteral("SAIDAS"));
    t_SAIDASAUX.setIndexFieldNames(QStringLiteral("CDINSCEST;AAMMREF"));

    auto* lbContr = new QLabel(QStringLiteral("Contribuinte:"), this);
    cbx_contr = new QComboBox(this);
    cbx_contr->setObjectName(QStringLiteral("cbx_contr"));
    lbContr->setBuddy(cbx_contr);
    connect(cbx_contr, &QComboBox::currentIndexChanged, this, [this] {
        // m_preenchendo is set while the code itself moves the combo box, so that filling or
        // restoring the list does not count as a choice by the user.
        if (!m_preenchendo) protegido([this] { cbx_contrChange(); });
    });

    grade = janela_tabela::criaGrade(*this, t_SAIDAS, QStringLiteral("grade"));

    auto* lbDtIni = new QLabel(QStringLiteral("Data de Início das Atividades:"), this);
    ed_DtIni = new MaskedEdit(QStringLiteral("!99/99/9999;1; "), this);
    ed_DtIni->setObjectName(QStringLiteral("ed_DtIni"));
    lbDtIni->setBuddy(ed_DtIni);
    ed_DtIni->installEventFilter(this);

    auto* esquerda = new QGridLayout;
    esquerda->addWidget(lbContr, 0, 0, 1, 2);
    esquerda->addWidget(cbx_contr, 1, 0, 1, 2);
    esquerda->addWidget(grade, 2, 0, 1, 2);
    esquerda->addWidget(lbDtIni, 3, 0);
    esquerda->addWidget(ed_DtIni, 3, 1);
    janela_tabela::Botoes& botoes = *this;
    botoes = janela_tabela::montaJanela(
        *this, esquerda, *grade, t_SAIDAS, [this] { cb_NovoClick(); }, [this] { cb_ExcluiClick(); });
    resize(460, 360);
}

TF_Saidas::~TF_Saidas() {
    // The grid is a child widget and outlives the datasets otherwise; the date edit
    // loses its focus while the window is taken apart.
    ed_DtIni->removeEventFilter(this);
    grade->setDataset(nullptr);
}

void TF_Saidas::FormShow(const QString& inscricaoDocumento) {
    ed_DtIni->clear();
    t_RAZSOC.open();
    {
        m_preenchendo = true;
        cbx_contr->clear();
        for (t_RAZSOC.first(); !t_RAZSOC.eof(); t_RAZSOC.next())
            cbx_contr->addItem(t_RAZSOC.field(QStringLiteral("DSRAZAOSOC")).asString(),
                               t_RAZSOC.field(QStringLiteral("NRINSCEST")).asString());
        // QComboBox selects the first item added to an empty list. Without this reset a taxpayer
        // would appear chosen while m_inscricao is empty and t_SAIDAS is closed.
        cbx_contr->setCurrentIndex(-1);
        m_preenchendo = false;
    }
    if (!inscricaoDocumento.trimmed().isEmpty()) {
        // With the flag down again, setting the index fires cbx_contrChange as a user's choice
        // would. A registration not in the list leaves nothing selected.
        const int i = cbx_contr->findData(inscricaoDocumento);
        if (i >= 0) cbx_contr->setCurrentIndex(i); // shows the taxpayer's months and date
    }
}

void TF_Saidas::reject() {
    protegido([this] { janela_tabela::descarta(t_SAIDAS); });
    QDialog::reject();
}

void TF_Saidas::FormClose() {
    // Must come first and outside the modal loop: a date typed just before closing may not have
    // had its focus-out handled yet.
    ed_DtIniExit();
    t_RAZSOC.close();
}

void TF_Saidas::cbx_contrChange() {
    const QString nova = cbx_contr->currentData().toString();
    if (t_SAIDAS.isActive()) {
        // The row being typed belongs to the taxpayer it was typed for: it is written
        // (or refused) before the list changes hands.
        const bool gravou = protegido([this] {
            // An editor that will not give up its value counts as a failure: the throw makes
            // protegido return false, the same path as a post refused by t_SAIDASBeforePost.
            if (!grade->commitEditor()) throw Abortar();
            t_SAIDAS.checkBrowseMode();
        });
        if (!gravou) {
            m_preenchendo = true;
            // Puts the combo box back on the taxpayer whose row is still pending. m_inscricao has
            // not changed yet, so the name, the grid and the row stay in agreement.
            cbx_contr->setCurrentIndex(cbx_contr->findData(m_inscricao));
            m_preenchendo = false;
            return;
        }
    }
    // Changed only after the pending row is settled, since t_SAIDASBeforePost stamps m_inscricao
    // on whatever is posted; earlier, the old row would go to the new taxpayer.
    m_inscricao = nova;
    // Equal lower and upper bounds on CDINSCEST, the first index field, leave just this taxpayer's
    // months. On the first choice the range is set before the table is opened.
    t_SAIDAS.setRange({nova}, {nova});
    if (!t_SAIDAS.isActive()) t_SAIDAS.open();
    mostraDataInicio();
}

void TF_Saidas::cb_NovoClick() {
    // t_SAIDAS is opened by the first choice of a taxpayer, so a closed table means none has been
    // chosen.
    if (!t_SAIDAS.isActive()) {
        Mensagens::mostra(SemContribuinte, QStringLiteral("Erro!"), Mensagens::Icone::Erro);
        return;
    }
    janela_tabela::novaLinha(*grade, t_SAIDAS);
}

void TF_Saidas::cb_ExcluiClick() {
    if (!t_SAIDAS.isActive()) {
        Mensagens::mostra(SemContribuinte, QStringLiteral("Erro!"), Mensagens::Icone::Erro);
        return;
    }
    if (t_SAIDAS.recordCount() > 0) t_SAIDAS.remove();
}

void TF_Saidas::t_SAIDASBeforeEdit(Dataset& ds) {
    m_referenciaAnterior = janela_tabela::referencia(ds);
}

void TF_Saidas::t_SAIDASBeforePost(Dataset& ds) {
    const QString nova = janela_tabela::referencia(ds);
    // An edit that keeps its month is not looked up, as it would find itself. The key searched has
    // two parts, so the same month under another taxpayer is no duplicate.
    if (ds.state() == Dataset::State::Insert || nova != m_referenciaAnterior) {
        if (!nova.isEmpty() && janela_tabela::chaveExiste(t_SAIDASAUX, {m_inscricao, nova}))
            throw ErroRegra(JaExisteSaidas);
    }
    // The column is hidden in the grid, so the owner of the row is filled in here, for inserts and
    // edits alike.
    ds.field(QStringLiteral("CDINSCEST")).setValue(m_inscricao);
}

void TF_Saidas::t_SAIDASAfterDelete(Dataset&) {
    mostraDataInicio();
}

void TF_Saidas::mostraDataInicio() {
    ed_DtIni->clear();
    // Also reached with no taxpayer chosen; the edit then just stays empty, as it does when no
    // valid date is stored.
    if (m_inscricao.isEmpty()) return;
    const QDate inicio = LeDataInicioAtividade(m_inscricao);
    if (inicio.isValid()) ed_DtIni->defineTextoMascara(inicio.toString(QStringLiteral("dd/MM/yyyy")));
}

bool TF_Saidas::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ed_DtIni && event->type() == QEvent::FocusOut) {
        // Leaving the edit for another control of the window; not the window losing
        // its activation (a message box, another program).
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
            protegido([this] { ed_DtIniExit(); });
    }
    return QDialog::eventFilter(watched, event);
}

void TF_Saidas::ed_DtIniExit() {
    // The message boxes and setFocus below can move the focus and bring the event filter back
    // here; the flag turns such a nested call into a no-op. Fim lowers it on every return and also
    // when an exception passes through.
    if (m_saindoData) return;
    m_saindoData = true;
    struct Fim {
        bool& flag;
        ~Fim() { flag = false; }
    } fim{m_saindoData};

    if (ed_DtIni->vazio()) {
        // Emptying the edit is a valid entry: a null date is stored for the taxpayer.
        if (!m_inscricao.isEmpty()) GravaDataInicioAtividade(m_inscricao, QDate());
        return;
    }
    if (m_inscricao.isEmpty()) {
        // A date belongs to a taxpayer: without one nothing can be stored.
        Mensagens::mostra(SemContribuinte, QStringLiteral("Erro!"), Mensagens::Icone::Erro);
        ed_DtIni->clear();
        return;
    }
    const QDate dataDigitada = converteData(ed_DtIni->textoMascara());
    if (!dataDigitada.isValid()) {
        Mensagens::mostra(QStringLiteral("Data de Início Inválida."), QStringLiteral("Erro!"),
                          Mensagens::Icone::Erro);
        // The stored date replaces the refused text before the focus goes back, so leaving the
        // edit again does not repeat the same error.
        mostraDataInicio();
        ed_DtIni->setFocus();
        return;
    }
    if (dataDigitada < InicioMinimo) {
        Mensagens::mostra(
            QStringLiteral("A Data de Início das Atividades deverá ser informada somente se posterior ao "
                           "Mês de Referência 12/2001."),
            QStringLiteral("Aviso!"), Mensagens::Icone::Atencao);
        mostraDataInicio();
        ed_DtIni->setFocus();
        return;
    }
    GravaDataInicioAtividade(m_inscricao, dataDigitada);
    // The date was written to SAIDAS without going through this dataset, so its rows are read
    // again.
    if (t_SAIDAS.isActive()) t_SAIDAS.refresh();
}

void MostraSaidas(QWidget* dono, const QString& inscricaoDocumento) {
    // The window is a local object, so it is destroyed on every way out. If FormShow throws, the
    // modal loop and FormClose are skipped and protegido reports the error.
    protegido([dono, &inscricaoDocumento] {
        TF_Saidas F_Saidas(dono);
        F_Saidas.FormShow(inscricaoDocumento);
        executaModal(F_Saidas);
        F_Saidas.FormClose();
    });
}
