/*
 * Creates the bold title labels, which belong to the parent given and are destroyed with it.
 */
#include "PainelTitulo.h"

#include <QFont>

QLabel* PainelTitulo(QWidget* pai, const QString& nome, const QString& texto, QFrame::Shadow sombra) {
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    l->setAlignment(Qt::AlignCenter);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(sombra);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QLabel* PainelTitulo(QWidget* pagina, const QString& texto) {
    // The page needs its object name before this call, or the label is named just "pnl_".
    return PainelTitulo(pagina, QStringLiteral("pnl_") + pagina->objectName(), texto);
}
