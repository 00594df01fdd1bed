// Deciding between the voiced and the semi-voiced member of a kana pair
// from the ink in the mark corner of the top-right quadrant.
#pragma once
#include <cstdint>

inline constexpr int32_t kVoicedTwoStrokes = 1;   // voiced: first member first
inline constexpr int32_t kVoicedRing = -1;        // semi-voiced: second member first
inline constexpr int32_t kVoicedUndecided = -2;

// quadrant: 24 x 24 bytes, nonzero = ink; pairIndex 0..5.
int32_t ResolveVoicedPair(const uint8_t* quadrant, int32_t pairIndex);
