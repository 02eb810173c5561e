#pragma once

#include <QByteArray>
#include <QString>
#include <QVector>

// One vector of a tests/data/hash/*.vec file:
//   [CLASS]          hash class (class name or registered description);
//   [CLASS:n]        the same with a pass count of n (HAVAL, Tiger)
//   In = hex         message
//   Repeat = n       optional: the message is repeated n times
//   Out = hex        expected digest
// Blank lines and lines starting with "#" are ignored.
struct HashVector {
    QString className;
    QByteArray input;
    long repeat = 1;
    QByteArray expected;
    QString where; // file:line of the Out line
};

QVector<HashVector> ReadVecFiles(const QString& Folder);
