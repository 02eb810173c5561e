#include "UPendSecoes.h"

// The checks not built yet: each keeps its place in the run's order and writes
// nothing until it is written here.

void VerificaDetalheEnergia(ContextoPend&) {}
void VerificaDetalheTransporte(ContextoPend&) {}
void VerificaDetalheComunicacao(ContextoPend&) {}
void VerificaValorAdicionado(ContextoPend&) {}
