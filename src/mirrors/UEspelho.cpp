/*
 * Builds the dialog's controls, fills its two lists from the database and turns the user's choice
 * into print calls. Each show event reloads both lists, and ticking a kind or leaving a reference
 * field refills the document list. OK runs imprime(), which opens a session, walks the branch of
 * the checked radio button and hands each dataset it finds to imprimeDocumento. The radio buttons,
 * the check boxes and the list selections are the state that these steps share. Errors raised as
 * ErroRegra travel up to the nearest protegido call, so they have to be thrown inside one.
 */
#include "UEspelho.h"

#include "Banco.h"
#include "ConfiguracaoImpressao.h"
#include "Dataset.h"
#include "DialogoArquivo.h"
#include "Erros.h"
#include "Field.h"
#include "MaskedEdit.h"
#include "Mensagens.h"
#include "Modal.h"
#include "Relogio.h"
#include "SessaoImpressao.h"
#include "UComandUtil.h"
#include "URecibos.h"
#include "UReferencia.h"
#include "UTools.h"

#include <QCheckBox>
#include <QDate>
#include <QEvent>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

namespace {
// Both reference fields use this mask. With its blanks removed an unfilled field reads as "/", the
// value the code below tests for "no reference given".
const QString MascaraReferencia = QStringLiteral("!99/9999;1;_");

// The document list's texts by presentation code (0 to 3).
const char* const TextosNormal[4] = {
    "  KOVA - Reg. Norm. Orig. no prazo", "  KOVA - Reg. Norm. Ret. no prazo ",
    "  KOVA - Reg. Norm. Orig. fora do prazo", "  KOVA - Reg. Norm. Ret. fora do prazo"};
const char* const TextosEstimativa[4] = {
    "  KOVA - Reg. Est. Orig. no prazo", "  KOVA - Reg. Est. Ret. no prazo ",
    "  KOVA - Reg. Est. Orig. fora do prazo", "  KOVA - Reg. Est. Ret. fora do prazo"};
// A line of kind 2 can read the same as an estimate-regime line of kind 1, so the text cannot
// identify a document. The Tipo stored with the list item does.
const char* const TextosDS[4] = {"  KOVA - Reg. Est. Orig. no prazo", "  KOVA - Reg. Est. Ret. no prazo",
                                 "  KOVA - Reg. Est. Orig. fora do prazo",
                                 "  KOVA - Reg. Est. Ret. fora do prazo"};

// The text of a presentation code, or null when it is outside 0 to 3.
const char* textoCodigo(const char* const (&textos)[4], const QVariant& codigo) {
    bool ok = false;
    // Going through text lets a numeric or a character column serve alike: " 2 " gives 2. A null
    // column becomes empty text, fails the conversion and yields null, which makes the callers
    // leave that row out of the list.
    const int c = codigo.toString().trimmed().toInt(&ok);
    return ok && c >= 0 && c <= 3 ? textos[c] : nullptr;
}

// A dataset on one table of the document's database, filtered with bound values and
// read in key order.
std::unique_ptr<Dataset> tabela(const QString& nome, const QString& filtro, const QVariantList& valores) {
    // The connection, table and filter are all in place before open() runs. The caller owns the
    // result, and the number of values has to match the "?" marks in the filter.
    auto ds = std::make_unique<Dataset>();
    ds->setDatabase(Banco::principal());
    ds->setTableName(nome);
    ds->setFilter(filtro, valores);
    ds->open();
    return ds;
}

// Gives the form in which references are measured and compared here: "/" when blank, 7 characters
// such as "03/2024" when complete.
QString semEspacos(const MaskedEdit* campo) {
    return RemoveEspacos(campo->textoMascara());
}

// The titles of a list whose lines are columns of characters in a fixed-pitch font:
// each title stands over the first character of its column, wherever the list lies.
class TitulosColunas : public QWidget {
public:
    // Keeps a reference to the list, so the list has to outlive this widget's use of it; in this
    // dialog both are children of the same parent.
    TitulosColunas(QListWidget& lista, const QList<QPair<const char*, int>>& titulos, QWidget* parent)
        : QWidget(parent), m_lista(lista) {
        for (const auto& [texto, coluna] : titulos) {
            auto* l = new QLabel(QString::fromUtf8(texto), this);
            // No layout manages these labels, so each takes its size here, and the tallest one
            // sets the minimum height that the outer layout must respect.
            l->adjustSize();
            m_titulos.append({l, coluna});
            setMinimumHeight(std::max(minimumHeight(), l->height()));
        }
        // The list can move or change font without this widget being resized, so its events are
        // watched as well as our own resize.
        m_lista.installEventFilter(this);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        posiciona();
    }
    // The event is passed on to the base class and not consumed, so the list still handles it
    // normally.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (o == &m_lista && (e->type() == QEvent::Move || e->type() == QEvent::Resize ||
                              e->type() == QEvent::Show || e->type() == QEvent::FontChange))
            posiciona();
        return QWidget::eventFilter(o, e);
    }

private:
    void posiciona() {
        // A line's text starts past the list's frame and the margin an item keeps.
        const int margem = m_lista.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &m_lista) + 1;
        // The list and this widget are siblings, so both origins are mapped to the window and
        // subtracted. With the viewport at x 12, this widget at x 10 and a margin of 3, the first
        // column starts at 5.
        const int inicio = m_lista.viewport()->mapTo(window(), QPoint(0, 0)).x() -
                           mapTo(window(), QPoint(0, 0)).x() + margem;
        // The width of a column comes from the list's font, not from the label's: a title at
        // column 14 moves right by the width of 14 blanks. This holds because the list's font is
        // fixed-pitch.
        const QFontMetrics fm(m_lista.font());
        for (const auto& [rotulo, coluna] : m_titulos)
            rotulo->move(inicio + fm.horizontalAdvance(QString(coluna, QLatin1Char(' '))), 0);
    }

    QListWidget& m_lista;
    // Each label with its column, counted in characters and not in pixels. The labels are children
    // of this widget, which deletes them.
    QList<QPair<QLabel*, int>> m_titulos;
};
} // namespace

TF_Espelho::TF_Espelho(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Espelho"));
    setModal(true);
    setFixedSize(573, 427);
    // The list lines are padded with blanks to form columns, so both lists need a fixed-pitch font
    // to line up with their titles.
    const QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);

    auto* tipo = new QGroupBox(QStringLiteral("Tipo de Declaração  "), this);
    cbx_Estimativa = new QCheckBox(QStringLiteral("KOVA - Regime Estimativa"), tipo);
    cbx_Estimativa->setObjectName(QStringLiteral("cbx_Estimativa"));
    // The initial ticks are set before the toggled signals are connected further down, so building
    // the dialog does not query the database.
    cbx_Estimativa->setChecked(true);
    cbx_Normal = new QCheckBox(QStringLiteral("KOVA - Regime Normal"), tipo);
    cbx_Normal->setObjectName(QStringLiteral("cbx_Normal"));
    cbx_Normal->setChecked(true);
    cbx_Rural = new QCheckBox(QStringLiteral("KOVA - Produtor Rural"), tipo);
    cbx_Rural->setObjectName(QStringLiteral("cbx_Rural"));
    cbx_Rural->setChecked(false);
    // Hidden and unticked, so the rural branches stay idle unless code ticks this box.
    cbx_Rural->setVisible(false);
    auto* lt = new QHBoxLayout(tipo);
    lt->addWidget(cbx_Estimativa);
    lt->addWidget(cbx_Normal);
    lt->addWidget(cbx_Rural);

    // The three radio buttons share the dialog as parent, which makes Qt keep them mutually
    // exclusive. Giving one of them another parent would break that.
    rb_Periodo = new QRadioButton(QStringLiteral("Por Mês"), this);
    rb_Periodo->setObjectName(QStringLiteral("rb_Periodo"));
    rb_Periodo->setChecked(true);
    me_MMAARef = new MaskedEdit(MascaraReferencia, this);
    me_MMAARef->setObjectName(QStringLiteral("me_MMAARef"));
    rb_Contr = new QRadioButton(QStringLiteral("Por Contribuinte"), this);
    rb_Contr->setObjectName(QStringLiteral("rb_Contr"));
    lb_Contr = new QListWidget(this);
    lb_Contr->setObjectName(QStringLiteral("lb_Contr"));
    // In this mode a click toggles a line and leaves the other lines as they are, so several can
    // be printed with one OK.
    lb_Contr->setSelectionMode(QAbstractItemView::MultiSelection);
    lb_Contr->setFont(fixa);
    rb_Doc = new QRadioButton(QStringLiteral("Documento Específico"), this);
    rb_Doc->setObjectName(QStringLiteral("rb_Doc"));
    me_RefDoc = new MaskedEdit(MascaraReferencia, this);
    me_RefDoc->setObjectName(QStringLiteral("me_RefDoc"));
    lb_Doc = new QListWidget(this);
    lb_Doc->setObjectName(QStringLiteral("lb_Doc"));
    lb_Doc->setSelectionMode(QAbstractItemView::MultiSelection);
    lb_Doc->setFont(fixa);
    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancelar"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    config = new QPushButton(QStringLiteral("Impressora"), this);
    config->setObjectName(QStringLiteral("config"));

    auto* l = new QVBoxLayout(this);
    l->addWidget(tipo);
    auto linha = [&](QWidget* a, QWidget* b) {
        auto* h = new QHBoxLayout;
        h->addWidget(a);
        h->addWidget(b);
        l->addLayout(h);
    };
    l->addWidget(rb_Periodo);
    linha(new QLabel(QStringLiteral("Mês de Referência :"), this), me_MMAARef);
    l->addWidget(rb_Contr);
    // A line of either list is the registration in a column of 14 characters, then
    // the name, or the reference (7) and, two blanks after it, the document's kind.
    l->addWidget(new TitulosColunas(*lb_Contr, {{"Insc. Estadual", 0}, {"Razão Social", 14}}, this));
    l->addWidget(lb_Contr);
    l->addWidget(rb_Doc);
    linha(new QLabel(QStringLiteral("Mês de Referência :"), this), me_RefDoc);
    l->addWidget(new TitulosColunas(*lb_Doc, {{"Insc. Estadual", 0}, {"Mês Ref.", 14}, {"Tipo", 23}}, this));
    l->addWidget(lb_Doc);
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(config);
    botoes->addStretch();
    botoes->addWidget(OKBtn);
    botoes->addWidget(CancelBtn);
    l->addLayout(botoes);

    // The focus and mouse events of these two fields reach eventFilter() through this, which is
    // how they tick their radio button and get checked on exit.
    me_MMAARef->installEventFilter(this);
    me_RefDoc->installEventFilter(this);
    // setChecked() does not emit clicked, so pressing a line ticks its radio button without
    // running the clearing handlers below. Connecting those to toggled instead would change this.
    connect(lb_Contr, &QListWidget::itemPressed, this, [this] { rb_Contr->setChecked(true); });
    connect(lb_Doc, &QListWidget::itemPressed, this, [this] { rb_Doc->setChecked(true); });
    connect(rb_Periodo, &QRadioButton::clicked, this, [this] {
        lb_Contr->clearSelection();
        lb_Doc->clearSelection();
    });
    connect(rb_Contr, &QRadioButton::clicked, this, [this] { lb_Doc->clearSelection(); });
    connect(rb_Doc, &QRadioButton::clicked, this, [this] { lb_Contr->clearSelection(); });
    // A tick changes which kinds are listed, so the document list is rebuilt and its current
    // selection is lost.
    for (QCheckBox* c : {cbx_Estimativa, cbx_Normal, cbx_Rural})
        connect(c, &QCheckBox::toggled, this, [this] { protegido([this] { PreencheListaDocumentos(); }); });
    connect(me_RefDoc, &QLineEdit::textChanged, this, [this] { me_RefDocChange(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(config, &QPushButton::clicked, this, [this] { protegido([this] { configClick(); }); });

    // Default routing by document kind. Being a public member, it can be replaced after
    // construction; imprime() goes through it for every document.
    imprimeDocumento = [](Impressora& impressora, Dataset& documento, int tipoDoc, bool detalhado) {
        switch (tipoDoc) {
        case 1:
            ImprimeEspelhoDIA(impressora, documento, false, detalhado, false);
            break;
        case 2:
            ImprimeEspelhoDS(impressora, documento, false, detalhado, false);
            break;
        case 3:
            ImprimeEspelhoRural(impressora, documento, false, detalhado, false);
            break;
        default:
            break;
        }
    };
    // The configuration is read when the function runs, at each OK, and not when the dialog is
    // built. A printer chosen through configClick() in between therefore takes effect.
    criaSessao = [] { return std::make_unique<SessaoImpressao>(ConfiguracaoImpressao::atual()); };
}

TF_Espelho::~TF_Espelho() = default;

// The flag is read at print time and passed to imprimeDocumento, so the mode has to be chosen
// before OK is clicked.
void TF_Espelho::DefineModoResumido() {
    m_detalhado = false;
    setWindowTitle(QStringLiteral("Parâmetros para Emissão de Espelho das Declarações"));
}

void TF_Espelho::DefineModoDetalhado() {
    m_detalhado = true;
    setWindowTitle(QStringLiteral("Parâmetros para Emissão de Espelho Detalhado das Declarações"));
}

// The base class handles the event first, then the lists are loaded. A dialog that is hidden and
// shown again gets fresh data.
void TF_Espelho::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    protegido([this] { FormShow(); });
}

void TF_Espelho::FormShow() {
    lb_Contr->clear();
    QSqlQuery q = executa(Banco::principal(),
                          QStringLiteral("select NRINSCEST, DSRAZAOSOC from SITCONTR order by NRINSCEST"));
    while (q.next()) {
        const QString insc = q.value(0).toString();
        // Pads the registration to 14 characters: 12 + 2 blanks, or 10 + 4 blanks. The name then
        // starts under its title at column 14. imprime() cuts the registration back out of this
        // text, so the two must change together.
        lb_Contr->addItem(insc + QString(insc.size() == 12 ? 2 : 4, QLatin1Char(' ')) +
                          q.value(1).toString());
    }
    // Ticking by code emits no clicked signal, but nothing is left selected anyway: one list was
    // just cleared and the other is rebuilt on the next line.
    rb_Periodo->setChecked(true);
    PreencheListaDocumentos();
    me_MMAARef->setFocus();
}

// Lines come out grouped by kind (normal, estimate, DS, rural), each group sorted by registration
// and then by reference.
void TF_Espelho::PreencheListaDocumentos() {
    lb_Doc->clear();
    m_documentos.clear();
    const QString ref = semEspacos(me_RefDoc);
    const bool todas = ref == QLatin1String("/");
    // The condition and its bound value are dropped together when no reference is given, which
    // keeps the "?" marks and the values equal in number.
    const QString filtroRef = todas ? QString() : QStringLiteral(" and DTREF = ?");
    const QVariantList valorRef = todas ? QVariantList() : QVariantList{ref};
    // The list and m_documentos are filled side by side, so line i and element i describe the same
    // document. The item also carries its own copy, and that is the one imprime() reads.
    auto adiciona = [this](const QString& texto, const TDocumentoEspelho& doc) {
        auto* item = new QListWidgetItem(texto, lb_Doc);
        item->setData(Qt::UserRole, QVariant::fromValue(doc));
        m_documentos.push_back(doc);
    };
    // Both regimes live in SITDIA and differ by DIATIPO. The condition is joined into the SQL as
    // text, so it must be a constant from this code, while the reference goes in as a bound value.
    auto regime = [&](const QString& condicao, const char* const(&textos)[4]) {
        QSqlQuery q = executa(Banco::principal(),
                              QStringLiteral("select CDINSCEST, DTREF, STTIPO from SITDIA where ") +
                                  condicao + filtroRef + QStringLiteral(" order by CDINSCEST, DTREF"),
                              valorRef);
        while (q.next())
            if (const char* t = textoCodigo(textos, q.value(2)))
                adiciona(q.value(0).toString() + QStringLiteral("  ") + q.value(1).toString() +
                             QString::fromUtf8(t),
                         {q.value(0).toString(), q.value(1).toString(), 1});
    };
    if (cbx_Normal->isChecked()) regime(QStringLiteral("DIATIPO = 0"), TextosNormal);
    if (cbx_Estimativa->isChecked()) {
        regime(QStringLiteral("DIATIPO in (1, 2)"), TextosEstimativa);
        // DIASIMPL keeps its reference as year and month, so the typed "03/2024" is converted
        // before it is bound. It has no DIATIPO condition, and its rows are listed when the
        // estimate box is ticked.
        QSqlQuery q = executa(Banco::principal(),
                              QStringLiteral("select NRINSCEST, DTREF, STORIGINAL from DIASIMPL") +
                                  (todas ? QString() : QStringLiteral(" where DTREF = ?")) +
                                  QStringLiteral(" order by NRINSCEST, DTREF"),
                              todas ? QVariantList() : QVariantList{AnoMesReferencia(ref)});
        while (q.next()) {
            const QString anoMes = q.value(1).toString();
            // Turned back to MM/AAAA so that a TDocumentoEspelho has one reference format whatever
            // its kind. imprime() converts it again to find the row.
            const QString mmaaaa = ReferenciaAnoMes(anoMes);
            if (const char* t = textoCodigo(TextosDS, q.value(2)))
                adiciona(q.value(0).toString() + QStringLiteral("  ") + mmaaaa + QString::fromUtf8(t),
                         {q.value(0).toString(), mmaaaa, 2});
        }
    }
    if (cbx_Rural->isChecked()) {
        // Rows that share a registration and a reference collapse into one line, because such a
        // group is printed as a single document. Four blanks after a 10-character registration
        // keep the reference at column 14.
        QSqlQuery q = executa(Banco::principal(),
                              QStringLiteral("select distinct NRINSCEST, DTREF from PRODUTORRURAL") +
                                  (todas ? QString() : QStringLiteral(" where DTREF = ?")) +
                                  QStringLiteral(" order by NRINSCEST, DTREF"),
                              valorRef);
        while (q.next())
            adiciona(q.value(0).toString() + QStringLiteral("    ") + q.value(1).toString() +
                         QStringLiteral("  KOVA - Produtor Rural"),
                     {q.value(0).toString(), q.value(1).toString(), 3});
    }
}

// Entering a field picks the print mode it belongs to, and leaving it checks what was typed. The
// field still receives every event through the base class.
bool TF_Espelho::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() == QEvent::FocusIn) {
        if (objeto == me_MMAARef) rb_Periodo->setChecked(true);
        if (objeto == me_RefDoc) rb_Doc->setChecked(true);
    } else if (evento->type() == QEvent::MouseButtonPress && objeto == me_RefDoc) {
        // A click on a field that already has the focus brings no FocusIn, so the press itself
        // must tick the button again if another mode was chosen meanwhile.
        rb_Doc->setChecked(true);
    } else if (evento->type() == QEvent::FocusOut && (objeto == me_MMAARef || objeto == me_RefDoc)) {
        me_RefDocExit(static_cast<MaskedEdit*>(objeto));
    }
    return QDialog::eventFilter(objeto, evento);
}

// Serves both reference fields: normalises the text of the given one, then refills the document
// list, which depends on me_RefDoc whichever field was left.
void TF_Espelho::me_RefDocExit(MaskedEdit* campo) {
    // Its message takes the focus away from the field: that exit is not a new one.
    if (m_saindo) return;
    m_saindo = true;
    protegido([&] {
        const QString texto = semEspacos(campo);
        if (texto != QLatin1String("/")) {
            // "01/" + the text read as a day/month/year date, written back as MM/AAAA (a
            // two-digit year in this century; a shorter year is kept as typed, so the
            // OK's text comparison judges it).
            const QStringList partes = texto.split(QLatin1Char('/'));
            bool okMes = false, okAno = false;
            const int mes = partes.value(0).toInt(&okMes);
            int ano = partes.value(1).toInt(&okAno);
            // "3/24" has a year of two digits and becomes 2024, while "3/2024" is left alone. The
            // number of characters typed decides, not the value.
            if (partes.size() == 2 && partes[1].size() <= 2 && okAno) ano += 2000;
            // The date exists just to be validated: month 13 or year 0 gives an invalid QDate, and
            // so does a missing part.
            const QDate primeiro =
                okMes && okAno && partes.size() == 2 && !partes[1].isEmpty() && partes[1].size() <= 4
                    ? QDate(ano, mes, 1)
                    : QDate();
            if (!primeiro.isValid()) {
                // Focus goes back to the field before the throw, so the user can correct it at
                // once. The throw also skips the refill, which leaves the previous list in place.
                campo->setFocus();
                throw ErroRegra(QStringLiteral("Referência Inválida"));
            }
            // Pads the month, so "3/24" ends as "03/2024". If this write fires textChanged on
            // me_RefDoc, the resulting call returns at the m_saindo guard instead of recursing.
            campo->defineTextoMascara(QStringLiteral("%1/%2").arg(mes, 2, 10, QLatin1Char('0')).arg(ano));
        }
        PreencheListaDocumentos();
    });
    // Reached after a rejected reference too, since protegido deals with the error. If it stayed
    // set, later exits would be ignored.
    m_saindo = false;
}

void TF_Espelho::me_RefDocChange() {
    const qsizetype n = semEspacos(me_RefDoc).size();
    // Acts on a field just emptied ("/", 1 character) or just completed ("03/2024", 7). Lengths in
    // between are still being typed and wait for the exit, so "03/24" is not rejected or expanded
    // early.
    if (n == 1 || n == 7) me_RefDocExit(me_RefDoc);
}

void TF_Espelho::configClick() {
    // A reference to the shared settings: what is assigned below is what the default criaSessao
    // uses at the next OK.
    ConfiguracaoImpressao& c = ConfiguracaoImpressao::atual();
    // This printer carries the settings into the dialog and back; the mirrors are not drawn on it.
    QPrinter impressora(QPrinter::HighResolution);
    if (c.destino == ConfiguracaoImpressao::Destino::Impressora && !c.impressora.isEmpty()) {
        impressora.setPrinterName(c.impressora);
    } else {
        impressora.setOutputFormat(QPrinter::PdfFormat);
        // A file chosen earlier is offered again; failing that, the last PDF name is.
        impressora.setOutputFileName(c.arquivoEscolhido.isEmpty() ? c.ultimoPdf : c.arquivoEscolhido);
    }
    impressora.setPageSize(QPageSize(c.papel));
    QPrintDialog dialogo(&impressora, this);
    PreparaDialogoImpressao(dialogo);
    // Cancelling returns before the settings are touched.
    if (executaModal(dialogo) != QDialog::Accepted) return;
    if (impressora.outputFormat() == QPrinter::PdfFormat || !impressora.outputFileName().isEmpty()) {
        // Print to file: the file accepted here is where the next OK writes.
        c.destino = ConfiguracaoImpressao::Destino::Pdf;
        c.arquivoEscolhido = impressora.outputFileName();
        if (!c.arquivoEscolhido.isEmpty()) c.ultimoPdf = c.arquivoEscolhido;
    } else {
        // Choosing a real printer drops the chosen file, so a later switch to PDF starts from
        // ultimoPdf.
        c.destino = ConfiguracaoImpressao::Destino::Impressora;
        c.impressora = impressora.printerName();
        c.arquivoEscolhido.clear();
    }
    c.papel = impressora.pageLayout().pageSize().id();
}

// An exception inside imprime() leaves impresso false, so the dialog stays open with the user's
// choices intact.
void TF_Espelho::OKBtnClick() {
    bool impresso = false;
    protegido([&] { impresso = imprime(); });
    if (impresso) accept();
}

bool TF_Espelho::imprime() {
    std::unique_ptr<SessaoImpressao> sessao = criaSessao();
    // A failure part-way would leave the session to its destructor, which can only
    // log an output it cannot finish: the mirrors ended before the failure are output
    // here instead, and a PDF that cannot be saved is told, as on the way to success.
    struct ConcluiNaFalha {
        SessaoImpressao& sessao;
        // The count is taken on entry and compared in the destructor, so a normal return does not
        // finish the session twice. The guard is declared after sessao and thus destroyed before
        // it, which keeps its reference valid.
        int excecoes = std::uncaught_exceptions();
        ~ConcluiNaFalha() {
            // An exception that escaped this destructor during unwinding would end the program,
            // hence the protegido around conclui().
            if (std::uncaught_exceptions() > excecoes) protegido([this] { sessao.conclui(); });
        }
    } concluiNaFalha{*sessao};
    bool impresso = false;
    // The flag is set after the routine returns, so a document that fails to print does not count
    // as printed.
    auto imprimeUm = [&](Dataset& ds, int tipoDoc) {
        imprimeDocumento(sessao->impressora(), ds, tipoDoc, m_detalhado);
        impresso = true;
    };
    // Every row of a filtered table, each printed standing on it.
    auto imprimeTodos = [&](const QString& nome, const QString& filtro, const QVariantList& valores,
                            int tipoDoc) {
        auto ds = tabela(nome, filtro, valores);
        for (ds->first(); !ds->eof(); ds->next())
            imprimeUm(*ds, tipoDoc);
    };
    const bool regimes = cbx_Estimativa->isChecked() || cbx_Normal->isChecked();
    // The bound 1 or 0 switches each regime on or off. With just the normal box ticked this reads
    // "(DIATIPO = 0 and 1) or (DIATIPO in (1, 2) and 0)". The values in marcados must follow that
    // order, after the value of the leading condition.
    const QString tipos = QStringLiteral(" and ((DIATIPO = 0 and ?) or (DIATIPO in (1, 2) and ?))");
    const QVariantList marcados{cbx_Normal->isChecked() ? 1 : 0, cbx_Estimativa->isChecked() ? 1 : 0};

    if (rb_Periodo->isChecked()) {
        // Enter can trigger OK while the field still has the focus, before its exit check has run,
        // so the reference is normalised here as well.
        const QString texto = me_MMAARef->textoMascara();
        QString mes = ExtraiDigitos(MesReferencia(texto));
        QString ano = ExtraiDigitos(AnoReferencia(texto));
        if (mes.size() == 1) mes.prepend(QLatin1Char('0'));
        ano = AnoQuatroDigitos(ano);
        me_MMAARef->defineTextoMascara(mes + QLatin1Char('/') + ano);
        // Read back from the field so that the checks and the queries use exactly what the user
        // sees.
        const QString lido = me_MMAARef->textoMascara();
        mes = MesReferencia(lido).trimmed();
        ano = AnoReferencia(lido).trimmed();
        // Compared as text, as the month and year always were.
        if (mes < QLatin1String("01") || mes > QLatin1String("12") || ano < QLatin1String("1990")) {
            me_MMAARef->setFocus();
            throw ErroRegra(QStringLiteral("Referência Invalida"));
        }
        const QString ref = mes + QLatin1Char('/') + ano;
        if (regimes)
            imprimeTodos(QStringLiteral("SITDIA"), QStringLiteral("DTREF = ?") + tipos,
                         QVariantList{ref} + marcados, 1);
        // Year first and no slash here: month "03" and year "2024" look for "202403".
        if (cbx_Estimativa->isChecked())
            imprimeTodos(QStringLiteral("DIASIMPL"), QStringLiteral("DTREF = ?"), {ano + mes}, 2);
        if (cbx_Rural->isChecked()) {
            // Unlike the other kinds, the rural rows of the month go to the print routine as one
            // dataset in a single call, without a loop.
            auto ds = tabela(QStringLiteral("PRODUTORRURAL"), QStringLiteral("DTREF = ?"), {ref});
            if (!ds->isEmpty()) imprimeUm(*ds, 3);
        }
    } else if (rb_Contr->isChecked()) {
        for (int i = 0; i < lb_Contr->count(); ++i) {
            if (!lb_Contr->item(i)->isSelected()) continue;
            const QString linha = lb_Contr->item(i)->text();
            // Taken from the visible text, so it relies on FormShow() placing the registration at
            // the start of the line.
            const QString insc = linha.left(12);
            if (regimes)
                imprimeTodos(QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST = ?") + tipos,
                             QVariantList{insc} + marcados, 1);
            if (cbx_Estimativa->isChecked())
                imprimeTodos(QStringLiteral("DIASIMPL"), QStringLiteral("NRINSCEST = ?"), {insc}, 2);
            if (cbx_Rural->isChecked()) {
                auto ds = tabela(QStringLiteral("PRODUTORRURAL"), QStringLiteral("NRINSCEST = ?"),
                                 {linha.left(10)});
                if (!ds->isEmpty()) imprimeUm(*ds, 3);
            }
        }
    } else if (rb_Doc->isChecked()) {
        for (int i = 0; i < lb_Doc->count(); ++i) {
            if (!lb_Doc->item(i)->isSelected()) continue;
            // The document comes from the data stored in the item and not from its text, so the
            // wording of a line can change without affecting what is printed.
            const auto doc = lb_Doc->item(i)->data(Qt::UserRole).value<TDocumentoEspelho>();
            std::unique_ptr<Dataset> ds;
            if (doc.Tipo == 1)
                ds = tabela(QStringLiteral("SITDIA"), QStringLiteral("CDINSCEST = ? and DTREF = ?"),
                            {doc.Inscricao, doc.Referencia});
            else if (doc.Tipo == 2)
                ds = tabela(QStringLiteral("DIASIMPL"), QStringLiteral("NRINSCEST = ? and DTREF = ?"),
                            {doc.Inscricao, AnoMesReferencia(doc.Referencia)});
            else if (doc.Tipo == 3)
                ds = tabela(QStringLiteral("PRODUTORRURAL"), QStringLiteral("NRINSCEST = ? and DTREF = ?"),
                            {doc.Inscricao, doc.Referencia});
            // Covers a kind with no table, where ds stays null, and a document that was removed
            // after the list was filled. Either one is skipped without a message.
            if (ds && !ds->isEmpty()) {
                ds->first();
                imprimeUm(*ds, doc.Tipo);
            }
        }
    }

    // Nothing ticked, nothing selected and no matching row all end here, so the success message is
    // never shown for an empty print.
    if (!impresso) throw ErroRegra(QStringLiteral("Nenhum documento selecionado para Impressão"));
    // The output is finished (the PDF file written) before success is announced.
    sessao->conclui();
    Mensagens::mostra(QStringLiteral("Espelho(s) Impresso(s) corretamente!"), QStringLiteral("Atenção"),
                      Mensagens::Icone::Informacao);
    return true;
}
