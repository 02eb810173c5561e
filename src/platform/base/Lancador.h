#pragma once

#include <QString>
#include <QStringList>
#include <memory>

// Starts other programs detached and opens files or folders on the desktop.
// Tests install a double that records the calls.
class Lancador {
public:
    virtual ~Lancador();
    // Starts the program with its arguments as a list; false when it could not start.
    static bool inicia(const QString& programa, const QStringList& argumentos = {});
    // Runs the program with its arguments as a list and waits for it to end, at most
    // `esperaMs`: its exit code, or -1 when it could not start, crashed or was still
    // running then (it is stopped).
    static int executa(const QString& programa, const QStringList& argumentos, int esperaMs);
    // Opens a document or a folder with the desktop's default program.
    static bool abre(const QString& caminho);
    // Opens a folder of the program's (created when missing) for the person to find
    // its files. A button that opens a folder never does nothing: when the folder
    // cannot be made or opened, a message says which and where the folder is
    // ("Não foi possível abrir a pasta <caminho>."). False then.
    static bool abrePasta(const QString& pasta);

    static std::unique_ptr<Lancador> instala(std::unique_ptr<Lancador> novo);
    static Lancador& atual();

protected:
    virtual bool iniciaPrograma(const QString& programa, const QStringList& argumentos) = 0;
    virtual int executaPrograma(const QString& programa, const QStringList& argumentos, int esperaMs) = 0;
    virtual bool abreCaminho(const QString& caminho) = 0;
};

// The text for a file that could not be opened, by the launch error code (2 file
// not found, 3 path not found, 31 no program associated, ...); empty for a code
// without text. A folder has messages of its own (abrePasta).
QString TextoErroAbertura(int codigo);

class LancadorSistema : public Lancador {
protected:
    bool iniciaPrograma(const QString& programa, const QStringList& argumentos) override;
    int executaPrograma(const QString& programa, const QStringList& argumentos, int esperaMs) override;
    bool abreCaminho(const QString& caminho) override;
};
