/*
 * Measures in pixels the width that table cells and line edits need for a text, and widens them to
 * it. The measuring functions change nothing; the widening ones build on them and never narrow a
 * column or lower an edit's minimum.
 */
#include "LarguraColunas.h"

#include <QFontMetrics>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>

int LarguraCelula(const QTableView& tabela, int larguraTexto) {
    // With a style margin of 2 and the grid shown, a 50-pixel text needs 50 + 2 * 3 + 1 + 2 = 59.
    const int margem = tabela.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &tabela) + 1;
    return larguraTexto + 2 * margem + (tabela.showGrid() ? 1 : 0) + 2;
}

void AlargaColunasAoTexto(QTableWidget& tabela, const QFont& fonte) {
    const QFontMetrics fm(fonte);
    int total = 0;
    for (int c = 0; c < tabela.columnCount(); ++c) {
        int largura = tabela.columnWidth(c);
        for (int r = 0; r < tabela.rowCount(); ++r) {
            const QTableWidgetItem* item = tabela.item(r, c);
            // A spanning cell's text has several columns to lie across; counted here, it would
            // widen its first column alone.
            if (!item || item->text().isEmpty() || tabela.columnSpan(r, c) > 1) continue;
            largura = std::max(largura, LarguraCelula(tabela, fm.horizontalAdvance(item->text())));
        }
        if (largura != tabela.columnWidth(c)) tabela.setColumnWidth(c, largura);
        if (!tabela.isColumnHidden(c)) total += largura;
    }
    // Equal minimum and maximum mean a fixed width, which would not follow the columns by itself;
    // hidden columns add nothing to the total.
    if (tabela.minimumWidth() == tabela.maximumWidth()) tabela.setFixedWidth(total + 2 * tabela.frameWidth());
}

int LarguraEdit(const QLineEdit& edit, const QString& texto) {
    // As the edit measures its own size: the text, the margin it keeps on each side,
    // its text and contents margins, the cursor, and the frame the style draws round it.
    constexpr int margemHorizontal = 2;
    const QFontMetrics fm(edit.font());
    const QMargins mt = edit.textMargins();
    const QMargins mc = edit.contentsMargins();
    const int w = fm.horizontalAdvance(texto) + 2 * margemHorizontal + 1 + mt.left() + mt.right() +
                  mc.left() + mc.right();
    QStyleOptionFrame opcao;
    opcao.initFrom(&edit);
    opcao.lineWidth =
        edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opcao, &edit) : 0;
    opcao.midLineWidth = 0;
    opcao.state |= QStyle::State_Sunken;
    opcao.features = QStyleOptionFrame::None;
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &opcao, QSize(w, fm.height()), &edit).width();
}

void AlargaEditAoTexto(QLineEdit& edit, const QString& texto) {
    const int largura = LarguraEdit(edit, texto);
    // Only raises the minimum, so after a text needing 120 pixels, one needing 90 changes nothing.
    if (edit.minimumWidth() < largura) edit.setMinimumWidth(largura);
}

QString TextoValorMaisLargo() {
    // Ten integer digits: a typed amount has nine at most, a total one more.
    return QStringLiteral("-0.000.000.000,00");
}

QString TextoDataMaisLarga() {
    return QStringLiteral("00/00/0000");
}
