#include "DialogoArquivo.h"

#include "Modal.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHash>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QPointer>
#include <QPrintDialog>
#include <QScreen>
#include <QSet>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QTreeView>

#include <algorithm>

namespace {

// The dialog's list through the program's locale: the size and date columns of
// Qt's file model are formatted with the system locale.
// A file of a kind the program names itself shows that name in the type column, not
// the system's description of whatever else shares its extension.
class ModeloArquivosLocal : public QIdentityProxyModel {
public:
    ModeloArquivosLocal(const QHash<QString, QString>& tiposProprios, QObject* pai)
        : QIdentityProxyModel(pai) {
        for (auto i = tiposProprios.cbegin(); i != tiposProprios.cend(); ++i)
            m_tiposProprios.insert(i.key().toLower(), i.value());
    }

    QVariant data(const QModelIndex& indice, int papel) const override {
        auto* arquivos = qobject_cast<QFileSystemModel*>(sourceModel());
        if (papel != Qt::DisplayRole || !arquivos || !indice.isValid())
            return QIdentityProxyModel::data(indice, papel);
        const QModelIndex origem = mapToSource(indice);
        switch (indice.column()) {
        case 1:
            if (arquivos->isDir(origem)) break;
            return QLocale().formattedDataSize(arquivos->size(origem));
        case 2: {
            if (m_tiposProprios.isEmpty() || arquivos->isDir(origem)) break;
            const auto proprio = m_tiposProprios.constFind(arquivos->fileInfo(origem).suffix().toLower());
            if (proprio != m_tiposProprios.cend()) return *proprio;
            break;
        }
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

private:
    QHash<QString, QString> m_tiposProprios; // by extension, in lower case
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

// The width the sidebar of places needs to write its longest name whole ("Computador",
// the user's folder), beside its icon.
int larguraLateral(QListView& lateral) {
    int largura = 0;
    QAbstractItemModel* modelo = lateral.model();
    for (int r = 0; modelo && r < modelo->rowCount(lateral.rootIndex()); ++r)
        largura =
            std::max(largura, lateral.sizeHintForIndex(modelo->index(r, 0, lateral.rootIndex())).width());
    return largura + 2 * lateral.frameWidth() + 2 * lateral.spacing();
}

// The widest cell of the type column among the rows shown ("Documento de Texto",
// "Registro de aplicativo"), each distinct text measured once.
int larguraTipos(QTreeView& lista) {
    QAbstractItemModel* modelo = lista.model();
    if (!modelo) return 0;
    const QModelIndex raiz = lista.rootIndex();
    QSet<QString> vistos;
    int largura = 0;
    for (int r = 0; r < modelo->rowCount(raiz); ++r) {
        const QModelIndex i = modelo->index(r, 2, raiz);
        const QString texto = i.data().toString();
        if (texto.isEmpty() || vistos.contains(texto)) continue;
        vistos.insert(texto);
        largura = std::max(largura, lista.sizeHintForIndex(i).width());
    }
    return largura;
}

// When the dialog is shown, it grows (up to the screen's width) until its list shows
// every column without scrolling sideways and its sidebar every place's name whole.
// The widths Qt restores from its own settings, or the user dragged, count as they are.
// Qt sizes the type column for a short English type ("mp3Folder"): the Portuguese
// descriptions were cut ("Doc...xto"). The folder's rows come after the dialog is
// shown, in batches: each time they change, the type column widens to its widest text
// (it never narrows, and a width the user dragged stays until a wider text comes) and
// the dialog grows with it.
class AjusteLarguraDialogo : public QObject {
public:
    AjusteLarguraDialogo(QFileDialog& dialogo, QTreeView& lista)
        : QObject(&dialogo), m_dialogo(&dialogo), m_lista(&lista) {
        m_lateral = dialogo.findChild<QListView*>(QStringLiteral("sidebar"));
        m_divisor = dialogo.findChild<QSplitter*>(QStringLiteral("splitter"));
        dialogo.installEventFilter(this);
        m_tipos.setSingleShot(true);
        m_tipos.setInterval(0);
        connect(&m_tipos, &QTimer::timeout, this, &AjusteLarguraDialogo::ajustaTipos);
        if (QAbstractItemModel* modelo = lista.model()) {
            const auto agenda = [this] { m_tipos.start(); };
            connect(modelo, &QAbstractItemModel::rowsInserted, this, agenda);
            connect(modelo, &QAbstractItemModel::dataChanged, this, agenda);
            connect(modelo, &QAbstractItemModel::layoutChanged, this, agenda);
            connect(modelo, &QAbstractItemModel::modelReset, this, agenda);
        }
    }

    bool eventFilter(QObject* objeto, QEvent* evento) override {
        if (evento->type() != QEvent::Show || !m_lista) return false;
        alargaColunas(*m_lista);
        alargaTipos();
        ajustaDialogo(*static_cast<QWidget*>(objeto));
        return false;
    }

private:
    // The type column as wide as its widest text; true when it grew.
    bool alargaTipos() {
        const int largura = larguraTipos(*m_lista);
        if (largura <= m_larguraTipos) return false;
        m_larguraTipos = largura;
        QHeaderView* cabecalho = m_lista->header();
        if (cabecalho->count() <= 2 || cabecalho->sectionSize(2) >= largura) return false;
        cabecalho->resizeSection(2, largura);
        return true;
    }

    void ajustaTipos() {
        if (!m_lista || !m_dialogo) return;
        if (alargaTipos() && m_dialogo->isVisible()) ajustaDialogo(*m_dialogo);
    }

    void ajustaDialogo(QWidget& dialogo) {
        const int necessaria = m_lista->header()->length() + 2 * m_lista->frameWidth() +
                               m_lista->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_lista);
        const int falta = std::max(0, necessaria - m_lista->width());
        const bool comLateral = m_lateral && m_divisor && m_lateral->isVisible() &&
                                m_divisor->indexOf(m_lateral) >= 0 && m_divisor->count() == 2;
        const int lateral = comLateral ? larguraLateral(*m_lateral) : 0;
        const int faltaLateral = comLateral ? std::max(0, lateral - m_lateral->width()) : 0;
        if (falta + faltaLateral == 0) return;
        int largura = dialogo.width() + falta + faltaLateral;
        if (const QScreen* tela = dialogo.screen())
            largura = std::min(largura, tela->availableGeometry().width());
        dialogo.resize(largura, dialogo.height());
        if (faltaLateral > 0) {
            // The room added for the sidebar goes to it, the rest stays with the list.
            const int i = m_divisor->indexOf(m_lateral);
            QList<int> tamanhos = m_divisor->sizes();
            const int total = tamanhos[0] + tamanhos[1];
            tamanhos[i] = std::min(lateral, total);
            tamanhos[1 - i] = total - tamanhos[i];
            m_divisor->setSizes(tamanhos);
        }
    }

    QPointer<QWidget> m_dialogo;
    QPointer<QTreeView> m_lista;
    QPointer<QListView> m_lateral;
    QPointer<QSplitter> m_divisor;
    QTimer m_tipos;
    int m_larguraTipos = 0;
};

} // namespace

void PreparaDialogoArquivo(QFileDialog& dialogo, const QHash<QString, QString>& tiposProprios) {
    dialogo.setProxyModel(new ModeloArquivosLocal(tiposProprios, &dialogo));
    if (auto* lista = dialogo.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        alargaColunas(*lista);
        new AjusteLarguraDialogo(dialogo, *lista);
    }
}

void PreparaDialogoImpressao(QPrintDialog& dialogo) {
    auto* botao = dialogo.findChild<QAbstractButton*>(QStringLiteral("fileBrowser"));
    auto* campo = dialogo.findChild<QLineEdit*>(QStringLiteral("filename"));
    auto* impressoras = dialogo.findChild<QComboBox*>(QStringLiteral("printers"));
    if (!botao || !campo || !impressoras) return;
    QObject::disconnect(botao, &QAbstractButton::clicked, nullptr, nullptr);
    QObject::connect(botao, &QAbstractButton::clicked, &dialogo, [&dialogo, campo, impressoras] {
        QFileDialog escolha(&dialogo, QPrintDialog::tr("Print To File ..."));
        escolha.setAcceptMode(QFileDialog::AcceptSave);
        escolha.setFileMode(QFileDialog::AnyFile);
        escolha.setOption(QFileDialog::DontUseNativeDialog);
        // As in Qt's own: a file that exists is replaced when the printing writes it.
        escolha.setOption(QFileDialog::DontConfirmOverwrite);
        PreparaDialogoArquivo(escolha);
        if (!campo->text().isEmpty()) escolha.selectFile(campo->text());
        if (executaModal(escolha) != QDialog::Accepted) return;
        const QStringList escolhidos = escolha.selectedFiles();
        if (escolhidos.isEmpty() || escolhidos.first().isEmpty()) return;
        campo->setText(escolhidos.first());
        // The last entry of the list is the printing to a file.
        impressoras->setCurrentIndex(impressoras->count() - 1);
    });
}
