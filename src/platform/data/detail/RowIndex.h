#pragma once

#include "Dataset.h"

#include <QVariantList>

#include <vector>

// The rows of a dataset kept in index order, compared on the stored values of
// some field slots as SQLite compares them; and the row matching of locate and
// lookups.
namespace detail {

// Compares a row's slots with stored values (as many as given): -1, 0 or 1.
int compareRow(const DatasetRow& row, const std::vector<int>& fieldSlots, const QVariantList& values,
               bool nocase);
// Compares two rows on the slots.
int compareRows(const DatasetRow& a, const DatasetRow& b, const std::vector<int>& fieldSlots, bool nocase);
// The first row not below the values, in rows sorted on the slots.
int lowerBound(const std::vector<DatasetRow>& rows, const std::vector<int>& fieldSlots,
               const QVariantList& values, bool nocase);
// Sorts the rows on the slots, keeping the order of equal rows.
void sortRows(std::vector<DatasetRow>& rows, const std::vector<int>& fieldSlots, bool nocase);

// Whether a stored value matches a wanted one for locate: NULL only NULL; text
// case-insensitively and/or as a prefix when asked; anything else equal.
bool matches(const QVariant& have, const QVariant& want, bool caseInsensitive, bool partial);
// The first row whose slots match the values; -1 when none.
int findMatch(const std::vector<DatasetRow>& rows, const std::vector<int>& fieldSlots,
              const QVariantList& values, bool caseInsensitive, bool partial);

} // namespace detail
