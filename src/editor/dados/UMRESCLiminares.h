#pragma once

#include <QDialog>
#include <QPointer>

class DataGrid;
class QComboBox;
class QPushButton;
class RecordNavigator;
class TDMDia_MRESC;

// Keeps a TRR's court injunctions and the fuels each one allows, on the fuel map
// module it is given.
class Tfrm_MRESCLiminares : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_MRESCLiminares(QWidget* parent = nullptr);
    ~Tfrm_MRESCLiminares() override;

    QComboBox* cb_contrib;
    RecordNavigator* DBNavigator_Lim;
    DataGrid* DBGrid_MRESCLim;
    RecordNavigator* DBNavigator_TpComb;
    DataGrid* DBGrid_MRESCTpCombLim;
    QPushButton* CB_Cancelar;

    // Lists the TRRs and takes the module's injunction notification; nothing is
    // shown until a taxpayer is chosen.
    void InicializaLiminares(TDMDia_MRESC& DM);
    // The key columns of the injunctions read-only (a stored one is current) or editable.
    void liminaresControl(bool flag);
    bool ultimoControle() const { return m_flag; }
    void cb_contribChange();

    void done(int resultado) override;

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void defineColunasChave(bool somenteLeitura);
    QPointer<TDMDia_MRESC> m_dm;
    bool m_flag = false;
};
