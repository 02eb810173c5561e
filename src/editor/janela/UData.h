#pragma once

#include <QDate>
#include <QDialog>

class QDateEdit;
class QLabel;
class QPushButton;

// "Confirme a data de hoje": before a late document's fine is worked out, the user
// confirms today's date or gives the right one. OK makes the program's "today" that
// date (Relogio) for the rest of the run, keeping the time of day; the system clock
// is never touched. Cancel changes nothing.
class TF_Data : public QDialog {
    Q_OBJECT
public:
    explicit TF_Data(QWidget* parent = nullptr);

    QLabel* lab_texto;
    QLabel* lab_datahoje;
    QDateEdit* dtp_datahoje;
    QPushButton* btn_ok;
    QPushButton* btn_cancelar;

    QDate data() const;
    void btn_okClick();
};
