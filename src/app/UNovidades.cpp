/*
 * Shows the news text read-only, with a check box asking whether to show it again. The box starts
 * unchecked, so the caller sets it before running the dialog. However the dialog ends, done()
 * copies the box into Configuracao.Abertura.
 */
#include "UNovidades.h"

#include "Configuracao.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TF_NovidadesAbertura::TF_NovidadesAbertura(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_NovidadesAbertura"));
    setWindowTitle(QStringLiteral("Informações importantes para o preenchimento de documentos"));
    mm_Novidades = new QPlainTextEdit(this);
    mm_Novidades->setObjectName(QStringLiteral("mm_Novidades"));
    mm_Novidades->setReadOnly(true);
    mm_Novidades->setPlainText(
        QStringLiteral("KOVA\n\n"
                       "Sobre a Versão 2023.1\n\n"
                       "- Atualização do VRTE 2023.\n\n"
                       "Dúvidas: procure a Agência da Receita Estadual de sua jurisdição."));
    Chk_Exibir = new QCheckBox(QStringLiteral("Sempre exibir essas informações"), this);
    Chk_Exibir->setObjectName(QStringLiteral("Chk_Exibir"));
    cb_OK = new QPushButton(QStringLiteral("OK"), this);
    cb_OK->setObjectName(QStringLiteral("cb_OK"));
    cb_OK->setDefault(true);
    connect(cb_OK, &QPushButton::clicked, this, &QDialog::accept);
    // Created without a parent: addLayout() below hands it to the outer layout, which then owns
    // it.
    auto* baixo = new QHBoxLayout;
    baixo->addWidget(Chk_Exibir);
    baixo->addStretch();
    baixo->addWidget(cb_OK);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mm_Novidades);
    layout->addLayout(baixo);
    resize(520, 360);
}

// OK arrives here through accept(), Escape and the window's close button through reject(), so the
// answer is kept even when the user dismisses the dialog. It is stored before the base call, which
// hides the dialog and emits its finished signals.
void TF_NovidadesAbertura::done(int r) {
    // Remembered in memory; the main window writes the settings file when it closes.
    Configuracao.Abertura = Chk_Exibir->isChecked();
    QDialog::done(r);
}
