/*
 * Declares a dialog that exposes its labels and button as public members.
 */
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

class TF_Sobre : public QDialog {
    Q_OBJECT
public:
    explicit TF_Sobre(QWidget* parent = nullptr);

    QLabel* lab_versao;
    QLabel* lab_data;
    QPushButton* cb_OK;
};
