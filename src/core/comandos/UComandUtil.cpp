/*
 * Independent helpers for dates, waiting, emptying a folder, texts, version numbers and unpacking.
 * The version functions first ask ehProgramaEmExecucao whether the path is the running executable
 * and then take the numbers from KOVA_VERSAO through versaoDoPrograma; the file itself is never
 * opened for them. What goes wrong shows in a return value or in outputs left as they were.
 */
#include "UComandUtil.h"

#include "zarUnZIP.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <thread>

// The program's version. The build should hand in the project version as a compile
// definition; this is the version of the current release.
#ifndef KOVA_VERSAO
#define KOVA_VERSAO "2023.1.0"
#endif

namespace {

bool ehProgramaEmExecucao(const QString& arquivo) {
    // applicationFilePath needs an application object, so without one no file counts as the
    // program.
    if (!QCoreApplication::instance() || arquivo.isEmpty()) return false;
    const QFileInfo dado(arquivo);
    const QFileInfo programa(QCoreApplication::applicationFilePath());
    // A missing file has an empty canonical path; this keeps an empty path out of the comparison,
    // which otherwise sees through links and relative paths.
    if (!dado.exists()) return false;
    return dado.canonicalFilePath() == programa.canonicalFilePath();
}

// The outputs are written only after all three parts pass, so a failure leaves them untouched.
// Values above 65535 are refused because the cast would wrap them; parts after the third are
// ignored.
bool versaoDoPrograma(quint16& maior, quint16& menor, quint16& release) {
    const QStringList partes = QString::fromLatin1(KOVA_VERSAO).split(QLatin1Char('.'));
    if (partes.size() < 3) return false;
    bool ok1 = false, ok2 = false, ok3 = false;
    const uint a = partes[0].toUInt(&ok1), b = partes[1].toUInt(&ok2), c = partes[2].toUInt(&ok3);
    if (!ok1 || !ok2 || !ok3 || a > 0xFFFF || b > 0xFFFF || c > 0xFFFF) return false;
    maior = quint16(a);
    menor = quint16(b);
    release = quint16(c);
    return true;
}

} // namespace

quint16 ExtraiParteData(QChar Parte, const QDate& Data) {
    switch (Parte.toUpper().unicode()) {
    case 'A':
        // A null date has year, month and day 0, the same result as an unknown letter.
        return quint16(Data.year());
    case 'M':
        return quint16(Data.month());
    case 'D':
        return quint16(Data.day());
    default:
        return 0;
    }
}

void AguardaSegundos(quint16 Segundos) {
    const QDeadlineTimer prazo(qint64(Segundos) * 1000, Qt::PreciseTimer);
    // Without an application there is no event loop to run, so the thread simply sleeps.
    if (!QCoreApplication::instance()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(prazo.remainingTime()));
        return;
    }
    // Pending events are handled once even when Segundos is 0. Handlers run during the whole wait,
    // so the caller's state may have changed on return.
    QCoreApplication::processEvents();
    while (!prazo.hasExpired()) {
        QEventLoop laco;
        // The wait is at least 1 ms, and the outer loop starts another round if this one ends
        // before the deadline.
        QTimer::singleShot(std::max<qint64>(prazo.remainingTime(), 1), Qt::PreciseTimer, &laco,
                           &QEventLoop::quit);
        laco.exec();
    }
}

void LimpaPasta(const QString& Pasta) {
    if (Pasta.trimmed().isEmpty()) return;
    const QDir dir(Pasta);
    if (!dir.exists()) return;
    // Links are left out of this pass because changing permissions through a link would change its
    // target.
    const QFileInfoList arquivos = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System |
                                                     QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& info : arquivos) {
        QFile arquivo(info.filePath());
        // Write permission is added first because Windows does not delete a read-only file.
        arquivo.setPermissions(arquivo.permissions() | QFile::WriteOwner | QFile::ReadOwner);
        arquivo.remove();
    }
    // A link to a file is removed itself, never its target; a link to a folder
    // stays, as sub-folders do.
    const QFileInfoList todos =
        dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& info : todos)
        if (info.isSymLink() && !info.isDir()) QFile::remove(info.filePath());
}

QString CopiaEsquerda(const QString& Texto, int N) {
    // QString::left returns the whole text for a negative count, so this case is caught
    // beforehand.
    if (N <= 0) return QString();
    return Texto.left(N);
}

bool EhZeroOuVazio(const QString& Texto) {
    if (Texto.isEmpty()) return true; // blanks are not a number, so not zero either
    const auto valor = Formatos::leValor(Texto);
    return valor && *valor == 0;
}

QString RemoveEspacos(const QString& Texto) {
    QString r = Texto;
    r.remove(QLatin1Char(' '));
    return r;
}

void ObtemVersaoArquivo(const QString& Arquivo, quint16& Maior, quint16& Menor, quint16& Release) {
    if (!ehProgramaEmExecucao(Arquivo)) return;
    quint16 a = 0, b = 0, c = 0;
    if (!versaoDoPrograma(a, b, c)) return;
    Maior = a;
    Menor = b;
    Release = c;
}

// Padding keeps the parts apart: 3.12.5 becomes "03", "12", "05". The results sort like versions
// only while Menor and Release stay below 100.
int NumeroVersao(quint16 Maior, quint16 Menor, quint16 Release) {
    auto doisDigitos = [](quint16 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    return (doisDigitos(Maior) + doisDigitos(Menor) + doisDigitos(Release)).toInt();
}

int ObtemVersaoPrograma(const QString& Arquivo) {
    if (!ehProgramaEmExecucao(Arquivo)) return 0;
    quint16 a = 0, b = 0, c = 0;
    if (!versaoDoPrograma(a, b, c)) return 0;
    return NumeroVersao(a, b, c);
}

bool DescompactaArquivo(const QString& Arquivo, const QString& Pasta) {
    try {
        TUnZIP unzip;
        unzip.SetArchiveFile(Arquivo);
        unzip.SetExtractDir(Pasta);
        // The list is emptied first so that "*.*" is its only pattern.
        unzip.FileSpec().clear();
        unzip.FileSpec().append(QStringLiteral("*.*"));
        unzip.Extract();
        // Nothing is written over an existing file: extraction stops at the first
        // target that exists (in the update's emptied folder, a name the archive
        // holds twice), and what follows it is missing.
        return unzip.OverwriteMode != omSkip;
    } catch (...) {
        return false;
    }
}
