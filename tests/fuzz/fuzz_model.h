// What the fuzz targets and the memory check share: a small but varied
// model, caller images built from bytes, and the checks every result of a
// successful recognition must pass.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "ovilen.h"
#include "support/model_files.h"

// A model in the scales the trainer produces, drawn from a fixed seed:
// projection weights of a few units, means in the thousands, 2900 diagonal
// and 359 eigen models,
// variance bytes, constants, ratios that let a few candidates through, a
// user dictionary of 40 entries, and look-alike codes on the first classes.
TestModel MakeFuzzModel();

// Writes model into a fresh temporary directory and loads it in mode.
// Returns the load's status; the directory is removed again.
int32_t LoadFromTempFiles(const TestModel& model, int32_t mode);

// A caller's image that owns its rows. Each row of the region is a buffer
// of exactly the bytes that cover columns left to right - 1, reached through
// a pointer shifted back by left / 8, and the row table holds exactly the
// region's rows, reached through rows shifted back by top: the library can
// touch no byte outside the region without AddressSanitizer noticing.
struct OwnedImage {
    CharImage image{};
    std::vector<std::vector<uint8_t>> rowBytes;  // one buffer per region row
    std::vector<uint8_t*> rowPointers;           // one pointer per region row
};

// Fills image's region from pixels, repeated as often as needed (all zero
// when pixels is empty). The region must be non-empty and hold at most
// maxRegionBytes bytes; returns false (and leaves rows null) otherwise.
bool FillRegion(OwnedImage& owned, const uint8_t* pixels, size_t pixelCount, size_t maxRegionBytes);

// True when the region's bytes are still pixels, repeated as FillRegion
// laid them down.
bool RegionUnchanged(const OwnedImage& owned, const uint8_t* pixels, size_t pixelCount);

// Glyph kinds for DrawGlyph: strokes of several shapes, a wide bar and a
// tall one (the fixed candidate lists), noise, an empty cell, and a stroke
// with two marks in its top-right corner (the voiced-mark resolution).
inline constexpr int32_t kGlyphKinds = 8;

// Draws glyph kind (0 to kGlyphKinds - 1) into a cell of side x side pixels
// at (top, left) = (offset, offset + 3) of a page, varied by seed.
void DrawGlyph(OwnedImage& owned, int32_t kind, int32_t side, int32_t offset, uint64_t seed);

// The shape every answer of a successful call has: at most nine candidates,
// then the end marks; flags 0 or 1; the two bytes at offset 8 as before;
// with a sane model also distances 0..254 (a model with non-finite or
// far-out values may push distances below zero, which cut to their low 16
// bits); without extended matching also nothing written after the end
// marks. before is the record as it was before the call. Prints what is
// wrong and aborts otherwise.
void CheckResult(const RecogResult& result, const RecogResult& before, bool extendedMatching, bool saneModel);

// Prints message and aborts (the fuzzer counts it as a crash).
[[noreturn]] void FuzzFailure(const char* message);
