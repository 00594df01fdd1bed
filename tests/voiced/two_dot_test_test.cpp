#include "voiced/two_dot_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "voiced/ascii_picture.h"

namespace {

// A label image holding the lettered picture (A = label 1, B = label 2)
// with its top-left corner at quadrant (1, 12), and the pieces' boxes.
struct LabelledPair {
    std::vector<uint8_t> labels;
    ComponentBox boxes[2];
};

LabelledPair Label(const std::vector<std::string>& picture) {
    LabelledPair pair{InQuadrant(Draw(picture, true), 1, 12), {{24, 24, -1, -1}, {24, 24, -1, -1}}};
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 24; ++x) {
            const uint8_t label = pair.labels[y * 24 + x];
            if (label == 0) continue;
            ComponentBox& box = pair.boxes[label - 1];
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x), std::max(box.bottom, y)};
        }
    return pair;
}

struct ProfileCase {
    const char* name;
    std::vector<std::string> picture;  // the measured piece is A
    RowRunProfile profile;
};

class MeasureRowRunsCase : public testing::TestWithParam<ProfileCase> {};

TEST_P(MeasureRowRunsCase, ProfilesTheFirstRunOfEachRow) {
    const ProfileCase& c = GetParam();
    LabelledPair pair = Label(c.picture);
    RowRunProfile profile;
    MeasureRowRuns(pair.labels.data(), 576, 24, pair.boxes[0], 1, &profile);
    EXPECT_EQ(profile.bow, c.profile.bow);
    EXPECT_EQ(profile.slant, c.profile.slant);
    EXPECT_EQ(profile.meanWidth, c.profile.meanWidth);
    EXPECT_EQ(profile.maxWidth, c.profile.maxWidth);
}

INSTANTIATE_TEST_SUITE_P(
    Pieces, MeasureRowRunsCase,
    testing::Values(
        ProfileCase{"DiagonalStroke", {"A....", ".A...", "..A..", "...A.", "....A"}, {0.0f, 4.0f, 1.0f, 1.0f}},
        ProfileCase{"ArcBulgingLeft", {"..A", ".A.", "A..", "A..", "A..", ".A.", "..A"}, {4.0f, 0.0f, 1.0f, 1.0f}},
        ProfileCase{"ArcBulgingRight", {"A..", ".A.", "..A", "..A", "..A", ".A.", "A.."}, {-4.0f, 0.0f, 1.0f, 1.0f}},
        ProfileCase{"OneRow", {"AAA"}, {0.0f, 0.0f, 3.0f, 3.0f}},
        // Only the left run of the top row counts: centre 0.5, width 2.
        ProfileCase{"TwoRunsInTopRow", {"AA.AA", "AAAAA"}, {-0.428571433f, 1.5f, 3.5f, 5.0f}},
        // Another piece is passed over before the run and ends it.
        ProfileCase{"OtherPieceInTheBox", {"AAAAA", "BAABA"}, {0.142857149f, -0.5f, 3.5f, 5.0f}},
        // Widths 3, 2, 2: the mean is the single-precision 7 / 3.
        ProfileCase{"UnevenWidths", {"AAA", "AA.", "AA."}, {0.214285716f, -0.5f, 2.33333325f, 3.0f}}),
    [](const testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

struct RuleCase {
    const char* name;
    std::vector<std::string> picture;
    int32_t verdict;
};

class TwoDotTestRule : public testing::TestWithParam<RuleCase> {};

TEST_P(TwoDotTestRule, FirstMatchingRuleDecides) {
    LabelledPair pair = Label(GetParam().picture);
    const uint8_t list[2] = {1, 2};
    EXPECT_EQ(TwoDotTest(pair.labels.data(), 576, 24, pair.boxes, list), GetParam().verdict);
}

INSTANTIATE_TEST_SUITE_P(
    Pairs, TwoDotTestRule,
    testing::Values(
        // 1: a wide first piece is a stroke, whatever the second.
        RuleCase{"WideFirst", {"AAAAAA.B..", "AAAAAA..B.", ".........B", ".........B", ".........B", "........B.",
                               ".......B.."},
                 kVoicedTwoStrokes},
        // 2: a wide second piece.
        RuleCase{"WideSecond", {"A..BBBB", "A..BBBB", "A......"}, kVoicedTwoStrokes},
        // 3: the first bulges right; the second decides by its own bow.
        RuleCase{"FirstBulgesRightSecondStraight",
                 {"A.....B", ".A....B", "..A...B", "..A...B", "..A...B", ".A....B", "A.....B"}, kVoicedTwoStrokes},
        RuleCase{"BothBulgeRight", {"A...B..", ".A...B.", "..A...B", "..A...B", "..A...B", ".A...B.", "A...B.."},
                 kVoicedRing},
        // 4: "(" and ")": a ring broken in two.
        RuleCase{"Parentheses", {"..A...B..", ".A.....B.", "A.......B", "A.......B", "A.......B", ".A.....B.",
                                 "..A...B.."},
                 kVoicedRing},
        // 5: "(" first: strokes only when the second leans 5 more to the right.
        RuleCase{"BulgeThenSteepStroke",
                 {"..A.B.....", ".A...B....", "A.....B...", "A......B..", "A.......B.", ".A.......B", "..A......."},
                 kVoicedTwoStrokes},
        RuleCase{"BulgeThenUpright", {"..A...B", ".A....B", "A.....B", "A.....B", "A.....B", ".A....B", "..A...B"},
                 kVoicedRing},
        // 6: longest rows adding up to 10 ...
        RuleCase{"LongRowsTen", {"AAAAAA.BBBB", "A......B...", "A......B...", "A......B..."}, kVoicedTwoStrokes},
        // ... to 9 falls through to 8: the first leans down to the left.
        RuleCase{"LongRowsNine", {"AAAAAA.BBB", "A......B..", "A......B..", "A......B.."}, kVoicedRing},
        // 7: slanted strokes.
        RuleCase{"DiagonalStrokes", {"A...B....", ".A...B...", "..A...B..", "...A...B.", "....A...B"},
                 kVoicedTwoStrokes},
        // 8 and 9 on pieces three rows apart (score 3 + 3 + 4 = 10): the
        // first leaning down-left is a ring ...
        RuleCase{"OffsetLeaningLeft", {"..A...", ".A....", "A.....", ".....B", ".....B", ".....B"}, kVoicedRing},
        // ... leaning down-right, strokes.
        RuleCase{"OffsetLeaningRight", {"A.....", ".A....", "..A...", ".....B", ".....B", ".....B"},
                 kVoicedTwoStrokes},
        // 9: level dashes score 4, one row apart 6 (not above 6), two rows 8.
        RuleCase{"LevelDashes", {"A..B", "A..B", "A..B"}, kVoicedRing},
        RuleCase{"DashesOneRowApart", {"A...", "A..B", "A..B", "...B"}, kVoicedRing},
        RuleCase{"DashesTwoRowsApart", {"A...", "A...", "A..B", "...B", "...B"}, kVoicedTwoStrokes}),
    [](const testing::TestParamInfo<RuleCase>& info) { return std::string(info.param.name); });

TEST(TwoDotTestDeathTest, BoxPastTheLabelImageRaisesRangeFault) {
    std::vector<uint8_t> labels(576, 0);
    RowRunProfile profile;
    EXPECT_DEATH(MeasureRowRuns(labels.data(), 576, 24, ComponentBox{20, 22, 23, 24}, 1, &profile), "0xE0000002");
}

}  // namespace
