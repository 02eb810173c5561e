/*
 * Defines the shared activity letter, empty at start, and translates activity codes into letters
 * without changing that variable.
 */
#include "UGlobal.h"

QString AtividadePrincipal;

QString AtividadeDoCodigo(const QVariant& CDATV) {
    if (CDATV.isNull() || !CDATV.isValid() || CDATV.toString().trimmed().isEmpty())
        return QStringLiteral("C");
    bool ok = false;
    const qint64 codigo = CDATV.toString().trimmed().toLongLong(&ok);
    // Text that is not a whole number gets no letter.
    if (!ok) return QString();
    switch (codigo) {
    case 0:
        return QStringLiteral("C");
    case 1:
        return QStringLiteral("I");
    case 2:
        return QStringLiteral("E");
    default:
        return QString();
    }
}
