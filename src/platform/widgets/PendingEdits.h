#pragma once

#include <functional>

class Dataset;
class QObject;

// Controls bound to a dataset hold what the user typed until they are left. Before
// the program posts or moves a dataset on the user's behalf (navigator buttons,
// grid row changes), it asks every such control to write its pending text first.
class PendingEdits {
public:
    // Writes the control's pending text; false when the text was refused (the
    // refusal was already shown to the user).
    using Flush = std::function<bool()>;

    // Registers a control of `owner` on a dataset; dropped when owner is destroyed.
    static void add(const Dataset* dataset, QObject* owner, Flush flush);
    static void remove(QObject* owner);
    // Drops every control registered on a dataset that is going away.
    static void forget(const Dataset* dataset);
    // Writes the pending text of every control of the dataset, stopping at the first
    // refusal; false when one refused.
    static bool flush(const Dataset& dataset);
};
