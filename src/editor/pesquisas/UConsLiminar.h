#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class DataGrid;
class Dataset;
class MaskedEdit;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

// Search of a TRR's court injunction for a map movement: by scope, part of the
// number, grant period and fuel. Only injunctions that cover some fuel are found.
class Tf_ConsLiminar : public QDialog {
    Q_OBJECT
public:
    explicit Tf_ConsLiminar(QWidget* parent = nullptr);
    ~Tf_ConsLiminar() override;

    QGroupBox* rg_Master; // "Âmbito": Estadual, Federal
    QRadioButton* rb_Estadual;
    QRadioButton* rb_Federal;
    QLineEdit* ed_numero;
    MaskedEdit* ed_dtConcessIni;
    MaskedEdit* ed_dtConcessFim;
    QComboBox* cb_tpCombust;
    QPushButton* cb_Localizar;
    DataGrid* dbg_Master;
    QPushButton* cb_Ok;
    QPushButton* cb_Cancelar;
    Dataset* q_Master;
    Dataset* q_Combust;

    // Keeps the taxpayer, offers the fuels valid in the reference with the row's fuel
    // chosen, shows the window modally and returns its result; the chosen injunction
    // is then q_Master's current row.
    int AbrePesquisaLiminar(const QString& NrInscEst, const QString& CdCombust, const QDate& DtIniComb,
                            const QDate& InicioReferencia, const QDate& FimReferencia);

    void cb_LocalizarClick();
    void cb_OkClick();

protected:
    // The window opens with the keyboard in the number filter, so the first digits
    // typed are its own.
    void showEvent(QShowEvent* evento) override;

private:
    void fechaResultado();
    QString m_NrInscEst;
};
