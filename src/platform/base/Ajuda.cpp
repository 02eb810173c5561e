/*
 * Keeps the current help file and topic for the whole process and opens help documents through
 * Lancador, with failures shown by Mensagens. abreConteudoOuAvisa passes on whatever path
 * defineArquivo last stored.
 */
#include "Ajuda.h"

#include "Lancador.h"
#include "Mensagens.h"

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

bool Ajuda::abreOuAvisa(const QString& caminho) {
    int codigo = 0;
    // The disk is checked before the launch, so 31 is left for a file that exists but did not
    // open. With /a/b.pdf absent, the code is 2 when /a is a folder, else 3.
    if (!QFileInfo(caminho).isFile())
        codigo = QFileInfo(QFileInfo(caminho).absolutePath()).isDir() ? 2 : 3;
    else if (!Lancador::abre(caminho))
        codigo = 31;
    if (codigo == 0) return true;
    Mensagens::mostra(TextoErroAbertura(codigo) + QStringLiteral("\r\r") + localizacao(caminho),
                      QStringLiteral("Erro!"), Mensagens::Icone::Erro);
    return false;
}

bool Ajuda::abreConteudoOuAvisa() {
    return abreOuAvisa(arquivoAtual);
}

QString Ajuda::localizacao(const QString& caminho) {
    const QFileInfo info(caminho);
    return QStringLiteral("Arquivo: ") + info.fileName() + QStringLiteral("\rPasta: ") +
           QDir::toNativeSeparators(info.absolutePath());
}
