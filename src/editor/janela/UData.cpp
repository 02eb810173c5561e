/*
 * Asks the user to confirm or correct today's date and hands the answer to the program clock,
 * Relogio. The picker starts from that same clock and not from the system's, and only the OK
 * handler writes to it.
 */
#include "UData.h"

#include "Relogio.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TF_Data::TF_Data(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("F_Data"));
    setWindowTitle(QStringLiteral("Confirme a data de hoje"));
    // Takes the question mark button off the frame and keeps the other window flags.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QFont f = font();
    f.setBold(true);
    setFont(f);

    lab_texto = new QLabel(QStringLiteral("Confirme se a data abaixo é realmente a data de hoje, se não for, "
                                          "informe a data correta."),
                           this);
    lab_texto->setObjectName(QStringLiteral("lab_texto"));
    lab_texto->setWordWrap(true);
    lab_datahoje = new QLabel(QStringLiteral("Data de hoje"), this);
    lab_datahoje->setObjectName(QStringLiteral("lab_datahoje"));
    dtp_datahoje = new QDateEdit(this);
    dtp_datahoje->setObjectName(QStringLiteral("dtp_datahoje"));
    dtp_datahoje->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    dtp_datahoje->setCalendarPopup(true);
    // FormCreate: the picker starts on today.
    dtp_datahoje->setDate(Relogio::hoje());
    lab_datahoje->setBuddy(dtp_datahoje);

    btn_ok = new QPushButton(QStringLiteral("Ok"), this);
    btn_ok->setObjectName(QStringLiteral("btn_ok"));
    btn_ok->setDefault(true);
    btn_cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    btn_cancelar->setObjectName(QStringLiteral("btn_cancelar"));
    connect(btn_ok, &QPushButton::clicked, this, &TF_Data::btn_okClick);
    connect(btn_cancelar, &QPushButton::clicked, this, &QDialog::reject);

    auto* l = new QGridLayout(this);
    l->addWidget(lab_texto, 0, 0, 1, 2);
    l->addWidget(lab_datahoje, 1, 0);
    l->addWidget(dtp_datahoje, 1, 1);
    auto* botoes = new QVBoxLayout;
    botoes->addWidget(btn_ok);
    botoes->addWidget(btn_cancelar);
    botoes->addStretch();
    l->addLayout(botoes, 0, 2, 2, 1);
    // Done after the layout is filled, because the size hint comes from it; the extra 80 pixels
    // give the wrapped text longer lines.
    setFixedWidth(sizeHint().width() + 80);
}

QDate TF_Data::data() const {
    // Gives what the picker shows, whichever button closed the window; it matches the program
    // clock only after OK.
    return dtp_datahoje->date();
}

void TF_Data::btn_okClick() {
    // The day confirmed, at the current time of day, for the rest of the run.
    Relogio::ajusta(QDateTime(dtp_datahoje->date(), Relogio::agora().time()));
    // Comes after the clock is set, so a caller waiting for the dialog already finds the confirmed
    // day. With 10/03 picked at 14:35 the clock reads 10/03, 14:35.
    accept();
}
