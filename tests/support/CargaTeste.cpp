#include "CargaTeste.h"

#include "AmbienteTeste.h"
#include "Cp1252.h"

#include <QFile>
#include <QSaveFile>

#include <cmath>

namespace {
QString digitos(qint64 v, int largura) {
    QString s = QString::number(v < 0 ? -v : v).rightJustified(largura - (v < 0 ? 1 : 0), QLatin1Char('0'));
    return v < 0 ? QLatin1Char('-') + s : s;
}
} // namespace

RegistroCarga::RegistroCarga(QChar letra) : m_linha(letra) {}

RegistroCarga& RegistroCarga::poe(int coluna, const QString& texto) {
    const int fim = coluna - 1 + int(texto.size());
    if (m_linha.size() < fim) m_linha = m_linha.leftJustified(fim, QLatin1Char(' '));
    m_linha.replace(coluna - 1, texto.size(), texto);
    return *this;
}

RegistroCarga& RegistroCarga::texto(int coluna, int largura, const QString& t) {
    return poe(coluna, t.leftJustified(largura, QLatin1Char(' '), true));
}

RegistroCarga& RegistroCarga::valor(int coluna, int largura, double v) {
    return poe(coluna, CampoValorCarga(v, largura));
}

RegistroCarga& RegistroCarga::data(int coluna, const QDate& d) {
    return poe(coluna, CampoDataCarga(d));
}

QString CampoValorCarga(double valor, int largura) {
    return digitos(std::llround(valor * 100), largura);
}

QString CampoDataCarga(const QDate& data) {
    return data.isValid() ? data.toString(QStringLiteral("ddMMyyyy")) : QStringLiteral("00000000");
}

QString CampoDataCafeCarga(const QDate& data) {
    return data.toString(QStringLiteral("yyyyMMdd"));
}

QString CampoVolumeCarga(double volume, int inteiros, int decimais) {
    const qint64 escala = qint64(std::pow(10, decimais));
    const qint64 v = std::llround(volume * double(escala));
    return digitos(v / escala, inteiros) +
           QString::number(qAbs(v % escala)).rightJustified(decimais, QLatin1Char('0'));
}

QString DigitosInscricao(const QString& inscricao) {
    QString r;
    for (QChar c : inscricao)
        if (c.isDigit()) r += c;
    return r;
}

ArquivoCarga& ArquivoCarga::cabecalho(const QString& texto) {
    return linha(texto);
}

ArquivoCarga& ArquivoCarga::linha(const QString& texto) {
    m_linhas << texto;
    return *this;
}

ArquivoCarga& ArquivoCarga::ds(const QString& inscricao, const QString& referencia) {
    RegistroCarga r(QLatin1Char('6'));
    r.poe(2, DigitosInscricao(inscricao))
        .poe(11, referencia.left(2))
        .poe(13, referencia.mid(3, 4))
        .poe(17, QStringLiteral("1"));
    r.valor(18, 11, 1500.00);
    return linha(r);
}

ArquivoCarga& ArquivoCarga::dsComplementos() {
    for (const char* letra : {"7", "8", "9"})
        linha(RegistroCarga(QLatin1Char(letra[0])).valor(2, 11, 10.00));
    return *this;
}

ArquivoCarga& ArquivoCarga::produtor(const NotaProdutorCarga& n) {
    RegistroCarga r(QLatin1Char('O'));
    r.poe(2, DigitosInscricao(n.inscricao)).poe(11, n.referencia.left(2)).poe(13, n.referencia.mid(3, 4));
    r.texto(17, 7, n.nota);
    QString emissao = n.emissao;
    emissao.remove(QLatin1Char('/'));
    r.texto(24, 8, emissao);
    r.texto(32, 9, n.destino).texto(41, 5, n.local).texto(46, 2, n.natureza).texto(48, 2, n.tipo);
    r.valor(50, 10, n.valor).valor(60, 10, n.icms);
    return linha(r);
}

ArquivoCarga& ArquivoCarga::trailer(int registros, int normal, int estimativa, int produtor) {
    RegistroCarga r(QLatin1Char('D'));
    r.poe(2, digitos(registros, 5))
        .poe(7, digitos(normal, 5))
        .poe(12, digitos(estimativa, 5))
        .poe(17, digitos(produtor, 5));
    return linha(r);
}

QByteArray ArquivoCarga::conteudo(bool crlf) const {
    QByteArray r;
    const QByteArray fim = crlf ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\n");
    for (const QString& l : m_linhas)
        r += Cp1252::encode(l) + fim;
    return r;
}

bool ArquivoCarga::grava(const QString& caminho, bool crlf) const {
    QSaveFile f(caminho);
    if (!f.open(QIODevice::WriteOnly)) return false;
    f.write(conteudo(crlf));
    return f.commit();
}

void contribuinteCarga(QSqlDatabase db, const QString& inscricao, int tpdoc) {
    insereLinhaTeste(db, QStringLiteral("SITCONTR"),
                     {{QStringLiteral("NRINSCEST"), inscricao},
                      {QStringLiteral("DSRAZAOSOC"), QStringLiteral("EMPRESA DE CARGA LTDA")},
                      {QStringLiteral("TPDOC"), tpdoc}});
}

void localCarga(QSqlDatabase db, const QString& sigla, const QString& descricao) {
    insereLinhaTeste(db, QStringLiteral("LOCAIS"),
                     {{QStringLiteral("SGLOCAL"), sigla},
                      {QStringLiteral("STLOCAL"), QStringLiteral("E")},
                      {QStringLiteral("DSLOCAL"), descricao}});
}

void vrteCarga(QSqlDatabase db, const QString& aaaamm, double valor) {
    insereLinhaTeste(db, QStringLiteral("UFIR"),
                     {{QStringLiteral("AAMMREF"), aaaamm}, {QStringLiteral("VLUFIR"), valor}});
}
