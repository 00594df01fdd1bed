#include "voiced/ring_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/model_store.h"
#include "normalize/size_normalize.h"
#include "support/alloc_failure.h"
#include "voiced/ascii_picture.h"
#include "voiced/voiced_resolver.h"

namespace {

constexpr uint8_t kLabel = 3;

// The piece as the only component of a label image, with its box's top-left
// corner at quadrant (2, 13), bearing kLabel.
int32_t RingTestOf(const std::vector<std::string>& piece) {
    Picture picture = Draw(piece);
    std::vector<uint8_t> labels = InQuadrant(picture, 2, 13);
    for (uint8_t& value : labels) value = value ? kLabel : 0;
    return RingTest(labels.data(), 24, 13, 2, 13 + picture.columns - 1, 2 + picture.rows - 1, kLabel);
}

std::vector<std::string> Disc(bool withHole) {
    // Every pixel within 4.2 of the centre of a 9 x 9 box; the hole is a
    // 2 x 2 block left of and above the centre.
    std::vector<std::string> rows;
    for (int y = -4; y <= 4; ++y) {
        std::string row;
        for (int x = -4; x <= 4; ++x) {
            bool hole = withHole && (x == -2 || x == -1) && (y == -2 || y == -1);
            row += x * x + y * y <= 4.2 * 4.2 && !hole ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

struct VerdictCase {
    const char* name;
    std::vector<std::string> piece;
    int32_t verdict;
};

class RingTestVerdict : public testing::TestWithParam<VerdictCase> {};

TEST_P(RingTestVerdict, JudgesThePiece) { EXPECT_EQ(RingTestOf(GetParam().piece), GetParam().verdict); }

INSTANTIATE_TEST_SUITE_P(
    Pieces, RingTestVerdict,
    testing::Values(
        // Too small to judge.
        VerdictCase{"Block3x3", {"###", "###", "###"}, kVoicedUndecided},
        // Elongation exactly 2.
        VerdictCase{"Block2x4", {"##", "##", "##", "##"}, kVoicedRing},
        // No hole, nothing enclosed: square outlines spread 1.22 and 1.01.
        VerdictCase{"Block3x5", {"###", "###", "###", "###", "###"}, kVoicedTwoStrokes},
        VerdictCase{"Block5x5", {"#####", "#####", "#####", "#####", "#####"}, kVoicedTwoStrokes},
        // A filled-in ring: round, spread 0.34.
        VerdictCase{"Disc", Disc(false), kVoicedRing},
        // Hole area 25 against 24 ink.
        VerdictCase{"SquareRing", {"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"},
                    kVoicedRing},
        // Its one-pixel gap is closed, so it has a hole.
        VerdictCase{"NearlyClosedRing", {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..#.#.."},
                    kVoicedRing},
        // Enclosed 30, total spread 1.44: 20 x 1.44 - 20 = 8.7 is not above 30.
        VerdictCase{"U", {"#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"}, kVoicedRing},
        VerdictCase{"Plus", {"...#...", "...#...", "...#...", "#######", "...#...", "...#...", "...#..."},
                    kVoicedTwoStrokes},
        // A small hole (ratio 0.125) in an even wall.
        VerdictCase{"ThickRing",
                    {"#########", "#########", "#########", "###...###", "###...###", "###...###", "#########",
                     "#########", "#########"},
                    kVoicedRing},
        // A small hole (ratio 0.052) in an uneven wall (spread 2.36): the
        // square outline (spread 0.86) decides.
        VerdictCase{"BlockWithSmallHole",
                    {"#########", "#..######", "#..######", "#########", "#########", "#########", "#########",
                     "#########", "#########"},
                    kVoicedTwoStrokes},
        VerdictCase{"DiscWithSmallHole", Disc(true), kVoicedRing},
        // Open pieces that half enclose background: a V (total 2.48) and a
        // C (total 1.98, 20 x 1.98 - 20 = 19.7 above 12) are strokes; a cup
        // (total 1.26, 5.3 against 9) is an open ring.
        VerdictCase{"V", {"#.......#", ".#.....#.", "..#...#..", "...#.#...", "....#...."}, kVoicedTwoStrokes},
        VerdictCase{"C", {"#####", "#....", "#....", "#....", "#####"}, kVoicedTwoStrokes},
        VerdictCase{"Cup", {"#...#", "#...#", "#...#", ".###."}, kVoicedRing}),
    [](const testing::TestParamInfo<VerdictCase>& info) { return std::string(info.param.name); });

TEST(RingTest, CopiesOnlyThePieceBearingItsLabel) {
    // A 5 x 5 block whose middle bears another label: copied alone, the
    // piece is a ring around a 3 x 3 hole.
    std::vector<uint8_t> labels = InQuadrant(Draw({"#####", "#####", "#####", "#####", "#####"}), 0, 14);
    EXPECT_EQ(RingTest(labels.data(), 24, 14, 0, 18, 4, 1), kVoicedTwoStrokes);
    for (int r = 1; r <= 3; ++r)
        for (int c = 15; c <= 17; ++c) labels[r * 24 + c] = 2;
    EXPECT_EQ(RingTest(labels.data(), 24, 14, 0, 18, 4, 1), kVoicedRing);
}

TEST(RingTest, NoMemoryForTheCopyIsNoDecision) {
    std::vector<uint8_t> labels = InQuadrant(Draw({"#####", "#####", "#####", "#####", "#####"}));
    AllocationFailure failure(0);
    EXPECT_EQ(RingTest(labels.data(), 24, 0, 0, 4, 4, 1), kVoicedUndecided);
}

TEST(RingTestDeathTest, BoxSideOf24OverrunsTheIndexMaps) {
    std::vector<uint8_t> labels(576, 0);
    for (int c = 0; c < 24; ++c) labels[c] = labels[23 * 24 + c] = 1;  // 24 x 24, elongation 1
    EXPECT_DEATH(RingTest(labels.data(), 24, 0, 0, 23, 23, 1), "0xE0000002");
}

TEST(RingTestDeathTest, BoxOutsideTheLabelImageRaisesRangeFault) {
    std::vector<uint8_t> labels(576, 0);
    EXPECT_DEATH(RingTest(labels.data(), 24, 18, 20, 23, 24, 1), "0xE0000002");
    EXPECT_DEATH(RingTest(labels.data(), 24, -1, 0, 4, 4, 1), "0xE0000002");
}

TEST(GridMaps, StretchTheBoxOntoFifteenCells) {
    // The ring test's index maps: entries 1..n onto 0..14.
    const struct {
        int n;
        std::vector<int> entries;
    } cases[] = {
        {1, {14}},
        {3, {3, 10, 14}},
        {5, {1, 5, 8, 12, 14}},
        {7, {1, 3, 5, 8, 10, 12, 14}},
        {21, {0, 1, 1, 2, 3, 4, 4, 5, 6, 6, 7, 8, 8, 9, 10, 11, 11, 12, 13, 13, 14}},
    };
    for (const auto& c : cases) {
        int32_t map[24] = {};
        MapRange(map, 24, 1, c.n, 0, 14);
        EXPECT_EQ(std::vector<int>(map + 1, map + 1 + c.n), c.entries) << "n = " << c.n;
    }
}

Contour GridOf(const std::vector<std::pair<int, int>>& points, const std::vector<int>& flags) {
    Contour grid{};
    grid.count = static_cast<int16_t>(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        grid.x[i] = static_cast<uint8_t>(points[i].first);
        grid.y[i] = static_cast<uint8_t>(points[i].second);
        grid.flag[i] = static_cast<uint8_t>(flags[i]);
    }
    return grid;
}

TEST(RadiusSpread, MeanAbsoluteDeviationOfTheSelectedRadii) {
    // Radii 7, 7, 7, 7 (flag 1) and 0, 5 (flag 0).
    Contour grid = GridOf({{7, 0}, {14, 7}, {7, 14}, {0, 7}, {7, 7}, {10, 11}}, {1, 1, 1, 1, 0, 0});
    EXPECT_EQ(RadiusSpread(grid, 1), 0.0f);
    EXPECT_EQ(RadiusSpread(grid, 0), 2.5f);
}

TEST(RadiusSpread, SumsInSinglePrecision) {
    // Radii 7, sqrt(2) and sqrt(5): each sum rounded to single precision
    // gives 2.29993725; carried in double to the end it would be 2.29993749.
    Contour grid = GridOf({{0, 7}, {8, 8}, {9, 8}}, {1, 1, 1});
    EXPECT_EQ(RadiusSpread(grid, 1), 2.29993725f);
}

TEST(RadiusSpread, NoSelectedPointGivesNaN) {
    Contour grid = GridOf({{7, 0}, {0, 7}}, {1, 1});
    EXPECT_TRUE(std::isnan(RadiusSpread(grid, 0)));
}

TEST(RadiusSpread, SquareOutlinesMatchTheirSinglePrecisionFigures) {
    // The spreads behind the verdicts above, traced and mapped as the ring
    // test does: 3 x 5 block 1.22, 5 x 5 block 1.01, plus 1.28, disc 0.34.
    const struct {
        std::vector<std::string> piece;
        float spread;
    } cases[] = {
        {{"###", "###", "###", "###", "###"}, 1.22423053f},
        {{"#####", "#####", "#####", "#####", "#####"}, 1.00825143f},
        {{"...#...", "...#...", "...#...", "#######", "...#...", "...#...", "...#..."}, 1.27879238f},
        {Disc(false), 0.342888445f},
    };
    for (const auto& c : cases) {
        Picture copy = Padded(Draw(c.piece));
        Contour contour;
        TraceContour(copy.pixels.data(), copy.pixels.size(), copy.rows, copy.columns, &contour);
        int32_t mapX[24] = {};
        int32_t mapY[24] = {};
        MapRange(mapX, 24, 1, copy.columns - 2, 0, 14);
        MapRange(mapY, 24, 1, copy.rows - 2, 0, 14);
        Contour grid = contour;
        for (int i = 0; i < contour.count; ++i) {
            grid.x[i] = static_cast<uint8_t>(mapX[contour.x[i]]);
            grid.y[i] = static_cast<uint8_t>(mapY[contour.y[i]]);
            grid.flag[i] = 1;
        }
        EXPECT_EQ(RadiusSpread(grid, 1), c.spread) << c.piece[0];
    }
}

struct NeighbourCase {
    std::vector<uint8_t> around;  // the eight neighbours of the point
    uint8_t outer, inner;
};

class MarkContourPointsCase : public testing::TestWithParam<NeighbourCase> {};

TEST_P(MarkContourPointsCase, FlagsFromTheEightNeighbours) {
    const NeighbourCase& c = GetParam();
    // A 5 x 5 copy with the point at (2, 2); its neighbours in directionSteps order.
    std::vector<uint8_t> copy(25, 1);
    for (int d = 0; d < 8; ++d) copy[(2 + directionSteps[d][1]) * 5 + 2 + directionSteps[d][0]] = c.around[d];
    Contour contour{};
    contour.count = 1;
    contour.x[0] = 2;
    contour.y[0] = 2;
    MarkContourPoints(copy.data(), 25, 5, 5, &contour, kOuterSide);
    EXPECT_EQ(contour.flag[0], c.outer);
    MarkContourPoints(copy.data(), 25, 5, 5, &contour, kInnerSide);
    EXPECT_EQ(contour.flag[0], c.inner);
}

INSTANTIATE_TEST_SUITE_P(Neighbourhoods, MarkContourPointsCase,
                         testing::Values(NeighbourCase{{1, 1, 1, 1, 1, 1, 1, 1}, 0, 1},
                                         NeighbourCase{{1, 1, 1, 1, 1, 1, 1, 240}, 1, 1},
                                         NeighbourCase{{1, 1, 1, 239, 1, 1, 1, 1}, 0, 1},
                                         NeighbourCase{{1, 0, 1, 1, 1, 1, 1, 1}, 0, 0},
                                         NeighbourCase{{255, 1, 1, 1, 0, 1, 1, 1}, 1, 0}));

}  // namespace
