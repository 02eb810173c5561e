#pragma once

// Removes the data that the program no longer accepts: Regime Estimativa documents
// after 06/2007 (header and lines), the registrations that sort below "080.000.00-0"
// with their headers, and every producer note. One transaction. It runs at every
// start and when the backup window closes.
void ExpurgaDocumentosObsoletos();
