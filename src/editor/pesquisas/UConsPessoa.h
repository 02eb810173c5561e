#pragma once

#include <QDialog>
#include <QString>

class DataGrid;
class Dataset;
class MaskedEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Search of a fuel establishment for the counterpart of a map movement: by kind of
// person, part of the CNPJ/CPF and part of the name. "Exterior" needs no search.
class Tf_ConsPessoa : public QDialog {
    Q_OBJECT
public:
    explicit Tf_ConsPessoa(QWidget* parent = nullptr);
    ~Tf_ConsPessoa() override;

    QGroupBox* gb_Pessoa;
    QRadioButton* rb_Fisica;
    QRadioButton* rb_Juridica;
    QRadioButton* rb_Exterior;
    QGroupBox* gb_Filtros;
    QLabel* lb_CPFCNPJ;
    MaskedEdit* ed_CPFCNPJ;
    QLabel* lb_NomeRazaoSocial;
    QLineEdit* ed_NomeRazaoSocial;
    QPushButton* cb_Localizar;
    DataGrid* dbg_Pessoa;
    QPushButton* cb_Ok;
    QPushButton* cb_Cancelar;
    Dataset* q_Pessoa;

    // Sets the title and the kinds offered, the initial identification and kind
    // ("F", "J", "E"), shows the window modally and returns its result.
    int AbrePesquisaPessoa(const QString& Titulo, const QString& CpfCnpj, bool PermiteFisica,
                           bool PermiteJuridica, bool PermiteExterior, const QString& TipoPessoa);
    // "E" when "Exterior" was chosen, else the chosen establishment's kind.
    QString ObtemTipoPessoa() const;
    // Empty when "Exterior" was chosen, else the chosen establishment's CNPJ/CPF.
    QString ObtemIdentificacao() const;

    void AtualizaFiltrosPessoa();
    void cb_LocalizarClick();
    void cb_OkClick();

protected:
    // The window opens with the keyboard in the identification filter, so the first
    // digits typed are its own.
    void showEvent(QShowEvent* evento) override;
};
