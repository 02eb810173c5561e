#pragma once

#include "Dataset.h"
#include "UUfir.h"

#include <QDialog>
#include <QString>

class DataGrid;

// "Data Limite de Entrega": the delivery deadline of each reference month, one
// LIMENTRE row per month. A month without a row falls back to the 15th of the next
// month where deadlines are read.
class TF_LimiteEntrega : public QDialog, public janela_tabela::Botoes {
    Q_OBJECT
public:
    explicit TF_LimiteEntrega(QWidget* parent = nullptr);
    ~TF_LimiteEntrega() override;

    // Opens and closes the table; MostraLimiteEntrega runs them around the modal loop.
    void FormShow();
    void FormClose();
    // Esc and Cancelar: the row's edits are dropped before the window closes.
    void reject() override;

    Dataset t_LIMENTRE;
    Dataset t_LIMENTREaux; // duplicate test
    DataGrid* Grade;

private:
    void cb_ExcluiClick();
    void t_LIMENTREBeforeEdit(Dataset& ds);
    void t_LIMENTREBeforePost(Dataset& ds);

    QString m_referenciaAnterior; // the row's reference when its edit began
};

// Creates the window, shows it modally and frees it (menu "Limite de Entrega").
void MostraLimiteEntrega(QWidget* dono);
