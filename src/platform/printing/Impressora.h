#pragma once

#include "Canvas.h"
#include "TrabalhoImpressao.h"

#include <QString>
#include <optional>

class DestinoImpressao;

// The printer the mirrors draw on. Each job (begin to end) is recorded and handed
// to the destination only when it ends, so an aborted job, or one still open when
// the Impressora goes away, never reaches paper or file.
class Impressora {
public:
    explicit Impressora(DestinoImpressao& destino);
    ~Impressora();
    Impressora(const Impressora&) = delete;
    Impressora& operator=(const Impressora&) = delete;

    // Title and orientation are set before a job begins.
    const QString& titulo() const { return m_titulo; }
    void defineTitulo(const QString& titulo);
    Orientacao orientacao() const { return m_orientacao; }
    void defineOrientacao(Orientacao orientacao);

    // Raises ErroRegra when the job cannot start (nothing is begun then) and
    // Abortar when the user gave up choosing where it goes.
    void iniciaDocumento();
    void novaPagina();
    // Hands the job to its destination; the job is closed even when that fails.
    void encerraDocumento();
    void abortaDocumento();
    bool imprimindo() const { return m_trabalho.has_value(); }

    // Printable width and height in device pixels, for the current orientation.
    int larguraPagina() const;
    int alturaPagina() const;
    int resolucao() const;
    // The job's page number: 1 at begin, one more per new page.
    int numeroPagina() const { return m_numeroPagina; }

    Canvas& canvas();

    DestinoImpressao& destino() const { return m_destino; }

private:
    friend class Canvas;
    PaginaImpressa& paginaAtual();
    void exigeTrabalho(const char* operacao) const;

    DestinoImpressao& m_destino;
    Canvas m_canvas;
    QString m_titulo;
    Orientacao m_orientacao = Orientacao::Retrato;
    std::optional<TrabalhoImpressao> m_trabalho;
    int m_numeroPagina = 0;
};
