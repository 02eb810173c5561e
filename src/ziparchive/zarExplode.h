#pragma once
// Exploding (method 6): Shannon-Fano trees read from their compressed lists
// of bit lengths, then literals and length/distance pairs into a 4 KB or
// 8 KB history.

#include "zarInflate.h"

#include <cstdint>

// Message code of a tree whose codes collide or do not fit ("Ambiguous
// Shannon-Fano decode tree encountered").
constexpr int ZE_AMBIGUOUS_TREE = 25293;

// Explodes into exactly declaredSize bytes; window8k and literalTree come from
// bits 1 and 2 of the entry's general-purpose flags. Returns false when the
// sink stopped it; throws TInflateError: "Bad lengths" for a list of bit
// lengths that does not describe exactly the tree's codes, "Ambiguous
// Shannon-Fano decode tree encountered" for codes that collide, "Bad block"
// for a code outside the tree or input that ends too early.
bool Explode(TInflateSource& source, TInflateSink& sink, uint64_t declaredSize, bool window8k,
             bool literalTree);
