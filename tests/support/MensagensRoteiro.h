#pragma once

#include "Mensagens.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include <memory>

// Scripted message service for tests: records every text shown and answers the
// questions it was told to expect, in order. An unexpected question fails the test.
// A test that expects boxes installs one (RoteiroInstalado) and reads what was
// shown; without one, the default service of every test program (MensagensProibidas)
// fails the test on any box at all.
class MensagensRoteiro : public Mensagens {
public:
    struct Exibida {
        QString texto;
        QString titulo;
        Icone icone;
        bool pergunta;
    };

    // Queues the answer to the next question.
    void responde(Resposta resposta) { m_respostas << resposta; }
    const QList<Exibida>& exibidas() const { return m_exibidas; }
    QStringList textos() const;
    QString ultimo() const { return m_exibidas.isEmpty() ? QString() : m_exibidas.last().texto; }
    int respostasPendentes() const { return int(m_respostas.size()); }
    void limpa() { m_exibidas.clear(); }
    // Called as each box is shown, so a test can look at the world at that moment.
    std::function<void(const Exibida&)> aoExibir;

protected:
    void exibe(const QString& texto, const QString& titulo, Icone icone) override;
    Resposta questiona(const QString& texto, const QString& titulo, Botoes botoes, Icone icone) override;

private:
    QList<Exibida> m_exibidas;
    QList<Resposta> m_respostas;
};

// Installs a MensagensRoteiro for the lifetime of the guard and puts the previous
// service back afterwards.
class RoteiroInstalado {
public:
    RoteiroInstalado();
    ~RoteiroInstalado();
    RoteiroInstalado(const RoteiroInstalado&) = delete;
    RoteiroInstalado& operator=(const RoteiroInstalado&) = delete;
    MensagensRoteiro& operator*() { return *m_roteiro; }
    MensagensRoteiro* operator->() { return m_roteiro; }

private:
    MensagensRoteiro* m_roteiro;
    std::unique_ptr<Mensagens> m_anterior;
};

// The service of a test program while no roteiro is installed: a box nobody
// expected fails the running test, naming its text.
class MensagensProibidas : public Mensagens {
protected:
    void exibe(const QString& texto, const QString& titulo, Icone icone) override;
    Resposta questiona(const QString& texto, const QString& titulo, Botoes botoes, Icone icone) override;
};
