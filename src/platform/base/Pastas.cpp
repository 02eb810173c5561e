/*
 * Works out the working folders from a root and a few environment variables and keeps them in one
 * static record that the getters read. InicializaPastas() has to run first: until then the root is
 * empty and the folders built on it come out as relative paths. It also reads the transmission
 * program and the generator from the environment again, so values given through the two setters
 * last only until the next call.
 */
#include "Pastas.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
struct Estado {
    QString raiz;
    QString tabelas;
    QString transmissor;
    QString gerador;
} estado;
} // namespace

// An empty path stays empty, since adding "/" would turn it into the file system's root.
QString comBarra(const QString& pasta) {
    if (pasta.isEmpty() || pasta.endsWith(QLatin1Char('/'))) return pasta;
    return pasta + QLatin1Char('/');
}

void Pastas::InicializaPastas() {
    QString raiz = qEnvironmentVariable("KOVA_HOME");
    if (raiz.isEmpty()) raiz = QDir::homePath() + QStringLiteral("/.local/share/KOVA");
    InicializaPastas(raiz, qEnvironmentVariable("KOVA_TABELAS"));
}

void Pastas::InicializaPastas(const QString& raiz, const QString& tabelas) {
    // cleanPath() drops a trailing "/", so comBarra() comes last: "/srv/a/../kova/" becomes
    // "/srv/kova" and then "/srv/kova/". The root is set before the tables folder, whose default
    // is built on it.
    estado.raiz = comBarra(QDir::cleanPath(QDir(raiz).absolutePath()));
    estado.tabelas = tabelas.isEmpty() ? estado.raiz + QStringLiteral("TABELAS/")
                                       : comBarra(QDir::cleanPath(QDir(tabelas).absolutePath()));
    estado.transmissor = qEnvironmentVariable("KOVA_TRANSMISSOR");
    if (estado.transmissor.isEmpty()) estado.transmissor = QStringLiteral("/opt/VELDONET/VOR");
    estado.gerador = qEnvironmentVariable("KOVA_GERARMIDIA");
    criaPastas();
}

void Pastas::criaPastas() {
    // A folder that cannot be created is left missing; the operation that needs it
    // reports the failure where it is used.
    for (const QString& pasta : {DirAjuda(), DirSegTmp(), DirSeguranca(), DirTabelas(), DirVOR(),
                                 DirRestauracao(), DirAplicacao(), DirTemp(), DirEntrega()}) {
        // mkpath() creates missing parents too, so the root comes into being with its first
        // subfolder.
        if (!QDir(pasta).exists()) QDir().mkpath(pasta);
    }
}

QString Pastas::DirExe() {
    return estado.raiz;
}
QString Pastas::DirAjuda() {
    return estado.raiz + QStringLiteral("Help/");
}
QString Pastas::DirSegTmp() {
    return estado.raiz + QStringLiteral("segtmp/");
}
QString Pastas::DirSeguranca() {
    return estado.raiz + QStringLiteral("SEGURANC/");
}
QString Pastas::DirTabelas() {
    return estado.tabelas;
}
QString Pastas::DirVOR() {
    return estado.raiz + QStringLiteral("VOR/");
}
QString Pastas::DirRestauracao() {
    return estado.raiz + QStringLiteral("Restauracao/");
}
QString Pastas::DirAplicacao() {
    return estado.raiz;
}
QString Pastas::DirTemp() {
    return estado.raiz + QStringLiteral("temp/");
}

QString Pastas::DirEntrega() {
    return estado.raiz + QStringLiteral("entrega/");
}

QString Pastas::DirPrograma() {
    // applicationDirPath() needs the application object; before that exists, the work root stands
    // in.
    if (QCoreApplication::instance()) return comBarra(QCoreApplication::applicationDirPath());
    return estado.raiz;
}

QString Pastas::arquivoDoPrograma(const QString& relativo) {
    // With the program in "/usr/bin/", "Help/a" is tried as "/usr/bin/Help/a", then
    // "/usr/share/kova/Help/a", then under the root.
    const QStringList candidatos = {DirPrograma() + relativo,
                                    DirPrograma() + QStringLiteral("../share/kova/") + relativo,
                                    estado.raiz + relativo};
    for (const QString& c : candidatos)
        if (QFileInfo::exists(c)) return QDir::cleanPath(c);
    // Not shipped: the work root is where the user is told it is missing.
    return QDir::cleanPath(candidatos.back());
}

QString Pastas::Transmissor() {
    return estado.transmissor;
}
void Pastas::defineTransmissor(const QString& caminho) {
    estado.transmissor = caminho;
}

QString Pastas::GeradorMidia() {
    // Resolved at each call, because DirPrograma() changes once the application object exists.
    if (!estado.gerador.isEmpty()) return estado.gerador;
    return DirPrograma() + QStringLiteral("GerarMidiaVOR");
}

void Pastas::defineGeradorMidia(const QString& caminho) {
    estado.gerador = caminho;
}
