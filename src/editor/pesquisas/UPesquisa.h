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

    // Heads the list with the captions that `origem` (the dataset the codes come
    // from) gives its fields of the same names. Fields it gives none are headed
    // "Descrição" (a description, "DS...") or "Código" when the window shows.
    void TitulosDe(const Dataset& origem);

    void FormShow();
    void ed_PesqChange();
    void dbg_SelecaoDblClick();

protected:
    void showEvent(QShowEvent* evento) override;

private:
    // Heads without a caption, and the widths: each code column as wide as its
    // codes, the description taking the rest of the list and growing with the
    // window, a description cut short shown whole as its tooltip.
    void ajustaColunas();
};
