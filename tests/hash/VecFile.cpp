/*
 * Reads the *.vec files of one folder, in name order, into a single flat list of hash vectors. A
 * section line sets the class for the lines below it, In starts a vector, Repeat adjusts it, and
 * Out completes and appends it. The section and the vector being built belong to one file and
 * don't carry into the next. A folder without vector files, a file that can't be opened or a
 * malformed line ends the whole read with an exception.
 */
#include "VecFile.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <stdexcept>

QVector<HashVector> ReadVecFiles(const QString& Folder) {
    QVector<HashVector> vectors;
    const QDir dir(Folder);
    const auto files = dir.entryList({"*.vec"}, QDir::Files, QDir::Name);
    if (files.isEmpty()) throw std::runtime_error("no vector files in " + Folder.toStdString());
    for (const QString& name : files) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            throw std::runtime_error("cannot read " + name.toStdString());
        QTextStream in(&file);
        QString section;
        HashVector current;
        int lineNo = 0;
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            ++lineNo;
            if (line.isEmpty() || line.startsWith('#')) continue;
            const QString where = name + ":" + QString::number(lineNo);
            if (line.startsWith('[') && line.endsWith(']')) {
                section = line.mid(1, line.size() - 2);
                continue;
            }
            const int eq = line.indexOf('=');
            if (eq < 0 || section.isEmpty()) throw std::runtime_error("bad line " + where.toStdString());
            const QString key = line.left(eq).trimmed();
            const QByteArray value = line.mid(eq + 1).trimmed().toLatin1();
            // In resets the vector, so a Repeat = 1000 given to the one before falls back to 1;
            // Repeat must therefore follow its In.
            if (key == "In") {
                current = HashVector{};
                current.className = section;
                current.input = QByteArray::fromHex(value);
            } else if (key == "Repeat") {
                current.repeat = value.toLong();
            } else if (key == "Out") {
                current.expected = QByteArray::fromHex(value);
                current.where = where;
                vectors.push_back(current);
            } else {
                throw std::runtime_error("unknown key " + where.toStdString());
            }
        }
    }
    return vectors;
}
