#pragma once

#include <QString>
#include <QStringList>

// Removes the data that the program no longer accepts: Regime Estimativa documents
// after 06/2007 (header and lines), the registrations that sort below "080.000.00-0"
// with their headers, and every producer note. One transaction. It runs at every
// start and when the backup window closes.
void ExpurgaDocumentosObsoletos();

// The statements of the purge, as it runs them; each takes the bound values given.
// Every one is served by a key or an index, so that a start with nothing to purge
// costs the same with ten or ten thousand taxpayers.
struct ComandosExpurgo {
    QString procuraEstimativa;        // any Regime Estimativa header after 06/2007?
    QString apagaLinhas;              // the lines of those documents
    QString apagaCabecalhos;          // their headers
    QString apagaCabecalhosAbaixo;    // headers of registrations below the limit (bound: the limit)
    QString apagaContribuintesAbaixo; // taxpayers below the limit (bound: the limit)
    QString procuraNotas;             // any producer note?
    QString apagaNotas;               // every producer note
    QString limite;                   // "080.000.00-0"
    QStringList todos() const;
};
const ComandosExpurgo& Expurgo();

// Why the purge would delete a Regime Normal header of this registration, reference
// ("MM/AAAA") and kind at the next start; empty when it keeps it. Whatever writes
// such a document (the import) refuses it instead of storing what disappears.
QString MotivoExpurgoDocumento(const QString& inscricao, const QString& referencia, int diatipo);
