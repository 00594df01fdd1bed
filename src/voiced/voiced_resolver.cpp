#include "voiced/voiced_resolver.h"

int32_t ResolveVoicedPair(const uint8_t*, int32_t) { return kVoicedUndecided; }
