// TF_Dia: the summary of operations: the entry and exit lines, one per CFOP group of
// the reference, each beside its own group's description under the scope captions;
// the cells an estimate document does not carry; the totals per scope.
#include "UDia.h"
#include "UReferencia.h"

#include "Ajuda.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Formatos.h"
#include "LarguraColunas.h"
#include "UComandLinhas.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

const QString CampoDescricao = QStringLiteral("DSCFOP");
const char* const ColunasValor[] = {"VLCONTABIL", "VLBASE", "VLIMPOSTO", "VLISENTOS", "VLOUTROS"};
const char* const TitulosValor[] = {"Vlr. Contábil", "Base Cálculo", "Imposto", "Isentas", "Outros"};
const int ContextoAjudaLinhas = 10012;
const QColor Cinza(128, 128, 128);

QString legendaEscopo(bool saidas, int escopo) {
    static const char* const Entradas[] = {"Entradas do  Estado", "Entradas de Fora do Estado",
                                           "Entradas do Exterior"};
    static const char* const Saidas[] = {"Saídas para o  Estado", "Saídas para Fora do Estado",
                                         "Saídas para o Exterior"};
    return QString::fromUtf8(saidas ? Saidas[escopo] : Entradas[escopo]);
}

// A totals cell: bold in the heads, the total row on the button shadow.
class DelegadoTotais : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* opcao, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        const bool cabeca = indice.row() == 0 || indice.column() == 0;
        opcao->font.setBold(cabeca);
        opcao->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
        opcao->palette.setColor(QPalette::Text, Qt::black);
        opcao->backgroundBrush =
            indice.row() == 4 && indice.column() != 0 ? opcao->palette.dark() : opcao->palette.button();
    }
};

} // namespace

bool TF_Dia::GruposLinhas::especial(const QString& linha) const {
    if (linha.isEmpty()) return false;
    for (const auto* codigos : {&energia, &comunicacao, &transporte})
        for (const QString& c : *codigos)
            if (c == linha) return true;
    return false;
}

void TF_Dia::ligaLinhasResumo() {
    q_defscfop_tit = new Dataset(this);
    q_defscfop_tit->setObjectName(QStringLiteral("q_defscfop_tit"));
    q_defscfop_tit->setSql(QStringLiteral(
        "SELECT DTINICIAL, DTFINAL, CDCFOP_A, CDCFOP_I, DSCFOP, TPCFOP, IDSITDIA2 FROM DEFSCFOP\n"
        "WHERE TPCFOP = '1'\n"
        "  AND ((DTINICIAL <= :datai) AND ((DTFINAL >= :dataf) OR (DTFINAL IS NULL)))\n"
        "  AND (SUBSTR(CDCFOP_A, 1, 1) IN (:cd1, :cd2, :cd3))\n"
        "ORDER BY DTINICIAL, CDCFOP_I"));

    for (Dataset* linhas : {T_Dia2, T_Dia3}) {
        const bool saidas = linhas == T_Dia3;
        FieldDef d(CampoDescricao, ColumnType::Text, 255, FieldKind::Calculated);
        d.label = QStringLiteral("CFOP");
        d.readOnly = true;
        linhas->addField(d);
        linhas->moveField(CampoDescricao, 0);
        for (const char* nome : {"CDINSCEST", "DTREF", "NRLINHA"})
            linhas->field(QString::fromLatin1(nome)).setVisible(false);
        for (int i = 0; i < 5; ++i) {
            FieldDef& v = linhas->field(QString::fromLatin1(ColunasValor[i])).def();
            v.label = QString::fromUtf8(TitulosValor[i]);
            v.displayWidth = 11;
        }
        // Each line shows its own group's description, found by its code.
        linhas->onCalcFields = [this, saidas](Dataset& ds) {
            const GruposLinhas& g = saidas ? GruposSaidas : GruposEntradas;
            const auto it = g.grupos.find(ds[QStringLiteral("NRLINHA")].asString());
            ds[CampoDescricao].setValue(it == g.grupos.end() ? QString() : it->second.descricao);
        };
        linhas->afterInsert = [this](Dataset& ds) { T_Dia2AfterInsert(ds); };
        linhas->afterEdit = [this](Dataset& ds) { T_Dia2AfterEdit(ds); };
    }
    T_Dia2->afterPost = [this](Dataset& ds) { T_Dia2AfterPost(ds); };

    defineAoMostrar(pgEntradas, [this] { tabEntradasShow(); });
    defineAoMostrar(pgSaidas, [this] { tabSaidasShow(); });
    defineAoMostrar(pgTotais, [this] { tabTotaisShow(); });
}

// ---------------------------------------------------------------------------
// Groups of the reference

void TF_Dia::CarregaGruposLinhas(bool saidas) {
    GruposLinhas g;
    const QDate dia = PrimeiroDiaReferencia(Referencia);
    Dataset& q = *q_defscfop_tit;
    q.close();
    q.setParam(QStringLiteral("datai"), dia);
    q.setParam(QStringLiteral("dataf"), dia);
    const char* const digitos = saidas ? "567" : "123";
    for (int i = 0; i < 3; ++i)
        q.setParam(QStringLiteral("cd") + QString::number(i + 1), QString(QLatin1Char(digitos[i])));
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        const QString cfop = q[QStringLiteral("CDCFOP_A")].asString();
        const QString linha = q[QStringLiteral("IDSITDIA2")].asString();
        const int escopo = QString::fromLatin1(digitos).indexOf(cfop.left(1));
        if (escopo < 0) continue;
        ++g.quantidade[size_t(escopo)];
        if (saidas && cfop.mid(2, 1) == QLatin1String("9")) g.outras[size_t(escopo)] = linha;
        const QString servico = cfop.mid(2, 3);
        if (servico == QLatin1String("250"))
            g.energia[size_t(escopo)] = linha;
        else if (servico == QLatin1String("300"))
            g.comunicacao[size_t(escopo)] = linha;
        else if (servico == QLatin1String("350"))
            g.transporte[size_t(escopo)] = linha;
        // A code listed twice keeps its first group.
        g.grupos.emplace(linha, GrupoLinha{q[QStringLiteral("DSCFOP")].asString(), escopo,
                                           int(q[QStringLiteral("CDCFOP_I")].asInteger())});
    }
    q.close();
    (saidas ? GruposSaidas : GruposEntradas) = std::move(g);
    Dataset* linhas = saidas ? T_Dia3 : T_Dia2;
    if (linhas->isActive()) linhas->recalc();
    if (DataGrid* grade = saidas ? Grade2 : Grade1) grade->viewport()->update();
}

int TF_Dia::EscopoDaLinha(const QString& linha, bool saidas) const {
    const GruposLinhas& g = saidas ? GruposSaidas : GruposEntradas;
    const auto it = g.grupos.find(linha);
    if (it != g.grupos.end()) return it->second.escopo;
    // A code that no group supplies belongs to the block of its era that holds it.
    static const char* const Ambitos[] = {"DE", "FO", "EX"};
    for (int e = 0; e < 3; ++e) {
        QString inicial, final_, outras, transporte, comunicacao, energia;
        ObtemLinhasCFOP(QString::fromLatin1(Ambitos[e]), saidas ? QStringLiteral("S") : QStringLiteral("E"),
                        Referencia, inicial, final_, outras, transporte, comunicacao, energia);
        if (!inicial.isEmpty() && inicial <= linha && linha <= final_) return e;
    }
    return -1;
}

// ---------------------------------------------------------------------------
// Line grids

bool TF_Dia::LinhasDeEstimativa() const {
    if (!T_DIA->isActive()) return false;
    const QString ref = AnoMesReferencia(Referencia);
    const QString tipo = T_DIA->field(QStringLiteral("DIATIPO")).asString();
    return ref >= QLatin1String("200201") &&
           (tipo.startsWith(QLatin1Char('1')) || tipo.startsWith(QLatin1Char('2')));
}

bool TF_Dia::CelulaLinhaEditavel(const Field& campo) const {
    const QString nome = campo.name();
    if (nome == CampoDescricao) return false;
    if (!LinhasDeEstimativa()) return true;
    const Dataset& ds = campo.dataset();
    const bool saidas = &ds == T_Dia3;
    const GruposLinhas& g = saidas ? GruposSaidas : GruposEntradas;
    const QString linha = ds[QStringLiteral("NRLINHA")].asString();
    if (!saidas) return nome == QLatin1String("VLCONTABIL") && !g.especial(linha);
    if (nome == QLatin1String("VLIMPOSTO") || nome == QLatin1String("VLISENTOS")) return false;
    if (nome == QLatin1String("VLOUTROS"))
        return std::find(g.outras.begin(), g.outras.end(), linha) != g.outras.end();
    return !g.especial(linha);
}

QColor TF_Dia::CorCelulaLinha(const Field& campo) const {
    if (campo.name() == CampoDescricao) return palette().color(QPalette::Button);
    if (!LinhasDeEstimativa()) return {};
    return CelulaLinhaEditavel(campo) ? QColor(Qt::white) : Cinza;
}

void TF_Dia::constroiLinhas(bool saidas) {
    QWidget* pagina = saidas ? tabSaidas : tabEntradas;
    Dataset* linhas = saidas ? T_Dia3 : T_Dia2;
    auto* grade = new DataGrid(pagina);
    grade->setObjectName(saidas ? QStringLiteral("Grade2") : QStringLiteral("Grade1"));
    DataGrid::Options o;
    o.insert = false; // the lines come from the reference's groups; none is added here
    grade->setOptions(o);
    grade->setHelpTopic(ContextoAjudaLinhas);
    grade->setDataset(linhas);
    grade->setColumnTitle(CampoDescricao, QStringLiteral("CFOP"));
    // The description takes what the amounts leave, so every amount stays in view.
    grade->setColumnFill(CampoDescricao);
    // However narrow the page, about thirty characters of the description show (the
    // grid scrolls sideways rather than cut it to its first letters).
    grade->setColumnLeastWidth(CampoDescricao,
                               LarguraCelula(*grade, 30 * grade->fontMetrics().averageCharWidth()));
    grade->setCellEditable([this](const Field& f) { return CelulaLinhaEditavel(f); });
    grade->setCellColor([this](const Field& f) { return CorCelulaLinha(f); });
    // The scope's caption above the first line of each scope.
    grade->setRowCaption([this, saidas](const Dataset& ds) {
        const QString linha = ds[QStringLiteral("NRLINHA")].asString();
        const int escopo = EscopoDaLinha(linha, saidas);
        if (escopo < 0) return QString();
        for (int r = 0; r < ds.recordCount(); ++r) {
            const QString outra = ds.valueAt(r, QStringLiteral("NRLINHA")).toString();
            if (outra == linha) return legendaEscopo(saidas, escopo);
            if (EscopoDaLinha(outra, saidas) == escopo) return QString();
        }
        return QString();
    });
    grade->onKey = [this, grade](QKeyEvent& e) { return Grade1KeyDown(*grade, e); };
    auto* l = new QVBoxLayout(pagina);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(grade);
    (saidas ? Grade2 : Grade1) = grade;
}

void TF_Dia::tabEntradasShow() {
    if (MontandoJanela) return;
    comCodigo(QStringLiteral("[DIA-ERR036]"), [this] {
        CarregaGruposLinhas(false);
        if (!Grade1) constroiLinhas(false);
    });
}

void TF_Dia::tabSaidasShow() {
    if (MontandoJanela) return;
    comCodigo(QStringLiteral("[DIA-ERR037]"), [this] {
        if (T_Dia3->isActive() && T_Dia3->isEditing() && T_Dia3->modified()) T_Dia3->post();
        CarregaGruposLinhas(true);
        if (!Grade2) constroiLinhas(true);
    });
}

bool TF_Dia::Grade1KeyDown(DataGrid& grade, QKeyEvent& evento) {
    Dataset* linhas = grade.dataset();
    if (!linhas || !linhas->isActive()) return false;
    const bool ultima = linhas->recNo() == linhas->recordCount();
    if ((evento.key() == Qt::Key_Insert && evento.modifiers() == Qt::NoModifier) ||
        (evento.key() == Qt::Key_Down && evento.modifiers() == Qt::NoModifier && ultima)) {
        // Nothing is added: the grid stays on its line, in edit.
        if (!linhas->isEmpty() && !linhas->isEditing()) linhas->edit();
        return true;
    }
    if (evento.key() != Qt::Key_F1) return false;
    // The help of the line's own CFOP group; a code no group supplies keeps the topic.
    const bool saidas = &grade == Grade2;
    const GruposLinhas& g = saidas ? GruposSaidas : GruposEntradas;
    const auto it = g.grupos.find(linhas->field(QStringLiteral("NRLINHA")).asString());
    if (it != g.grupos.end()) {
        grade.setHelpTopic(it->second.cdcfop_i);
        Ajuda::defineTopico(grade.helpTopic()); // the key reached the grid: it is the topic shown
    }
    return false;
}

// Lines are never added from the grids: an insert is withdrawn at once and the table
// goes back to editing its current line (a table without lines stays empty).
void TF_Dia::T_Dia2AfterInsert(Dataset& DataSet) {
    if (m_retirandoInsercao) return;
    m_retirandoInsercao = true;
    try {
        DataSet.cancel();
        if (!DataSet.isEmpty()) DataSet.edit();
    } catch (...) {
        m_retirandoInsercao = false;
        throw;
    }
    m_retirandoInsercao = false;
}

// A line being typed makes the header pending too: its totals follow the lines.
void TF_Dia::T_Dia2AfterEdit(Dataset&) {
    if (T_DIA->isActive() && !T_DIA->isEditing()) T_DIA->edit();
}

// An entry line needs nothing further once stored; the handler keeps the code its
// failures would carry.
void TF_Dia::T_Dia2AfterPost(Dataset&) {
    comCodigo(QStringLiteral("[DIA-ERR051]"), [] {});
}

// ---------------------------------------------------------------------------
// Totals

void TF_Dia::constroiTotais() {
    auto* grupo = new QGroupBox(QStringLiteral("F) Resumo de Operações"), tabTotais);
    grupo->setObjectName(QStringLiteral("gb_ResumoOperacoes"));
    auto* lg = new QVBoxLayout(grupo);
    auto tabela = [&](const char* nome) {
        auto* t = new QTableWidget(5, 6, grupo);
        t->setObjectName(QString::fromLatin1(nome));
        t->horizontalHeader()->hide();
        t->verticalHeader()->hide();
        t->setEditTriggers(QAbstractItemView::NoEditTriggers);
        t->setSelectionMode(QAbstractItemView::NoSelection);
        t->setFocusPolicy(Qt::NoFocus);
        t->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        t->setItemDelegate(new DelegadoTotais(t));
        t->setColumnWidth(0, 136);
        for (int c = 1; c < 6; ++c)
            t->setColumnWidth(c, 90);
        for (int r = 0; r < 5; ++r)
            t->setRowHeight(r, 19);
        t->setFixedSize(136 + 5 * 90 + 2 * t->frameWidth(), 5 * 19 + 2 * t->frameWidth());
        t->setProperty("topicoAjuda", ContextoAjudaLinhas);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                t->setItem(r, c, new QTableWidgetItem);
        lg->addWidget(t);
        return t;
    };
    sg_Entradas = tabela("sg_Entradas");
    sg_Saidas = tabela("sg_Saidas");
    lg->addStretch(1);
    auto* l = new QVBoxLayout(tabTotais);
    l->addWidget(grupo);
    l->addStretch(1);
}

void TF_Dia::tabTotaisShow() {
    if (MontandoJanela) return;
    if (!sg_Entradas) constroiTotais();
    for (Dataset* linhas : {T_Dia2, T_Dia3})
        if (linhas->isActive() && linhas->isEditing()) linhas->checkBrowseMode();

    static const char* const Cabecas[] = {"Contábil", "Base", "Imposto", "Isentos", "Outros"};
    static const char* const EscoposEntradas[] = {"do Estado", "de Fora do Estado", "do Exterior", "Total"};
    static const char* const EscoposSaidas[] = {"para o Estado", "para fora do Estado", "para o Exterior",
                                                "Total"};
    auto escreve = [](QTableWidget* t, int r, int c, const QString& texto) { t->item(r, c)->setText(texto); };
    for (QTableWidget* t : {sg_Entradas, sg_Saidas}) {
        const bool saidas = t == sg_Saidas;
        escreve(t, 0, 0, saidas ? QStringLiteral("Saídas") : QStringLiteral("Entradas"));
        for (int c = 0; c < 5; ++c)
            escreve(t, 0, c + 1, QString::fromUtf8(Cabecas[c]));
        for (int r = 0; r < 4; ++r)
            escreve(t, r + 1, 0, QString::fromUtf8(saidas ? EscoposSaidas[r] : EscoposEntradas[r]));
    }

    // Each line counts in the scope of its own code, whatever lines were deleted
    // and whatever page was shown before.
    for (const bool saidas : {false, true}) {
        CarregaGruposLinhas(saidas);
        Dataset* linhas = saidas ? T_Dia3 : T_Dia2;
        QTableWidget* t = saidas ? sg_Saidas : sg_Entradas;
        std::array<std::array<double, 5>, 4> somas{};
        if (linhas->isActive())
            for (int r = 0; r < linhas->recordCount(); ++r) {
                const int escopo =
                    EscopoDaLinha(linhas->valueAt(r, QStringLiteral("NRLINHA")).toString(), saidas);
                if (escopo < 0) continue;
                for (int c = 0; c < 5; ++c) {
                    const double v = linhas->valueAt(r, QString::fromLatin1(ColunasValor[c])).toDouble();
                    somas[size_t(escopo)][size_t(c)] += v;
                    somas[3][size_t(c)] += v;
                }
            }
        for (int e = 0; e < 4; ++e)
            for (int c = 0; c < 5; ++c)
                escreve(t, e + 1, c + 1,
                        Formatos::mascara(Formatos::arredondaCentavos(somas[size_t(e)][size_t(c)]),
                                          Formatos::MascaraValor));
    }
    // The heads are bold: every text fits its cell in the bold font.
    for (QTableWidget* t : {sg_Entradas, sg_Saidas}) {
        QFont negrito = t->font();
        negrito.setBold(true);
        AlargaColunasAoTexto(*t, negrito);
    }
    // The two tables stand one above the other: each column takes the width of the
    // wider of the two ("para fora do Estado" is wider than "de Fora do Estado"), so
    // that their column edges line up.
    int total = 0;
    for (int c = 0; c < sg_Entradas->columnCount(); ++c) {
        const int largura = std::max(sg_Entradas->columnWidth(c), sg_Saidas->columnWidth(c));
        sg_Entradas->setColumnWidth(c, largura);
        sg_Saidas->setColumnWidth(c, largura);
        total += largura;
    }
    for (QTableWidget* t : {sg_Entradas, sg_Saidas})
        t->setFixedWidth(total + 2 * t->frameWidth());
}
