#include "UPrincip.h"

#include "Ajuda.h"
#include "Banco.h"
#include "Configuracao.h"
#include "Dataset.h"
#include "DialogoArquivo.h"
#include "Erros.h"
#include "Indexar.h"
#include "Lancador.h"
#include "Mensagens.h"
#include "Modal.h"
#include "Pastas.h"
#include "UAtualizaVersao.h"
#include "UComandDocumento.h"
#include "UComandExclusao.h"
#include "UConsult.h"
#include "UCopia.h"
#include "UDMDia.h"
#include "UDMDia_MRESC.h"
#include "UDia.h"
#include "UEspelho.h"
#include "UExpurgo.h"
#include "UGerar.h"
#include "UImport.h"
#include "ULimiteEntrega.h"
#include "UMRESCEstabelecimentos.h"
#include "UMRESCLiminares.h"
#include "UNovidades.h"
#include "UNovoDoc.h"
#include "UPend.h"
#include "USaidas.h"
#include "USobre.h"
#include "UTools.h"
#include "UUfir.h"
#include "UVersao.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

TF_Princip* F_Princip = nullptr;

namespace {
const char* AjudaPadrao = "Help/KOVA2005.HLP";

// The items that act on the open document: off until a document is ready, off again
// when it closes (the check button goes with them).
constexpr const char* ItensDocumento[] = {"Eliminar1", "Fechar1", "VerificarPendencias1"};

bool ehItemDocumento(const QString& nome) {
    for (const char* item : ItensDocumento)
        if (nome == QLatin1String(item)) return true;
    return false;
}

QLabel* painel(QWidget* pai, const char* nome, int largura) {
    auto* l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setTextFormat(Qt::PlainText);
    if (largura > 0) l->setMinimumWidth(largura);
    return l;
}
} // namespace

TF_Princip::TF_Princip(QWidget* parent) : QMainWindow(parent) {
    F_Princip = this;
    setObjectName(QStringLiteral("F_Princip"));
    setWindowTitle(QString::fromUtf8(TituloProduto));

    // Creation: help file, flags, settings, purge.
    Ajuda::defineArquivo(Pastas::arquivoDoPrograma(QString::fromLatin1(AjudaPadrao)));
    GravaAoFechar = true;

    auto* barra = addToolBar(QStringLiteral("Barra"));
    barra->setObjectName(QStringLiteral("TopBar"));
    barra->setMovable(false);
    SB_Abrir = new QToolButton(barra);
    SB_Abrir->setObjectName(QStringLiteral("SB_Abrir"));
    SB_Abrir->setText(QStringLiteral("Abrir"));
    SB_Abrir->setToolTip(QStringLiteral("Abrir Documento"));
    SB_Abrir->setAutoRaise(true);
    SB_Abrir->setEnabled(false); // enabled with the "Abrir..." command
    SB_Verifica = new QToolButton(barra);
    SB_Verifica->setObjectName(QStringLiteral("SB_Verifica"));
    SB_Verifica->setText(QStringLiteral("Verificar"));
    SB_Verifica->setToolTip(QStringLiteral("Verificar Pendencias"));
    SB_Verifica->setAutoRaise(true);
    SB_Verifica->setEnabled(false);
    // Flat speed buttons: they never take the keyboard focus, so a key typed into a
    // page cannot reach them (a space on a focused "Abrir" would close the document).
    for (QToolButton* b : {SB_Abrir, SB_Verifica})
        b->setFocusPolicy(Qt::NoFocus);
    barra->addWidget(SB_Abrir);
    barra->addWidget(SB_Verifica);

    InscEst = painel(this, "InscEst", 110);
    auto* pRazSoc = new QFrame(this);
    pRazSoc->setObjectName(QStringLiteral("p_RazSoc"));
    RazSoc = painel(pRazSoc, "RazSoc", 280);
    auto* lr = new QHBoxLayout(pRazSoc);
    lr->setContentsMargins(0, 0, 0, 0);
    lr->addWidget(RazSoc);
    P_DTRef = painel(this, "P_DTRef", 80);
    P_Forma = painel(this, "P_Forma", 0);
    statusBar()->addWidget(InscEst);
    statusBar()->addWidget(pRazSoc);
    statusBar()->addWidget(P_DTRef);
    statusBar()->addWidget(P_Forma, 1);

    montaMenus();

    auto& g = ganchosDocumento();
    g.limpaPaineis = [this] { limpaPaineis(); };
    g.desabilitaItensDocumento = [this] { habilitaItensDocumento(false); };
    g.mostraReferencia = [this](const QString& referencia, const QString& forma) {
        P_DTRef->setText(referencia);
        if (!forma.isNull()) P_Forma->setText(forma);
    };
    g.habilitaItensDocumento = [this] { habilitaItensDocumento(true); };
    abreNoEditor = [this](const ResultadoAbrirDocumento& r) {
        AbreDocumentoNoEditor(this, r, r.TipoDocumento);
    };
    // The list is always shown here, with the document window's own fuel summary map.
    verificaPendencias = [](const QString& inscricao, const QString& referencia) {
        if (F_Dia && F_Dia->MRESCEditor) {
            VerificaPendenciasDIA(inscricao, referencia, true, *F_Dia->MRESCEditor);
            return;
        }
        TDMDia_MRESC mapa;
        mapa.AbreMRESC(inscricao, referencia, false);
        VerificaPendenciasDIA(inscricao, referencia, true, mapa);
    };

    LeConfiguracao();
    protegido([] { ExpurgaDocumentosObsoletos(); });
    resize(900, 640);
}

TF_Princip::~TF_Princip() {
    auto& g = ganchosDocumento();
    g.limpaPaineis = nullptr;
    g.desabilitaItensDocumento = nullptr;
    g.mostraReferencia = nullptr;
    g.habilitaItensDocumento = nullptr;
    if (F_Princip == this) F_Princip = nullptr;
}

QAction* TF_Princip::novaAcao(QMenu* menu, const QString& nome, const QString& texto,
                              const QKeySequence& atalho) {
    auto* a = new QAction(texto, this);
    a->setObjectName(nome);
    if (!atalho.isEmpty()) a->setShortcut(atalho);
    a->setEnabled(false); // enabled when its command is wired
    menu->addAction(a);
    m_acoes.insert(nome, a);
    connect(a, &QAction::triggered, this, [this, nome] { executaComando(nome); });
    return a;
}

void TF_Princip::montaMenus() {
    auto* doc = menuBar()->addMenu(QStringLiteral("&Documento"));
    doc->setObjectName(QStringLiteral("Documento1"));
    novaAcao(doc, QStringLiteral("Abrir1"), QStringLiteral("&Abrir..."),
             QKeySequence(QStringLiteral("Ctrl+A")));
    novaAcao(doc, QStringLiteral("Eliminar1"), QStringLiteral("&Eliminar"));
    novaAcao(doc, QStringLiteral("Fechar1"), QStringLiteral("&Fechar"));
    auto* comb = doc->addMenu(QStringLiteral("Combustível"));
    comb->setObjectName(QStringLiteral("Combustivel1"));
    novaAcao(comb, QStringLiteral("ManterEstabelecimentos1"), QStringLiteral("Manter Estabelecimentos"));
    novaAcao(comb, QStringLiteral("ManterLiminares1"), QStringLiteral("Manter Liminares"));
    novaAcao(doc, QStringLiteral("Consultar1"),
             QStringLiteral("&Consultar/Excluir Documentos por Contribuinte..."));
    // Each item of a menu has a letter of its own: the detailed mirror goes by "D" (the
    // summary one keeps "M") and the validation by "P" (the delivery file keeps "V");
    // the captions' words stay as they are.
    novaAcao(doc, QStringLiteral("EspelhoDetalhado1"),
             QStringLiteral("Emitir Espelho &Detalhado das Declarações..."));
    novaAcao(doc, QStringLiteral("Espelho1"), QStringLiteral("E&mitir Espelho das Declarações..."));
    novaAcao(doc, QStringLiteral("VerificarPendencias1"), QStringLiteral("Verificar &Pendências..."));
    novaAcao(doc, QStringLiteral("GerarVOR1"), QStringLiteral("Gerar Arquivo &VOR para transmissão..."));
    novaAcao(doc, QStringLiteral("TransmitirVOR1"), QStringLiteral("Transmitir Arquivo VOR..."));
    doc->addSeparator();
    novaAcao(doc, QStringLiteral("Sair1"), QStringLiteral("&Sair"));

    auto* internet = menuBar()->addMenu(QStringLiteral("&Internet"));
    internet->setObjectName(QStringLiteral("Internet1"));
    internet->menuAction()->setVisible(false);
    novaAcao(internet, QStringLiteral("ObterNovaVersao1"), QStringLiteral("&Obter Nova Versão"));

    auto* util = menuBar()->addMenu(QStringLiteral("&Utilitários"));
    util->setObjectName(QStringLiteral("Utilitarios1"));
    novaAcao(util, QStringLiteral("TabelaVRTE1"), QStringLiteral("&Tabela de VRTE..."));
    novaAcao(util, QStringLiteral("LimiteEntrega1"), QStringLiteral("Limite de Entrega..."));
    novaAcao(util, QStringLiteral("SaidasAcumuladas1"), QStringLiteral("&Saídas Acumuladas no Ano..."));
    novaAcao(util, QStringLiteral("CopiaSeguranca1"), QStringLiteral("&Copia de Segurança..."));
    novaAcao(util, QStringLiteral("ImportarDocumentos1"), QStringLiteral("&Importar Documentos..."));
    novaAcao(util, QStringLiteral("ReorganizarIndices1"), QStringLiteral("&Reorganizar Índices"));

    auto* ajuda = menuBar()->addMenu(QStringLiteral("&Ajuda"));
    ajuda->setObjectName(QStringLiteral("Ajuda1"));
    struct Documento {
        const char* nome;
        const char* texto;
        const char* arquivo;
        bool manual;
    };
    auto item = [&](const Documento& d) {
        const QString arquivo = QString::fromUtf8(d.arquivo);
        auto* a = novaAcao(ajuda, QString::fromLatin1(d.nome), QString::fromUtf8(d.texto));
        if (d.manual) {
            a->setVisible(false);
            defineComando(a->objectName(), Fechamento::Nao, [this, arquivo] { abreManual(arquivo); });
        } else {
            defineComando(a->objectName(), Fechamento::Nao,
                          [arquivo] { Ajuda::abreOuAvisa(Pastas::arquivoDoPrograma(arquivo)); });
        }
    };
    item({"ManualKova1", "Manual KOVA...", "Help/KOVA_Manual_2005.PDF", false});
    item({"Manual20021", "Manual DIA-ICMS e DS - (Até Dez/2002) ...", "Help/KOVA_Manual_2005.HLP", true});
    item({"Manual20031", "Manual DIA-ICMS e DS e DS Indústria - (Jan até Dez/2003) ...",
          "Help/ICMSManu2003.HLP", true});
    item({"Manual20041", "Manual DIA-ICMS e DS e DS Indústria - (A partir de Jan/2004) ...",
          "Help/ICMSManu2004.HLP", true});
    item({"Lei70001", "Lei 7000/2001...", "Help/Lei7000.PDF", false});
    item({"Lei74681", "Lei 7468/2003...", "Help/Lei7468.PDF", false});
    item({"Lei76841", "Lei 7684...", "Help/Lei7684.PDF", false});
    ajuda->addSeparator();
    item({"ManualDS1", "Manual DS-MEE/EPPE(Até 2001)...", "Help/DSManual.HLP", true});
    item({"Decreto1", "Decreto Nº 4.373-N/98...", "Help/LEGIS.PDF", false});
    ajuda->addSeparator();
    item({"ManualCafe1", "Manual Decl. Movimento Café...", "Help/CAFEManu.HLP", true});
    ajuda->addSeparator()->setVisible(false);
    item({"AjudaImportar1", "Importar Documentos...", "Help/IMPORTAR.PDF", false});
    ajuda->addSeparator();
    novaAcao(ajuda, QStringLiteral("Sobre1"), QStringLiteral("Sobre..."));

    // A menu whose item was once chosen with the arrows keeps itself as the widget to
    // give the keyboard to, and takes it the moment it opens again, before the menu
    // bar (Alt and a letter) notes where the keyboard was: the menu bar then has
    // nothing to hand it back to and keeps it, and after a command that leaves the
    // window as it was (a refused close) every key goes to the menu bar and is lost.
    // Each menu opens as the first time, with that memory cleared.
    for (QMenu* menu : menuBar()->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, menu, [menu] {
            if (QWidget* lembrado = menu->focusWidget(); lembrado && !lembrado->hasFocus())
                lembrado->clearFocus();
        });

    defineComando(QStringLiteral("Sobre1"), Fechamento::Nao, [this] { sobre(); });
    defineComando(QStringLiteral("Sair1"), Fechamento::Nao, [this] { close(); });
    defineComando(QStringLiteral("Fechar1"), Fechamento::Sempre, [] {});
    defineComando(QStringLiteral("Eliminar1"), Fechamento::Nao, [this] { EliminarClick(); });
    defineComando(QStringLiteral("VerificarPendencias1"), Fechamento::Nao, [this] { SB_VerificaClick(); });
    defineComando(QStringLiteral("TransmitirVOR1"), Fechamento::Nao, [this] { transmiteArquivo(); });
    defineComando(QStringLiteral("Abrir1"), Fechamento::Sempre, [this] {
        const ResultadoAbrirDocumento r = AbreDocumentoPelaLista(this);
        if (r.ResultadoAbertura == 0) return;
        mostraDocumento(r.Inscricao, r.RazaoSocial);
        // A Produtor Rural set-up opens no editor: the two panels are all it shows.
        if (r.ResultadoAbertura == 1 && abreNoEditor) abreNoEditor(r);
    });
    // The documents of one taxpayer; one of them opens as "Abrir..." opens it, with
    // the tree on the Regime Normal root.
    defineComando(QStringLiteral("Consultar1"), Fechamento::SeAberto, [this] {
        // The window back with the keyboard however it ends: the refused opening
        // (a cancelled date confirmation) closes two dialogs and leaves no focus.
        struct Retoma {
            TF_Princip* janela;
            ~Retoma() { janela->retomaTeclado(); }
        } retoma{this};
        MostraConsulta(this, [this](const ResultadoAbrirDocumento& r) {
            mostraDocumento(r.Inscricao, r.RazaoSocial);
            return AbreDocumentoNoEditor(this, r, 0);
        });
    });
    // The update window ends the program after a successful download the way the
    // user would: through this window's close (settings written, document closed).
    defineComando(QStringLiteral("ObterNovaVersao1"), Fechamento::Nao, [this] {
        MostraAtualizaVersao(this, [this] {
            QMetaObject::invokeMethod(
                this, [this] { close(); }, Qt::QueuedConnection);
        });
    });
    defineComando(QStringLiteral("TabelaVRTE1"), Fechamento::Nao, [this] { MostraTabelaUfir(this); });
    // The fuel windows work on the open document's own map (its pending rows stored
    // first), else on a map module of their own, freed after the window.
    defineComando(QStringLiteral("ManterEstabelecimentos1"), Fechamento::Nao, [this] {
        std::unique_ptr<TDMDia_MRESC> proprio;
        TDMDia_MRESC* mapa = moduloMapa(proprio);
        Tfrm_MRESCEstabelecimentos janela(this);
        janela.InicializaEstabelecimentos(*mapa);
        executaModal(janela);
    });
    defineComando(QStringLiteral("ManterLiminares1"), Fechamento::Nao, [this] {
        std::unique_ptr<TDMDia_MRESC> proprio;
        TDMDia_MRESC* mapa = moduloMapa(proprio);
        Tfrm_MRESCLiminares janela(this);
        janela.InicializaLiminares(*mapa);
        executaModal(janela);
    });
    // The mirrors' print dialog, in summary or detailed form, after the open
    // document is closed. A print run ends with its message box and the dialog
    // closing one right after the other, which leaves no window active: this one
    // takes the keyboard back.
    auto espelhos = [this](bool detalhado) {
        TF_Espelho F_Espelho(this);
        if (detalhado)
            F_Espelho.DefineModoDetalhado();
        else
            F_Espelho.DefineModoResumido();
        executaModal(F_Espelho);
        retomaTeclado();
    };
    defineComando(QStringLiteral("Espelho1"), Fechamento::Sempre, [espelhos] { espelhos(false); });
    defineComando(QStringLiteral("EspelhoDetalhado1"), Fechamento::Sempre, [espelhos] { espelhos(true); });
    defineComando(QStringLiteral("LimiteEntrega1"), Fechamento::Nao, [this] { MostraLimiteEntrega(this); });
    defineComando(QStringLiteral("SaidasAcumuladas1"), Fechamento::Nao, [this] {
        // The open document's taxpayer comes preselected.
        MostraSaidas(this, ExisteDocumentoAberto() ? InscEst->text() : QString());
    });
    defineComando(QStringLiteral("GerarVOR1"), Fechamento::SeAberto, [this] { MostraGerar(this); });
    defineComando(QStringLiteral("CopiaSeguranca1"), Fechamento::SeAberto,
                  [this] { MostraCopiaSeguranca(this); });
    defineComando(QStringLiteral("ImportarDocumentos1"), Fechamento::SeAberto, [this] {
        // The import's own help file while its window is open.
        Ajuda::defineArquivo(Pastas::arquivoDoPrograma(QStringLiteral("Help/IMPORTAR.HLP")));
        try {
            if (!ExisteDocumentoAberto()) MostraImportacao(this);
        } catch (...) {
            RestauraArquivoAjuda();
            throw;
        }
        RestauraArquivoAjuda();
    });
    defineComando(QStringLiteral("ReorganizarIndices1"), Fechamento::SeAberto, [] {
        ReorganizaIndices();
        Mensagens::mostra(QStringLiteral("Reorganização Completa."), QStringLiteral("Atenção"),
                          Mensagens::Icone::Informacao);
    });
    // Document items wait for an open document.
    habilitaItensDocumento(false);

    connect(SB_Abrir, &QToolButton::clicked, this, [this] { executaComando(QStringLiteral("Abrir1")); });
    connect(SB_Verifica, &QToolButton::clicked, this,
            [this] { executaComando(QStringLiteral("VerificarPendencias1")); });
}

QAction* TF_Princip::acao(const QString& nome) const {
    return m_acoes.value(nome);
}

void TF_Princip::defineComando(const QString& nome, Fechamento fechamento, std::function<void()> fn) {
    m_comandos.insert(nome, Comando{fechamento, std::move(fn)});
    if (auto* a = acao(nome); a && !ehItemDocumento(nome)) a->setEnabled(true);
    if (nome == QLatin1String("Abrir1")) SB_Abrir->setEnabled(true);
}

void TF_Princip::executaComando(const QString& nome) {
    const auto it = m_comandos.constFind(nome);
    if (it == m_comandos.cend() || !it->fn) return;
    const Comando comando = *it;
    protegido([&] {
        switch (comando.fechamento) {
        case Fechamento::Nao:
            break;
        case Fechamento::Sempre:
            FechaDocumento();
            break;
        case Fechamento::SeAberto:
            if (ExisteDocumentoAberto()) {
                FechaDocumento();
                if (ExisteDocumentoAberto()) return;
            }
            break;
        }
        comando.fn();
    });
}

void TF_Princip::mostraDocumento(const QString& inscricao, const QString& razao) {
    InscEst->setText(inscricao);
    RazSoc->setText(razao);
}

void TF_Princip::limpaPaineis() {
    InscEst->clear();
    RazSoc->clear();
    P_DTRef->clear();
    P_Forma->clear();
}

void TF_Princip::habilitaItensDocumento(bool habilita) {
    for (const char* nome : ItensDocumento)
        if (auto* a = acao(QString::fromLatin1(nome))) a->setEnabled(habilita);
    SB_Verifica->setEnabled(habilita);
}

void TF_Princip::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    if (m_mostrou) return;
    m_mostrou = true;
    setWindowTitle(QString::fromUtf8(TituloProduto) + QStringLiteral(" - ") + QString::fromUtf8(VersaoTexto));
    // The news window follows the file, not memory: the user's last answer counts.
    const bool novidades = LeBooleanoArquivo(QStringLiteral("Novidades"), QStringLiteral("Abertura"), true);
    QMetaObject::invokeMethod(
        this,
        [this, novidades] {
            if (novidades) protegido([this] { mostraNovidades(); });
            emit inicioConcluido();
        },
        Qt::QueuedConnection);
}

void TF_Princip::retomaTeclado() {
    if (!isVisible() || QApplication::activeModalWidget()) return;
    if (QApplication::activeWindow() != this) activateWindow();
    if (!focusWidget()) setFocus(Qt::OtherFocusReason);
}

void TF_Princip::mostraNovidades() {
    TF_NovidadesAbertura novidades(this);
    novidades.Chk_Exibir->setChecked(true);
    executaModal(novidades);
}

void TF_Princip::closeEvent(QCloseEvent* e) {
    const bool ok = protegido([] {
        GravaConfiguracao();
        FechaDocumento();
    });
    if (!ok || ExisteDocumentoAberto()) {
        e->ignore();
        return;
    }
    e->accept();
}

void TF_Princip::transmiteArquivo() {
    QFileDialog opendlg(this, QString(), Pastas::DirVOR(), QStringLiteral("Arquivos VOR (*.VOR)"));
    opendlg.setObjectName(QStringLiteral("opendlg"));
    opendlg.setFileMode(QFileDialog::ExistingFile);
    opendlg.setOption(QFileDialog::DontUseNativeDialog);
    PreparaDialogoArquivo(opendlg, {{QStringLiteral("vor"), QStringLiteral("Arquivo VOR")}});
    // The list of file types names the filter only: "Arquivos VOR".
    opendlg.setOption(QFileDialog::HideNameFilterDetails);
    if (executaModal(opendlg) != QDialog::Accepted || opendlg.selectedFiles().isEmpty()) return;
    const QString arquivo = opendlg.selectedFiles().first();
    const QString transmissor = Pastas::Transmissor();
    if (QFileInfo(transmissor).isFile()) {
        if (!Lancador::inicia(transmissor, {arquivo}))
            Mensagens::mostra(QStringLiteral("Não foi possível iniciar o VOR:\r\r") +
                                  QDir::toNativeSeparators(transmissor),
                              QStringLiteral("Erro!"), Mensagens::Icone::Erro);
    } else {
        Mensagens::mostra(
            QStringLiteral("O VOR não pôde ser localizado neste computador, \rproceda a instalação do "
                           "VOR ou transmita a partir de outro computador!"),
            QStringLiteral("Informação"), Mensagens::Icone::Informacao);
    }
}

void TF_Princip::abreManual(const QString& relativo) {
    const QString caminho = Pastas::arquivoDoPrograma(relativo);
    Ajuda::defineArquivo(caminho);
    Ajuda::abreConteudoOuAvisa();
    // The default help file comes back only while a document window exists.
    RestauraArquivoAjuda();
}

TDMDia_MRESC* TF_Princip::moduloMapa(std::unique_ptr<TDMDia_MRESC>& proprio) {
    if (ExisteDocumentoAberto() && F_Dia && F_Dia->MRESCEditor) {
        F_Dia->GravaMRESCEditor();
        return F_Dia->MRESCEditor;
    }
    proprio = std::make_unique<TDMDia_MRESC>(this);
    return proprio.get();
}

void TF_Princip::EliminarClick() {
    if (!F_Dia) return;
    if (Mensagens::pergunta(QStringLiteral("Deseja Eliminar o KOVA Ativo?"), QStringLiteral("Confirma?"),
                            Mensagens::Botoes::SimNao,
                            Mensagens::Icone::Pergunta) != Mensagens::Resposta::Sim)
        return;
    if (DMDia) DMDia->FechaDetalhes();
    const QString inscricao = F_Dia->Inscricao;
    const QString referencia = F_Dia->Referencia;
    {
        // What is half-typed in the header and the lines goes with the document.
        struct SemGravar {
            SemGravar() { GravaAoFechar = false; }
            ~SemGravar() { GravaAoFechar = true; }
        } semGravar;
        F_Dia->T_DIA->close();
    }
    FechaDocumento();
    ExcluiDocumentoDIA(inscricao, referencia);
}

void TF_Princip::SB_VerificaClick() {
    if (!F_Dia) return;
    // The header goes back into edit however the saving and the validation end.
    struct Retoma {
        ~Retoma() {
            if (F_Dia) protegido([] { F_Dia->RetomaEdicao(); });
        }
    } retoma;
    F_Dia->GravaCabecalhos();
    if (DMDia) DMDia->GravaAlteracoesDetalhes();
    F_Dia->GravaMRESCEditor();
    if (verificaPendencias) verificaPendencias(F_Dia->Inscricao, F_Dia->Referencia);
}

void TF_Princip::sobre() {
    TF_Sobre sobre(this);
    executaModal(sobre);
}
