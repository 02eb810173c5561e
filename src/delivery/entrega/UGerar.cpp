#include "UGerar.h"

#include "Banco.h"
#include "Erros.h"
#include "Lancador.h"
#include "MaskedEdit.h"
#include "Mensagens.h"
#include "Modal.h"
#include "Pastas.h"
#include "Relogio.h"
#include "UComandUtil.h"
#include "UDMDia_MRESC.h"
#include "UGerarMidia.h"
#include "UKOVAUtils.h"
#include "UPend.h"
#include "UTabelas.h"
#include "UTools.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>

QList<TDocumentoEntrega> ListaDocumentos;
bool CancelaGeracao = false;
bool PermiteFechar = false;

GanchosGerar& ganchosGerar() {
    static GanchosGerar g;
    return g;
}

namespace {

const QString RefVazia = QStringLiteral("  /    ");
// The characters of a line of the list: the caption padded to 26, the registration,
// a blank and the company name.
constexpr int LarguraLinhaLista = 26 + 12 + 1 + 46;
constexpr int AlturaParada = 327;
constexpr int AlturaExecucao = 369;

bool validaDIA(const QString& insc, const QString& ref, TDMDia_MRESC& mapa) {
    const auto& g = ganchosGerar();
    return g.validaDIA ? g.validaDIA(insc, ref, false, mapa) : VerificaPendenciasDIA(insc, ref, false, mapa);
}

bool validaDS(const QString& insc, const QString& aaaamm) {
    const auto& g = ganchosGerar();
    return g.validaDS ? g.validaDS(insc, aaaamm, false) : VerificaPendenciasDS(insc, aaaamm, false);
}

void aguarda(quint16 segundos) {
    const auto& g = ganchosGerar();
    if (g.aguarda)
        g.aguarda(segundos);
    else
        AguardaSegundos(segundos);
}

bool existe(const QString& sql, const QVariantList& valores) {
    return valorUnico(sql, valores).isValid();
}

// Empties the staging folder when the run leaves, whichever way: nothing reads a
// partial copy.
struct LimpaEntrega {
    bool ativa = false;
    ~LimpaEntrega() {
        if (ativa) LimpaPasta(Pastas::DirEntrega());
    }
};

} // namespace

TF_Gerar::TF_Gerar(QWidget* parent) : DialogoOcupado(parent) {
    setObjectName(QStringLiteral("F_Gerar"));
    setWindowTitle(QString::fromUtf8("Gerar Arquivo VOR para transmissão"));
    setModal(true);

    gb_Dados = new QGroupBox(QString::fromUtf8("Dados da Geração"), this);
    gb_Dados->setObjectName(QStringLiteral("gb_Dados"));
    auto* lbRef = new QLabel(QString::fromUtf8("Mês Referência"), gb_Dados);
    ME_Ref = new MaskedEdit(QStringLiteral("!99/9999;1;_"), gb_Dados);
    ME_Ref->setObjectName(QStringLiteral("ME_Ref"));
    ME_Ref->installEventFilter(this);
    lbRef->setBuddy(ME_Ref);
    // The edit shows its whole masked text with the cursor after it, so the text
    // never scrolls inside it.
    {
        const QFontMetrics medidas(ME_Ref->font());
        const int texto = std::max(medidas.horizontalAdvance(QStringLiteral("00/0000")),
                                   medidas.horizontalAdvance(QStringLiteral("__/____")));
        const int moldura = 2 * ME_Ref->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, ME_Ref);
        ME_Ref->setMinimumWidth(texto + 2 * medidas.horizontalAdvance(QLatin1Char('0')) + moldura + 8);
    }

    QTPessoa = new QGroupBox(QStringLiteral("Gerar arquivo"), gb_Dados);
    QTPessoa->setObjectName(QStringLiteral("QTPessoa"));
    rb_Selecionadas = new QRadioButton(QStringLiteral("Para as empresas selecionadas"), QTPessoa);
    rb_Selecionadas->setObjectName(QStringLiteral("QTPessoa_0"));
    rb_Grupo = new QRadioButton(QStringLiteral("Para o grupo inteiro"), QTPessoa);
    rb_Grupo->setObjectName(QStringLiteral("QTPessoa_1"));
    rb_Grupo->setChecked(true);
    auto* lq = new QVBoxLayout(QTPessoa);
    lq->addWidget(rb_Selecionadas);
    lq->addWidget(rb_Grupo);
    connect(rb_Grupo, &QRadioButton::toggled, this, [this] { protegido([this] { QTPessoaClick(); }); });

    InscEst = new QListWidget(gb_Dados);
    InscEst->setObjectName(QStringLiteral("InscEst"));
    InscEst->setSelectionMode(QAbstractItemView::ExtendedSelection);
    InscEst->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // A line (caption, registration, company name) is shown whole.
    InscEst->setMinimumWidth(
        QFontMetrics(InscEst->font()).horizontalAdvance(QString(LarguraLinhaLista, QLatin1Char('M'))) +
        2 * InscEst->frameWidth() + InscEst->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8);

    lb_MsgNomeArquivo = new QLabel(QStringLiteral("Nome do arquivo:"), gb_Dados);
    lb_MsgNomeArquivo->setObjectName(QStringLiteral("lb_MsgNomeArquivo"));
    lb_Arquivo = new QLabel(QStringLiteral("KOVA<AAAAMM><SEQ>.VOR"), gb_Dados);
    lb_Arquivo->setObjectName(QStringLiteral("lb_Arquivo"));

    auto* lg = new QGridLayout(gb_Dados);
    lg->addWidget(lbRef, 0, 0);
    lg->addWidget(ME_Ref, 0, 1);
    lg->addWidget(QTPessoa, 0, 2, 2, 1);
    lg->addWidget(InscEst, 2, 0, 1, 3);
    // The file name's row spans the columns on its own: its label, shown and hidden
    // at every key typed in the month, never moves the month's edit sideways.
    auto* linhaNome = new QHBoxLayout;
    linhaNome->addWidget(lb_MsgNomeArquivo);
    linhaNome->addWidget(lb_Arquivo, 1);
    lg->addLayout(linhaNome, 3, 0, 1, 3);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancelar"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    cb_Arquivos = new QPushButton(QStringLiteral("Arquivos"), this);
    cb_Arquivos->setObjectName(QStringLiteral("cb_Arquivos"));
    cb_Arquivos->setToolTip(QString::fromUtf8("Abrir pasta onde estão localizados arquivos VOR"));
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // A second OK while a run is under way is ignored.
        if (m_executando) return;
        protegido([this] { OKBtnClick(); });
        fechaSeLiberado();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &TF_Gerar::reject);
    connect(cb_Arquivos, &QPushButton::clicked, this, [this] { protegido([this] { cb_ArquivosClick(); }); });

    l_Evento = new QLabel(QStringLiteral("Gerando..."), this);
    l_Evento->setObjectName(QStringLiteral("l_Evento"));
    Prog = new QProgressBar(this);
    Prog->setObjectName(QStringLiteral("Prog"));
    Prog->setTextVisible(true);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(cb_Arquivos);
    botoes->addStretch();
    botoes->addWidget(OKBtn);
    botoes->addWidget(CancelBtn);
    auto* l = new QVBoxLayout(this);
    l->addWidget(gb_Dados, 1);
    l->addLayout(botoes);
    l->addWidget(l_Evento);
    l->addWidget(Prog);
    setFixedWidth(std::max(520, minimumSizeHint().width()));
    alturaExecucao(false);
}

TF_Gerar::~TF_Gerar() = default;

int TF_Gerar::QTPessoaIndice() const {
    return rb_Grupo->isChecked() ? 1 : 0;
}

void TF_Gerar::defineQTPessoa(int indice) {
    (indice == 1 ? rb_Grupo : rb_Selecionadas)->setChecked(true);
}

void TF_Gerar::alturaExecucao(bool executando) {
    // The step label and the gauge show only during a run.
    l_Evento->setVisible(executando);
    Prog->setVisible(executando);
    setFixedHeight(executando ? AlturaExecucao : AlturaParada);
}

// A: every showing of the window starts afresh (not every activation: the window's
// own dialogs must not reset the list a run is walking).
void TF_Gerar::showEvent(QShowEvent* evento) {
    QDialog::showEvent(evento);
    if (!evento->spontaneous()) protegido([this] { FormActivate(); });
}

void TF_Gerar::FormActivate() {
    InscEst->clear();
    ListaDocumentos.clear();
    ME_Ref->setFocus();
    alturaExecucao(false);
    l_Evento->setText(QStringLiteral("Gerando..."));
    OKBtn->setEnabled(true);
    ME_Ref->defineTextoMascara(RefVazia);
    CancelaGeracao = false;
}

bool TF_Gerar::FormCloseQuery() const {
    if (CancelaGeracao) return true;
    // The whole group is every line of the list: an empty list (a month typed but not
    // yet listed) chooses no document, as no selection does.
    return ME_Ref->textoMascara() != RefVazia && PermiteFechar && !InscEst->selectedItems().isEmpty();
}

void TF_Gerar::closeEvent(QCloseEvent* evento) {
    if (ocupado()) {
        DialogoOcupado::closeEvent(evento);
        return;
    }
    // Outside a run the close box is Cancelar: the window's own close check would keep
    // it open, with no word said, until a first run has allowed it.
    reject();
    evento->accept();
}

void TF_Gerar::reject() {
    CancelBtnClick();
    DialogoOcupado::reject();
}

void TF_Gerar::CancelBtnClick() {
    CancelaGeracao = true;
}

void TF_Gerar::fechaSeLiberado() {
    if (!m_executando && FormCloseQuery()) done(QDialog::Accepted);
}

bool TF_Gerar::eventFilter(QObject* objeto, QEvent* evento) {
    // During a run the month and the list are the run's: nothing typed rebuilds them.
    if (objeto == ME_Ref && !m_executando) {
        if (evento->type() == QEvent::KeyRelease) {
            protegido([this] { ME_RefKeyUp(); });
        } else if (evento->type() == QEvent::FocusOut) {
            // Leaving for Cancelar tells nothing about the month.
            if (QApplication::focusWidget() != CancelBtn) protegido([this] { ME_RefExit(true); });
        }
    }
    return QDialog::eventFilter(objeto, evento);
}

void TF_Gerar::ME_RefKeyUp() {
    lb_Arquivo->clear();
    lb_MsgNomeArquivo->setVisible(false);
    if (ME_Ref->textoMascara().trimmed().size() == 7) {
        ME_RefExit(false);
    } else {
        InscEst->clear();
        ListaDocumentos.clear();
    }
}

QString TF_Gerar::referenciaNormalizada() const {
    const QString texto = ME_Ref->textoMascara();
    QString mes = ExtraiDigitos(MesReferencia(texto));
    QString ano = ExtraiDigitos(AnoReferencia(texto));
    if (mes.size() == 1) mes.prepend(QLatin1Char('0'));
    ano = AnoQuatroDigitos(ano);
    return mes + QLatin1Char('/') + ano;
}

void TF_Gerar::ME_RefExit(bool ComRemetente) {
    const QString ref = referenciaNormalizada();
    ME_Ref->defineTextoMascara(ref == QLatin1String("/") ? RefVazia : ref);
    InscEst->clear();
    ListaDocumentos.clear();
    const QString aaaamm = AnoMesReferencia(ref);

    // The month's documents by taxpayer, read once per table.
    std::map<QString, QVariant> sitdia;
    QSqlQuery q = executa(QStringLiteral("SELECT CDINSCEST, DIATIPO FROM SITDIA WHERE DTREF = ?"), {ref});
    while (q.next())
        sitdia[q.value(0).toString()] = q.value(1);
    std::set<QString> ds, rural;
    q = executa(QStringLiteral("SELECT NRINSCEST FROM DIASIMPL WHERE DTREF = ?"), {aaaamm});
    while (q.next())
        ds.insert(q.value(0).toString());
    q = executa(QStringLiteral("SELECT DISTINCT NRINSCEST FROM PRODUTORRURAL WHERE DTREF = ?"), {ref});
    while (q.next())
        rural.insert(q.value(0).toString());

    auto adiciona = [&](const QString& legenda, const QString& insc, const QString& razao, int tipo) {
        InscEst->addItem(legenda.leftJustified(26) + insc + QLatin1Char(' ') + razao);
        ListaDocumentos << TDocumentoEntrega{insc, tipo};
    };
    if (!sitdia.empty() || !ds.empty() || !rural.empty()) {
        q = executa(QStringLiteral("SELECT NRINSCEST, DSRAZAOSOC FROM SITCONTR ORDER BY NRINSCEST"));
        while (q.next()) {
            const QString insc = q.value(0).toString();
            const QString razao = q.value(1).toString();
            if (auto i = sitdia.find(insc); i != sitdia.end()) {
                const int tipo = i->second.isNull() ? -1 : i->second.toInt();
                // A kind the list does not know gets no caption of its own.
                const QString legenda = tipo == 0                ? QStringLiteral("KOVA - REGIME NORMAL")
                                        : tipo == 1 || tipo == 2 ? QStringLiteral("KOVA - REGIME ESTIMATIVA")
                                                                 : QString();
                adiciona(legenda, insc, razao, EntregaSitdia);
            }
            if (ds.count(insc)) adiciona(QStringLiteral("KOVA - REGIME ESTIMATIVA"), insc, razao, EntregaDS);
            if (rural.count(insc))
                adiciona(QStringLiteral("KOVA - PRODUTOR RURAL"), insc, razao, EntregaProdutorRural);
        }
    }

    if (InscEst->count() > 0) {
        lb_Arquivo->setText(QFileInfo(NomeArquivoEntrega(ref)).fileName());
        lb_MsgNomeArquivo->setVisible(!lb_Arquivo->text().isEmpty());
    } else if (ComRemetente && ref != QLatin1String("/")) {
        // Only a month that exists can lie after the accepted ones; 13/2018 is simply
        // not found.
        const int mes = MesReferencia(ref).toInt();
        const bool depois = MesExiste(mes) && PosicaoNosMesesAceitos(AnoReferencia(ref).toInt(), mes) > 0;
        Mensagens::mostra(
            depois ? QStringLiteral("Contribuinte desobrigado a apresentar o KOVA a partir de 01/2019!")
                   : QString::fromUtf8("Mês de Referência não encontrado!"),
            QString::fromUtf8("Informação"), Mensagens::Icone::Informacao);
        ME_Ref->setFocus();
    }
    InscEst->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    QTPessoaClick();
}

void TF_Gerar::QTPessoaClick() {
    if (QTPessoaIndice() == 1) {
        InscEst->selectAll();
        InscEst->setEnabled(false);
    } else {
        InscEst->setEnabled(true);
    }
}

void TF_Gerar::cb_ArquivosClick() {
    Lancador::abrePasta(Pastas::DirVOR());
}

void TF_Gerar::AvancaGeracao() {
    // The events run every few milliseconds rather than at every one of a thousand
    // steps: the window stays as responsive and the run is not spent painting.
    const bool eventos = !m_eventos.isValid() || m_eventos.elapsed() >= 15;
    if (eventos) QCoreApplication::processEvents();
    // The bar repaints itself at once on nearly every step of a thousand; held back,
    // it is painted with the events that follow, as often as they run.
    Prog->setUpdatesEnabled(false);
    Prog->setValue(std::min(Prog->value() + 1, Prog->maximum()));
    Prog->setUpdatesEnabled(true);
    if (eventos) {
        QCoreApplication::processEvents();
        m_eventos.start();
    }
    if (ganchosGerar().aoAvancar) ganchosGerar().aoAvancar();
    if (!CancelaGeracao) return;
    if (Mensagens::pergunta(QString::fromUtf8("Deseja realmente cancelar a geração do arquivo?"),
                            QString::fromUtf8("Atenção"), Mensagens::Botoes::SimNao,
                            Mensagens::Icone::Pergunta) == Mensagens::Resposta::Sim) {
        Mensagens::mostra(QString::fromUtf8("Geração do arquivo não está completa!"),
                          QString::fromUtf8("Atenção"), Mensagens::Icone::Erro);
        throw Abortar();
    }
    CancelaGeracao = false;
}

void TF_Gerar::OKBtnClick() {
    CancelaGeracao = false;
    PermiteFechar = true;
    if (!FormCloseQuery()) {
        Mensagens::mostra(QString::fromUtf8("Dados Incompletos para geração."), QStringLiteral("Erro!"),
                          Mensagens::Icone::Erro);
        return;
    }
    // The run works on what it was started with: the chosen documents, the month and
    // the list's size are taken now, and the month, the choice and the list stay
    // disabled until the run ends (the events run at every step).
    m_executando = true;
    gb_Dados->setEnabled(false);
    struct FimExecucao {
        bool& flag;
        QWidget* dados;
        ~FimExecucao() {
            flag = false;
            dados->setEnabled(true);
        }
    } fim{m_executando, gb_Dados};

    QList<TDocumentoEntrega> documentos;
    for (int i = 0; i < InscEst->count() && i < ListaDocumentos.size(); ++i)
        if (InscEst->item(i)->isSelected()) documentos << ListaDocumentos.at(i);
    const int linhas = InscEst->count();
    const QString ref = referenciaNormalizada();
    const QString aaaamm = AnoMesReferencia(ref);

    Prog->setValue(0);
    Prog->setMaximum(2 * int(documentos.size()) + 130);
    l_Evento->setText(QString::fromUtf8("Verificando Pendências..."));
    alturaExecucao(true);
    repaint();

    // Validation: every chosen document; any error stops the run before a file is touched.
    // One map module serves every document: the check reads each map through SQL,
    // its datasets stay closed, so nothing of one document reaches the next. It is
    // freed when the checks end, a throw included.
    auto mapa = std::make_unique<TDMDia_MRESC>();
    // The checks of one document after another read the same reference rows (line
    // groups, deadlines, fuel list): while nothing is written they are read once.
    std::optional<LeiturasRepetidas> leituras;
    leituras.emplace();
    bool erros = false;
    for (const TDocumentoEntrega& d : std::as_const(documentos)) {
        bool ok = true;
        bool validou = false;
        if (d.Tipo == EntregaSitdia) {
            QtdErros = 0;
            if (existe(QStringLiteral("SELECT 1 FROM SITDIA WHERE CDINSCEST = ? AND DTREF = ?"),
                       {d.Inscricao, ref})) {
                mapa->AbreMRESCVerificacao(d.Inscricao, ref);
                ok = validaDIA(d.Inscricao, ref, *mapa);
                validou = true;
            }
        } else if (d.Tipo == EntregaDS) {
            QtdErros = 0;
            if (existe(QStringLiteral("SELECT 1 FROM DIASIMPL WHERE NRINSCEST = ? AND DTREF = ?"),
                       {d.Inscricao, aaaamm})) {
                ok = validaDS(d.Inscricao, aaaamm);
                validou = true;
            }
        }
        if (validou && QtdErros > 0) {
            erros = true;
            Mensagens::mostra(
                QString::fromUtf8("Pendências foram encontradas no KOVA %1 do mês %2: Não é possivel "
                                  "gerar o arquivo enquanto existirem pendências.")
                    .arg(d.Inscricao, ref),
                QStringLiteral("Atenção!"), Mensagens::Icone::Erro);
            PermiteFechar = false;
        }
        if (!ok) {
            alturaExecucao(false);
            return;
        }
        AvancaGeracao();
    }
    mapa.reset();
    leituras.reset();
    if (erros) {
        PermiteFechar = false;
        alturaExecucao(false);
        return;
    }

    OKBtn->setEnabled(false);
    Prog->setValue(0);
    int maximo = 144 + linhas;
    maximo += maximo / 10 + 3;
    Prog->setMaximum(maximo);
    l_Evento->setText(QStringLiteral("Preparando arquivos..."));

    // Staging: a folder of its own, emptied before the copy and whenever the run ends.
    LimpaEntrega limpa;
    limpa.ativa = true;
    QDir().mkpath(Pastas::DirEntrega());
    LimpaPasta(Pastas::DirEntrega());
    QList<QStringList> listas{{}, {}, {}};
    for (const TDocumentoEntrega& d : std::as_const(documentos)) {
        if (d.Tipo >= 1 && d.Tipo <= 3)
            listas[d.Tipo - 1] << QLatin1Char('"') + d.Inscricao + QLatin1Char('"');
    }
    const TPassoProgresso passo = [this](int) { AvancaGeracao(); };
    CopiaTabelasContribuintes(Pastas::DirTabelas(), Pastas::DirEntrega(), listas, ref, 2, ModoEntrega, passo);

    GravaRecibo(documentos, ref, Banco::principal(), passo);
    for (int i = 0; i < 3; ++i)
        AvancaGeracao();

    l_Evento->setText(QString::fromUtf8("Gerando arquivo para transmissão com VOR..."));
    repaint();
    aguarda(5);
    QCoreApplication::processEvents();

    QString arquivo;
    const bool gerado = GerarMidia(ListaTabelasMidia(Pastas::DirEntrega()), ref, arquivo);
    AvancaGeracao();
    LimpaPasta(Pastas::DirEntrega());
    AvancaGeracao();
    l_Evento->setText(QStringLiteral("Finalizado!"));
    Prog->setValue(Prog->maximum());
    if (!gerado) return;

    lb_Arquivo->setText(QFileInfo(arquivo).fileName());
    const QString nome = QLatin1Char('"') + lb_Arquivo->text() + QLatin1Char('"');
    const QString transmissor = Pastas::Transmissor();
    if (!transmissor.isEmpty() && QFileInfo(transmissor).isFile()) {
        if (Mensagens::pergunta(
                QStringLiteral("Geração do arquivo ") + nome +
                    QString::fromUtf8(" realizada com sucesso!\rDeseja transmitir o arquivo agora?"),
                QStringLiteral("Confirma?"), Mensagens::Botoes::SimNao,
                Mensagens::Icone::Pergunta) == Mensagens::Resposta::Sim)
            // The full path is the only argument, blanks and all.
            if (!Lancador::inicia(transmissor, {QDir::toNativeSeparators(arquivo)}))
                Mensagens::mostra(QStringLiteral("Não foi possível iniciar o VOR:\r\r") +
                                      QDir::toNativeSeparators(transmissor),
                                  QStringLiteral("Erro!"), Mensagens::Icone::Erro);
    } else {
        Mensagens::mostra(
            QStringLiteral("Geração do arquivo ") + nome +
                QString::fromUtf8(" realizada com sucesso, \rentretanto o VOR não pôde ser localizado "
                                  "neste computador, \rproceda a instalação do VOR ou transmita a "
                                  "partir de outro computador!"),
            QString::fromUtf8("Informação"), Mensagens::Icone::Informacao);
        cb_ArquivosClick();
    }
}

void MostraGerar(QWidget* parent) {
    TF_Gerar F_Gerar(parent);
    F_Gerar.lb_Arquivo->clear();
    F_Gerar.lb_MsgNomeArquivo->setVisible(false);
    executaModal(F_Gerar);
}
