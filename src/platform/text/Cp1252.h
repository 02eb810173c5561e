#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>

// The Windows-1252 code page: Latin-1 with the printable characters of the block
// 0x80-0x9F (euro sign, typographic quotes, dashes, ...). The control code hashes
// text in this code page and the files the program writes use it; text inputs
// accept only characters it can hold.
class Cp1252 {
public:
    // A character that has no byte in the code page becomes "?"; a character outside
    // the basic plane (a surrogate pair) becomes one "?".
    static QByteArray encode(QStringView texto);
    static QString decode(const QByteArray& bytes);
    static bool canEncode(QChar c);
    static bool canEncode(QStringView texto);
    // The byte of a character, or -1 when the code page has none.
    static int byteOf(QChar c);
};
