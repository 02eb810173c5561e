#pragma once

#include <QString>
#include <QStringList>

// The programs the PDF and printing tests read their results with (pdftotext and
// pdfinfo, ipptool).

// .ci/run configures with KOVA_EXIGE_POPPLER: a missing pdftotext or pdfinfo fails
// the PDF checks there instead of skipping them.
#ifdef KOVA_EXIGE_POPPLER
constexpr bool exigePoppler = true;
#else
constexpr bool exigePoppler = false;
#endif

// What a program printed on its standard output; empty (with a warning) when it did
// not end well within a minute.
QString saidaDoPrograma(const QString& programa, const QStringList& argumentos);
