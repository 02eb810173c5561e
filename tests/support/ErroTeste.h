#pragma once

#include "Erros.h"

#include <QString>
#include <functional>

// The message of the ErroRegra that fn raises; empty when it raises none.
inline QString mensagemDe(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const ErroRegra& e) {
        return e.mensagem();
    }
    return QString();
}
