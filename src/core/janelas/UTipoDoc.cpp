/*
 * Drives the modal dialog in which a taxpayer's document is set up before it opens. Each change of
 * the reference text clears every choice; a complete month is then evaluated, which enables the
 * choices that fit it and ticks those already stored. The evaluation branches on EhProdutor and
 * reads earlier documents, stored section flags and the deadline. Boxes react to their toggled
 * signal, so code that ticks them relies on SemConfirmacao, blocked signals or a disabled box to
 * avoid questions and deletions. OK checks everything again, stores the flags, fills the result
 * fields and accepts.
 */
#include "UTipoDoc.h"

#include "UGlobal.h"
#include "UReferencia.h"

#include "Banco.h"
#include "Erros.h"
#include "MaskedEdit.h"
#include "Mensagens.h"
#include "Modal.h"
#include "Relogio.h"
#include "UComandLinhas.h"
#include "UComandPrazos.h"
#include "UComandUtil.h"
#include "UTools.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFocusEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString tituloErro = QStringLiteral("Erro!");
const QString tituloConfirma = QStringLiteral("Confirma?");

// Unticks a radio button, which its exclusive group would not allow.
void desmarca(QRadioButton* botao) {
    // With nothing ticked there is no toggled signal to send, and the exclusive flag stays
    // untouched.
    if (!botao->isChecked()) return;
    botao->setAutoExclusive(false);
    botao->setChecked(false);
    botao->setAutoExclusive(true);
}

// The group must already have its layout, because the button is added through it. Buttons start
// disabled, and a topico of 0 leaves the help property unset.
QRadioButton* novoRadio(QGroupBox* grupo, const char* nome, const QString& texto, int topico = 0) {
    auto* r = new QRadioButton(texto, grupo);
    r->setObjectName(QString::fromLatin1(nome));
    r->setEnabled(false);
    if (topico) r->setProperty("topicoAjuda", topico);
    grupo->layout()->addWidget(r);
    return r;
}

// After a refusal the keyboard goes to the first choice of the frame that can be
// taken: the frame would hand it to its first choice even when that one is disabled
// (as "Original no prazo" is for every month past its deadline), which refuses it
// and leaves the keyboard on the frame, where nothing shows it and no key acts. The
// choice shows its focus at once, as after a Tab.
void focaPrimeiraEscolha(QGroupBox* grupo) {
    for (QRadioButton* r : grupo->findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly)) {
        // A hidden button can still be enabled, as rb_ProRural is after avaliaReferencia, so both
        // states are tested. isHidden looks at the button's own flag and not at whether its window
        // is on screen.
        if (!r->isEnabled() || r->isHidden()) continue;
        r->window()->setAttribute(Qt::WA_KeyboardFocusChange);
        r->setFocus(Qt::OtherFocusReason);
        return;
    }
}

QCheckBox* novaCaixa(QGroupBox* grupo, const char* nome, const QString& texto, int topico) {
    auto* c = new QCheckBox(texto, grupo);
    c->setObjectName(QString::fromLatin1(nome));
    c->setEnabled(false);
    c->setProperty("topicoAjuda", topico);
    grupo->layout()->addWidget(c);
    return c;
}

// Runs a handler of the window; a failure is shown and goes no further.
template <typename F> auto protege(F fn) {
    // The generic parameter list swallows whatever arguments the signal carries, so one wrapper
    // fits textChanged and clicked alike. The handler is copied into the lambda, which therefore
    // does not depend on the caller's temporary.
    return [fn](auto&&...) { protegido(fn); };
}

} // namespace

// Builds the controls with every choice disabled, then the layouts, and connects the signals last,
// so nothing done while building reaches a handler. The choices become available once a reference
// has been evaluated.
TF_TipoDoc::TF_TipoDoc(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_TipoDoc"));
    setWindowTitle(QStringLiteral("Abrir Documento"));

    lb_Ref = new QLabel(QStringLiteral("Referência"), this);
    lb_Ref->setObjectName(QStringLiteral("lb_Ref"));
    me_Ref = new MaskedEdit(QStringLiteral("!99/9999;1;_"), this);
    me_Ref->setObjectName(QStringLiteral("me_Ref"));
    me_Ref->setProperty("topicoAjuda", 10006);
    lb_Ref->setBuddy(me_Ref);

    gb_TipoDeclaracao = new QGroupBox(QStringLiteral("Tipo de Declaração"), this);
    gb_TipoDeclaracao->setObjectName(QStringLiteral("gb_TipoDeclaracao"));
    // The layout installs itself on the group through its parent argument. It has to exist before
    // novoRadio or novaCaixa adds the first child.
    new QVBoxLayout(gb_TipoDeclaracao);
    rb_RegNormalApuracao = novoRadio(gb_TipoDeclaracao, "rb_RegNormalApuracao",
                                     QStringLiteral("Regime Normal Apuração - ICMS"), 130);
    rb_RegEstimativa =
        novoRadio(gb_TipoDeclaracao, "rb_RegEstimativa", QStringLiteral("Regime Estimativa"), 131);
    rb_ProRural = novoRadio(gb_TipoDeclaracao, "rb_ProRural", QStringLiteral("Produtor Rural"), 132);
    // Kept out of the user's sight: avaliaProdutor or a stored DIATIPO of 3 ticks it by code, and
    // BtnOkClick reads it like the other two kinds.
    rb_ProRural->setHidden(true);

    gb_FormaApresentacao = new QGroupBox(QStringLiteral("Forma de Apresentação"), this);
    gb_FormaApresentacao->setObjectName(QStringLiteral("gb_FormaApresentacao"));
    new QVBoxLayout(gb_FormaApresentacao);
    rb_OriginalPrazo =
        novoRadio(gb_FormaApresentacao, "rb_OriginalPrazo", QStringLiteral("Original no prazo"));
    rb_OriginalForaPrazo =
        novoRadio(gb_FormaApresentacao, "rb_OriginalForaPrazo", QStringLiteral("Original fora do prazo"));
    rb_RetifPrazo = novoRadio(gb_FormaApresentacao, "rb_RetifPrazo", QStringLiteral("Retificadora no prazo"));
    rb_RetifForaPrazo =
        novoRadio(gb_FormaApresentacao, "rb_RetifForaPrazo", QStringLiteral("Retificadora fora do prazo"));

    gb_InformacoesEspeciais = new QGroupBox(QStringLiteral("Informações Especiais"), this);
    gb_InformacoesEspeciais->setObjectName(QStringLiteral("gb_InformacoesEspeciais"));
    new QVBoxLayout(gb_InformacoesEspeciais);
    cb_MudancaMunicipio = novaCaixa(gb_InformacoesEspeciais, "cb_MudancaMunicipio",
                                    QStringLiteral("Mudança de Município"), 125);
    cb_ValorAdicionado = novaCaixa(gb_InformacoesEspeciais, "cb_ValorAdicionado",
                                   QStringLiteral("Valor Adicionado por Município"), 127);
    cb_GIICMS = novaCaixa(gb_InformacoesEspeciais, "cb_GIICMS", QStringLiteral("GI / ICMS"), 124);
    cb_Estoque = novaCaixa(gb_InformacoesEspeciais, "cb_Estoque", QStringLiteral("Estoque"), 126);
    cb_OpcRegApuracao = novaCaixa(gb_InformacoesEspeciais, "cb_OpcRegApuracao",
                                  QStringLiteral("Opção para Regime de Apuração"), 129);
    cb_OpcRegApuracao->setHidden(true);
    cb_CreditoAcumulado =
        novaCaixa(gb_InformacoesEspeciais, "cb_CreditoAcumulado", QStringLiteral("Créditos Acumulados"), 123);
    cb_MovimentoCafeCru =
        novaCaixa(gb_InformacoesEspeciais, "cb_MovimentoCafeCru", QStringLiteral("Movimento Café Cru"), 128);
    cb_MRCombustivel = novaCaixa(gb_InformacoesEspeciais, "cb_MRCombustivel",
                                 QStringLiteral("Mapa Resumo Combustível"), 120);

    BtnOk = new QPushButton(QStringLiteral("OK"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    BtnCancelar->setObjectName(QStringLiteral("BtnCancelar"));

    auto* linhaRef = new QHBoxLayout;
    linhaRef->addWidget(lb_Ref);
    linhaRef->addWidget(me_Ref);
    linhaRef->addStretch();
    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(gb_TipoDeclaracao);
    esquerda->addWidget(gb_FormaApresentacao);
    auto* grupos = new QHBoxLayout;
    grupos->addLayout(esquerda);
    grupos->addWidget(gb_InformacoesEspeciais);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BtnOk);
    botoes->addWidget(BtnCancelar);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(linhaRef);
    layout->addLayout(grupos);
    layout->addLayout(botoes);

    // Handlers that must also run when the program ticks a box or writes the
    // reference hang on toggled and textChanged.
    connect(me_Ref, &QLineEdit::textChanged, this, protege([this] { me_RefChange(); }));
    // The edit is watched for loss of focus, and the OK button for the mouse press that caused it.
    // eventFilter needs both to cancel a click whose focus change was refused.
    me_Ref->installEventFilter(this);
    BtnOk->installEventFilter(this);
    // toggled fires for the button that goes off as well as for the one that goes on. Acting on
    // the ticked state alone keeps the handler of the abandoned kind from running.
    connect(rb_RegEstimativa, &QRadioButton::toggled, this, [this](bool marcado) {
        if (marcado) protegido([this] { rb_RegEstimativaClick(); });
    });
    connect(rb_RegNormalApuracao, &QRadioButton::toggled, this, [this](bool marcado) {
        if (marcado) protegido([this] { rb_RegNormalApuracaoClick(); });
    });
    connect(cb_MudancaMunicipio, &QCheckBox::toggled, this,
            [this](bool m) { protegido([this, m] { cb_MudancaMunicipioClick(m); }); });
    // These four need nothing beyond the question on unticking, so they share secaoAlterada. The
    // boxes connected separately also change another box, ask when ticked or follow their own rule
    // for deletion.
    for (QCheckBox* caixa : {cb_ValorAdicionado, cb_GIICMS, cb_Estoque, cb_MovimentoCafeCru})
        connect(caixa, &QCheckBox::toggled, this,
                [this, caixa](bool m) { protegido([this, caixa, m] { secaoAlterada(caixa, m); }); });
    connect(cb_CreditoAcumulado, &QCheckBox::toggled, this,
            [this](bool m) { protegido([this, m] { cb_CreditoAcumuladoClick(m); }); });
    connect(cb_MRCombustivel, &QCheckBox::toggled, this,
            [this](bool m) { protegido([this, m] { cb_MRCombustivelClick(m); }); });
    connect(BtnOk, &QPushButton::clicked, this, protege([this] { BtnOkClick(); }));
    connect(BtnCancelar, &QPushButton::clicked, this, &QDialog::reject);

    me_Ref->setFocus();
}

TF_TipoDoc::~TF_TipoDoc() = default;

// TipoMRESC has to be read before the dialog runs, because both regime handlers consult it to
// decide whether the fuel map box may change state.
int TF_TipoDoc::Executa(const QString& inscricao) {
    Inscricao = inscricao;
    TipoMRESC = valorUnico(QStringLiteral("SELECT TPMRESC FROM SITCONTR WHERE NRINSCEST = ?"), {inscricao})
                    .toString()
                    .left(1);
    // The box was created disabled, and rb_RegNormalApuracaoClick, the one place that enables it,
    // skips the letter "N". Such a taxpayer therefore cannot reach the box for any month.
    if (TipoMRESC == QLatin1String("N")) cb_MRCombustivel->setEnabled(false);
    return executaModal(*this);
}

QString TF_TipoDoc::Referencia() const {
    return me_Ref->textoMascara();
}

QString TF_TipoDoc::aaaamm() const {
    const QString ref = Referencia();
    return AnoMesReferencia(ref);
}

// Takes a snapshot of the boxes as they stand, ticked or not, whether or not they are enabled.
// Called from a toggled handler it already holds the new state, which is what the deletions pass
// on.
FlagsInfEspeciais TF_TipoDoc::flags() const {
    FlagsInfEspeciais f;
    f[SecaoEspecial::MudancaMunicipio] = cb_MudancaMunicipio->isChecked();
    f[SecaoEspecial::ValorAdicionado] = cb_ValorAdicionado->isChecked();
    f[SecaoEspecial::GIICMS] = cb_GIICMS->isChecked();
    f[SecaoEspecial::MovimentoCafeCru] = cb_MovimentoCafeCru->isChecked();
    f[SecaoEspecial::Estoque] = cb_Estoque->isChecked();
    f[SecaoEspecial::OpcRegApuracao] = cb_OpcRegApuracao->isChecked();
    f[SecaoEspecial::CreditoAcumulado] = cb_CreditoAcumulado->isChecked();
    f[SecaoEspecial::MRCombustivel] = cb_MRCombustivel->isChecked();
    return f;
}

void TF_TipoDoc::GravaInfEspeciais() {
    GravaFlagsInfEspeciais(Inscricao, Referencia(), flags());
}

// Maps the stored STTIPO to its button. The codes do not follow the order on screen: 1 is the
// rectifying document on time, shown third, and 2 the late original, shown second. Any other code
// gives null, which callers must test unless they have limited the range themselves.
QRadioButton* TF_TipoDoc::botaoForma(int sttipo) const {
    switch (sttipo) {
    case 0:
        return rb_OriginalPrazo;
    case 1:
        return rb_RetifPrazo;
    case 2:
        return rb_OriginalForaPrazo;
    case 3:
        return rb_RetifForaPrazo;
    default:
        return nullptr;
    }
}

// Evaluates the reference when the focus leaves the edit. If the evaluation fails and puts the
// focus back, the control that was about to receive it is remembered, and a press on OK that
// belongs to the same click is swallowed.
bool TF_TipoDoc::eventFilter(QObject* watched, QEvent* event) {
    if (watched == me_Ref && event->type() == QEvent::FocusOut) {
        // Only a move to another control of the window leaves the edit; a message box
        // or another window taking the focus does not.
        const auto motivo = static_cast<QFocusEvent*>(event)->reason();
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
            // Read before me_RefExit runs, since a refusal moves the focus back to the edit and
            // the intended target would be lost.
            QWidget* destino = QApplication::focusWidget();
            if (!protegido([this] { me_RefExit(); }) && QApplication::focusWidget() == me_Ref && destino &&
                destino != me_Ref) {
                // The focus stays in the edit: a click on the button that was taking
                // it does nothing.
                m_cliqueRecusado = destino;
                // The mark is meant for the click in progress. Clearing it from the event loop
                // lets a later press on OK act normally, even when the press being handled went
                // elsewhere.
                QTimer::singleShot(0, this, [this] { m_cliqueRecusado = nullptr; });
            }
        }
    } else if (watched == BtnOk && event->type() == QEvent::MouseButtonPress && m_cliqueRecusado == BtnOk) {
        m_cliqueRecusado = nullptr;
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Closing also takes the focus from the edit. The flag goes up before QDialog::done so that
// me_RefExit returns at once instead of showing a message about a reference while the window
// disappears. It is not lowered again, so an object that has closed no longer evaluates
// references.
void TF_TipoDoc::done(int r) {
    m_fechando = true;
    QDialog::done(r);
}

// Returns the window to the state without a reference. The caller sets SemConfirmacao first,
// because unticking a box fires its handler, which would otherwise ask about deleting the section.
void TF_TipoDoc::desabilitaTudo() {
    for (QRadioButton* r : {rb_RegNormalApuracao, rb_RegEstimativa, rb_ProRural, rb_OriginalPrazo,
                            rb_OriginalForaPrazo, rb_RetifPrazo, rb_RetifForaPrazo}) {
        r->setEnabled(false);
        desmarca(r);
    }
    for (QCheckBox* c : {cb_MudancaMunicipio, cb_ValorAdicionado, cb_GIICMS, cb_Estoque, cb_OpcRegApuracao,
                         cb_CreditoAcumulado, cb_MovimentoCafeCru, cb_MRCombustivel}) {
        // Disabling comes before unticking because cb_MRCombustivelClick ignores SemConfirmacao
        // and recognises a change made by code by the box being disabled. In the other order,
        // unticking a loaded map would ask whether to delete it.
        c->setEnabled(false);
        c->setChecked(false);
    }
}

// Runs for each edit of the text, so choices made for one month cannot survive into another.
// "3/2015" has six characters without blanks and waits, while "03/2015" has seven and goes on to
// the evaluation.
void TF_TipoDoc::me_RefChange() {
    if (m_mudandoReferencia) return;
    SemConfirmacao = true;
    desabilitaTudo();
    SemConfirmacao = false;
    const QString t = RemoveEspacos(Referencia());
    try {
        // A month typed whole, after 1990 and not after the accepted months, is checked
        // at once; earlier ones wait for the window's own message.
        const int mes = MesReferencia(t).toInt();
        const int ano = AnoReferencia(t).toInt();
        if (t.size() == 7 && MesExiste(mes) && ano > 1990 && PosicaoNosMesesAceitos(ano, mes) <= 0)
            me_RefExit();
    } catch (...) {
        // The refused text is recorded too. Otherwise the next loss of focus would evaluate the
        // same text and show the same message again.
        UltimaReferencia = Referencia();
        throw;
    }
    // Must stay after the evaluation: me_RefExit compares the text with UltimaReferencia and would
    // return without doing anything if the new text were already recorded.
    UltimaReferencia = Referencia();
}

// Evaluates a text that has not been evaluated yet. Cancel is let through so that the user can
// leave without a valid month. m_avaliando stops re-entry, since the messages and focus changes of
// an evaluation can themselves make the edit lose the focus.
void TF_TipoDoc::me_RefExit() {
    if (m_fechando || m_avaliando) return;
    if (QApplication::focusWidget() == BtnCancelar) return;
    if (Referencia() == UltimaReferencia) return;
    m_avaliando = true;
    try {
        avaliaReferencia();
    } catch (...) {
        // The flag is lowered on failure as well, or no later reference would be evaluated.
        // Rethrowing lets eventFilter see the refusal.
        m_avaliando = false;
        throw;
    }
    m_avaliando = false;
}

// Normalises and checks the reference, then opens the choices that suit any month before the
// producer or taxpayer branch narrows them. A refusal shows its message, returns the focus to the
// edit and throws, so no caller continues with a bad month.
void TF_TipoDoc::avaliaReferencia() {
    SemConfirmacao = true;
    for (QRadioButton* r : {rb_RegNormalApuracao, rb_RegEstimativa, rb_ProRural, rb_OriginalPrazo,
                            rb_OriginalForaPrazo, rb_RetifPrazo, rb_RetifForaPrazo}) {
        r->setEnabled(false);
        desmarca(r);
    }
    // The fuel map box is left out on purpose of this list: it follows TipoMRESC and the regime
    // handlers, not the mere presence of a valid month.
    const QList<QCheckBox*> primeiras = {cb_MudancaMunicipio, cb_ValorAdicionado, cb_GIICMS,
                                         cb_Estoque,          cb_OpcRegApuracao,  cb_CreditoAcumulado,
                                         cb_MovimentoCafeCru};
    for (QCheckBox* c : primeiras) {
        c->setEnabled(false);
        c->setChecked(false);
    }
    const QString texto = Referencia();
    // With its blanks removed, an edit in which nothing was typed leaves just the separator of the
    // mask.
    if (RemoveEspacos(texto) == QLatin1String("/")) {
        Mensagens::mostra(QStringLiteral("Informe a Referência"), tituloErro);
        me_Ref->setFocus();
        // Released before the throw, because nothing further up the call restores it and the boxes
        // would stop asking before a deletion.
        SemConfirmacao = false;
        throw Abortar();
    }
    QString mes = ExtraiDigitos(MesReferencia(texto));
    QString ano = ExtraiDigitos(AnoReferencia(texto));
    // A month typed as "3" becomes "03", so "3/2015" is rewritten as "03/2015". The two-digit form
    // is also what makes the text comparisons below agree with numeric order.
    if (mes.size() == 1) mes.prepend(QLatin1Char('0'));
    ano = AnoQuatroDigitos(ano);
    const QString escrito = mes + QLatin1Char('/') + ano;
    if (RemoveEspacos(texto) != escrito) {
        // Writing the edit fires textChanged. Without the flag, me_RefChange would clear the
        // window in the middle of this evaluation. As that handler is skipped, UltimaReferencia is
        // brought up to date here by hand.
        m_mudandoReferencia = true;
        me_Ref->defineTextoMascara(escrito);
        m_mudandoReferencia = false;
        UltimaReferencia = Referencia();
    }
    // A year of other than four digits would pass the text comparison ("201" is
    // above "1990") and leave a reference that names no month.
    if (mes < QLatin1String("01") || mes > QLatin1String("12") || ano < QLatin1String("1990") ||
        ano.size() != 4) {
        Mensagens::mostra(QStringLiteral("Referência Inválida"), tituloErro);
        me_Ref->setFocus();
        SemConfirmacao = false;
        throw Abortar();
    }
    for (QRadioButton* r : {rb_RegNormalApuracao, rb_RegEstimativa, rb_ProRural, rb_OriginalPrazo,
                            rb_OriginalForaPrazo, rb_RetifPrazo, rb_RetifForaPrazo})
        r->setEnabled(true);
    for (QCheckBox* c : primeiras)
        c->setEnabled(true);
    // For April, GIICMS and Estoque are ticked and locked. In the other months GIICMS is unticked
    // and locked, while Estoque stays free. This happens while SemConfirmacao is still true, so no
    // question appears, and CarregaInfEspeciais may later replace these values with stored ones.
    if (mes == QLatin1String("04")) {
        cb_GIICMS->setChecked(true);
        cb_Estoque->setChecked(true);
        cb_GIICMS->setEnabled(false);
        cb_Estoque->setEnabled(false);
    } else {
        cb_GIICMS->setChecked(false);
        cb_GIICMS->setEnabled(false);
    }
    SemConfirmacao = false;
    if (EhProdutor)
        avaliaProdutor();
    else
        avaliaContribuinte(ano + mes);
}

// Closes again what avaliaReferencia opened: a producer has no special sections, a fixed kind and
// just the two presentations on time. The presentation of the stored note with the lowest NRNOTA
// is preselected.
void TF_TipoDoc::avaliaProdutor() {
    SemConfirmacao = true;
    for (QCheckBox* c : {cb_MudancaMunicipio, cb_ValorAdicionado, cb_GIICMS, cb_Estoque, cb_OpcRegApuracao,
                         cb_CreditoAcumulado, cb_MovimentoCafeCru}) {
        c->setChecked(false);
        c->setEnabled(false);
    }
    SemConfirmacao = false;
    for (QRadioButton* r : {rb_OriginalPrazo, rb_OriginalForaPrazo, rb_RetifPrazo, rb_RetifForaPrazo})
        desmarca(r);
    rb_OriginalPrazo->setEnabled(true);
    rb_RetifPrazo->setEnabled(true);
    rb_OriginalForaPrazo->setEnabled(false);
    rb_RetifForaPrazo->setEnabled(false);
    rb_RegEstimativa->setEnabled(false);
    rb_RegNormalApuracao->setEnabled(false);
    rb_ProRural->setEnabled(true);
    rb_ProRural->setChecked(true);
    const QVariant sttipo =
        valorUnico(QStringLiteral("SELECT STTIPO FROM PRODUTORRURAL WHERE NRINSCEST = ? COLLATE NOCASE "
                                  "AND DTREF = ? COLLATE NOCASE ORDER BY NRNOTA LIMIT 1"),
                   {Inscricao, Referencia()});
    // Without a stored note, or with an unknown code, no presentation is ticked and BtnOkClick
    // will ask for one.
    if (sttipo.isValid() && !sttipo.isNull())
        if (QRadioButton* r = botaoForma(sttipo.toInt())) r->setChecked(true);
}

// Narrows the choices for a taxpayer who is not a producer: first the kinds the month permits,
// then what is stored, then the deadline, and last the check against the current month. aaaamm has
// six digits, so comparing it as text follows the calendar.
void TF_TipoDoc::avaliaContribuinte(const QString& aaaamm) {
    // From 07/2007 on the estimate regime is closed: "200707" is above "200706", so the normal
    // regime is ticked at once. Its toggled handler then enables the coffee, credit and fuel map
    // boxes.
    if (aaaamm > QLatin1String("200706")) {
        rb_RegEstimativa->setEnabled(false);
        rb_RegNormalApuracao->setChecked(true);
    } else {
        rb_RegEstimativa->setEnabled(true);
    }
    rb_RegNormalApuracao->setEnabled(true);
    rb_ProRural->setEnabled(false);

    // A document already stored preselects its kind and presentation.
    QSqlQuery q =
        executa(QStringLiteral("SELECT DIATIPO, STTIPO FROM SITDIA WHERE CDINSCEST = ? COLLATE NOCASE "
                               "AND DTREF = ? COLLATE NOCASE LIMIT 1"),
                {Inscricao, Referencia()});
    if (q.next()) {
        const QVariant diatipo = q.value(0);
        const QVariant sttipo = q.value(1);
        if (!diatipo.isNull()) {
            switch (diatipo.toInt()) {
            case 0:
                rb_RegNormalApuracao->setChecked(true);
                break;
            case 1:
                rb_RegEstimativa->setChecked(true);
                // setChecked already runs this handler through toggled when the button changes.
                // Calling it again is harmless, as it just unticks and disables, and it covers a
                // button that was ticked before and so sends no signal.
                rb_RegEstimativaClick();
                break;
            case 3:
                rb_ProRural->setChecked(true);
                break;
            default:
                break;
            }
        }
        if (!sttipo.isNull())
            if (QRadioButton* r = botaoForma(sttipo.toInt())) r->setChecked(true);
    } else {
        // DIASIMPL keeps its reference as "AAAAMM", unlike SITDIA, which is searched with the text
        // of the edit. A row here means the estimate regime, and STORIGINAL supplies the
        // presentation.
        q = executa(QStringLiteral("SELECT STORIGINAL FROM DIASIMPL WHERE NRINSCEST = ? AND DTREF = ?"),
                    {Inscricao, aaaamm});
        if (q.next()) {
            rb_RegEstimativa->setChecked(true);
            rb_RegEstimativaClick();
            const QString original = q.value(0).toString();
            // Limiting the text to one character from "0" to "3" guarantees that botaoForma
            // returns a button, so its result is used without a null test.
            if (original.size() == 1 && original >= QLatin1String("0") && original <= QLatin1String("3"))
                botaoForma(original.toInt())->setChecked(true);
        }
    }

    // Loaded after the kind is chosen, since the estimate handler unticks the coffee and credit
    // boxes and would wipe stored flags if it ran later.
    CarregaInfEspeciais();

    // A month without a stored deadline falls back to the usual one (the 15th of the
    // next month), as every other deadline rule does.
    if (Relogio::hoje() > PrazoEntrega(aaaamm)) {
        rb_OriginalPrazo->setEnabled(false);
        rb_RetifPrazo->setEnabled(false);
    } else {
        desmarca(rb_OriginalForaPrazo);
        desmarca(rb_RetifForaPrazo);
        rb_OriginalForaPrazo->setEnabled(false);
        rb_RetifForaPrazo->setEnabled(false);
        rb_OriginalPrazo->setEnabled(true);
        rb_RetifPrazo->setEnabled(true);
    }

    const QDate hoje = Relogio::hoje();
    // Compares year and month as numbers: during 03/2015, 201503 is below 201504, so April is
    // refused while March itself passes. Clearing the edit runs me_RefChange, which resets the
    // choices, and OK stays disabled until an acceptable month is evaluated.
    if (AnoMesData(hoje).toInt() < aaaamm.toInt()) {
        Mensagens::mostra(QStringLiteral("Referência maior que o mês corrente!"), TituloAplicacao());
        me_Ref->clear();
        me_Ref->setFocus();
        BtnOk->setEnabled(false);
    } else {
        BtnOk->setEnabled(true);
    }
}

// Closes the sections the estimate regime does not take. The former SemConfirmacao is put back
// rather than set to false, because this runs both from a click and inside an evaluation that
// still needs it true. The fuel map box is disabled but keeps its tick.
void TF_TipoDoc::rb_RegEstimativaClick() {
    const bool anterior = SemConfirmacao;
    SemConfirmacao = true;
    cb_MovimentoCafeCru->setChecked(false);
    cb_MovimentoCafeCru->setEnabled(false);
    cb_CreditoAcumulado->setChecked(false);
    cb_CreditoAcumulado->setEnabled(false);
    if (TipoMRESC != QLatin1String("N")) cb_MRCombustivel->setEnabled(false);
    SemConfirmacao = anterior;
}

// Opens what rb_RegEstimativaClick closed, without ticking anything again: boxes unticked by a
// passage through the other regime stay unticked.
void TF_TipoDoc::rb_RegNormalApuracaoClick() {
    const bool anterior = SemConfirmacao;
    SemConfirmacao = true;
    cb_MovimentoCafeCru->setEnabled(true);
    cb_CreditoAcumulado->setEnabled(true);
    if (TipoMRESC != QLatin1String("N")) cb_MRCombustivel->setEnabled(true);
    SemConfirmacao = anterior;
}

// Ticks the boxes as stored for the taxpayer and reference. Ticking by code fires the handlers, so
// the order of the lines and the guards around them matter.
void TF_TipoDoc::CarregaInfEspeciais() {
    // The map's "loaded" mark belongs to the reference being loaded; one left over
    // from another month would offer to delete this month's map.
    MRESCCarregado = false;
    SemConfirmacao = true;
    FlagsInfEspeciais f;
    if (!LeFlagsInfEspeciais(Inscricao, Referencia(), f)) return;
    cb_MudancaMunicipio->setChecked(f[SecaoEspecial::MudancaMunicipio]);
    cb_ValorAdicionado->setChecked(f[SecaoEspecial::ValorAdicionado]);
    cb_GIICMS->setChecked(f[SecaoEspecial::GIICMS]);
    cb_MovimentoCafeCru->setChecked(f[SecaoEspecial::MovimentoCafeCru]);
    // Has to follow the Mudança de Município line, whose handler changes Estoque too. With that
    // box stored on and Estoque off, the reverse order would leave Estoque ticked.
    cb_Estoque->setChecked(f[SecaoEspecial::Estoque]);
    {
        // Ticking this box normally asks the export question, and that path does not look at
        // SemConfirmacao, so the signal itself is held back.
        const QSignalBlocker semEvento(cb_CreditoAcumulado);
        cb_CreditoAcumulado->setChecked(f[SecaoEspecial::CreditoAcumulado]);
    }
    cb_MRCombustivel->setChecked(f[SecaoEspecial::MRCombustivel]);
    // Recorded after the box is set, so that the change just made by code meets a false mark and
    // asks nothing.
    MRESCCarregado = cb_MRCombustivel->isChecked();
    SemConfirmacao = false;
}

// Chooses the text and section for a box the user has just unticked. Ticking deletes nothing and
// passes straight through.
void TF_TipoDoc::secaoAlterada(QCheckBox* caixa, bool marcada) {
    if (marcada || SemConfirmacao) return;
    if (caixa == cb_MudancaMunicipio)
        confirmaExclusao(caixa, SecaoEspecial::MudancaMunicipio,
                         QStringLiteral("Os valores informados para Mudança de Município serão excluídos. "));
    else if (caixa == cb_ValorAdicionado)
        confirmaExclusao(
            caixa, SecaoEspecial::ValorAdicionado,
            QStringLiteral("Os valores informados para Valor Adicionado por Município serão excluídos. "));
    else if (caixa == cb_GIICMS)
        confirmaExclusao(caixa, SecaoEspecial::GIICMS,
                         QStringLiteral("Os valores informados para GI / ICMS serão excluídos. "));
    else if (caixa == cb_Estoque)
        confirmaExclusao(caixa, SecaoEspecial::Estoque,
                         QStringLiteral("Os valores informados para Estoque serão excluídos. "));
    else if (caixa == cb_CreditoAcumulado)
        confirmaExclusao(
            caixa, SecaoEspecial::CreditoAcumulado,
            QStringLiteral("Os valores informados para os Créditos Acumulados serão excluídos. "));
    else if (caixa == cb_MovimentoCafeCru)
        confirmaExclusao(caixa, SecaoEspecial::MovimentoCafeCru,
                         QStringLiteral("Os valores informados para Movimento Café Crú serão excluídos. "));
}

// Called after the box has gone off, so flags() already describes the document without the
// section. Yes deletes its data; any other answer ticks the box again and stores the flags.
void TF_TipoDoc::confirmaExclusao(QCheckBox* caixa, SecaoEspecial secao, const QString& primeiraLinha) {
    const auto resposta =
        Mensagens::pergunta(primeiraLinha + QStringLiteral("\rDeseja Continuar?"), tituloConfirma,
                            Mensagens::Botoes::SimNao, Mensagens::Icone::Pergunta);
    if (resposta == Mensagens::Resposta::Sim) {
        try {
            ExcluiSecaoEspecial(secao, Inscricao, Referencia(), flags());
        } catch (...) {
            // Nothing was deleted: the box shows the section as stored.
            const QSignalBlocker semEvento(caixa);
            caixa->setChecked(true);
            throw;
        }
        return;
    }
    if (caixa == cb_CreditoAcumulado) {
        // Credit accumulated would ask its export question on being ticked again, so its signal is
        // blocked. The other boxes keep theirs: for Mudança de Município the handler must run to
        // tick Estoque again.
        const QSignalBlocker semEvento(caixa);
        caixa->setChecked(true);
    } else {
        caixa->setChecked(true);
    }
    GravaInfEspeciais();
}

void TF_TipoDoc::cb_MudancaMunicipioClick(bool marcada) {
    // Estoque goes with this box, except in April, when it stays ticked regardless. In another
    // month, unticking here also unticks Estoque, whose own question then comes before the one for
    // this box.
    cb_Estoque->setChecked(marcada || Referencia().left(2) == QLatin1String("04"));
    secaoAlterada(cb_MudancaMunicipio, marcada);
}

void TF_TipoDoc::cb_CreditoAcumuladoClick(bool marcada) {
    if (!marcada) {
        secaoAlterada(cb_CreditoAcumulado, false);
        return;
    }
    // A taxpayer who had accumulated credits in the preceding reference has already answered for
    // this sheet and is not asked again.
    if (CreditoAcumuladoNaReferencia(Inscricao, ReferenciaAnterior(Referencia()))) return;
    const auto resposta = Mensagens::pergunta(
        QStringLiteral(
            "Somente preenche esta planilha a empresa que faz operações de exportação e/ou saídas\r"
            "com fins específicos de exportação ou recebeu créditos acumulados de empresa exportadora.\r"
            "Deseja Continuar?"),
        tituloConfirma, Mensagens::Botoes::SimNao, Mensagens::Icone::Pergunta);
    if (resposta != Mensagens::Resposta::Sim) {
        // The refused tick is taken back silently. With the signal live, the untick would lead to
        // the question about deleting values.
        const QSignalBlocker semEvento(cb_CreditoAcumulado);
        cb_CreditoAcumulado->setChecked(false);
    }
}

// Asks before deleting the stored fuel map. A disabled box means the change came from code, and
// without MRESCCarregado there is no loaded map to delete, so both cases leave quietly.
void TF_TipoDoc::cb_MRCombustivelClick(bool marcada) {
    if (marcada || !cb_MRCombustivel->isEnabled() || !MRESCCarregado) return;
    const auto resposta = Mensagens::pergunta(
        QStringLiteral(
            "Os valores informados para o Mapa Resumo Combustível serão excluídos. \rDeseja Continuar?"),
        tituloConfirma, Mensagens::Botoes::SimNao, Mensagens::Icone::Pergunta);
    if (resposta != Mensagens::Resposta::Sim) {
        // This fires the handler again, which returns on its first test because the box is now
        // ticked.
        cb_MRCombustivel->setChecked(true);
        return;
    }
    try {
        ExcluiSecaoEspecial(SecaoEspecial::MRCombustivel, Inscricao, Referencia(), flags());
    } catch (...) {
        const QSignalBlocker semEvento(cb_MRCombustivel);
        cb_MRCombustivel->setChecked(true);
        throw;
    }
    // The map is gone, so ticking and unticking the box afterwards asks nothing until flags are
    // loaded again.
    MRESCCarregado = false;
}

// Repeats the checks from the reference onwards, since the user can press OK without a successful
// evaluation. Each refusal moves the focus to the control that needs attention and returns with
// CodigoAbertura unchanged.
void TF_TipoDoc::BtnOkClick() {
    // Blanks count as zeros here, so an untouched edit becomes "00/0000" and gets the message for
    // a missing reference rather than the one for an invalid reference.
    const QString t = Referencia().replace(QLatin1Char(' '), QLatin1Char('0')).trimmed();
    if (t == QLatin1String("00/0000")) {
        Mensagens::mostra(QStringLiteral("Informe a referência do documento."), QStringLiteral("Atenção"));
        me_Ref->selectAll();
        me_Ref->setFocus();
        return;
    }
    // The text is tested before it is turned into a date; an unusable one yields a null QDate,
    // which the next test rejects.
    const QDate d = AnoMesOuVazio(t).isEmpty() ? QDate() : PrimeiroDiaReferencia(t);
    if (!d.isValid()) {
        Mensagens::mostra(QStringLiteral("Referência inválida."), tituloErro);
        me_Ref->selectAll();
        me_Ref->setFocus();
        return;
    }
    // The position is negative before the accepted months, zero within them and positive after
    // them, so each side gets its own message.
    const int posicao = PosicaoNosMesesAceitos(d.year(), d.month());
    if (posicao < 0) {
        Mensagens::mostra(
            QStringLiteral("Para declarar referências anteriores a 01/2006, utilize o programa da MERUL."),
            tituloErro);
        me_Ref->setFocus();
        return;
    }
    if (posicao > 0) {
        Mensagens::mostra(QStringLiteral("Contribuinte desobrigado a apresentar o KOVA a partir de 01/2019."),
                          tituloErro);
        me_Ref->setFocus();
        return;
    }
    QRadioButton* tipo = rb_RegNormalApuracao->isChecked() ? rb_RegNormalApuracao
                         : rb_RegEstimativa->isChecked()   ? rb_RegEstimativa
                         : rb_ProRural->isChecked()        ? rb_ProRural
                                                           : nullptr;
    if (!tipo) {
        Mensagens::mostra(QStringLiteral("Selecione um Tipo de Declaração"), tituloErro);
        focaPrimeiraEscolha(gb_TipoDeclaracao);
        return;
    }
    int forma = -1;
    // The index is the STTIPO code itself, so the value found can be stored directly. The buttons
    // of the group are exclusive, hence at most one matches.
    for (int i = 0; i < 4; ++i)
        if (botaoForma(i)->isChecked()) forma = i;
    if (forma < 0) {
        Mensagens::mostra(QStringLiteral("Selecione uma Forma de Apresentação"), tituloErro);
        focaPrimeiraEscolha(gb_FormaApresentacao);
        return;
    }
    // Stored before LeInfEspeciais is called, because that call receives the taxpayer and
    // reference but not the state of the boxes.
    GravaInfEspeciais();
    // The codes skip 2: normal regime gives 0, estimate 1 and producer 3, the same values
    // avaliaContribuinte reads from DIATIPO.
    TipoDocumento = tipo == rb_RegNormalApuracao ? 0 : tipo == rb_RegEstimativa ? 1 : 3;
    FormaApresentacao = forma;
    LeInfEspeciais(Inscricao, Referencia(), SecoesEspeciais);
    // A stored 0 or empty value is no VRTE: the editor would refuse the month anyway.
    if (!VrteDoMes(Banco::principal(), aaaamm())) {
        Mensagens::mostra(
            QStringLiteral("VRTE não registrada para o mês solicitado. Acesse a tabela de VRTE no menu e "
                           "informe o valor."),
            QStringLiteral("Erro"), Mensagens::Icone::Erro);
        me_Ref->setFocus();
        return;
    }
    // Set at the very end, after the VRTE test. The flags and other results are already filled in
    // when that test refuses, so this field tells a confirmed set-up from an abandoned one.
    CodigoAbertura = 1;
    accept();
}
