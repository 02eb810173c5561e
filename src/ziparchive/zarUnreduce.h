#pragma once
// Unreducing (methods 2 to 5): follower sets, then bytes coded against the
// byte before them, with length/distance pairs into a 4 KB history.

#include "zarInflate.h"

#include <cstdint>

// Unreduces into exactly declaredSize bytes with compression factor 1 to 4
// (method - 1). Returns false when the sink stopped it; throws TInflateError:
// "Bad lengths" for a follower set of more than 32 bytes, "Bad block" for a
// follower index outside its set or input that ends too early.
bool Unreduce(TInflateSource& source, TInflateSink& sink, uint64_t declaredSize, int factor);
