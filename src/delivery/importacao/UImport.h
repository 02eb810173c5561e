#pragma once

#include "DialogoOcupado.h"

#include <QString>

#include <memory>

class QFileSystemModel;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTreeView;
class TDMImport;

// "Importar Arquivo": a two-page wizard. Page 1 picks a load file in a folder tree
// and its file list; page 2 imports it and shows the log of every refused or
// ignored line. A file is imported once per opening of the window.
class TF_Import : public DialogoOcupado {
    Q_OBJECT
public:
    explicit TF_Import(QWidget* parent = nullptr);
    ~TF_Import() override;

    // Show: both buttons of page 2 enabled, the log emptied, page 1, "Cancelar", the
    // data module created. Close: the data module closes its tables and is freed.
    void FormShow();
    void FormClose();

    // The folder whose files lb_Arq lists (page 1 starts in the user's home folder).
    void defineDiretorio(const QString& Pasta);
    QString diretorio() const { return m_pasta; }
    // The chosen file's full path; empty when none is chosen.
    QString arquivoEscolhido() const;
    bool executando() const { return m_executando; }

    void cb_AvancarClick();
    void cb_VoltarClick();
    void cb_ConcluiClick();

    QStackedWidget* pc_Import;
    // Page 1.
    QLabel* lb_Selecione;
    QTreeView* tv_Pastas;
    QListWidget* lb_Arq;
    QPushButton* cb_Avancar;
    QPushButton* cb_Cancelar;
    // Page 2.
    QPlainTextEdit* mm_Log;
    QLabel* lb_Pressione;
    QProgressBar* pb_Progresso;
    QPushButton* cb_Voltar;
    QPushButton* cb_Conclui;
    QPushButton* cb_cancel;

protected:
    // Esc and the close box do nothing while a file is being imported.
    bool ocupado() const override { return m_executando; }

private:
    void importa();

    QFileSystemModel* m_pastas;
    QString m_pasta;
    bool m_executando = false;
    std::unique_ptr<TDMImport> m_dm;
};

extern TF_Import* F_Import;

// The import command: creates the window, shows it modally and frees it.
void MostraImportacao(QWidget* Dono);
