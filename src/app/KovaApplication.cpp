#include "KovaApplication.h"

#include "Erros.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

KovaApplication::KovaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    CarregaTraducaoQt(*this);
}

bool CarregaTraducaoQt(QCoreApplication& app) {
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    auto* traducao = new QTranslator(&app);
    if (!traducao->load(ptBR, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete traducao;
        return false;
    }
    QCoreApplication::installTranslator(traducao);
    return true;
}

bool KovaApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        TrataExcecao(e);
    } catch (...) {
        TrataExcecao(ErroRegra(QStringLiteral("Erro inesperado.")));
    }
    return false;
}
