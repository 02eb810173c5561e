/*
 * Closes the dataset on destruction, catching failures only during unwinding, where one escaping
 * would call std::terminate.
 */
#include "FechaAoFim.h"

#include "Dataset.h"
#include "Erros.h"

FechaAoFim::~FechaAoFim() noexcept(false) {
    if (std::uncaught_exceptions() <= m_excecoes) {
        m_ds.close();
        return;
    }
    try {
        m_ds.close();
    } catch (...) {
        excecaoEngolida("FechaAoFim");
    }
}
