// Mapping of the character into the 48 x 48 binary NormImage.
#pragma once
#include <cstdint>

#include "normalize/ink_box.h"

// Normalises the ink of box in the work bitmap into out (288 packed bytes,
// all written) and returns the AspectClass. Smooths the bitmap in place.
int32_t NormalizeCharacter(uint8_t* bitmap, int32_t size, const InkBox& box, uint8_t* out, int32_t outSize);

// Fills table[a..b] with the values c..d by integer line stepping.
void MapRange(int32_t* table, int32_t count, int32_t a, int32_t b, int32_t c, int32_t d);
