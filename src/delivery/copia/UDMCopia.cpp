/*
 * Configures a read-only dataset over SITCONTR indexed by NRINSCEST; the constructor itself makes
 * no call to open it.
 */
#include "UDMCopia.h"

TDMCopia* DMCopia = nullptr;

TDMCopia::TDMCopia(QObject* parent) : QObject(parent), t_Contr(this) {
    setObjectName(QStringLiteral("DMCopia"));
    t_Contr.setObjectName(QStringLiteral("t_Contr"));
    t_Contr.setTableName(QStringLiteral("SITCONTR"));
    t_Contr.setIndexFieldNames(QStringLiteral("NRINSCEST"));
    t_Contr.setReadOnly(true);
}
