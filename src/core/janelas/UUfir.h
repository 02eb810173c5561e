#pragma once

#include "Dataset.h"

#include <QDialog>
#include <QString>
#include <QVariantList>

#include <functional>

class DataGrid;
class Field;
class QLayout;
class QPushButton;

// Pieces shared by the three table windows (VRTE, delivery deadlines, accumulated
// exits); the routines that build and run them are below.
namespace janela_tabela {
// The right-hand panel's four buttons, filled by montaJanela; each window holds them as
// its own.
struct Botoes {
    QPushButton* cb_Novo = nullptr;
    QPushButton* cb_Exclui = nullptr;
    QPushButton* cb_Salva = nullptr;
    QPushButton* cb_Cancela = nullptr;
};
} // namespace janela_tabela

// The reference month of the small table windows (VRTE, delivery deadlines,
// accumulated exits): stored "AAAAMM", typed and shown "MM/AAAA" with the mask
// "!99/9999;1;_".

extern const QString MascaraReferencia;
extern const QString MensagemReferenciaInvalida;

// The stored reference of a text typed as "MM/AAAA" (blanks where nothing was
// typed): a one-digit month gets a leading zero, a two-digit year the century of
// today (19 up to 1999, else 20). Anything but a month 01 to 12 and a four-digit
// year from 1990 is refused with MensagemReferenciaInvalida.
QString ReferenciaDigitada(const QString& texto);
// True for a stored reference "AAAAMM" of a month 01 to 12 and a year from 1990.
bool ReferenciaValida(const QString& aaaamm);
// "AAAAMM" as "MM/AAAA"; empty stays empty.
QString ReferenciaExibida(const QString& aaaamm);
// Gives a dataset's reference field its mask, label and the three rules above.
void ConfiguraCampoReferencia(Field& campo, const QString& rotulo);

// "Tabela de VRTE": the state's monthly reference value, one UFIR row per month.
class TF_Ufir : public QDialog, public janela_tabela::Botoes {
    Q_OBJECT
public:
    explicit TF_Ufir(QWidget* parent = nullptr);
    ~TF_Ufir() override;

    // Opens and closes the table; MostraTabelaUfir runs them around the modal loop.
    void FormShow();
    void FormClose();
    // Esc and Cancelar: the row's edits are dropped before the window closes.
    void reject() override;

    Dataset t_Ufir;
    Dataset t_UfirAux; // duplicate test
    DataGrid* Grade;

private:
    void cb_ExcluiClick();
    void t_UfirBeforeEdit(Dataset& ds);
    void t_UfirBeforePost(Dataset& ds);
    void t_UfirBeforeDelete(Dataset& ds);

    QString m_referenciaAnterior; // the row's reference when its edit began
};

// Creates the window, shows it modally and frees it (menu "Tabela de VRTE").
void MostraTabelaUfir(QWidget* dono);

namespace janela_tabela {
// Creates the right-hand panel's four buttons with their captions and hints and lays
// `esquerda` (the grid, or a layout holding it) beside them. Novo and Excluir run
// the window's handlers; OK and Cancelar run salva and cancela. Every click runs
// inside protegido.
Botoes montaJanela(QDialog& janela, QLayout* esquerda, DataGrid& grade, Dataset& dados,
                   std::function<void()> novo, std::function<void()> exclui);
// The window's grid over the dataset.
DataGrid* criaGrade(QDialog& janela, Dataset& dados, const QString& nome);
// Novo: writes an open cell, appends an empty row and focuses the grid.
void novaLinha(DataGrid& grade, Dataset& dados);
// OK: writes an open cell, posts the row being edited or inserted, focuses the grid
// and closes the window with OK. A refused post keeps the window open on the row.
void salva(QDialog& janela, DataGrid& grade, Dataset& dados);
// Cancelar: drops the row's edits, focuses the grid and closes with Cancel.
void cancela(QDialog& janela, DataGrid& grade, Dataset& dados);
// Drops the row's edits (Esc, closing the window).
void descarta(Dataset& dados);
// The row's reference (AAMMREF), empty when it has none.
QString referencia(const Dataset& dados);
// True when the key is stored: the second cursor is read again first, so rows
// written since it was opened count.
bool chaveExiste(Dataset& auxiliar, const QVariantList& chave);
} // namespace janela_tabela
