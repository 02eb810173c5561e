#pragma once

#include <QColor>
#include <QDate>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <functional>
#include <map>

class Dataset;
class DataGrid;
class RecordNavigator;
class QLabel;
class QLineEdit;
class QMainWindow;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class FieldBinder;
class DataGrid;
class QComboBox;
class QKeyEvent;
class QLineEdit;
class QPlainTextEdit;
class Field;
class TDMDia;
class TDMDia_MRESC;
class TIncCombo;
struct ResultadoAbrirDocumento;

// Summary of operations lines and totals; raw-coffee page.
class DataGrid;
class QTableWidget;
class RecordNavigator;

// Text colour of a node: window text for a live node, grey for one that cannot be opened.
enum class CorNo { TextoJanela, TextoCinza };

// What a node of the section tree leads to: the page it shows and its text colour.
// Group nodes carry none.
struct TFDados {
    int Pagina = 0; // index of the page of pc; 0 is the empty page
    CorNo Cor = CorNo::TextoJanela;
};

// The window in which one document is edited: the section tree on the left, one
// page per section on the right. It is the main window's central widget while the
// document is open, and holds the document's identity for the whole editor.
class TF_Dia : public QWidget {
    Q_OBJECT
public:
    // The pages of pc, by index (the index is what TFDados::Pagina holds).
    enum Pagina : int {
        pgInicial = 0,
        pgQuadroA = 1,
        pgQuadroB = 2,
        pgQuadroC = 3,
        pgQuadroDeE = 4,
        pgEntradas = 5,
        pgSaidas = 6,
        pgTotais = 7,
        pgEnergiaEletrica = 8,
        pgTransportes = 9,
        pgComunicacao = 10,
        pgMudancaMunicipio = 11,
        pgValorAdicionadoMunicipio = 12,
        pgGiIcmsEntradas = 13,
        pgEstoque = 14,
        pgOpcRegimeApuracao = 15,
        pgMovimentoMes = 16,
        pgDetalhamento = 17,
        pgCafe = 18,
        pgMRESCMovimento = 19,
        pgMRESCTotais = 20,
        pgFinal = 21,
        pgGiIcmsSaidas = 22,
        QuantidadePaginas = 23
    };

    // The window works with the data module `dm`, which must outlive it or be freed
    // after it (the open-document handling frees the window first).
    explicit TF_Dia(TDMDia& dm, QWidget* parent = nullptr);
    ~TF_Dia() override;

    // ---- Document state, set by the opener before the tree is built.
    QString Inscricao;           // "999.999.99-9"
    QString Referencia;          // "MM/AAAA"
    int TipoDocumento = 0;       // 0 Regime Normal, 1 Regime Estimativa, 3 Produtor Rural
    int TipoAbertura = 0;        // the kind as the main window's open command handed it; else 0
    int FormaApresentacao = 0;   // 0..3
    QString SecoesEspeciais;     // letters "A".."H"
    bool DocumentoNovo = false;  // the header row was created by this opening
    bool MontandoJanela = false; // pages are being set up: page handlers do nothing
    // The three nodes under the Regime Normal "Detalhamento" (null when the document
    // is not Regime Normal).
    QTreeWidgetItem* NoEnergia = nullptr;
    QTreeWidgetItem* NoTransportes = nullptr;
    QTreeWidgetItem* NoComunicacoes = nullptr;

    // ---- Components
    QSplitter* Splitter1;
    QTreeWidget* tv_opcoes;
    QLabel* p_UFIR;
    QStackedWidget* pc;
    QWidget* tabInicial;
    QWidget* tabQuadroA;
    QWidget* tabQuadroB;
    QWidget* tabQuadroC;
    QWidget* tabQuadroDeE;
    QWidget* tabEntradas;
    QWidget* tabSaidas;
    QWidget* tabTotais;
    QWidget* tabEnergiaEletrica;
    QWidget* tabTransportes;
    QWidget* tabComunicacao;
    QWidget* tabMudancaMunicipio;
    QWidget* tabValorAdicionadoMunicipio;
    QWidget* tabGiIcms_Entradas;
    QWidget* tabEstoque;
    QWidget* tabOpcRegimeApuracao;
    QWidget* tabMovimentoMes;
    QWidget* tabDetalhamento;
    QWidget* tabCafe;
    QTabWidget* pcCafe;
    QWidget* tabCafeMovimento;
    QWidget* tabCafeResumo;
    QWidget* TabMRESCMovimento;
    QWidget* TabMRESCTotais;
    QWidget* tabFinal;
    QWidget* tabGiIcms_Saidas;

    Dataset* T_DIA;      // SITDIA, the header, on the document's key
    Dataset* T_Dia2;     // SITDIA2, entry lines of the reference's era
    Dataset* T_Dia3;     // SITDIA2, exit lines of the reference's era
    Dataset* t_DiaSimpl; // DIASIMPL, the DS header of the taxpayer and month
    Dataset* q_CodICMS;  // revenue codes offered by the payment slots

    // The window's own fuel summary map, freed with the window.
    TDMDia_MRESC* MRESCEditor;

    // ---- Fuel summary map pages (both built when the map is first shown)
    DataGrid* DBGrid_MVMRESC_Entrada = nullptr;
    DataGrid* DBGrid_MVMRESC_Saida = nullptr;
    DataGrid* DBGrid_MRESCTotais = nullptr;
    DataGrid* DBGrid_MRESCEstoque = nullptr;
    RecordNavigator* DBNavigator_Entrada = nullptr;
    RecordNavigator* DBNavigator_Saida = nullptr;
    RecordNavigator* DBNavigator_Estoque = nullptr;
    // The ellipsis button of the counterpart and injunction columns: the searches.
    void DBGrid_MVMRESC_EntradaEditButtonClick(DataGrid& grade);
    // A printable character in those columns opens the search and is swallowed.
    bool DBGrid_MVMRESC_EntradaKeyPress(DataGrid& grade, QKeyEvent& tecla);
    // Delete without Ctrl empties the fuel, the counterpart or the injunction.
    bool DBGrid_MVMRESC_EntradaKeyDown(DataGrid& grade, QKeyEvent& tecla);
    bool DBGrid_MRESCEstoqueKeyDown(QKeyEvent& tecla);
    // Stores what the fuel map left in edit; a refused row reaches the caller.
    void GravaMRESCEditor();

    // The window's data module (null once it is gone).
    TDMDia* DM() const;
    QWidget* pagina(int indice) const;
    int paginaAtual() const;

    // ---- Section tree
    // (Re)builds the tree from TipoDocumento, TipoAbertura, SecoesEspeciais and Referencia.
    void MontaArvoreSecoes(QTreeWidget* arvore);
    // Frees the node data of every node of the tree.
    void LiberaDadosArvore(QTreeWidget* arvore);
    // The data of a node; null for a group node.
    const TFDados* DadosDe(const QTreeWidgetItem* no) const;
    // Colours a node live or grey (a grey node cannot be selected).
    void DefineCorNo(QTreeWidgetItem* no, CorNo cor);

    // ---- Header page controls
    // Open (window colour, editable, in the tab order) or locked (button face,
    // read-only, out of the tab order), shown or hidden, and a label's caption. The
    // state is kept by control name, so it holds for a page built later: the header
    // pages are built when first shown, and the document is prepared before that.
    void abreControle(const QString& nome);
    void travaControle(const QString& nome);
    bool controleTravado(const QString& nome) const;
    void mostraControle(const QString& nome, bool visivel);
    bool controleVisivel(const QString& nome) const;
    void defineLegenda(const QString& nome, const QString& texto);
    QString legenda(const QString& nome) const;
    // Builds the page's controls when it has not been built yet (quadros A to E and
    // the option of regime).
    void preparaPagina(int indice);
    bool paginaConstruida(int indice) const;

    // ---- Payment slots and bonus
    // A slot's drop-down (row 43 to 50); null until quadro D's page is built.
    QComboBox* comboVencimento(int linha) const;
    // The bonus box of campo 13; null until quadro A's page is built.
    TIncCombo* cmb_abono() const { return m_abono; }
    // The bonus box's selected item (-1 none), also before its page is built.
    int indiceAbono() const;
    void defineIndiceAbono(int indice);
    void MostraBonus();
    void tabQuadroAShow();
    void cmb_abonoEnter();
    void cmb_abonoChange();
    void cmb_abonoExit();

    // ---- Field rules of the header
    void T_DIAVLDEBPERValidate(Field& Sender);
    void T_DIADTVENC40SetText(Field& Sender, const QString& Text);
    void T_DIADTVENC40Validate(Field& Sender);
    void T_DIAVLOUTROS10SetText(Field& Sender, const QString& Text);
    // The kind rule: "0" turns the header to Regime Normal, "1"/"2" to Regime
    // Estimativa (asking first for a stored document, whose credit, coffee and
    // fuel-map rows then go, with the estimate, in one unit of work; No keeps the
    // stored kind and stops silently).
    void T_DIADIATIPOSetText(Field& Sender, const QString& Text);
    void T_DIASTTIPOSetText(Field& Sender, const QString& Text);
    void T_DIACalcFields();
    // An exit line was stored: an estimate document's campo 05 follows the exits
    // (campo 13 brought under it, with a warning, when it no longer fits; 17 and the
    // first slot worked out again), and the detail nodes follow the service lines.
    void T_Dia3AfterPost(Dataset& DataSet);
    // True when the key was handled (Enter becomes a blank; nothing past 195 characters).
    bool DBMemo1KeyPress(QPlainTextEdit* memo, QKeyEvent* evento);

    // ---- Detail nodes
    void AtualizaNosDetalhamento();
    void MarcaNoDetalhamento(QTreeWidgetItem* No, QTreeWidget* Arvore, const QString& Situacao);

    // ---- Opening and closing
    void FormShow();
    // Prepares the document: the header row (created when missing, refused when a DS
    // of the month exists), the line tables of the reference's era, the main window's
    // panels and document commands. True when the document is ready for editing;
    // false when the opening was refused (already told to the user): the opener then
    // closes the document.
    bool AbreDocumento(int CodigoAtividade);
    // Stores the identity again and opens the fuel summary map when the document has it.
    void DefineDocumento(const QString& Inscricao_, const QString& Referencia_, const QString& Indicadores);
    // Opens the window's fuel summary map of the taxpayer and reference, creating the
    // map when it is missing.
    void AbreMRESCEditor(const QString& Inscricao_, const QString& Referencia_);
    // Posts the half-typed header and lines: the lines first, since their posts write
    // totals into the header, then the header.
    void GravaCabecalhos();
    // Closes the three header tables (posting them while GravaAoFechar is true).
    // A refused post leaves them open and reaches the caller.
    void FechaCabecalhos();
    // Back to editing after the validation: the header, and the credit statement when open.
    void RetomaEdicao();

    // ---- Navigation and pages
    // Shows a page as the tree does: asks pcChanging, then shows it and runs pcChange.
    void MostraPaginaNavegacao(int indice);
    // The show handler of a page, run by the navigation each time the page comes into
    // view (not while MontandoJanela is set).
    void defineAoMostrar(int indice, std::function<void()> handler);

    void tv_opcoesClick();
    void tv_opcoesDblClick();
    // Enter opens the selected node (true when the key was Enter); any key release
    // acts as a click.
    bool tv_opcoesKeyPress(int Key);
    void tv_opcoesKeyUp();
    void pcChanging(bool& AllowChange);
    void pcChange();
    void T_DIAAfterOpen();
    void T_DIABeforeClose();

    // ---- Change of municipality and GI/ICMS per state (UDiaMudancaGiIcms.cpp).
    // Each page is one grid: the CFOP description or the state name first (read-only),
    // then the values; built on the page's first showing in this window.
    DataGrid* Grade6 = nullptr; // DETMUDANCA values, group captions between the groups
    DataGrid* Grade8 = nullptr; // GI/ICMS entries
    DataGrid* Grade9 = nullptr; // GI/ICMS exits
    // The pages' own tags: 1 once built in this window.
    int TagMudancaMunicipio = 0;
    int TagGiIcmsEntradas = 0;
    int TagGiIcmsSaidas = 0;
    void tabMudancaMunicipioShow();
    void tabGiIcms_EntradasShow();
    void tabGiIcms_SaidasShow();
    // The column totals under each GI/ICMS grid: empty when exactly 0.
    void AtualizaTotaisGiIcmsEntradas();
    void AtualizaTotaisGiIcmsSaidas();
    // Writes a pending cell edit into the current row (without posting) and lets the
    // grid edit every state's row but the home state's ("OV").
    void AjustaEdicaoGiIcms(DataGrid* grade);
    // Registers the three pages' show handlers (at creation) and builds their controls.
    void preparaMudancaGiIcms();
    void constroiMudancaMunicipio();
    void constroiGiIcms(bool entradas);
    // The group caption above the first row of each group, by that row's CDCFOP_I.
    std::map<qint64, QString> LegendasMudanca;
    // ---- Summary of operations: entry and exit lines, totals (UDiaLinhas.cpp).
    // The pages are built when first shown.
    DataGrid* Grade1 = nullptr;          // entry lines, with each line's group description first
    DataGrid* Grade2 = nullptr;          // exit lines
    QTableWidget* sg_Entradas = nullptr; // totals of the entries per scope
    QTableWidget* sg_Saidas = nullptr;   // totals of the exits per scope
    Dataset* q_defscfop_tit;             // the groups valid at :datai/:dataf starting :cd1..:cd3
    // One CFOP group of the reference: its description, scope (0 within the state,
    // 1 other states, 2 abroad) and help topic.
    struct GrupoLinha {
        QString descricao;
        int escopo = 0;
        int cdcfop_i = 0;
    };
    // The groups of one direction, worked out when its page (or the totals) is shown:
    // per line code its group; per scope the number of groups and the codes of the
    // energy, communication, transport and other-operations groups (empty: none).
    struct GruposLinhas {
        std::map<QString, GrupoLinha> grupos;
        std::array<int, 3> quantidade{};
        std::array<QString, 3> energia, comunicacao, transporte, outras;
        bool especial(const QString& linha) const;
    };
    GruposLinhas GruposEntradas;
    GruposLinhas GruposSaidas;
    // Reads the groups of the reference for entries (false) or exits (true).
    void CarregaGruposLinhas(bool saidas);
    // The scope of a line: its group's, else the block of the era holding its code
    // (-1 when none).
    int EscopoDaLinha(const QString& linha, bool saidas) const;
    // An estimate document from 01/2002 on: its lines carry only some amounts.
    bool LinhasDeEstimativa() const;
    // Whether a cell of a line grid may be typed into, and its background.
    bool CelulaLinhaEditavel(const Field& campo) const;
    QColor CorCelulaLinha(const Field& campo) const;
    void tabEntradasShow();
    void tabSaidasShow();
    void tabTotaisShow();
    // F1 on a line: the help topic of its group. Insert and the down arrow on the
    // last line add nothing: the grid stays on its line, in edit.
    bool Grade1KeyDown(DataGrid& grade, QKeyEvent& evento);
    void T_Dia2AfterInsert(Dataset& DataSet);
    void T_Dia2AfterEdit(Dataset& DataSet);
    void T_Dia2AfterPost(Dataset& DataSet);

    // ---- Raw-coffee page (UDiaCafe.cpp): the movement grid, the summary and the
    // final stock. Built when first shown.
    QLabel* p_TituloCafe = nullptr;
    RecordNavigator* NavigCafe = nullptr;
    DataGrid* dbg_Cafe = nullptr;
    QLineEdit* DBEdit131 = nullptr; // initial stock
    QLineEdit* DBEdit133 = nullptr; // final stock, worked out
    QTableWidget* Grade = nullptr;  // sacks per operation code
    QLabel* Panel54 = nullptr;
    bool CafePreparado = false; // the section is prepared for the open document
    void tabCafeShow();
    void pcCafeChange();
    void dbg_CafeEnter();
    void dbg_CafeColEnter();
    void dbg_CafeDblClick();
    void dbg_CafeEditButtonClick();
    void tabCafeResumoShow();
    void DBEdit131Exit();
    // The final stock from the lines' values, stored at once.
    void CalculaSaldoCafe();

    // ---- Accumulated credit and stock pages (UDiaCredito.cpp). Each page is built
    // and its data prepared when first shown; later showings refresh it.
    void ligaCredito(); // registers the pages' show handlers (run by the constructor)
    void tabMovimentoMesShow();
    void tabDetalhamentoShow();
    void tabEstoqueShow();
    // Leaving item 1.2 of the statement with a value asks whether the taxpayer may
    // treat received credit as accumulated; No empties it.
    void DBEdit48Exit();
    // The CNPJ column of the transferred and received grids edits with its mask.
    void GradeCredTransfColEnter();
    void GradeCredRecebColEnter();
    DataGrid* GradeCredTransf = nullptr;
    DataGrid* GradeCredReceb = nullptr;
    DataGrid* GradeCredUtiliz = nullptr;
    int TagMovimentoMes = 0; // 1 once the statement was prepared
    int TagDetalhamento = 0; // 1 once the items were prepared
    // ---- Details per municipality (UDiaDetalhes.cpp). Each page is built when first
    // shown: a grid over the section's set of the data module and a footer with the
    // detailed total, the amount it must add up to and their difference.
    DataGrid* Grade3 = nullptr;       // energy
    DataGrid* Grade4 = nullptr;       // transport
    DataGrid* GradeComunic = nullptr; // communication
    DataGrid* Grade7 = nullptr;       // value added
    QLineEdit* ed_TotalGeracao = nullptr;
    QLineEdit* ed_TotalDistrib = nullptr;
    QLineEdit* ed_TotalInfEnergia = nullptr;
    QLineEdit* ed_EnergiaDif = nullptr;
    QLineEdit* ed_TotalServicosTransp = nullptr;
    QLineEdit* ed_TotalInforTransp = nullptr;
    QLineEdit* ed_TranspDiferenca = nullptr;
    QLineEdit* ed_TotalServComunic = nullptr;
    QLineEdit* ed_InforServComunic = nullptr;
    QLineEdit* ed_DifServComunic = nullptr;
    QLineEdit* ed_TotalMercVlAdicio = nullptr;
    QLineEdit* ed_InforMercVlAdicio = nullptr;
    QLineEdit* ed_DifMercVlAdicio = nullptr;
    // Rebuild the page's set from the stored rows and its footer (nothing while the
    // window is being prepared).
    void tabEnergiaEletricaShow();
    void tabTransportesShow();
    void tabComunicacaoShow();
    void tabValorAdicionadoMunicipioShow();
    // Recompute one page's footer.
    void AtualizaTotaisEnergia();
    void AtualizaTotaisTransportes();
    void AtualizaTotaisComunicacao();
    void AtualizaTotaisVlAdicionado();
    // Registers the four pages' show handlers (once, from the constructor) and builds
    // a page's controls when they are not built yet.
    void ligaDetalhes();
    void constroiPaginaDetalhe(int indice);

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    // F1 that no control took: the current help file's contents (the grids set the
    // topic of their column first), or what stands in the way.
    void keyPressEvent(QKeyEvent* evento) override;

private:
    QWidget* novaPagina(const char* nome);
    void soAPaginaAtualPedeEspaco();
    QTreeWidgetItem* no(QTreeWidget* arvore, QTreeWidgetItem* pai, const QString& texto);
    QTreeWidgetItem* noDados(QTreeWidget* arvore, QTreeWidgetItem* pai, const QString& texto, int pagina,
                             bool vivo);
    void montaRegimeNormal(QTreeWidget* arvore);
    void montaRegimeEstimativa(QTreeWidget* arvore);
    void selecaoMudou(QTreeWidgetItem* atual, QTreeWidgetItem* anterior);
    void abreLinhas();
    bool preparaDocumento(int CodigoAtividade);
    void ligaRegrasCampos();
    bool aplicaMulta();
    void preencheMulta(double valor);
    void abreControlesMulta(bool abre);
    void excluiSecoesEstimativa();
    QString apresentacaoCafe() const;
    void alinhaApresentacaoCafe();
    void camposPorTipo(int CodigoAtividade);
    void aplicaEstado(const QString& nome);
    void constroiQuadroA(QWidget* pagina);
    void constroiQuadroB(QWidget* pagina);
    void constroiQuadroC(QWidget* pagina);
    void constroiQuadroDeE(QWidget* pagina);
    void constroiOpcaoRegime(QWidget* pagina);
    void slotDropDown(int linha);
    // Summary of operations lines and totals.
    void ligaLinhasResumo();
    void constroiLinhas(bool saidas);
    void constroiTotais();
    bool m_retirandoInsercao = false;
    // Raw-coffee page.
    void ligaCafe();
    void constroiCafe();
    void abreCertificados(const QString& codigo);
    FieldBinder* m_binderCafe = nullptr;
    // Fuel summary map pages.
    void constroiPaginasMRESC();
    void ajustaColunasMRESC();

    struct EstadoControle {
        int travado = -1; // -1 as built, 0 open, 1 locked
        int visivel = -1;
        bool temLegenda = false;
        QString legenda;
    };
    std::map<QString, EstadoControle> m_controles;
    std::array<bool, QuantidadePaginas> m_construida{};
    FieldBinder* m_binder = nullptr;
    TIncCombo* m_abono = nullptr;
    int m_indiceAbono = -1;
    bool m_multaPreenchida = false;

    QPointer<TDMDia> m_dm;
    std::map<const QTreeWidgetItem*, TFDados> m_dados;
    std::array<std::function<void()>, QuantidadePaginas> m_aoMostrar;
};

// The document window of the open document (null when none is open).
extern TF_Dia* F_Dia;

// The first day of the seventh month after the reference ("MM/AAAA"): due dates of
// the payment slots come before it.
QDate DataLimiteVencimento(const QString& Referencia);

// Registers the editor's part of the open-document handling (idempotent).
void RegistraGanchosEditor();

// Opens a document in the editor inside `principal`: creates the data module and the
// document window (its central widget), hands them the document, builds the tree
// and prepares the document with the taxpayer's activity code. TipoAbertura is the
// kind when the main window's open command opens it, else 0. A refused preparation
// closes the document again. True when the document is open.
bool AbreDocumentoNoEditor(QMainWindow* principal, const ResultadoAbrirDocumento& documento,
                           int TipoAbertura);
