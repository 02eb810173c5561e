/*
 * Turns a folder of staged tables into one numbered .VOR file by calling an external library
 * loaded at run time. The caller first builds the table list from the staging folder, then passes
 * it with the month; the output name is chosen here and handed back through a reference. The
 * receipt must already be written, since its path goes to the library too. Failures in the
 * generation are told to the user here, so a false result needs no second message.
 */
#include "UGerarMidia.h"

#include "Erros.h"
#include "Mensagens.h"
#include "Pastas.h"
#include "UComandUtil.h"
#include "UGerarRecibo.h"
#include "UReferencia.h"
#include "zarGbls.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>

#include <array>
#include <cstring>

namespace {

const QString kTituloErro = QStringLiteral("Erro");
const QString kCarregar =
    QStringLiteral("Problemas ao tentar carregar GeraMidiaVor.dll - Não foi possível gerar o arquivo!");
const QString kProblema = QStringLiteral("Problema ao tentar gerar o Arquivo: ");

// Accepts ASCII digits only and refuses an empty string, so toInt never sees a sign, a blank or a
// mask character.
bool soDigitos(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

// The message the library left: UTF-8 up to the first NUL within the buffer.
QString mensagemDoBuffer(const std::array<char, TamanhoMensagemGerador>& buffer) {
    // The search is bounded by the buffer: with no NUL in it, the whole buffer is the text and
    // nothing past it is read.
    const void* fim = std::memchr(buffer.data(), 0, buffer.size());
    const qsizetype n = fim ? static_cast<const char*>(fim) - buffer.data() : qsizetype(buffer.size());
    return QString::fromUtf8(buffer.data(), n);
}

// The generator writes the delivery file, and its own work copies, under temporary
// names beside it and renames the file when whole: a generation killed part-way left
// them in the user's delivery folder. Only those names go, never a finished file.
void LimpaSobrasEntrega(const QString& pasta) {
    RemoveTempSiblings(pasta);
}

} // namespace

const QStringList& TabelasMidia() {
    static const QStringList nomes{
        QStringLiteral("CERTIFIC"),        QStringLiteral("DECCAFE"),    QStringLiteral("DETCOMUNIC"),
        QStringLiteral("DETENERGIA"),      QStringLiteral("DETMUDANCA"), QStringLiteral("DETTRANSP"),
        QStringLiteral("DETVLADICIONADO"), QStringLiteral("DIASIMPL"),   QStringLiteral("DMCAS"),
        QStringLiteral("DMCASRCB"),        QStringLiteral("DMCASTRN"),   QStringLiteral("DMCASUTL"),
        QStringLiteral("ESTABMRESC"),      QStringLiteral("ESTMRESC"),   QStringLiteral("ESTOQUE"),
        QStringLiteral("GIICMS"),          QStringLiteral("LIMMRESC"),   QStringLiteral("MOVCAFE"),
        QStringLiteral("MRESC"),           QStringLiteral("MVMRESC"),    QStringLiteral("PRODUTORRURAL"),
        QStringLiteral("SITCONTR"),        QStringLiteral("SITDIA"),     QStringLiteral("SITDIA2"),
        QStringLiteral("TPCOMBLIM"),       QStringLiteral("UFIR")};
    return nomes;
}

// Each entry is path, type and 0, closed by a semicolon, the last one included: CERTIFIC gives
// "CERTIFIC.DB,DB,0;" after the folder. SITDIA has a second entry for its .MB file.
QString ListaTabelasMidia(const QString& Pasta) {
    const QString pasta = comBarra(Pasta);
    QString lista;
    for (const QString& nome : TabelasMidia())
        lista += pasta + nome + QStringLiteral(".DB,DB,0;");
    lista += pasta + QStringLiteral("SITDIA.MB,MB,0;");
    return lista;
}

// Returns an empty string when the month or year is not numeric or the date does not exist, as
// with 13/2018. For 03/2018 the base ends in KOVA201803; if 001 is taken, the result is
// KOVA201803002.VOR.
QString NomeArquivoEntrega(const QString& Referencia) {
    const QString mes = MesReferencia(Referencia);
    const QString ano = AnoReferencia(Referencia);
    if (!soDigitos(mes) || !soDigitos(ano)) return QString();
    const QDate data(ano.toInt(), mes.toInt(), 1);
    if (!data.isValid()) return QString();
    const QString base = Pastas::DirVOR() + QStringLiteral("KOVA") + data.toString(QStringLiteral("yyyyMM"));
    // Three digits are a minimum width, so 999 is followed by 1000. The name is only found free,
    // not reserved.
    for (int n = 1;; ++n) {
        const QString candidato =
            base + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + QStringLiteral(".VOR");
        // A folder of that name would stop the file being written: it counts as taken.
        if (!QFileInfo::exists(candidato)) return candidato;
    }
}

// An empty list succeeds with no file and an empty Arquivo. Otherwise Arquivo holds the chosen
// name even when the result is false, so callers must test the result first.
bool GerarMidia(const QString& ListaTabelasMidia, const QString& Referencia, QString& Arquivo) {
    Arquivo.clear();
    if (ListaTabelasMidia.isEmpty()) return true;
    Arquivo = NomeArquivoEntrega(Referencia);
    try {
        // Thrown to reach the handler below, which shows it with the common prefix.
        if (Arquivo.isEmpty())
            throw ErroRegra(QStringLiteral("a referência \"%1\" não é um mês válido.").arg(Referencia));
        QDir().mkpath(QFileInfo(Arquivo).absolutePath());
        LimpaSobrasEntrega(QFileInfo(Arquivo).absolutePath());

        quint16 maior = 0, menor = 0, release = 0;
        ObtemVersaoArquivo(QCoreApplication::applicationFilePath(), maior, menor, release);

        QLibrary biblioteca(Pastas::GeradorMidia());
        if (!biblioteca.load()) {
            Mensagens::mostra(kCarregar, kTituloErro);
            return false;
        }
        // The compiler cannot check this cast: the function type must match the library's export
        // exactly.
        const auto entrada = reinterpret_cast<TGerarMidiaVorEx>(biblioteca.resolve("GerarMidiaVorEx"));
        if (!entrada) {
            Mensagens::mostra(kCarregar, kTituloErro);
            biblioteca.unload();
            return false;
        }

        // Named locals keep the bytes alive while the library uses their pointers.
        const QByteArray tabelas = QFile::encodeName(ListaTabelasMidia);
        const QByteArray arquivo = QFile::encodeName(Arquivo);
        const QByteArray recibo = QFile::encodeName(ArquivoRecibo());
        const QByteArray v1 = QByteArray::number(maior), v2 = QByteArray::number(menor),
                         v3 = QByteArray::number(release);
        // Zero-filled, so a library that writes no message leaves an empty text.
        std::array<char, TamanhoMensagemGerador> mensagem{};
        const int resultado = entrada(tabelas.constData(), arquivo.constData(), recibo.constData(),
                                      "CL_ESPECIAL", "KOVA", "KOVA", "JLEH#wl#LYSTB", "1", v1.constData(),
                                      v2.constData(), v3.constData(), "OV", "", "", mensagem.data());
        biblioteca.unload();
        // Only 1 counts as a reported failure; other results are judged by the file check below.
        if (resultado == 1) {
            Mensagens::mostra(mensagemDoBuffer(mensagem), kTituloErro);
            return false;
        }
        // Success is a file to transmit, whatever the library answered.
        if (!QFileInfo(Arquivo).isFile()) {
            Mensagens::mostra(kProblema + QStringLiteral("o arquivo ") + QFileInfo(Arquivo).fileName() +
                                  QStringLiteral(" não foi gravado."),
                              kTituloErro);
            return false;
        }
        return true;
    } catch (const Abortar&) {
        // A cancellation goes on to the caller without an error message.
        throw;
    } catch (const std::exception& e) {
        Mensagens::mostra(kProblema + textoExcecao(e), kTituloErro);
        return false;
    }
}
