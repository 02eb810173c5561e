#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

class Dataset;
class Field;
class TF_Dia;

// The editor's data module: the datasets of the open document's special sections and
// the rules that belong to them. It holds no widget, so the validation creates its
// own instance without a window (janela stays null) and reads the datasets directly.
// Every dataset is opened, ranged or parameterised by whoever uses it and closed by
// FechaDetalhes; its handlers work on this instance, never on the global DMDia.
class TDMDia : public QObject {
    Q_OBJECT
public:
    explicit TDMDia(QObject* parent = nullptr);
    ~TDMDia() override;

    // The document this module works on: registration ("999.999.99-9") and
    // reference ("MM/AAAA"). Handlers read them here.
    QString NRINSCEST;
    QString DTREF;

    // The document window this module serves; null when it runs headless.
    TF_Dia* janela = nullptr;

    // Detail datasets of the special sections.
    Dataset* t_CredAcumulado;        // DMCAS, NRINSCEST;DTREF
    Dataset* t_EstadosIcmsE;         // GIICMS entries, NRINSCEST;DTREF;SGLOCAL;TIPO
    Dataset* t_EstadosIcmsS;         // GIICMS exits
    Dataset* t_MudancaMunicipio;     // DETMUDANCA, NRINSCEST;DTREF;CDCFOP_I
    Dataset* t_VlAdicioMunicipiosOV; // DETVLADICIONADO, NRINSCEST;DTREF;CDMUNICIP
    Dataset* t_TranspMunicipiosOV;   // DETTRANSP
    Dataset* t_EnergiaMunicipiosOV;  // DETENERGIA
    Dataset* t_ComunicMunicipiosOV;  // DETCOMUNIC
    Dataset* t_DecCafe;              // DECCAFE, NRINSCEST;AAMMREF
    Dataset* t_MovCAFE;              // MOVCAFE, the coffee lines of the declaration
    Dataset* t_CredRecebido;         // DMCASRCB, NRINSCEST;DTREF;NRORDEM
    Dataset* t_CredTransferido;      // DMCASTRN
    Dataset* t_CredUtilizado;        // DMCASUTL
    Dataset* t_Estoque;              // ESTOQUE

    // The DEFSCFOP group rows (TPCFOP "1") in force between :datai and :dataf whose
    // CFOP begins with one of :cd1, :cd2, :cd3, :cd5, :cd6, :cd7; fields IDSITDIA2, CDCFOP_I.
    Dataset* q_defscfop;
    // The summary lines (SITDIA2), index CDINSCEST;DTREF;NRLINHA.
    Dataset* t_EntradasSaidas;

    // The detail datasets in the order FechaDetalhes closes them, and in the order
    // GravaAlteracoesDetalhes posts them (the coffee lines right after their
    // declaration in both).
    QList<Dataset*> DetalhesOrdemFechamento() const;
    QList<Dataset*> DetalhesOrdemGravacao() const;

    // Posts whatever the user left half-typed in the detail datasets. A refused post
    // stops it and reaches the caller with the rule's own message; the tags are 0
    // again in every case.
    void GravaAlteracoesDetalhes();
    // Closes the detail datasets without posting (pending edits are dropped; closed
    // ones stay closed). Failures come back as "[DMDIA-ERR048]".
    void FechaDetalhes();

    // The money rule of the accumulated-credit amounts: no negative value, nothing
    // from 10.000.000.000 on, at most two decimals typed. The value part runs on every
    // assignment; the text part on what the user typed. Failures: "[DMDIA-ERR049]".
    void t_CredTransferidoVLTRANSFValidate(Field& Sender);
    void t_CredTransferidoVLTRANSFSetText(Field& Sender, const QString& Text);

    // ---- Raw-coffee movement (UDMDia_Cafe.cpp). Opening t_MovCAFE opens these
    // companions and closing it closes them.
    Dataset* t_MovAux;      // the stored lines of one document (:NRINSCEST, :AAMMREF), always read fresh
    Dataset* t_Certific;    // CERTIFIC, NRINSCEST;AAMMREF;NRSEQ;NRCERTIFIC
    Dataset* t_CertificAux; // entry certificates of any taxpayer by number (:NRCERTIFIC)
    Dataset* t_Controle;    // CODIGOS, operation codes
    Dataset* t_Movimento;   // MOVIMENT, movement types
    Dataset* t_Local;       // LOCAIS by SGLOCAL
    Dataset* t_Local1;      // LOCAIS by DSLOCAL
    Dataset* t_Local2;      // ESTADOS by SGLOCAL
    Dataset* t_Ligas;       // LIGAS
    Dataset* T_cfop;        // CFOP by CDCFOP

    // The eight key values of the coffee line (as text) when its edit began, and
    // whether it had certificates then.
    QStringList ChaveLinhaAnterior;
    bool LinhaTinhaCertificados = false;

    void t_DecCafeBeforeClose(Dataset& DataSet);
    void t_DecCafeQTGLOBINIValidate(Field& Sender);
    void t_MovCAFEAfterOpen(Dataset& DataSet);
    void t_MovCAFEBeforeClose(Dataset& DataSet);
    void t_MovCAFENewRecord(Dataset& DataSet);
    void t_MovCAFEBeforeEdit(Dataset& DataSet);
    void t_MovCAFEBeforePost(Dataset& DataSet);
    void t_MovCAFEAfterPost(Dataset& DataSet);
    void t_MovCAFEBeforeCancel(Dataset& DataSet);
    void t_MovCAFEBeforeDelete(Dataset& DataSet);
    void t_MovCAFECalcFields(Dataset& DataSet);
    void t_MovCAFENRNOTASetText(Field& Sender, const QString& Text);
    void t_MovCAFEDTNOTASetText(Field& Sender, const QString& Text);
    void t_MovCAFENRINSCEST2SetText(Field& Sender, const QString& Text);
    void t_MovCAFEQTSACASValidate(Field& Sender);
    void t_MovCAFENRCSICSetText(Field& Sender, const QString& Text);
    void t_MovCAFEVLICMSRECValidate(Field& Sender);
    void t_MovCAFENRINSCEST3SetText(Field& Sender, const QString& Text);

    // The checks of a coffee line before it is stored, in their order; the first
    // that fails raises its message. Certificates it re-marks are written in the
    // post's unit of work, so a refused post leaves them as they were.
    void ValidaLinhaCafe();
    // Esc on a coffee line: deletes the certificates typed for a new line (or for a
    // line that had none), refuses when a certificate no longer matches the line.
    void CancelaCertificadosLinha();
    // Deletes the certificates of the current coffee line.
    void ExcluiCertificadosLinha();

    // ---- Accumulated ICMS credit and stock (UDMDia_Credito.cpp).
    // t_CredAcumulado is opened on the taxpayer's rows (AbreCreditoAcumulado), never
    // on the whole table; its calculated lines (CalcRecDevolucao, CalcTot1, CalcTot2,
    // CalcTransf, CalcDevolucao, CalcCompensacao, CalcTot3, CalcTot4) sum the stored
    // items of NRINSCEST and DTREF as they stand when a value is read, so changing
    // DTREF works them out again. A tag other than 0 mutes them.
    // The sum queries take :NRINSCEST and :DTREF.
    Dataset* q_CalcCredAcumReceDev; // TotalRecebido, received items of natures 7 and 8
    Dataset* q_CalcCredAcumRece;    // TotalRecebido, received items of other natures
    Dataset* q_CalcTransf;          // TotalTransf, transferred items of other natures
    Dataset* q_CalcCredAcumDevo;    // TotalTransferido, transferred items of natures 7 and 8
    Dataset* q_CalcUtilizCompen;    // TotalUtilizado, used items
    Dataset* q_CalcCredReincorp;    // CredReincorp, the statement's 3.2
    Dataset* q_CalcCredAcumAprop;   // the statement's 1.2, 2.1, 2.2, 2.3 and CredAcumAprop, their sum
    // The natures offered to the item tables (NATUREZAS of kind T, R and U); their
    // Natureza lookups read them. PreparaDetalhamento keeps those in force.
    Dataset* t_NaturezaTransf;
    Dataset* t_NaturezaReceb;
    Dataset* t_NaturezaUtiliz;
    // The order number worked out for the item being inserted.
    int ProximaOrdemCredito = 0;

    // The month before a reference "MM/AAAA" ("12/2007" for "01/2008").
    static QString ReferenciaAnterior(const QString& Referencia);
    // Opens t_CredAcumulado on the rows of the module's taxpayer.
    void AbreCreditoAcumulado();
    // The statement of the month, created when missing with 1.1 carried from the
    // previous month's 4.4 (a negative one is dropped with a warning). The module's
    // DTREF is the previous month only while that balance is read.
    void PreparaMovimentoMes();
    // The natures in force in the reference and the three item tables on the document.
    void PreparaDetalhamento();
    void t_CredAcumuladoCalcFields(Dataset& DataSet);
    void t_CredTransferidoNewRecord(Dataset& DataSet);
    void t_CredRecebidoNewRecord(Dataset& DataSet);
    void t_CredUtilizadoNewRecord(Dataset& DataSet);
    void t_CredTransferidoBeforePost(Dataset& DataSet);
    void t_CredRecebidoBeforePost(Dataset& DataSet);
    void t_CredUtilizadoBeforePost(Dataset& DataSet);
    // "O registro ativo será excluído." / "Deseja continuar?"; No stops silently.
    void CredBeforeDelete(Dataset& DataSet);
    void t_CredTransferidoDTNOTASetText(Field& Sender, const QString& Text);
    void t_CredRecebidoDTNOTASetText(Field& Sender, const QString& Text);
    void t_CredTransferidoNRCNPJDESTSetText(Field& Sender, const QString& Text);
    void t_CredRecebidoNRCNPJORIGSetText(Field& Sender, const QString& Text);
    void t_CredNRPROCESSOSetText(Field& Sender, const QString& Text);
    // The CNPJ column's edit mask, on while it is the grid's current column.
    static QString MascaraCNPJ();

    // Stock: the caption of a value ("Valor Estoque Inicial em 2015:"), 0 to 3 for
    // VLESTINI, VLESTFIM, VLESTINIATU, VLESTFIMATU, from the module's reference.
    QString LegendaEstoque(int Indice) const;
    // Opens t_Estoque on the taxpayer's rows and stands on the document's row,
    // appending it (not posted) with the values carried from a year before when missing.
    void PreparaEstoque();
    void t_EstoqueVLESTINISetText(Field& Sender, const QString& Text);
    void t_EstoqueVLESTINIATUSetText(Field& Sender, const QString& Text);
    // Set-up, run by the constructor.
    void preparaCredito();

    // ---- Raw-coffee summary and final stock.
    // Sacks of the document's lines per operation code 01 to 12 (index 0 to 11):
    // entries, taxed exits and untaxed exits.
    struct ResumoCafe {
        std::array<double, 12> entradas{};
        std::array<double, 12> tributadas{};
        std::array<double, 12> naoTributadas{};
    };
    // The summary of the lines of t_MovCAFE (empty when it is closed), from their
    // values.
    ResumoCafe CalculaResumoCafe() const;
    // The final stock QTGLOBFIM := the initial stock + the entries − the exits of the
    // summary, stored at once; the declaration goes back to edit when it was in edit.
    // Nothing when the declaration is closed or has no row.
    void GravaSaldoCafe(const ResumoCafe& resumo);
    // Both, after a line was stored or deleted: the next month's carry-over and the
    // validation read the final stock.
    void AtualizaSaldoCafe();

private:
    void preparaCafe();
    Dataset* tabela(const char* nome, const char* tabela, const char* indice);
    void preparaValores(Dataset& ds);
    void marca(const QList<Dataset*>& lista, int tag);
};

// The data module of the open document (null when none is open).
extern TDMDia* DMDia;
