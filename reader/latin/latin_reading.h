// Reading half-width Latin with the Latin recogniser: the runs of a line
// cut into glyphs by their own gaps and connected components, not on the
// em grid of the Japanese around them, each read by its shape and its
// place against the line's baseline and x-height, which are fitted to the
// runs' glyphs themselves.
#pragma once
#include <vector>

#include "image/ink_image.h"
#include "latin/latin_model.h"

struct LatinGlyph {
    CellBox ink;
    std::vector<LatinCandidate> candidates;  // nearest first
};

// The glyphs of each region of a line (a run: its columns, the band's
// rows), in order; pitch is the line's em, which bounds its x-height.
std::vector<std::vector<LatinGlyph>> ReadLatinRegions(const InkImage& image, const std::vector<CellBox>& regions,
                                                      double pitch, const LatinModel& model);

// The baseline and x-height that fit glyphs of these ink boxes best, each
// read as one of its nearest shapes (a list of class and shape distance);
// pitch bounds the x-height.
LatinScale FitLatinScale(const std::vector<CellBox>& inks, const std::vector<std::vector<LatinCandidate>>& shapes,
                         double pitch, const LatinModel& model);
