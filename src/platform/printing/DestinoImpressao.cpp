/*
 * Empty defaults for destinations that have nothing to undo or finish.
 */
#include "DestinoImpressao.h"

DestinoImpressao::~DestinoImpressao() = default;

void DestinoImpressao::descartaTrabalho() {}

void DestinoImpressao::conclui() {}
