/*
 * Judges one labelled piece of ink mainly by how evenly its outline keeps its distance from the
 * centre of a 15 x 15 grid. RingTest settles tiny and tall boxes by size alone; otherwise it
 * copies the piece, counts holes, traces the outline and stretches it onto the grid. One of two
 * judges, for pieces with or without holes, then works on that copy and on two contours whose
 * points match index by index. The open-piece judge overwrites the copy, so the trace has to come
 * first.
 */
#include "voiced/ring_test.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "model/model_store.h"
#include "normalize/checked_span.h"
#include "normalize/size_normalize.h"
#include "voiced/voiced_resolver.h"

namespace {

// Contour coordinates index the maps directly and start at 1, so 24 entries serve box sides of up
// to 23 pixels.
constexpr int32_t kMapEntries = 24;
constexpr int32_t kGridLast = 14;  // the grid runs from 0 to 14
constexpr uint8_t kFrame = 255;

// Depth jumps that the corner sweeps 0 to 3 accept before they stop.
const int32_t sweepLimits[4] = {5, 3, 3, 2};

// The box must be a rectangle inside the label image; the copy reads all of it.
void CheckBox(int32_t rowLength, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The last test takes the index of the box's last pixel, in 64 bits so that the product cannot
    // overflow. With rows of 24 bytes, bottom = right = 23 gives 575 and passes.
    if (left < 0 || top < 0 || right < left || bottom < top ||
        static_cast<int64_t>(bottom) * rowLength + right >= kQuadrantBytes)
        RangeFault();
}

void CopyComponent(const uint8_t* labels, int32_t rowLength, int32_t left, int32_t top, int32_t width,
                   int32_t height, uint8_t label, uint8_t* copy, int32_t columns) {
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* source = labels + (top + r) * rowLength + left;
        // Ink of other labels becomes background, and the shift by one row and column keeps the
        // border empty for the trace.
        for (int32_t c = 0; c < width; ++c) copy[(r + 1) * columns + c + 1] = source[c] == label ? 1 : 0;
    }
}

// The contour moved onto the 15 x 15 grid by stretching the box's columns
// 1..width and rows 1..height onto 0..14.
void BuildGridContour(const Contour& contour, int32_t width, int32_t height, Contour* grid) {
    int32_t mapX[kMapEntries] = {};
    int32_t mapY[kMapEntries] = {};
    MapRange(mapX, kMapEntries, 1, width, 0, kGridLast);
    MapRange(mapY, kMapEntries, 1, height, 0, kGridLast);
    // Flags are not carried over: each judge must set them before it calls RadiusSpread.
    grid->count = contour.count;
    for (int32_t i = 0; i < contour.count; ++i) {
        grid->x[i] = static_cast<uint8_t>(mapX[contour.x[i]]);
        grid->y[i] = static_cast<uint8_t>(mapY[contour.y[i]]);
    }
}

void FlagAll(Contour* grid) { std::memset(grid->flag, 1, sizeof grid->flag); }

float Ratio(int32_t numerator, int32_t denominator) {
    return static_cast<float>(static_cast<double>(numerator) / static_cast<double>(denominator));
}

// A piece with holes: a ring when the holes are large against the ink, or
// small but with an even wall, or when its outline is round.
int32_t JudgeHoledPiece(const uint8_t* copy, int32_t size, int32_t rows, int32_t columns, Contour* grid) {
    int32_t ink = 0;
    int32_t holeArea = 0;
    // After CountHoles, 1 is ink, including the gaps it closed, and larger values are hole pixels.
    for (int32_t i = 0; i < size; ++i) {
        ink += copy[i] == 1;
        holeArea += copy[i] > 1;
    }
    const float holeRatio = Ratio(holeArea, ink);
    const float thick = DiagonalThicknessSpread(copy, size, rows, columns);
    FlagAll(grid);
    const float spreadAll = RadiusSpread(*grid, 1);
    if (holeRatio > 0.25) return kVoicedRing;
    // A hole ratio of 0.1 gives 1.2, so a small hole still makes a ring while the wall's
    // unevenness stays below 1.2.
    if (12.0 * holeRatio > thick) return kVoicedRing;
    if (spreadAll >= 0.7) return kVoicedTwoStrokes;
    return kVoicedRing;
}

// Frames the copy with 255 and counts the interior background that no
// sweep reached: what the piece half encloses.
int32_t FrameAndCountEnclosed(uint8_t* copy, int32_t rows, int32_t columns) {
    // The frame value counts as swept in MarkContourPoints, so ink along the box edge belongs to
    // the outer side. Left at 0, the border would pass for enclosed background.
    std::memset(copy, kFrame, columns);
    std::memset(copy + (rows - 1) * columns, kFrame, columns);
    int32_t enclosed = 0;
    for (int32_t y = 1; y < rows - 1; ++y) {
        uint8_t* row = copy + y * columns;
        row[0] = kFrame;
        row[columns - 1] = kFrame;
        for (int32_t x = 1; x < columns - 1; ++x) enclosed += row[x] == 0;
    }
    return enclosed;
}

// side serves both as marking mode and as selector. For kInnerSide the marked points are those
// with no 0 neighbour, and RadiusSpread then selects the unmarked ones: the points that touch
// enclosed background.
float SideSpread(const uint8_t* copy, int32_t size, int32_t rows, int32_t columns, Contour* contour, Contour* grid,
                 uint8_t side) {
    MarkContourPoints(copy, size, rows, columns, contour, side);
    std::memcpy(grid->flag, contour->flag, sizeof grid->flag);
    return RadiusSpread(*grid, side);
}

// A piece without holes: round pieces are filled-in rings; an open piece is
// a ring when its outer and inner sides are both round enough for the
// background it half encloses.
int32_t JudgeOpenPiece(uint8_t* copy, int32_t size, int32_t rows, int32_t columns, Contour* contour, Contour* grid) {
    // The sweeps share one copy and their order matters: pixels marked by an earlier sweep are
    // nonzero and act as obstacles to later ones.
    for (int32_t side = 0; side < 4; ++side) SweepFill(copy, size, rows, columns, side, sweepLimits[side]);
    const int32_t enclosedArea = FrameAndCountEnclosed(copy, rows, columns);
    if (enclosedArea == 0) {
        FlagAll(grid);
        const float spreadAll = RadiusSpread(*grid, 1);
        return spreadAll > 0.6 ? kVoicedTwoStrokes : kVoicedRing;
    }
    const float spreadOuter = SideSpread(copy, size, rows, columns, contour, grid, kOuterSide);
    const float spreadInner = SideSpread(copy, size, rows, columns, contour, grid, kInnerSide);
    const float total = static_cast<float>(static_cast<double>(spreadOuter) + static_cast<double>(spreadInner));
    // If either side has no points, total is NaN, both comparisons fail and the piece counts as a
    // ring.
    if (total > 2.2) return kVoicedTwoStrokes;
    // The more background is enclosed, the more unevenness is allowed: a total of 1.5 gives 10, so
    // 9 enclosed pixels mean two strokes and 10 a ring.
    if (20.0 * total - 20.0 > enclosedArea) return kVoicedTwoStrokes;
    return kVoicedRing;
}

}  // namespace

int32_t RingTest(const uint8_t* labels, int32_t rowLength, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint8_t label) {
    CheckBox(rowLength, left, top, right, bottom);
    const int32_t width = right - left + 1;
    const int32_t height = bottom - top + 1;
    const float elongation = Ratio(height, width);
    // Must precede the elongation test, or a piece 1 wide and 3 high would pass for a ring.
    if (width <= 3 && height <= 3) return kVoicedUndecided;
    if (elongation >= 2.0f) return kVoicedRing;

    const int32_t columns = width + 2;
    const int32_t rows = height + 2;
    const int32_t size = rows * columns;
    uint8_t* copy = static_cast<uint8_t*>(std::malloc(size));
    if (copy == nullptr) return kVoicedUndecided;
    std::memset(copy, 0, size);
    CopyComponent(labels, rowLength, left, top, width, height, label, copy, columns);

    // Runs before the trace because it turns one-pixel gaps into ink. Hole labels are nonzero, so
    // the trace takes holes as part of the figure and follows the outer edge only.
    const int32_t holes = CountHoles(copy, size, rows, columns);
    Contour contour;
    Contour grid;
    TraceContour(copy, size, rows, columns, &contour);
    BuildGridContour(contour, width, height, &grid);
    const int32_t result = holes > 0 ? JudgeHoledPiece(copy, size, rows, columns, &grid)
                                     : JudgeOpenPiece(copy, size, rows, columns, &contour, &grid);
    std::free(copy);
    return result;
}

void MarkContourPoints(const uint8_t* copy, int32_t size, int32_t rows, int32_t columns, Contour* contour,
                       uint8_t mode) {
    if (rows < 3 || columns < 3 || static_cast<int64_t>(rows) * columns > size) RangeFault();
    for (int32_t i = 0; i < contour->count; ++i) {
        const int32_t x = contour->x[i];
        const int32_t y = contour->y[i];
        // Only interior points have all eight neighbours inside the copy.
        if (x < 1 || y < 1 || x > columns - 2 || y > rows - 2) RangeFault();
        bool swept = false;
        bool open = false;
        for (int32_t d = 0; d < 8; ++d) {
            const uint8_t value = copy[(y + directionSteps[d][1]) * columns + x + directionSteps[d][0]];
            swept = swept || value >= 240;
            open = open || value == 0;
        }
        // A point with both swept and unswept neighbours counts towards both sides in SideSpread;
        // one with neither counts towards none.
        contour->flag[i] = mode == kOuterSide ? swept : !open;
    }
}

float RadiusSpread(const Contour& grid, uint8_t select) {
    const bool wanted = select != 0;
    float sum = 0.0f;
    int32_t count = 0;
    for (int32_t i = 0; i < grid.count; ++i) {
        if ((grid.flag[i] != 0) != wanted) continue;
        // Grid coordinates of 0 to 14 give indices 0 to 224. Each step is rounded back to float;
        // changing that could tip results near the judges' limits.
        sum = static_cast<float>(static_cast<double>(sum) + modelStore.radiusTable[15 * grid.y[i] + grid.x[i]]);
        ++count;
    }
    if (count == 0) return std::numeric_limits<float>::quiet_NaN();
    const float mean = static_cast<float>(static_cast<double>(sum) / count);
    float deviation = 0.0f;
    for (int32_t i = 0; i < grid.count; ++i) {
        if ((grid.flag[i] != 0) != wanted) continue;
        const double r = modelStore.radiusTable[15 * grid.y[i] + grid.x[i]];
        deviation = static_cast<float>(static_cast<double>(deviation) + std::fabs(r - static_cast<double>(mean)));
    }
    // Radii 5, 6 and 7 have mean 6 and deviations adding up to 2, which gives about 0.67.
    return static_cast<float>(static_cast<double>(deviation) / count);
}
