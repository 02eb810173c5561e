#include "DialogoArquivo.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace {

// The dialog's list through the program's locale: the size and date columns of
// Qt's file model are formatted with the system locale.
class ModeloArquivosLocal : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& indice, int papel) const override {
        auto* arquivos = qobject_cast<QFileSystemModel*>(sourceModel());
        if (papel != Qt::DisplayRole || !arquivos || !indice.isValid())
            return QIdentityProxyModel::data(indice, papel);
        const QModelIndex origem = mapToSource(indice);
        switch (indice.column()) {
        case 1:
            if (arquivos->isDir(origem)) break;
            return QLocale().formattedDataSize(arquivos->size(origem));
        case 3: {
            const QDateTime quando = arquivos->lastModified(origem);
            if (!quando.isValid()) break;
            return QLocale().toString(quando, QLocale::ShortFormat);
        }
        default:
            break;
        }
        return QIdentityProxyModel::data(indice, papel);
    }
};

// Qt sizes the columns of the dialog's detail list for English heads and dates
// ("Date Modified", "10/29/81 02:02PM"): the translated heads ("Data de modificação")
// and the program's dates ("13/12/2026 10:30") were cut. Each column gets at least
// the width of its head, and the date column that of a date as the list writes it.
void alargaColunas(QTreeView& lista) {
    QHeaderView* cabecalho = lista.header();
    const QFontMetrics medidas(lista.font());
    const int margem = 2 * lista.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, cabecalho) + 8;
    const QString data =
        QLocale().toString(QDateTime(QDate(2000, 12, 28), QTime(23, 58)), QLocale::ShortFormat);
    for (int coluna = 0; coluna < cabecalho->count(); ++coluna) {
        int largura = cabecalho->sectionSizeHint(coluna);
        if (coluna == 3) largura = std::max(largura, medidas.horizontalAdvance(data) + margem);
        if (cabecalho->sectionSize(coluna) < largura) cabecalho->resizeSection(coluna, largura);
    }
}

// When the dialog is shown, it grows (up to the screen's width) until its list shows
// every column without scrolling sideways. The widths Qt restores from its own
// settings, or the user dragged, count as they are.
class AjusteLarguraDialogo : public QObject {
public:
    AjusteLarguraDialogo(QFileDialog& dialogo, QTreeView& lista) : QObject(&dialogo), m_lista(&lista) {
        dialogo.installEventFilter(this);
    }

    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() != QEvent::Show || !m_lista) return false;
        auto* dialogo = static_cast<QWidget*>(objeto);
        alargaColunas(*m_lista);
        const int necessaria = m_lista->header()->length() + 2 * m_lista->frameWidth() +
                               m_lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_lista);
        const int falta = necessaria - m_lista->width();
        if (falta <= 0) return false;
        int largura = dialogo->width() + falta;
        if (const QScreen* tela = dialogo->screen())
            largura = std::min(largura, tela->availableGeometry().width());
        dialogo->resize(largura, dialogo->height());
        return false;
    }

private:
    QPointer<QTreeView> m_lista;
};

} // namespace

void PreparaDialogoArquivo(QFileDialog& dialogo) {
    dialogo.setProxyModel(new ModeloArquivosLocal(&dialogo));
    if (auto* lista = dialogo.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        alargaColunas(*lista);
        new AjusteLarguraDialogo(dialogo, *lista);
    }
}
