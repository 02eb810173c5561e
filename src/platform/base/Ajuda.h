#pragma once

#include <QString>

// The current help file and topic, and the opening of help documents.
class Ajuda {
public:
    static QString arquivo();
    static void defineArquivo(const QString& caminho);
    static int topico();
    static void defineTopico(int topico);
    // Opens a document that ships with the program, given relative to the program
    // folder ("Help/Lei7000.PDF"). False when it does not exist or cannot be opened.
    static bool abreDocumento(const QString& relativo);
    // Opens the current help file's contents.
    static bool abreConteudo();
    // The same, and when the file is missing (or opens in nothing) says so as the Help
    // menu's manuals do: the launch error's text and where the file was looked for.
    static void abreConteudoOuAvisa();
    // Where a help document was looked for, for the message that says it is missing:
    // "Arquivo: <name>" and "Pasta: <folder>" on two lines (CR separated).
    static QString localizacao(const QString& caminho);
};
