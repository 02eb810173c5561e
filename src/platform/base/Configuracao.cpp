/*
 * Loads the INI settings into the global Configuracao and writes part of them back. LeConfiguracao
 * and GravaConfiguracao each open the file and hand one QSettings to three group functions, which
 * can also be called alone with a QSettings of the caller's. The readers take the defaults from
 * TConfiguracao, and the writers go through grava, which compares before it stores.
 */
#include "Configuracao.h"

#include "Pastas.h"

#include <QSettings>

TConfiguracao Configuracao;

namespace {
// The part before the slash is the section: P + "PortaFtp" is the key PortaFtp under [Parametros].
const QString P = QStringLiteral("Parametros/");
const QString N = QStringLiteral("Novidades/");

// A number is tried first and any nonzero one is true: "0" gives false, "2" gives true. After that
// only the words true and false count, in any case; other text, such as "sim", gives padrao like a
// missing key.
bool leBool(QSettings& ini, const QString& chave, bool padrao) {
    const QVariant v = ini.value(chave);
    if (!v.isValid()) return padrao;
    const QString t = v.toString().trimmed();
    bool ok = false;
    const int n = t.toInt(&ok);
    if (ok) return n != 0;
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    return padrao;
}

int leInt(QSettings& ini, const QString& chave, int padrao) {
    bool ok = false;
    const int n = ini.value(chave).toString().trimmed().toInt(&ok);
    return ok ? n : padrao;
}

QString leTexto(QSettings& ini, const QString& chave, const QString& padrao) {
    const QVariant v = ini.value(chave);
    // Only a missing key gives the default: a key present with an empty value gives empty text.
    return v.isValid() ? v.toString() : padrao;
}

// A key is written only when the file does not already hold that text: a run that
// changed nothing leaves the file as it is, with no rewrite and no disk sync at every
// close.
void grava(QSettings& ini, const QString& chave, const QVariant& valor) {
    const QVariant atual = ini.value(chave);
    // The INI format gives values back as text, so both sides are compared as text: the int 1081
    // matches a stored "1081". A missing key is written even when the value is the default.
    if (!atual.isValid() || atual.toString() != valor.toString()) ini.setValue(chave, valor);
}

// Booleans are written "1"/"0", the convention the file has always used.
void gravaBool(QSettings& ini, const QString& chave, bool valor) {
    grava(ini, chave, valor ? 1 : 0);
}
} // namespace

QString caminhoConfiguracao() {
    return Pastas::DirExe() + QStringLiteral("kova.ini");
}

void LeParametrosServidor(QSettings& ini) {
    // A fresh object supplies the defaults, so reading again after a key was removed restores the
    // built-in value, not the one held in memory.
    const TConfiguracao padrao;
    Configuracao.IpServidor = leTexto(ini, P + "IpServidor", padrao.IpServidor);
    Configuracao.PortaSocket = leInt(ini, P + "PortaSocket", padrao.PortaSocket);
    Configuracao.PortaFtp = leInt(ini, P + "PortaFtp", padrao.PortaFtp);
    Configuracao.SocketRetry = leInt(ini, P + "SocketRetry", padrao.SocketRetry);
    Configuracao.TimeOutEnvio = leInt(ini, P + "TimeOutEnvio", padrao.TimeOutEnvio);
    Configuracao.TimeOutAtualiza = leInt(ini, P + "TimeOutAtualiza", padrao.TimeOutAtualiza);
    Configuracao.ServidorAtualizacao = leTexto(ini, P + "ServidorAtualizacao", padrao.ServidorAtualizacao);
}

void LeParametrosProxy(QSettings& ini) {
    const TConfiguracao padrao;
    Configuracao.UsarProxy = leBool(ini, P + "UsarProxy", padrao.UsarProxy);
    Configuracao.IPProxy = leTexto(ini, P + "IPProxy", padrao.IPProxy);
    Configuracao.PortaProxy = leInt(ini, P + "PortaProxy", padrao.PortaProxy);
    Configuracao.FtpPassivo = leBool(ini, P + "FtpPassivo", padrao.FtpPassivo);
}

void LeNovidades(QSettings& ini) {
    const TConfiguracao padrao;
    Configuracao.Abertura = leBool(ini, N + "Abertura", padrao.Abertura);
    Configuracao.Atualiza = leBool(ini, N + "Atualiza", padrao.Atualiza);
    Configuracao.Envio = leBool(ini, N + "Envio", padrao.Envio);
}

void GravaParametrosServidor(QSettings& ini) {
    grava(ini, P + "IpServidor", Configuracao.IpServidor);
    grava(ini, P + "PortaSocket", Configuracao.PortaSocket);
    grava(ini, P + "PortaFtp", Configuracao.PortaFtp);
    // FtpPassivo is read with the proxy values but written by both groups, so saving either one
    // alone stores it. In GravaConfiguracao the second write finds equal text and does nothing.
    gravaBool(ini, P + "FtpPassivo", Configuracao.FtpPassivo);
}

void GravaParametrosProxy(QSettings& ini) {
    gravaBool(ini, P + "UsarProxy", Configuracao.UsarProxy);
    grava(ini, P + "IPProxy", Configuracao.IPProxy);
    grava(ini, P + "PortaProxy", Configuracao.PortaProxy);
    gravaBool(ini, P + "FtpPassivo", Configuracao.FtpPassivo);
}

void GravaNovidades(QSettings& ini) {
    gravaBool(ini, N + "Abertura", Configuracao.Abertura);
    gravaBool(ini, N + "Atualiza", Configuracao.Atualiza);
    gravaBool(ini, N + "Envio", Configuracao.Envio);
}

void LeConfiguracao() {
    QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
    LeParametrosServidor(ini);
    LeParametrosProxy(ini);
    LeNovidades(ini);
}

void GravaConfiguracao() {
    QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
    GravaParametrosServidor(ini);
    GravaParametrosProxy(ini);
    GravaNovidades(ini);
    // setValue only changes the copy in memory; this puts the changes on disk before the function
    // returns.
    ini.sync();
}

bool LeBooleanoArquivo(const QString& secao, const QString& chave, bool padrao) {
    QSettings ini(caminhoConfiguracao(), QSettings::IniFormat);
    return leBool(ini, secao + QLatin1Char('/') + chave, padrao);
}
