#include "Estilo.h"

#include <QApplication>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionButton>

namespace {

class EstiloKova : public QProxyStyle {
public:
    void drawControl(ControlElement elemento, const QStyleOption* opcao, QPainter* pintor,
                     const QWidget* widget) const override {
        QProxyStyle::drawControl(elemento, opcao, pintor, widget);
        if (elemento != CE_PushButton) return;
        const auto* botao = qstyleoption_cast<const QStyleOptionButton*>(opcao);
        if (!botao || !(botao->features & QStyleOptionButton::DefaultButton) ||
            !(botao->state & State_HasFocus))
            return;
        // When the style shows the focus of the other controls: once the keyboard
        // moved it (a Tab), not after a click. A line of the selection's colour
        // inside the button's edge, plain enough to be seen on its default look.
        if (!(botao->state & State_KeyboardFocusChange)) return;
        const QRect r = subElementRect(SE_PushButtonFocusRect, botao, widget);
        pintor->save();
        pintor->setRenderHint(QPainter::Antialiasing, true);
        pintor->setPen(QPen(botao->palette.color(QPalette::Highlight), 1.0));
        pintor->setBrush(Qt::NoBrush);
        pintor->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
        pintor->restore();
    }
};

} // namespace

void InstalaEstilo() {
    // Without a base the proxy takes the desktop's style when it is first used, once
    // the application knows the desktop.
    QApplication::setStyle(new EstiloKova);
}
