// Extended mode: merging the nearest classes of the extended inventory
// into the codes and distances of the result.
#pragma once
#include <cstdint>

#include "ovilen.h"

// Returns 0, or StatusNoMemory when the work list cannot be allocated
// (the result then holds the standard answer).
int32_t MatchExtendedModel(RecogResult* result);
