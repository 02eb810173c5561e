/*
 * Keeps the recording of one job at a time in m_trabalho, whose presence is what the guards test.
 * The canvas is bound to this object and adds its elements to the last page through paginaAtual.
 * Ending the job passes the recording to the destination, and aborting drops it.
 */
#include "Impressora.h"

#include "DestinoImpressao.h"

#include <stdexcept>

Impressora::Impressora(DestinoImpressao& destino) : m_destino(destino), m_canvas(*this) {}

Impressora::~Impressora() {
    if (m_trabalho) m_destino.descartaTrabalho();
}

void Impressora::defineTitulo(const QString& titulo) {
    if (imprimindo()) throw std::logic_error("Impressora: title set while a job is under way");
    m_titulo = titulo;
}

void Impressora::defineOrientacao(Orientacao orientacao) {
    if (imprimindo()) throw std::logic_error("Impressora: orientation set while a job is under way");
    m_orientacao = orientacao;
}

void Impressora::iniciaDocumento() {
    if (imprimindo()) throw std::logic_error("Impressora: job begun while another is under way");
    // Called before anything changes here: if it throws, no job is open and the page number and
    // canvas keep their state.
    m_destino.iniciaTrabalho(m_titulo, m_orientacao);
    TrabalhoImpressao trabalho;
    trabalho.titulo = m_titulo;
    trabalho.orientacao = m_orientacao;
    trabalho.pagina = m_destino.areaImpressao(m_orientacao);
    trabalho.resolucao = m_destino.resolucao();
    trabalho.paginas.emplace_back();
    m_trabalho = std::move(trabalho);
    m_numeroPagina = 1;
    m_canvas.reinicia();
}

void Impressora::novaPagina() {
    exigeTrabalho("new page");
    m_trabalho->paginas.emplace_back();
    ++m_numeroPagina;
}

void Impressora::encerraDocumento() {
    exigeTrabalho("end");
    // The job is moved out and closed before delivery, so when entregaTrabalho throws, a new job
    // can begin and the destructor does not discard this one too.
    TrabalhoImpressao trabalho = std::move(*m_trabalho);
    m_trabalho.reset();
    m_destino.entregaTrabalho(trabalho);
}

void Impressora::abortaDocumento() {
    if (!m_trabalho) return;
    m_trabalho.reset();
    m_destino.descartaTrabalho();
}

int Impressora::larguraPagina() const {
    // Within a job the size recorded at its start is used; outside one the destination is asked.
    return m_trabalho ? m_trabalho->pagina.width() : m_destino.areaImpressao(m_orientacao).width();
}

int Impressora::alturaPagina() const {
    return m_trabalho ? m_trabalho->pagina.height() : m_destino.areaImpressao(m_orientacao).height();
}

int Impressora::resolucao() const {
    return m_destino.resolucao();
}

Canvas& Impressora::canvas() {
    return m_canvas;
}

PaginaImpressa& Impressora::paginaAtual() {
    exigeTrabalho("drawing");
    return m_trabalho->paginas.back();
}

void Impressora::exigeTrabalho(const char* operacao) const {
    if (!m_trabalho) throw std::logic_error(std::string("Impressora: ") + operacao + " outside a print job");
}
