#pragma once

#include <QWidget>

class QLabel;

// The splash window shown while the program starts.
class TF_Apresent : public QWidget {
    Q_OBJECT
public:
    explicit TF_Apresent(QWidget* parent = nullptr);

    QLabel* lab_Titulo;
    QLabel* lab_versao;
    QLabel* lab_data;
};
