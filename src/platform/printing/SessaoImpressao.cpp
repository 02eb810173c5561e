/*
 * Binds one print command to its output: it picks a PDF or printer destination, builds the
 * Impressora on top of it, and finishes both once, at the explicit end or on destruction.
 */
#include "SessaoImpressao.h"

#include "ConfiguracaoImpressao.h"
#include "DestinoImpressora.h"
#include "DestinoPdf.h"
#include "Impressora.h"

#include <QtGlobal>

namespace {
std::unique_ptr<DestinoImpressao> destinoDa(ConfiguracaoImpressao& configuracao) {
    if (configuracao.destino == ConfiguracaoImpressao::Destino::Pdf)
        return std::make_unique<DestinoPdf>(configuracao);
    return std::make_unique<DestinoImpressora>(configuracao.impressora, configuracao.papel);
}
} // namespace

SessaoImpressao::SessaoImpressao(ConfiguracaoImpressao& configuracao)
    : SessaoImpressao(destinoDa(configuracao)) {}

// The Impressora is built on *m_destino and members are built in declaration order, so m_destino
// must stay declared first.
SessaoImpressao::SessaoImpressao(std::unique_ptr<DestinoImpressao> destino)
    : m_destino(std::move(destino)), m_impressora(std::make_unique<Impressora>(*m_destino)) {}

SessaoImpressao::~SessaoImpressao() {
    try {
        conclui();
    } catch (const std::exception& e) {
        qWarning("%s", e.what());
    }
}

Impressora& SessaoImpressao::impressora() {
    return *m_impressora;
}

DestinoImpressao& SessaoImpressao::destino() {
    return *m_destino;
}

void SessaoImpressao::conclui() {
    if (m_concluida) return;
    // Set before the work, so the destructor does not try again after conclui() has thrown.
    m_concluida = true;
    m_impressora->abortaDocumento();
    m_destino->conclui();
}
