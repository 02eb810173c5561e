#pragma once

#include "UNovoDoc.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>

class Dataset;
class QComboBox;
class QPushButton;
class QTableWidget;

// Opens a document in the editor the way "Abrir..." does after its own dialogs
// (panels, data module, window, tree, preparation); true when the document is open.
// Handed in by the main window, which owns the editor.
using AbridorDocumento = std::function<bool(const ResultadoAbrirDocumento&)>;

// "Consultar/Excluir Documentos por Contribuinte": every document of a registered
// taxpayer in reference order with its kind; one can be deleted, and a Regime
// Normal or Estimativa document opened in the editor.
class TF_Consult : public QDialog {
    Q_OBJECT
public:
    explicit TF_Consult(AbridorDocumento abridor, QWidget* parent = nullptr);
    ~TF_Consult() override;

    QComboBox* cbx_Contr;
    QTableWidget* Grade;
    QPushButton* BitBtn1; // OK: opens the selected document and closes the window
    QPushButton* BitBtn2; // "Excluir"

    Dataset* t_Contr;     // SITCONTR with the calculated Descricao
    Dataset* q_Dia;       // SITDIA documents of :nrinscest by year and month
    Dataset* q_DiaSimp;   // DIASIMPL (DS) documents
    Dataset* q_ProdRural; // PRODUTORRURAL notes
    Dataset* t_DIA;       // SITDIA, for the chosen document's kind and presentation

    // The kind of document of each grid row: 1 SITDIA, 2 DS, 3 Produtor Rural.
    QList<int> Tipos;

    // The chosen taxpayer's registration (empty when none is chosen).
    QString Inscricao() const;

    void FormShow();
    void cbx_ContrChange();
    void BitBtn2Click();
    // Opens the selected Regime Normal or Estimativa document; a DS or producer line
    // opens nothing. True when a document was opened.
    bool GradeDblClick();
    void BitBtn1Click();
    void FormClose();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
    void limpaGrade();
    void adicionaLinha(const QString& referencia, const QString& tipo, int codigo);

    AbridorDocumento m_abridor;
    bool m_preenchida = false; // the empty first row holds a document
};

// Creates, shows (modally) and frees the window.
void MostraConsulta(QWidget* dono, AbridorDocumento abridor);
