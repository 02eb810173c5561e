#pragma once

#include "Mensagens.h"
#include "Relogio.h"
#include "UComandDocumento.h"

#include <QDateTime>

#include <memory>

// A fixed "now" for the guard's lifetime; the real clock comes back even when the
// test fails half-way, so no later test runs on this one's date.
class RelogioFixo {
public:
    explicit RelogioFixo(const QDateTime& agora) { Relogio::fixa(agora); }
    explicit RelogioFixo(const QDate& hoje, const QTime& hora = QTime(9, 0)) {
        Relogio::fixa(QDateTime(hoje, hora));
    }
    ~RelogioFixo() { Relogio::restaura(); }
    RelogioFixo(const RelogioFixo&) = delete;
    RelogioFixo& operator=(const RelogioFixo&) = delete;
    void muda(const QDateTime& agora) { Relogio::fixa(agora); }
};

// Keeps the open-document hooks and flags as they were and puts them back when the
// guard goes, so hooks a test installs never reach the next test.
class GanchosDocumentoGuardados {
public:
    GanchosDocumentoGuardados()
        : m_ganchos(ganchosDocumento()), m_grava(GravaAoFechar), m_recem(DocumentoRecemAberto),
          m_fechado(DocumentoFechado) {}
    ~GanchosDocumentoGuardados() {
        ganchosDocumento() = m_ganchos;
        GravaAoFechar = m_grava;
        DocumentoRecemAberto = m_recem;
        DocumentoFechado = m_fechado;
    }
    GanchosDocumentoGuardados(const GanchosDocumentoGuardados&) = delete;
    GanchosDocumentoGuardados& operator=(const GanchosDocumentoGuardados&) = delete;
    GanchosDocumento* operator->() { return &ganchosDocumento(); }

private:
    GanchosDocumento m_ganchos;
    bool m_grava, m_recem, m_fechado;
};

// The real message boxes, each run by its own modal loop, for the guard's lifetime;
// the service the test had comes back when the guard goes.
class CaixasReais {
public:
    CaixasReais() : m_anterior(Mensagens::instala(std::make_unique<MensagensCaixa>())) {}
    ~CaixasReais() { Mensagens::instala(std::move(m_anterior)); }
    CaixasReais(const CaixasReais&) = delete;
    CaixasReais& operator=(const CaixasReais&) = delete;

private:
    std::unique_ptr<Mensagens> m_anterior;
};
