// The four pages of details per municipality: energy, transport, communication and
// value added. Each lists every municipality of the home state; a value typed into a
// cell is written at once by the data module, and the footer compares the detail
// with the summary of operations.
#include "LarguraColunas.h"
#include "UDia.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Formatos.h"
#include "UDMDia.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// One mask for all the footer values, with grouped thousands and two decimals, so the rows can be
// compared at a glance.
const QString Formato = QStringLiteral("#,##0.00");

QString valor(double v) {
    return Formatos::mascara(v, Formato);
}

// Makes a footer box that only shows a result. It is read-only and takes no focus, so the Tab key
// passes it by. The parent widget owns it, and the caller places it in the layout and keeps the
// pointer.
QLineEdit* rodape(QWidget* pai, const char* nome) {
    auto* ed = new QLineEdit(pai);
    ed->setObjectName(QString::fromLatin1(nome));
    ed->setReadOnly(true);
    ed->setFocusPolicy(Qt::NoFocus);
    ed->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ed->setBackgroundRole(QPalette::Button);
    QPalette p = ed->palette();
    // A QLineEdit paints its inside with the Base colour, so the button colour is copied into Base
    // to make the box look like part of the page.
    p.setColor(QPalette::Base, p.color(QPalette::Button));
    ed->setPalette(p);
    ed->setMinimumWidth(120);
    AlargaEditAoTexto(*ed, TextoValorMaisLargo());
    return ed;
}

QLabel* rotulo(QWidget* pai, const QString& texto) {
    auto* l = new QLabel(texto, pai);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return l;
}

} // namespace

// Links each page to its handler without building anything; the grid and the footer are made at
// the first showing or at the first update of the totals.
void TF_Dia::ligaDetalhes() {
    defineAoMostrar(pgEnergiaEletrica, [this] { tabEnergiaEletricaShow(); });
    defineAoMostrar(pgTransportes, [this] { tabTransportesShow(); });
    defineAoMostrar(pgComunicacao, [this] { tabComunicacaoShow(); });
    defineAoMostrar(pgValorAdicionadoMunicipio, [this] { tabValorAdicionadoMunicipioShow(); });
}

// Builds the grid and footer of one page, once. It can be called freely: when the page's grid
// member is already set it returns at once. Both preencheGrade and the AtualizaTotais methods rely
// on this to have their widgets.
void TF_Dia::constroiPaginaDetalhe(int indice) {
    TDMDia* dm = DM();
    if (!dm) return;
    QWidget* p = pagina(indice);
    const char* nomeGrade = nullptr;
    Dataset* cds = nullptr;
    // Picks the set and the grid name for the page and leaves if the grid exists. An index of
    // another page throws here, before a widget is made, so the second switch below can treat its
    // default as the value-added page.
    switch (indice) {
    case pgEnergiaEletrica:
        if (Grade3) return;
        nomeGrade = "Grade3";
        cds = dm->cds_EnergiaEletrica;
        break;
    case pgTransportes:
        if (Grade4) return;
        nomeGrade = "Grade4";
        cds = dm->cds_Transportes;
        break;
    case pgComunicacao:
        if (GradeComunic) return;
        nomeGrade = "GradeComunic";
        cds = dm->cds_Comunic;
        break;
    case pgValorAdicionadoMunicipio:
        if (Grade7) return;
        nomeGrade = "Grade7";
        cds = dm->cds_VlAdicionado;
        break;
    default:
        throw ErroInterno(
            QStringLiteral("TF_Dia::constroiPaginaDetalhe: a página %1 não é de detalhamento.").arg(indice));
    }

    auto* grade = new DataGrid(p);
    grade->setObjectName(QString::fromLatin1(nomeGrade));
    DataGrid::Options opcoes;
    opcoes.editing = true;
    opcoes.insert = true;  // refused by the set itself: no row can be added
    opcoes.remove = false; // a municipality keeps its row; clearing its cells deletes what is stored
    opcoes.confirmDelete = true;
    opcoes.tabs = true;
    grade->setOptions(opcoes);
    std::vector<GridColumn> colunas;
    // The municipality's name is column 0 and cannot be edited; the values start at column 1,
    // which is where preencheGrade puts the cursor.
    GridColumn nome(QStringLiteral("NMMUNICIP"));
    nome.width = 320;
    nome.readOnly = true;
    nome.color = palette().color(QPalette::Button);
    colunas.push_back(nome);
    // Help topics: energy generation 44 and distribution 45, communication services
    // 57; the transport and value-added grids keep one topic of their own.
    for (const QString& campo : dm->CamposDetalhe(*cds)) {
        // The value columns come from the data module's list for this set, so their number and
        // order are decided there and not in this method.
        GridColumn c(campo);
        c.width = 105;
        // In the energy grid VLGERACAO is the only column tested for; whatever other column the
        // set has gets topic 45.
        if (indice == pgEnergiaEletrica) c.helpTopic = campo == QLatin1String("VLGERACAO") ? 44 : 45;
        if (indice == pgComunicacao) c.helpTopic = campo == QLatin1String("VLMERCADORIAS") ? 56 : 57;
        colunas.push_back(c);
    }
    grade->setDataset(cds, colunas);
    // Here the topic belongs to the grid as a whole, and the columns of these two pages set none.
    if (indice == pgTransportes) grade->setHelpTopic(52);
    if (indice == pgValorAdicionadoMunicipio) grade->setHelpTopic(64);

    auto* rod = new QWidget(p);
    auto* g = new QGridLayout(rod);
    g->setContentsMargins(0, 0, 0, 0);
    // The caption column takes all the spare width, which pushes the numbers to the right edge.
    g->setColumnStretch(0, 1);
    // Adds one footer row: the caption in column 0 and the edits from column 1 on. In the energy
    // page the first row fills columns 1 and 2 with generation and distribution, while the single
    // edits of the next two rows stand in column 1.
    auto linha = [&](int r, const QString& texto, std::initializer_list<QLineEdit*> edits) {
        g->addWidget(rotulo(rod, texto), r, 0);
        int c = 1;
        for (QLineEdit* ed : edits)
            g->addWidget(ed, r, c++);
    };
    const QString detalhado = QStringLiteral("Total Detalhado");
    const QString informado = QStringLiteral("Valor Adicionado");
    const QString diferenca = QStringLiteral("Diferença");
    // The grid member is set together with the footer members of the same page. Later calls take a
    // set grid as proof that the footer boxes exist too, so a new page must fill both in its case.
    switch (indice) {
    case pgEnergiaEletrica:
        Grade3 = grade;
        ed_TotalGeracao = rodape(rod, "ed_TotalGeracao");
        ed_TotalDistrib = rodape(rod, "ed_TotalDistrib");
        ed_TotalInfEnergia = rodape(rod, "ed_TotalInfEnergia");
        ed_EnergiaDif = rodape(rod, "ed_EnergiaDif");
        linha(0, detalhado, {ed_TotalGeracao, ed_TotalDistrib});
        linha(1, informado, {ed_TotalInfEnergia});
        linha(2, diferenca, {ed_EnergiaDif});
        break;
    case pgTransportes:
        Grade4 = grade;
        ed_TotalServicosTransp = rodape(rod, "ed_TotalServicosTransp");
        ed_TotalInforTransp = rodape(rod, "ed_TotalInforTransp");
        ed_TranspDiferenca = rodape(rod, "ed_TranspDiferenca");
        linha(0, detalhado, {ed_TotalServicosTransp});
        linha(1, informado, {ed_TotalInforTransp});
        linha(2, diferenca, {ed_TranspDiferenca});
        break;
    case pgComunicacao:
        GradeComunic = grade;
        ed_TotalServComunic = rodape(rod, "ed_TotalServComunic");
        ed_InforServComunic = rodape(rod, "ed_InforServComunic");
        ed_DifServComunic = rodape(rod, "ed_DifServComunic");
        linha(0, detalhado, {ed_TotalServComunic});
        linha(1, informado, {ed_InforServComunic});
        linha(2, diferenca, {ed_DifServComunic});
        break;
    default:
        Grade7 = grade;
        ed_TotalMercVlAdicio = rodape(rod, "ed_TotalMercVlAdicio");
        ed_InforMercVlAdicio = rodape(rod, "ed_InforMercVlAdicio");
        ed_DifMercVlAdicio = rodape(rod, "ed_DifMercVlAdicio");
        linha(0, detalhado, {ed_TotalMercVlAdicio});
        linha(1, informado, {ed_InforMercVlAdicio});
        linha(2, diferenca, {ed_DifMercVlAdicio});
        break;
    }

    // The grid takes the height that is left, and the footer keeps its own below it.
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(4, 4, 4, 4);
    l->addWidget(grade, 1);
    l->addWidget(rod);
}

namespace {

// Fills a page: its set from the stored rows, the grid on the first municipality's
// first value, then its footer.
void preencheGrade(TF_Dia& janela, int indice, Dataset* cds, DataGrid* TF_Dia::*grade,
                   void (TF_Dia::*totais)()) {
    // The steps depend on their order: the page is built, the set is filled, the cursor is placed,
    // and the totals come last because they write into the footer made by the first step.
    TDMDia* dm = janela.DM();
    // The callers pass a null set when there is no data module. This return comes before the set
    // is dereferenced.
    if (janela.MontandoJanela || !dm) return;
    janela.constroiPaginaDetalhe(indice);
    // The set is filled again at each showing for the window's current registration and reference,
    // although the widgets are built only once.
    dm->PreencheDetalhe(*cds, janela.Inscricao, janela.Referencia);
    // The caller passes which member to use, not its value: at the first showing the member is
    // still null when the call is made, and constroiPaginaDetalhe sets it just above.
    DataGrid* g = janela.*grade;
    g->scrollToTop();
    g->selectColumn(1);
    (janela.*totais)();
}

} // namespace

void TF_Dia::tabEnergiaEletricaShow() {
    comCodigo(QStringLiteral("[DIA-ERR003]"), [this] {
        preencheGrade(*this, pgEnergiaEletrica, DM() ? DM()->cds_EnergiaEletrica : nullptr, &TF_Dia::Grade3,
                      &TF_Dia::AtualizaTotaisEnergia);
    });
}

void TF_Dia::tabTransportesShow() {
    comCodigo(QStringLiteral("[DIA-ERR008]"), [this] {
        preencheGrade(*this, pgTransportes, DM() ? DM()->cds_Transportes : nullptr, &TF_Dia::Grade4,
                      &TF_Dia::AtualizaTotaisTransportes);
    });
}

void TF_Dia::tabComunicacaoShow() {
    // Filling the communication page passes a failure on as it came.
    preencheGrade(*this, pgComunicacao, DM() ? DM()->cds_Comunic : nullptr, &TF_Dia::GradeComunic,
                  &TF_Dia::AtualizaTotaisComunicacao);
}

void TF_Dia::tabValorAdicionadoMunicipioShow() {
    comCodigo(QStringLiteral("[DIA-ERR016]"), [this] {
        preencheGrade(*this, pgValorAdicionadoMunicipio, DM() ? DM()->cds_VlAdicionado : nullptr,
                      &TF_Dia::Grade7, &TF_Dia::AtualizaTotaisVlAdicionado);
    });
}

namespace {

// Runs a total query of the data module on the document and reads its columns, each
// total to the cent.
std::vector<double> somas(Dataset& q, const QString& inscricao, const QString& referencia,
                          std::initializer_list<const char*> colunas) {
    // The query is closed first so that opening it runs it again with the new parameters, and not
    // with the rows of an earlier document.
    q.close();
    q.setParam(QStringLiteral("rtv_NRINSCEST"), inscricao);
    q.setParam(QStringLiteral("rtv_DTREF"), referencia);
    q.open();
    // The results follow the order of the column names, one for each. A query without rows gives
    // 0.0 for each name, so two names still give {0, 0} and the callers can index the result
    // without checking its size.
    std::vector<double> r;
    for (const char* c : colunas)
        r.push_back(q.isEmpty() ? 0.0 : Formatos::arredondaCentavos(q[c].asFloat()));
    q.close();
    return r;
}

// The edits must exist already, which is why the callers build the page first.
void limpa(std::initializer_list<QLineEdit*> edits) {
    for (QLineEdit* ed : edits)
        ed->clear();
}

} // namespace

// Sums generation and distribution over the municipalities and compares them with the informed
// value. It rereads the totals from the query, not from the grid, so it shows what is stored.
void TF_Dia::AtualizaTotaisEnergia() {
    comCodigo(QStringLiteral("[DIA-ERR004]"), [this] {
        TDMDia* dm = DM();
        if (!dm) return;
        // The totals can be asked for before the page has been shown; without this call the footer
        // pointers would still be null.
        constroiPaginaDetalhe(pgEnergiaEletrica);
        // The old numbers go first, so that a failure further down leaves empty boxes and not the
        // totals of an earlier state.
        limpa({ed_TotalGeracao, ed_TotalDistrib, ed_TotalInfEnergia, ed_EnergiaDif});
        const std::vector<double> t =
            somas(*dm->q_TotEnergiaEletrica, Inscricao, Referencia, {"TOTAL_GERACAO", "TOTAL_DISTRIB"});
        ed_TotalGeracao->setText(valor(t[0]));
        ed_TotalDistrib->setText(valor(t[1]));
        const double informado = dm->CalculaDiferencaEnergia();
        ed_TotalInfEnergia->setText(valor(informado));
        // Informed less detailed: with 100 of generation, 50 of distribution and 180 informed, the
        // difference is 30. It turns negative when the detail exceeds what was informed.
        ed_EnergiaDif->setText(valor(informado - (t[0] + t[1])));
    });
}

void TF_Dia::AtualizaTotaisTransportes() {
    comCodigo(QStringLiteral("[DIA-ERR007]"), [this] {
        TDMDia* dm = DM();
        if (!dm) return;
        constroiPaginaDetalhe(pgTransportes);
        limpa({ed_TotalServicosTransp, ed_TotalInforTransp, ed_TranspDiferenca});
        // The number is copied out of the returned vector before that temporary is destroyed at
        // the end of the statement.
        const double t = somas(*dm->q_TotTransporte, Inscricao, Referencia, {"TOTAL"})[0];
        ed_TotalServicosTransp->setText(valor(t));
        // The lines of 2004 on, whatever the reference: older documents have none.
        const double l = T_Dia3->isActive()
                             ? SomaLinhas(*T_Dia3, {QStringLiteral("5350"), QStringLiteral("6350"),
                                                    QStringLiteral("7350")})
                             : 0.0;
        ed_TotalInforTransp->setText(valor(l));
        // With T_Dia3 closed the informed value is 0, so the difference is the detailed total with
        // its sign changed.
        ed_TranspDiferenca->setText(valor(l - t));
    });
}

void TF_Dia::AtualizaTotaisComunicacao() {
    comCodigo(QStringLiteral("[DIA-ERR012]"), [this] {
        TDMDia* dm = DM();
        if (!dm) return;
        constroiPaginaDetalhe(pgComunicacao);
        limpa({ed_TotalServComunic, ed_InforServComunic, ed_DifServComunic});
        // One column is asked for, so the result has exactly one element, 0.0 when the query finds
        // no row.
        const double t = somas(*dm->q_TotComunic, Inscricao, Referencia, {"TOTAL"})[0];
        ed_TotalServComunic->setText(valor(t));
        const double l = T_Dia3->isActive()
                             ? SomaLinhas(*T_Dia3, {QStringLiteral("5300"), QStringLiteral("6300"),
                                                    QStringLiteral("7300")})
                             : 0.0;
        ed_InforServComunic->setText(valor(l));
        ed_DifServComunic->setText(valor(l - t));
    });
}

void TF_Dia::AtualizaTotaisVlAdicionado() {
    comCodigo(QStringLiteral("[DIA-ERR013]"), [this] {
        TDMDia* dm = DM();
        if (!dm) return;
        constroiPaginaDetalhe(pgValorAdicionadoMunicipio);
        limpa({ed_TotalMercVlAdicio, ed_InforMercVlAdicio, ed_DifMercVlAdicio});
        const double m = somas(*dm->q_TotVlAdicionado, Inscricao, Referencia, {"TOTAL_MERCADORIAS"})[0];
        ed_TotalMercVlAdicio->setText(valor(m));
        // The "E" lines are read from T_Dia2 and the "S" lines from T_Dia3. Each set counts as 0
        // when it is closed, so one of them can be missing and the other still enters the result.
        const double e =
            T_Dia2->isActive() ? SomaValorAdicionadoLinhas(*T_Dia2, QStringLiteral("E"), Referencia) : 0.0;
        const double s =
            T_Dia3->isActive() ? SomaValorAdicionadoLinhas(*T_Dia3, QStringLiteral("S"), Referencia) : 0.0;
        // The informed value added is "S" less "E": 900 less 600 shows 300, and it is negative
        // when "E" is the larger.
        ed_InforMercVlAdicio->setText(valor(s - e));
        // Continuing with those numbers, 250 detailed over the municipalities leaves a difference
        // of 50; zero means that the detail matches the summary.
        ed_DifMercVlAdicio->setText(valor(s - e - m));
    });
}
