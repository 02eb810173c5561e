#include "Lancador.h"

#include <QDesktopServices>
#include <QProcess>
#include <QUrl>

namespace {
std::unique_ptr<Lancador>& servico() {
    static std::unique_ptr<Lancador> s = std::make_unique<LancadorSistema>();
    return s;
}
} // namespace

Lancador::~Lancador() = default;

bool Lancador::inicia(const QString& programa, const QStringList& argumentos) {
    return atual().iniciaPrograma(programa, argumentos);
}

bool Lancador::abre(const QString& caminho) {
    return atual().abreCaminho(caminho);
}

std::unique_ptr<Lancador> Lancador::instala(std::unique_ptr<Lancador> novo) {
    auto anterior = std::move(servico());
    servico() = novo ? std::move(novo) : std::make_unique<LancadorSistema>();
    return anterior;
}

Lancador& Lancador::atual() {
    return *servico();
}

bool LancadorSistema::iniciaPrograma(const QString& programa, const QStringList& argumentos) {
    return QProcess::startDetached(programa, argumentos);
}

bool LancadorSistema::abreCaminho(const QString& caminho) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(caminho));
}
