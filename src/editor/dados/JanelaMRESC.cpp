/*
 * Creates a dialog's closing button, owned by that dialog, and wraps it in a row.
 */
#include "JanelaMRESC.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

namespace janela_mresc {
QHBoxLayout* botaoFechar(QDialog& janela, QPushButton*& fechar) {
    fechar = new QPushButton(QStringLiteral("&Fechar"), &janela);
    fechar->setObjectName(QStringLiteral("CB_Cancelar"));
    QObject::connect(fechar, &QPushButton::clicked, &janela, &QDialog::reject);
    // Has no parent yet, so the caller must install it in a layout or delete it.
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(fechar);
    return botoes;
}
} // namespace janela_mresc
