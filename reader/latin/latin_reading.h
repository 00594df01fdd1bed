// Reading half-width Latin with the Latin recogniser: the runs of a line
// cut into glyphs by their own gaps and connected components, not on the
// em grid of the Japanese around them, each read by its shape and its
// place against the line's baseline and x-height, which are fitted to the
// runs' glyphs themselves.
#pragma once
#include <string>
#include <unordered_map>
#include <vector>

#include "image/ink_image.h"
#include "latin/latin_model.h"

struct LatinGlyph {
    CellBox ink;
    std::vector<LatinCandidate> candidates;  // nearest first
};

// The model's shape distances of the glyphs of a page, each glyph's pixels
// measured once: Latin letters repeat pixel for pixel on clean print, and a
// run's glyphs are measured when its scale is fitted and again when it is
// read at that scale. Of the glyphs the documents' 300-dpi pages measure,
// 72 to 78 % are ones measured before.
class LatinShapes {
public:
    explicit LatinShapes(const LatinModel& model) : model_(model) {}
    const LatinModel& model() const { return model_; }
    // The distance of the glyph's shape to each class's, as
    // LatinModel::ShapeDistances gives them. They stay where they are for
    // as long as this object lives.
    const std::vector<float>& operator()(const InkImage& glyph);

private:
    const LatinModel& model_;
    std::unordered_map<std::string, std::vector<float>> distances_;
};

// The glyphs of each region of a line (a run: its columns, the band's
// rows), in order; pitch is the line's em, which bounds its x-height.
std::vector<std::vector<LatinGlyph>> ReadLatinRegions(const InkImage& image, const std::vector<CellBox>& regions,
                                                      double pitch, LatinShapes& shapes);

// The baseline and x-height that fit glyphs of these ink boxes best, each
// read as one of its nearest shapes (a list of class and shape distance);
// pitch bounds the x-height.
LatinScale FitLatinScale(const std::vector<CellBox>& inks, const std::vector<std::vector<LatinCandidate>>& shapes,
                         double pitch, const LatinModel& model);
