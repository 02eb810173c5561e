#include "UAtualizaEsquema.h"

#include "Banco.h"

void AtualizaEsquemaInicio(const QString& banco)
{
    // A database created by this version already has every table; tables that a
    // copy of an older database lacks are created empty.
    if (!Banco::principalAberto()) return;
    Q_UNUSED(banco);
    Banco::criaTabelas(Banco::principal());
}
