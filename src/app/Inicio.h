#pragma once

#include <QString>
#include <memory>

class TF_Princip;

// The lock that keeps a second copy from running. It is a kernel lock on
// "kova.lock", held by the open file: it ends with the process however that
// ends, so a crash never leaves a lock behind. The file's contents (the
// holder's process id, for whoever looks) play no part in the decision: an
// empty or garbled file left by a crash does not stop the next start.
class TravaInstancia {
public:
    enum class Estado { Obtida, EmUso, Falha };
    explicit TravaInstancia(const QString& caminho);
    ~TravaInstancia();
    TravaInstancia(const TravaInstancia&) = delete;
    TravaInstancia& operator=(const TravaInstancia&) = delete;
    Estado estado() const { return m_estado; }

private:
    int m_fd = -1;
    Estado m_estado = Estado::Falha;
};

// The program's entry sequence: folders and registry, single instance, database,
// splash window, schema upgrades, pending update, main window.
class Inicio {
public:
    enum class Resultado {
        OutraInstancia,      // a copy is already running: nothing was opened
        ErroBancoDados,      // the database could not be opened
        AtualizacaoPendente, // the updater was started; the program must end now
        Normal               // the main window exists; run the message loop
    };

    Inicio();
    ~Inicio();
    Resultado executa();
    TF_Princip* principal() const { return m_principal.get(); }
    // Path of the lock that tells a running copy apart.
    static QString arquivoTrava();
    // Path of the pending-update marker.
    static QString marcadorAtualizacao();
    // Path of the updater's journal, which stays while an update is neither
    // installed nor undone; and what every start says while it stays.
    static QString diarioAtualizacao();
    static const QString MensagemAtualizacaoNaoDesfeita;
    // How the message on an updater that could not be started begins.
    static const QString MensagemAtualizadorNaoIniciado;
    // How long a start waits for the updater to undo an unfinished update.
    static constexpr int EsperaDesfazer = 120000;

private:
    std::unique_ptr<TravaInstancia> m_trava;
    std::unique_ptr<TF_Princip> m_principal;
    bool m_abriuBanco = false; // only the copy that opened the database closes it
};
