#include "UProg.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TF_Prog::TF_Prog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("F_Prog"));
    setWindowTitle(QStringLiteral("Progresso"));
    // The events run at every step: while the window shows, the user reaches no
    // other window, whose commands would act on the data the work is changing.
    setWindowModality(Qt::ApplicationModal);
    lb_Evento = new QLabel(QStringLiteral("Progresso..."), this);
    lb_Evento->setObjectName(QStringLiteral("lb_Evento"));
    Gauge = new QProgressBar(this);
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Gauge->setRange(0, 100);
    Gauge->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lb_Evento);
    layout->addWidget(Gauge);
    setMinimumWidth(320);
    adjustSize();
    if (const QScreen* tela = QApplication::primaryScreen())
        move(tela->availableGeometry().center() - rect().center());
}

void TF_Prog::AvancaProgresso(int) {
    Gauge->setValue(Gauge->value() + 1);
    repaint();
    QApplication::processEvents();
}
