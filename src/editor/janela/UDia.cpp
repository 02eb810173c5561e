/*
 * Builds the document window, a section tree beside a stack of pages, and controls the movement
 * between them. MontaArvoreSecoes makes the nodes from TipoDocumento, SecoesEspeciais, Referencia
 * and TipoAbertura, which must be set beforehand, and records each section's page and colour in
 * m_dados. Clicks and keys all lead to tv_opcoesDblClick, which passes the node's page to
 * MostraPaginaNavegacao. That posts pending credit rows of the page being left, switches, runs the
 * new page's show handler and sets the help file. While MontandoJanela is set, navigation is
 * refused.
 */
#include "UDia.h"

#include "Ajuda.h"
#include "AreaRolagem.h"
#include "Dataset.h"
#include "Erros.h"
#include "FieldBinder.h"
#include "Pastas.h"
#include "UDMDia.h"
#include "UDMDia_MRESC.h"
#include "UReferencia.h"
#include "UTools.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

// The destructor sets it back to null when it still points to the window being destroyed.
TF_Dia* F_Dia = nullptr;

namespace {

// Sets a flag for the duration of a block.
class FlagAtiva {
public:
    // The flag is cleared when the block ends, by exception too. It always ends false and does not
    // go back to an earlier value, so two of these on one flag must not be nested.
    explicit FlagAtiva(bool& flag) : m_flag(flag) { m_flag = true; }
    ~FlagAtiva() { m_flag = false; }
    // A copy would clear the flag when it is destroyed, while the original is still meant to hold
    // it.
    FlagAtiva(const FlagAtiva&) = delete;
    FlagAtiva& operator=(const FlagAtiva&) = delete;

private:
    bool& m_flag;
};

// Each special section is one letter, told apart by case: "ACG" contains 'C' but neither 'B' nor
// 'c'.
bool temLetra(const QString& secoes, char letra) {
    return secoes.contains(QLatin1Char(letra));
}

// Works from the leaves up to the node itself, so a later opening of the node shows its children
// closed.
void recolheTudo(QTreeWidgetItem* no) {
    for (int i = 0; i < no->childCount(); ++i)
        recolheTudo(no->child(i));
    no->setExpanded(false);
}

// Starts at the parent, so a node is not its own ancestor; a null node has none.
bool ehAncestral(const QTreeWidgetItem* talvez, const QTreeWidgetItem* no) {
    for (const QTreeWidgetItem* p = no ? no->parent() : nullptr; p; p = p->parent())
        if (p == talvez) return true;
    return false;
}

} // namespace

TF_Dia::TF_Dia(TDMDia& dm, QWidget* parent) : QWidget(parent), m_dm(&dm) {
    // FormCreate.
    setObjectName(QStringLiteral("F_Dia"));
    // Has this window as parent, yet the destructor deletes it by hand, before the QObject base
    // would.
    MRESCEditor = new TDMDia_MRESC(this);

    Splitter1 = new QSplitter(Qt::Horizontal, this);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);

    tv_opcoes = new QTreeWidget(Splitter1);
    tv_opcoes->setObjectName(QStringLiteral("tv_opcoes"));
    tv_opcoes->setHeaderHidden(true);
    tv_opcoes->setColumnCount(1);
    tv_opcoes->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tv_opcoes->setSelectionMode(QAbstractItemView::SingleSelection);
    tv_opcoes->setMouseTracking(true); // the node under the mouse is highlighted
    // Opening nodes is the business of selecaoMudou, and a double click goes to the section's page
    // instead; the tree's own toggling would work against both.
    tv_opcoes->setExpandsOnDoubleClick(false);
    // The tree's key presses and releases are handled in eventFilter.
    tv_opcoes->installEventFilter(this);
    connect(tv_opcoes, &QTreeWidget::currentItemChanged, this, &TF_Dia::selecaoMudou);
    // The first click of a double click already raises this signal and opens the page. The second
    // call then finds that page shown, so its show handler does not run twice.
    connect(tv_opcoes, &QTreeWidget::itemClicked, this, [this] { protegido([this] { tv_opcoesClick(); }); });
    connect(tv_opcoes, &QTreeWidget::itemDoubleClicked, this,
            [this] { protegido([this] { tv_opcoesDblClick(); }); });

    auto* direita = new QWidget(Splitter1);
    auto* ld = new QVBoxLayout(direita);
    ld->setContentsMargins(0, 0, 0, 0);
    ld->setSpacing(2);
    p_UFIR = new QLabel(direita);
    p_UFIR->setObjectName(QStringLiteral("p_UFIR"));
    p_UFIR->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    p_UFIR->setFrameShape(QFrame::Panel);
    p_UFIR->setFrameShadow(QFrame::Sunken);
    ld->addWidget(p_UFIR, 0, Qt::AlignRight);
    // A page that needs more room than the window gives it scrolls inside the window:
    // the window keeps the size it has, and can be made as small as it opened. The
    // field the keyboard reaches shows whole.
    auto* rolagem = new AreaRolagem(direita);
    rolagem->setObjectName(QStringLiteral("sb_Paginas"));
    pc = new QStackedWidget;
    pc->setObjectName(QStringLiteral("pc"));
    rolagem->setWidget(pc);
    ld->addWidget(rolagem, 1);

    // Pages are reached by the pg... numbers, and each gets its number from its place in this
    // list. A page added in the middle would shift those after it, so the calls and the constants
    // have to change together.
    tabInicial = novaPagina("tabInicial");
    tabQuadroA = novaPagina("tabQuadroA");
    tabQuadroB = novaPagina("tabQuadroB");
    tabQuadroC = novaPagina("tabQuadroC");
    tabQuadroDeE = novaPagina("tabQuadroDeE");
    tabEntradas = novaPagina("tabEntradas");
    tabSaidas = novaPagina("tabSaidas");
    tabTotais = novaPagina("tabTotais");
    tabEnergiaEletrica = novaPagina("tabEnergiaEletrica");
    tabTransportes = novaPagina("tabTransportes");
    tabComunicacao = novaPagina("tabComunicacao");
    tabMudancaMunicipio = novaPagina("tabMudancaMunicipio");
    tabValorAdicionadoMunicipio = novaPagina("tabValorAdicionadoMunicipio");
    tabGiIcms_Entradas = novaPagina("tabGiIcms_Entradas");
    tabEstoque = novaPagina("tabEstoque");
    tabOpcRegimeApuracao = novaPagina("tabOpcRegimeApuracao");
    tabMovimentoMes = novaPagina("tabMovimentoMes");
    tabDetalhamento = novaPagina("tabDetalhamento");
    tabCafe = novaPagina("tabCafe");
    TabMRESCMovimento = novaPagina("TabMRESCMovimento");
    TabMRESCTotais = novaPagina("TabMRESCTotais");
    tabFinal = novaPagina("tabFinal");
    tabGiIcms_Saidas = novaPagina("tabGiIcms_Saidas");
    // Catches a page too many or too few, not a wrong order, and only in builds with assertions.
    Q_ASSERT(pc->count() == QuantidadePaginas);
    connect(pc, &QStackedWidget::currentChanged, this, [this] { soAPaginaAtualPedeEspaco(); });

    pcCafe = new QTabWidget(tabCafe);
    pcCafe->setObjectName(QStringLiteral("pcCafe"));
    tabCafeMovimento = new QWidget;
    tabCafeMovimento->setObjectName(QStringLiteral("tabCafeMovimento"));
    tabCafeResumo = new QWidget;
    tabCafeResumo->setObjectName(QStringLiteral("tabCafeResumo"));
    pcCafe->addTab(tabCafeMovimento, QStringLiteral("Movimento"));
    pcCafe->addTab(tabCafeResumo, QStringLiteral("Resumo"));
    auto* lc = new QVBoxLayout(tabCafe);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->addWidget(pcCafe);

    // The tree takes about a fifth of the width, never less than its longest caption.
    tv_opcoes->setMinimumWidth(
        tv_opcoes->fontMetrics().horizontalAdvance(QStringLiteral("Valor Adicionado por Município")) +
        3 * tv_opcoes->indentation() + 2 * tv_opcoes->frameWidth() + 8);
    Splitter1->setStretchFactor(0, 1);
    Splitter1->setStretchFactor(1, 4);
    Splitter1->setSizes({200, 800});
    auto* l = new QHBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(Splitter1);

    // The datasets belong to the window and are still closed when returned. The index list gives
    // the key order.
    auto tabela = [this](const char* nome, const char* nomeTabela, const char* indice) {
        auto* ds = new Dataset(this);
        ds->setObjectName(QString::fromLatin1(nome));
        ds->setTableName(QString::fromLatin1(nomeTabela));
        ds->setIndexFieldNames(QString::fromLatin1(indice));
        return ds;
    };
    T_DIA = tabela("T_DIA", "SITDIA", "CDINSCEST;DTREF");
    // T_Dia2 and T_Dia3 read the same table with the same index, as two datasets with a position
    // and a range of their own.
    T_Dia2 = tabela("T_Dia2", "SITDIA2", "CDINSCEST;DTREF;NRLINHA");
    T_Dia3 = tabela("T_Dia3", "SITDIA2", "CDINSCEST;DTREF;NRLINHA");
    t_DiaSimpl = tabela("t_DiaSimpl", "DIASIMPL", "NRINSCEST;DTREF");
    // Amounts show "#,##0.00" and are typed "0.00"; due dates have their mask.
    for (Dataset* ds : {T_DIA, T_Dia2, T_Dia3})
        for (int i = 0; i < ds->fieldCount(); ++i) {
            Field& f = ds->field(i);
            if (f.type() != ColumnType::Amount) continue;
            f.setDisplayFormat(QStringLiteral("#,##0.00"));
            f.setEditFormat(QStringLiteral("0.00"));
        }
    for (int n = 40; n <= 47; ++n)
        T_DIA->field(QStringLiteral("DTVENC") + QString::number(n))
            .setLabel(QStringLiteral("Vencimento"))
            .setEditMask(QStringLiteral("!99/99/9999;1; "));
    // The header's totals and the three sums of the credit statement are worked out,
    // not stored.
    for (const char* nome : {"CalcCredAcumAprop", "CalcReincorp", "CalcCredReceb", "VLTOTDEB", "VLSUBTOT11",
                             "VLTOTCRED", "VLTOT24", "VLTOTICMS"}) {
        // These fields are added after the loop that sets the amount formats, so they bring their
        // own. Being calculated, they take no typing.
        FieldDef d(QString::fromLatin1(nome), ColumnType::Amount, 0, FieldKind::Calculated);
        d.displayFormat = QStringLiteral("#,##0.00");
        d.editFormat = QStringLiteral("0.00");
        d.readOnly = true;
        T_DIA->addField(d);
    }
    T_DIA->afterOpen = [this](Dataset&) { T_DIAAfterOpen(); };
    T_DIA->beforeClose = [this](Dataset&) { T_DIABeforeClose(); };

    q_CodICMS = new Dataset(this);
    q_CodICMS->setObjectName(QStringLiteral("q_CodICMS"));
    // Regime Normal: the selectable codes but 1333 and 1546, and from 07/2011 on also
    // but 1406, 1414 and 1422; any other kind: every selectable code.
    q_CodICMS->setSql(QStringLiteral(
        "SELECT * FROM CODICMS WHERE ((STICMS = 'S' AND :tipoDec = '0' AND CDICMS <> '1333' AND CDICMS <> "
        "'1546')\n"
        "    AND ((:ref >= 201107 AND CDICMS <> '1406' AND CDICMS <> '1414' AND CDICMS <> '1422')\n"
        "       OR (:ref < 201107))) OR\n"
        "       (STICMS = 'S' AND :tipoDec <> '0')\n"
        "ORDER BY CDICMS"));
    FieldDef cod(QStringLiteral("CDICMS"), ColumnType::Text, 4);
    cod.label = QStringLiteral("COD");
    // The dash is only shown: code 1333 reads 133-3, while the field holds four characters and the
    // query above compares it without a dash.
    cod.editMask = QStringLiteral("000\\-0;0; ");
    q_CodICMS->addField(cod);
    q_CodICMS->addField(FieldDef(QStringLiteral("DSICMS"), ColumnType::Text, 100));
    q_CodICMS->addField(FieldDef(QStringLiteral("STICMS"), ColumnType::Text, 1));

    ligaRegrasCampos();
    ligaLinhasResumo();
    ligaCafe();
    defineAoMostrar(pgQuadroA, [this] { tabQuadroAShow(); });
    ligaCredito();
    preparaMudancaGiIcms();
    ligaDetalhes();
    m_binder = new FieldBinder(this);
    pc->setCurrentIndex(pgInicial);
    // The first page added is current already, so setting the index may raise no currentChanged;
    // the page policies are therefore set directly.
    soAPaginaAtualPedeEspaco();
}

TF_Dia::~TF_Dia() {
    // FormDestroy.
    LiberaDadosArvore(tv_opcoes);
    // Deleted here while the window's members still exist; a QObject leaves its parent's list when
    // deleted, so the base class does not delete it again.
    delete MRESCEditor;
    MRESCEditor = nullptr;
    // Cleared only when it still names this window, so that the link to another window opened
    // since is not cut.
    if (m_dm && m_dm->janela == this) m_dm->janela = nullptr;
    if (F_Dia == this) F_Dia = nullptr;
}

// The stack owns the page and numbers it by the order of the calls.
QWidget* TF_Dia::novaPagina(const char* nome) {
    auto* w = new QWidget;
    w->setObjectName(QString::fromLatin1(nome));
    pc->addWidget(w);
    return w;
}

// The stack asks for the room of every page it holds, shown or not: a page that
// fits would scroll for the sake of a larger one seen before. Only the page shown
// asks for room.
void TF_Dia::soAPaginaAtualPedeEspaco() {
    for (int i = 0; i < pc->count(); ++i) {
        QWidget* w = pc->widget(i);
        const QSizePolicy::Policy p = i == pc->currentIndex() ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        // Set only when it differs, because every change of policy makes the layout be worked out
        // again.
        if (w->sizePolicy().horizontalPolicy() != p || w->sizePolicy().verticalPolicy() != p)
            w->setSizePolicy(p, p);
    }
}

// An index outside the stack gives null, which callers have to expect.
QWidget* TF_Dia::pagina(int indice) const {
    return indice >= 0 && indice < pc->count() ? pc->widget(indice) : nullptr;
}

int TF_Dia::paginaAtual() const {
    return pc->currentIndex();
}

TDMDia* TF_Dia::DM() const {
    // Null once the module has been destroyed, since it is held through a QPointer.
    return m_dm.data();
}

// ---------------------------------------------------------------------------
// Section tree

void TF_Dia::LiberaDadosArvore(QTreeWidget* arvore) {
    if (arvore != tv_opcoes) return; // node data exist for the window's own tree only
    // The entries are keyed by node address, so they have to go when the nodes do: a new node
    // could get an old address and inherit its page. The three detail nodes are dropped for the
    // same reason.
    m_dados.clear();
    NoEnergia = NoTransportes = NoComunicacoes = nullptr;
}

// Null for a grouping node made by no() and for nodes of another tree. The pointer holds only
// until the tree is built again.
const TFDados* TF_Dia::DadosDe(const QTreeWidgetItem* no) const {
    const auto it = m_dados.find(no);
    return it == m_dados.end() ? nullptr : &it->second;
}

void TF_Dia::DefineCorNo(QTreeWidgetItem* no, CorNo cor) {
    const auto it = m_dados.find(no);
    // Nodes without data keep the look they were created with.
    if (it == m_dados.end()) return;
    it->second.Cor = cor;
    // A grey node can be neither selected nor reached with the arrow keys: the view
    // skips disabled items, which also draw in grey text.
    Qt::ItemFlags f = no->flags();
    if (cor == CorNo::TextoJanela)
        f |= Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    else
        f &= ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    no->setFlags(f);
}

// A root is built apart from the tree and added whole, so the view lays it out once.
QTreeWidgetItem* TF_Dia::no(QTreeWidget*, QTreeWidgetItem* pai, const QString& texto) {
    auto* item = pai ? new QTreeWidgetItem(pai) : new QTreeWidgetItem;
    item->setText(0, texto);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

// Only the window's own tree gets data to navigate by. In another tree the node is just drawn,
// live or grey.
QTreeWidgetItem* TF_Dia::noDados(QTreeWidget* arvore, QTreeWidgetItem* pai, const QString& texto, int pagina,
                                 bool vivo) {
    QTreeWidgetItem* item = no(arvore, pai, texto);
    if (arvore == tv_opcoes) {
        // Has to be stored before DefineCorNo, which does nothing for a node without an entry.
        m_dados[item] = TFDados{pagina, vivo ? CorNo::TextoJanela : CorNo::TextoCinza};
        DefineCorNo(item, vivo ? CorNo::TextoJanela : CorNo::TextoCinza);
    } else if (!vivo) {
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsSelectable));
    }
    return item;
}

void TF_Dia::MontaArvoreSecoes(QTreeWidget* arvore) {
    {
        // Clearing moves the current item, and without the block selecaoMudou would be called with
        // nodes about to be deleted. The inner braces end the block before building, since the new
        // root relies on that signal to open.
        const QSignalBlocker bloqueio(arvore);
        LiberaDadosArvore(arvore);
        arvore->clear();
    }
    montaRegimeNormal(arvore);
    montaRegimeEstimativa(arvore);
}

// For the other kind of document the tree keeps its outline, but its nodes are grey. In document
// type 0 with SecoesEspeciais "BD", the added value and raw coffee nodes are live, and
// municipality change, stock and credits stay grey.
void TF_Dia::montaRegimeNormal(QTreeWidget* arvore) {
    const bool rn = TipoDocumento == 0;
    const auto pg = [rn](int p) { return rn ? p : 0; };
    const auto secao = [&](char letra) { return rn && temLetra(SecoesEspeciais, letra); };

    QTreeWidgetItem* raiz = no(arvore, nullptr, QStringLiteral("Regime Normal Apuração"));
    noDados(arvore, raiz, QStringLiteral("Quadro A"), pg(pgQuadroA), rn);
    noDados(arvore, raiz, QStringLiteral("Quadro B"), pg(pgQuadroB), rn);
    noDados(arvore, raiz, QStringLiteral("Quadro C"), pg(pgQuadroC), rn);
    noDados(arvore, raiz, QStringLiteral("Quadro D e E"), pg(pgQuadroDeE), rn);
    // Quadro F is the summary of operations, whose totals are on the totals page.
    noDados(arvore, raiz, QStringLiteral("Quadro F"), pg(pgTotais), rn);
    noDados(arvore, raiz, QStringLiteral("Entradas"), pg(pgEntradas), rn);
    noDados(arvore, raiz, QStringLiteral("Saídas"), pg(pgSaidas), rn);
    noDados(arvore, raiz, QStringLiteral("Totais"), pg(pgTotais), rn);

    // The detail nodes are coloured later from the exit lines; grey when built.
    QTreeWidgetItem* det = no(arvore, raiz, QStringLiteral("Detalhamento"));
    QTreeWidgetItem* energia =
        noDados(arvore, det, QStringLiteral("Energia Elétrica"), pg(pgEnergiaEletrica), false);
    QTreeWidgetItem* transp = noDados(arvore, det, QStringLiteral("Transportes"), pg(pgTransportes), false);
    QTreeWidgetItem* comunic = noDados(arvore, det, QStringLiteral("Comunicações"), pg(pgComunicacao), false);
    // Remembered only for a live tree of this window, so the later colouring has no node to touch
    // when the section does not apply.
    if (rn && arvore == tv_opcoes) {
        NoEnergia = energia;
        NoTransportes = transp;
        NoComunicacoes = comunic;
    }

    noDados(arvore, raiz, QStringLiteral("Mudança de Município"), pg(pgMudancaMunicipio), secao('A'));
    noDados(arvore, raiz, QStringLiteral("Valor Adicionado por Município"), pg(pgValorAdicionadoMunicipio),
            secao('B'));
    // This node leads to the empty initial page; the entry and exit pages hang below it and exist
    // only for this regime.
    QTreeWidgetItem* gi = noDados(arvore, raiz, QStringLiteral("GI / ICMS"), pgInicial, secao('C'));
    if (rn) {
        noDados(arvore, gi, QStringLiteral("Entradas"), pgGiIcmsEntradas, secao('C'));
        noDados(arvore, gi, QStringLiteral("Saídas"), pgGiIcmsSaidas, secao('C'));
    }
    noDados(arvore, raiz, QStringLiteral("Estoque"), pg(pgEstoque), secao('E'));

    QTreeWidgetItem* cred = no(arvore, raiz, QStringLiteral("Créditos Acumulados"));
    noDados(arvore, cred, QStringLiteral("Movimento Mês"), pg(pgMovimentoMes), secao('G'));
    noDados(arvore, cred, QStringLiteral("Detalhamento"), pg(pgDetalhamento), secao('G'));

    noDados(arvore, raiz, QStringLiteral("Movimento Café Cru"), pg(pgCafe), secao('D'));

    QTreeWidgetItem* mapa = no(arvore, raiz, QStringLiteral("Mapa Resumo Combustível"));
    static const struct {
        const char* texto;
        int pagina;
    } NosMapa[] = {{"Movimento", pgMRESCMovimento}, {"Totais", pgMRESCTotais}};
    for (const auto& n : NosMapa)
        noDados(arvore, mapa, QString::fromUtf8(n.texto), n.pagina, secao('H'));

    // Comes before the selection and the collapsing, because QTreeWidgetItem::setExpanded has no
    // effect on an item outside a tree.
    arvore->addTopLevelItem(raiz);
    // The root of the regime being opened becomes current, which opens it through selecaoMudou;
    // the other root is left collapsed.
    if (TipoAbertura == 0)
        arvore->setCurrentItem(raiz);
    else
        recolheTudo(raiz);
}

void TF_Dia::montaRegimeEstimativa(QTreeWidget* arvore) {
    QTreeWidgetItem* raiz = no(arvore, nullptr, QStringLiteral("Regime Estimativa"));
    const QString ano = AnoReferencia(Referencia);
    const QString anoMes = ano + MesReferencia(Referencia);
    // Text comparison orders these rightly because years have four digits and months two. Before
    // 2002 there are three grey nodes, up to 200706 the full outline, and from 200707 on the root
    // stands alone.
    if (ano < QLatin1String("2002")) {
        for (const char* texto : {"Saídas / Entradas", "Apuração do Imposto", "Quadro D e E"})
            noDados(arvore, raiz, QString::fromUtf8(texto), pgInicial, false);
    } else if (anoMes <= QLatin1String("200706")) {
        // Every document type other than 0 counts as this regime, the exact opposite of the test
        // in montaRegimeNormal.
        const bool re = TipoDocumento != 0;
        const auto pg = [re](int p) { return re ? p : 0; };
        const auto secao = [&](char letra) { return re && temLetra(SecoesEspeciais, letra); };
        noDados(arvore, raiz, QStringLiteral("Quadro A"), pg(pgQuadroA), re);
        noDados(arvore, raiz, QStringLiteral("Quadro B"), pg(pgQuadroB), re);
        noDados(arvore, raiz, QStringLiteral("Quadro C"), pg(pgQuadroC), re);
        noDados(arvore, raiz, QStringLiteral("Quadro D e E"), pg(pgQuadroDeE), re);
        noDados(arvore, raiz, QStringLiteral("Entradas"), pg(pgEntradas), re);
        noDados(arvore, raiz, QStringLiteral("Saídas"), pg(pgSaidas), re);
        noDados(arvore, raiz, QStringLiteral("Totais"), pg(pgTotais), re);
        noDados(arvore, raiz, QStringLiteral("Mudança de Município"), pg(pgMudancaMunicipio), secao('A'));
        noDados(arvore, raiz, QStringLiteral("Valor Adicionado por Município"),
                pg(pgValorAdicionadoMunicipio), secao('B'));
        QTreeWidgetItem* gi = noDados(arvore, raiz, QStringLiteral("GI / ICMS"), pgInicial, secao('C'));
        if (re) {
            noDados(arvore, gi, QStringLiteral("Entradas"), pgGiIcmsEntradas, secao('C'));
            noDados(arvore, gi, QStringLiteral("Saídas"), pgGiIcmsSaidas, secao('C'));
        }
        noDados(arvore, raiz, QStringLiteral("Estoque"), pg(pgEstoque), secao('E'));
    }
    arvore->addTopLevelItem(raiz);
    if (TipoAbertura == 1)
        arvore->setCurrentItem(raiz);
    else
        recolheTudo(raiz);
}

// The tree opens the node that becomes selected and closes the one selected before,
// unless that one contains the new one.
void TF_Dia::selecaoMudou(QTreeWidgetItem* atual, QTreeWidgetItem* anterior) {
    // Going from "GI / ICMS" to its child "Entradas" keeps the parent open, while going from
    // "Quadro A" to "Estoque" closes "Quadro A". A null previous node, as on the first selection,
    // closes nothing.
    if (anterior && anterior != atual && !ehAncestral(anterior, atual)) anterior->setExpanded(false);
    if (atual) atual->setExpanded(true);
}

// ---------------------------------------------------------------------------
// Navigation

void TF_Dia::keyPressEvent(QKeyEvent* evento) {
    // Only F1 without modifiers opens the help contents; the keypad flag is masked out because it
    // says where the key is, not that another is held.
    if (evento->key() == Qt::Key_F1 && (evento->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        evento->accept();
        protegido([] { Ajuda::abreConteudoOuAvisa(); });
        return;
    }
    QWidget::keyPressEvent(evento);
}

bool TF_Dia::eventFilter(QObject* objeto, QEvent* evento) {
    if (objeto == tv_opcoes) {
        // The release is not consumed, so the tree still sees it.
        if (evento->type() == QEvent::KeyRelease) {
            protegido([this] { tv_opcoesKeyUp(); });
        } else if (evento->type() == QEvent::KeyPress) {
            // Stays false when the handler fails, and the key press then goes on to the tree.
            bool tratado = false;
            protegido([&] { tratado = tv_opcoesKeyPress(static_cast<QKeyEvent*>(evento)->key()); });
            if (tratado) return true;
        }
    }
    // Recognised by object name and not by pointer, so it serves any plain text editor called
    // DBMemo1 that has this window as filter.
    if (evento->type() == QEvent::KeyPress && objeto->objectName() == QLatin1String("DBMemo1"))
        if (auto* memo = qobject_cast<QPlainTextEdit*>(objeto))
            return DBMemo1KeyPress(memo, static_cast<QKeyEvent*>(evento));
    return QWidget::eventFilter(objeto, evento);
}

bool TF_Dia::tv_opcoesKeyPress(int Key) {
    if (Key != Qt::Key_Return && Key != Qt::Key_Enter) return false;
    tv_opcoesDblClick();
    return true;
}

// Moving through the tree with the keys opens each live node at once.
void TF_Dia::tv_opcoesKeyUp() {
    // Acts on the release because by then the tree has already moved its current item; on the
    // press it would still be the old one.
    tv_opcoesClick();
}

void TF_Dia::tv_opcoesClick() {
    const QTreeWidgetItem* no = tv_opcoes->currentItem();
    // The current item can be unselected, and such a node must not open a page.
    if (no && no->isSelected()) tv_opcoesDblClick();
}

void TF_Dia::tv_opcoesDblClick() {
    const QTreeWidgetItem* no = tv_opcoes->currentItem();
    if (!no || !no->isSelected()) return;
    const TFDados* dados = DadosDe(no);
    // Grouping nodes such as "Créditos Acumulados" carry no data: choosing one leaves the page as
    // it is.
    if (!dados) return;
    MostraPaginaNavegacao(dados->Pagina);
}

void TF_Dia::MostraPaginaNavegacao(int indice) {
    bool permitido = false;
    // An error while posting leaves by exception here, before anything changes, so the user stays
    // on the page with the row that failed.
    pcChanging(permitido);
    if (!permitido) return;
    // A page number that names no page leaves the empty page shown.
    const int antes = pc->currentIndex();
    // The page is prepared while the old one is still shown, ahead of its show handler.
    preparaPagina(indice);
    pc->setCurrentIndex(indice >= 0 && indice < QuantidadePaginas ? indice : pgInicial);
    const int atual = pc->currentIndex();
    // A page runs its show handler when it comes into view, not when chosen again.
    if (atual != antes && !MontandoJanela && m_aoMostrar[size_t(atual)]) m_aoMostrar[size_t(atual)]();
    // Runs even when the same page was chosen again, so the help file matches the page in either
    // case.
    pcChange();
}

// A second handler for a page replaces the first, and an empty one turns it off. An index outside
// the pages is a programming error and throws.
void TF_Dia::defineAoMostrar(int indice, std::function<void()> handler) {
    if (indice < 0 || indice >= QuantidadePaginas)
        throw ErroInterno(QStringLiteral("TF_Dia::defineAoMostrar: a página %1 não existe.").arg(indice));
    m_aoMostrar[size_t(indice)] = std::move(handler);
}

void TF_Dia::pcChanging(bool& AllowChange) {
    // Leaves AllowChange as the caller gave it; MostraPaginaNavegacao starts it at false, so the
    // change is refused.
    if (MontandoJanela) return;
    TDMDia* dm = DM();
    const int saindo = pc->currentIndex();
    auto posta = [](Dataset* ds) {
        if (ds->isActive() && ds->isEditing()) ds->post();
    };
    try {
        comCodigo(QStringLiteral("[DIA-ERR054]"), [&] {
            // Without a module there is nothing to post and the change is allowed.
            if (!dm) return;
            // Only these two pages have rows posted on leaving, each page its own tables.
            if (saindo == pgDetalhamento) {
                posta(dm->t_CredTransferido);
                posta(dm->t_CredRecebido);
                posta(dm->t_CredUtilizado);
            } else if (saindo == pgMovimentoMes) {
                posta(dm->t_CredAcumulado);
            }
        });
    } catch (...) {
        // The refusal is set besides rethrowing, so a caller that catches the error still finds
        // the answer no.
        AllowChange = false;
        throw;
    }
    AllowChange = true;
}

void TF_Dia::pcChange() {
    // The coffee page has a help file of its own, and every other page goes back to the usual one.
    if (pc->currentWidget() == tabCafe)
        Ajuda::defineArquivo(Pastas::arquivoDoPrograma(QStringLiteral("Help/ZeVezo.HLP")));
    else
        RestauraArquivoAjuda();
}

void TF_Dia::FormShow() {
    comCodigo(QStringLiteral("[DIA-ERR022]"), [this] {
        // Keeps navigation refused while the first page is set, and is cleared even if that fails.
        // The index is set directly on the stack, so no show handler runs.
        const FlagAtiva montando(MontandoJanela);
        // The pages have no tabs: the tree is the only way between them.
        pc->setCurrentIndex(pgInicial);
    });
}

void TF_Dia::GravaMRESCEditor() {
    // Errors of the save are not caught here and reach the caller.
    if (MRESCEditor) MRESCEditor->GravaAlteracoesMRESC();
}
