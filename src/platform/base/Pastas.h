#pragma once

#include <QString>

// The program's working folders, computed once at start-up. Every path ends in "/".
// The work root plays the part of the program folder for everything written; files
// shipped with the program are looked for in the program's own folder, and the help
// documents and the updater then in its share folder and under the work root.
class Pastas {
public:
    // Computes the folders from $KOVA_HOME / $KOVA_TABELAS (else the per-user data
    // folder) and creates the missing ones.
    static void InicializaPastas();
    // Sets the folders from an explicit root (tests); creates the missing ones.
    static void InicializaPastas(const QString& raiz, const QString& tabelas = QString());

    static QString DirExe();
    static QString DirAjuda();
    static QString DirSegTmp();
    static QString DirSeguranca();
    static QString DirTabelas();
    static QString DirVOR();
    static QString DirRestauracao();
    static QString DirAplicacao();
    static QString DirTemp();
    // The delivery's staging copy ("entrega/"), emptied at every end of a run: kept
    // apart from temp/, which holds a downloaded update.
    static QString DirEntrega();

    // Folder of the running executable, where shipped read-only files stand.
    static QString DirPrograma();
    // A shipped file: beside the executable, else in its share folder, else under the root.
    static QString arquivoDoPrograma(const QString& relativo);
    // The transmission program ($KOVA_TRANSMISSOR overrides the default).
    static QString Transmissor();
    static void defineTransmissor(const QString& caminho);
    // The delivery generator library, loaded by name from beside the executable
    // ("GerarMidiaVOR", the platform's prefix and suffix added when loading);
    // $KOVA_GERARMIDIA overrides it.
    static QString GeradorMidia();
    static void defineGeradorMidia(const QString& caminho);

private:
    static void criaPastas();
};

// Adds a trailing "/" when missing.
QString comBarra(const QString& pasta);
