#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <string>

// A failure the user must read: the text is already in Portuguese and ready to show.
class ErroRegra : public std::exception {
public:
    explicit ErroRegra(QString mensagem);
    const QString& mensagem() const noexcept { return m_mensagem; }
    const char* what() const noexcept override { return m_utf8.c_str(); }

private:
    QString m_mensagem;
    std::string m_utf8;
};

// The silent abort: leaves an operation without any message.
class Abortar : public std::exception {
public:
    const char* what() const noexcept override { return "RaiseAbort"; }
};

// Runs fn; a failure comes back as ErroRegra with "codigo" and a line break before
// its message, so codes of nested sections stack. Abortar passes untouched.
void comCodigo(const QString& codigo, const std::function<void()>& fn);

// Text of any exception as the user sees it (ErroRegra's message, else what()).
QString textoExcecao(const std::exception& e);

// Shows a caught failure through Mensagens, unless it is the silent abort.
void TrataExcecao(const std::exception& e);

// Every UI entry point runs inside protegido: no exception crosses a Qt handler.
// Returns false when fn failed (the failure was already shown).
bool protegido(const std::function<void()>& fn);
