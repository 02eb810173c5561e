#pragma once

#include "DestinoImpressao.h"

// Keeps every finished job in memory, with fixed text metrics, so tests read exact
// device positions: n characters in size s are floor(n * (s + 3)) pixels wide
// plain, floor(n * (s + 4)) bold, and floor(2 * s) pixels high.
class DestinoMemoria : public DestinoImpressao {
public:
    QSize retrato{2000, 2800};
    QSize paisagem{2800, 2000};
    std::vector<TrabalhoImpressao> trabalhos;
    // Jobs begun (ended, aborted or still open).
    int iniciados = 0;

    int resolucao() const override { return 600; }
    QSize areaImpressao(Orientacao orientacao) const override;
    QSize medeTexto(const FonteImpressao& fonte, const QString& texto) const override;
    void iniciaTrabalho(const QString& titulo, Orientacao orientacao) override;
    void entregaTrabalho(const TrabalhoImpressao& trabalho) override;
};
