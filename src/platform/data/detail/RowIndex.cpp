/*
 * Orders and searches dataset rows by chosen value slots. sortRows() and lowerBound() rest on the
 * same stored-value comparison, so a binary search fits rows sorted with the same slots and case
 * rule. findMatch() needs no order: it scans from the start and tests each slot through matches().
 */
#include "detail/RowIndex.h"

#include "detail/Values.h"

#include <algorithm>

namespace detail {

// The loop runs over values, so fewer values than slots compare only the leading columns; more
// values than slots would read past the end.
int compareRow(const DatasetRow& row, const std::vector<int>& fieldSlots, const QVariantList& values,
               bool nocase) {
    for (qsizetype i = 0; i < values.size(); ++i) {
        const int c = compareStored(row.values[size_t(fieldSlots[size_t(i)])], values[i], nocase);
        if (c) return c;
    }
    return 0;
}

int compareRows(const DatasetRow& a, const DatasetRow& b, const std::vector<int>& fieldSlots, bool nocase) {
    for (int s : fieldSlots) {
        const int c = compareStored(a.values[size_t(s)], b.values[size_t(s)], nocase);
        if (c) return c;
    }
    return 0;
}

// Gives the first row not below the values, or rows.size() when all are below. With keys 10, 20,
// 20, 30 and 20 sought, hi falls to 2, then 1, lo rises to 1, and 1 is returned.
int lowerBound(const std::vector<DatasetRow>& rows, const std::vector<int>& fieldSlots,
               const QVariantList& values, bool nocase) {
    int lo = 0, hi = int(rows.size());
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (compareRow(rows[size_t(mid)], fieldSlots, values, nocase) < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The stable sort keeps rows with equal keys in their previous order.
void sortRows(std::vector<DatasetRow>& rows, const std::vector<int>& fieldSlots, bool nocase) {
    std::stable_sort(rows.begin(), rows.end(), [&](const DatasetRow& a, const DatasetRow& b) {
        return compareRows(a, b, fieldSlots, nocase) < 0;
    });
}

bool matches(const QVariant& have, const QVariant& want, bool caseInsensitive, bool partial) {
    // Stored text against text, the usual search, is compared where it lies.
    if (have.typeId() == QMetaType::QString && want.typeId() == QMetaType::QString && !have.isNull() &&
        !want.isNull()) {
        const QString& h = *static_cast<const QString*>(have.constData());
        const QString& w = *static_cast<const QString*>(want.constData());
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return partial ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
    }
    // An empty wanted value matches only an empty stored one, even in a partial search.
    if (want.isNull()) return have.isNull();
    if (have.isNull()) return false;
    if (typeClass(have) == 2 && typeClass(want) == 2) {
        const QString h = have.toString(), w = want.toString();
        const Qt::CaseSensitivity cs = caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive;
        return partial ? h.startsWith(w, cs) : h.compare(w, cs) == 0;
    }
    // Outside text, partial has no effect: the values must compare equal.
    return compareStored(have, want, false) == 0;
}

int findMatch(const std::vector<DatasetRow>& rows, const std::vector<int>& fieldSlots,
              const QVariantList& values, bool caseInsensitive, bool partial) {
    // Differing counts find nothing, while two empty lists match the first row, if there is one.
    if (fieldSlots.size() != size_t(values.size())) return -1;
    for (size_t i = 0; i < rows.size(); ++i) {
        bool ok = true;
        for (size_t k = 0; k < fieldSlots.size() && ok; ++k)
            ok = matches(rows[i].values[size_t(fieldSlots[k])], values[qsizetype(k)], caseInsensitive,
                         partial);
        if (ok) return int(i);
    }
    return -1;
}

} // namespace detail
