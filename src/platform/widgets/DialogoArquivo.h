#pragma once

class QFileDialog;

// Qt's file dialog writes the dates and sizes of its list in the system's locale; the
// program's dialogs show them in Brazilian Portuguese whatever the system says, in
// columns wide enough for their translated heads. Every file dialog the program
// opens goes through here.
void PreparaDialogoArquivo(QFileDialog& dialogo);
