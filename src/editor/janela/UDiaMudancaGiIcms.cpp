// TF_Dia: the change-of-municipality page (one value per CFOP group of the month,
// under the captions of the six groups) and the two GI/ICMS pages (one row of
// amounts per state, with the column totals below).
#include "LarguraColunas.h"
#include "UDia.h"
#include "UReferencia.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "Formatos.h"
#include "PainelTitulo.h"
#include "UDMDia.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegion>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString EstadoProprio = QStringLiteral("OV");
const QColor Prata(192, 192, 192);

// The groups of the change of municipality, by the scope digit of the CFOP (the
// first of its CDCFOP_A).
QString legendaGrupo(QChar digito) {
    switch (digito.unicode()) {
    case '1':
        return QStringLiteral("Entradas do Estado");
    case '2':
        return QStringLiteral("Entradas de Fora do Estado");
    case '3':
        return QStringLiteral("Entradas do Exterior");
    case '5':
        return QStringLiteral("Saídas para o Estado");
    case '6':
        return QStringLiteral("Saídas  para Fora do Estado");
    case '7':
        return QStringLiteral("Saídas para o Exterior");
    default:
        return {};
    }
}

// Runs fn with the dataset's controls held back, letting them go however it ends.
template <typename F> void comControlesSuspensos(Dataset& ds, F&& fn) {
    ds.disableControls();
    struct Retoma {
        Dataset& ds;
        ~Retoma() { ds.enableControls(); }
    } retoma{ds};
    fn();
}

bool ehEstadoProprio(const Dataset& ds) {
    return ds.field(QStringLiteral("SGLOCAL")).asString() == EstadoProprio;
}

// A typed character (not a navigation or editing key).
bool ehCaractere(const QKeyEvent& e) {
    return !e.text().isEmpty() && e.text().at(0).isPrint() &&
           !(e.modifiers() & (Qt::ControlModifier | Qt::AltModifier));
}

struct ColunaGiIcms {
    const char* campo;
    const char* titulo;
    const char* total;
    int ajuda;
};

const ColunaGiIcms ColunasEntradas[] = {
    {"VLCONTABIL", "Vl Contábil", "ed_GiIcmsTotVlContabil", 145},
    {"VLBASECALC", "Base Cálculo", "ed_GiIcmsTotBaseCalc", 56},
    {"VLOUTRAS", "Outras", "ed_GiIcmsTotOutras", 58},
    {"VLPETRENERG", "Petróleo Energia", "ed_GiIcmsTotPetrEnerg", 60},
    {"VLOUTRAS2", "Outros Produtos", "ed_GiIcmsTotOutrosProd", 62},
};

const ColunaGiIcms ColunasSaidas[] = {
    {"VLCONTABIL", "Valor Contábil\nNão Contrib.", "edS_VlContabil", 71},
    {"VLCONTABIL2", "Valor Contábil\nContrib.", "edS_Vlcontabil2", 72},
    {"VLBASECALC", "Base de Cálculo\nNão Contrib.", "edS_VlBaseCalc", 73},
    {"VLBASECALC2", "Base de Cálculo\nContrib.", "edS_VlBaseCalc2", 74},
    {"VLOUTRAS", "Outras", "edS_VlOutras", 137},
    {"VLOUTRAS2", "ICMS - ST", "edS_VlOutras2", 138},
};

// Runs a function each time the watched widget is moved, resized or laid out.
class AoRedimensionar : public QObject {
public:
    AoRedimensionar(std::function<void()> fn, QObject* dono) : QObject(dono), m_fn(std::move(fn)) {}
    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() == QEvent::Resize || evento->type() == QEvent::Move ||
            evento->type() == QEvent::LayoutRequest || evento->type() == QEvent::Show)
            m_fn();
        return QObject::eventFilter(objeto, evento);
    }

private:
    std::function<void()> m_fn;
};

template <size_t N> void totais(TF_Dia& janela, Dataset& ds, const ColunaGiIcms (&colunas)[N]) {
    comCodigo(QStringLiteral("[DIA-ERR017]"), [&] {
        for (const ColunaGiIcms& c : colunas) {
            auto* edit = janela.findChild<QLineEdit*>(QString::fromLatin1(c.total));
            if (!edit) continue;
            const QString campo = QString::fromLatin1(c.campo);
            double soma = 0;
            // Read row by row without moving the table: the current row and a pending
            // edit stay as they are.
            for (int i = 0; i < ds.recordCount(); ++i)
                soma += ds.valueAt(i, campo).toDouble();
            edit->setText(soma == 0 ? QString() : Formatos::mascara(soma, Formatos::MascaraValor));
        }
    });
}

} // namespace

void TF_Dia::preparaMudancaGiIcms() {
    defineAoMostrar(pgMudancaMunicipio, [this] { tabMudancaMunicipioShow(); });
    defineAoMostrar(pgGiIcmsEntradas, [this] { tabGiIcms_EntradasShow(); });
    defineAoMostrar(pgGiIcmsSaidas, [this] { tabGiIcms_SaidasShow(); });
}

// ---------------------------------------------------------------------------
// Change of municipality

void TF_Dia::constroiMudancaMunicipio() {
    if (Grade6) return;
    QWidget* pagina = tabMudancaMunicipio;
    auto* layout = new QVBoxLayout(pagina);
    layout->addWidget(
        PainelTitulo(pagina, QStringLiteral("p_MudancaMunicipio"), QStringLiteral("Mudança de Município")));
    auto* instrucao = new QLabel(
        QStringLiteral("Informar apenas o valor das operações realizadas no município de origem no mês de "
                       "referência."),
        pagina);
    instrucao->setObjectName(QStringLiteral("lb_MudancaMunicipio"));
    instrucao->setWordWrap(true);
    layout->addWidget(instrucao);

    Grade6 = new DataGrid(pagina);
    Grade6->setObjectName(QStringLiteral("Grade6"));
    DataGrid::Options o;
    o.insert = false;
    o.remove = false;
    Grade6->setOptions(o);
    GridColumn descricao(QStringLiteral("DSCFOP"));
    descricao.readOnly = true;
    descricao.width = 420;
    descricao.color = palette().color(QPalette::Button);
    GridColumn valor(QStringLiteral("VLCONTABIL"));
    valor.width = 100;
    Grade6->setDataset(DM()->t_MudancaMunicipio, {descricao, valor});
    Grade6->setHelpTopic(10012);
    Grade6->setRowCaption([this](const Dataset& ds) {
        const auto it = LegendasMudanca.find(ds.field(QStringLiteral("CDCFOP_I")).asInteger());
        return it == LegendasMudanca.end() ? QString() : it->second;
    });
    // Help follows the CFOP of the row (Grade6KeyDown).
    Grade6->onKey = [this](QKeyEvent&) {
        Dataset* ds = Grade6->dataset();
        if (ds && ds->isActive() && !ds->isEmpty())
            Grade6->setHelpTopic(int(ds->field(QStringLiteral("CDCFOP_I")).asInteger()));
        return false;
    };
    layout->addWidget(Grade6, 1);
}

void TF_Dia::tabMudancaMunicipioShow() {
    if (MontandoJanela || TagMudancaMunicipio != 0) return;
    comCodigo(QStringLiteral("[DIA-ERR023]"), [this] {
        TDMDia* dm = DM();
        if (!dm) return;
        Dataset& m = *dm->t_MudancaMunicipio;
        comControlesSuspensos(m, [&] {
            m.setRange({Inscricao, Referencia}, {Inscricao, Referencia});
            if (!m.isActive()) m.open();
            dm->CriaLinhasMudancaMunicipio();
            // A caption above the first row of each group, in the rows' own order
            // (a stored row of a CFOP out of the month's list sits among them, in no
            // group). The group is the scope of the CFOP's CDCFOP_A, as the rows were
            // chosen by it.
            LegendasMudanca.clear();
            QChar anterior;
            for (int i = 0; i < m.recordCount(); ++i) {
                const qint64 cfop = m.valueAt(i, QStringLiteral("CDCFOP_I")).toLongLong();
                const QChar grupo = dm->AmbitosCFOP.value(cfop);
                if (grupo != anterior) {
                    const QString legenda = legendaGrupo(grupo);
                    if (!legenda.isEmpty()) LegendasMudanca[cfop] = legenda;
                }
                anterior = grupo;
            }
            constroiMudancaMunicipio();
            m.first();
            TagMudancaMunicipio = 1;
        });
    });
}

// ---------------------------------------------------------------------------
// GI/ICMS

void TF_Dia::constroiGiIcms(bool entradas) {
    DataGrid*& grade = entradas ? Grade8 : Grade9;
    if (grade) return;
    QWidget* pagina = entradas ? tabGiIcms_Entradas : tabGiIcms_Saidas;
    Dataset* ds = entradas ? DM()->t_EstadosIcmsE : DM()->t_EstadosIcmsS;
    auto* layout = new QVBoxLayout(pagina);
    layout->addWidget(
        PainelTitulo(pagina, QLatin1String(entradas ? "p_GiIcmsEntradas" : "p_GiIcmsSaidas"), QString()));

    grade = new DataGrid(pagina);
    grade->setObjectName(QLatin1String(entradas ? "Grade8" : "Grade9"));
    DataGrid::Options o;
    o.insert = false;
    o.remove = false;
    grade->setOptions(o);
    GridColumn nome(QStringLiteral("DSLOCAL"));
    nome.readOnly = true;
    nome.width = 135;
    nome.color = palette().color(QPalette::Button);
    std::vector<GridColumn> colunas{nome};
    auto adiciona = [&](const ColunaGiIcms& c) {
        GridColumn col(QString::fromLatin1(c.campo));
        col.title = QString::fromUtf8(c.titulo);
        col.width = 90;
        col.helpTopic = c.ajuda;
        colunas.push_back(col);
    };
    if (entradas)
        for (const ColunaGiIcms& c : ColunasEntradas)
            adiciona(c);
    else
        for (const ColunaGiIcms& c : ColunasSaidas)
            adiciona(c);
    grade->setDataset(ds, colunas);
    // The state's name stays in view while Tab walks its amounts, which scroll
    // sideways under it when the window is narrower than the grid.
    grade->setFirstColumnFrozen(true);
    // The home state's row is all zeros, silver and never edited.
    grade->setCellColor([](const Field& f) { return ehEstadoProprio(f.dataset()) ? Prata : QColor(); });
    grade->setCellEditable([](const Field& f) { return !ehEstadoProprio(f.dataset()); });
    DataGrid* g = grade;
    grade->onKey = [g](QKeyEvent& e) {
        Dataset* d = g->dataset();
        return d && d->isActive() && !d->isEmpty() && ehEstadoProprio(*d) && ehCaractere(e);
    };
    layout->addWidget(grade, 1);

    // The totals, each under its column: the strip follows the grid's columns as
    // they are laid out, resized or scrolled.
    auto* faixa = new QWidget(pagina);
    faixa->setObjectName(QLatin1String(entradas ? "p_GiIcmsTotaisE" : "p_GiIcmsTotaisS"));
    auto* rotulo = new QLabel(QStringLiteral("Total"), faixa);
    rotulo->setObjectName(QLatin1String(entradas ? "lb_GiIcmsTotalE" : "lb_GiIcmsTotalS"));
    std::vector<QWidget*> caixas{rotulo};
    auto total = [&](const ColunaGiIcms& c) {
        auto* e = new QLineEdit(faixa);
        e->setObjectName(QString::fromLatin1(c.total));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setAlignment(Qt::AlignRight);
        caixas.push_back(e);
        // The column keeps the room its total needs (the grid scrolls sideways
        // rather than cut the total's first digits).
        g->setColumnLeastWidth(QString::fromLatin1(c.campo), LarguraEdit(*e, TextoValorMaisLargo()));
    };
    if (entradas)
        for (const ColunaGiIcms& c : ColunasEntradas)
            total(c);
    else
        for (const ColunaGiIcms& c : ColunasSaidas)
            total(c);
    faixa->setFixedHeight(caixas.back()->sizeHint().height());
    // "Total" stays under the frozen state column; a total whose column is partly out
    // of view (under that column, or past the grid's right edge) shows only the part
    // its column shows.
    auto posiciona = [g, faixa, caixas] {
        const int x0 = g->viewport()->mapTo(faixa->parentWidget(), QPoint(0, 0)).x() - faixa->x();
        const int fixa = x0 + g->columnWidth(0);
        const int fim = x0 + g->viewport()->width();
        for (size_t i = 0; i < caixas.size(); ++i) {
            const int c = int(i);
            const QRect r(x0 + (c == 0 ? 0 : g->columnViewportPosition(c)), 0, g->columnWidth(c),
                          faixa->height());
            const QRect visivel =
                r.intersected(QRect(QPoint(c == 0 ? x0 : fixa, 0), QPoint(fim - 1, r.bottom())));
            caixas[i]->setVisible(!g->isColumnHidden(c) && !visivel.isEmpty());
            caixas[i]->setGeometry(r);
            if (visivel == r)
                caixas[i]->clearMask();
            else if (!visivel.isEmpty())
                caixas[i]->setMask(QRegion(visivel.translated(-r.topLeft())));
        }
    };
    QHeaderView* cabecas = g->horizontalHeader();
    connect(cabecas, &QHeaderView::sectionResized, faixa, posiciona);
    connect(cabecas, &QHeaderView::geometriesChanged, faixa, posiciona);
    connect(g->horizontalScrollBar(), &QScrollBar::valueChanged, faixa, posiciona);
    connect(g->verticalHeader(), &QHeaderView::geometriesChanged, faixa, posiciona);
    // The grid laid out or resized (its row header may change width with it).
    g->installEventFilter(new AoRedimensionar(posiciona, faixa));
    g->viewport()->installEventFilter(new AoRedimensionar(posiciona, faixa));
    faixa->installEventFilter(new AoRedimensionar(posiciona, faixa));
    layout->addWidget(faixa);
}

void TF_Dia::tabGiIcms_EntradasShow() {
    if (MontandoJanela) return;
    comCodigo(QStringLiteral("[DIA-ERR020]"), [this] {
        TDMDia* dm = DM();
        if (!dm) return;
        constroiGiIcms(true);
        findChild<QLabel*>(QStringLiteral("p_GiIcmsEntradas"))
            ->setText(QStringLiteral("GI / ICMS - %1 - Entradas").arg(AnoReferencia(Referencia).toInt() - 1));
        if (TagGiIcmsEntradas == 0) {
            Dataset& t = *dm->t_EstadosIcmsE;
            comControlesSuspensos(t, [&] {
                t.setRange({Inscricao, Referencia}, {Inscricao, Referencia});
                if (!t.isActive()) t.open();
                dm->CriaLinhasGiIcms(&t, QStringLiteral("E"));
                t.first();
                TagGiIcmsEntradas = 1;
            });
        }
        AtualizaTotaisGiIcmsEntradas();
    });
}

void TF_Dia::tabGiIcms_SaidasShow() {
    if (MontandoJanela) return;
    // This page's failures carry the code directly before the message.
    try {
        TDMDia* dm = DM();
        if (!dm) return;
        constroiGiIcms(false);
        findChild<QLabel*>(QStringLiteral("p_GiIcmsSaidas"))
            ->setText(QStringLiteral("GI / ICMS - %1 - Saídas").arg(AnoReferencia(Referencia).toInt() - 1));
        if (TagGiIcmsSaidas == 0) {
            Dataset& t = *dm->t_EstadosIcmsS;
            comControlesSuspensos(t, [&] {
                t.setRange({Inscricao, Referencia}, {Inscricao, Referencia});
                if (!t.isActive()) t.open();
                dm->CriaLinhasGiIcms(&t, QStringLiteral("S"));
                t.first();
                TagGiIcmsSaidas = 1;
            });
        }
        AtualizaTotaisGiIcmsSaidas();
    } catch (const Abortar&) {
        throw;
    } catch (const std::exception& e) {
        throw ErroRegra(QStringLiteral("[DIA-ERR020]") + textoExcecao(e));
    }
}

void TF_Dia::AtualizaTotaisGiIcmsEntradas() {
    if (TDMDia* dm = DM(); dm && dm->t_EstadosIcmsE->isActive())
        totais(*this, *dm->t_EstadosIcmsE, ColunasEntradas);
}

void TF_Dia::AtualizaTotaisGiIcmsSaidas() {
    if (TDMDia* dm = DM(); dm && dm->t_EstadosIcmsS->isActive())
        totais(*this, *dm->t_EstadosIcmsS, ColunasSaidas);
}

void TF_Dia::AjustaEdicaoGiIcms(DataGrid* grade) {
    if (!grade) return;
    Dataset* ds = grade->dataset();
    if (!ds || !ds->isActive()) return;
    if (ds->isEditing() && grade->isEditingCell()) grade->commitEditor();
    DataGrid::Options o = grade->options();
    const bool edita = ds->isEmpty() || !ehEstadoProprio(*ds);
    if (o.editing != edita) {
        o.editing = edita;
        grade->setOptions(o);
    }
    grade->viewport()->update();
}
