#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

// The small progress window of long work (reindexing, backup copies): a caption,
// the event label and a gauge. The work runs on the interface thread and calls
// AvancaProgresso once per step, which lets the window repaint and events run.
class TF_Prog : public QDialog {
    Q_OBJECT
public:
    explicit TF_Prog(QWidget* parent = nullptr);

    // One step more on the gauge; the argument is not used (it matches the
    // one-integer progress callback of the table utilities).
    void AvancaProgresso(int Valor);

    QLabel* lb_Evento;
    QProgressBar* Gauge;
};
