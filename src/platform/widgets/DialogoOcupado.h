#pragma once

#include <QDialog>

// A window that runs long work on the interface thread (backup and restore, delivery,
// import, self-update) and refuses to close while the work goes on: Esc and the close
// box are then ignored, and only reported to the window (fechamentoRecusado), which
// may take it as a request to stop at the next step.
class DialogoOcupado : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

    void reject() override;

protected:
    // Whether the work is going on.
    virtual bool ocupado() const = 0;
    // Esc or the close box was refused during the work; nothing by default.
    virtual void fechamentoRecusado() {}

    void closeEvent(QCloseEvent* e) override;
};
