#pragma once

class QFileDialog;
class QPrintDialog;

// Qt's file dialog writes the dates and sizes of its list in the system's locale; the
// program's dialogs show them in Brazilian Portuguese whatever the system says, in
// columns wide enough for their translated heads, the type column as wide as the
// types it lists. Every file dialog the program opens goes through here.
void PreparaDialogoArquivo(QFileDialog& dialogo);

// Qt's print dialog picks its output file with a file dialog of its own, outside the
// preparation above (English dates, cut heads): its "…" button opens one of the
// program's file dialogs instead, and the file chosen there becomes the output file
// as before.
void PreparaDialogoImpressao(QPrintDialog& dialogo);
