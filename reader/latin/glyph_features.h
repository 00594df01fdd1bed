// What the Latin recogniser measures of one glyph: its shape, from the ink
// scaled into a small grid at its own proportions (a narrow l stays narrow,
// where the library squeezes every character into its square), and its
// place against the line's baseline and x-height, which alone tell p from
// P, o from O, a comma from an apostrophe.
#pragma once
#include <array>
#include <cstdint>

#include "image/ink_image.h"

// The grid the ink's larger side is scaled to, and the features of it: the
// ink's cover of each cell, the strength of its edges in four directions
// pooled over blocks of two by two cells, and the ink box's aspect.
inline constexpr int32_t kGlyphGrid = 16;
inline constexpr int32_t kEdgeGrid = kGlyphGrid / 2;
inline constexpr size_t kShapeFeatures = kGlyphGrid * kGlyphGrid + 4 * kEdgeGrid * kEdgeGrid + 1;
using ShapeFeatures = std::array<float, kShapeFeatures>;

// The shape of the glyph whose ink is the whole of image, which must hold
// ink on each of its four edges.
ShapeFeatures MeasureShape(const InkImage& image);

// The line's baseline (the row below it, where the ink of letters standing
// on it ends) and x-height, in pixels.
struct LatinScale {
    double baseline = 0;
    double xHeight = 1;
};

// Where a glyph's ink box stands, in x-heights: its bottom and top above
// the baseline, and its width; and how much of an x-height a pixel is,
// which bounds how exactly a small glyph's place is known.
struct GlyphPlace {
    float bottom = 0;
    float top = 0;
    float width = 0;
    float pixel = 0;
};

GlyphPlace PlaceGlyph(const CellBox& ink, const LatinScale& scale);
