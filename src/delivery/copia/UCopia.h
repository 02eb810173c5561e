#pragma once

#include "DialogoOcupado.h"
#include "UKOVAUtils.h"

#include <QString>
#include <QStringList>

#include <memory>

class QButtonGroup;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class TDMCopia;

// "Copia de Segurança": backs up every taxpayer's documents, or the chosen
// taxpayers', into SEGURANC/, and restores a copy placed in Restauracao/ under one
// of three modes. Closing the window purges the documents the program no longer
// accepts.
class TF_Copia : public DialogoOcupado {
    Q_OBJECT
public:
    explicit TF_Copia(QWidget* parent = nullptr);
    // Runs the purge, then frees the data module.
    ~TF_Copia() override;

    // Lists the taxpayers, every one selected, and turns "Total" on.
    void FormShow();
    // The chosen action; the window closes afterwards, also after a failure, except
    // when there is no copy to restore.
    void OKBtnClick();

    // The restore mode of the restore button that is on (0 keep, 1 overwrite, 2 empty
    // first); -1 when a backup button is on.
    int ModoRestauracaoEscolhido() const;

    QRadioButton* rb_Total;
    QRadioButton* rb_Contr;
    QListWidget* lb_Contrib;
    QRadioButton* rb_Limpa;
    QRadioButton* rb_Sobrepor;
    QRadioButton* rb_NRestaura;
    QButtonGroup* Escolhas; // the five choices: exactly one is on
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* cb_Copia;
    QPushButton* cb_Restaura;

    // True while a backup or restore runs: its inputs and buttons are disabled, a
    // second OK, Esc and the close box are refused.
    bool emExecucao() const { return m_executando; }

protected:
    // Esc and the close box do nothing during a run.
    bool ocupado() const override { return m_executando; }

private:
    QList<QWidget*> entradas() const;
    void rb_TotalClick();
    void rb_LimpaClick();
    void cb_CopiaClick();
    void cb_RestauraClick();
    void fazCopia();
    void fazRestauracao(int modo);

    std::unique_ptr<TDMCopia> m_dm;
    bool m_manterAberta = false;
    bool m_executando = false;
};

// Creates the window, shows it modally and frees it (menu "Copia de Segurança...").
void MostraCopiaSeguranca(QWidget* dono);

// The three registration lists (DIA, DS, producer) of a backup: each holds every
// registration given, in double quotes.
QList<QStringList> ListasCopiaSeguranca(const QStringList& Inscricoes);

// Puts a finished backup in place: Origem's kova.db replaces Destino's in one step (a
// rename on the same file system, else a copy through SQLite to a temporary name
// renamed over it), and only then are the other files of Destino removed. Destino
// is created when missing. Progresso is called once per file handled. Failures
// raise ErroRegra and leave the previous backup as it was.
void ColocaCopiaSeguranca(const QString& Origem, const QString& Destino,
                          const TPassoProgresso& Progresso = {}, int Valor = 0);

// The backup as the window's OK runs it: segtmp/ emptied, the listed taxpayers' rows
// copied into it, the finished file put in SEGURANC/, segtmp/ emptied again. A list
// without any registration raises ErroRegra and touches nothing.
void FazCopiaSeguranca(const QStringList& Inscricoes, const TPassoProgresso& Progresso = {}, int Valor = 0,
                       const std::function<void(const QString&)>& Evento = {});

// Empty when the folder holds a backup that can be restored; otherwise the reason
// shown to the user (no kova.db, or a file that is not a backup of the program).
QString ProblemaCopiaRestauracao(const QString& Pasta);
