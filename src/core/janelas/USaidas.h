#pragma once

#include "Dataset.h"
#include "UUfir.h"

#include <QDialog>
#include <QString>

class DataGrid;
class MaskedEdit;
class QComboBox;

// "Saídas Acumuladas no Ano": per taxpayer, the total of exits of each month (SAIDAS)
// and the activity start date kept in the same table.
class TF_Saidas : public QDialog, public janela_tabela::Botoes {
    Q_OBJECT
public:
    explicit TF_Saidas(QWidget* parent = nullptr);
    ~TF_Saidas() override;

    // Fills the taxpayer list and, given the registration of the open document,
    // chooses that taxpayer. MostraSaidas runs it before the modal loop.
    void FormShow(const QString& inscricaoDocumento = QString());
    // Handles the start date once more (a date typed last is saved) and closes the list.
    void FormClose();
    // Esc and Cancelar: the row's edits are dropped before the window closes.
    void reject() override;

    // The registration whose months are shown; empty before a taxpayer is chosen.
    QString inscricao() const { return m_inscricao; }

    Dataset t_RAZSOC;
    Dataset t_SAIDAS;
    Dataset t_SAIDASAUX; // duplicate test
    QComboBox* cbx_contr;
    DataGrid* grade;
    MaskedEdit* ed_DtIni;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void cbx_contrChange();
    void cb_NovoClick();
    void cb_ExcluiClick();
    void t_SAIDASBeforeEdit(Dataset& ds);
    void t_SAIDASBeforePost(Dataset& ds);
    void t_SAIDASAfterDelete(Dataset& ds);
    void ed_DtIniExit();
    void mostraDataInicio();

    QString m_inscricao;
    QString m_referenciaAnterior; // the row's reference when its edit began
    bool m_preenchendo = false;   // the list is being filled
    bool m_saindoData = false;    // the start date is being handled
};

// Creates the window, shows it modally and frees it (menu "Saídas Acumuladas no
// Ano"). inscricaoDocumento is the registration of the document open in the editor,
// empty when none is open.
void MostraSaidas(QWidget* dono, const QString& inscricaoDocumento = QString());
