#include "Ajuda.h"

#include "Lancador.h"
#include "Mensagens.h"
#include "Pastas.h"

#include <QDir>
#include <QFileInfo>

namespace {
QString arquivoAtual;
int topicoAtual = 0;
} // namespace

QString Ajuda::arquivo() {
    return arquivoAtual;
}
void Ajuda::defineArquivo(const QString& caminho) {
    arquivoAtual = caminho;
}
int Ajuda::topico() {
    return topicoAtual;
}
void Ajuda::defineTopico(int topico) {
    topicoAtual = topico;
}

bool Ajuda::abreDocumento(const QString& relativo) {
    const QString caminho = Pastas::arquivoDoPrograma(relativo);
    if (!QFileInfo::exists(caminho)) return false;
    return Lancador::abre(caminho);
}

bool Ajuda::abreConteudo() {
    if (arquivoAtual.isEmpty() || !QFileInfo::exists(arquivoAtual)) return false;
    return Lancador::abre(arquivoAtual);
}

void Ajuda::abreConteudoOuAvisa() {
    if (abreConteudo()) return;
    Mensagens::mostra(TextoErroAbertura(2) + QStringLiteral("\r\r") + localizacao(arquivoAtual),
                      QStringLiteral("Erro!"), Mensagens::Icone::Erro);
}

QString Ajuda::localizacao(const QString& caminho) {
    const QFileInfo info(caminho);
    return QStringLiteral("Arquivo: ") + info.fileName() + QStringLiteral("\rPasta: ") +
           QDir::toNativeSeparators(info.absolutePath());
}
