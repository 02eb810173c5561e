/*
 * Defines the storage of the shared activity letter, empty until assigned.
 */
#include "UGlobal.h"

QString AtividadePrincipal;
