#pragma once

#include <QString>
#include <exception>
#include <functional>
#include <stdexcept>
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

// A programming error: a field no dataset has, a query parameter never set, a
// dataset used in a state it does not allow. Never the user's fault; tests turn it
// into a failure, and protegido still shows its text rather than losing it.
class ErroInterno : public std::logic_error {
public:
    explicit ErroInterno(const QString& mensagem);
    QString mensagem() const { return QString::fromUtf8(what()); }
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

// An ErroInterno shown by TrataExcecao also reaches the hook below.
//
// Code that must go on whatever happens (a grid painting a cell, a bound control
// showing its field) swallows a failure and reports it here, from inside its catch
// block: the program logs it, tests install a hook that fails the running test.
// `onde` names what was being done.
void excecaoEngolida(const char* onde) noexcept;
using GanchoExcecaoEngolida = std::function<void(const QString& onde, const QString& texto)>;
// Replaces the hook (an empty one logs); returns the previous one.
GanchoExcecaoEngolida instalaGanchoExcecaoEngolida(GanchoExcecaoEngolida gancho);
