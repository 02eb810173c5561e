#pragma once

#include <QList>
#include <QString>

class Dataset;
class TF_Pend;
class TDMDia;

// What every check of a validation run works on: the run's window (its datasets and
// output lines, T_Dia positioned on the document), its private editor data module
// and the document's key.
struct ContextoPend {
    TF_Pend& F;
    TDMDia& DM;
    QString Inscricao;
    QString Referencia;
    // Datasets a check read on this document whose rows nothing in the run writes
    // afterwards: a later check works on the rows in memory while the dataset stays
    // open, instead of reading them again.
    QList<const Dataset*> Lidos = {};
};

// Whether a check of this document read the dataset and it still holds those rows.
bool LidoNoDocumento(const ContextoPend& c, const Dataset& ds);
// Marks the dataset as read on this document, or forgets that.
void MarcaLidoNoDocumento(ContextoPend& c, const Dataset& ds);
void EsqueceLidoNoDocumento(ContextoPend& c, const Dataset& ds);

// A table of the document's key (inscription and reference) on its first row, read
// on that key unless a check of this document already read it.
Dataset& LidoNaChave(ContextoPend& c, Dataset& ds);
// The document's lines (F.T_Dia2) on its first row. Nothing in a run writes them
// after VerificaTotaisLinhasBonusMEE brought them to the reference's numbering and
// read them, so the checks after it work on the rows already read; before that (or
// when the window's table was closed meanwhile) they are read here.
Dataset& LinhasDoDocumento(ContextoPend& c);

// The checks of the Regime Normal validation, in the order the run calls them. Each
// writes its items through the run's window (c.F.ErroPend, c.F.ObservacaoPend), which
// counts them in QtdErros or QtdObservacoes.

// Error sections under [PEN-ERR002], after MontaLinhasSaidas.
void VerificaMicroempresa(ContextoPend& c);         // classification and estimate (UPendMicroempresa)
void VerificaMultaAtraso(ContextoPend& c);          // late-filing fine line (UPendMicroempresa)
void VerificaCustosTotaisLimites(ContextoPend& c);  // costs, totals and field limits (UPendTotais)
void VerificaPagamentos(ContextoPend& c);           // payment slots (UPendTotais)
void VerificaTotaisLinhasBonusMEE(ContextoPend& c); // line totals and MEE bonus (UPendTotais)
// Further error sections, each under its own code.
void VerificaMudancaMunicipio(ContextoPend& c);    // [PEN-ERR003]
void VerificaInterestaduaisAbril(ContextoPend& c); // April, previous year's interstate lines
void VerificaGIICMS(ContextoPend& c);              // [PEN-ERR005]
void VerificaEstoque(ContextoPend& c);             // [PEN-ERR006]
void VerificaOpcaoRegime(ContextoPend& c);         // [PEN-ERR007]
void VerificaCafeCru(ContextoPend& c);             // [PEN-ERR008]
void VerificaDetalheEnergia(ContextoPend& c);      // [PEN-ERR009] (UPendDetalhes)
void VerificaDetalheTransporte(ContextoPend& c);   // [PEN-ERR010] (UPendDetalhes)
void VerificaDetalheComunicacao(ContextoPend& c);  // [PEN-ERR011] (UPendDetalhes)
void VerificaValorAdicionado(ContextoPend& c);     // [PEN-ERR004] (UPendDetalhes)
void VerificaOutrosUsosCredito(ContextoPend& c);   // [PEN-ERR012] (UPendCredito.cpp)
// Observation sections.
void LembraQuadroC(ContextoPend& c);                // Quadro C reminder (UPendObservacoes)
void VerificaObservacoesDocumento(ContextoPend& c); // [PEN-ERR013] (UPendObservacoes)
void VerificaFichaExportador(ContextoPend& c);      // [PEN-ERR028] (UPendCredito.cpp)
// The accumulated-credit values and the credit items guard their own parts:
// [PEN-ERR023] to [PEN-ERR027], [PEN-ERR014] to [PEN-ERR017], [PEN-ERR018] to
// [PEN-ERR021] and [PEN-ERR022].
void VerificaValoresCreditoAcumulado(ContextoPend& c); // (UPendCredito.cpp)
void VerificaCreditoTransferido(ContextoPend& c);      // (UPendCredito.cpp)
void VerificaCreditoRecebido(ContextoPend& c);         // (UPendCredito.cpp)
void VerificaCreditoUtilizado(ContextoPend& c);        // (UPendCredito.cpp)
