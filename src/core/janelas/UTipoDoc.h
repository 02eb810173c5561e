#pragma once

#include "UInfEspeciais.h"

#include <QDialog>
#include <QString>

class MaskedEdit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// The document set-up "Abrir Documento": the reference month, the kind, the
// presentation kind and the special sections of a taxpayer's document. Shown by the
// taxpayer list once a taxpayer is picked; on OK it has written the section flags
// of the document and holds the results below.
class TF_TipoDoc : public QDialog {
    Q_OBJECT
public:
    explicit TF_TipoDoc(QWidget* parent = nullptr);
    ~TF_TipoDoc() override;

    // Shows the dialog for the taxpayer Inscricao (EhProdutor set before) and
    // returns its modal result.
    int Executa(const QString& inscricao);

    // The reference as it stands in me_Ref ("MM/AAAA" after a confirmed set-up).
    QString Referencia() const;
    // Writes the section flags of (Inscricao, reference) from the boxes.
    void GravaInfEspeciais();

    QLabel* lb_Ref;
    MaskedEdit* me_Ref;
    QGroupBox* gb_TipoDeclaracao;
    QRadioButton* rb_RegNormalApuracao;
    QRadioButton* rb_RegEstimativa;
    QRadioButton* rb_ProRural;
    QGroupBox* gb_FormaApresentacao;
    QRadioButton* rb_OriginalPrazo;
    QRadioButton* rb_OriginalForaPrazo;
    QRadioButton* rb_RetifPrazo;
    QRadioButton* rb_RetifForaPrazo;
    QGroupBox* gb_InformacoesEspeciais;
    QCheckBox* cb_MudancaMunicipio;
    QCheckBox* cb_ValorAdicionado;
    QCheckBox* cb_GIICMS;
    QCheckBox* cb_Estoque;
    QCheckBox* cb_OpcRegApuracao;
    QCheckBox* cb_CreditoAcumulado;
    QCheckBox* cb_MovimentoCafeCru;
    QCheckBox* cb_MRCombustivel;
    QPushButton* BtnOk;
    QPushButton* BtnCancelar;

    // Set by the caller before Executa.
    QString Inscricao;
    bool EhProdutor = false;
    // The taxpayer's fuel-declarant letter (TPMRESC), empty when it has none.
    QString TipoMRESC;
    // The text of me_Ref after its last change.
    QString UltimaReferencia;
    // While true, a box changed by code neither asks nor deletes.
    bool SemConfirmacao = true;
    // The loaded row had the fuel summary map switched on.
    bool MRESCCarregado = false;

    // Results, read after OK.
    int TipoDocumento = 0; // DIATIPO: 0 Regime Normal, 1 Regime Estimativa, 3 Produtor Rural
    int FormaApresentacao =
        0; // STTIPO: 0 original on time, 1 rectifying on time, 2 original late, 3 rectifying late
    QString SecoesEspeciais; // letters "A" to "H"
    int CodigoAbertura = 0;  // 1 after a confirmed set-up

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int r) override;

private:
    void me_RefChange();
    void me_RefExit();
    void avaliaReferencia();
    void avaliaProdutor();
    void avaliaContribuinte(const QString& aaaamm);
    void BtnOkClick();
    void rb_RegEstimativaClick();
    void rb_RegNormalApuracaoClick();
    void CarregaInfEspeciais();
    void secaoAlterada(QCheckBox* box, bool marcada);
    void cb_MudancaMunicipioClick(bool marcada);
    void cb_CreditoAcumuladoClick(bool marcada);
    void cb_MRCombustivelClick(bool marcada);
    void confirmaExclusao(QCheckBox* box, SecaoEspecial secao, const QString& primeiraLinha);

    QString aaaamm() const;
    FlagsInfEspeciais flags() const;
    QRadioButton* botaoForma(int sttipo) const;
    void desabilitaTudo();

    bool m_mudandoReferencia = false; // the program writes me_Ref itself
    bool m_avaliando = false;
    bool m_fechando = false;
    QWidget* m_cliqueRecusado = nullptr; // a click that must not act (the focus was refused)
};
