// Pixel measures of one mark component held in a padded copy: a byte image
// of rows x columns, row-major, whose first and last rows and columns are
// background. On entry the interior holds 1 for ink and 0 for background.
#pragma once
#include <cstdint>

inline constexpr int32_t kContourCapacity = 576;

// An outline: count points in copy coordinates, with one flag per point.
struct Contour {
    int16_t count;
    uint8_t x[kContourCapacity];
    uint8_t y[kContourCapacity];
    uint8_t flag[kContourCapacity];
};

// A maximal horizontal sequence of background in one row, both ends inclusive.
struct BackgroundRun {
    int32_t start;
    int32_t end;
    int32_t label;
};

// The eight neighbour steps (dx, dy) clockwise on the screen from east (y
// grows downward), listed twice so a search may run 7 places past direction 7.
inline constexpr int8_t directionSteps[16][2] = {
    {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1},
    {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}, {-1, -1}, {0, -1}, {1, -1},
};

// True when the two closed column intervals share a column.
bool RunsOverlap(const BackgroundRun& a, const BackgroundRun& b);

// Number of holes (background regions, 4-connected, not reaching the
// border). Rewrites the copy: one-pixel gaps of a row become ink (1), the
// outside stays 0 and each hole gets its own even value from 2 upward.
// size is the byte size of the copy; a copy smaller than rows x columns
// raises RangeFault.
int32_t CountHoles(uint8_t* copy, int32_t size, int32_t rows, int32_t columns);

// The outer boundary of the figure (every nonzero byte), 8-connected,
// clockwise from the first nonzero byte in row-major order. Fills count, x
// and y; flags are left as they are.
void TraceContour(const uint8_t* copy, int32_t size, int32_t rows, int32_t columns, Contour* contour);

// Floods the background open to interior corner side (0 top-left, 1
// bottom-left, 2 bottom-right, 3 top-right) with 240 + side, one column at a
// time, and stops before a column that opens more than limit pixels deeper
// than the one before it.
void SweepFill(uint8_t* copy, int32_t size, int32_t rows, int32_t columns, int32_t side, int32_t limit);

// Unevenness of the wall around the holes of a copy after CountHoles (0
// outside, 1 ink, 2 and above hole): the mean relative deviation of the
// thinnest walls along down-right diagonals and the thickest along up-right
// ones. 0 for an even wall; 1 when all four counts are 0.
float DiagonalThicknessSpread(const uint8_t* copy, int32_t size, int32_t rows, int32_t columns);
