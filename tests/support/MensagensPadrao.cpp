// Compiled into every test program that uses the test support: no test shows a real
// message box, a box that no test expected fails the test that caused it, and so
// does a failure that a grid or a bound control swallowed to go on painting; and
// windows are drawn in the program's own style, as the program draws them.
#include "Erros.h"
#include "Estilo.h"
#include "MensagensRoteiro.h"

#include <QApplication>
#include <QTest>

namespace {
void instalaServicosDeTeste() {
    Mensagens::instala(std::make_unique<MensagensProibidas>());
    instalaGanchoExcecaoEngolida([](const QString& onde, const QString& texto) {
        QTest::qFail(qPrintable(QStringLiteral("Falha engolida em %1: %2").arg(onde, texto)), __FILE__,
                     __LINE__);
    });
    // A program without windows has no style.
    if (qobject_cast<QApplication*>(QCoreApplication::instance())) InstalaEstilo();
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(instalaServicosDeTeste)
