/*
 * Drives a window the way a user would, with simulated keys and clicks, and reads back what its
 * grids show. Widgets are looked up by object name; when one is missing or cannot be used, a test
 * failure is recorded and the method returns false, null or an empty value. Keyboard steps depend
 * on the focus, so the window has to be shown and active first. Typing in a grid cell goes through
 * the same field typing as an ordinary edit, once the cell's editor has opened and taken the
 * focus.
 */
#include "JanelaTeste.h"

#include "DataGrid.h"
#include "Dataset.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTest>
#include <QWindow>

#include <algorithm>

void JanelaTeste::falha(const QString& mensagem) {
    // qFail records the failure and returns, so each caller has to leave by itself. The position
    // reported is this line whatever the caller, which is why the messages name the widget.
    QTest::qFail(qPrintable(mensagem), __FILE__, __LINE__);
}

bool JanelaTeste::mostra() {
    m_janela->show();
    m_janela->activateWindow();
    if (QTest::qWaitForWindowActive(m_janela)) return true;
    falha(QStringLiteral("A janela %1 não ficou ativa.").arg(m_janela->objectName()));
    return false;
}

// Walks the window with Tab from the focused widget until the focus comes back to it, and returns
// the stops in order, marking those whose look does not change with the focus. Each stop costs one
// Tab, so a ring of 3 stops needs a limite of at least 3. On a failure along the way, the stops
// seen so far are still judged and returned.
QStringList JanelaTeste::paradasDeTab(int limite) const {
    auto nome = [](const QWidget* w) {
        return w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                         : w->objectName();
    };
    QWidget* const primeiro = QApplication::focusWidget();
    if (!primeiro || primeiro->window() != m_janela) {
        falha(QStringLiteral("A janela %1 não tem o foco.").arg(m_janela->objectName()));
        return {};
    }
    // Every widget Tab may reach is drawn at every step: a stop is judged against
    // its pictures while each other stop had the focus, not only the next one (a
    // default button loses its default look while another button has the focus,
    // and keeps it while an edit has it). A frame is not judged while the focus is
    // inside it: its picture holds its children's.
    QList<QWidget*> candidatos{primeiro};
    for (QWidget* w : m_janela->findChildren<QWidget*>())
        if (w != primeiro && w->isVisible() && (w->focusPolicy() & Qt::TabFocus)) candidatos << w;
    QList<QWidget*> focos;
    QList<QHash<QWidget*, QImage>> imagens;
    // Position i of focos and of imagens belongs to the same step: who had the focus, and how
    // every visible candidate looked then. The two lists must grow together.
    auto desenha = [&](QWidget* foco) {
        focos << foco;
        QHash<QWidget*, QImage> passo;
        for (QWidget* w : candidatos)
            if (w->isVisible()) passo.insert(w, w->grab().toImage());
        imagens << passo;
    };
    auto juiza = [&]() {
        QStringList paradas;
        for (int i = 0; i < focos.size(); ++i) {
            QWidget* w = focos[i];
            int comparados = 0;
            // The stop must look different from every comparable picture of itself; one identical
            // picture is enough to mark it. With nothing to compare it with, comparados stays 0
            // and it is marked as well.
            bool mostra = imagens[i].contains(w);
            for (int j = 0; mostra && j < focos.size(); ++j) {
                QWidget* outro = focos[j];
                if (outro == w || w->isAncestorOf(outro) || outro->isAncestorOf(w) || !imagens[j].contains(w))
                    continue;
                ++comparados;
                mostra = imagens[j].value(w) != imagens[i].value(w);
            }
            paradas << nome(w) +
                           (mostra && comparados > 0 ? QString() : QStringLiteral(" (sem foco visível)"));
        }
        return paradas;
    };
    QWidget* foco = primeiro;
    for (int i = 0; i < limite; ++i) {
        desenha(foco);
        const auto* grade = qobject_cast<const QAbstractItemView*>(foco);
        // A view with tabKeyNavigation uses plain Tab to move between its cells, so Ctrl is added
        // there to move the focus out of it.
        QTest::keyClick(foco, Qt::Key_Tab,
                        grade && grade->tabKeyNavigation() ? Qt::ControlModifier : Qt::NoModifier);
        QApplication::processEvents();
        QWidget* proximo = QApplication::focusWidget();
        // This comes before the test for a full round, so a window with a single stop, where Tab
        // leaves the focus in place, is reported as a failure.
        if (!proximo || proximo->window() != m_janela || proximo == foco) {
            falha(QStringLiteral("Tab em %1 levou o foco a %2.")
                      .arg(nome(foco), proximo ? nome(proximo) : QStringLiteral("nenhum widget")));
            return juiza();
        }
        if (proximo == primeiro) return juiza();
        // A stop the initial search did not list joins here, before its own step is drawn. Earlier
        // steps hold no picture of it, and the judging skips those.
        if (!candidatos.contains(proximo)) candidatos << proximo;
        foco = proximo;
    }
    // Also reached when Tab circles among other widgets without passing through the first one
    // again.
    falha(QStringLiteral("Tab não voltou a %1.").arg(nome(primeiro)));
    return juiza();
}

bool JanelaTeste::triggerAction(const QString& nome) {
    QAction* a = m_janela->findChild<QAction*>(nome);
    if (!a) {
        falha(QStringLiteral("Ação %1 não encontrada.").arg(nome));
        return false;
    }
    if (!a->isEnabled()) {
        falha(QStringLiteral("Ação %1 desabilitada.").arg(nome));
        return false;
    }
    // The slots connected directly run inside this call, so a modal dialog opened by the action
    // must be answered before it returns.
    a->trigger();
    return true;
}

bool JanelaTeste::clica(const QString& nome) {
    auto* b = filho<QAbstractButton>(nome);
    if (!b) return false;
    if (!b->isVisible() || !b->isEnabled()) {
        falha(QStringLiteral("Botão %1 %2.")
                  .arg(nome, b->isEnabled() ? QStringLiteral("invisível") : QStringLiteral("desabilitado")));
        return false;
    }
    // A radio button or check box takes clicks on its indicator and text only, not
    // on the whole width a layout gave it.
    const bool indicador = qobject_cast<QRadioButton*>(b) || qobject_cast<QCheckBox*>(b);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier,
                      indicador ? QPoint(6, b->height() / 2) : b->rect().center());
    return true;
}

// Replaces the content of an edit without a mask by typing over its selection. Typing an empty
// text sends no key, so clearing the field takes an explicit Delete.
void digitaNoCampo(QLineEdit& ed, const QString& texto) {
    ed.setFocus();
    if (ed.inputMask().isEmpty()) {
        ed.selectAll();
        if (texto.isEmpty() && !ed.text().isEmpty()) QTest::keyClick(&ed, Qt::Key_Delete);
        QTest::keyClicks(&ed, texto);
        return;
    }
    // With a mask the typing starts at the first position and overwrites. A space steps over a
    // position and keeps what it holds: "1 3" types 1, leaves the next position alone and types 3.
    ed.home(false);
    for (QChar c : texto) {
        if (c == QLatin1Char(' '))
            QTest::keyClick(&ed, Qt::Key_Right);
        else
            QTest::keyClicks(&ed, QString(c));
    }
}

// A negative posicao gives a point 6 pixels from the right edge, beyond the end of a short text.
QPoint pontoNoCampo(QLineEdit& ed, int posicao) {
    int x = ed.width() - 6;
    if (posicao >= 0) {
        // The edges of the character as the edit draws it now (its scroll and
        // margins included); the cursor is put back where it was.
        const int cursor = ed.cursorPosition();
        ed.setCursorPosition(posicao);
        const int antes = ed.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        ed.setCursorPosition(posicao + 1);
        const int depois = ed.inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        ed.setCursorPosition(cursor);
        // A third of the way in is nearer the character's left edge, so a click there puts the
        // cursor before it: edges at 40 and 49 give x = 43. At the end of the text both edges
        // coincide and the minimum of 1 pixel applies.
        x = antes + std::max(1, (depois - antes) / 3);
    }
    return QPoint(x, ed.height() / 2);
}

void clicaNoCampo(QLineEdit& ed, int posicao) {
    QTest::mouseClick(&ed, Qt::LeftButton, Qt::NoModifier, pontoNoCampo(ed, posicao));
    QApplication::processEvents();
}

void clicaVariasVezesNoCampo(QLineEdit& ed, int vezes, int posicao) {
    QWidget* janela = ed.window();
    QWindow* w = janela->windowHandle();
    if (!w) {
        JanelaTeste::falha(QStringLiteral("Campo %1 fora de uma janela mostrada.").arg(ed.objectName()));
        return;
    }
    const QPoint ponto = ed.mapTo(janela, pontoNoCampo(ed, posicao));
    // Through the window, as the window system delivers them: the second press
    // comes within the double-click interval and the application makes it a
    // double click; a third is the line edit's own triple click.
    if (vezes >= 2)
        QTest::mouseDClick(w, Qt::LeftButton, Qt::NoModifier, ponto);
    else
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, ponto);
    // The double click already counts for two, so vezes = 3 adds one click here, while 1 and 2 add
    // none.
    for (int i = 2; i < vezes; ++i)
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, ponto);
    QApplication::processEvents();
}

// Leaves the focus in the field, so whatever the window does when the field is left has not
// happened yet; preenche adds that step.
bool JanelaTeste::digita(const QString& nome, const QString& texto) {
    QWidget* w = m_janela->findChild<QWidget*>(nome);
    if (auto* ed = qobject_cast<QLineEdit*>(w)) {
        if (!ed->isEnabled()) {
            falha(QStringLiteral("Campo %1 desabilitado.").arg(nome));
            return false;
        }
        digitaNoCampo(*ed, texto);
        return true;
    }
    if (auto* memo = qobject_cast<QPlainTextEdit*>(w)) {
        memo->setFocus();
        memo->selectAll();
        if (texto.isEmpty()) QTest::keyClick(memo, Qt::Key_Delete);
        QTest::keyClicks(memo, texto);
        return true;
    }
    falha(QStringLiteral("Campo de texto %1 não encontrado.").arg(nome));
    return false;
}

// Losing the focus is what makes a line edit finish its editing, and the events that follow are
// handled before returning.
void JanelaTeste::saiDoCampo() {
    if (QWidget* w = QApplication::focusWidget()) w->clearFocus();
    QApplication::processEvents();
}

bool JanelaTeste::preenche(const QString& nome, const QString& texto) {
    if (!digita(nome, texto)) return false;
    saiDoCampo();
    return true;
}

QString JanelaTeste::celula(DataGrid& grade, int linha, const QString& campo) {
    DatasetModel* m = grade.datasetModel();
    // The value -1 stands both for a missing model and for a field without a column, so m is not
    // null past the next check.
    const int coluna = m ? m->columnOf(campo) : -1;
    if (coluna < 0) {
        falha(QStringLiteral("Coluna %1 não mostrada na grade %2.").arg(campo, grade.objectName()));
        return {};
    }
    if (linha < 0 || linha >= m->rowCount()) {
        falha(QStringLiteral("Linha %1 inexistente na grade %2.").arg(linha).arg(grade.objectName()));
        return {};
    }
    // This is the cell's display text as the model formats it, not the raw value of the dataset.
    return m->index(linha, coluna).data().toString();
}

QString JanelaTeste::celula(const QString& grade, int linha, const QString& campo) const {
    auto* g = filho<DataGrid>(grade);
    return g ? celula(*g, linha, campo) : QString();
}

QLineEdit* JanelaTeste::abreCelula(DataGrid& grade, int linha, int coluna) {
    DatasetModel* m = grade.datasetModel();
    if (!m || coluna < 0 || coluna >= m->columnCount() || linha < 0 || linha >= m->rowCount()) {
        falha(QStringLiteral("Célula (%1, %2) inexistente na grade %3.")
                  .arg(linha)
                  .arg(coluna)
                  .arg(grade.objectName()));
        return nullptr;
    }
    // F2 acts on the current cell, so the focus and the current index have to be set before it.
    // The editor is then recognised as the line edit that holds the focus; a cell that stays
    // closed or opens another kind of editor gives null and a failure.
    grade.setFocus();
    grade.setCurrentIndex(m->index(linha, coluna));
    QTest::keyClick(&grade, Qt::Key_F2);
    auto* ed = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    if (!ed) falha(QStringLiteral("A célula (%1, %2) não abriu para edição.").arg(linha).arg(coluna));
    return ed;
}

QLineEdit* JanelaTeste::digitaCelula(DataGrid& grade, int linha, int coluna, const QString& texto) {
    QLineEdit* ed = abreCelula(grade, linha, coluna);
    if (!ed) return nullptr;
    digitaNoCampo(*ed, texto);
    QTest::keyClick(ed, Qt::Key_Return);
    QApplication::processEvents();
    // The pointer was taken before Return was pressed, so a result that is not null tells that the
    // cell opened, not that its editor is still there or that the value was accepted.
    return ed;
}

QLineEdit* JanelaTeste::digitaCelula(DataGrid& grade, int linha, const QString& campo, const QString& texto) {
    DatasetModel* m = grade.datasetModel();
    const int coluna = m ? m->columnOf(campo) : -1;
    if (coluna < 0) {
        falha(QStringLiteral("Coluna %1 não mostrada na grade %2.").arg(campo, grade.objectName()));
        return nullptr;
    }
    return digitaCelula(grade, linha, coluna, texto);
}

// The overloads narrow down step by step: grid name to grid, field to column, then the typing
// itself.
QLineEdit* JanelaTeste::digitaCelula(const QString& grade, int linha, const QString& campo,
                                     const QString& texto) {
    auto* g = filho<DataGrid>(grade);
    return g ? digitaCelula(*g, linha, campo, texto) : nullptr;
}
