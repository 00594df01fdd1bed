// The smoothing filter: fills one-pixel notches and pinholes of the strokes
// and clears one-pixel spurs, in place, before the ink is measured.
#pragma once
#include <cstdint>

#include "normalize/ink_box.h"

// Visits every pixel of box in raster order and fills or clears it by the
// rules of its 5 x 5 neighbourhood; later pixels see the earlier changes.
// Pixels outside box read as background and are never changed. Every read
// and write goes through a CheckedSpan over the size bytes of bitmap.
void SmoothCharacter(uint8_t* bitmap, int32_t size, const InkBox& box);
