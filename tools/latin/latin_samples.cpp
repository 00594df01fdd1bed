#include "latin_samples.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

#include "image/ink_image.h"
#include "latin/latin_model.h"
#include "render/random.h"
#include "render/render.h"
#include "train/parallel.h"

namespace {

// Em sizes in pixels: 8- to 10-point type at 200 and 300 dpi, headings.
constexpr int32_t kSizes[] = {18, 24, 32, 42, 56};
// The x-height of Latin faces is 0.4 to 0.55 em: a rendering whose x is
// lower has lost ink.
constexpr double kLeastXHeight = 0.35;

std::vector<uint16_t> MakeClasses() {
    std::vector<uint16_t> codes;
    for (uint16_t c = 0x21; c <= 0x7E; ++c) codes.push_back(c);
    for (char16_t c : kLatinSigns) codes.push_back(c);
    // The ligatures TeX and most text faces set for ff fi fl ffi ffl, one
    // glyph where the text holds two or three letters.
    for (char16_t c = u'ﬀ'; c <= u'ﬄ'; ++c) codes.push_back(c);
    return codes;
}

// Variant 0 of each size is clean; the others bolder or thinner, blurred,
// grainy, scanned and turned by up to 1.5 degrees, as pages come.
RenderOptions VariantOptions(int32_t size, int32_t variant, uint64_t seed) {
    RenderOptions options;
    options.pixelSize = size;
    if (variant == 0) return options;
    Random random{MixSeed(seed, static_cast<uint64_t>(size), static_cast<uint64_t>(variant), 0)};
    options.threshold = static_cast<float>(0.3 + 0.4 * random.Uniform());
    options.rotation = static_cast<float>(-1.5 + 3.0 * random.Uniform());
    if (random.Uniform() < 0.6) options.blur = static_cast<float>(0.3 + 0.7 * random.Uniform());
    if (random.Uniform() < 0.5) options.noise = static_cast<float>(0.02 + 0.08 * random.Uniform());
    options.scanned = random.Uniform() < 0.4;
    options.seed = random.Next();
    return options;
}

// The ink's box in the cell; empty when the cell holds none.
CellBox InkBox(const Cell& cell) {
    CellBox box{cell.width, cell.height, 0, 0};
    for (int32_t y = 0; y < cell.height; ++y)
        for (int32_t x = 0; x < cell.width; ++x)
            if (cell.Ink(x, y)) {
                box.left = std::min(box.left, x), box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1), box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

InkImage Crop(const Cell& cell, const CellBox& box) {
    InkImage image = MakeInkImage(box.right - box.left, box.bottom - box.top);
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x)
            if (cell.Ink(x, y)) image.SetInk(x - box.left, y - box.top);
    return image;
}

// The glyphs of one font at one rendering, measured against the x-height
// and baseline of its x: nothing when the x leaves no ink.
void RenderVariant(const Font& font, uint16_t face, uint16_t variant, const RenderOptions& options,
                   std::vector<LatinSample>& out) {
    std::optional<Cell> x = RenderCharacter(font, u'x', options);
    if (!x) return;
    CellBox xInk = InkBox(*x);
    double xHeight = xInk.bottom - xInk.top;
    // Thin faces at a high threshold lose strokes, the x among them.
    if (xHeight < kLeastXHeight * options.pixelSize) return;
    const std::vector<uint16_t>& classes = LatinClasses();
    for (size_t c = 0; c < classes.size(); ++c) {
        std::optional<Cell> cell = RenderCharacter(font, classes[c], options);
        if (!cell) continue;
        CellBox ink = InkBox(*cell);
        LatinScale scale{static_cast<double>(cell->baseline - (x->baseline - xInk.bottom)), xHeight};
        out.push_back(LatinSample{MeasureShape(Crop(*cell, ink)), PlaceGlyph(ink, scale), static_cast<uint16_t>(c), face, variant});
    }
}

}  // namespace

const std::vector<uint16_t>& LatinClasses() {
    static const std::vector<uint16_t> classes = MakeClasses();
    return classes;
}

std::vector<LatinSample> RenderLatinSamples(const std::vector<std::string>& fonts, int32_t variantsPerSize,
                                            uint64_t seed, int32_t threads) {
    std::vector<std::vector<LatinSample>> perFont(fonts.size());
    ParallelFor(static_cast<int64_t>(fonts.size()), threads, [&](int64_t f) {
        Font font(fonts[f]);
        uint16_t variant = 0;
        for (int32_t size : kSizes)
            for (int32_t k = 0; k < variantsPerSize; ++k, ++variant)
                RenderVariant(font, static_cast<uint16_t>(f), variant, VariantOptions(size, k, seed), perFont[f]);
    });
    std::vector<LatinSample> samples;
    for (const auto& some : perFont) samples.insert(samples.end(), some.begin(), some.end());
    return samples;
}

std::vector<std::string> ReadFontList(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::vector<std::string> fonts;
    for (std::string line; std::getline(in, line);) {
        line = line.substr(0, line.find('#'));
        line.erase(line.find_last_not_of(" \t\r") + 1);
        if (line.empty()) continue;
        if (!std::filesystem::exists(line))
            throw std::runtime_error(line + " (listed in " + path + ") is missing: install its package (scripts/packages.sh)");
        fonts.push_back(line);
    }
    return fonts;
}
