#include "voiced/contour_measures.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "voiced/ascii_picture.h"

namespace {

char HoleGlyph(uint8_t value) { return value == 0 ? '.' : value == 1 ? '#' : static_cast<char>('0' + value); }

char SweepGlyph(uint8_t value) {
    return value == 0 ? '.' : value == 1 ? '#' : static_cast<char>('a' + value - 240);
}

TEST(RunsOverlap, ClosedIntervalsSharingAColumn) {
    const struct {
        BackgroundRun a, b;
        bool overlap;
    } cases[] = {
        {{0, 3, 0}, {3, 5, 0}, true},   // one shared end column
        {{0, 2, 0}, {3, 5, 0}, false},  // adjacent only
        {{0, 9, 0}, {3, 5, 0}, true},   // a contains b
        {{4, 4, 0}, {3, 5, 0}, true},   // b contains a
        {{6, 8, 0}, {3, 5, 0}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunsOverlap(c.a, c.b), c.overlap) << c.a.start << ".." << c.a.end;
        EXPECT_EQ(RunsOverlap(c.b, c.a), c.overlap);
    }
}

struct HoleCase {
    const char* name;
    std::vector<std::string> piece;
    int holes;
    std::vector<std::string> after;  // the padded copy after CountHoles
};

class CountHolesCase : public testing::TestWithParam<HoleCase> {};

TEST_P(CountHolesCase, CountsAndLabelsTheHoles) {
    const HoleCase& c = GetParam();
    Picture copy = Padded(Draw(c.piece));
    EXPECT_EQ(CountHoles(copy.pixels.data(), copy.pixels.size(), copy.rows, copy.columns), c.holes);
    EXPECT_EQ(Render(copy.pixels.data(), copy.rows, copy.columns, HoleGlyph), Lines(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, CountHolesCase,
    testing::Values(
        HoleCase{"SquareRing",
                 {"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"},
                 1,
                 {".........", ".#######.", ".#22222#.", ".#22222#.", ".#22222#.", ".#22222#.", ".#22222#.",
                  ".#######.", "........."}},
        // A one-pixel gap in the top wall is closed; the hole survives.
        HoleCase{"RingWithTopGap",
                 {"###.###", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"},
                 1,
                 {".........", ".#######.", ".#22222#.", ".#22222#.", ".#22222#.", ".#22222#.", ".#22222#.",
                  ".#######.", "........."}},
        // A gap in a side wall joins the inside to the outside.
        HoleCase{"RingWithSideGap",
                 {"#######", "#.....#", "#.....#", "......#", "#.....#", "#.....#", "#######"},
                 0,
                 {".........", ".#######.", ".#.....#.", ".#.....#.", ".......#.", ".#.....#.", ".#.....#.",
                  ".#######.", "........."}},
        // Background is 4-connected: holes touching at a corner stay apart.
        HoleCase{"CornerTouchingHoles",
                 {"########", "##..####", "##..####", "####..##", "####..##", "########", "########", "########"},
                 2,
                 {"..........", ".########.", ".##22####.", ".##22####.", ".####44##.", ".####44##.", ".########.",
                  ".########.", ".########.", ".........."}},
        // A hole one pixel wide in every row is closed row by row.
        HoleCase{"Slit",
                 {"#####", "##.##", "##.##", "##.##", "#####"},
                 0,
                 {".......", ".#####.", ".#####.", ".#####.", ".#####.", ".#####.", "......."}},
        // Open at the top: the inside takes the outside's 0 at once.
        HoleCase{"UUpright",
                 {"#....#", "#....#", "#....#", "######"},
                 0,
                 {"........", ".#....#.", ".#....#.", ".#....#.", ".######.", "........"}},
        // Open at the bottom: the inside is a region of its own until the
        // border row below merges it into the outside.
        HoleCase{"UUpsideDown",
                 {"######", "#....#", "#....#", "#....#"},
                 0,
                 {"........", ".######.", ".#....#.", ".#....#.", ".#....#.", "........"}}),
    [](const testing::TestParamInfo<HoleCase>& info) { return std::string(info.param.name); });

std::vector<std::pair<int, int>> Points(const Contour& contour) {
    std::vector<std::pair<int, int>> points;
    for (int i = 0; i < contour.count; ++i) points.emplace_back(contour.x[i], contour.y[i]);
    return points;
}

TEST(TraceContour, SinglePixelIsOnePoint) {
    Picture copy = Padded(Draw({"#"}));
    Contour contour;
    TraceContour(copy.pixels.data(), copy.pixels.size(), copy.rows, copy.columns, &contour);
    EXPECT_EQ(Points(contour), (std::vector<std::pair<int, int>>{{1, 1}}));
}

TEST(TraceContour, BlockIsWalkedClockwiseFromItsTopLeftPixel) {
    Picture copy = Padded(Draw({"###", "###", "###", "###", "###"}));
    Contour contour;
    TraceContour(copy.pixels.data(), copy.pixels.size(), copy.rows, copy.columns, &contour);
    EXPECT_EQ(Points(contour), (std::vector<std::pair<int, int>>{
                                   {1, 1}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {2, 5}, {1, 5}, {1, 4},
                                   {1, 3}, {1, 2}}));
}

TEST(TraceContour, OneStrokeIsWalkedOnBothSides) {
    // Down the arm and back up: the pixels of a one-pixel stroke come twice,
    // and the walk ends when it leaves the start the way it first did.
    Picture copy = Padded(Draw({"#..", ".#.", "..#"}));
    Contour contour;
    TraceContour(copy.pixels.data(), copy.pixels.size(), copy.rows, copy.columns, &contour);
    EXPECT_EQ(Points(contour), (std::vector<std::pair<int, int>>{{1, 1}, {2, 2}, {3, 3}, {2, 2}}));
}

TEST(TraceContour, HoleValuesCountAsFigure) {
    Picture copy = Padded(Draw({"#####", "#...#", "#...#", "#####"}));
    CountHoles(copy.pixels.data(), copy.pixels.size(), copy.rows, copy.columns);
    Contour contour;
    TraceContour(copy.pixels.data(), copy.pixels.size(), copy.rows, copy.columns, &contour);
    EXPECT_EQ(contour.count, 14);  // the outer ring only
}

struct SweepCase {
    const char* name;
    std::vector<std::string> piece;
    std::vector<std::pair<int, int>> sweeps;  // (side, limit), in order
    std::vector<std::string> after;           // the padded copy; a..d are sweeps 0..3
};

class SweepFillCase : public testing::TestWithParam<SweepCase> {};

TEST_P(SweepFillCase, FloodsTheOpenCorners) {
    const SweepCase& c = GetParam();
    Picture copy = Padded(Draw(c.piece));
    for (auto [side, limit] : c.sweeps)
        SweepFill(copy.pixels.data(), copy.pixels.size(), copy.rows, copy.columns, side, limit);
    EXPECT_EQ(Render(copy.pixels.data(), copy.rows, copy.columns, SweepGlyph), Lines(c.after));
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, SweepFillCase,
    testing::Values(
        SweepCase{"Diamond",
                  {"....#....", "...###...", "..#####..", ".#######.", "#########", ".#######.", "..#####..",
                   "...###...", "....#...."},
                  {{0, 5}, {1, 3}, {2, 3}, {3, 2}},
                  {"...........", ".aaaa#dddd.", ".aaa###ddd.", ".aa#####dd.", ".a#######d.", ".#########.",
                   ".b#######c.", ".bb#####cc.", ".bbb###ccc.", ".bbbb#cccc.", "..........."}},
        // Ink in the first column of the edge row: nothing to flood.
        SweepCase{"InkInFirstColumn", {"#..", "...", "..."}, {{0, 5}}, {".....", ".#...", ".....", ".....", "....."}},
        // The second column opens 6 deeper than the first: the mouth of
        // the inside, where a sweep with limit 5 stops...
        SweepCase{"DeepeningStops",
                  {"..#", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", "###"},
                  {{0, 5}},
                  {".....", ".a.#.", ".#.#.", ".#.#.", ".#.#.", ".#.#.", ".#.#.", ".#.#.", ".###.", "....."}},
        // ...and one with limit 6 goes on.
        SweepCase{"DeepeningWithinLimit",
                  {"..#", "#.#", "#.#", "#.#", "#.#", "#.#", "#.#", "###"},
                  {{0, 6}},
                  {".....", ".aa#.", ".#a#.", ".#a#.", ".#a#.", ".#a#.", ".#a#.", ".#a#.", ".###.", "....."}},
        // Under an obstacle the flood goes on sideways from the column before.
        SweepCase{"UnderAnOverhang",
                  {"....#", "..#.#", "....#", "#####"},
                  {{0, 5}},
                  {".......", ".aaaa#.", ".aa#a#.", ".aaaa#.", ".#####.", "......."}},
        // Beyond the edge row's first ink, only under the roof.
        SweepCase{"UnderARoof",
                  {"..###", ".....", "#####"},
                  {{0, 5}},
                  {".......", ".aa###.", ".aaaaa.", ".#####.", "......."}}),
    [](const testing::TestParamInfo<SweepCase>& info) { return std::string(info.param.name); });

struct SpreadCase {
    const char* name;
    std::vector<std::string> piece;
    float spread;
};

class DiagonalThicknessSpreadCase : public testing::TestWithParam<SpreadCase> {};

TEST_P(DiagonalThicknessSpreadCase, MeasuresTheWallAroundTheHole) {
    const SpreadCase& c = GetParam();
    Picture copy = Padded(Draw(c.piece));
    CountHoles(copy.pixels.data(), copy.pixels.size(), copy.rows, copy.columns);
    EXPECT_EQ(DiagonalThicknessSpread(copy.pixels.data(), copy.pixels.size(), copy.rows, copy.columns), c.spread);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DiagonalThicknessSpreadCase,
    testing::Values(SpreadCase{"EvenRing",
                               {"#######", "#.....#", "#.....#", "#.....#", "#.....#", "#.....#", "#######"},
                               0.0f},
                    // Walls 1, 1, 1 and 2 thick (the up-right walk meets the
                    // double right wall): mean 1.25, deviation 1.5.
                    SpreadCase{"ThickRightWall",
                               {"########", "#.....##", "#.....##", "#.....##", "#.....##", "#.....##", "########"},
                               1.2f},
                    // Lower and right walls 2 thick: the thinnest walls are 1
                    // (upper left) and 2 (lower right), the thickest 2 and 2.
                    SpreadCase{"ThickLowerRightWalls",
                               {"########", "#.....##", "#.....##", "#.....##", "#.....##", "#.....##", "########",
                                "########"},
                               0.857142866f}),
    [](const testing::TestParamInfo<SpreadCase>& info) { return std::string(info.param.name); });

TEST(DiagonalThicknessSpread, NoWallAtAllGivesOne) {
    // A hole pixel with background on every diagonal: all four counts are 0.
    std::vector<uint8_t> copy = {0, 0, 0, 0, 2, 0, 0, 0, 0};
    EXPECT_EQ(DiagonalThicknessSpread(copy.data(), 9, 3, 3), 1.0f);
}

TEST(ContourMeasuresDeathTest, CopySmallerThanItsRowsRaisesRangeFault) {
    std::vector<uint8_t> copy(24, 0);
    EXPECT_DEATH(CountHoles(copy.data(), 24, 5, 5), "0xE0000002");
    Contour contour;
    EXPECT_DEATH(TraceContour(copy.data(), 24, 5, 5, &contour), "0xE0000002");
    EXPECT_DEATH(SweepFill(copy.data(), 24, 5, 5, 0, 5), "0xE0000002");
    EXPECT_DEATH(DiagonalThicknessSpread(copy.data(), 24, 5, 5), "0xE0000002");
}

TEST(ContourMeasuresDeathTest, SweepSideOutsideTheFourCornersRaisesRangeFault) {
    std::vector<uint8_t> copy(25, 0);
    EXPECT_DEATH(SweepFill(copy.data(), 25, 5, 5, 4, 5), "0xE0000002");
}

TEST(ContourMeasuresDeathTest, FigureOnTheBorderRaisesRangeFault) {
    // The trace would step off the copy.
    std::vector<uint8_t> copy = {1, 1, 0, 0, 0, 0, 0, 0, 0};
    Contour contour;
    EXPECT_DEATH(TraceContour(copy.data(), 9, 3, 3, &contour), "0xE0000002");
}

}  // namespace
