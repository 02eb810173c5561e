#pragma once

#include <memory>

class ConfiguracaoImpressao;
class DestinoImpressao;
class Impressora;

// One print command: gives the Impressora its mirrors draw on and finishes the
// output on every path, so the jobs ended before a failure stay written. A job
// still open when the session goes away is discarded.
class SessaoImpressao {
public:
    // Prints where the configuration says (a CUPS printer or a PDF file).
    explicit SessaoImpressao(ConfiguracaoImpressao& configuracao);
    explicit SessaoImpressao(std::unique_ptr<DestinoImpressao> destino);
    ~SessaoImpressao();
    SessaoImpressao(const SessaoImpressao&) = delete;
    SessaoImpressao& operator=(const SessaoImpressao&) = delete;

    Impressora& impressora();
    DestinoImpressao& destino();

    // Ends the command: a job still open is discarded and the output is finished.
    // Raises ErroRegra when the output cannot be finished. The destructor does the
    // same and only logs a failure.
    void conclui();

private:
    std::unique_ptr<DestinoImpressao> m_destino;
    std::unique_ptr<Impressora> m_impressora;
    bool m_concluida = false;
};
