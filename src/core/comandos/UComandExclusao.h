#pragma once

#include <QString>

// Deletion of a document's rows. Inscricao is the registration ("999.999.99-9") and
// Referencia the month "MM/AAAA"; the coffee tables are keyed by year and month
// ("AAAAMM"), and so is the DTREF of DIASIMPL. Every routine runs as one unit of
// work: when a statement fails nothing is deleted (inside an open transaction it
// becomes a savepoint of it). Deleting what has no rows is no failure. No routine
// asks anything: the confirmations belong to the callers.

// The accumulated-credit section: DMCASTRN, DMCASRCB, DMCASUTL and DMCAS.
// Failures reach the caller unchanged.
void ExcluiCreditoAcumulado(const QString& Inscricao, const QString& Referencia);
// The raw-coffee movement: MOVCAFE, DECCAFE and CERTIFIC of the reference's AAAAMM.
// Failures reach the caller unchanged.
void ExcluiMovimentoCafe(const QString& Inscricao, const QString& Referencia);

// A whole Regime Normal (or Estimativa) document: credit, coffee, details, special
// information, header, lines and the fuel summary map of the reference.
// Failures come back as "[COM-ERR009]".
void ExcluiDocumentoDIA(const QString& Inscricao, const QString& Referencia);
// A DS document (DIASIMPL and INFESP). Failures come back as "[COM-ERR010]".
void ExcluiDocumentoDS(const QString& Inscricao, const QString& Referencia);
// A Produtor Rural document (PRODUTORRURAL and INFESP). Failures: "[COM-ERR011]".
void ExcluiDocumentoPRural(const QString& Inscricao, const QString& Referencia);

// The fuel summary map of a taxpayer: movements, stock and header of the reference
// DtRef ("MM/AAAA"), or of every reference when DtRef is empty; only with an empty
// DtRef also the taxpayer's injunctions and their fuels. The fuel-map data module
// of the editor delegates here. Failures reach the caller unchanged.
void ExcluiMRESC(const QString& NrInscEst, const QString& DtRef);
