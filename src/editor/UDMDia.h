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
