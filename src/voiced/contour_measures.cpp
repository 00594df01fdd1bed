#include "voiced/contour_measures.h"

#include <cmath>

#include "normalize/checked_span.h"

namespace {

// A copy is at most 23 bytes wide, so a row holds at most 12 runs; the
// capacity leaves room for rows of up to 63 bytes.
constexpr int32_t kMaxRowRuns = 32;
constexpr int32_t kFirstSweepValue = 240;

struct RowRuns {
    int32_t count;
    BackgroundRun runs[kMaxRowRuns];
};

// Every measure touches only bytes below rows x columns, so one check on
// entry covers all of them.
void CheckCopy(int32_t size, int32_t rows, int32_t columns) {
    if (rows < 3 || columns < 3 || static_cast<int64_t>(rows) * columns > size) RangeFault();
}

void SplitBackgroundRuns(const uint8_t* row, int32_t columns, RowRuns* runs) {
    runs->count = 0;
    int32_t x = 0;
    while (x < columns) {
        if (row[x] != 0) {
            ++x;
            continue;
        }
        int32_t start = x;
        while (x < columns && row[x] == 0) ++x;
        if (runs->count == kMaxRowRuns) RangeFault();
        runs->runs[runs->count++] = BackgroundRun{start, x - 1, 0};
    }
}

// A one-pixel gap inside the row is taken as a break in the ink, not as
// background: it becomes ink and leaves the list.
void CloseOnePixelGaps(uint8_t* row, int32_t columns, RowRuns* runs) {
    int32_t kept = 0;
    for (int32_t i = 0; i < runs->count; ++i) {
        const BackgroundRun& run = runs->runs[i];
        if (run.start == run.end && run.start != 0 && run.end != columns - 1) {
            row[run.start] = 1;
            continue;
        }
        runs->runs[kept++] = run;
    }
    runs->count = kept;
}

void WriteRun(uint8_t* row, const BackgroundRun& run) {
    for (int32_t x = run.start; x <= run.end; ++x) row[x] = static_cast<uint8_t>(run.label);
}

void ReplaceLabel(RowRuns* runs, int32_t through, int32_t from, int32_t to) {
    for (int32_t i = 0; i <= through; ++i)
        if (runs->runs[i].label == from) runs->runs[i].label = to;
}

// Two regions met under one run. The outside (0) always survives; otherwise
// the current run's region absorbs the previous one. Pixels are rewritten
// only up to this run's last pixel: later ones carry no label yet.
void MergeRegions(uint8_t* copy, int32_t lastIndex, RowRuns* current, int32_t runIndex, RowRuns* previous,
                  int32_t previousLabel) {
    const int32_t ownLabel = current->runs[runIndex].label;
    const int32_t from = previousLabel == 0 ? ownLabel : previousLabel;
    const int32_t to = previousLabel == 0 ? 0 : ownLabel;
    ReplaceLabel(current, runIndex, from, to);
    ReplaceLabel(previous, previous->count - 1, from, to);
    for (int32_t i = lastIndex; i >= 0; --i)
        if (copy[i] == from) copy[i] = static_cast<uint8_t>(to);
}

bool IsHole(uint8_t value) { return value >= 2; }

// Index of pixel (x, y), faulting when it lies outside the copy: the figure
// never touches the border, so a trace never steps off it.
int32_t CopyIndex(int32_t rows, int32_t columns, int32_t x, int32_t y) {
    if (x < 0 || y < 0 || x >= columns || y >= rows) RangeFault();
    return y * columns + x;
}

bool IsFigure(const uint8_t* copy, int32_t rows, int32_t columns, int32_t x, int32_t y, int32_t direction) {
    return copy[CopyIndex(rows, columns, x + directionSteps[direction][0], y + directionSteps[direction][1])] != 0;
}

void AppendPoint(Contour* contour, int32_t x, int32_t y) {
    if (contour->count >= kContourCapacity) RangeFault();
    contour->x[contour->count] = static_cast<uint8_t>(x);
    contour->y[contour->count] = static_cast<uint8_t>(y);
    ++contour->count;
}

// One sweep's view of the copy: pixel(j, t) is sweep column j at depth t
// from the edge row.
struct Sweep {
    uint8_t* copy;
    int32_t columns;
    int32_t edgeRow;
    int32_t depthStep;
    int32_t firstColumn;
    int32_t columnStep;
    uint8_t mark;

    uint8_t& Pixel(int32_t j, int32_t t) const {
        return copy[(edgeRow + t * depthStep) * columns + firstColumn + j * columnStep];
    }
};

Sweep MakeSweep(uint8_t* copy, int32_t rows, int32_t columns, int32_t side) {
    const bool fromBottom = side == 1 || side == 2;
    const bool fromRight = side == 2 || side == 3;
    return Sweep{copy,
                 columns,
                 fromBottom ? rows - 2 : 1,
                 fromBottom ? -1 : 1,
                 fromRight ? columns - 2 : 1,
                 fromRight ? -1 : 1,
                 static_cast<uint8_t>(kFirstSweepValue + side)};
}

// First depth t >= from where background follows an obstacle, or depth when
// there is none. Callers start at a nonzero pixel or at depth 1, so t - 1
// is never read above the edge row.
int32_t FirstOpeningBelow(const Sweep& sweep, int32_t j, int32_t from, int32_t depth) {
    for (int32_t t = from; t < depth; ++t)
        if (sweep.Pixel(j, t) == 0 && sweep.Pixel(j, t - 1) != 0) return t;
    return depth;
}

// Continues the flood of column j - 1 sideways under an overhang.
void FillUnderOverhang(const Sweep& sweep, int32_t j, int32_t t, int32_t depth) {
    while (t < depth && sweep.Pixel(j, t) == 0 && sweep.Pixel(j - 1, t) != 0) {
        sweep.Pixel(j, t) = sweep.mark;
        ++t;
    }
}

// Ink counts on one diagonal of length cells from (x, y) by (dx, dy): the ink
// just before its first hole pixel (walking back) and just after its last.
bool MeasureDiagonalWall(const uint8_t* copy, int32_t columns, int32_t x, int32_t y, int32_t dx, int32_t dy,
                         int32_t length, int32_t* before, int32_t* after) {
    auto at = [&](int32_t i) { return copy[(y + i * dy) * columns + x + i * dx]; };
    int32_t first = 0;
    while (first < length && !IsHole(at(first))) ++first;
    if (first == length) return false;
    int32_t last = length - 1;
    while (!IsHole(at(last))) --last;
    *before = 0;
    for (int32_t i = first - 1; i >= 0 && at(i) == 1; --i) ++*before;
    *after = 0;
    for (int32_t i = last + 1; i < length && at(i) == 1; ++i) ++*after;
    return true;
}

int32_t Smaller(int32_t a, int32_t b) { return a < b ? a : b; }
int32_t Larger(int32_t a, int32_t b) { return a > b ? a : b; }

}  // namespace

bool RunsOverlap(const BackgroundRun& a, const BackgroundRun& b) { return a.start <= b.end && b.start <= a.end; }

int32_t CountHoles(uint8_t* copy, int32_t size, int32_t rows, int32_t columns) {
    CheckCopy(size, rows, columns);
    int32_t regions = 1;
    int32_t lastLabel = 0;
    // A virtual background row above the copy, part of the outside.
    RowRuns previous{1, {BackgroundRun{0, columns - 1, 0}}};
    RowRuns current;
    for (int32_t y = 0; y < rows; ++y) {
        uint8_t* row = copy + y * columns;
        SplitBackgroundRuns(row, columns, &current);
        CloseOnePixelGaps(row, columns, &current);
        for (int32_t i = 0; i < current.count; ++i) {
            bool labelled = false;
            for (int32_t p = 0; p < previous.count; ++p) {
                if (!RunsOverlap(current.runs[i], previous.runs[p])) continue;
                if (!labelled) {
                    current.runs[i].label = previous.runs[p].label;
                    WriteRun(row, current.runs[i]);
                    labelled = true;
                } else if (previous.runs[p].label != current.runs[i].label) {
                    if (regions > 0) --regions;
                    MergeRegions(copy, y * columns + current.runs[i].end, &current, i, &previous,
                                 previous.runs[p].label);
                }
            }
            if (!labelled) {
                lastLabel += 2;
                current.runs[i].label = lastLabel;
                WriteRun(row, current.runs[i]);
                ++regions;
            }
        }
        previous = current;
    }
    return regions - 1;
}

void TraceContour(const uint8_t* copy, int32_t size, int32_t rows, int32_t columns, Contour* contour) {
    CheckCopy(size, rows, columns);
    contour->count = 0;
    int32_t start = 0;
    while (start < rows * columns && copy[start] == 0) ++start;
    if (start == rows * columns) return;
    const int32_t sx = start % columns;
    const int32_t sy = start / columns;
    AppendPoint(contour, sx, sy);
    int32_t startDirection = 0;
    while (startDirection < 8 && !IsFigure(copy, rows, columns, sx, sy, startDirection)) ++startDirection;
    if (startDirection == 8) return;
    int32_t x = sx + directionSteps[startDirection][0];
    int32_t y = sy + directionSteps[startDirection][1];
    int32_t search = startDirection - 2;
    for (;;) {
        // The point we came from is a neighbour, so the eighth direction
        // needs no test.
        const int32_t first = search & 7;
        int32_t k = first;
        while (k < first + 7 && !IsFigure(copy, rows, columns, x, y, k)) ++k;
        if (x == sx && y == sy && (k & 7) == startDirection) return;
        AppendPoint(contour, x, y);
        x += directionSteps[k][0];
        y += directionSteps[k][1];
        search = k - 2;
    }
}

void SweepFill(uint8_t* copy, int32_t size, int32_t rows, int32_t columns, int32_t side, int32_t limit) {
    CheckCopy(size, rows, columns);
    if (side < 0 || side > 3) RangeFault();
    const Sweep sweep = MakeSweep(copy, rows, columns, side);
    const int32_t across = columns - 2;
    const int32_t depth = rows - 2;

    int32_t open = 0;
    while (open < across && sweep.Pixel(open, 0) == 0) ++open;
    if (open == 0) return;

    // The columns in front of the edge row's first ink, each down to its
    // first obstacle; a sudden deepening is the mouth of the mark's inside.
    int32_t previousDepth = 0;
    for (int32_t j = 0; j < open; ++j) {
        int32_t k = 0;
        while (k < depth && sweep.Pixel(j, k) == 0) ++k;
        if (j > 0 && k - previousDepth > limit) return;
        previousDepth = k;
        for (int32_t t = 0; t < k; ++t) sweep.Pixel(j, t) = sweep.mark;
        if (j > 0) {
            const int32_t t = FirstOpeningBelow(sweep, j, k, depth);
            if (t < depth && sweep.Pixel(j - 1, t) == sweep.mark) FillUnderOverhang(sweep, j, t, depth);
        }
    }

    // Beyond the first ink only the flood under overhangs goes on.
    for (int32_t j = open; j < across; ++j) {
        const int32_t t = FirstOpeningBelow(sweep, j, 1, depth);
        if (t == depth || sweep.Pixel(j - 1, t) != sweep.mark) return;
        FillUnderOverhang(sweep, j, t, depth);
    }
}

float DiagonalThicknessSpread(const uint8_t* copy, int32_t size, int32_t rows, int32_t columns) {
    CheckCopy(size, rows, columns);
    int32_t minUpperLeft = rows + columns;
    int32_t minLowerRight = rows + columns;
    int32_t maxLowerLeft = 0;
    int32_t maxUpperRight = 0;
    int32_t before = 0;
    int32_t after = 0;

    // Down-right diagonals x - y = e, walked from their upper-left end.
    for (int32_t e = -(rows - 1); e <= columns - 1; ++e) {
        const int32_t y0 = e < 0 ? -e : 0;
        const int32_t length = Smaller(rows - y0, columns - (y0 + e));
        if (!MeasureDiagonalWall(copy, columns, y0 + e, y0, 1, 1, length, &before, &after)) continue;
        minLowerRight = Smaller(minLowerRight, after);
        minUpperLeft = Smaller(minUpperLeft, before);
    }
    // Up-right diagonals x + y = e, walked from their lower-left end.
    for (int32_t e = 0; e <= rows + columns - 2; ++e) {
        const int32_t y0 = e < rows ? e : rows - 1;
        const int32_t x0 = e - y0;
        const int32_t length = Smaller(y0 + 1, columns - x0);
        if (!MeasureDiagonalWall(copy, columns, x0, y0, 1, -1, length, &before, &after)) continue;
        maxLowerLeft = Larger(maxLowerLeft, before);
        maxUpperRight = Larger(maxUpperRight, after);
    }

    const int32_t walls[4] = {minUpperLeft, minLowerRight, maxLowerLeft, maxUpperRight};
    float sum = 0.0f;
    for (int32_t wall : walls) sum = static_cast<float>(static_cast<double>(sum) + wall);
    const float mean = static_cast<float>(static_cast<double>(sum) / 4.0);
    if (mean == 0.0f) return 1.0f;
    float deviation = 0.0f;
    for (int32_t wall : walls)
        deviation = static_cast<float>(static_cast<double>(deviation) +
                                       std::fabs(static_cast<double>(wall) - static_cast<double>(mean)));
    return static_cast<float>(static_cast<double>(deviation) / static_cast<double>(mean));
}
