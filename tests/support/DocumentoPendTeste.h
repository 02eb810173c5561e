#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>

class AmbienteTeste;

// Documents for validation runs that should find nothing of their own to report.

// The line codes of the two older numberings of the summary of operations, in line
// order: era 1 (1997-2002, 22 entry and 22 exit lines) and era 2 (2003, 31 and 31).
QStringList LinhasResumoOperacoesAntigas(int Era);
// Inserts into DEFSCFOP the group rows of both older numberings, each valid for its
// period, with IDSITDIA2 and CDCFOP_I the line code.
void insereGruposCFOPAntigos(QSqlDatabase db);

// The nine quadro C amounts typed as zeros, over the values given (which win).
QVariantMap QuadroCZerado(QVariantMap extra = {});

// A header whose quadro C is typed as zeros, with the line groups of the three
// numberings registered (once per database), so the validation's own checks of the
// document (blank costs, the line conversion) find nothing to say about it.
void adicionaDocumentoSemPendencias(const AmbienteTeste& amb, const QString& inscricao,
                                    const QString& referencia, int diatipo = 0, int sttipo = 0,
                                    const QVariantMap& extra = {});
