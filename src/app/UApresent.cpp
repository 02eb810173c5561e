/*
 * Shows a frameless, always-on-top window with title, version and date, and keeps it out of the
 * way of dialogs. From construction on it filters the events of the whole application: showing a
 * top-level dialog hides it, and hiding the last tracked dialog brings it back. Closing ends that
 * watch and deletes the window, so it has to be created with new.
 */
#include "UApresent.h"

#include "UVersao.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

TF_Apresent::TF_Apresent(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("F_Apresent"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* caixa = new QFrame(this);
    caixa->setFrameShape(QFrame::Box);
    auto* fora = new QVBoxLayout(this);
    fora->setContentsMargins(0, 0, 0, 0);
    fora->addWidget(caixa);
    auto* layout = new QVBoxLayout(caixa);
    layout->setContentsMargins(24, 18, 24, 18);

    auto* familia = new QLabel(QStringLiteral("Documentos Econômico-Fiscais"), caixa);
    lab_Titulo = new QLabel(QString::fromUtf8(TituloProduto), caixa);
    lab_Titulo->setObjectName(QStringLiteral("lab_Titulo"));
    QFont f = lab_Titulo->font();
    f.setPointSize(f.pointSize() * 2);
    f.setBold(true);
    lab_Titulo->setFont(f);
    lab_versao = new QLabel(QStringLiteral("Versão 2023.1"), caixa);
    lab_versao->setObjectName(QStringLiteral("lab_versao"));
    lab_data = new QLabel(QStringLiteral("09/05/2023"), caixa);
    lab_data->setObjectName(QStringLiteral("lab_data"));
    auto* governo = new QLabel(QStringLiteral("Governo do Estado"), caixa);
    auto* secretaria = new QLabel(QStringLiteral("Secretaria de Estado da Fazenda"), caixa);
    for (QLabel* l : {familia, lab_Titulo, lab_versao, lab_data, governo, secretaria}) {
        l->setAlignment(Qt::AlignCenter);
        layout->addWidget(l);
    }
    adjustSize();
    // Needs the final size from adjustSize(). On a 1920x1080 screen at the origin, a 400x200
    // window goes to (959,539) - (199,99) = (760,440).
    if (auto* tela = QGuiApplication::primaryScreen()) move(tela->geometry().center() - rect().center());
    qApp->installEventFilter(this);
}

TF_Apresent::~TF_Apresent() {
    // For a window destroyed without being closed; after a close the filter is already gone and
    // this does nothing.
    qApp->removeEventFilter(this);
}

void TF_Apresent::closeEvent(QCloseEvent* evento) {
    // Closed for good: a dialog that closes later does not bring it back.
    qApp->removeEventFilter(this);
    m_dialogos.clear();
    QWidget::closeEvent(evento);
}

bool TF_Apresent::eventFilter(QObject* objeto, QEvent* evento) {
    if (evento->type() != QEvent::Show && evento->type() != QEvent::Hide)
        return QWidget::eventFilter(objeto, evento);
    auto* dialogo = qobject_cast<QDialog*>(objeto);
    if (!dialogo || !dialogo->isWindow()) return QWidget::eventFilter(objeto, evento);
    // A QPointer turns null when its dialog is destroyed; such entries would keep the list from
    // ever becoming empty.
    m_dialogos.removeAll(nullptr);
    if (evento->type() == QEvent::Show) {
        if (!m_dialogos.contains(dialogo)) m_dialogos.append(dialogo);
        hide();
    } else if (m_dialogos.removeAll(dialogo) > 0 && m_dialogos.isEmpty()) {
        // With A and B open, hiding B leaves one entry and the splash stays hidden; hiding A
        // empties the list. A dialog that was never listed removes nothing, so it cannot trigger
        // this.
        show();
    }
    return QWidget::eventFilter(objeto, evento);
}
