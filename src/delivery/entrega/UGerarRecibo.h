#pragma once

#include "UKOVAUtils.h"

#include <QByteArray>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// The receipt of a delivery, "RECIBO.RCB" in the work root: the reference, a header,
// one entry per delivered document with its control code, and the closing words
// with the revenue office's portal address. Windows-1252, lines ended by CR LF.

// Kind of a line of the delivery window's list.
enum TTipoDocumentoEntrega : int {
    EntregaSitdia = 1,        // a header in SITDIA (Regime Normal or Estimativa)
    EntregaDS = 2,            // a DS document in DIASIMPL
    EntregaProdutorRural = 3, // the month's notes in PRODUTORRURAL
};

// One line of the delivery window's list: the registration and the kind.
struct TDocumentoEntrega {
    QString Inscricao;
    int Tipo = EntregaSitdia;
};

// The portal address written after "no endereço ": key EnderecoPortal of section
// Parametros of kova.ini, read and never written; EnderecoPortalPadrao when absent.
extern const QString EnderecoPortalPadrao;
QString EnderecoPortalRecibo();

// The bytes of the receipt for the documents chosen, in the list's order, of the
// reference "MM/AAAA" as typed. Each document is looked up in Banco and its control
// code computed there; a document whose row is gone, or a SITDIA header whose
// DIATIPO is not 0, 1 or 2, writes nothing. Passo is called once per document. A
// control code that cannot be computed raises (its "[COM-ERR...]" message).
QByteArray MontaRecibo(const QList<TDocumentoEntrega>& Documentos, const QString& Referencia,
                       QSqlDatabase Banco, const TPassoProgresso& Passo = {}, int Valor = 0);

// Writes MontaRecibo's bytes to Arquivo (by default DirExe + "RECIBO.RCB") through a
// temporary file beside it that is renamed over it, so a failed write leaves the
// earlier receipt whole; the temporaries that an earlier write killed before its
// rename left beside it go first. A file that cannot be written raises ErroRegra.
void GravaRecibo(const QList<TDocumentoEntrega>& Documentos, const QString& Referencia, QSqlDatabase Banco,
                 const TPassoProgresso& Passo = {}, int Valor = 0, const QString& Arquivo = QString());

// DirExe + "RECIBO.RCB".
QString ArquivoRecibo();
