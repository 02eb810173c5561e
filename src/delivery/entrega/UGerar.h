#pragma once

#include "DialogoOcupado.h"
#include "UGerarRecibo.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <functional>

class MaskedEdit;
class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TDMDia_MRESC;

// The documents of the list of the delivery window, one per line, in its order.
extern QList<TDocumentoEntrega> ListaDocumentos;
// The user asked to cancel (Cancelar, or the close box during a run).
extern bool CancelaGeracao;
// Set at the start of every run; cleared when a validation of the run finds errors.
extern bool PermiteFechar;

// What the run calls that tests replace: the two validations and the wait before the
// generator. Empty members call the program's own.
struct GanchosGerar {
    std::function<bool(const QString& Inscricao, const QString& Referencia, bool Sempre, TDMDia_MRESC& Mapa)>
        validaDIA;
    std::function<bool(const QString& Inscricao, const QString& Referencia, bool Sempre)> validaDS;
    std::function<void(quint16 Segundos)> aguarda;
    // Runs at each progress step of a run, before a pending cancel is asked.
    std::function<void()> aoAvancar;
};
GanchosGerar& ganchosGerar();

// "Gerar Arquivo VOR para transmissão": the month's documents of every taxpayer; OK
// validates the chosen ones, stages their rows, writes the receipt, has the
// generator write the delivery file and offers to transmit it.
class TF_Gerar : public DialogoOcupado {
    Q_OBJECT
public:
    explicit TF_Gerar(QWidget* parent = nullptr);
    ~TF_Gerar() override;

    QGroupBox* gb_Dados;
    MaskedEdit* ME_Ref;
    QGroupBox* QTPessoa; // "Gerar arquivo": item 0 selected companies, item 1 whole group
    QRadioButton* rb_Selecionadas;
    QRadioButton* rb_Grupo;
    QListWidget* InscEst;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* cb_Arquivos;
    QLabel* lb_MsgNomeArquivo;
    QLabel* lb_Arquivo;
    QLabel* l_Evento;
    QProgressBar* Prog;

    int QTPessoaIndice() const;
    void defineQTPessoa(int indice);
    bool emExecucao() const { return m_executando; }

    void FormActivate();
    // Close check: a cancel, or a reference with a choice after a run that found no errors.
    bool FormCloseQuery() const;
    void ME_RefKeyUp();
    // Builds the month's list; with ComRemetente a month without documents is told.
    void ME_RefExit(bool ComRemetente = true);
    void QTPessoaClick();
    void OKBtnClick();
    void CancelBtnClick();
    void cb_ArquivosClick();
    // One progress step, asking first when a cancel is pending.
    void AvancaGeracao();

    void reject() override;

protected:
    void showEvent(QShowEvent* evento) override;
    void closeEvent(QCloseEvent* evento) override;
    bool ocupado() const override { return m_executando; }
    // Esc and the close box during a run ask, at the next step, as Cancelar does.
    void fechamentoRecusado() override { CancelBtnClick(); }
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void alturaExecucao(bool executando);
    void fechaSeLiberado();
    QString referenciaNormalizada() const;
    bool m_executando = false;
    QElapsedTimer m_eventos; // since the events last ran during a run
};

// The main window's command: the window, modal, with an empty file name.
void MostraGerar(QWidget* parent);
