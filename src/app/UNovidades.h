#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;
class QPushButton;

// The news of this version, shown at start-up while the user wants it.
class TF_NovidadesAbertura : public QDialog {
    Q_OBJECT
public:
    explicit TF_NovidadesAbertura(QWidget* parent = nullptr);

    QPlainTextEdit* mm_Novidades;
    QCheckBox* Chk_Exibir;
    QPushButton* cb_OK;

protected:
    void done(int r) override;
};
