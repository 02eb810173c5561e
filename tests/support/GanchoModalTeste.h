#pragma once

#include "Modal.h"

#include <QDialog>
#include <QStringList>
#include <functional>

// Installs a modal hook for the lifetime of the guard: each dialog shown is
// recorded by class name and handed to the test's function, whose answer is the
// dialog's result (by default the dialog is rejected).
class GanchoModalTeste {
public:
    explicit GanchoModalTeste(std::function<int(QDialog&)> fn = {}) : m_fn(std::move(fn)) {
        m_anterior = instalaGanchoModal([this](QDialog& d) {
            classes << QString::fromLatin1(d.metaObject()->className());
            return m_fn ? m_fn(d) : int(QDialog::Rejected);
        });
    }
    ~GanchoModalTeste() { instalaGanchoModal(std::move(m_anterior)); }
    void define(std::function<int(QDialog&)> fn) { m_fn = std::move(fn); }
    QStringList classes;

private:
    std::function<int(QDialog&)> m_fn;
    GanchoModal m_anterior;
};
