// Glyphs of Latin faces rendered as the Latin recogniser meets them in a
// line: at the sizes of 200- to 300-dpi print and of headings, clean,
// bolder and thinner, blurred, grainy, scanned and slightly turned, each
// measured against the baseline and x-height of its face at the same
// rendering (an x rendered alike), as the reader measures the line.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "latin/glyph_features.h"

// The characters the recogniser tells apart: printable ASCII, the signs
// technical text sets among it and the ligatures of f.
const std::vector<uint16_t>& LatinClasses();

struct LatinSample {
    ShapeFeatures shape;
    GlyphPlace place;
    uint16_t classIndex;
    uint16_t face;  // index into the list of fonts rendered
    uint16_t variant;
};

// The glyphs of every class of every font, in a fixed order whatever the
// number of threads; variants of each size drawn from seed.
std::vector<LatinSample> RenderLatinSamples(const std::vector<std::string>& fonts, int32_t variantsPerSize,
                                            uint64_t seed, int32_t threads);

// The font files listed in path, a path a line; # starts a comment.
// Throws std::runtime_error when path or a listed font cannot be read.
std::vector<std::string> ReadFontList(const std::string& path);
