#pragma once

#include <QLabel>
#include <QString>

class QWidget;

// The title over a page of the document window or over an editor window: a panel
// with its text bold and centred, raised unless told otherwise.
QLabel* PainelTitulo(QWidget* pai, const QString& nome, const QString& texto,
                     QFrame::Shadow sombra = QFrame::Raised);

// The title over a page of the document window, named after the page: "pnl_" and the
// page's name.
QLabel* PainelTitulo(QWidget* pagina, const QString& texto);
