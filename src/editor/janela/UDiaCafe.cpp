// TF_Dia: the raw-coffee page: the movement lines with their pick lists and
// certificates, and the summary of sacks per operation code with the final stock.
#include "UDia.h"
#include "UReferencia.h"

#include "Ajuda.h"
#include "AreaRolagem.h"
#include "Banco.h"
#include "CodigosCafe.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "FieldBinder.h"
#include "Formatos.h"
#include "LarguraColunas.h"
#include "Modal.h"
#include "PainelTitulo.h"
#include "RecordNavigator.h"
#include "UCertific.h"
#include "UComandDocumento.h"
#include "UDMDia.h"
#include "UPesquisa.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The grid's columns: field, two-line title, help topic.
struct ColunaCafe {
    const char* campo;
    const char* titulo;
    int ajuda;
};
const ColunaCafe ColunasCafe[] = {
    {"NRNOTA", "Número\nNota Fiscal", 23},
    {"DTNOTA", "Data\nEmissão", 24},
    {"NRINSCEST2", "Insc. Estadual\nOrigem/Destino", 25},
    {"CDCONTROLE", "Situação\nTributária", 26},
    {"STMOVIMENT", "Tipo\nMov.", 27},
    {"CDLOCAL", "Município\nUF ou País", 28},
    {"SGLIGA", "Liga", 29},
    {"TPCAFE", "Espécie", 210},
    {"QTSACAS", "Quant.\nSacas", 211},
    {"CDCFOP", "CFOP", 212},
    {"NRCSIC", "Número\nCSIC", 213},
    {"calc_VLCertific", "Valor\nCertificado", 33},
    {"VLICMSREC", "ICMS\nRecolhido", 214},
    {"NRINSCEST3", "Insc. Estadual\nDescarga", 215},
    {"CDUF", "UF", 216},
};

// The summary's cells: the captions of row 1 in navy, the rest black on the grid's
// colour, right-aligned.
class DelegadoResumo : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* opcao, const QModelIndex& indice) const override {
        QStyledItemDelegate::initStyleOption(opcao, indice);
        if (indice.row() == 1) {
            opcao->palette.setColor(QPalette::Text, QColor(0, 0, 128));
            opcao->displayAlignment = Qt::AlignLeft | Qt::AlignTop;
        } else {
            opcao->palette.setColor(QPalette::Text, Qt::black);
            opcao->displayAlignment =
                (indice.column() == 0 ? Qt::AlignLeft : Qt::AlignRight) | Qt::AlignVCenter;
        }
    }
};

// The picker of each column with a list: its query, searched field, the field
// copied back, and the editor's dataset over the same table, whose captions head
// the picker's columns.
struct ListaCafe {
    const char* campo;
    const char* sql;
    const char* pesquisa;
    const char* copiado;
    Dataset* TDMDia::*origem;
};
const ListaCafe ListasCafe[] = {
    {"CDCONTROLE", "SELECT * FROM CODIGOS", "CDCONTROLE", "CDCONTROLE", &TDMDia::t_Controle},
    {"STMOVIMENT", "SELECT * FROM MOVIMENT", "CDMOVIMENT", "CDMOVIMENT", &TDMDia::t_Movimento},
    {"CDLOCAL", "SELECT DSLOCAL, SGLOCAL FROM LOCAIS ORDER BY DSLOCAL", "DSLOCAL", "SGLOCAL",
     &TDMDia::t_Local1},
    {"SGLIGA", "SELECT * FROM LIGAS", "SGLIGA", "SGLIGA", &TDMDia::t_Ligas},
    {"CDCFOP", nullptr, "CDCFOP", "CDCFOP", &TDMDia::T_cfop},
    {"CDUF", "SELECT DSLOCAL, SGLOCAL FROM ESTADOS", "DSLOCAL", "SGLOCAL", &TDMDia::t_Local2},
};

} // namespace

void TF_Dia::ligaCafe() {
    defineAoMostrar(pgCafe, [this] { comCodigo(QStringLiteral("[DIA-ERR027]"), [this] { tabCafeShow(); }); });
}

void TF_Dia::constroiCafe() {
    TDMDia* dm = DM();
    m_binderCafe = new FieldBinder(tabCafe);

    p_TituloCafe = PainelTitulo(tabCafe, QStringLiteral("p_TituloCafe"), QStringLiteral("Movimento Café Crú"),
                                QFrame::Plain);
    if (auto* l = qobject_cast<QVBoxLayout*>(tabCafe->layout())) l->insertWidget(0, p_TituloCafe);

    // Movement page: the navigator and the grid.
    NavigCafe = new RecordNavigator(tabCafeMovimento);
    NavigCafe->setObjectName(QStringLiteral("NavigCafe"));
    NavigCafe->setConfirmDelete(false); // the line's own rule asks
    dbg_Cafe = new DataGrid(tabCafeMovimento);
    dbg_Cafe->setObjectName(QStringLiteral("dbg_Cafe"));
    DataGrid::Options o;
    o.confirmDelete = false;
    dbg_Cafe->setOptions(o);
    std::vector<GridColumn> colunas;
    for (const ColunaCafe& c : ColunasCafe) {
        GridColumn g(QString::fromLatin1(c.campo));
        g.title = QString::fromUtf8(c.titulo);
        g.helpTopic = c.ajuda;
        colunas.push_back(g);
    }
    if (dm) {
        NavigCafe->setDataset(dm->t_MovCAFE);
        dbg_Cafe->setDataset(dm->t_MovCAFE, colunas);
    }
    dbg_Cafe->onColumnChanged = [this](int coluna) {
        // The window opens once the move into the column is over, for the column the
        // grid is still on: moves typed ahead of it open it once, at the last column.
        QTimer::singleShot(0, this, [this, coluna] {
            if (dbg_Cafe->selectedColumn() == coluna) protegido([this] { dbg_CafeColEnter(); });
        });
    };
    // F1: the topic of the selected column.
    dbg_Cafe->onKey = [this](QKeyEvent& e) {
        if (e.key() == Qt::Key_F1)
            comCodigo(QStringLiteral("[DIA-ERR033]"), [this] { Ajuda::defineTopico(dbg_Cafe->helpTopic()); });
        return false;
    };
    connect(dbg_Cafe, &QAbstractItemView::doubleClicked, this,
            [this] { protegido([this] { dbg_CafeDblClick(); }); });
    auto* lm = new QVBoxLayout(tabCafeMovimento);
    lm->addWidget(NavigCafe);
    lm->addWidget(dbg_Cafe, 1);
    comCodigo(QStringLiteral("[DIA-ERR032]"), [this] { dbg_CafeEnter(); });

    // Summary page: the stocks and the sacks per code.
    auto* estoques = new QGroupBox(QStringLiteral("Estoques"), tabCafeResumo);
    estoques->setObjectName(QStringLiteral("gb_Estoques"));
    auto* le = new QGridLayout(estoques);
    DBEdit131 = new QLineEdit(estoques);
    DBEdit131->setObjectName(QStringLiteral("DBEdit131"));
    DBEdit131->setProperty("topicoAjuda", 41);
    DBEdit133 = new QLineEdit(estoques);
    DBEdit133->setObjectName(QStringLiteral("DBEdit133"));
    DBEdit133->setReadOnly(true);
    DBEdit133->setFocusPolicy(Qt::NoFocus);
    QPalette cinza = DBEdit133->palette();
    cinza.setColor(QPalette::Base, cinza.color(QPalette::Button));
    DBEdit133->setPalette(cinza);
    le->addWidget(new QLabel(QStringLiteral("Inicial"), estoques), 0, 0);
    le->addWidget(DBEdit131, 0, 1);
    le->addWidget(new QLabel(QStringLiteral("Final"), estoques), 1, 0);
    le->addWidget(DBEdit133, 1, 1);
    if (dm) {
        m_binderCafe->bind(DBEdit131, *dm->t_DecCafe, QStringLiteral("QTGLOBINI"));
        m_binderCafe->bind(DBEdit133, *dm->t_DecCafe, QStringLiteral("QTGLOBFIM"));
    }
    connect(DBEdit131, &QLineEdit::editingFinished, this, [this] {
        protegido([this] { comCodigo(QStringLiteral("[DIA-ERR034]"), [this] { DBEdit131Exit(); }); });
    });

    Grade = new QTableWidget(14, 4, tabCafeResumo);
    Grade->setObjectName(QStringLiteral("Grade"));
    Grade->horizontalHeader()->hide();
    Grade->verticalHeader()->hide();
    Grade->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Grade->setSelectionMode(QAbstractItemView::NoSelection);
    Grade->setFocusPolicy(Qt::NoFocus);
    Grade->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Grade->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QFont fonte = Grade->font();
    fonte.setBold(true);
    fonte.setPixelSize(11);
    Grade->setFont(fonte);
    Grade->setItemDelegate(new DelegadoResumo(Grade));
    const int larguras[] = {401, 70, 70, 70};
    for (int c = 0; c < 4; ++c)
        Grade->setColumnWidth(c, larguras[c]);
    for (int r = 0; r < 14; ++r) {
        Grade->setRowHeight(r, 17);
        for (int c = 0; c < 4; ++c)
            Grade->setItem(r, c, new QTableWidgetItem);
    }
    Grade->setSpan(0, 2, 1, 2);
    Grade->setFixedSize(611 + 2 * Grade->frameWidth(), 14 * 17 + 2 * Grade->frameWidth());
    Panel54 = new QLabel(QStringLiteral("Saídas"), Grade);
    Panel54->setObjectName(QStringLiteral("Panel54"));
    Panel54->setAlignment(Qt::AlignCenter);
    Panel54->setStyleSheet(QStringLiteral("color: navy;"));
    Grade->setCellWidget(0, 2, Panel54);
    // The summary's table keeps its fixed size; a window narrower than it scrolls
    // the page instead of being made wider than the screen shows (which pushed the
    // section's title and the window's right side out of view).
    auto* rolagem = new AreaRolagem(tabCafeResumo);
    rolagem->setObjectName(QStringLiteral("sb_CafeResumo"));
    auto* conteudo = new QWidget;
    auto* lr = new QVBoxLayout(conteudo);
    lr->addWidget(estoques);
    lr->addWidget(Grade);
    lr->addStretch(1);
    rolagem->setWidget(conteudo);
    auto* lp = new QVBoxLayout(tabCafeResumo);
    lp->setContentsMargins(0, 0, 0, 0);
    lp->addWidget(rolagem);

    connect(pcCafe, &QTabWidget::currentChanged, this, [this](int) {
        protegido([this] {
            comCodigo(QStringLiteral("[DIA-ERR040]"), [this] { pcCafeChange(); });
            if (pcCafe->currentWidget() == tabCafeResumo)
                comCodigo(QStringLiteral("[DIA-ERR026]"), [this] { tabCafeResumoShow(); });
        });
    });
    pcCafeChange();
}

// The declaration is presented with its document (original or rectifying, on time or
// late), so its mirror page says what the document's first page says.
QString TF_Dia::apresentacaoCafe() const {
    const Field& sttipo = T_DIA->field(QStringLiteral("STTIPO"));
    const qint64 forma = sttipo.isNull() ? 0 : sttipo.asInteger();
    return QString::number(forma >= 0 && forma <= 3 ? forma : 0);
}

// The month's declaration, when there is one, takes the presentation the header has
// now: the opening may change it without the coffee page ever being shown.
void TF_Dia::alinhaApresentacaoCafe() {
    const QString apresentacao = apresentacaoCafe();
    executa(Banco::principal(),
            QStringLiteral("UPDATE DECCAFE SET STORIGINAL = ? WHERE NRINSCEST = ? AND AAMMREF = ? AND "
                           "STORIGINAL IS NOT ?"),
            {apresentacao, Inscricao, AnoMesReferencia(Referencia), apresentacao});
}

// Prepares the section once per document: the declaration of the month (created with
// the last month's final stock as its initial stock) and its lines.
void TF_Dia::tabCafeShow() {
    if (MontandoJanela || CafePreparado || DocumentoFechado) return;
    TDMDia* dm = DM();
    if (!dm) return;
    if (!dbg_Cafe) constroiCafe();
    const QString aamm = AnoMesReferencia(Referencia);
    const QString apresentacao = apresentacaoCafe();
    Dataset& dec = *dm->t_DecCafe;
    dec.close();
    dec.setRange({Inscricao, aamm}, {Inscricao, aamm});
    dec.open();
    if (dec.isEmpty()) {
        const QVariant anterior =
            valorUnico(dec.database(),
                       QStringLiteral("SELECT QTGLOBFIM FROM DECCAFE WHERE NRINSCEST = ? AND AAMMREF = ?"),
                       {Inscricao, AnoMesAnterior(aamm)});
        dec.append();
        dec[QStringLiteral("NRINSCEST")].setValue(Inscricao);
        dec[QStringLiteral("AAMMREF")].setValue(aamm);
        dec[QStringLiteral("STORIGINAL")].setValue(apresentacao);
        if (anterior.toDouble() > 0) dec[QStringLiteral("QTGLOBINI")].setValue(anterior.toDouble());
        dec.post();
    } else if (dec[QStringLiteral("STORIGINAL")].asString() != apresentacao) {
        // A document opened again in another presentation takes its declaration along.
        dec.edit();
        dec[QStringLiteral("STORIGINAL")].setValue(apresentacao);
        dec.post();
    }
    Dataset& linhas = *dm->t_MovCAFE;
    linhas.close();
    linhas.setRange({Inscricao, aamm}, {Inscricao, aamm});
    linhas.open();
    dec.edit();
    CafePreparado = true;
}

void TF_Dia::pcCafeChange() {
    if (NavigCafe) NavigCafe->setVisible(pcCafe->currentWidget() == tabCafeMovimento);
}

void TF_Dia::dbg_CafeEnter() {
    for (const ListaCafe& l : ListasCafe)
        dbg_Cafe->column(QString::fromLatin1(l.campo)).onEditButton = [this] {
            comCodigo(QStringLiteral("[DIA-ERR031]"), [this] { dbg_CafeEditButtonClick(); });
        };
}

void TF_Dia::dbg_CafeEditButtonClick() {
    TDMDia* dm = DM();
    Field* campo = dbg_Cafe->selectedField();
    if (!dm || !campo) return;
    const ListaCafe* lista = nullptr;
    for (const ListaCafe& l : ListasCafe)
        if (campo->name() == QLatin1String(l.campo)) lista = &l;
    if (!lista) return;
    TF_Pesquisa p(this);
    QString sql;
    if (lista->sql) {
        sql = QString::fromLatin1(lista->sql);
    } else {
        // The fiscal codes of the declaration's era.
        const QString ref = dm->t_DecCafe->field(QStringLiteral("AAMMREF")).asString();
        const int versao = ref <= QLatin1String("200212") ? 1 : ref <= QLatin1String("200312") ? 2 : 3;
        sql = QStringLiteral("SELECT CDCFOP, DSCFOP FROM CFOP WHERE VSCFOP = :versao");
        p.q_pesq->setParam(QStringLiteral("versao"), versao);
    }
    p.q_pesq->close();
    p.q_pesq->setSql(sql);
    p.q_pesq->open();
    p.CampoPesquisa = QString::fromLatin1(lista->pesquisa);
    const int tamanho = p.q_pesq->field(p.CampoPesquisa).def().size;
    if (tamanho > 0) p.ed_Pesq->setMaxLength(tamanho);
    if (const Dataset* origem = dm->*(lista->origem)) p.TitulosDe(*origem);
    if (executaModal(p) != QDialog::Accepted || p.q_pesq->isEmpty()) return;
    const QVariant valor = p.q_pesq->field(QString::fromLatin1(lista->copiado)).value();
    Dataset& m = *dm->t_MovCAFE;
    if (!m.isEditing()) m.edit();
    campo->setValue(valor);
}

void TF_Dia::dbg_CafeColEnter() {
    abreCertificados(QStringLiteral("[DIA-ERR028]"));
}

void TF_Dia::dbg_CafeDblClick() {
    abreCertificados(QStringLiteral("[DIA-ERR029]"));
}

// The certificates of the current line, in their own window; a line whose invoice
// keeps its certificates on another item opens nothing.
void TF_Dia::abreCertificados(const QString& codigo) {
    TDMDia* dm = DM();
    if (!dm || !dbg_Cafe || !dbg_Cafe->isVisible()) return;
    Field* campo = dbg_Cafe->selectedField();
    if (!campo || campo->name() != QLatin1String("calc_VLCertific")) return;
    comCodigo(codigo, [&] {
        Dataset& m = *dm->t_MovCAFE;
        if (!m.isActive() || m.isEmpty()) return;
        auto v = [&m](const char* nome) { return m.field(QString::fromLatin1(nome)).storedValue(); };
        QSqlDatabase db = m.database();
        const bool temProprios =
            valorUnico(
                db,
                QStringLiteral("SELECT 1 FROM CERTIFIC WHERE NRINSCEST = ? AND AAMMREF = ? AND NRSEQ = ?"),
                {v("NRINSCEST"), v("AAMMREF"), v("NRSEQ")})
                .isValid();
        if (!temProprios &&
            valorUnico(
                db,
                QStringLiteral("SELECT 1 FROM MOVCAFE M WHERE M.NRINSCEST = ? AND M.AAMMREF = ? "
                               "AND M.NRSEQ <> ? AND M.NRNOTA IS ? "
                               "AND COALESCE(M.NRINSCEST2, '') = COALESCE(?, '') AND M.STMOVIMENT IS ? "
                               "AND EXISTS (SELECT 1 FROM CERTIFIC C WHERE C.NRINSCEST = M.NRINSCEST "
                               "AND C.AAMMREF = M.AAMMREF AND C.NRSEQ = M.NRSEQ)"),
                {v("NRINSCEST"), v("AAMMREF"), v("NRSEQ"), v("NRNOTA"), v("NRINSCEST2"), v("STMOVIMENT")})
                .isValid())
            throw ErroRegra(
                QStringLiteral("Os certicados estão cadastrados para outro item desta Nota. Qualquer "
                               "modificação deverá ser efetuada no referido item."));
        {
            TF_Certific janela(*dm, this);
            janela.ExibeCertificados(m.field(QStringLiteral("NRINSCEST")).asString(),
                                     m.field(QStringLiteral("AAMMREF")).asString(),
                                     m.field(QStringLiteral("STMOVIMENT")).asString(),
                                     int(m.field(QStringLiteral("NRSEQ")).asInteger()));
        }
        if (!m.isEditing()) {
            m.refresh();
        } else {
            Field& tipo = m.field(QStringLiteral("TPCAFE"));
            tipo.setValue(tipo.value());
        }
    });
}

// The summary of the month's sacks per operation code, from the lines' values; the
// final stock follows it.
void TF_Dia::tabCafeResumoShow() {
    if (!Grade) return;
    static const char* const Cabecas[] = {"Resumo de Operações", "Entradas", "Tributadas", "Não Tribut."};
    for (int c = 0; c < 4; ++c)
        Grade->item(1, c)->setText(QString::fromUtf8(Cabecas[c]));
    for (int r = 0; r < 12; ++r)
        Grade->item(r + 2, 0)->setText(LegendaCodigoCafe(r + 1, true));
    AlargaColunasAoTexto(*Grade, Grade->font());
    TDMDia* dm = DM();
    if (!dm || !dm->t_DecCafe->isActive() || !dm->t_MovCAFE->isActive()) return;
    // The line being typed is stored first, so the summary counts it; a line its
    // checks refuse stays in edit with their message and the summary is not redone.
    dm->t_MovCAFE->checkBrowseMode();
    const TDMDia::ResumoCafe resumo = dm->CalculaResumoCafe();
    auto escreve = [this](int r, int c, double v) {
        Grade->item(r, c)->setText(v == 0 ? QString() : Formatos::geral(v));
    };
    for (int i = 0; i < 12; ++i) {
        escreve(i + 2, 1, resumo.entradas[size_t(i)]);
        escreve(i + 2, 2, resumo.tributadas[size_t(i)]);
        escreve(i + 2, 3, resumo.naoTributadas[size_t(i)]);
    }
    AlargaColunasAoTexto(*Grade, Grade->font());
    dm->GravaSaldoCafe(resumo);
}

void TF_Dia::DBEdit131Exit() {
    if (m_binderCafe && !m_binderCafe->commit()) return;
    CalculaSaldoCafe();
}

void TF_Dia::CalculaSaldoCafe() {
    if (TDMDia* dm = DM()) dm->AtualizaSaldoCafe();
}
