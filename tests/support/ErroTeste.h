#pragma once

#include "Erros.h"

#include <QString>
#include <QStringList>
#include <functional>

// The message of the ErroRegra that fn raises; empty when it raises none.
inline QString mensagemDe(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ErroRegra& e) {
        return e.mensagem();
    }
    return QString();
}

// The text of the ErroInterno that fn raises; empty when it raises none.
inline QString erroInternoDe(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const ErroInterno& e) {
        return e.mensagem();
    }
    return QString();
}

// While it lives, failures swallowed by grids and bound controls are recorded here
// instead of failing the test (which then checks them); the test's hook comes back
// afterwards.
class ExcecoesEngolidas {
public:
    ExcecoesEngolidas() {
        m_anterior =
            instalaGanchoExcecaoEngolida([this](const QString&, const QString& texto) { textos << texto; });
    }
    ~ExcecoesEngolidas() { instalaGanchoExcecaoEngolida(std::move(m_anterior)); }
    ExcecoesEngolidas(const ExcecoesEngolidas&) = delete;
    ExcecoesEngolidas& operator=(const ExcecoesEngolidas&) = delete;
    QStringList textos;

private:
    GanchoExcecaoEngolida m_anterior;
};
