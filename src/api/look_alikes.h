// Look-alike alternates (small kana and hiragana / katakana twins) offered
// right after a candidate, and the copy of the candidates into the result.
#pragma once
#include <cstdint>

#include "ovilen.h"

inline constexpr int32_t kLookAlikeCount = 25;
extern const uint16_t lookAlikeCodes[kLookAlikeCount];
extern const uint16_t lookAlikeAlternates[kLookAlikeCount];

// A distance as the result stores it: truncated, 254 when above 254 or not
// a finite number.
int16_t CutDistance(float distance);

// The smallest i with table[i] == code, or -1.
int32_t FindCode(uint16_t code, const uint16_t* table, int32_t count);

// Fills codes and distances from candidateList, inserting alternates into
// both, and writes the end marks.
void InsertLookAlikes(RecogResult* result);
