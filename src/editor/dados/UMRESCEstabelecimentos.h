#pragma once

#include <QDialog>
#include <QPointer>

class DataGrid;
class QPushButton;
class RecordNavigator;
class TDMDia_MRESC;

// Keeps the fuel establishments (suppliers and consumers), one list shared by every
// taxpayer, on the fuel map module it is given. A stored establishment keeps its
// kind and CNPJ/CPF; its name and state may change.
class Tfrm_MRESCEstabelecimentos : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_MRESCEstabelecimentos(QWidget* parent = nullptr);
    ~Tfrm_MRESCEstabelecimentos() override;

    RecordNavigator* DBNavigator1;
    DataGrid* DBGrid_MRESCEstab;
    QPushButton* CB_Cancelar;

    // Takes the module's establishment notification and opens the list.
    void InicializaEstabelecimentos(TDMDia_MRESC& DM);
    // The kind and CNPJ/CPF columns read-only (a stored row is current) or editable.
    void estabControl(bool flag);

    // Closing stores what is left in edit; a refused row keeps the window open.
    void done(int resultado) override;

private:
    QPointer<TDMDia_MRESC> m_dm;
};
