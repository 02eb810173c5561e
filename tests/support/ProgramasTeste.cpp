/*
 * Runs a program to its end and returns its standard output read as UTF-8; a failed start, 60
 * seconds without ending or a non-zero exit code give a null string.
 */
#include "ProgramasTeste.h"

#include <QDebug>
#include <QProcess>

QString saidaDoPrograma(const QString& programa, const QStringList& argumentos) {
    QProcess p;
    p.start(programa, argumentos);
    if (!p.waitForFinished(60000) || p.exitCode() != 0) {
        qWarning() << programa << argumentos << p.readAllStandardError();
        return QString();
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}
