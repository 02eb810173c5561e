/*
 * Keeps one program-wide list that ties each dataset to the callbacks of the controls holding
 * unwritten text. Controls enter through add() and leave through remove() or forget(); entries
 * whose owner has died are swept out along the way. flush() then calls a dataset's callbacks in
 * the order they were added.
 */
#include "PendingEdits.h"

#include <QObject>
#include <QPointer>

#include <algorithm>
#include <vector>

namespace {
struct Entry {
    const Dataset* dataset;
    QPointer<QObject> owner;
    // Plain address of the owner, only compared and never dereferenced, so remove() can match it
    // even after the QPointer has gone null.
    QObject* key;
    PendingEdits::Flush flush;
};

std::vector<Entry>& entries() {
    static std::vector<Entry> list;
    return list;
}

void purge() {
    auto& list = entries();
    list.erase(std::remove_if(list.begin(), list.end(), [](const Entry& e) { return e.owner.isNull(); }),
               list.end());
}
} // namespace

void PendingEdits::add(const Dataset* dataset, QObject* owner, Flush flush) {
    purge();
    entries().push_back(Entry{dataset, owner, owner, std::move(flush)});
}

void PendingEdits::remove(QObject* owner) {
    auto& list = entries();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [owner](const Entry& e) { return e.key == owner || e.owner.isNull(); }),
               list.end());
}

void PendingEdits::forget(const Dataset* dataset) {
    auto& list = entries();
    list.erase(std::remove_if(list.begin(), list.end(),
                              [dataset](const Entry& e) { return e.dataset == dataset || e.owner.isNull(); }),
               list.end());
}

bool PendingEdits::flush(const Dataset& dataset) {
    purge();
    // A flush may show a message and let events run: work on a copy of the list.
    const std::vector<Entry> list = entries();
    // The owner is tested again here because an earlier callback may have destroyed a later
    // control in the copied list.
    for (const Entry& e : list) {
        if (e.dataset != &dataset || e.owner.isNull()) continue;
        if (!e.flush()) return false;
    }
    return true;
}
