// Reading half-width Latin with the Latin recogniser: the runs of a line
// cut into glyphs by their own gaps and connected components, not on the
// em grid of the Japanese around them, each read by its shape and its
// place against the line's baseline and x-height, which are fitted to the
// runs' glyphs themselves.
#pragma once
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "image/ink_image.h"
#include "latin/latin_model.h"

struct LatinGlyph {
    CellBox ink;
    std::vector<LatinCandidate> candidates;  // nearest first
    LatinScale scale;  // the baseline and x-height it was read at
};

// The model's shape distances of the glyphs of a page, each glyph's pixels
// measured once: Latin letters repeat pixel for pixel on clean print, and a
// run's glyphs are measured when its scale is fitted and again when it is
// read at that scale. Of the glyphs the documents' 300-dpi pages measure,
// 72 to 78 % are ones measured before.
// At most `most` glyphs are held (a page measures a few hundred); when
// full, those held are let go.
class LatinShapes {
public:
    static constexpr size_t kMostGlyphs = size_t{1} << 12;
    explicit LatinShapes(const LatinModel& model, size_t most = kMostGlyphs) : model_(model), most_(most) {}
    const LatinModel& model() const { return model_; }
    // The distance of the glyph's shape to each class's, as
    // LatinModel::ShapeDistances gives them. They stay where they are until
    // the next call.
    const std::vector<float>& operator()(const InkImage& glyph);
    size_t size() const { return distances_.size(); }

private:
    const LatinModel& model_;
    size_t most_;
    std::unordered_map<std::string, std::vector<float>> distances_;
};

// The glyphs of each region of a line (a run: its columns, the band's
// rows), in order; pitch is the line's em, which bounds its x-height.
std::vector<std::vector<LatinGlyph>> ReadLatinRegions(const InkImage& image, const std::vector<CellBox>& regions,
                                                      double pitch, LatinShapes& shapes);

// Neighbouring glyphs read as two closing ticks (or two opening ones) and
// standing closer than a letter's gap, joined as the one double quote they
// are: the Latin path cuts ” into its ticks, each read well as ’.
void JoinDoubledTicks(std::vector<LatinGlyph>& glyphs, double xHeight, const LatinModel& model);

// The baseline and x-height that fit glyphs of these ink boxes best, each
// read as one of its nearest shapes (a list of class and shape distance);
// pitch bounds the x-height.
LatinScale FitLatinScale(const std::vector<CellBox>& inks, const std::vector<std::vector<LatinCandidate>>& shapes,
                         double pitch, const LatinModel& model);
