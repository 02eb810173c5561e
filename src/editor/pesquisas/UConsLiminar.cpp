/*
 * Searches the court injunctions of one taxpayer and lets the user choose one. AbrePesquisaLiminar
 * keeps the taxpayer, loads the fuels valid in the reference period and runs the window modally.
 * cb_LocalizarClick turns the filters into parameters and opens q_Master, which feeds the grid. A
 * change in any filter closes that result, so cb_OkClick can accept only rows that match the
 * filters on screen. After acceptance q_Master is still open on its current row.
 */
#include "UConsLiminar.h"

#include "DataGrid.h"
#include "Dataset.h"
#include "Erros.h"
#include "Field.h"
#include "JanelaPesquisa.h"
#include "MaskedEdit.h"
#include "Mensagens.h"
#include "Modal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
// The slashes must be part of the text read back, because dataDigitada parses with them.
const QString MascaraData = QStringLiteral("99/99/9999;1;_");

// Keeps a copy of the action in the slot and runs it through protegido, since cb_LocalizarClick
// reports bad dates by throwing and Qt slots must not let exceptions out.
template <class F> auto protege(F f) {
    return [f] { protegido(f); };
}

// A date typed "dd/mm/aaaa"; an invalid QDate when it is no date.
QDate dataDigitada(const QString& texto) {
    // The parse is strict, so 31/02/2003 comes back invalid instead of rolling into March. A blank
    // field also would, which is why the caller tests vazio() first.
    return QDate::fromString(texto.trimmed(), QStringLiteral("dd/MM/yyyy"));
}
} // namespace

Tf_ConsLiminar::Tf_ConsLiminar(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("f_ConsLiminar"));
    setWindowTitle(QStringLiteral("Liminar"));
    setModal(true);

    rg_Master = new QGroupBox(QString::fromUtf8("Âmbito"), this);
    rg_Master->setObjectName(QStringLiteral("rg_Master"));
    rb_Estadual = new QRadioButton(QStringLiteral("Estadual"), rg_Master);
    rb_Estadual->setObjectName(QStringLiteral("rb_Estadual"));
    rb_Federal = new QRadioButton(QStringLiteral("Federal"), rg_Master);
    rb_Federal->setObjectName(QStringLiteral("rb_Federal"));
    // The two buttons share a parent and so exclude each other; watching the toggling of this one
    // alone catches a change in either direction. It is checked before that connection is made.
    rb_Estadual->setChecked(true);
    auto* la = new QHBoxLayout(rg_Master);
    la->addWidget(rb_Estadual);
    la->addWidget(rb_Federal);

    auto* filtros = new QGroupBox(QStringLiteral("Filtros Adicionais"), this);
    filtros->setObjectName(QStringLiteral("gb_Filtros"));
    ed_numero = new QLineEdit(filtros);
    ed_numero->setObjectName(QStringLiteral("ed_numero"));
    ed_numero->setMaxLength(12);
    ed_dtConcessIni = new MaskedEdit(MascaraData, filtros);
    ed_dtConcessIni->setObjectName(QStringLiteral("ed_dtConcessIni"));
    ed_dtConcessFim = new MaskedEdit(MascaraData, filtros);
    ed_dtConcessFim->setObjectName(QStringLiteral("ed_dtConcessFim"));
    cb_tpCombust = new QComboBox(filtros);
    cb_tpCombust->setObjectName(QStringLiteral("cb_tpCombust"));
    cb_Localizar = new QPushButton(QStringLiteral("&Localizar"), filtros);
    cb_Localizar->setObjectName(QStringLiteral("cb_Localizar"));
    auto* lf = new QGridLayout(filtros);
    lf->addWidget(new QLabel(QString::fromUtf8("Número:"), filtros), 0, 0);
    lf->addWidget(ed_numero, 0, 1, 1, 3);
    lf->addWidget(new QLabel(QString::fromUtf8("Período Concesssão:"), filtros), 1, 0);
    lf->addWidget(ed_dtConcessIni, 1, 1);
    lf->addWidget(new QLabel(QStringLiteral("a"), filtros), 1, 2);
    lf->addWidget(ed_dtConcessFim, 1, 3);
    lf->addWidget(new QLabel(QString::fromUtf8("Tipo Combustível:"), filtros), 2, 0);
    lf->addWidget(cb_tpCombust, 2, 1, 1, 3);
    lf->addWidget(cb_Localizar, 2, 4);
    connect(cb_Localizar, &QPushButton::clicked, this, protege([this] { cb_LocalizarClick(); }));

    // Any change of a filter makes the result stale.
    connect(rb_Estadual, &QRadioButton::toggled, this, [this] { fechaResultado(); });
    connect(ed_numero, &QLineEdit::textChanged, this, [this] { fechaResultado(); });
    connect(ed_dtConcessIni, &QLineEdit::textChanged, this, [this] { fechaResultado(); });
    connect(ed_dtConcessFim, &QLineEdit::textChanged, this, [this] { fechaResultado(); });
    connect(cb_tpCombust, &QComboBox::currentIndexChanged, this, [this] { fechaResultado(); });

    q_Combust = new Dataset(this);
    q_Combust->setObjectName(QStringLiteral("q_Combust"));
    // Keeps the fuels whose validity overlaps the period: begun by its last day and not ended
    // before its first, a null end meaning still valid. One valid until 15 June is listed for June
    // but not for July.
    q_Combust->setSql(QStringLiteral("SELECT CDCOMBUST, DTINICOMB, DSCOMBUST FROM TPCOMBUST "
                                     "WHERE DTINICOMB <= :rtv_dtRefFinal "
                                     "AND (DTFIMCOMB >= :rtv_dtRefInicial OR DTFIMCOMB IS NULL) "
                                     "ORDER BY DSCOMBUST"));
    q_Combust->addField(FieldDef(QStringLiteral("CDCOMBUST"), ColumnType::Text, 2));
    q_Combust->addField(FieldDef(QStringLiteral("DTINICOMB"), ColumnType::Date));
    q_Combust->addField(FieldDef(QStringLiteral("DSCOMBUST"), ColumnType::Text, 40));

    // The taxpayer's injunctions, once each, that cover at least one fuel (the one
    // asked for, when given).
    q_Master = new Dataset(this);
    q_Master->setObjectName(QStringLiteral("q_Master"));
    // The number matches anywhere in NRLIMINAR, so "45" finds "12345". EXISTS, unlike a join, does
    // not repeat an injunction that covers several fuels. A row with a null DTCONCESS fails both
    // date comparisons and is not found.
    q_Master->setSql(QStringLiteral(
        "SELECT l.NRINSCEST, l.TPAMBITO, l.NRLIMINAR, l.DTCONCESS, l.DTCASSACAO, l.DSOBSERV FROM LIMMRESC l "
        "WHERE l.NRINSCEST = :rtv_NRINSCEST "
        "AND (:rtv_TPAMBITO IS NULL OR :rtv_TPAMBITO = '' OR l.TPAMBITO = :rtv_TPAMBITO) "
        "AND instr(l.NRLIMINAR, :rtv_NRLIMINAR) > 0 "
        "AND l.DTCONCESS >= :rtv_DTCONCESSINI AND l.DTCONCESS <= :rtv_DTCONCESSFIM "
        "AND EXISTS (SELECT 1 FROM TPCOMBLIM t WHERE t.NRINSCEST = l.NRINSCEST AND t.TPAMBITO = l.TPAMBITO "
        "AND t.NRLIMINAR = l.NRLIMINAR AND (:rtv_CDCOMBUST IS NULL OR t.CDCOMBUST = :rtv_CDCOMBUST)) "
        "ORDER BY l.TPAMBITO, l.NRLIMINAR"));
    q_Master->addField(FieldDef(QStringLiteral("NRINSCEST"), ColumnType::Text, 12)).setVisible(false);
    q_Master->addField(FieldDef(QStringLiteral("TPAMBITO"), ColumnType::Text, 1)).setVisible(false);
    q_Master->addField(FieldDef(QStringLiteral("NRLIMINAR"), ColumnType::Text, 12))
        .setLabel(QString::fromUtf8("Número"));
    for (const char* nome : {"DTCONCESS", "DTCASSACAO"})
        q_Master->addField(FieldDef(QString::fromLatin1(nome), ColumnType::Date))
            .setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    q_Master->addField(FieldDef(QStringLiteral("DSOBSERV"), ColumnType::Text, 200));

    dbg_Master = new DataGrid(this);
    dbg_Master->setObjectName(QStringLiteral("dbg_Master"));
    // A double click takes the same path as OK, including its check for a result.
    janela_pesquisa::preparaGrade(*dbg_Master, [this] { cb_OkClick(); });
    dbg_Master->setDataset(q_Master,
                           {GridColumn(QStringLiteral("NRLIMINAR"), QString::fromUtf8("Número"), 130),
                            GridColumn(QStringLiteral("DTCONCESS"), QString::fromUtf8("Dt Concessão"), 80),
                            GridColumn(QStringLiteral("DTCASSACAO"), QString::fromUtf8("Dt Cassação"), 80),
                            GridColumn(QStringLiteral("DSOBSERV"), QString::fromUtf8("Observação"), 170)});

    auto* botoes = janela_pesquisa::botoesOkCancelar(*this, cb_Ok, cb_Cancelar, [this] { cb_OkClick(); });
    auto* l = new QVBoxLayout(this);
    l->addWidget(rg_Master);
    l->addWidget(filtros);
    l->addWidget(dbg_Master, 1);
    l->addLayout(botoes);
    setFixedSize(520, 400);
    janela_pesquisa::atalhoLocalizar(*this, [this] { cb_LocalizarClick(); });
}

Tf_ConsLiminar::~Tf_ConsLiminar() = default;

void Tf_ConsLiminar::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    ed_numero->setFocus();
}

void Tf_ConsLiminar::fechaResultado() {
    // The filter signals are connected before the constructor creates q_Master, hence the test.
    if (q_Master) q_Master->close();
}

// Prepares the window for one taxpayer and period and returns the result of the modal run.
// CdCombust, when given, preselects a fuel; the search itself waits for the user.
int Tf_ConsLiminar::AbrePesquisaLiminar(const QString& NrInscEst, const QString& CdCombust,
                                        const QDate& DtIniComb, const QDate& InicioReferencia,
                                        const QDate& FimReferencia) {
    m_NrInscEst = NrInscEst;
    // Closed first so that the reopening reads with the new period.
    q_Combust->close();
    q_Combust->setParam(QStringLiteral("rtv_dtRefInicial"), InicioReferencia.toString(Qt::ISODate));
    q_Combust->setParam(QStringLiteral("rtv_dtRefFinal"), FimReferencia.toString(Qt::ISODate));
    q_Combust->open();
    cb_tpCombust->clear();
    // The blank first item stands for no fuel filter and stays selected when CdCombust is empty or
    // not in the list.
    cb_tpCombust->addItem(QString());
    int escolhido = 0;
    for (q_Combust->first(); !q_Combust->eof(); q_Combust->next()) {
        cb_tpCombust->addItem(q_Combust->field(QStringLiteral("DSCOMBUST")).asString());
        // The item just added is the last one, so its index is count() - 1: the second fuel makes
        // three items with the blank and gets index 2. Without a break, the last row with that
        // code wins when a code appears more than once.
        if (!CdCombust.isEmpty() && q_Combust->field(QStringLiteral("CDCOMBUST")).asString() == CdCombust)
            escolhido = cb_tpCombust->count() - 1;
    }
    cb_tpCombust->setCurrentIndex(escolhido);
    // The loop left q_Combust past its last row; this looks for the fuel and start date passed in.
    q_Combust->locate(QStringLiteral("CDCOMBUST;DTINICOMB"), {CdCombust, DtIniComb}, {false, true});
    // Rows found in an earlier opening must not be accepted for another taxpayer.
    q_Master->close();
    return executaModal(*this);
}

// Checks the dates before touching the query, so a bad one stops the search with an error. A blank
// bound is replaced by a far date, 1900 or 9999, and the SQL can then compare both ends without a
// special case.
void Tf_ConsLiminar::cb_LocalizarClick() {
    QDate inicio(1900, 1, 1);
    if (!ed_dtConcessIni->vazio()) {
        inicio = dataDigitada(ed_dtConcessIni->text());
        if (!inicio.isValid()) {
            // The focus moves before the throw, as nothing after it runs; the user returns to the
            // field to correct.
            ed_dtConcessIni->setFocus();
            throw ErroRegra(QString::fromUtf8("A data inicial de concessão é inválida."));
        }
    }
    QDate fim(9999, 12, 31);
    if (!ed_dtConcessFim->vazio()) {
        fim = dataDigitada(ed_dtConcessFim->text());
        if (!fim.isValid()) {
            ed_dtConcessFim->setFocus();
            throw ErroRegra(QString::fromUtf8("A data final de concessão é inválida."));
        }
    }
    // Equal dates are accepted and search a single day.
    if (inicio > fim)
        throw ErroRegra(QString::fromUtf8("A data de fim deve ser maior ou igual à data de início."));

    q_Master->close();
    // Stays an invalid QVariant when no fuel is chosen, which is bound as null and makes the SQL
    // accept any fuel.
    QVariant combustivel;
    const QString item = cb_tpCombust->currentText();
    // The combo holds descriptions only, so the code is looked up again in q_Combust. If two rows
    // share a description, the first supplies the code.
    if (!item.isEmpty() && q_Combust->isActive())
        for (q_Combust->first(); !q_Combust->eof(); q_Combust->next())
            if (q_Combust->field(QStringLiteral("DSCOMBUST")).asString() == item) {
                combustivel = q_Combust->field(QStringLiteral("CDCOMBUST")).asString();
                break;
            }
    q_Master->setParam(QStringLiteral("rtv_NRINSCEST"), m_NrInscEst);
    q_Master->setParam(QStringLiteral("rtv_TPAMBITO"),
                       rb_Federal->isChecked() ? QStringLiteral("F") : QStringLiteral("E"));
    q_Master->setParam(QStringLiteral("rtv_NRLIMINAR"), ed_numero->text());
    // ISO text sorts in date order, year first, unlike the dd/MM/yyyy shown on screen.
    q_Master->setParam(QStringLiteral("rtv_DTCONCESSINI"), inicio.toString(Qt::ISODate));
    q_Master->setParam(QStringLiteral("rtv_DTCONCESSFIM"), fim.toString(Qt::ISODate));
    q_Master->setParam(QStringLiteral("rtv_CDCOMBUST"), combustivel);
    q_Master->open();
    // The empty result stays open, so cb_OkClick has to test for rows as well as for an active
    // dataset.
    if (q_Master->isEmpty())
        Mensagens::mostra(QStringLiteral("Nenhum registro encontrado."), QString::fromUtf8("Informação"),
                          Mensagens::Icone::Informacao);
}

void Tf_ConsLiminar::cb_OkClick() {
    // The dataset is closed before the first search and after a filter change; in both cases, as
    // with an empty result, the window stays open and asks for a choice.
    if (q_Master->isActive() && !q_Master->isEmpty()) {
        accept();
        return;
    }
    Mensagens::mostra(QStringLiteral("Selecione uma Liminar para prosseguir."),
                      QString::fromUtf8("Informação"), Mensagens::Icone::Informacao);
}
