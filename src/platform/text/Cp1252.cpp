#include "Cp1252.h"

namespace {

// Characters of the bytes 0x80 to 0x9F. The five bytes the code page leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep the control character of the same
// number, so any byte string decodes and encodes back unchanged.
constexpr char16_t Bloco80[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool indefinido(int byte) {
    return byte == 0x81 || byte == 0x8D || byte == 0x8F || byte == 0x90 || byte == 0x9D;
}

} // namespace

int Cp1252::byteOf(QChar c) {
    const char16_t u = c.unicode();
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return u;
    if (u >= 0x80 && u <= 0x9F) return indefinido(u) ? int(u) : -1;
    for (int i = 0; i < 32; ++i)
        if (Bloco80[i] == u && !indefinido(0x80 + i)) return 0x80 + i;
    return -1;
}

bool Cp1252::canEncode(QChar c) {
    return byteOf(c) >= 0;
}

bool Cp1252::canEncode(QStringView texto) {
    for (QChar c : texto)
        if (!canEncode(c)) return false;
    return true;
}

QByteArray Cp1252::encode(QStringView texto) {
    QByteArray r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c.isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate()) ++i;
        const int b = byteOf(c);
        r.append(b >= 0 ? char(b) : '?');
    }
    return r;
}

QString Cp1252::decode(const QByteArray& bytes) {
    QString r;
    r.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        r += (b >= 0x80 && b <= 0x9F) ? QChar(Bloco80[b - 0x80]) : QChar(char16_t(b));
    }
    return r;
}
