#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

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

    // ---- Change of municipality and GI/ICMS per state (UDMDia_MudancaGiIcms.cpp).
    // The CFOP groups (TPCFOP "1", first digit 1, 2, 3, 5, 6 or 7) in force on :datai
    // and :dataf (ISO dates), with the document's DETMUDANCA value (:nrinscest,
    // :dtref), 0 when it has none: cdcfop_a, cdcfop_i, dscfop, vlcontabil, by cdcfop_i.
    Dataset* q_MudancaMunicipio;
    Dataset* q_Estados;            // ESTADOS: DSLOCAL, SGLOCAL, by SGLOCAL
    Dataset* q_TotalEstados;       // TOTAL: rows of ESTADOS
    Dataset* q_GIICMSPreenchidasE; // TOTAL_E: entry rows with VLCONTABIL and VLBASECALC (:rtv_NRINSCEST,
                                   // :rtv_DTREF)
    Dataset* q_GIICMSPreenchidasS; // TOTAL_S: exit rows with both accounting values and both bases
    // The descriptions shown beside the change-of-municipality values (by CDCFOP_I)
    // and the state names beside the GI/ICMS rows (by SGLOCAL): the calculated
    // DSCFOP and DSLOCAL read them. A row whose code is missing has an empty one.
    QHash<qint64, QString> DescricoesCFOP;
    QHash<QString, QString> NomesEstados;
    // Reads the CFOP groups of the module's reference into DescricoesCFOP and creates,
    // in one unit of work, the DETMUDANCA rows (value empty) of those the document
    // lacks. Returns the groups' CDCFOP_I in order. t_MudancaMunicipio must be open
    // on the document; it is read again when rows were created.
    QList<qint64> CriaLinhasMudancaMunicipio();
    // Reads ESTADOS into NomesEstados and creates, in one unit of work, the
    // document's GI/ICMS rows of that direction ("E" or "S") for the states it lacks:
    // the home state's ("OV") with the direction's amounts at 0, the others empty.
    // The table (t_EstadosIcmsE or t_EstadosIcmsS) must be open on the document.
    void CriaLinhasGiIcms(Dataset* tabela, const QString& tipo);
    void t_MudancaMunicipioAfterInsert(Dataset& DataSet);
    void t_EstadosIcmsEAfterInsert(Dataset& DataSet);
    void t_EstadosIcmsEBeforePost(Dataset& DataSet);
    void t_EstadosIcmsSBeforePost(Dataset& DataSet);
    void t_EstadosIcmsEAfterPost(Dataset& DataSet);
    void t_EstadosIcmsSAfterPost(Dataset& DataSet);
    void t_EstadosIcmsEAfterScroll(Dataset& DataSet);
    void t_EstadosIcmsSAfterScroll(Dataset& DataSet);

private:
    void preparaCafe();
    void preparaMudancaGiIcms();
    Dataset* tabela(const char* nome, const char* tabela, const char* indice);
    void preparaValores(Dataset& ds);
    void marca(const QList<Dataset*>& lista, int tag);
};

// The data module of the open document (null when none is open).
extern TDMDia* DMDia;
