// Compiled into every test program that uses the test support: no test shows a real
// message box, a box that no test expected fails the test that caused it, and so
// does a failure that a grid or a bound control swallowed to go on painting.
#include "Erros.h"
#include "MensagensRoteiro.h"

#include <QCoreApplication>
#include <QTest>

namespace {
void instalaServicosDeTeste() {
    Mensagens::instala(std::make_unique<MensagensProibidas>());
    instalaGanchoExcecaoEngolida([](const QString& onde, const QString& texto) {
        QTest::qFail(qPrintable(QStringLiteral("Falha engolida em %1: %2").arg(onde, texto)), __FILE__,
                     __LINE__);
    });
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(instalaServicosDeTeste)
