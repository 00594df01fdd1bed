#include "lines/line_geometry.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>

#include "median.h"

namespace {

// A small kana is the full-size one scaled by about three quarters and set
// on the baseline. Across a line, the height of its top above the baseline
// plus its larger side stays below this many pitches while those of the
// full-size kana stay above.
constexpr double kSmallKanaSize = 1.39;
// Down a column there is no baseline; the larger side alone tells.
constexpr double kSmallKanaSide = 0.73;
// The larger side of a comma or full stop, in pitches, at most.
constexpr double kMarkSide = 0.45;
// The larger side of a full stop or a middle dot, in pitches, at most.
constexpr double kSpeckSide = 0.25;
// Down a column, a mark stands this far right of the axis at least.
constexpr double kMarkAcross = 0.12;
// A mark's slant is measured when its ink is at least this many pixels on
// its larger side: below, a pixel more or less turns a dot into a stroke
// (the degraded pages of the page evaluation read 0.9 points worse).
constexpr int32_t kShapeSide = 6;
// Ink at least this many pitches high is a full-size character's, which
// the foot and the axis are measured from.
constexpr double kFullSize = 0.75;

// Whether the paper inside ink's box is cut off from its edge by ink: a
// ring. Paper is followed from the edges, four-connected.
bool Hollow(const InkImage& image, const CellBox& ink) {
    int32_t width = ink.right - ink.left, height = ink.bottom - ink.top;
    std::vector<uint8_t> reached(static_cast<size_t>(width) * height, 0);
    std::vector<std::pair<int32_t, int32_t>> open;
    auto visit = [&](int32_t x, int32_t y) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t& seen = reached[static_cast<size_t>(y) * width + x];
        if (seen || image.Ink(ink.left + x, ink.top + y)) return;
        seen = 1;
        open.push_back({x, y});
    };
    for (int32_t x = 0; x < width; ++x) visit(x, 0), visit(x, height - 1);
    for (int32_t y = 0; y < height; ++y) visit(0, y), visit(width - 1, y);
    while (!open.empty()) {
        auto [x, y] = open.back();
        open.pop_back();
        visit(x + 1, y), visit(x - 1, y), visit(x, y + 1), visit(x, y - 1);
    }
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            if (!reached[static_cast<size_t>(y) * width + x] && !image.Ink(ink.left + x, ink.top + y)) return true;
    return false;
}

// The mean column of the ink of the lowest quarter of ink's rows less that
// of the highest quarter, in shares of the ink's width: where a stroke's
// tail ends against where it starts.
double Slant(const InkImage& image, const CellBox& ink) {
    int32_t rows = std::max(1, (ink.bottom - ink.top) / 4);
    auto meanColumn = [&](int32_t top, int32_t bottom) {
        double sum = 0, count = 0;
        for (int32_t y = top; y < bottom; ++y)
            for (int32_t x = ink.left; x < ink.right; ++x)
                if (image.Ink(x, y)) sum += x, count += 1;
        return sum / std::max(1.0, count);
    };
    return (meanColumn(ink.bottom - rows, ink.bottom) - meanColumn(ink.top, ink.top + rows)) / (ink.right - ink.left);
}

double Median(std::vector<double> values, double fallback) {
    return values.empty() ? fallback : UpperMedian(std::move(values));
}

}  // namespace

CellBox InkBoxOf(const InkImage& image, const CellBox& cell) {
    CellBox ink{cell.right, cell.bottom, cell.left - 1, cell.top - 1};
    if (cell.right <= cell.left) return ink;
    // A byte of 8 pixels at a time, the first and last bytes masked to the
    // cell: pixel by pixel, this was 2 % of reading a page.
    const int32_t firstByte = cell.left / 8, lastByte = (cell.right - 1) / 8;
    const uint8_t firstMask = static_cast<uint8_t>(0xFF >> (cell.left % 8));
    const uint8_t lastMask = static_cast<uint8_t>(0xFF << (7 - (cell.right - 1) % 8));
    for (int32_t y = cell.top; y < cell.bottom; ++y) {
        const uint8_t* row = image.bits.data() + static_cast<size_t>(image.rowBytes) * y;
        auto inked = [&](int32_t b) {
            uint8_t byte = row[b];
            if (b == firstByte) byte &= firstMask;
            if (b == lastByte) byte &= lastMask;
            return byte;
        };
        int32_t first = firstByte;
        while (first <= lastByte && inked(first) == 0) ++first;
        if (first > lastByte) continue;
        int32_t last = lastByte;
        while (inked(last) == 0) --last;
        ink.left = std::min(ink.left, 8 * first + std::countl_zero(inked(first)));
        ink.right = std::max(ink.right, 8 * last + 8 - std::countr_zero(inked(last)));
        ink.top = std::min(ink.top, y);
        ink.bottom = y + 1;
    }
    return ink;
}

LineGeometry MeasureLine(const std::vector<CellBox>& inks, const LineCells& line, bool vertical) {
    LineGeometry geometry;
    geometry.vertical = vertical;
    geometry.pitch = std::max(1, line.pitch);
    std::vector<double> feet, centres, bottoms;
    for (const CellBox& ink : inks) {
        if (ink.right <= ink.left) continue;
        bottoms.push_back(ink.bottom);
        double side = vertical ? ink.right - ink.left : ink.bottom - ink.top;
        if (side < kFullSize * geometry.pitch) continue;
        feet.push_back(ink.bottom);
        centres.push_back(0.5 * (ink.left + ink.right));
    }
    // Without full-size characters, the median bottom stands in for the foot.
    geometry.baseline = Median(bottoms, line.bandEnd + 1);
    geometry.foot = Median(feet, geometry.baseline);
    geometry.axis = Median(centres, 0.5 * (line.bandStart + line.bandEnd + 1));
    return geometry;
}

// Letters of the x-height whose shape no capital shares, and how many of
// them settle a line's x-height.
constexpr std::u16string_view kXHeightOnly = u"ａｅｍｎｒｕ";
constexpr size_t kXHeightSamples = 2;

std::optional<double> MeasureXHeight(const std::vector<CellBox>& inks, const std::vector<uint16_t>& codes) {
    std::vector<double> heights;
    for (size_t i = 0; i < inks.size() && i < codes.size(); ++i)
        if (inks[i].right > inks[i].left && kXHeightOnly.find(static_cast<char16_t>(codes[i])) != kXHeightOnly.npos)
            heights.push_back(inks[i].bottom - inks[i].top);
    if (heights.size() < kXHeightSamples) return std::nullopt;
    return UpperMedian(std::move(heights));
}

InkPlacement PlaceInk(const CellBox& ink, const LineGeometry& geometry, const LineCells& line) {
    InkPlacement placement;
    if (ink.right <= ink.left) return placement;
    double pitch = geometry.pitch;
    placement.measured = true;
    placement.width = (ink.right - ink.left) / pitch;
    placement.height = (ink.bottom - ink.top) / pitch;
    double side = std::max(placement.width, placement.height);
    placement.speck = side <= kSpeckSide;
    if (geometry.vertical) {
        placement.across = (0.5 * (ink.left + ink.right) - geometry.axis) / pitch;
        placement.small = side < kSmallKanaSide;
        placement.lowMark = side <= kMarkSide && placement.across >= kMarkAcross;
    } else {
        placement.rise = (geometry.foot - ink.bottom) / pitch;
        placement.top = (geometry.foot - ink.top) / pitch;
        if (geometry.xHeight) placement.xHeight = *geometry.xHeight / pitch;
        placement.small = (geometry.baseline - ink.top) / pitch + side < kSmallKanaSize;
        placement.lowMark = side <= kMarkSide && 2 * ink.top > line.bandStart + line.bandEnd;
    }
    return placement;
}

void MeasureMarkShape(const InkImage& image, const CellBox& ink, InkPlacement& placement) {
    if (!placement.measured || std::max(placement.width, placement.height) > kMarkSide) return;
    placement.hollow = Hollow(image, ink);
    if (std::max(ink.right - ink.left, ink.bottom - ink.top) >= kShapeSide) placement.slant = Slant(image, ink);
}
