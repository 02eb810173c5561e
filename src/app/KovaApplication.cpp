#include "KovaApplication.h"

#include "Erros.h"

KovaApplication::KovaApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool KovaApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        TrataExcecao(e);
    } catch (...) {
        TrataExcecao(ErroRegra(QStringLiteral("Erro inesperado.")));
    }
    return false;
}
