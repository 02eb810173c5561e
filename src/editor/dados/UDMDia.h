#pragma once

#include <QHash>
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
    // The scope of each change-of-municipality group (by CDCFOP_I): the first digit of
    // its CDCFOP_A, which says entries or exits, within the state, from other states
    // or abroad in every era; before 2004 the first digit of CDCFOP_I does not.
    QHash<qint64, QChar> AmbitosCFOP;
    // Reads the CFOP groups of the module's reference into DescricoesCFOP and
    // AmbitosCFOP and creates,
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
    // The summary of the stored lines of t_MovCAFE (empty when it is closed), from
    // their values; a line being typed counts as it is stored.
    ResumoCafe CalculaResumoCafe() const;
    // The final stock QTGLOBFIM := the initial stock + the entries − the exits of the
    // summary, stored at once; the declaration goes back to edit when it was in edit.
    // Nothing when the declaration is closed or has no row.
    void GravaSaldoCafe(const ResumoCafe& resumo);
    // Both, after a line was stored or deleted: the next month's carry-over and the
    // validation read the final stock.
    void AtualizaSaldoCafe();

    // ---- Details per municipality (UDMDia_Detalhes.cpp). Each section shows one row
    // per municipality of the home state in an in-memory set, rebuilt from its table
    // whenever its page is shown; a value typed into it is written to the table at
    // once. The sets' tag is 1 while they are filled (no write, rows may be added)
    // and 0 otherwise (every value written, no row added).
    Dataset* q_Municipios;        // MUNICIP of CDUF 'OV': NMMUNICIP, CDMUNICIP
    Dataset* cds_EnergiaEletrica; // CDMUNICIP, NMMUNICIP, VLGERACAO, VLDISTRIB
    Dataset* cds_Transportes;     // CDMUNICIP, NMMUNICIP, VLSERVICOS
    Dataset* cds_Comunic;         // CDMUNICIP, NMMUNICIP, VLSERVICOS
    Dataset* cds_VlAdicionado;    // CDMUNICIP, NMMUNICIP, VLMERCADORIAS
    // The stored values of a document (:rtv_NRINSCEST, :rtv_DTREF), home-state
    // municipalities only, and their sums.
    Dataset* q_EnergiaEletrica;
    Dataset* q_Transportes;
    Dataset* q_Comunic;
    Dataset* q_VlAdicionado;
    Dataset* q_TotEnergiaEletrica; // TOTAL_GERACAO, TOTAL_DISTRIB
    Dataset* q_TotTransporte;      // TOTAL
    Dataset* q_TotComunic;         // TOTAL
    Dataset* q_TotVlAdicionado;    // TOTAL_MERCADORIAS

    // Rebuilds a section's set for the document: every home-state municipality in
    // pt-BR name order, with the values stored for it (none: empty cells).
    void PreencheDetalhe(Dataset& cds, const QString& Inscricao, const QString& Referencia);
    // The section's read query and its value fields, by its set.
    Dataset& ConsultaDetalhe(const Dataset& cds) const;
    QStringList CamposDetalhe(const Dataset& cds) const;
    // The document's energy amount: lines 5250 and 6250 less lines 1200, 1250, 2250
    // and 3250 (empty sums read as 0), for NRINSCEST and DTREF. Reads only SITDIA2
    // and changes nothing. Failures: "[DMDIA-ERR041]".
    double CalculaDiferencaEnergia();

    // What is typed into a value cell: empty text empties it, text that is no
    // number is refused with "Valor inválido." (pt-BR, thousands separators
    // allowed); with tag 0 the row's values are written to the section's table
    // (deleted when all are empty) and the page's totals follow.
    void cds_TransportesVLSERVICOSSetText(Field& Sender, const QString& Text);
    void cds_ComunicVLSERVICOSSetText(Field& Sender, const QString& Text);
    void cds_VlAdicionadoVLMERCADORIASSetText(Field& Sender, const QString& Text);
    void cds_EnergiaEletricaVLGERACAOSetText(Field& Sender, const QString& Text); // both energy values
    // Energy values show and are offered for editing as "#,##0.00"; empty when null.
    void cds_EnergiaEletricaVLGERACAOGetText(Field& Sender, QString& Text, bool DisplayText);
    // No row is added to a section's set by the user (tag 0): silent abort.
    void cds_EnergiaEletricaBeforeInsert(Dataset& DataSet);
    // A row inserted into the energy table by the user is withdrawn at once; after
    // a user's post the energy totals of the window follow.
    void t_EnergiaMunicipiosOVAfterInsert(Dataset& DataSet);
    void t_EnergiaMunicipiosOVAfterPost(Dataset& DataSet);

private:
    void preparaDetalhes();
    void gravaValorDetalhe(Field& Sender, const QString& Text);

private:
    void preparaCafe();
    void preparaMudancaGiIcms();
    Dataset* tabela(const char* nome, const char* tabela, const char* indice);
    void preparaValores(Dataset& ds);
    void marca(const QList<Dataset*>& lista, int tag);
};

// The data module of the open document (null when none is open).
extern TDMDia* DMDia;

// ---- Sums of the summary lines shared by the detail pages and the validation. Both
// read the rows of a dataset holding (at least) the document's lines of the
// direction, without moving it.
// The value added of one direction ("E" entries, "S" exits) of the reference's era:
// for the scopes within the state, other states and abroad, the VLCONTABIL of the
// lines from the block's first to its last line, but its lines of other operations,
// transport, communication and energy. A line the document lacks adds nothing; a
// line code that is no whole number is refused.
double SomaValorAdicionadoLinhas(const Dataset& Linhas, const QString& Sentido, const QString& Referencia);
// The VLCONTABIL of the lines with these codes that hold a value.
double SomaLinhas(const Dataset& Linhas, const QStringList& Codigos);
