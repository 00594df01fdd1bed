// Character cells drawn as ASCII pictures, packed the way a caller packs its
// rows, and the normalisation and feature stages run on them as the driver
// runs them.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ovilen.h"

// One line of text per pixel row: '#' is ink, any other character (by
// convention '.') is background. Lines may differ in length; the cell is as
// wide as the longest.
using GlyphPicture = std::vector<std::string>;

struct GlyphImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<std::vector<uint8_t>> rowBytes;  // (width + 7) / 8 + 1 bytes per row, MSB first
    std::vector<uint8_t*> rowPointers;

    // A CharImage over the whole cell: mode 3, no charset flags, region
    // (0, 0)-(width, height), extents width - 1 and height - 1 (so the work
    // square is as large as the larger side). Its rows point into this object.
    CharImage Image();
};

GlyphImage DrawGlyph(const GlyphPicture& picture);

// The picture with every pixel repeated factor times in both directions.
GlyphPicture ScalePicture(const GlyphPicture& picture, int32_t factor);

// The picture of a cell, '#' for ink, '.' for background.
GlyphPicture PictureOf(const GlyphImage& glyph);

// The square work bitmap that the driver packs a cell into: side x side
// pixels, side the larger of the picture's width and height, rows of
// (side + 7) / 8 bytes. Making one sets workSide in the model store.
struct WorkBitmap {
    int32_t side = 0;
    int32_t rowBytes = 0;
    std::vector<uint8_t> bytes;

    int32_t Size() const { return static_cast<int32_t>(bytes.size()); }
    bool Ink(int32_t y, int32_t x) const;
};

WorkBitmap MakeWorkBitmap(const GlyphPicture& picture);

// The side x side pixels of a work bitmap, '#' for ink, '.' for background.
GlyphPicture PictureOf(const WorkBitmap& bitmap);

struct NormalizedGlyph {
    int32_t aspectClass = 0;
    std::array<uint8_t, 288> packed{};      // the packed 48 x 48 NormImage
    std::array<uint8_t, 2304> unpacked{};   // one byte (0 or 1) per pixel
    std::array<float, 256> features{};      // the directional features
};

// Runs what the driver runs on a cell: builds the work bitmap (setting
// workSide), normalises, unpacks and extracts the features. The model need
// not be loaded.
NormalizedGlyph NormalizeGlyph(GlyphImage& glyph);
NormalizedGlyph NormalizeGlyph(const GlyphPicture& picture);

// The 48 lines of an unpacked NormImage, '#' for ink, '.' for background.
GlyphPicture NormImagePicture(const uint8_t* unpacked);
