#pragma once

#include <QDialog>
#include <QMetaType>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class Dataset;
class Impressora;
class MaskedEdit;
class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;
class SessaoImpressao;

// A document shown on a line of the dialog's document list.
struct TDocumentoEspelho {
    QString Inscricao;
    QString Referencia; // MM/AAAA
    int Tipo = 0;       // 1 SITDIA (either regime), 2 DS (DIASIMPL), 3 Produtor Rural
};
Q_DECLARE_METATYPE(TDocumentoEspelho)

// The dialog in which the user chooses declarations and prints their mirrors: by
// month, by taxpayer or document by document, in summary or detailed form. One OK
// click is one print session; the dialog closes only after a success.
class TF_Espelho : public QDialog {
    Q_OBJECT
public:
    explicit TF_Espelho(QWidget* parent = nullptr);
    ~TF_Espelho() override;

    void DefineModoResumido();
    void DefineModoDetalhado();
    bool EspelhoDetalhado() const { return m_detalhado; }

    // Refills lb_Doc and DocumentosEspelho with the documents of the ticked kinds
    // (of me_RefDoc's reference when it is filled).
    void PreencheListaDocumentos();
    const std::vector<TDocumentoEspelho>& DocumentosEspelho() const { return m_documentos; }

    // How each document is printed (tests record the calls): the kind (1 SITDIA, 2 DS,
    // 3 Produtor Rural), the dataset standing on it (or filtered to it) and the
    // detailed flag. By default the mirror routine of the kind.
    std::function<void(Impressora&, Dataset&, int Tipo, bool Detalhado)> imprimeDocumento;
    // The print session of one OK click; by default where ConfiguracaoImpressao says.
    std::function<std::unique_ptr<SessaoImpressao>()> criaSessao;

    QCheckBox* cbx_Estimativa;
    QCheckBox* cbx_Normal;
    QCheckBox* cbx_Rural;
    QRadioButton* rb_Periodo;
    MaskedEdit* me_MMAARef;
    QRadioButton* rb_Contr;
    QListWidget* lb_Contr;
    QRadioButton* rb_Doc;
    MaskedEdit* me_RefDoc;
    QListWidget* lb_Doc;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* config;

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void FormShow();
    void me_RefDocExit(MaskedEdit* campo);
    void me_RefDocChange();
    void OKBtnClick();
    void configClick();
    bool imprime();

    bool m_detalhado = false;
    bool m_saindo = false; // a reference field's exit is under way (its message is up)
    std::vector<TDocumentoEspelho> m_documentos;
};
