#pragma once

#include <QString>

class QSettings;

// The values of the settings file "kova.ini", held for the run.
struct TConfiguracao {
    QString IpServidor = QStringLiteral("kova.sefaz.ov.gov.br");
    int PortaSocket = 1081;
    int PortaFtp = 21;
    int SocketRetry = 10;
    int TimeOutEnvio = 600;
    int TimeOutAtualiza = 180;
    bool UsarProxy = false;
    QString IPProxy = QStringLiteral("0.0.0.0");
    int PortaProxy = 0;
    bool FtpPassivo = false;
    bool Abertura = true;
    bool Atualiza = true;
    bool Envio = true;
    // Host of the update server (key ServidorAtualizacao of section Parametros): read,
    // never written, so only a hand-edited file changes it.
    QString ServidorAtualizacao = QStringLiteral("atualiza.kova.sefaz.ov.gov.br");
};

extern TConfiguracao Configuracao;

// Path of the settings file in the work root.
QString caminhoConfiguracao();

void LeParametrosServidor(QSettings& ini);
void LeParametrosProxy(QSettings& ini);
void LeNovidades(QSettings& ini);
void GravaParametrosServidor(QSettings& ini);
void GravaParametrosProxy(QSettings& ini);
void GravaNovidades(QSettings& ini);

// Reads the whole file into Configuracao (a missing file leaves the defaults).
void LeConfiguracao();
// Writes the values the program writes back; keys it never writes keep their value.
void GravaConfiguracao();
// Reads one Boolean straight from the file (not from memory).
bool LeBooleanoArquivo(const QString& secao, const QString& chave, bool padrao);
