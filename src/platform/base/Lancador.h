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
    // Opens a document or a folder with the desktop's default program.
    static bool abre(const QString& caminho);

    static std::unique_ptr<Lancador> instala(std::unique_ptr<Lancador> novo);
    static Lancador& atual();

protected:
    virtual bool iniciaPrograma(const QString& programa, const QStringList& argumentos) = 0;
    virtual bool abreCaminho(const QString& caminho) = 0;
};

class LancadorSistema : public Lancador {
protected:
    bool iniciaPrograma(const QString& programa, const QStringList& argumentos) override;
    bool abreCaminho(const QString& caminho) override;
};
