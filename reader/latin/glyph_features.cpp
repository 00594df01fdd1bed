#include "latin/glyph_features.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The share of each grid cell a pixel's side covers, along one axis: pixel
// p spans [offset + p * scale, offset + (p + 1) * scale) of the grid.
struct Cover {
    int32_t cell;
    float share;
};

std::vector<std::vector<Cover>> Covers(int32_t pixels, float scale, float offset) {
    std::vector<std::vector<Cover>> covers(pixels);
    for (int32_t p = 0; p < pixels; ++p) {
        float from = offset + p * scale, to = from + scale;
        for (int32_t cell = std::max(0, static_cast<int32_t>(std::floor(from)));
             cell < std::min(kGlyphGrid, static_cast<int32_t>(std::ceil(to))); ++cell) {
            float share = std::min<float>(to, cell + 1) - std::max<float>(from, cell);
            if (share > 0) covers[p].push_back(Cover{cell, share});
        }
    }
    return covers;
}

using Grid = std::array<float, kGlyphGrid * kGlyphGrid>;

float At(const Grid& grid, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= kGlyphGrid || y >= kGlyphGrid) return 0.0f;
    return grid[y * kGlyphGrid + x];
}

// The ink's cover of each cell, the larger side spanning the grid and the
// smaller centred on it.
Grid CoverGrid(const InkImage& image) {
    float scale = static_cast<float>(kGlyphGrid) / std::max(image.width, image.height);
    auto columns = Covers(image.width, scale, 0.5f * (kGlyphGrid - image.width * scale));
    auto rows = Covers(image.height, scale, 0.5f * (kGlyphGrid - image.height * scale));
    Grid grid{};
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (image.Ink(x, y))
                for (const Cover& row : rows[y])
                    for (const Cover& column : columns[x]) grid[row.cell * kGlyphGrid + column.cell] += row.share * column.share;
    return grid;
}

}  // namespace

ShapeFeatures MeasureShape(const InkImage& image) {
    Grid grid = CoverGrid(image);
    ShapeFeatures features{};
    std::copy(grid.begin(), grid.end(), features.begin());
    // Edges: the gradient's strength split between the two of the four
    // directions (across, rising, down, falling) its angle lies between.
    float* edges = features.data() + grid.size();
    for (int32_t y = 0; y < kGlyphGrid; ++y)
        for (int32_t x = 0; x < kGlyphGrid; ++x) {
            float gx = At(grid, x + 1, y) - At(grid, x - 1, y), gy = At(grid, x, y + 1) - At(grid, x, y - 1);
            float strength = std::hypot(gx, gy);
            if (strength == 0) continue;
            float angle = std::atan2(gy, gx);
            if (angle < 0) angle += static_cast<float>(M_PI);
            float position = angle / static_cast<float>(M_PI / 4);
            int32_t lower = static_cast<int32_t>(position) % 4;
            float upperShare = position - std::floor(position);
            int32_t block = (y / 2) * kEdgeGrid + x / 2;
            edges[lower * kEdgeGrid * kEdgeGrid + block] += strength * (1 - upperShare);
            edges[((lower + 1) % 4) * kEdgeGrid * kEdgeGrid + block] += strength * upperShare;
        }
    features.back() = std::log(static_cast<float>(image.width) / image.height);
    return features;
}

GlyphPlace PlaceGlyph(const CellBox& ink, const LatinScale& scale) {
    auto above = [&](double row) { return static_cast<float>((scale.baseline - row) / scale.xHeight); };
    return GlyphPlace{above(ink.bottom), above(ink.top), static_cast<float>((ink.right - ink.left) / scale.xHeight),
                      static_cast<float>(1 / scale.xHeight)};
}
