/*
 * Answers sizes from fields and a formula instead of a device, and copies each delivered job to a
 * list.
 */
#include "DestinoMemoria.h"

#include <cmath>

QSize DestinoMemoria::areaImpressao(Orientacao orientacao) const {
    return orientacao == Orientacao::Paisagem ? paisagem : retrato;
}

QSize DestinoMemoria::medeTexto(const FonteImpressao& fonte, const QString& texto) const {
    // Five plain characters in size 10.5 give 5 * 13.5 = 67.5, so 67 wide, and 21 high.
    const double n = double(texto.size());
    const double porCaractere = fonte.tamanho + (fonte.negrito ? 4 : 3);
    return QSize(int(std::floor(n * porCaractere)), int(std::floor(2 * fonte.tamanho)));
}

void DestinoMemoria::iniciaTrabalho(const QString&, Orientacao) {
    ++iniciados;
}

void DestinoMemoria::entregaTrabalho(const TrabalhoImpressao& trabalho) {
    trabalhos.push_back(trabalho);
}
