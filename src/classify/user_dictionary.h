// Folding the closest entries of the user dictionary into the candidates.
#pragma once
#include <cstdint>

// Returns 0, or StatusNoMemory when the work list cannot be allocated
// (nothing changed then).
int32_t MatchUserDictionary();
