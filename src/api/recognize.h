// The recognition driver behind RecogJapaneseChar.
#pragma once
#include <cstdint>

#include "ovilen.h"

int32_t RecognizeCharacter(const CharImage* image, RecogResult* result);

// Packs the region into a work square sized by the cell, normalises it and
// measures its 256 directional features. Sets workSide, aspectClass and
// unpackedImage. Returns StatusNoMemory when the work square cannot be had.
// Needs no model: the trainer measures its samples with it.
int32_t MeasureCharacter(const CharImage& image, float* features);

// Sets the two confidence flags from the distances of candidates 0, 1
// and 3; a missing candidate counts as infinitely distant, and an empty
// list is clear of nothing.
void SetConfidenceFlags(RecogResult* result);

// Copies the region of the caller's rows into the zeroed work bitmap.
void PackInputImage(const CharImage& image, uint8_t* bitmap, int32_t rowBytes);

// Expands the packed 48 x 48 NormImage into one byte (0 or 1) per pixel.
void UnpackNormImage(const uint8_t* packed, uint8_t* out);
