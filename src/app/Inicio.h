#pragma once

#include <QString>
#include <memory>

class QLockFile;
class TF_Princip;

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

private:
    std::unique_ptr<QLockFile> m_trava;
    std::unique_ptr<TF_Princip> m_principal;
};
