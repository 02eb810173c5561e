#include "DialogoArquivo.h"

#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>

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

} // namespace

void PreparaDialogoArquivo(QFileDialog& dialogo) {
    dialogo.setProxyModel(new ModeloArquivosLocal(&dialogo));
}
