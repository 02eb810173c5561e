// TF_Dia: the header pages (quadros A to E and campo 52), built when first shown,
// the open/locked state of their controls, the payment slots' drop-downs, the bonus
// box of campo 13 and the detail nodes of the tree.
#include "UDia.h"
#include "UReferencia.h"

#include "AbreTrava.h"
#include "Banco.h"
#include "Dataset.h"
#include "Erros.h"
#include "FieldBinder.h"
#include "IncCombo.h"
#include "LarguraColunas.h"
#include "MaskedEdit.h"
#include "PainelTitulo.h"
#include "UComandLinhas.h"
#include "UDMDia.h"
#include "UGlobal.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// The text is both the first item of the bonus box and the description stored in DSOUTROS10.
// cmb_abonoChange compares the stored text with it exactly and also tests for a leading B, so a
// new wording must keep that letter, and rows stored with the old wording would no longer be
// cleared.
const QString TextoBonus = QStringLiteral("Bônus MEE (Art.150/RICMS)");

// One line of a quadro: its caption, the value field and edit, and for the free
// lines the description field and edit before the caption. A calculated value is
// shown locked.
struct LinhaQuadro {
    // Decoded as UTF-8, since the captions carry accents; the other names in the line go through
    // fromLatin1 and must stay plain ASCII.
    const char* legenda;
    const char* campo;
    // Becomes the object name, which is the key aplicaEstado and the other lookups pass to
    // findChild; renaming one here silently detaches the rules that use it.
    const char* edit;
    // Read only when editDs is set, so the two must be given together.
    const char* campoDs = nullptr;
    const char* editDs = nullptr;
    bool calculado = false;
    const char* rotulo = nullptr; // the caption's own name, when rules change it
};

// The order of the entries is the order on screen. The number in a caption is not the number in
// the field: "- 13" is stored in VLOUTROS10 and edited in vl10.
const LinhaQuadro QuadroA[] = {
    {"Débito do Período - 01", "VLDEBPER", "vl01"},
    {"Crédito Acumulado Apropriado (1.2 + 2.4) - 02", "CalcCredAcumAprop", "DBEdit3", nullptr, nullptr, true},
    {"Outros Débitos - 03", "VLDEBOUT", "vl02"},
    {"Estorno de Créditos - 04", "VLESTCRED", "vl03"},
    {"- 05", "VLOUTROS04", "vl04", "DSOUTROS04", "dsvl04", false, "lab_dsvl04"},
    {"Total do Débito - 06", "VLTOTDEB", "vl05", nullptr, nullptr, true},
    {"Crédito do Período - 07", "VLCREDPER", "vl06"},
    {"Reincorporação (item 3.2) - 08", "CalcReincorp", "DBEdit4", nullptr, nullptr, true},
    {"Crédito Acumulado Recebido - 09", "CalcCredReceb", "DBEdit5", nullptr, nullptr, true},
    {"Outros Créditos - 10", "VLCREDOUT", "vl07"},
    {"Estorno de Débitos - 11", "VLESTDEB", "vl08"},
    {"Deduções - 12", "VLDEDUC", "vl09"},
    {"- 13", "VLOUTROS10", "vl10", "DSOUTROS10", "dsvl10"},
    {"SubTotal - 14", "VLSUBTOT11", "vl11", nullptr, nullptr, true},
    {"Saldo Cred. do Mês Ant. - 15", "VLSALDCRED", "vl12"},
    {"Total de Créditos - 16", "VLTOTCRED", "vl13", nullptr, nullptr, true},
    {"ICMS a Recolher - 17", "VLICMSREC", "vl14"},
    {"Saldo Credor p/ mês seg. - 18", "VLMESSEG", "vl15"},
};

const LinhaQuadro QuadroB[] = {
    {"Diferencial de Alíquota - 19", "VLICMSDIF", "DBEdit1"},
    {"Substituição Tributária - 20", "VLICMSSUB", "DBEdit2"},
    {"FUNDAP - 21", "VLICMSFUND", "vl18"},
    {"Dif. de Alíquota - EC 87/15 - 22", "VLOUTROS19", "vl19"},
    {"Estabilização Fiscal 10.630/17- 23", "VLOUTROS20", "vl20"},
    {"- 24", "VLOUTROS21", "DBE_VLOutros21", "DSOUTROS21", "DBE_DSOutros21"},
    {"- 25", "VLOUTROS22", "DBEdit7", "DSOUTROS22", "DBEdit152"},
    {"- 26", "VLOUTROS23", "DBE_VLOutros23", "DSOUTROS23", "DBE_DSOutros23"},
    {"Total - 27", "VLTOT24", "DBEdit9", nullptr, nullptr, true},
};

// For the free lines the field's number is three less than the caption's: 37 is VLOUTROS34 and 42
// is VLOUTROS39.
const LinhaQuadro QuadroC[] = {
    {"Água - 28", "VLAGUA", "DBE_VLAGUA"},
    {"Energia Elétrica - 29", "VLENERG", "DBE_VLENERG"},
    {"Telefone - 30", "VLTELEF", "DBE_VLTELEF"},
    {"Aluguel/Condomínio - 31", "VLALUG", "DBE_VLALUG"},
    {"Pró-labore/Honorários - 32", "VLRETIRADA", "DBE_VLRETIRADA"},
    {"Tributos Federais - 33", "VLTRIBFED", "DBE_VLTRIBFED"},
    {"Contrib. Previdenciárias - 34", "VLCONTPREV", "DBE_VLCONTPREV"},
    {"Tributos Municipais - 35", "VLTRIBMUN", "DBE_VLTRIBMUN"},
    {"Vlr. Bruto da Folha de Pgtos - 36", "VLBRUFOLHA", "DBE_VLBRUFOLHA"},
    {"- 37", "VLOUTROS34", "DBE_VLOUTROS34", "DSOUTROS34", "DBE_DSOUTROS34"},
    {"- 38", "VLOUTROS35", "DBE_VLOUTROS35", "DSOUTROS35", "DBE_DSOUTROS35"},
    {"- 39", "VLOUTROS36", "DBE_VLOUTROS36", "DSOUTROS36", "DBE_DSOUTROS36"},
    {"- 40", "VLOUTROS37", "DBE_VLOUTROS37", "DSOUTROS37", "DBE_DSOUTROS37"},
    {"- 41", "VLOUTROS38", "DBE_VLOUTROS38", "DSOUTROS38", "DBE_DSOUTROS38"},
    {"- 42", "VLOUTROS39", "DBE_VLOUTROS39", "DSOUTROS39", "DBE_DSOUTROS39"},
};

// The payment slots of quadro D, rows 43 to 50: code drop-down, due date, amount.
struct Slot {
    const char* combo;
    const char* data;
    const char* valor;
};
// Position is what ties an entry to its row: index 0 is row 43 and the fields ending in 40, index
// 7 is row 50 and the fields ending in 47. The control names follow no single pattern, so they are
// listed instead of computed.
const Slot Slots[] = {
    {"DBL_CDVenc40", "DBE_DTVenc40", "DBE_VLVenc40"}, {"DBLookupComboBox2", "DBEdit26", "DBEdit34"},
    {"DBLookupComboBox3", "DBEdit27", "DBEdit35"},    {"DBLookupComboBox4", "DBEdit28", "DBEdit36"},
    {"DBLookupComboBox5", "DBEdit29", "DBEdit37"},    {"DBLookupComboBox6", "DBEdit30", "DBEdit38"},
    {"DBLookupComboBox7", "DBEdit31", "DBEdit39"},    {"DBL_CDVenc47", "DBE_DTVenc47", "DBE_VLVenc47"},
};

// The parent widget owns the edit and deletes it, so callers keep the pointer only to set it up.
QLineEdit* novoEdit(QWidget* pai, const char* nome) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    return e;
}

} // namespace

// ---------------------------------------------------------------------------
// State of the controls

void TF_Dia::aplicaEstado(const QString& nome) {
    // The controls live on the header pages: none exists before one is built.
    if (std::none_of(m_construida.begin(), m_construida.end(), [](bool b) { return b; })) return;
    // A name with no recorded decision is left as its page built it, which is how a calculated
    // value keeps its lock.
    const auto it = m_controles.find(nome);
    if (it == m_controles.end()) return;
    // Null while the control's page is still unbuilt. The decision is not lost: it stays in
    // m_controles and preparaPagina applies it after building.
    QWidget* w = findChild<QWidget*>(nome);
    if (!w) return;
    const EstadoControle& e = it->second;
    // Neither 0 nor 1 means that nobody has decided, and the control keeps its present lock; a
    // negative visivel works the same way below.
    if (e.travado == 1)
        trava(w);
    else if (e.travado == 0)
        abre(w);
    if (e.visivel >= 0) w->setVisible(e.visivel == 1);
    if (e.temLegenda)
        if (auto* l = qobject_cast<QLabel*>(w)) l->setText(e.legenda);
}

// Records the decision first and touches the widget second, so it may be called before the page
// exists. An unknown name gets a new entry.
void TF_Dia::abreControle(const QString& nome) {
    m_controles[nome].travado = 0;
    aplicaEstado(nome);
}

void TF_Dia::travaControle(const QString& nome) {
    m_controles[nome].travado = 1;
    aplicaEstado(nome);
}

// The recorded decision wins over the widget. Without one the widget itself is asked, and a
// control that is neither recorded nor built counts as open.
bool TF_Dia::controleTravado(const QString& nome) const {
    const auto it = m_controles.find(nome);
    if (it != m_controles.end() && it->second.travado >= 0) return it->second.travado == 1;
    const QWidget* w = findChild<QWidget*>(nome);
    return w && travado(w);
}

void TF_Dia::mostraControle(const QString& nome, bool visivel) {
    m_controles[nome].visivel = visivel ? 1 : 0;
    aplicaEstado(nome);
}

// Answers from the recorded decision alone, true when there is none. The widget is not asked,
// because Qt reports a control as not visible whenever its page is not the one showing.
bool TF_Dia::controleVisivel(const QString& nome) const {
    const auto it = m_controles.find(nome);
    if (it != m_controles.end() && it->second.visivel >= 0) return it->second.visivel == 1;
    return true;
}

void TF_Dia::defineLegenda(const QString& nome, const QString& texto) {
    EstadoControle& e = m_controles[nome];
    // A separate flag is needed because an empty caption is a valid decision and could not be told
    // from no caption at all.
    e.temLegenda = true;
    e.legenda = texto;
    aplicaEstado(nome);
}

// Looks in the recorded captions, then in the label itself; the result is empty when the name has
// neither.
QString TF_Dia::legenda(const QString& nome) const {
    const auto it = m_controles.find(nome);
    if (it != m_controles.end() && it->second.temLegenda) return it->second.legenda;
    const auto* l = findChild<QLabel*>(nome);
    return l ? l->text() : QString();
}

// ---------------------------------------------------------------------------
// Building the pages

bool TF_Dia::paginaConstruida(int indice) const {
    // The range is tested before the cast, as a negative index would turn into a huge size_t.
    return indice >= 0 && indice < QuantidadePaginas && m_construida[size_t(indice)];
}

// Builds a header page on its first showing and does nothing on later ones. An index out of range
// is ignored.
void TF_Dia::preparaPagina(int indice) {
    if (indice < 0 || indice >= QuantidadePaginas || m_construida[size_t(indice)]) return;
    // The fuel map's two pages have no show handler: they are built here, together,
    // when either is first shown, and hold no header control.
    if (indice == pgMRESCMovimento || indice == pgMRESCTotais) {
        // This branch returns before any flag is set in m_construida, so both calls run again each
        // time one of these pages is prepared.
        constroiPaginasMRESC();
        ajustaColunasMRESC();
        return;
    }
    QWidget* p = pagina(indice);
    switch (indice) {
    case pgQuadroA:
        constroiQuadroA(p);
        break;
    case pgQuadroB:
        constroiQuadroB(p);
        break;
    case pgQuadroC:
        constroiQuadroC(p);
        break;
    case pgQuadroDeE:
        constroiQuadroDeE(p);
        break;
    case pgOpcRegimeApuracao:
        constroiOpcaoRegime(p);
        break;
    default:
        // Leaves the flag clear: pages outside this list do not count as built header pages, and
        // no recorded state is replayed for them.
        return;
    }
    // Must be set before the replay, because aplicaEstado returns at once while no page is
    // flagged. When quadro A is the first page built, the MostraBonus call inside its construction
    // only records whether the box shows, and the replay below is what shows it.
    m_construida[size_t(indice)] = true;
    // What the document's preparation decided for these controls holds now.
    for (const auto& [nome, estado] : m_controles)
        aplicaEstado(nome);
}

namespace {
// Lines of a quadro in a grid: description, caption, value.
void montaLinhas(TF_Dia& janela, FieldBinder& binder, QWidget* pai, QGridLayout* grade, int linhaInicial,
                 const LinhaQuadro* linhas, size_t n) {
    // Entry i lands in grid row linhaInicial + i: with 1 as the start, as in quadro B, the first
    // line goes to row 1 and leaves row 0 for the note.
    for (size_t i = 0; i < n; ++i) {
        const LinhaQuadro& l = linhas[i];
        const int r = linhaInicial + int(i);
        // Lines without a description leave column 0 empty, so captions and values stay aligned
        // across the quadro.
        if (l.editDs) {
            QLineEdit* ds = novoEdit(pai, l.editDs);
            binder.bind(ds, *janela.T_DIA, QString::fromLatin1(l.campoDs));
            grade->addWidget(ds, r, 0);
        }
        auto* rot = new QLabel(QString::fromUtf8(l.legenda), pai);
        // Only a caption that rules may change gets a name; defineLegenda cannot reach the others.
        if (l.rotulo) rot->setObjectName(QString::fromLatin1(l.rotulo));
        grade->addWidget(rot, r, 1, Qt::AlignRight);
        QLineEdit* vl = novoEdit(pai, l.edit);
        binder.bind(vl, *janela.T_DIA, QString::fromLatin1(l.campo));
        vl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        AlargaEditAoTexto(*vl, TextoValorMaisLargo());
        // This lock is not recorded in m_controles. A recorded abreControle for the same name is
        // replayed after the page is built and would open the edit again.
        if (l.calculado) trava(vl);
        rot->setBuddy(vl);
        grade->addWidget(vl, r, 2);
    }
    grade->setColumnStretch(0, 2);
    grade->setColumnStretch(2, 1);
}
} // namespace

// Quadro A shows the header as stored: it is read again at each showing (what was
// typed is saved first), and stays open for typing.
void TF_Dia::tabQuadroAShow() {
    comCodigo(QStringLiteral("[DIA-ERR053]"), [this] {
        if (!T_DIA->isActive()) return;
        // Taken before the refresh, which may end the edit, so that the header can be put back
        // into edit afterwards and typing goes on.
        const bool editando = T_DIA->isEditing();
        T_DIA->refresh();
        if (editando && !T_DIA->isEditing()) T_DIA->edit();
    });
}

void TF_Dia::constroiQuadroA(QWidget* p) {
    auto* l = new QVBoxLayout(p);
    l->addWidget(PainelTitulo(p, QStringLiteral("Quadro A")));
    auto* grupo = new QGroupBox(QStringLiteral("A) Apuração do Imposto"), p);
    auto* g = new QGridLayout(grupo);
    montaLinhas(*this, *m_binder, grupo, g, 0, QuadroA, std::size(QuadroA));
    // The bonus box lies over campo 13's description when it is shown.
    m_abono = new TIncCombo(grupo);
    m_abono->setObjectName(QStringLiteral("cmb_abono"));
    m_abono->SetUseValues(true);
    // Items and Values run in parallel: index 0 is the bonus with value B, index 1 is "Outros"
    // with value O. cmb_abonoChange and cmb_abonoExit test these indexes directly, so the order
    // must not change.
    m_abono->Items().Assign({TextoBonus, QStringLiteral("Outros")});
    m_abono->Values().Assign({QStringLiteral("B"), QStringLiteral("O")});
    // Restores the choice made before the page existed. It comes before OnChange is assigned, so
    // the restoring does not run cmb_abonoChange a second time.
    m_abono->SetItemIndex(m_indiceAbono);
    int linha13 = 0;
    // Finds the row by field, so lines may be added above it; today it stops at 12. The loop has
    // no other end, so the VLOUTROS10 entry must stay in QuadroA. The index equals the grid row
    // only because montaLinhas started at row 0.
    while (QString::fromLatin1(QuadroA[linha13].campo) != QLatin1String("VLOUTROS10"))
        ++linha13;
    g->addWidget(m_abono, linha13, 0);
    m_abono->setVisible(false);
    m_abono->OnEnter = [this](QObject*) { protegido([this] { cmb_abonoEnter(); }); };
    m_abono->OnExit = [this](QObject*) { protegido([this] { cmb_abonoExit(); }); };
    m_abono->OnChange = [this](QObject*) {
        // Keeps the remembered index equal to the box's.
        m_indiceAbono = m_abono->ItemIndex();
        protegido([this] { cmb_abonoChange(); });
    };
    l->addWidget(grupo);
    l->addStretch();
    // Comes last because it needs both the box and dsvl10, whose place the box takes.
    MostraBonus();
}

void TF_Dia::constroiQuadroB(QWidget* p) {
    auto* l = new QVBoxLayout(p);
    l->addWidget(PainelTitulo(p, QStringLiteral("Quadro B")));
    auto* grupo = new QGroupBox(QStringLiteral("B) ICMS a Recolher"), p);
    auto* g = new QGridLayout(grupo);
    auto* nota = new QLabel(QStringLiteral("não incluído no Campo 17"), grupo);
    g->addWidget(nota, 0, 0, 1, 3);
    montaLinhas(*this, *m_binder, grupo, g, 1, QuadroB, std::size(QuadroB));
    l->addWidget(grupo);
    l->addStretch();
}

void TF_Dia::constroiQuadroC(QWidget* p) {
    auto* l = new QVBoxLayout(p);
    l->addWidget(PainelTitulo(p, QStringLiteral("Quadro C")));
    auto* grupo = new QGroupBox(QStringLiteral("C) Custos, Despesas"), p);
    auto* g = new QGridLayout(grupo);
    montaLinhas(*this, *m_binder, grupo, g, 0, QuadroC, std::size(QuadroC));
    l->addWidget(grupo);
    l->addStretch();
}

void TF_Dia::constroiQuadroDeE(QWidget* p) {
    auto* l = new QVBoxLayout(p);
    l->addWidget(PainelTitulo(p, QStringLiteral("Quadro D e E")));
    auto* grupoD = new QGroupBox(QStringLiteral("D) Discriminação do ICMS a recolher"), p);
    auto* g = new QGridLayout(grupoD);
    g->addWidget(new QLabel(QStringLiteral("Cod.Receita"), grupoD), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Vencimento"), grupoD), 0, 2);
    g->addWidget(new QLabel(QStringLiteral("Valor"), grupoD), 0, 3);
    // One index drives three numberings. For i = 3 the controls go to grid row 4, the row is
    // labelled 46 and the fields are CDVENC43, DTVENC43 and VLVENC43.
    for (int i = 0; i < 8; ++i) {
        const Slot& s = Slots[i];
        const QString sufixo = QString::number(40 + i);
        g->addWidget(new QLabel(QString::number(43 + i), grupoD), i + 1, 0);
        auto* combo = new QComboBox(grupoD);
        combo->setObjectName(QString::fromLatin1(s.combo));
        // A code's description may be long: the drop-down gives way, so that the due
        // date and the amount beside it stay in view at the window's opening size (its
        // list still shows each text whole).
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(20);
        // The list starts with an empty item that empties the slot; a pick is stored
        // at once, and closing the list without a pick changes nothing.
        m_binder->bindLookup(combo, *T_DIA, QStringLiteral("CDVENC") + sufixo, *q_CodICMS,
                             QStringLiteral("CDICMS"), QStringLiteral("CDICMS;DSICMS"), true);
        // activated is emitted only for a pick by the user, so a change of index made by the
        // program does not post the header.
        connect(combo, &QComboBox::activated, this, [this] {
            protegido([this] {
                if (T_DIA->isActive() && T_DIA->isEditing()) T_DIA->post();
            });
        });
        g->addWidget(combo, i + 1, 1);
        auto* vencimento = new MaskedEdit(grupoD);
        vencimento->setObjectName(QString::fromLatin1(s.data));
        m_binder->bind(vencimento, *T_DIA, QStringLiteral("DTVENC") + sufixo);
        AlargaEditAoTexto(*vencimento, TextoDataMaisLarga());
        g->addWidget(vencimento, i + 1, 2);
        QLineEdit* valor = novoEdit(grupoD, s.valor);
        valor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_binder->bind(valor, *T_DIA, QStringLiteral("VLVENC") + sufixo);
        AlargaEditAoTexto(*valor, TextoValorMaisLargo());
        g->addWidget(valor, i + 1, 3);
    }
    // Row 9 is the first one free: the titles take row 0 and the eight slots rows 1 to 8.
    g->addWidget(new QLabel(QStringLiteral("Total do ICMS a Recolher - 51"), grupoD), 9, 0, 1, 3,
                 Qt::AlignRight);
    QLineEdit* total = novoEdit(grupoD, "DBEdit41");
    m_binder->bind(total, *T_DIA, QStringLiteral("VLTOTICMS"));
    AlargaEditAoTexto(*total, TextoValorMaisLargo());
    trava(total);
    g->addWidget(total, 9, 3);
    g->setColumnStretch(1, 3);
    l->addWidget(grupoD);

    auto* grupoE = new QGroupBox(QStringLiteral("E) Observações"), p);
    auto* le = new QVBoxLayout(grupoE);
    auto* memo = new QPlainTextEdit(grupoE);
    memo->setObjectName(QStringLiteral("DBMemo1"));
    // Tab goes on to the next control (Shift+Tab back), as in every other field: the
    // observations are one paragraph of plain words.
    memo->setTabChangesFocus(true);
    // The window sees the memo's events before the memo does, through its own eventFilter.
    memo->installEventFilter(this);
    m_binder->bind(memo, *T_DIA, QStringLiteral("DSOBSER"));
    le->addWidget(memo);
    l->addWidget(grupoE);
}

void TF_Dia::constroiOpcaoRegime(QWidget* p) {
    auto* l = new QVBoxLayout(p);
    l->addWidget(PainelTitulo(p, QStringLiteral("Opção para Regime Normal de Apuração")));
    l->addWidget(new QLabel(QStringLiteral("Optante Regime Ordinário (apuração débito/crédito) - 52"), p));
    l->addWidget(new QLabel(QStringLiteral("Lei 7468/03 Art.159 §3º"), p));
    l->addWidget(new QLabel(QStringLiteral("(Para próximo exercício)"), p));
    auto* caixa = new QGroupBox(p);
    caixa->setObjectName(QStringLiteral("rad_campo49"));
    auto* lr = new QHBoxLayout(caixa);
    auto* grupo = new QButtonGroup(caixa);
    grupo->setObjectName(QStringLiteral("grp_campo49"));
    auto* sim = new QRadioButton(QStringLiteral("Sim"), caixa);
    auto* nao = new QRadioButton(QStringLiteral("Não"), caixa);
    // The button ids follow the order of the value list given to bind below: 0 goes with S and 1
    // with N. Change both together.
    grupo->addButton(sim, 0);
    grupo->addButton(nao, 1);
    lr->addWidget(sim);
    lr->addWidget(nao);
    m_binder->bind(grupo, *T_DIA, QStringLiteral("IC_CAMPO49"), {QStringLiteral("S"), QStringLiteral("N")});
    l->addWidget(caixa);
    l->addStretch();
}

// Turns a printed row number into its drop-down: 46 gives Slots[3], DBLookupComboBox4. The result
// is null for a row outside 43 to 50 and also while the page of quadro D is not built.
QComboBox* TF_Dia::comboVencimento(int linha) const {
    if (linha < 43 || linha > 50) return nullptr;
    return findChild<QComboBox*>(QString::fromLatin1(Slots[linha - 43].combo));
}

// ---------------------------------------------------------------------------
// The bonus of campo 13

int TF_Dia::indiceAbono() const {
    // Before quadro A is built the remembered index stands in for the box.
    return m_abono ? m_abono->ItemIndex() : m_indiceAbono;
}

void TF_Dia::defineIndiceAbono(int indice) {
    if (m_abono) {
        m_abono->SetItemIndex(indice); // its change runs cmb_abonoChange
        // Read back from the box, so the remembered index is what the box holds and not merely
        // what was asked for.
        m_indiceAbono = m_abono->ItemIndex();
        return;
    }
    // Without a box its part is played here: only -1, 0 and 1 are accepted, and repeating the
    // present index triggers no change.
    if (indice < -1 || indice > 1 || indice == m_indiceAbono) return;
    m_indiceAbono = indice;
    cmb_abonoChange();
}

void TF_Dia::MostraBonus() {
    // The year is compared as text, which orders correctly for four digits. December 2004 passes,
    // November 2004 and December 2003 do not. The table is tested for being open before DIATIPO is
    // read.
    const bool visivel = AnoReferencia(Referencia) >= QLatin1String("2004") &&
                         MesReferencia(Referencia) == QLatin1String("12") && T_DIA->isActive() &&
                         T_DIA->field(QStringLiteral("DIATIPO")).asString() != QLatin1String("0");
    mostraControle(QStringLiteral("cmb_abono"), visivel);
    if (visivel) cmb_abonoEnter();
}

void TF_Dia::cmb_abonoEnter() {
    // The box takes the place of campo 13's description: both share its cell.
    if (!m_abono) return;
    // Copying the geometry works because both widgets have the same parent, the group box.
    if (QWidget* ds = findChild<QWidget*>(QStringLiteral("dsvl10"))) m_abono->setGeometry(ds->geometry());
    m_abono->raise();
}

void TF_Dia::cmb_abonoChange() {
    if (!T_DIA->isActive()) return;
    const int indice = indiceAbono();
    Field& ds10 = T_DIA->field(QStringLiteral("DSOUTROS10"));
    // Called only where a value is about to change, so a choice that alters nothing does not put
    // the header into edit.
    auto editando = [this] {
        if (!T_DIA->isEditing()) T_DIA->edit();
    };
    if (indice == 0) {
        const QString texto = ds10.asString();
        // An empty description is left empty and one already starting with B is kept; any other
        // text, such as "Multa", is replaced by the bonus text.
        if (!texto.isEmpty() && !texto.startsWith(QLatin1Char('B'))) {
            editando();
            T_DIA->field(QStringLiteral("DSOUTROS10")).setValue(TextoBonus);
        }
    } else {
        // Also reached with index -1. Only the exact bonus text is cleared; a description typed by
        // the user stays.
        if (ds10.asString() == TextoBonus) {
            editando();
            T_DIA->field(QStringLiteral("DSOUTROS10")).clear();
        }
        // This is still the earlier choice, since BONUS is written only in cmb_abonoExit. With B
        // stored and "Outros" now picked, the focus goes to the description so that it can be
        // typed.
        const QString bonus = T_DIA->field(QStringLiteral("BONUS")).asString();
        if (indice == 1 && !bonus.isEmpty() && !bonus.startsWith(QLatin1Char('O')))
            if (QWidget* ds = findChild<QWidget*>(QStringLiteral("dsvl10"))) ds->setFocus();
    }
    MostraBonus();
}

// Stores the choice when the box is left. With nothing chosen it writes nothing; otherwise the
// post also saves whatever else was pending in the header.
void TF_Dia::cmb_abonoExit() {
    const int indice = indiceAbono();
    if (indice < 0 || !T_DIA->isActive()) return;
    if (!T_DIA->isEditing()) T_DIA->edit();
    T_DIA->field(QStringLiteral("BONUS")).setValue(indice == 0 ? QStringLiteral("B") : QStringLiteral("O"));
    T_DIA->post();
}

// ---------------------------------------------------------------------------
// Detail nodes

void TF_Dia::AtualizaNosDetalhamento() {
    comCodigo(QStringLiteral("[DIA-ERR044]"), [this] {
        if (!T_Dia3->isActive()) return;
        T_Dia3->disableControls();
        // Taken before declarado runs, as each locate there moves the current row.
        const Dataset::Bookmark marca = T_Dia3->bookmark();
        struct Volta {
            Dataset* ds;
            const Dataset::Bookmark& marca;
            // The row is restored before the controls are released, so they do not show the rows
            // visited by the search. This also happens when an exception leaves the block.
            ~Volta() {
                if (marca.isValid()) ds->gotoBookmark(marca);
                ds->enableControls();
            }
        } volta{T_Dia3, marca};
        // True when one scope's line of the service has an amount.
        auto declarado = [this](int qual) {
            for (const char* ambito : {"DE", "FO", "EX"}) {
                QString ini, fim, outras, transp, comunic, energia;
                ObtemLinhasCFOP(QString::fromLatin1(ambito), QStringLiteral("S"), Referencia, ini, fim,
                                outras, transp, comunic, energia);
                // qual selects the service: 0 energy, 1 transport, 2 communications. An empty line
                // number means there is nothing to look up for that scope.
                const QString linha = qual == 0 ? energia : qual == 1 ? transp : comunic;
                if (linha.isEmpty()) continue;
                // The amount is read only after a successful locate, otherwise it would come from
                // an unrelated row. The test is for an empty field, not for zero.
                if (T_Dia3->locate(QStringLiteral("NRLINHA"), {linha}) &&
                    !T_Dia3->field(QStringLiteral("VLCONTABIL")).asString().isEmpty())
                    return true;
            }
            return false;
        };
        // For other activities the energy node is not touched at all, so its colour and its detail
        // rows stay. The N passed here and below does more than grey a node: it deletes the
        // section's rows.
        if (AtividadePrincipal == QLatin1String("E"))
            MarcaNoDetalhamento(NoEnergia, tv_opcoes,
                                declarado(0) ? QStringLiteral("S") : QStringLiteral("N"));
        MarcaNoDetalhamento(NoTransportes, tv_opcoes,
                            declarado(1) ? QStringLiteral("S") : QStringLiteral("N"));
        MarcaNoDetalhamento(NoComunicacoes, tv_opcoes,
                            declarado(2) ? QStringLiteral("S") : QStringLiteral("N"));
    });
}

// S only recolours the node. Any other value greys it, deletes the section's rows for the current
// Inscricao and Referencia, and closes its table.
void TF_Dia::MarcaNoDetalhamento(QTreeWidgetItem* No, QTreeWidget* Arvore, const QString& Situacao) {
    TDMDia* dm = DM();
    if (!No || !dm) return;
    if (Situacao == QLatin1String("S")) {
        DefineCorNo(No, CorNo::TextoJanela);
    } else {
        DefineCorNo(No, CorNo::TextoCinza);
        // Stays null for a node that is none of the three, which is then only greyed. Page and
        // table are always set together, so testing the table covers both.
        Dataset* tabela = nullptr;
        QWidget* pagina = nullptr;
        if (No == NoEnergia) {
            tabela = dm->t_EnergiaMunicipiosOV;
            pagina = tabEnergiaEletrica;
        } else if (No == NoTransportes) {
            tabela = dm->t_TranspMunicipiosOV;
            pagina = tabTransportes;
        } else if (No == NoComunicacoes) {
            tabela = dm->t_ComunicMunicipiosOV;
            pagina = tabComunicacao;
        }
        if (tabela) {
            // The section's rows go all together or not at all; a closed table is
            // emptied without reading its rows.
            if (tabela->isActive() && !tabela->isEmpty()) {
                Transacao t;
                // Each pass removes the first row until none is left. An exception on the way
                // skips confirma, so the deletion is not confirmed half done.
                while (!tabela->isEmpty()) {
                    tabela->first();
                    tabela->remove();
                }
                t.confirma();
            } else if (!tabela->isActive()) {
                // One statement needs no transaction around it. The table name cannot be a
                // parameter and is put into the text; the key values are bound.
                executa(Banco::principal(),
                        QStringLiteral("DELETE FROM %1 WHERE NRINSCEST = ? AND DTREF = ?")
                            .arg(tabela->tableName()),
                        {Inscricao, Referencia});
            }
            // Done even when there was no row to delete, and the page's Tag returns to 0 with it.
            tabela->close();
            pagina->setProperty("Tag", 0);
        }
    }
    if (Arvore) Arvore->viewport()->update();
}
