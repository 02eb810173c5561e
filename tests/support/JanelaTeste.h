#pragma once

#include <QPoint>
#include <QString>
#include <QStringList>
#include <QWidget>

class DataGrid;
class QAction;
class QLineEdit;

// Drives a real window as a user would, finding its widgets by object name. Every
// step that cannot be taken (a widget or action missing, disabled, hidden) fails the
// running test with a message naming it and answers false/nullptr, so a test reads
// `QVERIFY(janela.clica("cb_OK"))` or simply goes on and fails at its first check.
class JanelaTeste {
public:
    explicit JanelaTeste(QWidget& janela) : m_janela(&janela) {}

    QWidget& janela() const { return *m_janela; }

    // Shows the window, makes it active and waits until it is, so keys and focus
    // changes reach it.
    bool mostra();

    // A child by object name and type; fails the test when there is none.
    template <class T> T* filho(const QString& nome) const {
        T* w = m_janela->findChild<T*>(nome);
        if (!w) falha(QStringLiteral("Componente %1 não encontrado.").arg(nome));
        return w;
    }

    // Triggers a menu or toolbar action; fails on a missing or disabled one.
    bool triggerAction(const QString& nome);
    // Clicks a button (push, tool, check or radio); fails on a missing, hidden or
    // disabled one.
    bool clica(const QString& nome);
    // Types into an edit, a masked edit or a memo: the focus goes to it, its text is
    // selected (a masked edit: the cursor goes to its first position, and a blank
    // in `texto` skips a position) and the keys are typed. The edit keeps the focus.
    bool digita(const QString& nome, const QString& texto);
    // digita, then the focus leaves the edit, which writes what was typed.
    bool preenche(const QString& nome, const QString& texto);
    // Takes the focus away from whatever has it (bound controls write their text).
    void saiDoCampo();

    // A grid cell by row and field name: its shown text.
    QString celula(const QString& grade, int linha, const QString& campo) const;
    static QString celula(DataGrid& grade, int linha, const QString& campo);
    // Opens the cell editor of row/field, types the text as digita does and
    // writes the cell with Enter. Returns the cell editor (nullptr when none opened).
    QLineEdit* digitaCelula(const QString& grade, int linha, const QString& campo, const QString& texto);
    static QLineEdit* digitaCelula(DataGrid& grade, int linha, const QString& campo, const QString& texto);
    // The same by column index; abreCelula only opens the cell editor and gives it.
    static QLineEdit* digitaCelula(DataGrid& grade, int linha, int coluna, const QString& texto);
    static QLineEdit* abreCelula(DataGrid& grade, int linha, int coluna);

    // The window's Tab order as the keyboard walks it, from the widget with the
    // focus: Tab on each stop (Ctrl+Tab on a grid whose Tab walks its cells) until
    // the focus is back on the first one. Each stop by object name (class name when
    // it has none), followed by " (sem foco visível)" when it does not show that it
    // has the focus: hidden, or drawn with the focus as while any other stop has it
    // (a default button looks the same while an edit has the focus, another button
    // takes its default look away). Fails the test when the focus leaves the window,
    // stays put, or is not back after `limite` Tabs.
    QStringList paradasDeTab(int limite = 40) const;

    // Records a test failure with the message.
    static void falha(const QString& mensagem);

private:
    QWidget* m_janela;
};

// Types into a line edit as JanelaTeste::digita does (focus, select or home, keys).
void digitaNoCampo(QLineEdit& campo, const QString& texto);
// Clicks a line edit with the left button as a user does: on the character at
// `posicao` of its text (in that character's left third, where the click falls
// before it), or, with -1, near the edit's right end, past its text. The click
// gives the edit the focus when it has not got it.
void clicaNoCampo(QLineEdit& campo, int posicao = -1);
// The point clicaNoCampo clicks, in the edit's coordinates.
QPoint pontoNoCampo(QLineEdit& campo, int posicao = -1);
// Clicks the same spot of a line edit (as clicaNoCampo) `vezes` times in a row, 1 to
// 3, through its window as the window system sends them: press and release each,
// the second press within the double-click interval, so two make a double click
// and three the line edit's triple click. The edit's window must be shown.
void clicaVariasVezesNoCampo(QLineEdit& campo, int vezes, int posicao = -1);
