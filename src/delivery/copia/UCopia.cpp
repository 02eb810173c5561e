#include "UCopia.h"

#include "Banco.h"
#include "Erros.h"
#include "Indexar.h"
#include "Lancador.h"
#include "Mensagens.h"
#include "Modal.h"
#include "Pastas.h"
#include "UComandUtil.h"
#include "UDMCopia.h"
#include "UExpurgo.h"
#include "UProg.h"
#include "UTabelas.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QVBoxLayout>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

const QString kCR = QStringLiteral("\r");
const QString kNaoRestaura = QStringLiteral("Não é possível restaurar a cópia de segurança.");

// A read-only connection of its own on one file, closed with what was kept for it on
// exit.
class LeituraAvulsa : public ConexaoPropria {
public:
    explicit LeituraAvulsa(const QString& arquivo) : ConexaoPropria(arquivo, ConexaoPropria::Leitura) {}
};

bool ehBancoSQLite(const QString& arquivo) {
    QFile f(arquivo);
    return f.open(QIODevice::ReadOnly) && f.read(16) == QByteArray("SQLite format 3\0", 16);
}

QString motivoSistema() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The progress window of one action, owned by the backup window and freed at its end.
// While it lives it is the shared F_Prog.
class JanelaProgresso {
public:
    JanelaProgresso(QWidget* dono, const QString& evento, int maximo) : m_anterior(F_Prog) {
        m_janela = std::make_unique<TF_Prog>(dono);
        m_janela->Gauge->setRange(0, maximo);
        m_janela->Gauge->setValue(0);
        m_janela->lb_Evento->setText(evento);
        m_janela->show();
        m_janela->repaint();
        F_Prog = m_janela.get();
    }
    ~JanelaProgresso() { F_Prog = m_anterior; }
    JanelaProgresso(const JanelaProgresso&) = delete;
    JanelaProgresso& operator=(const JanelaProgresso&) = delete;
    TF_Prog& janela() { return *m_janela; }
    TPassoProgresso passo() {
        return [this](int v) { m_janela->AvancaProgresso(v); };
    }

private:
    TF_Prog* m_anterior;
    std::unique_ptr<TF_Prog> m_janela;
};

} // namespace

// ====================================================================== routines

QList<QStringList> ListasCopiaSeguranca(const QStringList& Inscricoes) {
    QStringList aspas;
    for (const QString& i : Inscricoes)
        aspas << QLatin1Char('"') + i + QLatin1Char('"');
    return {aspas, aspas, aspas};
}

void ColocaCopiaSeguranca(const QString& Origem, const QString& Destino, const TPassoProgresso& Progresso,
                          int Valor) {
    const QString origem = Banco::arquivo(Origem);
    // The backup folder (a link to a folder is followed: the folder it names is replaced).
    QString alvo = QDir::cleanPath(QDir(Destino).absolutePath());
    if (QFileInfo(alvo).isSymLink()) alvo = QFileInfo(alvo).canonicalFilePath();
    const QString destino = Banco::arquivo(alvo);
    if (!QFileInfo(origem).isFile())
        throw ErroRegra(
            QStringLiteral("A cópia de segurança %1 não foi criada.").arg(QDir::toNativeSeparators(origem)));
    LimpaSobrasCopia(alvo);
    if (!QDir(alvo).exists() && !QDir().mkpath(alvo))
        throw ErroRegra(
            QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(alvo)));

    // The new backup goes into a new folder beside the old one, which is then swapped
    // in whole: the old file's journal or WAL (which SQLite would play into whatever
    // kova.db stands beside it) never meets the new file, and a backup stopped at any
    // moment leaves the old folder or the new one. Sub-folders are kept, by links.
    const QString nova = PastaNovaCopia(alvo);
    const QString novo = Banco::arquivo(nova);
    const auto naoGravou = [&](const QString& motivo) {
        return ErroRegra(QStringLiteral("Não foi possível gravar a cópia de segurança %1.")
                             .arg(QDir::toNativeSeparators(destino)) +
                         kCR + motivo);
    };
    try {
        if (!QDir().mkpath(nova))
            throw ErroRegra(
                QStringLiteral("Não foi possível criar a pasta %1.").arg(QDir::toNativeSeparators(nova)));
        QFile::setPermissions(nova, QFile::permissions(alvo));
        for (const QFileInfo& sub :
             QDir(alvo).entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (!sub.isSymLink()) ReplicaPasta(sub.absoluteFilePath(), comBarra(nova) + sub.fileName());
        if (std::rename(QFile::encodeName(origem).constData(), QFile::encodeName(novo).constData()) != 0) {
            if (errno != EXDEV) throw naoGravou(motivoSistema());
            // Another file system: a copy taken through SQLite.
            try {
                LeituraAvulsa c(origem);
                if (!c.aberta()) throw ErroRegra(c.db().lastError().text());
                executa(c.db(), QStringLiteral("VACUUM INTO ?"), {novo});
            } catch (const std::exception& e) {
                throw naoGravou(textoExcecao(e));
            }
            QFile::remove(origem);
        }
        TrocaPastas(nova, alvo);
    } catch (...) {
        LimpaSobrasCopia(alvo);
        throw;
    }
    if (Progresso) Progresso(Valor);
}

void FazCopiaSeguranca(const QStringList& Inscricoes, const TPassoProgresso& Progresso, int Valor,
                       const std::function<void(const QString&)>& Evento) {
    // A backup of nobody would put empty tables in place of the last good backup and
    // drop the files beside it: refused before anything is touched, whoever calls.
    if (std::all_of(Inscricoes.cbegin(), Inscricoes.cend(),
                    [](const QString& i) { return i.trimmed().isEmpty(); }))
        throw ErroRegra(QStringLiteral("Não há contribuintes para a Cópia de Segurança.") + kCR +
                        QStringLiteral("A cópia de segurança anterior foi mantida."));
    // The staging folder is made and emptied; a failure here shows up in the copy.
    QDir().mkpath(Pastas::DirSegTmp());
    LimpaPasta(Pastas::DirSegTmp());
    QDir().mkpath(Pastas::DirSeguranca());
    try {
        CopiaTabelasContribuintes(Pastas::DirTabelas(), Pastas::DirSegTmp(), ListasCopiaSeguranca(Inscricoes),
                                  QString(), 1, ModoCopia, Progresso, Valor);
        if (Evento) Evento(QStringLiteral("Copiando Arquivos..."));
        ColocaCopiaSeguranca(Pastas::DirSegTmp(), Pastas::DirSeguranca(), Progresso, Valor);
    } catch (...) {
        LimpaPasta(Pastas::DirSegTmp());
        throw;
    }
    LimpaPasta(Pastas::DirSegTmp());
}

QString ProblemaCopiaRestauracao(const QString& Pasta) {
    const QString arquivo = Banco::arquivo(Pasta);
    const QString copie = QStringLiteral("Copie os arquivos para a pasta de Restauração e tente novamente.");
    if (!QFileInfo(arquivo).isFile()) return kNaoRestaura + kCR + kCR + copie;
    const QString invalida =
        kNaoRestaura + kCR + kCR +
        QStringLiteral("O arquivo %1 da pasta de Restauração não é uma cópia de segurança do KOVA.")
            .arg(Banco::nomeArquivo());
    if (!ehBancoSQLite(arquivo)) return invalida;
    LeituraAvulsa c(arquivo);
    if (!c.aberta()) return invalida;
    QSqlQuery q(c.db());
    if (!q.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"))) return invalida;
    QStringList tabelas;
    while (q.next())
        tabelas << q.value(0).toString();
    for (const TInfoTable& t : CatalogoTabelas())
        if (t.NaCopia && tabelas.contains(t.Nome, Qt::CaseInsensitive)) return QString();
    return invalida;
}

// ====================================================================== window

TF_Copia::TF_Copia(QWidget* parent) : DialogoOcupado(parent), m_dm(std::make_unique<TDMCopia>()) {
    DMCopia = m_dm.get();
    setObjectName(QStringLiteral("F_Copia"));
    setWindowTitle(QStringLiteral("Copia de Segurança"));

    auto* gbCopia = new QGroupBox(QStringLiteral("Cópia"), this);
    gbCopia->setObjectName(QStringLiteral("gb_Copia"));
    rb_Total = new QRadioButton(QStringLiteral("Total"), gbCopia);
    rb_Total->setObjectName(QStringLiteral("rb_Total"));
    rb_Contr = new QRadioButton(QStringLiteral("Por Contribuinte"), gbCopia);
    rb_Contr->setObjectName(QStringLiteral("rb_Contr"));
    auto* cabInsc = new QLabel(QStringLiteral("Insc. Est."), gbCopia);
    cabInsc->setObjectName(QStringLiteral("lb_CabInscricao"));
    auto* cabRazao = new QLabel(QStringLiteral(" Razão Social"), gbCopia);
    cabRazao->setObjectName(QStringLiteral("lb_CabRazao"));
    lb_Contrib = new QListWidget(gbCopia);
    lb_Contrib->setObjectName(QStringLiteral("lb_Contrib"));
    lb_Contrib->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QFont fixa = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    lb_Contrib->setFont(fixa);
    cabInsc->setFont(fixa);
    cabRazao->setFont(fixa);
    // The razão social heading stands over the names, after the registration's 12
    // characters and the blanks between.
    cabInsc->setFixedWidth(QFontMetrics(fixa).horizontalAdvance(QString(14, QLatin1Char('0'))));
    auto* lc = new QVBoxLayout(gbCopia);
    auto* lr = new QHBoxLayout;
    lr->addWidget(rb_Total);
    lr->addWidget(rb_Contr);
    lr->addStretch();
    lc->addLayout(lr);
    auto* lh = new QHBoxLayout;
    lh->setSpacing(0);
    lh->addWidget(cabInsc);
    lh->addWidget(cabRazao, 1);
    lc->addLayout(lh);
    lc->addWidget(lb_Contrib, 1);

    auto* gbRestaura = new QGroupBox(QStringLiteral("Restauração"), this);
    gbRestaura->setObjectName(QStringLiteral("gb_Restauracao"));
    rb_Limpa = new QRadioButton(QStringLiteral("Limpar Banco de Dados antes da Restauração"), gbRestaura);
    rb_Limpa->setObjectName(QStringLiteral("rb_Limpa"));
    rb_Sobrepor = new QRadioButton(QStringLiteral("Sobrepor Documentos já Existentes"), gbRestaura);
    rb_Sobrepor->setObjectName(QStringLiteral("rb_Sobrepor"));
    rb_NRestaura = new QRadioButton(QStringLiteral("Não Restaurar Documentos já Existentes"), gbRestaura);
    rb_NRestaura->setObjectName(QStringLiteral("rb_NRestaura"));
    auto* lrest = new QVBoxLayout(gbRestaura);
    lrest->addWidget(rb_Limpa);
    lrest->addWidget(rb_Sobrepor);
    lrest->addWidget(rb_NRestaura);

    // One exclusive group across both boxes: exactly one of the five is on.
    Escolhas = new QButtonGroup(this);
    Escolhas->setObjectName(QStringLiteral("Escolhas"));
    Escolhas->setExclusive(true);
    for (QRadioButton* rb : {rb_Total, rb_Contr, rb_Limpa, rb_Sobrepor, rb_NRestaura})
        Escolhas->addButton(rb);
    rb_Total->setChecked(true);

    OKBtn = new QPushButton(QStringLiteral("OK"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("Cancelar"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    cb_Copia = new QPushButton(QStringLiteral("Cópia"), this);
    cb_Copia->setObjectName(QStringLiteral("cb_Copia"));
    cb_Copia->setToolTip(QStringLiteral("Abrir pasta da cópia de segurança"));
    cb_Copia->setAutoDefault(false);
    cb_Restaura = new QPushButton(QStringLiteral("Restaura"), this);
    cb_Restaura->setObjectName(QStringLiteral("cb_Restaura"));
    cb_Restaura->setToolTip(QStringLiteral("Abrir pasta da restauração da cópia de segurança"));
    cb_Restaura->setAutoDefault(false);

    auto* botoes = new QHBoxLayout;
    botoes->addWidget(cb_Copia);
    botoes->addWidget(cb_Restaura);
    botoes->addStretch();
    botoes->addWidget(OKBtn);
    botoes->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(gbCopia, 1);
    layout->addWidget(gbRestaura);
    layout->addLayout(botoes);
    resize(520, 460);

    // The handlers follow the buttons also when code turns them on.
    for (QRadioButton* rb : {rb_Total, rb_Contr})
        connect(rb, &QRadioButton::toggled, this, [this](bool ligado) {
            if (ligado) rb_TotalClick();
        });
    for (QRadioButton* rb : {rb_Limpa, rb_Sobrepor, rb_NRestaura})
        connect(rb, &QRadioButton::toggled, this, [this](bool ligado) {
            if (ligado) rb_LimpaClick();
        });
    connect(OKBtn, &QPushButton::clicked, this, [this] {
        // The events run at every step of a backup or restore: a second OK then (or
        // any other choice) would start a second run over the first one's files.
        if (m_executando) return;
        m_manterAberta = false;
        m_executando = true;
        for (QWidget* w : entradas())
            w->setEnabled(false);
        protegido([this] { OKBtnClick(); });
        for (QWidget* w : entradas())
            w->setEnabled(true);
        m_executando = false;
        // Every end of OK closes the window, also a failure; only a missing copy to
        // restore keeps it open.
        if (!m_manterAberta) accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { reject(); });
    connect(cb_Copia, &QPushButton::clicked, this, [this] { protegido([this] { cb_CopiaClick(); }); });
    connect(cb_Restaura, &QPushButton::clicked, this, [this] { protegido([this] { cb_RestauraClick(); }); });
    rb_TotalClick();
}

TF_Copia::~TF_Copia() {
    // The purge runs whenever the window goes, whether an action ran or not.
    protegido([] { ExpurgaDocumentosObsoletos(); });
    if (DMCopia == m_dm.get()) DMCopia = nullptr;
}

QList<QWidget*> TF_Copia::entradas() const {
    return {lb_Contrib->parentWidget(), rb_Limpa->parentWidget(), OKBtn, CancelBtn, cb_Copia, cb_Restaura};
}

void TF_Copia::FormShow() {
    Dataset& t = m_dm->t_Contr;
    t.close();
    t.setDatabase(Banco::principal());
    t.open();
    lb_Contrib->clear();
    const Field& inscricao = t.field(QStringLiteral("NRINSCEST"));
    const Field& razao = t.field(QStringLiteral("DSRAZAOSOC"));
    for (t.first(); !t.eof(); t.next())
        lb_Contrib->addItem(inscricao.asString() + QStringLiteral("   ") + razao.asString());
    lb_Contrib->selectAll();
    t.close();
    rb_Total->setChecked(true);
    rb_TotalClick();
    rb_Total->setFocus();
}

void TF_Copia::rb_TotalClick() {
    lb_Contrib->setEnabled(rb_Contr->isChecked());
    if (!lb_Contrib->isEnabled()) lb_Contrib->selectAll();
}

void TF_Copia::rb_LimpaClick() {
    lb_Contrib->setEnabled(false);
    lb_Contrib->clearSelection();
}

int TF_Copia::ModoRestauracaoEscolhido() const {
    if (rb_Limpa->isChecked()) return RestauraLimpa;
    if (rb_Sobrepor->isChecked()) return RestauraSobrepoe;
    if (rb_NRestaura->isChecked()) return RestauraMantem;
    return -1;
}

void TF_Copia::OKBtnClick() {
    const int modo = ModoRestauracaoEscolhido();
    // A backup of no taxpayer would put empty tables in place of the last backup:
    // whether nobody was chosen or nobody is registered (data lost, a new machine).
    if (modo < 0 && lb_Contrib->selectedItems().isEmpty()) {
        m_manterAberta = true;
        Mensagens::mostra(
            rb_Contr->isChecked() && lb_Contrib->count() > 0
                ? QStringLiteral("Selecione ao menos um contribuinte para a Cópia de Segurança.")
                : QStringLiteral("Não há contribuintes cadastrados para a Cópia de Segurança."),
            QStringLiteral("Atenção!"), Mensagens::Icone::Atencao);
        return;
    }
    if (modo < 0)
        fazCopia();
    else
        fazRestauracao(modo);
    LimpaPasta(Pastas::DirSegTmp());
    Mensagens::mostra(modo < 0 ? QStringLiteral("Cópia de Segurança concluída com sucesso.")
                               : QStringLiteral("Restauração dos dados concluída com sucesso."),
                      QStringLiteral("Informação"), Mensagens::Icone::Informacao);
}

void TF_Copia::fazCopia() {
    JanelaProgresso progresso(this, QStringLiteral("Preparando arquivos..."), 144 + 96);
    // Each selected line's registration: its first 12 characters (a producer's
    // shorter registration without the blanks that follow it).
    QStringList inscricoes;
    for (int i = 0; i < lb_Contrib->count(); ++i)
        if (lb_Contrib->item(i)->isSelected()) inscricoes << lb_Contrib->item(i)->text().left(12).trimmed();
    FazCopiaSeguranca(inscricoes, progresso.passo(), 0, [&](const QString& evento) {
        progresso.janela().lb_Evento->setText(evento);
        progresso.janela().repaint();
    });
    progresso.janela().Gauge->setValue(progresso.janela().Gauge->maximum());
}

void TF_Copia::fazRestauracao(int modo) {
    QDir().mkpath(Pastas::DirSegTmp());
    LimpaPasta(Pastas::DirSegTmp());
    QDir().mkpath(Pastas::DirSeguranca());
    const QString problema = ProblemaCopiaRestauracao(Pastas::DirRestauracao());
    if (!problema.isEmpty()) {
        m_manterAberta = true;
        throw ErroRegra(problema);
    }
    JanelaProgresso progresso(this, QStringLiteral("Restaurando dados..."), 96);
    QString origem = Pastas::DirRestauracao();
    if (origem.endsWith(QLatin1Char('/'))) origem.chop(1);
    RestauraTabelas(origem, Pastas::DirTabelas(), modo, ModoCopia, progresso.passo());
}

void TF_Copia::cb_CopiaClick() {
    Lancador::abrePasta(Pastas::DirSeguranca());
}

void TF_Copia::cb_RestauraClick() {
    Lancador::abrePasta(Pastas::DirRestauracao());
}

void MostraCopiaSeguranca(QWidget* dono) {
    auto janela = std::make_unique<TF_Copia>(dono);
    janela->FormShow();
    executaModal(*janela);
}
