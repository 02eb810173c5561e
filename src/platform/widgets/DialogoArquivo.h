#pragma once

#include <QHash>
#include <QString>

class QFileDialog;
class QPrintDialog;

// Qt's file dialog writes the dates and sizes of its list in the system's locale; the
// program's dialogs show them in Brazilian Portuguese whatever the system says, in
// columns wide enough for their translated heads, the type column as wide as the
// types it lists. Every file dialog the program opens goes through here.
// A file whose extension (either case) is one of `tiposProprios` is listed with the
// program's own name for its kind, e.g. {"vor", "Arquivo VOR"}; the system's name for
// the extension may describe another program's documents.
void PreparaDialogoArquivo(QFileDialog& dialogo, const QHash<QString, QString>& tiposProprios = {});

// Qt's print dialog picks its output file with a file dialog of its own, outside the
// preparation above (English dates, cut heads): its "…" button opens one of the
// program's file dialogs instead, and the file chosen there becomes the output file
// as before.
void PreparaDialogoImpressao(QPrintDialog& dialogo);
