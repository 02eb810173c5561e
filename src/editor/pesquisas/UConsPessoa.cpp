/*
 * Runs the modal search for an establishment in ESTABMRESC. The constructor builds the window and
 * prepares q_Pessoa without opening it; AbrePesquisaPessoa then sets the kinds allowed and shows
 * the window. The checked radio button drives the rest: AtualizaFiltrosPessoa fits labels, mask
 * and grid to it, cb_LocalizarClick turns the filters into query parameters, and cb_OkClick
 * accepts only with a row found or with Exterior checked. The two Obtem methods read the radio
 * buttons and the current row of q_Pessoa, so the caller must use them while that query is still
 * open.
 */
#include "UConsPessoa.h"

#include "Banco.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "JanelaPesquisa.h"
#include "MaskedEdit.h"
#include "Mensagens.h"
#include "Modal.h"
#include "UTools.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// Eleven digit places, against fourteen in the CNPJ mask; NRIDENT is 14 characters long and so has
// room for either.
const QString MascaraCPF = QStringLiteral("999.999.999-99;0;_");
const QString MascaraCNPJ = QStringLiteral("99.999.999/9999-99;0;_");

void informa(const QString& texto) {
    Mensagens::mostra(texto, QString::fromUtf8("Informação"), Mensagens::Icone::Informacao);
}

// Wraps a handler so that it runs inside protegido. The callable is captured by copy, so the slot
// stays valid after the constructor that made it returns.
template <class F> auto protege(F f) {
    return [f] { protegido(f); };
}
} // namespace

// The texts start in their CNPJ form although Física is the button checked. AtualizaFiltrosPessoa
// brings the two in line when AbrePesquisaPessoa calls it, so the window is meant to be shown
// through that method.
Tf_ConsPessoa::Tf_ConsPessoa(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("f_ConsPessoa"));
    setModal(true);

    gb_Pessoa = new QGroupBox(QStringLiteral("Pessoa"), this);
    gb_Pessoa->setObjectName(QStringLiteral("gb_Pessoa"));
    rb_Fisica = new QRadioButton(QString::fromUtf8("Física"), gb_Pessoa);
    rb_Fisica->setObjectName(QStringLiteral("rb_Fisica"));
    rb_Juridica = new QRadioButton(QString::fromUtf8("Jurídica"), gb_Pessoa);
    rb_Juridica->setObjectName(QStringLiteral("rb_Juridica"));
    rb_Exterior = new QRadioButton(QStringLiteral("Exterior"), gb_Pessoa);
    rb_Exterior->setObjectName(QStringLiteral("rb_Exterior"));
    auto* grupo = new QButtonGroup(this);
    grupo->setExclusive(true);
    auto* lp = new QHBoxLayout(gb_Pessoa);
    for (QRadioButton* rb : {rb_Fisica, rb_Juridica, rb_Exterior}) {
        grupo->addButton(rb);
        lp->addWidget(rb);
        // setChecked does not emit clicked, so code that changes the choice has to call
        // AtualizaFiltrosPessoa itself.
        connect(rb, &QRadioButton::clicked, this, [this] { protegido([this] { AtualizaFiltrosPessoa(); }); });
    }
    // No handler runs here, and none could: AtualizaFiltrosPessoa uses q_Pessoa, which is created
    // further down.
    rb_Fisica->setChecked(true);

    gb_Filtros = new QGroupBox(QStringLiteral("Filtros Adicionais"), this);
    gb_Filtros->setObjectName(QStringLiteral("gb_Filtros"));
    lb_CPFCNPJ = new QLabel(QStringLiteral("CNPJ:"), gb_Filtros);
    lb_CPFCNPJ->setObjectName(QStringLiteral("lb_CPFCNPJ"));
    ed_CPFCNPJ = new MaskedEdit(MascaraCNPJ, gb_Filtros);
    ed_CPFCNPJ->setObjectName(QStringLiteral("ed_CPFCNPJ"));
    lb_NomeRazaoSocial = new QLabel(QString::fromUtf8("Razão Social:"), gb_Filtros);
    lb_NomeRazaoSocial->setObjectName(QStringLiteral("lb_NomeRazaoSocial"));
    ed_NomeRazaoSocial = new QLineEdit(gb_Filtros);
    ed_NomeRazaoSocial->setObjectName(QStringLiteral("ed_NomeRazaoSocial"));
    ed_NomeRazaoSocial->setMaxLength(50);
    cb_Localizar = new QPushButton(QStringLiteral("&Localizar"), gb_Filtros);
    cb_Localizar->setObjectName(QStringLiteral("cb_Localizar"));
    auto* lf = new QGridLayout(gb_Filtros);
    lf->addWidget(lb_CPFCNPJ, 0, 0);
    lf->addWidget(ed_CPFCNPJ, 0, 1);
    lf->addWidget(lb_NomeRazaoSocial, 1, 0);
    lf->addWidget(ed_NomeRazaoSocial, 1, 1);
    lf->addWidget(cb_Localizar, 1, 2);
    connect(cb_Localizar, &QPushButton::clicked, this, protege([this] { cb_LocalizarClick(); }));
    // Typing in one filter clears the other: the search is by one of them.
    connect(ed_CPFCNPJ, &QLineEdit::textEdited, this, [this] {
        // clear() does not emit textEdited, so the two handlers cannot set each other off. Closing
        // the query drops rows that no longer answer the filters, and OK then asks for a new
        // search.
        ed_NomeRazaoSocial->clear();
        q_Pessoa->close();
    });
    connect(ed_NomeRazaoSocial, &QLineEdit::textEdited, this, [this] {
        ed_CPFCNPJ->clear();
        q_Pessoa->close();
    });

    q_Pessoa = new Dataset(this);
    q_Pessoa->setObjectName(QStringLiteral("q_Pessoa"));
    // All three conditions apply together. An empty filter arrives as %% and lets through any
    // value that is not null.
    q_Pessoa->setSql(QStringLiteral("SELECT * FROM ESTABMRESC WHERE (NRIDENT LIKE :rtv_NRIDENT) "
                                    "AND (DSRAZAOSOC LIKE :rtv_DSRAZAOSOC) AND (TPPESSOA = :rtv_TPPESSOA)"));
    // Hidden in the grid but needed in the row: ObtemTipoPessoa reads the kind from it.
    q_Pessoa->addField(FieldDef(QStringLiteral("TPPESSOA"), ColumnType::Text, 1)).setVisible(false);
    q_Pessoa->addField(FieldDef(QStringLiteral("NRIDENT"), ColumnType::Text, 14))
        .setLabel(QStringLiteral("CNPJ"));
    q_Pessoa->addField(FieldDef(QStringLiteral("DSRAZAOSOC"), ColumnType::Text, 50))
        .setLabel(QString::fromUtf8("Razão Social"));
    q_Pessoa->addField(FieldDef(QStringLiteral("CDUF"), ColumnType::Text, 2)).setLabel(QStringLiteral("UF"));

    dbg_Pessoa = new DataGrid(this);
    dbg_Pessoa->setObjectName(QStringLiteral("dbg_Pessoa"));
    janela_pesquisa::preparaGrade(*dbg_Pessoa, [this] { cb_OkClick(); });
    {
        GridColumn ident(QStringLiteral("NRIDENT"));
        ident.width = 130;
        ident.title = QStringLiteral("CNPJ");
        GridColumn nome(QStringLiteral("DSRAZAOSOC"));
        nome.title = QString::fromUtf8("Razão Social");
        nome.width = 260;
        GridColumn uf(QStringLiteral("CDUF"));
        uf.title = QStringLiteral("UF");
        uf.width = 30;
        dbg_Pessoa->setDataset(q_Pessoa, {ident, nome, uf});
    }

    auto* botoes = janela_pesquisa::botoesOkCancelar(*this, cb_Ok, cb_Cancelar, [this] { cb_OkClick(); });
    auto* l = new QVBoxLayout(this);
    l->addWidget(gb_Pessoa);
    l->addWidget(gb_Filtros);
    l->addWidget(dbg_Pessoa, 1);
    l->addLayout(botoes);
    setFixedSize(480, 380);
    janela_pesquisa::atalhoLocalizar(*this, [this] { cb_LocalizarClick(); });
}

Tf_ConsPessoa::~Tf_ConsPessoa() = default;

int Tf_ConsPessoa::AbrePesquisaPessoa(const QString& Titulo, const QString& CpfCnpj, bool PermiteFisica,
                                      bool PermiteJuridica, bool PermiteExterior, const QString& TipoPessoa) {
    setWindowTitle(Titulo);
    rb_Fisica->setEnabled(PermiteFisica);
    rb_Juridica->setEnabled(PermiteJuridica);
    rb_Exterior->setEnabled(PermiteExterior);
    ed_CPFCNPJ->defineValor(CpfCnpj);
    // An exclusive group keeps one button on: the choice is made by hand.
    const struct {
        QRadioButton* botao;
        const char* letra;
    } tipos[] = {{rb_Fisica, "F"}, {rb_Juridica, "J"}, {rb_Exterior, "E"}};
    // The kind asked for wins if it is allowed; otherwise the first allowed one in the order F, J,
    // E. With TipoPessoa "J", Jurídica barred and Física allowed, the first loop finds nothing and
    // the second takes Física. If no kind is allowed, the button checked before stays checked.
    QRadioButton* escolhido = nullptr;
    for (const auto& t : tipos)
        if (!escolhido && t.botao->isEnabled() && TipoPessoa == QLatin1String(t.letra)) escolhido = t.botao;
    for (const auto& t : tipos)
        if (!escolhido && t.botao->isEnabled()) escolhido = t.botao;
    if (escolhido) escolhido->setChecked(true);
    // Called by hand because setChecked raised no clicked. It also closes the query, so rows from
    // an earlier opening are gone before the window shows.
    AtualizaFiltrosPessoa();
    return executaModal(*this);
}

// The focus is set here because AtualizaFiltrosPessoa skips it while the window is still hidden.
// With Exterior the identification edit is disabled, so the checked button takes the keyboard
// instead.
void Tf_ConsPessoa::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (ed_CPFCNPJ->isEnabled())
        ed_CPFCNPJ->setFocus();
    else
        for (QRadioButton* b : {rb_Fisica, rb_Juridica, rb_Exterior})
            if (b->isChecked()) b->setFocus();
}

// The label of NRIDENT doubles as the memory of the last kind searched. Exterior leaves it alone,
// so going from Física to Exterior and back keeps the filters typed, while going from Física
// through Exterior to Jurídica clears them.
void Tf_ConsPessoa::AtualizaFiltrosPessoa() {
    const QString tituloAnterior = q_Pessoa->field(QStringLiteral("NRIDENT")).label();
    if (rb_Exterior->isChecked()) {
        ed_CPFCNPJ->setEnabled(false);
        ed_NomeRazaoSocial->setEnabled(false);
        dbg_Pessoa->setEnabled(false);
        QPalette p = dbg_Pessoa->palette();
        // The grid's background takes the button colour so that it looks as inactive as the
        // disabled edits; the other branch puts the application's palette back.
        p.setColor(QPalette::Base, QApplication::palette().color(QPalette::Button));
        dbg_Pessoa->setPalette(p);
    } else {
        const bool fisica = rb_Fisica->isChecked();
        ed_CPFCNPJ->setEnabled(true);
        ed_NomeRazaoSocial->setEnabled(true);
        dbg_Pessoa->setEnabled(true);
        dbg_Pessoa->setPalette(QApplication::palette());
        // Switching between CPF and CNPJ drops filters typed for the other kind.
        if (tituloAnterior == (fisica ? QLatin1String("CNPJ") : QLatin1String("CPF"))) {
            ed_CPFCNPJ->clear();
            ed_NomeRazaoSocial->clear();
        }
        const QString ident = fisica ? QStringLiteral("CPF") : QStringLiteral("CNPJ");
        const QString nome = fisica ? QStringLiteral("Nome") : QString::fromUtf8("Razão Social");
        q_Pessoa->field(QStringLiteral("NRIDENT")).setLabel(ident);
        q_Pessoa->field(QStringLiteral("DSRAZAOSOC")).setLabel(nome);
        dbg_Pessoa->setColumnTitle(QStringLiteral("NRIDENT"), ident);
        dbg_Pessoa->setColumnTitle(QStringLiteral("DSRAZAOSOC"), nome);
        lb_CPFCNPJ->setText(ident + QLatin1Char(':'));
        lb_NomeRazaoSocial->setText(nome + QLatin1Char(':'));
        // The value is read under the old mask and set again under the new one, so it is laid out
        // by the mask now in force.
        const QString valor = ed_CPFCNPJ->valor();
        ed_CPFCNPJ->setEditMask(fisica ? MascaraCPF : MascaraCNPJ);
        ed_CPFCNPJ->defineValor(valor);
    }
    // Runs for all three kinds, even when the button clicked was already checked: rows found
    // earlier are dropped, and a new search is needed before OK accepts one.
    q_Pessoa->close();
    if (ed_CPFCNPJ->isEnabled() && ed_CPFCNPJ->isVisible()) ed_CPFCNPJ->setFocus();
}

// Searches with the filters as they stand, and explains an empty result in one of two ways:
// nothing matches the filter, or no establishment of that kind is registered.
void Tf_ConsPessoa::cb_LocalizarClick() {
    if (rb_Exterior->isChecked()) {
        informa(QString::fromUtf8("Para a opção Exterior não é necessário detalhamento.."));
        return;
    }
    q_Pessoa->close();
    // The mask keeps a blank for every digit not typed: a partial number searches by
    // the digits typed, a blank between them standing for any one digit.
    QString ident = ed_CPFCNPJ->valor();
    // Trailing blanks must go before the rest become underscores. For 123 typed in the CPF mask
    // the pattern is %123%; with the eight blanks left in, it would demand eight more characters
    // after the 3. A blank in the middle stays: 12 45 gives %12_45%.
    while (ident.endsWith(QLatin1Char(' ')))
        ident.chop(1);
    ident.replace(QLatin1Char(' '), QLatin1Char('_'));
    // Exterior has already returned, so whatever is not Física here is Jurídica.
    const QString tipo = rb_Fisica->isChecked() ? QStringLiteral("F") : QStringLiteral("J");
    q_Pessoa->setParam(QStringLiteral("rtv_NRIDENT"), QLatin1Char('%') + ident + QLatin1Char('%'));
    q_Pessoa->setParam(QStringLiteral("rtv_DSRAZAOSOC"),
                       QLatin1Char('%') + ed_NomeRazaoSocial->text() + QLatin1Char('%'));
    q_Pessoa->setParam(QStringLiteral("rtv_TPPESSOA"), tipo);
    // The column takes the mask of the edit, so the numbers found are shown in the format of the
    // kind searched.
    q_Pessoa->field(QStringLiteral("NRIDENT")).setEditMask(ed_CPFCNPJ->editMask().classic());
    q_Pessoa->open();
    if (!q_Pessoa->isEmpty()) return;
    // Establishments of the kind exist, and none matches the filter typed.
    if (valorUnico(QStringLiteral("SELECT COUNT(*) FROM ESTABMRESC WHERE TPPESSOA = ?"), {tipo}).toInt() >
        0) {
        // The wording follows the filter in use: the identification if it has any digit, else the
        // name.
        const bool fisica = tipo == QLatin1String("F");
        QString filtro;
        if (!ident.isEmpty())
            filtro = fisica ? QStringLiteral("ao CPF informado") : QStringLiteral("ao CNPJ informado");
        else
            filtro =
                fisica ? QStringLiteral("ao nome informado") : QString::fromUtf8("à razão social informada");
        informa(QStringLiteral("Nenhum estabelecimento registrado corresponde ") + filtro + QLatin1Char('.'));
    } else
        informa(QString::fromUtf8("Nenhum registro encontrado. Certifique-se de que existem estabelecimentos "
                                  "registrados no menu \"Documento\", grupo \"Combustível\", item \"Manter "
                                  "Estabelecimentos\"."));
}

// Exterior is accepted without a row, since it has no establishment to point at. Double-clicking
// the grid is wired to this same check.
void Tf_ConsPessoa::cb_OkClick() {
    if (rb_Exterior->isChecked() || (q_Pessoa->isActive() && !q_Pessoa->isEmpty())) {
        accept();
        return;
    }
    // The title given to AbrePesquisaPessoa becomes part of the sentence, so it should be a noun
    // that fits: "Remetente" gives "Selecione um Remetente para prosseguir."
    informa(QStringLiteral("Selecione um ") + windowTitle() + QStringLiteral(" para prosseguir."));
}

// An empty result means that no row is chosen, which keeps it apart from "E".
QString Tf_ConsPessoa::ObtemTipoPessoa() const {
    if (rb_Exterior->isChecked()) return QStringLiteral("E");
    return q_Pessoa->isActive() && !q_Pessoa->isEmpty()
               ? q_Pessoa->field(QStringLiteral("TPPESSOA")).asString()
               : QString();
}

// Empty both for Exterior and for no row chosen; ObtemTipoPessoa tells the two apart.
QString Tf_ConsPessoa::ObtemIdentificacao() const {
    if (rb_Exterior->isChecked()) return QString();
    return q_Pessoa->isActive() && !q_Pessoa->isEmpty()
               ? q_Pessoa->field(QStringLiteral("NRIDENT")).asString()
               : QString();
}
