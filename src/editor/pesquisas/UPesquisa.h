#pragma once

#include <QDialog>
#include <QString>

class DataGrid;
class Dataset;
class QLineEdit;
class QPushButton;

// A code picker titled "Selecionar": the rows of a query, searched as the user types
// (the first row whose search field starts with the text, whatever its case). The
// caller sets the query's text and opens it, names the field searched, shows the
// window with executaModal and, on OK, reads what it wants from the current row.
class TF_Pesquisa : public QDialog {
    Q_OBJECT
public:
    explicit TF_Pesquisa(QWidget* parent = nullptr);
    ~TF_Pesquisa() override;

    Dataset* q_pesq;
    DataGrid* dbg_Selecao;
    QLineEdit* ed_Pesq;
    QPushButton* bt_OK;
    QPushButton* bt_cancel;
    // The field of q_pesq that the edit searches.
    QString CampoPesquisa;

    void FormShow();
    void ed_PesqChange();
    void dbg_SelecaoDblClick();

protected:
    void showEvent(QShowEvent* evento) override;
};
