#pragma once

#include "Cipher.h"

#include <QString>

// The registered cipher class of that class name, or nullptr.
inline TCipherClass FindCipher(const QString& ClassName) {
    for (const auto& entry : CipherList())
        if (QString::fromStdString(entry.Class->ClassName) == ClassName) return entry.Class;
    return nullptr;
}
