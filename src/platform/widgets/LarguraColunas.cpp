#include "LarguraColunas.h"

#include <QFontMetrics>
#include <QStyle>
#include <QTableView>
#include <QTableWidget>

#include <algorithm>

int LarguraCelula(const QTableView& tabela, int larguraTexto) {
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
            if (!item || item->text().isEmpty() || tabela.columnSpan(r, c) > 1) continue;
            largura = std::max(largura, LarguraCelula(tabela, fm.horizontalAdvance(item->text())));
        }
        if (largura != tabela.columnWidth(c)) tabela.setColumnWidth(c, largura);
        if (!tabela.isColumnHidden(c)) total += largura;
    }
    if (tabela.minimumWidth() == tabela.maximumWidth()) tabela.setFixedWidth(total + 2 * tabela.frameWidth());
}
