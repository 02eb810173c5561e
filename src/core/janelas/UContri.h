#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class Dataset;
class FieldBinder;
class MaskedEdit;
class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Cadastro do Contribuinte": one row of the taxpayer registry SITCONTR typed in or
// changed. A taxpayer is a contributor (state registration and CNPJ) or a rural
// producer (producer registration and CPF), never both. The descriptive fields are
// bound to the row; the identity (registrations, CNPJ, CPF, activity, fuel-declarant
// type, qualification, representative's CPF) is held in unbound controls and copied
// into the row by Grava after the dialog closed with OK.
//
// The producer edits and their labels are built hidden and disabled; the producer
// branch of every rule still runs for a taxpayer stored as a producer.
//
// The usual way in is CadastraContribuinte below; the class is public so a caller can
// drive the steps itself (Novo or Altera, executaModal, then Grava or Descarta).
class TF_Cont : public QDialog {
    Q_OBJECT
public:
    explicit TF_Cont(QWidget* dono = nullptr);
    ~TF_Cont() override;

    // Opens T_Contribuinte with a new row and empties the identity controls.
    void Novo();
    // Opens T_Contribuinte with the stored row of Inscricao in edit and shows its
    // identity; the registration edit of the stored identity stays disabled, so the
    // key cannot change. Throws ErroRegra when the row does not exist.
    void Altera(const QString& Inscricao);
    // After OK: writes the identity into the row and posts it. A new registration
    // found stored meanwhile is refused with "Registro já Existente!" (shown here;
    // nothing stored) and the result is false. Database failures are thrown.
    bool Grava();
    // Drops the row being typed and closes the dataset.
    void Descarta();

    // Keep the two identities exclusive: Preenchido says that the contributor's
    // (producer's) edits hold something.
    void SincronizaCamposContribuinte(bool Preenchido);
    void SincronizaCamposProdutor(bool Preenchido);

    // Datasets: the registry row and the municipalities, in Portuguese name order.
    Dataset* T_Contribuinte;
    Dataset* t_Municip;

    // Identity (unbound).
    QLabel* lbl_InscEst;
    MaskedEdit* ME_InscEst;
    QLabel* lbl_Cnpj;
    MaskedEdit* ME_Cnpj;
    QLabel* lbl_ProdInsc;
    MaskedEdit* ME_ProdInsc;
    QLabel* lbl_ProdCPF;
    MaskedEdit* ME_ProdCPF;
    // Bound to the row.
    MaskedEdit* DBEdit2;          // DSRAZAOSOC
    MaskedEdit* DBEdit5;          // DSENDERECO
    QComboBox* DBLookupComboBox1; // CDMUNICIP
    QLineEdit* Ed_Uf;
    MaskedEdit* DBEdit1; // NRTELEFONE
    MaskedEdit* DBEdit4; // NRFAX
    QGroupBox* gb_RepresentanteLegal;
    MaskedEdit* dbed_RepresentanteLegal; // NMREPLEGAL
    MaskedEdit* ME_CPF;                  // the representative's CPF (unbound)
    // Radio groups: the group box and its buttons (ids are the item indexes).
    QGroupBox* RG_Tipo;
    QButtonGroup* RG_TipoItens;
    QGroupBox* rg_AtividEcon;
    QButtonGroup* rg_AtividEconItens;
    QGroupBox* rg_DeclCombustivel;
    QButtonGroup* rg_DeclCombustivelItens;
    QPushButton* BC_Ok;
    QPushButton* BitBtn1; // Cancelar

protected:
    void showEvent(QShowEvent* evento) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void BC_OkClick();
    void VerificaOk();
    void rg_DeclCombustivelClick(int item);
    void DefineDeclCombustivel(int item);
    // The check run on leaving an identity edit; throws with the focus on it.
    void VerificaSaida(MaskedEdit* edit);
    // Runs the exit check still pending (the focus left an identity edit and the
    // check has not run yet); false when it refused the text (already shown).
    bool ExecutaSaidaPendente();
    void VerificaInscricaoEstadual();
    void VerificaInscricaoProdutor();
    void MostraUf();
    void AbreMunicipios();

    FieldBinder* m_binder;
    QMetaObject::Connection m_topicos;
    QPointer<MaskedEdit> m_saidaPendente;
    int m_declAnterior = 0;
    bool m_alteracao = false;
    bool m_gravado = false; // the row was written by OK while the dialog was open
};

// Registers a new taxpayer (Inscricao empty) or changes the stored one, through the
// modal dialog owned by Dono. True when a row was stored; false when the dialog was
// cancelled or a new registration turned out to exist already (message shown).
// Database failures are thrown for the caller's protegido.
bool CadastraContribuinte(QWidget* Dono, const QString& Inscricao = QString());

// Deletes a taxpayer after the confirmation "Confirma Deleção?": its fuel summary map
// rows of every reference, its injunctions and its registry row, in one unit of
// work. Refused (ErroRegra, nothing asked) while a SITDIA or PRODUTORRURAL row of the
// registration exists. True when deleted, false when the user said "Não".
bool ExcluiContribuinte(const QString& Inscricao);
