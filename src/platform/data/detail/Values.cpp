/*
 * Gives values one order in memory and one form in SQL, so that rows compared here line up with
 * rows SQLite sorted. compareStored ranks two values by storage class first and looks at their
 * contents only when the classes agree. It expects stored forms: a QDateTime would be compared
 * through its own toString text, not the text bindable makes.
 */
#include "detail/Values.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace detail {

// SQLite's order: NULL, numbers, text, blobs.
int typeClass(const QVariant& v) {
    if (v.isNull()) return 0;
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Bool:
        return 1;
    case QMetaType::QByteArray:
        return 3;
    default:
        return 2;
    }
}

// Logicals count as integers, so true and 1 compare as equal.
bool isIntegral(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::LongLong ||
           t == QMetaType::ULongLong || t == QMetaType::Bool;
}

// Text order of SQLite: BINARY, or NOCASE, which folds ASCII letters only.
int compareText(const QString& a, const QString& b, bool nocase) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (nocase) {
            // Folding goes to lower case, which matters for the signs between the two alphabets:
            // '_' (95) sorts before 'A' folded to 97, though after a plain 'A' (65).
            if (x >= u'A' && x <= u'Z') x = char16_t(x + 32);
            if (y >= u'A' && y <= u'Z') y = char16_t(y + 32);
        }
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

int compareStored(const QVariant& a, const QVariant& b, bool nocase) {
    const int ca = typeClass(a), cb = typeClass(b);
    if (ca != cb) return ca < cb ? -1 : 1;
    switch (ca) {
    case 0:
        return 0;
    case 1:
        // Two integers are compared without going through double, which would make
        // 9007199254740992 and 9007199254740993 equal.
        if (isIntegral(a) && isIntegral(b)) {
            const qint64 x = a.toLongLong(), y = b.toLongLong();
            return x < y ? -1 : (x > y ? 1 : 0);
        } else {
            const double x = a.toDouble(), y = b.toDouble();
            return x < y ? -1 : (x > y ? 1 : 0);
        }
    case 2:
        return compareText(a.toString(), b.toString(), nocase);
    default: {
        const QByteArray x = a.toByteArray(), y = b.toByteArray();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    }
}

// Values bound to SQL take the stored forms of the program.
QVariant bindable(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        // Fixed widths from year down to second make text order the same as time order;
        // milliseconds are dropped.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::Bool:
        return qint64(v.toBool() ? 1 : 0);
    default:
        return v;
    }
}

} // namespace detail
