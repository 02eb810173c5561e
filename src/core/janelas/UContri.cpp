/*
 * Edits one SITCONTR row in a modal dialog and deletes such rows with what depends on them.
 * CadastraContribuinte drives the dialog: Novo or Altera opens the datasets and fills the
 * controls, OK validates and saves through Grava, and Descarta closes the datasets. Descriptive
 * fields travel through the binder, while the identity waits in unbound controls until Grava
 * copies it into the row. Rule failures leave falha as ErroRegra and end in protegido, whose false
 * result stops the OK sequence with the dialog still open.
 */
#include "UContri.h"

#include "AbreTrava.h"
#include "Ajuda.h"
#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "FieldBinder.h"
#include "MaskedEdit.h"
#include "Mensagens.h"
#include "Modal.h"
#include "Pastas.h"
#include "UComandDigitos.h"
#include "UComandExclusao.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QButtonGroup>
#include <QCollator>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

// What TPMRESC stores for each item of the fuel-declarant group.
const QString LetrasDeclaracao = QStringLiteral("NPTDIU");
// Name of the dynamic property that holds a control's help topic; defineTopico writes it and the
// focus handler in the constructor reads it.
const char* const TopicoAjuda = "topicoAjuda";

// Grava stores the masked text, separators included, and existeContribuinte searches for that same
// text. Changing a separator here would stop new input from matching registrations already stored.
const QString MascaraInscricao = QStringLiteral("999\\.999\\.99\\-9;1;_");
const QString MascaraCnpj = QStringLiteral("99\\.999\\.999\\/9999\\-99;1;_");
const QString MascaraProdutor = QStringLiteral("9999999\\-99;1;_");
const QString MascaraCpf = QStringLiteral("999\\.999\\.999\\-99;1;_");
const QString MascaraTelefone = QStringLiteral("!\\(999\\)9999-9999;0; ");

const QString RegistroExistente = QStringLiteral("Registro já Existente!");

// A topic set on a group box also serves the controls inside it that have none of their own,
// because the focus handler climbs from the focused control through its parents.
void defineTopico(QWidget* controle, int topico) {
    controle->setProperty(TopicoAjuda, topico);
}

MaskedEdit* criaEdit(QWidget* pai, const char* nome, const QString& mascara = QString()) {
    auto* e = new MaskedEdit(pai);
    e->setObjectName(QLatin1String(nome));
    if (!mascara.isEmpty()) e->setEditMask(mascara);
    return e;
}

QLabel* criaRotulo(QWidget* pai, const char* nome, const QString& texto, QWidget* controle) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(QLatin1String(nome));
    l->setBuddy(controle);
    return l;
}

// A radio group: its items fill the columns top to bottom; the button ids are the
// item indexes and each button is named "<group>_<index>".
QGroupBox* criaGrupo(QWidget* pai, const char* nome, const QString& titulo, const QStringList& itens,
                     int colunas, QButtonGroup*& botoes) {
    auto* caixa = new QGroupBox(titulo, pai);
    caixa->setObjectName(QLatin1String(nome));
    botoes = new QButtonGroup(caixa);
    botoes->setObjectName(QLatin1String(nome) + QStringLiteral("Itens"));
    auto* grade = new QGridLayout(caixa);
    // Rounds up so that a partly filled last column still gets its rows: 6 items in 2 columns give
    // (6 + 1) / 2 = 3 rows, and 3 items in 3 columns give 5 / 3 = 1.
    const int linhas = (int(itens.size()) + colunas - 1) / colunas;
    for (int i = 0; i < itens.size(); ++i) {
        auto* rb = new QRadioButton(itens[i], caixa);
        rb->setObjectName(QStringLiteral("%1_%2").arg(QLatin1String(nome)).arg(i));
        botoes->addButton(rb, i);
        // With 3 rows, item 4 lands on row 4 % 3 = 1 and column 4 / 3 = 1, so the numbering runs
        // down a column before moving right.
        grade->addWidget(rb, i % linhas, i / linhas);
    }
    return caixa;
}

// Item -1 leaves no button checked.
void defineItem(QButtonGroup* botoes, int item) {
    // Checking a button from code does not emit idClicked, so setting the fuel group this way
    // never starts the question in rg_DeclCombustivelClick.
    if (QAbstractButton* b = botoes->button(item)) {
        b->setChecked(true);
        return;
    }
    // An exclusive group does not let its checked button be unchecked, so exclusivity is lifted
    // while the buttons are cleared and then put back as it was.
    const bool exclusivo = botoes->exclusive();
    botoes->setExclusive(false);
    const QList<QAbstractButton*> lista = botoes->buttons();
    for (QAbstractButton* b : lista)
        b->setChecked(false);
    botoes->setExclusive(exclusivo);
}

// The position of the letter in LetrasDeclaracao is the item index: "D" gives 3. Empty text gives
// 0, and an unknown letter, for which indexOf returns -1, is raised to 0 as well.
int itemDaLetra(const QString& letra) {
    if (letra.isEmpty()) return 0;
    return std::max(0, int(LetrasDeclaracao.indexOf(letra.left(1))));
}

// Inverse of itemDaLetra. The clamp turns checkedId's -1, meaning no button checked, into item 0,
// so "N" is stored instead of an empty letter.
QString letraDoItem(int item) {
    return LetrasDeclaracao.mid(std::clamp(item, 0, int(LetrasDeclaracao.size()) - 1), 1);
}

// Selects the constant 1 so that the result depends only on whether the row exists, not on what
// its columns hold.
bool existeContribuinte(const QString& inscricao) {
    return valorUnico(QStringLiteral("SELECT 1 FROM SITCONTR WHERE NRINSCEST = ?"), {inscricao}).isValid();
}

// Every digit position left blank becomes "0"; literals stay.
QString brancosComoZeros(const MaskedEdit* edit) {
    // The text and the mask are walked by the same index, so separators count as positions. For
    // example "123.4 6.78-9" becomes "123.406.78-9".
    QString t = edit->textoMascara();
    const EditMask& m = edit->editMask();
    for (int i = 0; i < t.size() && i < m.length(); ++i)
        if (!m.isLiteral(i) && t[i] == QLatin1Char(' ')) t[i] = QLatin1Char('0');
    return t;
}

// Moves the focus before throwing, so the control to correct already has it when the caller
// handles the error. A null foco is for rules that belong to no single control.
[[noreturn]] void falha(QWidget* foco, const QString& mensagem) {
    if (foco) foco->setFocus();
    throw ErroRegra(mensagem);
}

} // namespace

// Creates the datasets first because the binder takes references to them, then the controls, the
// bindings and the handlers. No dataset is opened here; that is left to Novo and Altera.
TF_Cont::TF_Cont(QWidget* dono) : QDialog(dono) {
    setObjectName(QStringLiteral("F_Cont"));
    setWindowTitle(QStringLiteral("Cadastro do Contribuinte"));

    t_Municip = new Dataset(this);
    t_Municip->setObjectName(QStringLiteral("t_Municip"));
    t_Municip->setMemory();
    t_Municip->addField({QStringLiteral("CDMUNICIP"), ColumnType::Text, 5});
    t_Municip->addField({QStringLiteral("NMMUNICIP"), ColumnType::Text, 50}).setDisplayWidth(30);
    t_Municip->addField({QStringLiteral("CDUF"), ColumnType::Text, 2});

    T_Contribuinte = new Dataset(this);
    T_Contribuinte->setObjectName(QStringLiteral("T_Contribuinte"));
    T_Contribuinte->setTableName(QStringLiteral("SITCONTR"));
    // Altera's findKey passes a single value, the registration, which relies on this index having
    // NRINSCEST as its field.
    T_Contribuinte->setIndexFieldNames(QStringLiteral("NRINSCEST"));
    // The same wording is used by the checks made before the post, so the user reads one message
    // whichever step detects the duplicate.
    T_Contribuinte->setDuplicateKeyMessage(RegistroExistente);
    // Messages about a field name it as the dialog does.
    for (const auto& [campo, rotulo] : std::initializer_list<std::pair<const char*, const char*>>{
             {"NRINSCEST", "Inscrição Estadual"},
             {"CNPJ", "CNPJ"},
             {"CPF", "CPF do Produtor"},
             {"DSRAZAOSOC", "Razão Social"},
             {"DSENDERECO", "Endereço"},
             {"CDMUNICIP", "Município"},
             {"NRTELEFONE", "Telefone"},
             {"NRFAX", "Fax"},
             {"NMREPLEGAL", "Nome do Representante Legal"},
             {"NRCPF", "C.P.F. do Representante Legal"},
             {"CDATV", "Atividade Econômica Principal"},
             {"CDQUALIFIC", "Qualificação"},
             {"TPMRESC", "Mapa Resumo Combustível"}})
        T_Contribuinte->field(QLatin1String(campo)).setLabel(QString::fromUtf8(rotulo));
    // DBEdit1 and DBEdit4 are created without a mask of their own; the telephone format is
    // attached to the fields they are bound to.
    T_Contribuinte->field(QStringLiteral("NRTELEFONE")).setEditMask(MascaraTelefone);
    T_Contribuinte->field(QStringLiteral("NRFAX")).setEditMask(MascaraTelefone);
    // The municipality list is open exactly while the registry is.
    T_Contribuinte->beforeOpen = [this](Dataset&) { AbreMunicipios(); };
    T_Contribuinte->afterClose = [this](Dataset&) { t_Municip->close(); };

    // Identity.
    ME_InscEst = criaEdit(this, "ME_InscEst", MascaraInscricao);
    lbl_InscEst = criaRotulo(this, "lbl_InscEst", QStringLiteral("Inscrição Estadual"), ME_InscEst);
    ME_Cnpj = criaEdit(this, "ME_Cnpj", MascaraCnpj);
    lbl_Cnpj = criaRotulo(this, "lbl_Cnpj", QStringLiteral("CNPJ"), ME_Cnpj);
    ME_ProdInsc = criaEdit(this, "ME_ProdInsc", MascaraProdutor);
    lbl_ProdInsc = criaRotulo(this, "lbl_ProdInsc", QStringLiteral("Inscrição Produtor"), ME_ProdInsc);
    ME_ProdCPF = criaEdit(this, "ME_ProdCPF", MascaraCpf);
    lbl_ProdCPF = criaRotulo(this, "lbl_ProdCPF", QStringLiteral("CPF"), ME_ProdCPF);
    // Wide enough for every digit of the identity and the edit's frame.
    for (MaskedEdit* e : {ME_InscEst, ME_Cnpj, ME_ProdInsc, ME_ProdCPF})
        e->setMinimumWidth(
            e->fontMetrics().horizontalAdvance(QString(e->editMask().length() + 2, QLatin1Char('9'))));
    // Within this class only the enabled state of these controls changes afterwards.
    // SincronizaCamposContribuinte(false) enables them again but does not make them visible.
    for (QWidget* w : std::initializer_list<QWidget*>{ME_ProdInsc, lbl_ProdInsc, ME_ProdCPF, lbl_ProdCPF}) {
        w->setVisible(false);
        w->setEnabled(false);
    }

    // The row.
    DBEdit2 = criaEdit(this, "DBEdit2");
    DBEdit5 = criaEdit(this, "DBEdit5");
    DBLookupComboBox1 = new QComboBox(this);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox1->view()->setMinimumWidth(305);
    // Shows the state of the chosen municipality. It is bound to no field, because the row stores
    // only CDMUNICIP and MostraUf derives the state from it.
    Ed_Uf = new QLineEdit(this);
    Ed_Uf->setObjectName(QStringLiteral("Ed_Uf"));
    trava(Ed_Uf);
    DBEdit1 = criaEdit(this, "DBEdit1");
    DBEdit4 = criaEdit(this, "DBEdit4");

    rg_AtividEcon = criaGrupo(this, "rg_AtividEcon", QStringLiteral("Atividade Econômica Principal"),
                              {QStringLiteral("Comércio / Serviço "), QStringLiteral("Indústria"),
                               QStringLiteral("Energia Elétrica ")},
                              3, rg_AtividEconItens);
    rg_DeclCombustivel = criaGrupo(this, "rg_DeclCombustivel", QStringLiteral("Declaração de Combustível"),
                                   {QStringLiteral("Não Declarante"), QStringLiteral("Posto de Combustível"),
                                    QStringLiteral("TRR"), QStringLiteral("Distribuidora"),
                                    QStringLiteral("Importadora"), QStringLiteral("Usina de Álcool")},
                                   2, rg_DeclCombustivelItens);
    // Agrees with m_declAnterior, which also starts at 0. The two must stay in step for a click to
    // be recognised as a change.
    defineItem(rg_DeclCombustivelItens, 0);

    gb_RepresentanteLegal = new QGroupBox(QStringLiteral("Representante Legal"), this);
    gb_RepresentanteLegal->setObjectName(QStringLiteral("gb_RepresentanteLegal"));
    dbed_RepresentanteLegal = criaEdit(gb_RepresentanteLegal, "dbed_RepresentanteLegal");
    ME_CPF = criaEdit(gb_RepresentanteLegal, "ME_CPF", MascaraCpf);
    RG_Tipo = criaGrupo(gb_RepresentanteLegal, "RG_Tipo", QStringLiteral("Qualificação"),
                        {QStringLiteral("Sócio-Gerente"), QStringLiteral("Titular"),
                         QStringLiteral("Diretor"), QStringLiteral("Procurador")},
                        2, RG_TipoItens);

    BC_Ok = new QPushButton(QStringLiteral("OK"), this);
    BC_Ok->setObjectName(QStringLiteral("BC_Ok"));
    BitBtn1 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // Neither button is the dialog's default: Enter typed in a field presses nothing.
    // A button that has the focus answers Enter as it answers Space.
    BC_Ok->setAutoDefault(false);
    BitBtn1->setAutoDefault(false);
    BC_Ok->installEventFilter(this);
    BitBtn1->installEventFilter(this);

    // Layout.
    auto* grade = new QGridLayout;
    grade->addWidget(lbl_InscEst, 0, 0);
    grade->addWidget(ME_InscEst, 0, 1);
    grade->addWidget(lbl_Cnpj, 0, 2);
    grade->addWidget(ME_Cnpj, 0, 3);
    grade->addWidget(lbl_ProdInsc, 1, 0);
    grade->addWidget(ME_ProdInsc, 1, 1);
    grade->addWidget(lbl_ProdCPF, 1, 2);
    grade->addWidget(ME_ProdCPF, 1, 3);
    grade->addWidget(criaRotulo(this, "lbl_RazaoSocial", QStringLiteral("Razão Social"), DBEdit2), 2, 0);
    grade->addWidget(DBEdit2, 2, 1, 1, 3);
    grade->addWidget(criaRotulo(this, "lbl_Endereco", QStringLiteral("Endereço"), DBEdit5), 3, 0);
    grade->addWidget(DBEdit5, 3, 1, 1, 3);
    grade->addWidget(criaRotulo(this, "lbl_Municipio", QStringLiteral("Município"), DBLookupComboBox1), 4, 0);
    grade->addWidget(DBLookupComboBox1, 4, 1);
    grade->addWidget(criaRotulo(this, "lbl_Uf", QStringLiteral("UF"), Ed_Uf), 4, 2);
    grade->addWidget(Ed_Uf, 4, 3);
    grade->addWidget(criaRotulo(this, "lbl_Telefone", QStringLiteral("Telefone"), DBEdit1), 5, 0);
    grade->addWidget(DBEdit1, 5, 1);
    grade->addWidget(criaRotulo(this, "lbl_Fax", QStringLiteral("Fax"), DBEdit4), 5, 2);
    grade->addWidget(DBEdit4, 5, 3);

    auto* representante = new QGridLayout(gb_RepresentanteLegal);
    representante->addWidget(
        criaRotulo(gb_RepresentanteLegal, "lbl_Nome", QStringLiteral("Nome"), dbed_RepresentanteLegal), 0, 0);
    representante->addWidget(dbed_RepresentanteLegal, 0, 1);
    representante->addWidget(criaRotulo(gb_RepresentanteLegal, "lbl_CPF", QStringLiteral("C.P.F."), ME_CPF),
                             1, 0);
    representante->addWidget(ME_CPF, 1, 1);
    representante->addWidget(RG_Tipo, 2, 0, 1, 2);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BC_Ok);
    botoes->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grade);
    layout->addWidget(rg_AtividEcon);
    layout->addWidget(rg_DeclCombustivel);
    layout->addWidget(gb_RepresentanteLegal);
    layout->addLayout(botoes);

    // Help topics.
    defineTopico(ME_InscEst, 10001);
    defineTopico(DBEdit2, 10002);
    defineTopico(DBEdit5, 10003);
    defineTopico(gb_RepresentanteLegal, 10005);
    defineTopico(dbed_RepresentanteLegal, 10005);
    defineTopico(ME_Cnpj, 21);
    defineTopico(ME_ProdInsc, 22);
    defineTopico(ME_ProdCPF, 23);
    defineTopico(DBLookupComboBox1, 34);
    defineTopico(Ed_Uf, 35);
    defineTopico(DBEdit1, 36);
    defineTopico(DBEdit4, 37);
    defineTopico(rg_AtividEcon, 38);
    defineTopico(ME_CPF, 39);
    defineTopico(RG_Tipo, 40);
    defineTopico(rg_DeclCombustivel, 115);
    // The connection is kept in m_topicos because the sender is the application object, which
    // outlives the dialog; the destructor uses it to disconnect before the controls go.
    m_topicos = connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* agora) {
        if (!agora || !isAncestorOf(agora)) return;
        // The nearest topic wins: a radio button of RG_Tipo has none, so the climb stops at its
        // box with 40 and does not reach the 10005 of the surrounding group.
        for (QWidget* w = agora; w && w != this; w = w->parentWidget()) {
            const QVariant t = w->property(TopicoAjuda);
            if (t.isValid()) {
                Ajuda::defineTopico(t.toInt());
                return;
            }
        }
    });

    // Bound controls.
    m_binder = new FieldBinder(this);
    m_binder->bind(DBEdit2, *T_Contribuinte, QStringLiteral("DSRAZAOSOC"));
    m_binder->bind(DBEdit5, *T_Contribuinte, QStringLiteral("DSENDERECO"));
    m_binder->bindLookup(DBLookupComboBox1, *T_Contribuinte, QStringLiteral("CDMUNICIP"), *t_Municip,
                         QStringLiteral("CDMUNICIP"), QStringLiteral("NMMUNICIP;CDUF"));
    m_binder->bind(DBEdit1, *T_Contribuinte, QStringLiteral("NRTELEFONE"));
    m_binder->bind(DBEdit4, *T_Contribuinte, QStringLiteral("NRFAX"));
    m_binder->bind(dbed_RepresentanteLegal, *T_Contribuinte, QStringLiteral("NMREPLEGAL"));
    // currentIndexChanged fires for changes made by code as well as by the user, so the state
    // follows the combo in both cases.
    connect(DBLookupComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { protegido([this] { MostraUf(); }); });

    // Handlers.
    for (MaskedEdit* e : {ME_InscEst, ME_Cnpj, ME_ProdInsc, ME_ProdCPF})
        e->installEventFilter(this);
    connect(BC_Ok, &QPushButton::clicked, this, [this] { BC_OkClick(); });
    // Cancelling stores nothing: CadastraContribuinte skips Grava when the result is not Accepted,
    // and Descarta then cancels the row being edited.
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
    connect(rg_DeclCombustivelItens, &QButtonGroup::idClicked, this,
            [this](int item) { protegido([&] { rg_DeclCombustivelClick(item); }); });
}

TF_Cont::~TF_Cont() {
    // Nothing of this class may run while the base classes free the controls: the
    // bindings go before the datasets and controls they join, and the handlers are
    // taken off.
    disconnect(m_topicos);
    for (MaskedEdit* e : {ME_InscEst, ME_Cnpj, ME_ProdInsc, ME_ProdCPF})
        e->removeEventFilter(this);
    delete m_binder;
    m_binder = nullptr;
}

// Runs before each opening of T_Contribuinte, through its beforeOpen hook, and rebuilds the list
// from MUNICIP. Sorting is done here in memory because the order comes from QCollator and not from
// the query.
void TF_Cont::AbreMunicipios() {
    struct Municipio {
        QString codigo, nome, uf;
    };
    std::vector<Municipio> lista;
    QSqlQuery q =
        executa(T_Contribuinte->database(), QStringLiteral("SELECT CDMUNICIP, NMMUNICIP, CDUF FROM MUNICIP"));
    while (q.next())
        lista.push_back({q.value(0).toString(), q.value(1).toString(), q.value(2).toString()});
    // Accented names sort as a Portuguese reader expects ("Água Doce" before "Alegre").
    QCollator colador(QLocale(QLocale::Portuguese, QLocale::Brazil));
    colador.setCaseSensitivity(Qt::CaseInsensitive);
    // Names the collator finds equal, such as those differing only in case, are ordered by code,
    // so the list comes out the same whatever order the query returned.
    std::stable_sort(lista.begin(), lista.end(), [&](const Municipio& a, const Municipio& b) {
        const int c = colador.compare(a.nome, b.nome);
        return c != 0 ? c < 0 : a.codigo < b.codigo;
    });
    t_Municip->createDataSet();
    Dataset::BatchGuard lote(*t_Municip, 1);
    for (const Municipio& m : lista) {
        t_Municip->append();
        t_Municip->field(QStringLiteral("CDMUNICIP")).setValue(m.codigo);
        t_Municip->field(QStringLiteral("NMMUNICIP")).setValue(m.nome);
        t_Municip->field(QStringLiteral("CDUF")).setValue(m.uf);
        t_Municip->post();
    }
}

// Works from the combo's current item and not from the row's field, so the state shown matches the
// selection even before it is committed to the row.
void TF_Cont::MostraUf() {
    const int i = DBLookupComboBox1->currentIndex();
    QString uf;
    // With no selection, a blank entry or the municipality list closed there is nothing to look
    // up, and the empty uf clears whatever state was displayed before.
    if (i >= 0 && !DBLookupComboBox1->currentText().isEmpty() && t_Municip->isActive())
        uf = t_Municip
                 ->lookup(QStringLiteral("CDMUNICIP"), {DBLookupComboBox1->itemData(i)},
                          QStringLiteral("CDUF"))
                 .toString();
    Ed_Uf->setText(uf);
}

// Leaves every identity edit empty and the first item of each radio group chosen. The dataset must
// be open and the new row appended before TPMRESC is read for the fuel group.
void TF_Cont::Novo() {
    m_alteracao = false;
    m_gravado = false;
    T_Contribuinte->open();
    T_Contribuinte->append();
    for (MaskedEdit* e : {ME_InscEst, ME_Cnpj, ME_CPF, ME_ProdCPF, ME_ProdInsc})
        e->defineValor(QString());
    defineItem(RG_TipoItens, 0);
    defineItem(rg_AtividEconItens, 0);
    DefineDeclCombustivel(itemDaLetra(T_Contribuinte->field(QStringLiteral("TPMRESC")).asString()));
}

// Loads the stored row and picks the contributor or producer branch from its content. The dialog's
// later rules rely on the enabled states left here, mainly that a disabled registration edit means
// the key already exists.
void TF_Cont::Altera(const QString& Inscricao) {
    m_alteracao = true;
    m_gravado = false;
    T_Contribuinte->open();
    if (!T_Contribuinte->findKey({Inscricao})) {
        // Closing before the throw also closes the municipality list through afterClose.
        // CadastraContribuinte calls this method outside its try block, so Descarta would not run
        // for this failure.
        T_Contribuinte->close();
        throw ErroRegra(QStringLiteral("Contribuinte %1 não encontrado!").arg(Inscricao));
    }
    T_Contribuinte->edit();
    const Dataset& t = *T_Contribuinte;
    // A null CNPJ is what marks a producer: Grava clears CNPJ when it stores one and clears CPF
    // when it stores a contributor.
    if (t.field(QStringLiteral("CNPJ")).isNull()) {
        ME_ProdInsc->defineValor(t.field(QStringLiteral("NRINSCEST")).asString());
        ME_ProdCPF->defineValor(t.field(QStringLiteral("CPF")).asString());
        // Producers have no principal activity, so no button is left checked; Grava clears CDATV
        // for them.
        defineItem(rg_AtividEconItens, -1);
        DefineDeclCombustivel(0);
        ME_ProdInsc->setEnabled(false);
        SincronizaCamposProdutor(true);
    } else {
        ME_InscEst->defineValor(t.field(QStringLiteral("NRINSCEST")).asString());
        ME_Cnpj->defineValor(t.field(QStringLiteral("CNPJ")).asString());
        // CDATV holds the item index itself, so a stored 1 checks the second button, "Indústria".
        defineItem(rg_AtividEconItens, int(t.field(QStringLiteral("CDATV")).asInteger()));
        DefineDeclCombustivel(itemDaLetra(t.field(QStringLiteral("TPMRESC")).asString()));
        // Stays disabled while the dialog is open: later key releases in ME_Cnpj call
        // SincronizaCamposContribuinte, which touches only the producer's edits and the two radio
        // groups.
        ME_InscEst->setEnabled(false);
        SincronizaCamposContribuinte(true);
    }
    defineItem(RG_TipoItens, int(t.field(QStringLiteral("CDQUALIFIC")).asInteger()));
    ME_CPF->defineValor(t.field(QStringLiteral("NRCPF")).asString());
    // Called explicitly so that the state is filled in even if loading the row did not change the
    // combo's index.
    MostraUf();
}

// Normally reached twice for one save: OK calls it with the dialog open and does the writing, then
// CadastraContribuinte calls it after the modal loop and gets true from m_gravado without a second
// post.
bool TF_Cont::Grava() {
    Dataset& t = *T_Contribuinte;
    if (m_gravado) return true; // written when OK was pressed
    if (!t.isEditing()) return false;
    // In a new registration the synchronising methods disable ME_InscEst once producer data is
    // typed, so its enabled state tells the kind. In a change that edit is disabled for both
    // kinds, so its text decides: filled for a contributor, empty for a producer.
    const bool contribuinte = m_alteracao ? !ME_InscEst->vazio() : ME_InscEst->isEnabled();
    const QString inscricao = contribuinte ? ME_InscEst->textoMascara() : ME_ProdInsc->textoMascara();
    // The registration was checked while the dialog was open; it is looked up again
    // here in case it was stored in between.
    if (!m_alteracao && existeContribuinte(inscricao)) {
        Mensagens::mostra(RegistroExistente, QStringLiteral("Erro!"), Mensagens::Icone::Erro);
        // With the dialog open the user may correct the registration; after it
        // closed nothing is kept.
        if (!isVisible()) t.cancel();
        return false;
    }
    auto campo = [&](const char* nome) -> Field& { return t.field(QLatin1String(nome)); };
    campo("NRINSCEST").setValue(inscricao);
    // Each branch clears the columns of the other identity, which keeps a row from carrying both a
    // CNPJ and a producer's CPF. Altera depends on this to recognise the kind.
    if (contribuinte) {
        campo("CNPJ").setValue(ME_Cnpj->textoMascara());
        const int atividade = rg_AtividEconItens->checkedId();
        // checkedId returns -1 when no button is checked; that is stored as null, not as a number.
        campo("CDATV").setValue(atividade >= 0 ? QVariant(atividade) : QVariant());
        campo("CPF").clear();
    } else {
        campo("CPF").setValue(ME_ProdCPF->textoMascara());
        campo("CNPJ").clear();
        campo("CDATV").clear();
    }
    // For a producer this gives "N", because SincronizaCamposProdutor(true) sets the fuel group to
    // item 0.
    campo("TPMRESC").setValue(letraDoItem(rg_DeclCombustivelItens->checkedId()));
    campo("NRCPF").setValue(ME_CPF->textoMascara());
    const int qualificacao = RG_TipoItens->checkedId();
    campo("CDQUALIFIC").setValue(qualificacao >= 0 ? QVariant(qualificacao) : QVariant());
    // A failure here leaves by exception, so m_gravado is still false and a later OK goes through
    // the whole write again.
    t.post();
    return true;
}

// Fits both outcomes: after a successful post the dataset is no longer editing and is only closed,
// otherwise the pending row is cancelled first. Closing also closes t_Municip.
void TF_Cont::Descarta() {
    if (T_Contribuinte->isEditing()) T_Contribuinte->cancel();
    T_Contribuinte->close();
}

// Locks the producer's edits while the contributor's hold something and releases them when both
// are empty again. The contributor's own edits are left alone, so a registration disabled by
// Altera is not reopened.
void TF_Cont::SincronizaCamposContribuinte(bool Preenchido) {
    for (QWidget* w : std::initializer_list<QWidget*>{ME_ProdInsc, ME_ProdCPF, lbl_ProdInsc, lbl_ProdCPF})
        w->setEnabled(!Preenchido);
    rg_AtividEcon->setEnabled(true);
    rg_DeclCombustivel->setEnabled(true);
}

// Counterpart for producers. Activity and fuel declaration belong to contributors, so they are
// locked along with the contributor's identity.
void TF_Cont::SincronizaCamposProdutor(bool Preenchido) {
    for (QWidget* w : std::initializer_list<QWidget*>{ME_InscEst, ME_Cnpj, lbl_InscEst, lbl_Cnpj,
                                                      rg_AtividEcon, rg_DeclCombustivel})
        w->setEnabled(!Preenchido);
    // A fuel type chosen earlier would otherwise remain checked in the disabled group and be
    // stored by Grava.
    if (Preenchido) DefineDeclCombustivel(0);
}

// In a new registration the focus starts on ME_InscEst. In a change that edit is disabled and
// could not take the focus, so it goes to DBEdit2.
void TF_Cont::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    Ajuda::defineArquivo(Pastas::arquivoDoPrograma(QStringLiteral("Help/KOVA2005.HLP")));
    (ME_InscEst->isEnabled() ? static_cast<QWidget*>(ME_InscEst) : DBEdit2)->setFocus();
}

// Serves two sets of objects: the two buttons, which get Enter handling, and the four identity
// edits, whose key releases and focus losses drive the locking and the exit checks. ME_CPF is not
// among them.
bool TF_Cont::eventFilter(QObject* objeto, QEvent* evento) {
    // The keypad's Enter arrives with KeypadModifier, so that flag is ignored; any other modifier
    // lets the event go on. Returning true after the click keeps the dialog from handling the key
    // as well.
    if ((objeto == BC_Ok || objeto == BitBtn1) && evento->type() == QEvent::KeyPress) {
        const auto* tecla = static_cast<QKeyEvent*>(evento);
        if ((tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) &&
            (tecla->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            static_cast<QPushButton*>(objeto)->click();
            return true;
        }
    }
    auto* edit = qobject_cast<MaskedEdit*>(objeto);
    if (!edit) return QDialog::eventFilter(objeto, evento);
    switch (evento->type()) {
    // Uses the release and not the press because by then the edit already contains the typed or
    // deleted character, so vazio reflects the new text.
    case QEvent::KeyRelease:
        if (edit == ME_InscEst || edit == ME_Cnpj)
            SincronizaCamposContribuinte(!(ME_InscEst->vazio() && ME_Cnpj->vazio()));
        else
            SincronizaCamposProdutor(!(ME_ProdInsc->vazio() && ME_ProdCPF->vazio()));
        break;
    // ME_Cnpj has no exit check; its digits are verified in VerificaOk. For the others, Qt already
    // reports the new focus widget when FocusOut is delivered, which is how the destination is
    // known.
    case QEvent::FocusOut: {
        // Only when the focus moves to another control of the dialog: not towards
        // "Cancelar" (the user is leaving) nor out of the window (a message box).
        if (edit == ME_Cnpj) break;
        QWidget* destino = QApplication::focusWidget();
        if (!destino || destino == BitBtn1 || !isAncestorOf(destino)) break;
        // The check runs once the focus has settled, or first thing in OK when the
        // focus left for the OK button, so a refusal is shown once.
        m_saidaPendente = edit;
        QTimer::singleShot(0, this, [this] { ExecutaSaidaPendente(); });
        break;
    }
    default:
        break;
    }
    // The edits' events are passed on, so they keep their own handling of keys and focus.
    return QDialog::eventFilter(objeto, evento);
}

// Called both by the timer and by OK, whichever comes first. A check with nothing pending counts
// as passed.
bool TF_Cont::ExecutaSaidaPendente() {
    QPointer<MaskedEdit> edit = m_saidaPendente;
    // Cleared before the check runs so that the other caller finds nothing to do; otherwise a
    // timer firing after OK would show the same refusal again.
    m_saidaPendente = nullptr;
    // The edit may have been locked, or the dialog closed, between the focus change and this call.
    // A disabled registration is the stored one and must not be tested for duplicates.
    if (!edit || !isVisible() || !edit->isEnabled()) return true;
    return protegido([&] { VerificaSaida(edit); });
}

void TF_Cont::VerificaSaida(MaskedEdit* edit) {
    // Leaving an edit empty is allowed here; whether it had to be filled is decided in VerificaOk,
    // once the whole form is known.
    if (edit->vazio()) return;
    if (edit == ME_InscEst)
        VerificaInscricaoEstadual();
    else if (edit == ME_ProdInsc)
        VerificaInscricaoProdutor();
    else if (edit == ME_ProdCPF && !DigitosConferem(ValidaCPF, ME_ProdCPF->textoMascara()))
        falha(ME_ProdCPF, QStringLiteral("C.P.F. Inválido!"));
}

// Meant for a new registration only: both paths to it require ME_InscEst to be enabled. Run on a
// stored taxpayer, the last step would find its own row and refuse it as a duplicate.
void TF_Cont::VerificaInscricaoEstadual() {
    if (!DigitosConferem(ValidaInscricaoEstadual, ME_InscEst->textoMascara()))
        falha(ME_InscEst, QStringLiteral("Inscrição Estadual Inválida!"));
    // The check reads blanks as zeros: store the registration it accepted.
    const QString completa = brancosComoZeros(ME_InscEst);
    // The completed text is put back before the search below, so the duplicate check and Grava use
    // the same key. A refused registration keeps its blanks as typed.
    if (completa != ME_InscEst->textoMascara()) ME_InscEst->defineTextoMascara(completa);
    if (existeContribuinte(ME_InscEst->textoMascara())) falha(ME_InscEst, RegistroExistente);
}

// Fills the blanks before checking the digits, unlike the state registration, so a refused number
// stays in the edit with its zeros.
void TF_Cont::VerificaInscricaoProdutor() {
    ME_ProdInsc->defineTextoMascara(brancosComoZeros(ME_ProdInsc));
    if (!DigitosConferem(ValidaInscricaoProdutor, ME_ProdInsc->textoMascara()))
        falha(ME_ProdInsc, QStringLiteral("Inscrição Produtor Inválida!"));
    if (existeContribuinte(ME_ProdInsc->textoMascara())) falha(ME_ProdInsc, RegistroExistente);
}

// The steps depend on their order: the pending exit check, the bound texts into the row, the rules
// over the complete form, and last the write. Any step that fails returns with the dialog open.
void TF_Cont::BC_OkClick() {
    if (!ExecutaSaidaPendente()) return;
    // VerificaOk tests the row's fields for null, so text still sitting in a bound control has to
    // reach the row first.
    if (!m_binder->commit()) return;
    if (!protegido([this] { VerificaOk(); })) return;
    // The row is written while the dialog is still open: a save the database
    // refuses (another program holding it, a full disk) is shown and leaves the
    // user's values in the dialog to try again or cancel.
    bool gravado = false;
    if (!protegido([this, &gravado] { gravado = Grava(); })) return;
    // False without an exception means Grava refused, for example a registration stored in the
    // meantime, whose message has already been shown.
    if (!gravado) return;
    // Set before the dialog closes so that the Grava call following the modal loop reports success
    // instead of finding a row no longer in edit and returning false.
    m_gravado = true;
    accept();
}

// Reports the first rule broken, with the focus on its control, so the order of the tests is the
// order in which the user is led through the form.
void TF_Cont::VerificaOk() {
    const bool inscricao = !ME_InscEst->vazio();
    const bool cnpj = !ME_Cnpj->vazio();
    const bool prodInsc = !ME_ProdInsc->vazio();
    const bool prodCpf = !ME_ProdCPF->vazio();
    const Dataset& t = *T_Contribuinte;
    auto nulo = [&](const char* campo) { return t.field(QLatin1String(campo)).isNull(); };

    // Each identity is a pair: one half without the other is refused with the focus on the missing
    // half. Past these tests each pair is either complete or empty.
    if (inscricao && !cnpj) falha(ME_Cnpj, QStringLiteral("Preencha o número do C.N.P.J.!"));
    if (!inscricao && cnpj) falha(ME_InscEst, QStringLiteral("Preencha o número de Inscrição Estadual!"));
    // A new registration is checked here too, so a refusal leaves what was typed in
    // the open dialog.
    if (inscricao && ME_InscEst->isEnabled()) VerificaInscricaoEstadual();
    // The first digit check the CNPJ gets, as leaving its edit triggers none.
    if (cnpj && !DigitosConferem(ValidaCNPJ, ME_Cnpj->textoMascara()))
        falha(ME_Cnpj, QStringLiteral("CNPJ Inválido!"));
    if (prodInsc && !prodCpf) falha(ME_ProdCPF, QStringLiteral("Preencha o número do C.P.F. do Produtor!"));
    if (!prodInsc && prodCpf) falha(ME_ProdInsc, QStringLiteral("Preencha o número de Inscrição Produtor!"));
    if (prodInsc && ME_ProdInsc->isEnabled()) VerificaInscricaoProdutor();
    if (!inscricao && !cnpj && !prodInsc && !prodCpf)
        falha(nullptr, QStringLiteral("Informe Produtor ou Contribuinte!"));
    if (nulo("DSRAZAOSOC")) falha(DBEdit2, QStringLiteral("Preencha a razão social!"));
    if (nulo("DSENDERECO")) falha(DBEdit5, QStringLiteral("Preencha o Endereço!"));
    if (nulo("CDMUNICIP")) falha(DBLookupComboBox1, QStringLiteral("Preencha o Município!"));
    if (nulo("NRTELEFONE")) falha(DBEdit1, QStringLiteral("Preencha o Telefone!"));
    // Asked only when a CNPJ is present: a producer has no activity, and its group is left without
    // a checked button by Altera.
    if (cnpj && rg_AtividEconItens->checkedId() < 0)
        falha(rg_AtividEcon, QStringLiteral("Informe a Atividade Econômica Principal do Contribuinte!"));
    if (nulo("NMREPLEGAL"))
        falha(dbed_RepresentanteLegal, QStringLiteral("Preencha o nome do Representante Legal!"));
    // The representative's CPF is required for both kinds of taxpayer. Its edit has no exit check,
    // so emptiness and digits are both tested here.
    if (ME_CPF->vazio()) falha(ME_CPF, QStringLiteral("Preencha o número do C.P.F.!"));
    if (!DigitosConferem(ValidaCPF, ME_CPF->textoMascara()))
        falha(ME_CPF, QStringLiteral("C.P.F. Inválido!"));
}

// Use this instead of defineItem once the dialog is in use: it also updates m_declAnterior, so the
// next click is compared with the item actually shown.
void TF_Cont::DefineDeclCombustivel(int item) {
    defineItem(rg_DeclCombustivelItens, item);
    m_declAnterior = item;
}

void TF_Cont::rg_DeclCombustivelClick(int item) {
    const int anterior = m_declAnterior;
    m_declAnterior = item;
    // Only a move from a declarant type to "Não Declarante" needs the question. Going from 1 to 0
    // continues; 1 to 3, or a repeated click on 0, ends here with m_declAnterior already updated.
    if (item != 0 || anterior == 0) return;
    // Looks for one fuel summary row of this registration that also has a registry row; only its
    // existence matters, hence LIMIT 1.
    const bool movimento =
        valorUnico(T_Contribuinte->database(),
                   QStringLiteral("SELECT sit.TPMRESC FROM MVMRESC mv, SITCONTR sit"
                                  " WHERE mv.NRINSCEST = sit.NRINSCEST AND mv.NRINSCEST = ? LIMIT 1"),
                   {ME_InscEst->textoMascara()})
            .isValid();
    if (!movimento) return;
    const QString pergunta = QStringLiteral(
        "Existem declarações do mapa resumo combustível que não serão excluídas automaticamente.\n"
        "Caso queira removê-las do sistema, isto deverá ser realizado antes de indicar a opção por não "
        "declarante.\nDeseja continuar?");
    // On any answer but "Sim" the group returns to the letter in the row, which Grava has not yet
    // overwritten. With "P" stored, clicking TRR and then "Não Declarante" and answering no ends
    // on "Posto de Combustível".
    if (Mensagens::pergunta(pergunta, QStringLiteral("Atenção"), Mensagens::Botoes::SimNao,
                            Mensagens::Icone::Atencao) != Mensagens::Resposta::Sim)
        DefineDeclCombustivel(itemDaLetra(T_Contribuinte->field(QStringLiteral("TPMRESC")).asString()));
}

bool CadastraContribuinte(QWidget* Dono, const QString& Inscricao) {
    TF_Cont F_Cont(Dono);
    if (Inscricao.isEmpty())
        F_Cont.Novo();
    else
        F_Cont.Altera(Inscricao);
    bool gravado = false;
    try {
        // OK has already written the row by this point, so Grava only confirms it. Cancelling
        // skips the call and leaves gravado false.
        if (executaModal(F_Cont) == QDialog::Accepted) gravado = F_Cont.Grava();
    } catch (...) {
        // Drops the row and closes the datasets before the error goes on to the caller, as the
        // normal path does below.
        F_Cont.Descarta();
        throw;
    }
    F_Cont.Descarta();
    return gravado;
}

// The refusal comes first, then the question, then the deletion, so the user is not asked to
// confirm something that cannot be done.
bool ExcluiContribuinte(const QString& Inscricao) {
    // The registration is held in CDINSCEST in SITDIA but in NRINSCEST in PRODUTORRURAL. One row
    // in either table is enough, and the second query runs only if the first finds nothing.
    const bool temDocumento =
        valorUnico(QStringLiteral("SELECT 1 FROM SITDIA WHERE CDINSCEST = ? LIMIT 1"), {Inscricao})
            .isValid() ||
        valorUnico(QStringLiteral("SELECT 1 FROM PRODUTORRURAL WHERE NRINSCEST = ? LIMIT 1"), {Inscricao})
            .isValid();
    if (temDocumento)
        throw ErroRegra(QStringLiteral("Existe um KOVA cadastrado para este usuário! Impossivel deletar."));
    // Asked before the transaction begins, so none is held open while the message box waits for an
    // answer.
    if (Mensagens::pergunta(QStringLiteral("Confirma Deleção?"), QStringLiteral("Confirma?"),
                            Mensagens::Botoes::SimNao,
                            Mensagens::Icone::Pergunta) != Mensagens::Resposta::Sim)
        return false;
    emTransacao([&] {
        // The empty second argument stands for every reference. The dependent rows go before the
        // registry row, inside the same transaction.
        ExcluiMRESC(Inscricao, QString());
        executa(QStringLiteral("DELETE FROM SITCONTR WHERE NRINSCEST = ?"), {Inscricao});
    });
    return true;
}
