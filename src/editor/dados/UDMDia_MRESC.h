#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class Dataset;
class Field;

// The fuel summary map of one taxpayer and reference: entries with their suppliers,
// exits with their consumers, the stock of each fuel at the start of the reference
// and the totals; for a TRR also its court injunctions and the fuels each one covers.
// Establishments are one list shared by every taxpayer.
//
// A plain data module without widgets: every user creates its own instance and frees
// it (the document window, the mirror, the delivery, and whoever only removes map
// rows). A fuel is identified by its code and the start of its validity.
class TDMDia_MRESC : public QObject {
    Q_OBJECT
public:
    explicit TDMDia_MRESC(QObject* parent = nullptr);
    // Asks whether to keep a stock row left in edit, then closes the map.
    ~TDMDia_MRESC() override;

    // Opens the map of a taxpayer ("999.999.99-9") and reference ("MM/AAAA"). Without
    // a map header it returns false, having read only the taxpayer's kind, unless
    // CriaSeAusente: then the header is created, with the stock carried over from the
    // previous reference. Database failures reach the caller unchanged.
    bool AbreMRESC(const QString& NrInscEst, const QString& DtRef, bool CriaSeAusente);
    // Takes the taxpayer and reference and reads the taxpayer's kind, all that
    // VerificaPendenciasMRESC needs, opening no dataset: the delivery checks a
    // thousand documents this way. A module with a map open opens the new one
    // whole, as AbreMRESC, so its datasets never show another map.
    void AbreMRESCVerificacao(const QString& NrInscEst, const QString& DtRef);
    // Opens the establishments list shared by every taxpayer, with the states its UF
    // lookup reads, unless already open. AbreMRESC leaves it closed.
    void AbreEstabelecimentos();
    // Appends the map's pending items ("O" followed by the text) to Pendencias. The
    // injunction checks need the map opened by AbreMRESC on this instance.
    void VerificaPendenciasMRESC(const QString& NrInscEst, const QString& DtRef, QStringList& Pendencias);
    // Removes the map of the reference (every reference, and the injunctions, when
    // DtRef is empty). When that is the open map, its rows left in edit are dropped
    // and its datasets closed.
    void ExcluiMRESC(const QString& NrInscEst, const QString& DtRef);
    // Stores what is left in edit in the entries, exits, stock, injunctions, their
    // fuels and the establishments, in this order; a refused row stops it.
    void GravaAlteracoesMRESC();

    // A window's notification: called with the enabled state its commands should take.
    struct Notificacao {
        std::function<void(bool)> procedimento;
        bool habilitada = false;
    };
    // Called when the injunction list moves or changes state.
    Notificacao NotificaLiminares;
    // Called when the establishment list changes state.
    Notificacao NotificaEstabelecimentos;

    QString NrInscEst() const { return m_NrInscEst; }
    QString DtRef() const { return m_DtRef; }
    QString TpMResc() const { return m_TpMRescModulo; }
    // Whether the injunctions in force are shown (only a TRR's map has them).
    bool ds_obterLiminaresVigentesHabilitado() const { return m_liminaresVigentesHabilitado; }

    Dataset* t_MRESC;               // MRESC, NRINSCEST;DTREF
    Dataset* t_MRESCMV_Entrada;     // MVMRESC entries
    Dataset* t_MRESCMV_Saida;       // MVMRESC exits
    Dataset* t_MRESCEstoque;        // ESTMRESC, NRINSCEST;DTREF;DTINICOMB;CDCOMBUST
    Dataset* q_MRESCTotais;         // volumes per fuel, state and direction
    Dataset* q_obterCombustVigente; // fuels valid in the reference

    // The establishments and the injunctions: only their windows and a TRR's map use
    // them, so they are set up (closed) on the first call.
    Dataset* q_obterLiminaresVigentes(); // injunctions in force (AbreMRESC opens them for a TRR)
    Dataset* q_obterCombLimVigentes();   // their fuels
    Dataset* t_MRESCEstab();             // ESTABMRESC, TPPESSOA;NRIDENT
    Dataset* q_Estados();                // ESTADOS by description
    Dataset* q_obterTRRs();              // TRR taxpayers
    Dataset* q_MRESCLim();               // LIMMRESC of the current TRR
    Dataset* q_MRESCTPCombLim();         // TPCOMBLIM of the current injunction
    Dataset* q_obterCombustTRR();        // fuels an injunction may cover

    // Entries minus exits of a fuel in a reference; false (and 0) without movement.
    bool ObtemSaldoMovimento(const QString& NrInscEst, const QString& DtRef, double& Saldo,
                             const QString& DtIniComb, const QString& CdCombust) const;
    // The initial volume of a fuel's stock row; 0 without one.
    double ObtemVolumeInicial(const QString& NrInscEst, const QString& DtRef, const QString& DtIniComb,
                              const QString& CdCombust) const;

private:
    void tomaContribuinte(const QString& NrInscEst, const QString& DtRef);
    void preparaMovimento(Dataset& ds, const QString& direcao);
    void preparaEstoque();
    void preparaEstabelecimentos();
    void preparaLiminares();
    void preparaLiminaresVigentes();
    Dataset* tabela(const char* nome, const char* tabela, const char* indice);
    Dataset* consulta(const char* nome, const QString& sql);
    void adicionaLookupsCombustivel(Dataset& ds, Dataset* fonte);

    QString direcao(const Dataset& ds) const;
    int ObtemProximaOrdem(const QString& direcao) const;
    void InsereItemEstoque(const QString& NrInscEst, const QString& DtRef, const QString& DtIniComb,
                           const QString& CdCombust, double NrVolIni);
    void RemoveItemEstoque(const QString& NrInscEst, const QString& DtRef, const QString& DtIniComb,
                           const QString& CdCombust);
    void VerificaEstoqueMRESC(const QString& NrInscEst, const QString& DtRef, QStringList& Pendencias);
    void VerificaReferenciaAnteriorMRESC(const QString& NrInscEst, const QString& DtRef,
                                         QStringList& Pendencias);
    void VerificaLiminaresMRESC(const QString& NrInscEst, const QString& DtRef, QStringList& Pendencias);

    void movimentoCalcFields(Dataset& ds);
    void movimentoBeforePost(Dataset& ds);
    void movimentoAfterPost(Dataset& ds);
    void movimentoBeforeDelete(Dataset& ds);
    void movimentoAfterDelete(Dataset& ds);
    void atualizaEstoqueETotais();
    void reabreTotais();
    void reabreLiminaresVigentes();
    void acompanhaTRR();
    void acompanhaLiminar();
    void notificaEstabelecimentos();

    Dataset* m_limVigentes = nullptr;
    Dataset* m_combLimVigentes = nullptr;
    Dataset* m_estab = nullptr;
    Dataset* m_estados = nullptr;
    Dataset* m_trrs = nullptr;
    Dataset* m_lim = nullptr;
    Dataset* m_combLim = nullptr;
    Dataset* m_combustTRR = nullptr;

    QString m_NrInscEst;
    QString m_DtRef;
    QString m_TpMRescModulo;
    bool m_liminaresVigentesHabilitado = false;
    // The fuel of the entry being deleted, kept until the row is gone.
    QString m_combustivelExcluido, m_inicioExcluido;
};
