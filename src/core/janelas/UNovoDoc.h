#pragma once

#include <QDialog>
#include <QString>

class Dataset;
class DataGrid;
class QGroupBox;
class QPushButton;

// The list of registered taxpayers, first step of opening a document: the user
// registers, changes or deletes a taxpayer, or picks one and sets the document up
// (TF_TipoDoc). After a confirmed set-up the result fields say what to open and the
// current row of T_Contribuinte is the chosen taxpayer.
class TF_NovoDoc : public QDialog {
    Q_OBJECT
public:
    explicit TF_NovoDoc(QWidget* parent = nullptr);
    ~TF_NovoDoc() override;

    // Shows the list modally (the caller opens T_Contribuinte first and closes it
    // afterwards). Returns ResultadoAbertura when the list closed with OK, else 0.
    int Executa();

    Dataset* T_Contribuinte; // SITCONTR in registration order, with STSimpl
    QGroupBox* gb_Contribuintes;
    DataGrid* DB_Grade;
    QPushButton* CB_Ok;
    QPushButton* BC_Cancel;
    QPushButton* BitBtn1; // "&Novo"
    QPushButton* BitBtn2; // "&Alterar"
    QPushButton* BitBtn3; // "&Excluir"

    // Results.
    int ResultadoAbertura = 0; // 0 nothing to open, 1 open in the editor, 3 Produtor Rural set up
    int TipoDocumento = 0;     // DIATIPO code
    int FormaApresentacao = 0; // STTIPO code
    QString SecoesEspeciais;   // letters "A" to "H"
    QString Referencia;        // "MM/AAAA"

private:
    void atualizaLista();
    void BitBtn1Click();
    void BitBtn2Click();
    void BitBtn3Click();
    void CB_OkClick();
};

// The list while it is shown (the registry dialog searches its table for duplicates).
extern TF_NovoDoc* F_NovoDoc;

// What the main window needs after its "Abrir..." command.
struct ResultadoAbrirDocumento {
    int ResultadoAbertura = 0; // 0 nothing to open, 1 open in the editor, 3 Produtor Rural set up
    QString Inscricao;         // the chosen taxpayer's NRINSCEST
    QString RazaoSocial;       // its DSRAZAOSOC
    QString Referencia;        // "MM/AAAA"
    int TipoDocumento = 0;     // 0 Regime Normal, 1 Regime Estimativa, 3 Produtor Rural
    int FormaApresentacao = 0; // 0 original on time, 1 rectifying on time, 2 original late, 3 rectifying late
    QString SecoesEspeciais;   // letters "A" to "H"
    int Atividade = 0;         // the taxpayer's CDATV (empty reads 0), for the document's preparation
};

// The road into a document: shows the taxpayer list titled "Abrir Documento" (owned
// by dono) and the set-up of the chosen taxpayer's document. Does nothing (result
// 0) while a document is still open. With a result other than 0 it has also set
// DocumentoRecemAberto and cleared DocumentoFechado, and AtividadePrincipal holds
// the taxpayer's activity letter. A failure is shown through the exception handler
// and gives result 0.
ResultadoAbrirDocumento AbreDocumentoPelaLista(QWidget* dono);
