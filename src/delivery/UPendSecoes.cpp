#include "UPendSecoes.h"

// The checks not built yet: each keeps its place in the run's order and writes
// nothing until it is written here.

void VerificaMudancaMunicipio(ContextoPend&) {}
void VerificaInterestaduaisAbril(ContextoPend&) {}
void VerificaGIICMS(ContextoPend&) {}
void VerificaEstoque(ContextoPend&) {}
void VerificaOpcaoRegime(ContextoPend&) {}
void VerificaCafeCru(ContextoPend&) {}
void VerificaOutrosUsosCredito(ContextoPend&) {}
void VerificaFichaExportador(ContextoPend&) {}
void VerificaValoresCreditoAcumulado(ContextoPend&) {}
void VerificaCreditoTransferido(ContextoPend&) {}
void VerificaCreditoRecebido(ContextoPend&) {}
void VerificaCreditoUtilizado(ContextoPend&) {}
