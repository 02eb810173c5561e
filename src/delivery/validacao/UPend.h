#pragma once

#include "Dataset.h"
#include "UReferencia.h"

#include <QDate>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QPlainTextEdit;
class QPushButton;
class TDMDia;
class TDMDia_MRESC;

// Counts of the last validation run (errors block the delivery, observations do
// not); the delivery reads them after each call.
extern int QtdErros;
extern int QtdObservacoes;

// The fuel summary map's own findings for a document: it appends to the list one
// line per finding, "E" (error) or "O" (observation) followed by the text. The
// caller hands in the map module that already holds the document's map.
using ItensMRESC =
    std::function<void(const QString& Inscricao, const QString& Referencia, QStringList& Itens)>;

// The pending-items list of one Regime Normal document: the read-only memo of the
// run's output and the datasets the checks read, all opened on the document's key.
// Created hidden by each run and freed at its end.
class TF_Pend : public QDialog {
    Q_OBJECT
public:
    explicit TF_Pend(QWidget* parent = nullptr);
    ~TF_Pend() override;

    QPlainTextEdit* mm_Erro;
    QPushButton* cb_OK;
    QPushButton* cb_Cancel;

    // The memo's lines while the run writes them (the memo shows them at the end).
    QStringList Linhas;
    // A line that is no item: a heading, a blank line, a total.
    void Adiciona(const QString& linha) { Linhas << linha; }
    // One item of the run, the only way one is written: its lines are appended as they
    // stand and QtdErros (an error) or QtdObservacoes (an observation) grows by one.
    void ErroPend(const QStringList& linhas);
    void ObservacaoPend(const QStringList& linhas);
    // The footer of both runs: after the errors, a blank line, their total and the
    // observations' heading; after the observations, a blank line and their total
    // under the run's own label.
    void TotalErros();
    void TotalObservacoes(const QString& Rotulo);

    // The private editor data module of the run (owned by this window).
    TDMDia* DMDia = nullptr;

    // SITDIA header with its calculated totals, and the SITDIA2 lines.
    Dataset T_Dia;
    Dataset T_Dia2;
    Dataset t_InfoEspeciais;
    Dataset t_Contribuinte;
    Dataset t_Ufir;
    Dataset t_Cafe;
    Dataset t_SaidasTot;
    Dataset q_limite;
    // Count (QT) of the era's three exit lines with VLCONTABIL and VLBASE filled;
    // parameters inscricao and ref, the lines bound by MontaLinhasSaidas.
    Dataset que_VerSaidas;
    Dataset t_EnquadraMEE_DIA;
    Dataset t_EnquadraMEE_DIA2;
    Dataset q_CalcCredAcumAprop;
    Dataset q_CalcCredReincorp;
    Dataset q_CalcCredAcumRece;
    Dataset q_codIcms;

    // ---- Change of municipality, GI/ICMS, stock, option and raw coffee (UPendMudanca.cpp).
    // Two in-memory sets with one row per direction ("E" entries, "S" exits), filled
    // for one document at a time. q_GiSt_ValorAnterior: valor, the sum of VLCONTABIL
    // of the taxpayer's summary lines of the previous year whose codes lie in that
    // year's interstate block, compared as numbers. q_valorGiSt: SOMA_VLCONTABIL and
    // SOMA_VLCONTABIL2, the sums over the document's GI/ICMS rows of the direction.
    Dataset q_GiSt_ValorAnterior;
    QString m_chaveGiStAnterior; // the document both were filled for
    Dataset q_valorGiSt;
    // Puts both on the direction's row, "E" entries or "S" exits, filling them first
    // when another document is in hand. Nothing is there (false) for a year before
    // the numbered lines.
    bool AbreValoresGiSt(const QString& Inscricao, const QString& Referencia, const QString& Tipo);
    void preparaMudanca();

    // The header's calculated values: accumulated credit of lines 02, 08 and 09 and
    // the five totals. An empty value counts as 0.
    void T_DiaCalcFields(Dataset& ds);
    void q_CalcCredAcumApropCalcFields(Dataset& ds);

    // ---- Per-municipality detail checks (UPendDetalhes.cpp): whether the energy,
    // transport and communication checks of this run found a non-empty detail; the
    // value-added check reads them.
    bool DetalheEnergiaInformado = false;
    bool DetalheTransporteInformado = false;
    bool DetalheComunicacaoInformado = false;

    // Binds the exit lines of the reference's era to que_VerSaidas.
    void MontaLinhasSaidas(const QString& Referencia);
    // Sum of VLOUTROS (each rounded to whole reais, halves to even) of the era's three
    // lines of other operations of an estimate-regime document (DIATIPO 1 or 2) of
    // that month, and how many lines took part; 0 and 0 for any other document.
    void SomaOutrosMEE(const QString& Inscricao, const QString& Referencia, double& Total, int& Quantidade);

    // One payment slot: a filled due date before the reference month or from the
    // seventh month after it is an error (error mode), one from the third to the
    // seventh month an observation (observation mode); an unknown revenue code is an
    // error (error mode). An empty date examines nothing.
    void VerificaVencimento(const QString& Referencia, const QString& Codigo, bool ModoErro,
                            const QDate& Vencimento);

    // Totals of the first error section kept for the observations: the nine quadro C
    // amounts, and the accounting and tax sums of the summary lines by side.
    double TotalQuadroC = 0;
    double TotalContabilLinhas = 0;
    double TotalImpostoEntradas = 0;
    double TotalImpostoSaidas = 0;

    // ---- Regime Estimativa declaration (DIASIMPL)
    // The declaration on its key, with its eleven calculated values.
    Dataset t_DIASimpl;
    void preparaDIASimpl();
    // The totals, gross payment, employee deduction, ICMS to pay, net ICMS and the
    // total of the slots of the row in hand, over the VRTE of its reference (none: 0).
    void t_DIASimplCalcFields(Dataset& ds);
    // One payment slot of a declaration (reference "AAAAMM"): the date checks of
    // VerificaVencimento, without a revenue code.
    void VerificaVencimentoDS(const QString& Referencia, bool ModoErro, const QDate& Vencimento);

private:
    // The date checks both regimes make on a filled due date (reference "MM/AAAA").
    void VerificaDataVencimento(const QString& Referencia, bool ModoErro, const QDate& Vencimento);
};

// The window of the run in progress (null outside a run).
extern TF_Pend* F_Pend;

// Validates one Regime Normal document. With Sempre (the main window) the list is
// shown even when empty and only "OK" is offered; otherwise it is shown only when it
// holds an item. True when it was not shown or was closed with "OK". A failing
// section stops the run with its stacked "[PEN-ERRnnn]" codes. What the run writes
// back into the document is one unit of work, confirmed before the list is shown: a
// run that fails (or is killed) leaves the document as it was.
bool VerificaPendenciasDIA(const QString& Inscricao, const QString& Referencia, bool Sempre,
                           const ItensMRESC& MapaResumo);

// The same with the caller's fuel summary map module, already holding the document's
// map (AbreMRESC); it is neither opened nor freed here.
bool VerificaPendenciasDIA(const QString& Inscricao, const QString& Referencia, bool Sempre,
                           TDMDia_MRESC& MapaResumo);

// Appends one item to the lines, wrapped at 70 characters: ". " before its first
// line, two blanks before each continuation.
void AdicionaMensagem(QStringList& Linhas, const QString& Texto);
// Whether the value fits a field of that many integer and decimal digits (a minus
// sign counts as an integer digit; a negative number of decimals skips that test).
bool ValidaTamanhoValor(int Inteiros, int Decimais, double Valor);
bool Iguais3(quint8 A, quint8 B, quint8 C);

// Validates one Regime Estimativa declaration (reference "AAAAMM"); a late one first
// gets its fine in slot 52. Shown as VerificaPendenciasDIA shows its list; true when
// not shown or closed with "OK", and for a declaration that does not exist (nothing
// shown, counters 0). A failure reaches the caller with its own message.
bool VerificaPendenciasDS(const QString& Inscricao, const QString& Referencia, bool Sempre);
