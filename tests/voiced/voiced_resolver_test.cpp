/*
 * Tests how the top-right 24 x 24 quadrant of a character image is judged, first stage by stage
 * and then through ResolveVoicedPair. LabelComponents numbers the connected pieces and boxes them;
 * SelectMarkComponents looks for labels in a search rectangle and keeps pieces whose whole box
 * lies in a containment rectangle. The number kept picks the path: none is undecided, one goes to
 * the ring test, two to the two-dot test, and three or more count as a ring. Both rectangles come
 * from markRegionTable, indexed by pair. Pictures are drawn as text, and bad indices or rectangles
 * are expected to end the process.
 */
#include "voiced/voiced_resolver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "voiced/ascii_picture.h"
#include "voiced/kana_pictures.h"

// Found by argument lookup from gtest and the standard library.
static bool operator==(const ComponentBox& a, const ComponentBox& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Lets a failed comparison show the box as (left, top, right, bottom), the same order as the
// initialisers in the cases below.
static std::ostream& operator<<(std::ostream& out, const ComponentBox& box) {
    return out << '(' << box.left << ", " << box.top << ", " << box.right << ", " << box.bottom << ')';
}

namespace {

// One character per label keeps the rendered rows aligned with the picture: 9 gives '9', 10 gives
// 'a', 12 gives 'c'. Letters run out after label 35.
char LabelGlyph(uint8_t label) {
    return label == 0 ? '.' : label < 10 ? static_cast<char>('0' + label) : static_cast<char>('a' + label - 10);
}

struct LabelCase {
    const char* name;
    std::vector<std::string> picture;
    std::vector<std::string> labels;
    // Entry k belongs to label k + 1, and all four bounds are inclusive, so a single pixel has
    // left == right and top == bottom.
    std::vector<ComponentBox> boxes;
};

class LabelComponentsCase : public testing::TestWithParam<LabelCase> {};

TEST_P(LabelComponentsCase, NumbersThePiecesAndBoxesThem) {
    const LabelCase& c = GetParam();
    Picture picture = Draw(c.picture);
    // Filled with a value that is no expected label, so the comparison also proves that background
    // pixels are written as 0 and not just left alone.
    std::vector<uint8_t> labels(picture.pixels.size(), 0xAA);
    ComponentBox boxes[kMaxComponents];
    int32_t count = -1;
    LabelComponents(picture.pixels.data(), picture.rows, picture.columns, &count, labels.data(), boxes);
    EXPECT_EQ(Render(labels.data(), picture.rows, picture.columns, LabelGlyph), Lines(c.labels));
    // A wrong count must stop the test here, because the next line uses it as the end of a range
    // in boxes.
    ASSERT_EQ(count, static_cast<int32_t>(c.boxes.size()));
    EXPECT_EQ(std::vector<ComponentBox>(boxes, boxes + count), c.boxes);
}

// CornerContact shows that touching diagonally is enough to join pixels. Final labels have no gaps
// after a merge: in MergeKeepsTheFirstLabel label 1 disappears, 2 becomes 1 and 3 becomes 2, which
// is why the right-hand column's box comes first.
INSTANTIATE_TEST_SUITE_P(
    Pictures, LabelComponentsCase,
    testing::Values(
        LabelCase{"CornerContact", {"#..", ".#.", "..#"}, {"1..", ".1.", "..1"}, {{0, 0, 2, 2}}},
        LabelCase{"UShape", {"#..#", "#..#", "####"}, {"1..1", "1..1", "1111"}, {{0, 0, 3, 2}}},
        // The right arm is labelled first; the left arm is merged into it.
        LabelCase{"VRightArmHigher",
                  {".....#", "#...#.", ".#.#..", "..#..."},
                  {".....1", "1...1.", ".1.1..", "..1..."},
                  {{0, 0, 5, 3}}},
        // Separate pieces in the order their first runs were met.
        LabelCase{"Pieces", {"..#.##", "#.....", "#..#.."}, {"..1.22", "3.....", "3..4.."},
                  {{2, 0, 2, 0}, {4, 0, 5, 0}, {0, 1, 0, 2}, {3, 2, 3, 2}}},
        // The bottom run takes label 3 on its left first and absorbs label 1
        // on its right; the merged piece keeps 3 and so ranks after 2.
        LabelCase{"MergeKeepsTheFirstLabel",
                  {"......#...#", "...#..#...#", "..######..."},
                  {"......2...1", "...2..2...1", "..222222..."},
                  {{10, 0, 10, 1}, {2, 0, 7, 2}}}),
    [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

TEST(LabelComponents, StopsAtOneHundredActiveLabels) {
    // 144 isolated dots on the even rows and columns: 12 a row.
    std::vector<uint8_t> image(kQuadrantBytes, 0);
    for (int y = 0; y < 24; y += 2)
        for (int x = 0; x < 24; x += 2) image[y * 24 + x] = 1;
    std::vector<uint8_t> labels(kQuadrantBytes, 0);
    ComponentBox boxes[kMaxComponents];
    int32_t count = 0;
    LabelComponents(image.data(), 24, 24, &count, labels.data(), boxes);
    EXPECT_EQ(count, 100);
    // Rows 0 to 14 use up 8 x 12 = 96 labels, so row 16 gets 97 to 100 at columns 0, 2, 4 and 6.
    EXPECT_EQ(labels[16 * 24 + 6], 100);  // the hundredth dot
    EXPECT_EQ(boxes[99], (ComponentBox{6, 16, 6, 16}));
    // The other 44 dots, from column 8 of row 16 onwards, must stay unlabelled instead of sharing
    // or wrapping a label.
    for (int i = 16 * 24 + 8; i < kQuadrantBytes; ++i) EXPECT_EQ(labels[i], 0) << "pixel " << i;
}

// A box equal to the rectangle is inside. The other four boxes each cross a single side by one
// pixel: left, bottom, top and right in turn.
TEST(BoxInside, BoundsAreInclusive) {
    const ComponentBox rect{6, 0, 23, 14};
    EXPECT_TRUE(BoxInside(rect, rect));
    EXPECT_FALSE(BoxInside(ComponentBox{5, 0, 23, 14}, rect));
    EXPECT_FALSE(BoxInside(ComponentBox{6, 0, 23, 15}, rect));
    EXPECT_FALSE(BoxInside(ComponentBox{6, -1, 20, 10}, rect));
    EXPECT_FALSE(BoxInside(ComponentBox{6, 0, 24, 10}, rect));
}

// Labels and selects the picture placed at (row, column) of a quadrant
// with the mark region of pairIndex.
std::vector<uint8_t> Selected(const std::vector<uint8_t>& quadrant, int pairIndex) {
    std::vector<uint8_t> labels(kQuadrantBytes);
    ComponentBox boxes[kMaxComponents];
    int32_t pieces = 0;
    // Labelling has to come first: selection finds labels in this image and needs the boxes filled
    // in for them. The piece count itself is not passed on.
    LabelComponents(quadrant.data(), 24, 24, &pieces, labels.data(), boxes);
    const MarkRegion& region = markRegionTable[pairIndex];
    uint8_t list[kMaxComponents];
    int32_t count = -1;
    SelectMarkComponents(labels.data(), 24, 24, boxes, region.searchRect, region.containmentRect, &count, list);
    return std::vector<uint8_t>(list, list + count);
}

struct ContainmentCase {
    const char* name;
    std::vector<std::string> piece;
    // Row comes first here, whereas ComponentBox starts with the column.
    int row, column;
    std::vector<int> acceptedBy;  // pair indices
};

class SelectByPair : public testing::TestWithParam<ContainmentCase> {};

TEST_P(SelectByPair, KeepsPiecesInsideThePairsRectangle) {
    const ContainmentCase& c = GetParam();
    std::vector<uint8_t> quadrant = InQuadrant(Draw(c.piece), c.row, c.column);
    for (int pair = 0; pair < 6; ++pair) {
        bool accepted = std::find(c.acceptedBy.begin(), c.acceptedBy.end(), pair) != c.acceptedBy.end();
        // A lone piece always gets label 1, so the selection is either {1} or empty.
        EXPECT_EQ(Selected(quadrant, pair), accepted ? std::vector<uint8_t>{1} : std::vector<uint8_t>{})
            << "pair " << pair;
    }
}

// FromColumn4 and FromColumn6 cover the same rows and both end at column 14, so only their left
// edge makes the difference. The last two cases show that fitting the containment rectangle is not
// enough without a pixel in the search rectangle.
INSTANTIATE_TEST_SUITE_P(
    Pieces, SelectByPair,
    testing::Values(
        // Box (13, 2)-(20, 15): too low for the rectangles ending at row 14.
        ContainmentCase{"ReachingRow15",
                        {"########", "#.......", "#.......", "#.......", "#.......", "#.......", "#.......",
                         "#.......", "#.......", "#.......", "#.......", "#.......", "#.......", "#......."},
                        2, 13, {2, 3, 5}},
        // Box from column 4: only the widest rectangle holds it.
        ContainmentCase{"FromColumn4", {"###########", "..........#"}, 3, 4, {5}},
        ContainmentCase{"FromColumn6", {"#########", "........#"}, 3, 6, {0, 1, 2, 3, 4, 5}},
        // A stroke of the body through the corner, top to bottom.
        ContainmentCase{"BodyStroke", std::vector<std::string>(24, "#"), 0, 14, {}},
        // Inside every rectangle but with no pixel in the search corner.
        ContainmentCase{"LeftOfTheCorner", {"#####", "#####"}, 0, 7, {}},
        ContainmentCase{"BelowTheCorner", {"#####", "#####"}, 10, 15, {}}),
    [](const testing::TestParamInfo<ContainmentCase>& info) { return std::string(info.param.name); });

TEST(SelectMarkComponents, OrderIsColumnByColumnThenTopDown) {
    // Labels 1..3 are created top-down; the selection meets 3 first (the
    // leftmost column, 13), then 1 above 2 (both in column 15).
    std::vector<uint8_t> quadrant = InQuadrant(Draw({"..##", "....", "..#.", "#...", "#..."}), 1, 13);
    // The order matters beyond this function: TwoDotTest takes such a list, and its rules treat
    // the first and second piece differently.
    EXPECT_EQ(Selected(quadrant, 0), (std::vector<uint8_t>{3, 1, 2}));
}

TEST(SelectMarkComponentsDeathTest, SearchOutsideTheLabelImageRaisesRangeFault) {
    std::vector<uint8_t> labels(kQuadrantBytes, 0);
    ComponentBox boxes[kMaxComponents];
    uint8_t list[kMaxComponents];
    int32_t count = 0;
    const ComponentBox inside{0, 0, 23, 23};
    // Column 24 of rows 0 to 9 would still fall inside the 576-byte buffer, as column 0 of the
    // next row, so the fault has to come from checking the column and not the flat index.
    EXPECT_DEATH(SelectMarkComponents(labels.data(), 24, 24, boxes, ComponentBox{12, 0, 24, 9}, inside, &count, list),
                 "0xE0000002");
    EXPECT_DEATH(SelectMarkComponents(labels.data(), 24, 24, boxes, ComponentBox{12, -1, 23, 9}, inside, &count, list),
                 "0xE0000002");
}

struct DispatchCase {
    const char* name;
    std::vector<std::string> picture;  // placed at quadrant (1, 12)
    int32_t result;
};

class ResolveVoicedPairDispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(ResolveVoicedPairDispatch, DecidesByTheNumberOfPieces) {
    std::vector<uint8_t> quadrant = InQuadrant(Draw(GetParam().picture), 1, 12);
    EXPECT_EQ(ResolveVoicedPair(quadrant.data(), 0), GetParam().result);
}

// Nothing and SmallBlock give the same result by different paths: no piece selected, and one piece
// that the ring test finds too small to judge.
INSTANTIATE_TEST_SUITE_P(
    Marks, ResolveVoicedPairDispatch,
    testing::Values(
        DispatchCase{"Nothing", {"."}, kVoicedUndecided},
        // One piece: the ring test's answer, whatever it is.
        DispatchCase{"SmallBlock", {"###", "###", "###"}, kVoicedUndecided},
        DispatchCase{"Ring", {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."}, kVoicedRing},
        DispatchCase{"Plus", {"...#...", "...#...", "...#...", "#######", "...#...", "...#...", "...#..."},
                     kVoicedTwoStrokes},
        // Two pieces: the two-dot test's.
        DispatchCase{"TwoStrokes", {"#...#....", ".#...#...", "..#...#..", "...#...#.", "....#...#"}, kVoicedTwoStrokes},
        DispatchCase{"TwoArcs", {"..#...#..", ".#.....#.", "#.......#", "#.......#", "#.......#", ".#.....#.", "..#...#.."},
                     kVoicedRing},
        // Three pieces count as a ring without a test.
        DispatchCase{"ThreeStrokes", {"#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#", "#.#.#"}, kVoicedRing}),
    [](const testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

TEST(ResolveVoicedPair, DotsBeyondTheLabelLimitLeaveTheMarkInManyPieces) {
    std::vector<uint8_t> quadrant(kQuadrantBytes, 0);
    for (int y = 0; y < 24; y += 2)
        for (int x = 0; x < 24; x += 2) quadrant[y * 24 + x] = 1;
    // Labels only run out in row 16, so dots near the top keep theirs. More than two are selected,
    // and the ring answer follows from their number alone.
    EXPECT_EQ(ResolveVoicedPair(quadrant.data(), 0), kVoicedRing);
}

TEST(ResolveVoicedPairDeathTest, PairIndexOutsideTheTableRaisesRangeFault) {
    std::vector<uint8_t> quadrant(kQuadrantBytes, 0);
    // Valid indices are 0 to kMarkRegionRows - 1; the two calls try the nearest value on either
    // side.
    EXPECT_DEATH(ResolveVoicedPair(quadrant.data(), kMarkRegionRows), "0xE0000002");
    EXPECT_DEATH(ResolveVoicedPair(quadrant.data(), -1), "0xE0000002");
}

struct KanaCase {
    const char* name;
    // Only the address is taken when the suite is registered; the picture is read when the test
    // runs, so the order in which globals are initialised does not matter.
    const std::vector<std::string>* image;  // 48 x 48
    int pairIndex;
    int32_t result;
};

class WholeKana : public testing::TestWithParam<KanaCase> {};

TEST_P(WholeKana, TopRightQuadrantDecidesThePair) {
    const KanaCase& c = GetParam();
    Picture image = Draw(*c.image);
    // Both sizes are asserted before the copy, which reads up to pixel 23 x 48 + 47 = 1151.
    // Another width would shear the rows, and a smaller picture would be read past its end.
    ASSERT_EQ(image.rows, 48);
    ASSERT_EQ(image.columns, 48);
    // The quadrant is image rows 0..23, columns 24..47.
    std::vector<uint8_t> quadrant(kQuadrantBytes);
    // Adding 24 skips the left half of each image row: quadrant pixel (1, 0) comes from image
    // pixel 48 + 24 = 72.
    for (int r = 0; r < 24; ++r)
        for (int col = 0; col < 24; ++col) quadrant[r * 24 + col] = image.pixels[r * 48 + 24 + col];
    EXPECT_EQ(ResolveVoicedPair(quadrant.data(), c.pairIndex), c.result);
}

// Ba and Pa share index 0, and Bu and Pu share index 3. The index only chooses the rectangles, so
// the pixels alone must separate two strokes from a ring.
INSTANTIATE_TEST_SUITE_P(Kana, WholeKana,
                         testing::Values(KanaCase{"Ha", &kana::kHa, 0, kVoicedUndecided},
                                         KanaCase{"Ba", &kana::kBa, 0, kVoicedTwoStrokes},
                                         KanaCase{"Pa", &kana::kPa, 0, kVoicedRing},
                                         KanaCase{"PaBrokenRing", &kana::kPaBroken, 0, kVoicedRing},
                                         KanaCase{"Bu", &kana::kBu, 3, kVoicedTwoStrokes},
                                         KanaCase{"Pu", &kana::kPu, 3, kVoicedRing}),
                         [](const testing::TestParamInfo<KanaCase>& info) { return std::string(info.param.name); });

}  // namespace
