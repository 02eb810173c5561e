// TF_Dia: the accumulated-credit pages (the month's statement and the detail of the
// transferred, received and used items) and the stock page. Each is built when
// first shown; the data module holds their rules.
#include "LarguraColunas.h"
#include "UDia.h"
#include "UReferencia.h"

#include "AbreTrava.h"
#include "Ajuda.h"
#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "FieldBinder.h"
#include "Mensagens.h"
#include "PainelTitulo.h"
#include "RecordNavigator.h"
#include "UDMDia.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// Runs a handler when the watched control loses the focus (after the controls'
// own handling, when installed before them).
class AoSair : public QObject {
public:
    // The control passed as owner is also the Qt parent, so the filter is deleted with it. The
    // constructor does not install the filter; the caller does that with installEventFilter.
    AoSair(QObject* dono, std::function<void()> fn) : QObject(dono), m_fn(std::move(fn)) {}

protected:
    // Qt runs the filter installed last first, so a filter added to the same control after this
    // one handles the event ahead of it. The false result lets the focus event go on to the
    // control, which still needs it to finish its own leaving.
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() == QEvent::FocusOut) protegido(m_fn);
        return false;
    }

private:
    std::function<void()> m_fn;
};

// Gives the help its topic while a control has the focus.
class TopicoAjuda : public QObject {
public:
    TopicoAjuda(QObject* dono, int topico) : QObject(dono), m_topico(topico) {}

protected:
    // Only gaining the focus sets a topic. Losing it resets nothing, so the topic stays until
    // another call to defineTopico replaces it.
    bool eventFilter(QObject*, QEvent* evento) override {
        if (evento->type() == QEvent::FocusIn) Ajuda::defineTopico(m_topico);
        return false;
    }

private:
    int m_topico;
};

// One line of the statement: caption, field and edit; a calculated line is locked.
struct LinhaExtrato {
    // Captions carry accents and are read as UTF-8, while the field and edit names are plain ASCII
    // and read as Latin-1.
    const char* legenda;
    const char* campo;
    // Object name of the edit, kept apart from the field because one field can have two edits:
    // CalcTot1 is shown by DBE_CalcTot1 in group 1 and by DBE_CalcTot1_41 in group 4.
    const char* edit;
    bool calculada = false;
};

// The initializer_list only points at its elements and does not own them. The groups are therefore
// written in place, as in tabMovimentoMesShow, where the lines live as long as the array; a copy
// that outlived it would point at nothing.
struct GrupoExtrato {
    const char* titulo;
    const char* nome;
    std::initializer_list<LinhaExtrato> linhas;
};

} // namespace

// Only registers the handlers; no widget is made here. The pages have no content until their
// handler runs, so this must be called before one of them is first shown.
void TF_Dia::ligaCredito() {
    defineAoMostrar(pgMovimentoMes, [this] { tabMovimentoMesShow(); });
    defineAoMostrar(pgDetalhamento, [this] { tabDetalhamentoShow(); });
    defineAoMostrar(pgEstoque, [this] { tabEstoqueShow(); });
}

// ---------------------------------------------------------------------------
// The month's statement

void TF_Dia::tabMovimentoMesShow() {
    // A showing that comes while the window is being put together is ignored. Neither the layout
    // nor the tag is touched, so the next showing still does the whole job.
    if (MontandoJanela) return;
    comCodigo(QStringLiteral("[DIA-ERR038]"), [this] {
        TDMDia* dm = DM();
        if (!dm) return;
        Dataset& c = *dm->t_CredAcumulado;
        // The layout doubles as the mark that the page is built. The QVBoxLayout constructor
        // attaches itself to the page, so later showings skip the block and go straight to the
        // data.
        if (!tabMovimentoMes->layout()) {
            auto* v = new QVBoxLayout(tabMovimentoMes);
            v->addWidget(
                PainelTitulo(tabMovimentoMes, QStringLiteral("Créditos Acumulados - Movimento Mês")));
            // Order here is order on screen. Group 4 repeats the totals of groups 1 to 3 under
            // their own edit names and ends with CalcTot4, which its caption gives as 1.4 + 2.4 -
            // 3.5. A new line needs an edit name not yet used on the page, as edits are looked up
            // by name.
            const GrupoExtrato grupos[] = {
                {"1 - Crédito Acumulado Utilizável",
                 "gb_Utilizavel",
                 {{"Transportado mês anterior - 1.1", "VLTRANSANT", "DBE_VLTRANSANT"},
                  {"Recebido por transferência e Apropriado - 1.2", "VLRECTRANS", "DBEdit48"},
                  {"Recebido por devolução - 1.3", "CalcRecDevolucao", "DBE_CalcRecDevolucao", true},
                  {"Total Crédito Acumulado Utilizável Mês - 1.4", "CalcTot1", "DBE_CalcTot1", true}}},
                {"2 - Crédito Acumulado Gerado",
                 "gb_Gerado",
                 {{"Saídas para Exterior - 2.1", "VLSAIEXT", "DBE_VLSAIEXT"},
                  {"Prestações para o exterior - 2.2", "VLPRESTEXP", "DBE_VLPRESTEXP"},
                  {" - 2.3", "VLOUTCREDG", "DBE_VLOUTCREDG"},
                  {"Total Crédito Acumulado Gerado - 2.4", "CalcTot2", "DBE_CalcTot2", true}}},
                {"3 - Crédito Acumulado Utilizado",
                 "gb_Utilizado",
                 {{"Transferência - 3.1", "CalcTransf", "DBE_CalcTransf", true},
                  {"Reincorporação - 3.2", "VLREINCORP", "DBE_VLREINCORP"},
                  {"Devolução - 3.3", "CalcDevolucao", "DBE_CalcDevolucao", true},
                  {"Compensação - 3.4", "CalcCompensacao", "DBE_CalcCompensacao", true},
                  {"Total Crédito Acumulado Utilizado - 3.5", "CalcTot3", "DBE_CalcTot3", true}}},
                {"4 - Crédito Acumulado Utilizável Mês Seguinte",
                 "gb_MesSeguinte",
                 {{"Utilizável (1.4) - 4.1", "CalcTot1", "DBE_CalcTot1_41", true},
                  {"Gerado (2.4) - 4.2", "CalcTot2", "DBE_CalcTot2_42", true},
                  {"Utilizado (3.5) - 4.3", "CalcTot3", "DBE_CalcTot3_43", true},
                  {"Mês Seguinte (1.4 + 2.4 - 3.5) - 4.4", "CalcTot4", "DBE_CalcTot4", true}}},
            };
            for (const GrupoExtrato& g : grupos) {
                auto* caixa = new QGroupBox(QString::fromUtf8(g.titulo), tabMovimentoMes);
                caixa->setObjectName(QString::fromLatin1(g.nome));
                auto* grade = new QGridLayout(caixa);
                // Each group has its own grid, so the row count starts again at 0 for each.
                int linha = 0;
                for (const LinhaExtrato& l : g.linhas) {
                    auto* edit = new QLineEdit(caixa);
                    edit->setObjectName(QString::fromLatin1(l.edit));
                    const QString campo = QString::fromLatin1(l.campo);
                    // The caption of this line is just " - 2.3", because the text before it is
                    // typed by the user. The left cell therefore holds a small layout with the
                    // description edit and then the caption, instead of a single label.
                    if (campo == QLatin1String("VLOUTCREDG")) {
                        // Item 2.3 is described by the user before its caption.
                        auto* descricao = new QLineEdit(caixa);
                        descricao->setObjectName(QStringLiteral("DBE_DSOUTCREDG"));
                        // The description is a field of the same record as the value, so both are
                        // edited and stored together.
                        m_binder->bind(descricao, c, QStringLiteral("DSOUTCREDG"));
                        auto* h = new QHBoxLayout;
                        h->addWidget(descricao, 1);
                        h->addWidget(new QLabel(QString::fromUtf8(l.legenda), caixa));
                        grade->addLayout(h, linha, 0);
                    } else {
                        grade->addWidget(new QLabel(QString::fromUtf8(l.legenda), caixa), linha, 0);
                    }
                    // The filter goes in before bind, so that any filter the binder adds to the
                    // edit runs first. DBEdit48Exit reads the field, not only the text, and would
                    // otherwise see the value from before the typing.
                    if (campo == QLatin1String("VLRECTRANS"))
                        edit->installEventFilter(new AoSair(edit, [this] { DBEdit48Exit(); }));
                    m_binder->bind(edit, c, campo);
                    AlargaEditAoTexto(*edit, TextoValorMaisLargo());
                    // Locked lines are bound like the others, so they still show their field; only
                    // the typing is taken away.
                    if (l.calculada) trava(edit);
                    grade->addWidget(edit, linha, 1);
                    ++linha;
                }
                v->addWidget(caixa);
            }
            // The stretch takes the spare height, which keeps the groups at their natural size at
            // the top of the page.
            v->addStretch(1);
        }
        // The preparation runs only while the tag is 0. The tag is set after the call, so if
        // PreparaMovimentoMes throws, the next showing tries again.
        if (TagMovimentoMes == 0) {
            dm->PreparaMovimentoMes();
            TagMovimentoMes = 1;
        }
        // Every showing: the lines follow the items typed since.
        c.refresh();
    });
}

// Runs each time DBEdit48 loses the focus, through the AoSair filter. A value that stays in the
// field is asked about again at the next leaving, as long as the record is still being edited.
void TF_Dia::DBEdit48Exit() {
    comCodigo(QStringLiteral("[DIA-ERR049]"), [this] {
        TDMDia* dm = DM();
        // Found by the object name given in the table of tabMovimentoMesShow, so renaming it there
        // would silently stop the question. Before the page is built the result is null and
        // nothing happens.
        auto* edit = findChild<QLineEdit*>(QStringLiteral("DBEdit48"));
        if (!dm || !edit) return;
        Dataset& c = *dm->t_CredAcumulado;
        // A text the field refused is not asked about: the edit still holds it.
        if (edit->text().trimmed().isEmpty() || !c.isEditing() || c["VLRECTRANS"].isNull()) return;
        // Answering no sets the field to null, not to zero. The record is not posted here and
        // stays in edit state, so the cleared value is stored with the rest of it.
        if (!Mensagens::confirma(
                QStringLiteral("Este campo somente será preenchido se legislação específica autorizá-lo a "
                               "tratar crédito acumulado recebido como crédito acumulado. \rÉ o caso da sua "
                               "empresa?")))
            c["VLRECTRANS"].clear();
    });
}

// ---------------------------------------------------------------------------
// The items

namespace {
// Puts the CNPJ mask on the field only while its column is the selected one, and takes it off
// otherwise. In GradeCredTransf, entering NRCNPJDEST sets the mask and moving on to NRNOTA clears
// it. A grid that is null or has no dataset is left alone.
void mascaraCnpj(DataGrid* grade, const char* campo) {
    if (!grade || !grade->dataset()) return;
    // With no selected field the pointer is null, which counts as being in another column, so the
    // mask comes off.
    const Field* atual = grade->selectedField();
    const QString nome = QString::fromLatin1(campo);
    grade->dataset()->field(nome).setEditMask(atual && atual->name() == nome ? TDMDia::MascaraCNPJ()
                                                                             : QString());
}

// One column of an item grid. The third value goes to dropDownRows and the fourth to fill, so a
// long text column without a row count is written with "0, true".
struct ColunaItem {
    const char* campo;
    const char* titulo;
    int linhasLista = 0;
    bool textoLongo = false;
};
} // namespace

// Called for each change of column and once when the page is built. It asks the grid which column
// is selected, so it can be called at any time.
void TF_Dia::GradeCredTransfColEnter() {
    comCodigo(QStringLiteral("[DIA-ERR041]"), [this] { mascaraCnpj(GradeCredTransf, "NRCNPJDEST"); });
}

void TF_Dia::GradeCredRecebColEnter() {
    comCodigo(QStringLiteral("[DIA-ERR042]"), [this] { mascaraCnpj(GradeCredReceb, "NRCNPJORIG"); });
}

void TF_Dia::tabDetalhamentoShow() {
    if (MontandoJanela) return;
    comCodigo(QStringLiteral("[DIA-ERR039]"), [this] {
        TDMDia* dm = DM();
        if (!dm) return;
        // The building and the preparation are decided separately: a page already built still has
        // its data prepared again when the tag is back at 0.
        const bool construir = !tabDetalhamento->layout();
        // Preparation comes before the grids are made, so they are attached to sets that are
        // ready. The tag changes only after success, which leaves a failed preparation to be
        // repeated.
        if (TagDetalhamento == 0) {
            dm->PreparaDetalhamento();
            TagDetalhamento = 1;
        }
        if (!construir) return;
        auto* v = new QVBoxLayout(tabDetalhamento);
        v->addWidget(PainelTitulo(tabDetalhamento, QStringLiteral("Créditos Acumulados - Detalhamento")));
        const QColor cinza = tabDetalhamento->palette().color(QPalette::Button);
        // Builds one titled box with its navigator and grid on the same dataset, and returns the
        // grid for the caller to keep in a member. Qt parents own the widgets. The lambda captures
        // by reference because it is used only inside this call.
        auto monta = [&](const char* titulo, const char* nomeGrade, const char* nomeNavegador, Dataset* ds,
                         std::initializer_list<ColunaItem> colunas) {
            auto* caixa = new QGroupBox(QString::fromUtf8(titulo), tabDetalhamento);
            auto* l = new QVBoxLayout(caixa);
            auto* navegador = new RecordNavigator(caixa);
            navegador->setObjectName(QString::fromLatin1(nomeNavegador));
            // The table asks its own question before a deletion.
            navegador->setConfirmDelete(false);
            navegador->setDataset(ds);
            auto* grade = new DataGrid(caixa);
            grade->setObjectName(QString::fromLatin1(nomeGrade));
            DataGrid::Options opcoes;
            // The navigator and the grid can each start a deletion, so both have their question
            // turned off; leaving one on would ask the user twice.
            opcoes.confirmDelete = false;
            grade->setOptions(opcoes);
            std::vector<GridColumn> cols;
            for (const ColunaItem& c : colunas) {
                GridColumn col{QString::fromLatin1(c.campo)};
                col.title = QString::fromUtf8(c.titulo);
                col.dropDownRows = c.linhasLista;
                // The names and natures take what the numbers leave, so that every
                // number stays in view; a long one shows whole in its tooltip.
                col.fill = c.textoLongo;
                // The order number is not typed by the user: the column is read-only and takes the
                // button colour to show it.
                if (col.field == QLatin1String("NRORDEM")) {
                    col.color = cinza;
                    col.readOnly = true;
                }
                cols.push_back(col);
            }
            grade->setDataset(ds, cols);
            // Leaving the grid stores the row being typed; moving to another row
            // stores it already, and moving between the cells of the row does not.
            grade->onExit = [ds] {
                // Only an open set with a row being edited or inserted has something to store;
                // leaving the grid after just looking must not post. The lambda holds a copy of
                // the dataset pointer, since it runs long after monta has returned.
                if (ds->isActive() && ds->isEditing()) ds->post();
            };
            l->addWidget(navegador);
            l->addWidget(grade);
            // Equal stretch makes the three boxes share the height of the page evenly.
            v->addWidget(caixa, 1);
            return grade;
        };
        GradeCredTransf =
            monta("Crédito Acumulado Transferido", "GradeCredTransf", "NavCredTransf", dm->t_CredTransferido,
                  {{"NRORDEM", "Ordem"},
                   {"DSRZSOCDES", "Razão Social Destinatário", 0, true},
                   {"NRCNPJDEST", "CNPJ Destinatário"},
                   {"NRNOTA", "Nr NotaF"},
                   {"DTNOTA", "Data NotaF"},
                   {"Natureza", "Natureza", 0, true},
                   {"VLTRANSF", "Vlr Crédito"},
                   {"NRPROCESSO", "Nr Processo"}});
        GradeCredReceb =
            monta("Crédito Acumulado Recebido", "GradeCredReceb", "NavCredReceb", dm->t_CredRecebido,
                  {{"NRORDEM", "Ordem"},
                   {"DSRZSOCORG", "Razão Social Remetente", 0, true},
                   {"NRCNPJORIG", "CNPJ Remetente"},
                   {"NRNOTA", "Nr NotaF"},
                   {"DTNOTA", "Data NotaF"},
                   {"Natureza", "Natureza", 0, true},
                   {"VLRECEBIDO", "Vlr Crédito"},
                   {"NRPROCESSO", "Nr Processo"}});
        // This table has no CNPJ column, so unlike the other two it gets no column handler.
        GradeCredUtiliz =
            monta("Crédito Acumulado Utilizado", "GradeCredUtiliz", "NavCredUtiliz", dm->t_CredUtilizado,
                  {{"NRORDEM", "Ordem"},
                   {"Natureza", "Natureza", 4, true},
                   {"DSCMPOUT", "Outras Situações", 0, true},
                   {"VLUTILIZ", "Vlr Crédito"},
                   {"NRPROCESSO", "Nr Processo"}});
        // Connected only now because the handlers read the grid members, which are set by the
        // assignments above. The column number is ignored, as mascaraCnpj looks the field up
        // itself.
        GradeCredTransf->onColumnChanged = [this](int) { GradeCredTransfColEnter(); };
        GradeCredReceb->onColumnChanged = [this](int) { GradeCredRecebColEnter(); };
        // No column change has been reported yet for the column selected at the start, so both
        // masks are brought into line once by hand.
        GradeCredTransfColEnter();
        GradeCredRecebColEnter();
    });
}

// ---------------------------------------------------------------------------
// Stock

void TF_Dia::tabEstoqueShow() {
    if (MontandoJanela) return;
    comCodigo(QStringLiteral("[DIA-ERR021]"), [this] {
        TDMDia* dm = DM();
        if (!dm) return;
        // The order of the rows matters. An even row is captioned Inicial and an odd one Final,
        // and the first two rows get the year before the reference while the last two get the
        // reference year. It stands outside the building block because the caption loop needs the
        // label names too.
        const struct {
            const char* rotulo;
            const char* edit;
            const char* campo;
            int topico;
        } linhas[] = {{"lb_EstoqueInicial", "dbed_EstoqueInicial", "VLESTINI", 80},
                      {"lb_EstoqueFinal", "dbed_EstoqueFinal", "VLESTFIM", 81},
                      {"lb_EstoqueInicialAtu", "dbed_EstoqueInicialAtu", "VLESTINIATU", 82},
                      {"lb_EstoqueFinalAtu", "dbed_EstoqueFinalAtu", "VLESTFIMATU", 83}};
        if (!tabEstoque->layout()) {
            auto* v = new QVBoxLayout(tabEstoque);
            v->addWidget(PainelTitulo(tabEstoque, QStringLiteral("Estoque")));
            auto* grade = new QGridLayout;
            int linha = 0;
            for (const auto& l : linhas) {
                // XXXX holds the place of the year, which is filled in after the building.
                auto* rotulo =
                    new QLabel(QStringLiteral("Valor Estoque %1 em XXXX:")
                                   .arg(linha % 2 == 0 ? QStringLiteral("Inicial") : QStringLiteral("Final")),
                               tabEstoque);
                rotulo->setObjectName(QString::fromLatin1(l.rotulo));
                auto* edit = new QLineEdit(tabEstoque);
                edit->setObjectName(QString::fromLatin1(l.edit));
                // Each edit has its own help topic, 80 to 83, set when the edit gains the focus;
                // the edit owns the filter.
                edit->installEventFilter(new TopicoAjuda(edit, l.topico));
                m_binder->bind(edit, *dm->t_Estoque, QString::fromLatin1(l.campo));
                AlargaEditAoTexto(*edit, TextoValorMaisLargo());
                grade->addWidget(rotulo, linha, 0);
                grade->addWidget(edit, linha, 1);
                ++linha;
            }
            v->addLayout(grade);
            v->addStretch(1);
        }
        // The years go into the captions once and stay for the window's life.
        const int ano = AnoReferencia(Referencia).toInt();
        // For a reference in 2010, rows 0 and 1 become "Inicial em 2009" and "Final em 2009", and
        // rows 2 and 3 the same for 2010. The bound of 4 is the number of rows in the table and
        // must change with it.
        for (int i = 0; i < 4; ++i) {
            // The labels exist by now, because either this showing or an earlier one went through
            // the building block.
            auto* rotulo = tabEstoque->findChild<QLabel*>(QString::fromLatin1(linhas[i].rotulo));
            QString texto = rotulo->text();
            const qsizetype onde = texto.indexOf(QLatin1String("XXXX"));
            // From the second showing on the mark is gone, indexOf gives -1 and the caption is
            // left as it is.
            if (onde < 0) continue;
            texto.replace(onde, 4, QString::number(i < 2 ? ano - 1 : ano));
            rotulo->setText(texto);
        }
        // Unlike the statement and the detail, this page has no tag: its data is prepared on each
        // showing.
        dm->PreparaEstoque();
    });
}
