#pragma once

#include "UReferencia.h"

#include <QString>
#include <QStringList>
#include <QVariant>

class Dataset;
class TF_Pend;

// The micro-enterprise classification of the document T_Dia of the run stands on
// (DIATIPO 1 or 2): 1 within the limits (or nothing to examine), -1 the previous
// year's accumulated exits exceeded its limit, -2 the current year's did, or a year
// (above 1) with a month whose exits are not recorded in SAIDAS. On the way the
// exits of every complete month examined are recorded in SAIDAS (a row is written
// only when it is missing or its total differs).
int VerificaEnquadramentoMEE(TF_Pend& F);

// Write-back of one field of the row a dataset stands on: edit unless already
// editing or inserting, assign, post at once.
void GravaCampoPend(Dataset& ds, const QString& campo, const QVariant& valor);

// "AAAAMM" of a reference "MM/AAAA".
inline QString AnoMesPend(const QString& Referencia) {
    return AnoMesReferencia(Referencia);
}

// The address of the state's online service for fine payments, written in the
// late-filing observation: key Multas of section Parametros of kova.ini, read and
// never written; EnderecoMultasPadrao (a sample address) when absent.
extern const QString EnderecoMultasPadrao;
QString EnderecoMultas();
