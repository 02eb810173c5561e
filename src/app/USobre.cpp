/*
 * Builds the about box: a bold title, the version and date taken from VersaoTexto and DataVersao,
 * three contact rows and an OK button that closes it through accept(). Everything is set up in the
 * constructor, and the dialog changes no program state.
 */
#include "USobre.h"

#include "UVersao.h"

#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TF_Sobre::TF_Sobre(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Sobre"));
    setWindowTitle(QStringLiteral("Sobre o KOVA"));
    auto* titulo = new QLabel(QStringLiteral("KOVA - Documento de Informações Econômico-Fiscais"), this);
    // A copy of the label's font: making it bold has no effect until setFont() puts it back.
    QFont f = titulo->font();
    f.setBold(true);
    titulo->setFont(f);
    lab_versao = new QLabel(QString::fromUtf8(VersaoTexto), this);
    lab_versao->setObjectName(QStringLiteral("lab_versao"));
    lab_data = new QLabel(QString::fromUtf8(DataVersao), this);
    lab_data->setObjectName(QStringLiteral("lab_data"));
    // Has no parent until addLayout() below places it between the date and the button.
    auto* suporte = new QFormLayout;
    suporte->addRow(QStringLiteral("Informações:"),
                    new QLabel(QStringLiteral("Agência de sua jurisdição"), this));
    suporte->addRow(QStringLiteral("Suporte a Informática:"),
                    new QLabel(QStringLiteral("Agência de sua jurisdição"), this));
    suporte->addRow(QStringLiteral("Orientação ao Contribuinte:"),
                    new QLabel(QStringLiteral("Agência de sua jurisdição"), this));
    cb_OK = new QPushButton(QStringLiteral("OK"), this);
    cb_OK->setObjectName(QStringLiteral("cb_OK"));
    connect(cb_OK, &QPushButton::clicked, this, &QDialog::accept);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(titulo);
    layout->addWidget(lab_versao);
    layout->addWidget(lab_data);
    layout->addLayout(suporte);
    // The alignment keeps the button at its own width on the right; without it the layout could
    // stretch it across the dialog.
    layout->addWidget(cb_OK, 0, Qt::AlignRight);
}
