/*
 * Sets up the Qt application object and guards its event delivery. The constructor installs two
 * translators and then the style, before any event reaches notify. Qt asks the translator
 * installed last first, so the small built-in table answers only what Qt's own file leaves
 * untranslated. Exceptions thrown during delivery end in TrataExcecao.
 */
#include "KovaApplication.h"

#include "Erros.h"
#include "Estilo.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

KovaApplication::KovaApplication(int& argc, char** argv) : QApplication(argc, argv) {
    // The result is ignored, so a missing translation file does not stop the start.
    CarregaTraducaoQt(*this);
    InstalaEstilo();
}

namespace {

// The names Qt's file lists give that Qt's own translation leaves in English.
class TraducaoComplementar : public QTranslator {
public:
    using QTranslator::QTranslator;
    // A QTranslator with no file loaded counts as empty, and installTranslator would then return
    // false and send no LanguageChange event.
    bool isEmpty() const override { return false; }
    QString translate(const char* contexto, const char* texto, const char* desambiguacao,
                      int n) const override {
        Q_UNUSED(desambiguacao)
        Q_UNUSED(n)
        if (qstrcmp(contexto, "QAbstractFileIconProvider") != 0) return {};
        static const char* const Nomes[][2] = {{"Folder", "Pasta"},    {"File Folder", "Pasta de Arquivos"},
                                               {"Drive", "Unidade"},   {"File", "Arquivo"},
                                               {"Shortcut", "Atalho"}, {"Unknown", "Desconhecido"}};
        // The match is exact and case-sensitive: "Folder" gives "Pasta", while "folder" falls
        // through to the null string, which sends Qt on to the next translator or the source text.
        for (const auto& par : Nomes)
            if (qstrcmp(texto, par[0]) == 0) return QString::fromUtf8(par[1]);
        return {};
    }
};

} // namespace

bool CarregaTraducaoQt(QCoreApplication& app) {
    const QLocale ptBR(QLocale::Portuguese, QLocale::Brazil);
    // Dates, month names and numbers that Qt writes by itself (calendars, file
    // lists) follow the program, not the system locale.
    QLocale::setDefault(ptBR);
    QCoreApplication::installTranslator(new TraducaoComplementar(&app));
    auto* traducao = new QTranslator(&app);
    if (!traducao->load(ptBR, QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        // The default locale and the built-in table stay in force after this failure.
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
    // Reached only after an exception: the event is reported as not handled.
    return false;
}
