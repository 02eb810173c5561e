#pragma once

#include <QString>

// The current help file and topic, and the opening of help documents.
class Ajuda {
public:
    static QString arquivo();
    static void defineArquivo(const QString& caminho);
    static int topico();
    static void defineTopico(int topico);
    // Opens a help document with the desktop's program for it. When it does not open,
    // says why with the launch error's text, only the one that is true: the file is
    // missing (2), its folder is missing (3), or no program opens it (31); each names
    // the file and the folder. False then.
    static bool abreOuAvisa(const QString& caminho);
    // The same for the current help file's contents (F1 and the Help menu's manuals).
    static bool abreConteudoOuAvisa();
    // Where a help document was looked for, for the message that says it is missing:
    // "Arquivo: <name>" and "Pasta: <folder>" on two lines (CR separated).
    static QString localizacao(const QString& caminho);
};
