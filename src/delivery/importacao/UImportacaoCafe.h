#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

class TDMImport;
class TImportacao;

// A raw-coffee movement line of a load file ("B"), as read and not yet stored.
// Texts are right-trimmed, an all-blank field is empty; DTNOTA is null when blank,
// QTSACAS and VLICMSREC are null when blank.
struct TItemCafe {
    QString NRINSCEST;
    QString AAMMREF; // "AAAAMM"
    int NRSEQ = 0;
    QString NRNOTA;
    QDate DTNOTA;
    QString NRINSCEST2;
    QString CDLOCAL;
    QVariant QTSACAS;
    QString SGLIGA;
    QString TPCAFE;
    QString CDCFOP;
    QString STMOVIMENT;
    QString CDCONTROLE;
    QString NRCSIC;
    QVariant VLICMSREC;
    QString NRINSCEST3;
    QString CDUF;
};

// The coffee line check: the line may be stored when it returns; otherwise it raises
// ErroRegra with the first rule the line breaks. Reads the reference tables, the
// declaration's stored lines and the certificates already stored for this line
// (its NRSEQ); changes nothing.
void ValidaItemCafe(TDMImport& DM, const TItemCafe& Item);

// "A", with its "B" movement lines and "C" certificates.
void RegistroCafe(TImportacao& Imp);
