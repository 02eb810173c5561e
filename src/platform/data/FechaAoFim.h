#pragma once

#include <exception>

class Dataset;

// Closes a dataset when the scope that opened it ends, however it ends. A close that
// fails on the way out of a scope that ends normally reaches the caller like any
// other failure. A close that fails while an exception is already leaving the scope
// is dropped (and reported as a swallowed failure): the caller sees the first
// failure, the one that explains what went wrong.
class FechaAoFim {
public:
    explicit FechaAoFim(Dataset& ds) noexcept : m_ds(ds) {}
    ~FechaAoFim() noexcept(false);
    FechaAoFim(const FechaAoFim&) = delete;
    FechaAoFim& operator=(const FechaAoFim&) = delete;

private:
    Dataset& m_ds;
    // The exceptions already in flight where the guard was made: more at its end
    // means the scope is being left by one.
    const int m_excecoes = std::uncaught_exceptions();
};
