#pragma once

#include <memory>

#include <QHash>
#include <QMainWindow>
#include <functional>

struct ResultadoAbrirDocumento;

class QAction;
class TDMDia_MRESC;
class QLabel;
class QMenu;
class QToolButton;

// The program's only long-lived window: it shows the open document in four status
// panels and dispatches every menu command to the window or routine that owns it.
class TF_Princip : public QMainWindow {
    Q_OBJECT
public:
    explicit TF_Princip(QWidget* parent = nullptr);
    ~TF_Princip() override;

    // How a command treats the open document before it acts.
    enum class Fechamento { Nao, Sempre, SeAberto };
    // Wires a menu command to its handler and enables it.
    void defineComando(const QString& acao, Fechamento fechamento, std::function<void()> fn);
    QAction* acao(const QString& nome) const;

    // The panels of the open document: the taxpayer's two; the reference and the
    // presentation kind come through the document hooks, set when the document is ready.
    void mostraDocumento(const QString& inscricao, const QString& razao);
    void limpaPaineis();
    // The four document items: "Eliminar", "Fechar", "Verificar Pendências..." and the check button.
    void habilitaItensDocumento(bool habilita);

    // Where a Regime Normal or Estimativa document chosen through "Abrir..." goes: the
    // document window (tests may replace it).
    std::function<void(const ResultadoAbrirDocumento&)> abreNoEditor;
    // The pending-items validation of the open document (registration, reference),
    // run by "Verificar Pendências..." once the document is saved.
    std::function<void(const QString&, const QString&)> verificaPendencias;

    QToolButton* SB_Abrir;
    QToolButton* SB_Verifica;
    QLabel* InscEst;
    QLabel* RazSoc;
    QLabel* P_DTRef;
    QLabel* P_Forma;

signals:
    // The first showing's work is over (the news window shown and closed, or not due).
    void inicioConcluido();

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    QAction* novaAcao(QMenu* menu, const QString& nome, const QString& texto,
                      const QKeySequence& atalho = {});
    void montaMenus();
    void executaComando(const QString& nome);
    void mostraNovidades();
    // After dialogs that went without leaving a window active (or a focus in this
    // one), this window takes the activation and the keyboard back, so its menus
    // answer their letters.
    void retomaTeclado();
    void transmiteArquivo();
    void abreManual(const QString& relativo);
    void sobre();
    void EliminarClick();
    // The fuel map the fuel windows work on: the open document's (stored first), or
    // a new one kept in `proprio`.
    TDMDia_MRESC* moduloMapa(std::unique_ptr<TDMDia_MRESC>& proprio);
    void SB_VerificaClick();

    struct Comando {
        Fechamento fechamento = Fechamento::Nao;
        std::function<void()> fn;
    };
    QHash<QString, QAction*> m_acoes;
    QHash<QString, Comando> m_comandos;
    bool m_mostrou = false;
};

extern TF_Princip* F_Princip;
