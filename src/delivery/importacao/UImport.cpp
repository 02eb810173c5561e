/*
 * Shows a modal two-page window that picks a file from a folder tree and runs its import, with a
 * log and a progress bar. MostraImportacao drives the life cycle: FormShow creates the data
 * module, the modal loop runs, and FormClose closes the tables and frees the module. Choosing a
 * folder goes through defineDiretorio, which fills the file list that arquivoEscolhido later
 * reads. Concluir leads to importa, which hands the open file and two callbacks to TImportacao.
 * The flag m_executando marks that run, because the progress callback processes window events in
 * the middle of it.
 */
#include "UImport.h"

#include "Erros.h"
#include "Mensagens.h"
#include "Modal.h"
#include "UDMImport.h"
#include "UImportacao.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

// Set by the constructor and cleared by the destructor; it does not own the window.
TF_Import* F_Import = nullptr;

namespace {
QPushButton* botao(QWidget* pai, const char* nome, const QString& texto) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(QString::fromLatin1(nome));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter would then press
    // one of them.
    b->setAutoDefault(false);
    return b;
}
} // namespace

TF_Import::TF_Import(QWidget* parent) : DialogoOcupado(parent) {
    F_Import = this;
    setObjectName(QStringLiteral("F_Import"));
    setWindowTitle(QStringLiteral("Importar Arquivo"));
    resize(620, 420);

    pc_Import = new QStackedWidget(this); // a page control whose tabs are hidden
    pc_Import->setObjectName(QStringLiteral("pc_Import"));

    // Page 1: the folder tree and the files of the chosen folder.
    auto* p1 = new QWidget(pc_Import);
    p1->setObjectName(QStringLiteral("ts_Arquivo"));
    lb_Selecione = new QLabel(QStringLiteral("Selecione o Arquivo para Importar"), p1);
    lb_Selecione->setObjectName(QStringLiteral("lb_Selecione"));
    m_pastas = new QFileSystemModel(this);
    m_pastas->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_pastas->setRootPath(QDir::rootPath());
    tv_Pastas = new QTreeView(p1);
    tv_Pastas->setObjectName(QStringLiteral("tv_Pastas"));
    tv_Pastas->setModel(m_pastas);
    // Column 0 holds the name; the size, type and date columns would take room from the tree.
    for (int c = 1; c < m_pastas->columnCount(); ++c)
        tv_Pastas->hideColumn(c);
    tv_Pastas->header()->hide();
    tv_Pastas->setSortingEnabled(true);
    tv_Pastas->sortByColumn(0, Qt::AscendingOrder);
    lb_Arq = new QListWidget(p1);
    lb_Arq->setObjectName(QStringLiteral("lb_Arq"));
    cb_Avancar = botao(p1, "cb_Avancar", QStringLiteral("Avançar >>"));
    cb_Cancelar = botao(p1, "cb_Cancelar", QStringLiteral("Cancelar"));
    {
        auto* listas = new QHBoxLayout;
        listas->addWidget(tv_Pastas, 1);
        listas->addWidget(lb_Arq, 1);
        auto* botoes = new QHBoxLayout;
        botoes->addStretch();
        botoes->addWidget(cb_Avancar);
        botoes->addWidget(cb_Cancelar);
        auto* l = new QVBoxLayout(p1);
        l->addWidget(lb_Selecione);
        l->addLayout(listas, 1);
        l->addLayout(botoes);
    }

    // Page 2: the log.
    auto* p2 = new QWidget(pc_Import);
    p2->setObjectName(QStringLiteral("ts_Importa"));
    mm_Log = new QPlainTextEdit(p2);
    mm_Log->setObjectName(QStringLiteral("mm_Log"));
    mm_Log->setReadOnly(true);
    mm_Log->setLineWrapMode(QPlainTextEdit::NoWrap);
    mm_Log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    mm_Log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    lb_Pressione = new QLabel(QStringLiteral("Pressione Concluir para Importar o arquivo"), p2);
    lb_Pressione->setObjectName(QStringLiteral("lb_Pressione"));
    pb_Progresso = new QProgressBar(p2);
    pb_Progresso->setObjectName(QStringLiteral("pb_Progresso"));
    // The bar counts thousandths of the file, whatever its size in bytes.
    pb_Progresso->setRange(0, 1000);
    pb_Progresso->setValue(0);
    pb_Progresso->setTextVisible(false);
    cb_Voltar = botao(p2, "cb_Voltar", QStringLiteral("<< Voltar"));
    cb_Conclui = botao(p2, "cb_Conclui", QStringLiteral("Concluir"));
    cb_cancel = botao(p2, "cb_cancel", QStringLiteral("Cancelar"));
    {
        auto* botoes = new QHBoxLayout;
        botoes->addStretch();
        botoes->addWidget(cb_Voltar);
        botoes->addWidget(cb_Conclui);
        botoes->addWidget(cb_cancel);
        auto* l = new QVBoxLayout(p2);
        l->addWidget(mm_Log, 1);
        l->addWidget(lb_Pressione);
        l->addWidget(pb_Progresso);
        l->addLayout(botoes);
    }
    pc_Import->addWidget(p1);
    pc_Import->addWidget(p2);
    auto* l = new QVBoxLayout(this);
    l->addWidget(pc_Import);

    // setModel gives the view a new selection model, so a connection made before it would listen
    // to the wrong object.
    connect(tv_Pastas->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& atual) {
                if (atual.isValid()) protegido([&] { defineDiretorio(m_pastas->filePath(atual)); });
            });
    // The tree fills and sorts itself in the background: the chosen folder is brought
    // back into view as its parents arrive.
    connect(m_pastas, &QFileSystemModel::directoryLoaded, this, [this](const QString& carregada) {
        if (m_pasta.startsWith(carregada)) tv_Pastas->scrollTo(tv_Pastas->currentIndex());
    });
    connect(lb_Arq, &QListWidget::itemDoubleClicked, this, [this] {
        if (cb_Avancar->isEnabled()) cb_AvancarClick();
    });
    connect(cb_Avancar, &QPushButton::clicked, this, [this] { cb_AvancarClick(); });
    connect(cb_Cancelar, &QPushButton::clicked, this, [this] { reject(); });
    connect(cb_Voltar, &QPushButton::clicked, this, [this] { cb_VoltarClick(); });
    connect(cb_Conclui, &QPushButton::clicked, this, [this] { cb_ConcluiClick(); });
    connect(cb_cancel, &QPushButton::clicked, this, [this] { reject(); });

    // There are no drives here: the list starts in the user's home folder.
    defineDiretorio(QDir::homePath());
}

TF_Import::~TF_Import() {
    FormClose();
    // A newer window may have taken the pointer over, and its value must then be left alone.
    if (F_Import == this) F_Import = nullptr;
}

void TF_Import::FormShow() {
    cb_Conclui->setEnabled(true);
    cb_Voltar->setEnabled(true);
    mm_Log->clear();
    pb_Progresso->setValue(0);
    pc_Import->setCurrentIndex(0);
    cb_cancel->setText(QStringLiteral("Cancelar"));
    // DMImport is a plain pointer to the module that m_dm owns, so it has to be set again for each
    // new module.
    m_dm = std::make_unique<TDMImport>();
    DMImport = m_dm.get();
}

void TF_Import::FormClose() {
    // This test lets the close run twice: MostraImportacao calls it, and then the destructor does.
    if (!m_dm) return;
    m_dm->FechaTabelas();
    m_dm.reset();
}

void TF_Import::defineDiretorio(const QString& Pasta) {
    m_pasta = QDir::cleanPath(Pasta);
    // Emptying the list also drops its selection, so after a change of folder arquivoEscolhido is
    // empty until a file is picked.
    lb_Arq->clear();
    const QDir dir(m_pasta);
    for (const QString& nome : dir.entryList(QDir::Files, QDir::Name))
        lb_Arq->addItem(nome);
    const QModelIndex indice = m_pastas->index(m_pasta);
    // Skipped when the call came from a choice in the tree, whose current index is already this
    // folder.
    if (indice.isValid() && tv_Pastas->currentIndex() != indice) {
        // Without the block, setCurrentIndex would emit currentChanged and call this method again.
        const QSignalBlocker bloqueio(tv_Pastas->selectionModel());
        tv_Pastas->setCurrentIndex(indice);
        tv_Pastas->scrollTo(indice);
    }
}

QString TF_Import::arquivoEscolhido() const {
    const QListWidgetItem* item = lb_Arq->currentItem();
    // A list can have a current item that is not selected, for example after a Ctrl+click removes
    // the selection; that counts as no choice.
    if (!item || !item->isSelected()) return {};
    return QDir(m_pasta).filePath(item->text());
}

void TF_Import::cb_AvancarClick() {
    protegido([&] {
        // The throw leaves the lambda before the page changes, so the wizard stays on page 1.
        if (arquivoEscolhido().isEmpty()) throw ErroRegra(QStringLiteral("Escolha o Nome do Arquivo!"));
        pc_Import->setCurrentIndex(1);
    });
}

void TF_Import::cb_VoltarClick() {
    pc_Import->setCurrentIndex(0);
}

void TF_Import::cb_ConcluiClick() {
    // Events are processed during an import, so a second call could arrive here and start a nested
    // run on the same data module.
    if (m_executando) return;
    protegido([&] { importa(); });
}

void TF_Import::importa() {
    // Both buttons stay disabled after a run, whether it ends well or fails; FormShow enables them
    // again.
    cb_Conclui->setEnabled(false);
    cb_Voltar->setEnabled(false);
    QFile arquivo(arquivoEscolhido());
    if (arquivo.fileName().isEmpty() || !arquivo.open(QIODevice::ReadOnly)) {
        // Nothing was read: another file may still be chosen.
        cb_Conclui->setEnabled(true);
        cb_Voltar->setEnabled(true);
        throw ErroRegra(QStringLiteral("Problemas para abrir este arquivo."));
    }
    if (!m_dm) FormShow();

    // While the file is read nothing else of the window may act.
    m_executando = true;
    cb_cancel->setEnabled(false);
    // The destructor runs on a normal return and on an exception alike, so a failed import cannot
    // leave the window locked. It also runs after the closing messages, so the window still counts
    // as busy while they are shown.
    struct Fim {
        TF_Import* w;
        ~Fim() {
            w->m_executando = false;
            w->cb_cancel->setEnabled(true);
        }
    } fim{this};

    m_dm->AbreTabelas();
    TImportacao importacao(
        arquivo, *m_dm, [this](const QString& texto) { mm_Log->appendPlainText(texto); },
        [this](qint64 lidos, qint64 total) {
            // Multiplying before dividing keeps the fraction: 250 of 2000 bytes gives 250000 /
            // 2000 = 125. A total of 0 gives 0 instead of a division by zero, and the cap keeps
            // the value within the bar's range.
            pb_Progresso->setValue(total > 0 ? int(qMin<qint64>(1000, lidos * 1000 / total)) : 0);
            // The import runs on the window's own thread, so without this call the bar and the log
            // would not repaint until the end.
            QCoreApplication::processEvents();
        });
    try {
        importacao.Executa();
    } catch (...) {
        // The file and the tables are closed first, then the failure goes on to protegido in
        // cb_ConcluiClick.
        arquivo.close();
        m_dm->FechaTabelas();
        throw;
    }
    arquivo.close();
    m_dm->FechaTabelas();
    // The last report can fall short of 1000 when bytes remain after the record that stops the
    // reading.
    pb_Progresso->setValue(1000);
    cb_cancel->setText(QStringLiteral("Fechar"));
    // Many refused records may set the same flag; it is read once here, so the user gets one
    // message rather than one per record.
    if (importacao.AnteriorA2006)
        Mensagens::mostra(
            QStringLiteral("Os documentos com referência anterior a 01/2006 não foram importados. "
                           "Utilize o programa da MERUL para realizar a importação destes documentos."),
            QStringLiteral("Atenção"), Mensagens::Icone::Atencao);
    if (importacao.PosteriorA2019)
        Mensagens::mostra(
            QStringLiteral("Os documentos com referência posterior a 01/2019 não foram importados. "
                           "Os contribuintes estão desobrigados a entregar o KOVA a partir de 01/2019."),
            QStringLiteral("Atenção"), Mensagens::Icone::Atencao);
}

void MostraImportacao(QWidget* Dono) {
    TF_Import janela(Dono);
    // FormShow comes before the modal loop so that the window opens on page 1 with an empty log
    // and a fresh data module.
    janela.FormShow();
    try {
        executaModal(janela);
    } catch (...) {
        janela.FormClose();
        throw;
    }
    janela.FormClose();
}
