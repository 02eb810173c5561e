#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;

// The splash window shown while the program starts.
class TF_Apresent : public QWidget {
    Q_OBJECT
public:
    explicit TF_Apresent(QWidget* parent = nullptr);
    ~TF_Apresent() override;

    QLabel* lab_Titulo;
    QLabel* lab_versao;
    QLabel* lab_data;

protected:
    // A window that stays on top would hide the messages of the start-up: it steps
    // aside while a dialog is shown and comes back when the dialog closes.
    bool eventFilter(QObject* objeto, QEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;

private:
    QList<QPointer<QWidget>> m_dialogos;
};
