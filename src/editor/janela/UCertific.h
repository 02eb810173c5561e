#pragma once

#include <QDialog>
#include <QString>

class DataGrid;
class Dataset;
class QPushButton;
class RecordNavigator;
class TDMDia;

// The check digit of a certificate number: dots, dashes and blanks are dropped, the
// digits padded with zeros to seven; the seventh digit is the check of the first six
// weighted 10..5, or else weighted 7..2 (mod 11, 0 when the rest is under 2). More
// than seven digits or any other character: invalid.
bool ValidaDigitoCertificado(const QString& Numero);

// "Certificados de Origem/Aproveitamento": the certificates of origin of one coffee
// line, stored as each row is posted. An entry line takes one certificate, whose
// number backs no other entry anywhere; an exit line takes several, each number
// once. Every change puts the line in edit, so that its own checks run when it is
// stored and its certificate total follows.
class TF_Certific : public QDialog {
    Q_OBJECT
public:
    // `dm` is the editor's module whose coffee line the certificates belong to.
    explicit TF_Certific(TDMDia& dm, QWidget* parent = nullptr);
    ~TF_Certific() override;

    Dataset* t_Certific; // CERTIFIC, ranged to the line
    DataGrid* DBGrid1;
    RecordNavigator* DBNavigator1;
    QPushButton* OKBtn;   // "Fechar"
    QPushButton* BitBtn1; // "Cancelar"

    // The line shown, and the number of the certificate row when its edit began.
    QString NrInscEst;
    QString AaMmRef;
    QString StMoviment;
    int NrSeq = 0;
    QString NrCertificAnterior;

    // Shows the certificates of the line through executaModal; the table is open
    // only meanwhile.
    int ExibeCertificados(const QString& NrInscEst_, const QString& AaMmRef_, const QString& StMoviment_,
                          int NrSeq_);

    void FormShow();
    // True when the window may close: a certificate being typed was stored (or was
    // an untouched new row); a refusal was shown and the window stays.
    bool OKBtnClick();
    void BitBtn1Click();
    void t_CertificNewRecord(Dataset& DataSet);
    void t_CertificBeforeEdit(Dataset& DataSet);
    void t_CertificBeforePost(Dataset& DataSet);
    void t_CertificAfterPost(Dataset& DataSet);

protected:
    void showEvent(QShowEvent* evento) override;
    void reject() override;

private:
    TDMDia& m_dm;
};
