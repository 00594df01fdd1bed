#include "latin/glyph_cutting.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <utility>

#include "support/pictures.h"

namespace {

CellBox Whole(const InkImage& image) { return CellBox{0, 0, image.width, image.height}; }

// A W whose three arms meet only at its foot, a bar above a stroke two
// rows below it, and a lone pixel touching that stroke at no corner.
const Picture kComponents = {
    "#...#...#..##.",
    "#...#...#.....",
    ".#.#.#.#...#..",
    "..#...#...#...",
    "..........#..#",
};

bool SameRuns(const std::vector<GlyphPiece::Run>& runs, const std::vector<std::array<int32_t, 3>>& expected) {
    if (runs.size() != expected.size()) return false;
    for (size_t r = 0; r < runs.size(); ++r)
        if (runs[r].y != expected[r][0] || runs[r].left != expected[r][1] || runs[r].right != expected[r][2])
            return false;
    return true;
}

TEST(InkPieces, ComponentsAreEightConnectedNumberedByFirstPixelAndHeldRowByRow) {
    InkImage image = InkOf(kComponents);
    std::vector<GlyphPiece> pieces = InkPieces(image, Whole(image));
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_TRUE(SameRuns(pieces[0].runs, {{0, 0, 1}, {0, 4, 5}, {0, 8, 9}, {1, 0, 1}, {1, 4, 5}, {1, 8, 9}, {2, 1, 2},
                                          {2, 3, 4}, {2, 5, 6}, {2, 7, 8}, {3, 2, 3}, {3, 6, 7}}));
    EXPECT_EQ(pieces[0].pixels, 12);
    EXPECT_EQ(pieces[0].box.right, 9);
    EXPECT_EQ(pieces[0].box.bottom, 4);
    EXPECT_TRUE(SameRuns(pieces[1].runs, {{0, 11, 13}}));
    EXPECT_TRUE(SameRuns(pieces[2].runs, {{2, 11, 12}, {3, 10, 11}, {4, 10, 11}}));
    EXPECT_TRUE(SameRuns(pieces[3].runs, {{4, 13, 14}}));
    for (size_t p = 0; p < pieces.size(); ++p) EXPECT_EQ(pieces[p].component, static_cast<int32_t>(p));
    // A region in the image's own coordinates, the pieces beyond it left out.
    std::vector<GlyphPiece> lower = InkPieces(image, CellBox{9, 2, 14, 5});
    ASSERT_EQ(lower.size(), 2u);
    EXPECT_TRUE(SameRuns(lower[0].runs, {{2, 11, 12}, {3, 10, 11}, {4, 10, 11}}));
    EXPECT_EQ(lower[0].box.left, 10);
    EXPECT_EQ(lower[0].box.top, 2);
    EXPECT_EQ(lower[0].box.right, 12);
    EXPECT_EQ(lower[0].box.bottom, 5);
    EXPECT_TRUE(SameRuns(lower[1].runs, {{4, 13, 14}}));
}

// At an x-height of 10: an i (dot over stem), a colon, the two ticks of ",
// a speck of grain, and two letters apart.
const Picture kMarks = {
    "..##......##..##.##...........................",
    "..##......##..##.##...........................",
    "..............##.##...........................",
    "..............................................",
    "..##..................................#####...",
    "..##......##..........................#...#...",
    "..##......##..........................#...#...",
    "..##..................................#...#...",
    "..##.............................#....#...#...",
    "..##..................................#...#...",
    "..##......##..........................#####...",
    "..##......##.....................######.......",
    "..##...............................#######....",
    "..##..............................#.......#...",
};

TEST(CutGlyphPieces, JoinsDotsToStemsAndTicksToTicksButNotLettersApart) {
    InkImage image = InkOf(kMarks);
    std::vector<GlyphPiece> pieces = CutGlyphPieces(image, Whole(image), 10, true);
    // The speck of one pixel is grain; the rest in the order of centres:
    // the dot and the stem of the i, the dots of the colon, the ticks, the
    // ring and the bar below it.
    ASSERT_EQ(pieces.size(), 8u);
    EXPECT_TRUE(MayBeOneGlyph(pieces, 0, 1, 10));   // i
    EXPECT_TRUE(MayBeOneGlyph(pieces, 2, 3, 10));   // :
    EXPECT_TRUE(MayBeOneGlyph(pieces, 4, 5, 10));   // "
    EXPECT_FALSE(MayBeOneGlyph(pieces, 1, 2, 10));  // i and :, apart
    CellBox box;
    InkImage i = GlyphImage(pieces, 0, 1, box);
    EXPECT_EQ(box.left, 2);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.right, 4);
    EXPECT_EQ(box.bottom, 14);
    EXPECT_EQ(i.width, 2);
    EXPECT_EQ(i.height, 14);
}

// Two x-height letters touching at a thin join (rn at an x-height of 10),
// and an n alone, narrower than any pair.
const Picture kTouching = {
    ".............................",
    ".#######.###.........#.###...",
    ".##....##...#........##...#..",
    ".#.....#....#........#....#..",
    ".#.....#....#........#....#..",
    ".#.....#....#........#....#..",
    ".#.....#....#........#....#..",
    ".#.....#....#........#....#..",
    ".#.....#....#........#....#..",
    ".#.....#....#........#....#..",
    ".#.....#....#........#....#..",
};

TEST(CutGlyphPieces, CutsWideComponentsAtThinColumnsOnlyWhenAsked) {
    InkImage image = InkOf(kTouching);
    std::vector<GlyphPiece> whole = CutGlyphPieces(image, Whole(image), 10, false);
    ASSERT_EQ(whole.size(), 2u);
    std::vector<GlyphPiece> cut = CutGlyphPieces(image, Whole(image), 10, true);
    // The pair is cut at its thin stretches (the arm of the r, the arch of
    // the n), each part at least two pixels wide; the n alone is not cut.
    ASSERT_GE(cut.size(), 3u);
    size_t parts = cut.size() - 1;
    int32_t pixels = 0;
    for (size_t k = 0; k < parts; ++k) {
        EXPECT_EQ(cut[k].component, cut[0].component);
        EXPECT_GE(cut[k].box.right - cut[k].box.left, 2);
        if (k > 0) {
            EXPECT_EQ(cut[k - 1].box.right, cut[k].box.left);
        }
        pixels += cut[k].pixels;
    }
    EXPECT_EQ(pixels, whole[0].pixels);
    EXPECT_LE(cut[0].box.right, 7);  // the r's stem alone in the first part
    // The parts of one component may be one glyph again.
    EXPECT_TRUE(MayBeOneGlyph(cut, 0, parts - 1, 10));
    EXPECT_EQ(cut.back().pixels, whole[1].pixels);
}

// At an x-height of 10: an n whose arch broke a pixel from its right stem,
// an l three pixels off it, three arches a pixel apart (an m broken twice
// and more), and two o's a pixel apart.
const Picture kBroken = {
    ".#####......#...######.######.######....................",
    ".#.....#....#...#....#.#....#.#....#....................",
    ".#.....#....#...#....#.#....#.#....#....#######.#######.",
    ".#.....#....#...#....#.#....#.#....#....#.....#.#.....#.",
    ".#.....#....#...#....#.#....#.#....#....#.....#.#.....#.",
    ".#.....#....#...#....#.#....#.#....#....#.....#.#.....#.",
    ".#.....#....#...#....#.#....#.#....#....#.....#.#.....#.",
    ".#.....#....#...#....#.#....#.#....#....#.....#.#.....#.",
    ".#.....#....#...#....#.#....#.#....#....#.....#.#.....#.",
    ".#.....#....#...#....#.#....#.#....#....#######.#######.",
};

TEST(MayBeBrokenGlyph, JoinsAStrokeAPixelOrTwoOffTheRestOfALetter) {
    InkImage image = InkOf(kBroken);
    std::vector<GlyphPiece> pieces = CutGlyphPieces(image, Whole(image), 10, true);
    ASSERT_EQ(pieces.size(), 8u);  // the n's two pieces, the l, the arches, the o's
    struct Case {
        size_t first, last;
        bool broken;
        const char* what;
    } cases[] = {
        {0, 1, true, "the broken n"},
        {1, 2, false, "the n's stem and the l, three pixels apart"},
        {3, 4, true, "two arches, each a stroke wide, 13 pixels together"},
        {3, 5, false, "three arches, broken twice"},
        {6, 7, false, "two o's, neither a stroke"},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(MayBeOneGlyph(pieces, c.first, c.last, 10)) << c.what;
        EXPECT_EQ(MayBeBrokenGlyph(pieces, c.first, c.last, 10), c.broken) << c.what;
    }
}

// At an x-height of 10: two t's whose crossbars meet (10 columns, the join
// a row thick like each arm), and one t alone.
const Picture kJoinedTs = {
    "..#.....#.....#..",
    "..#.....#.....#..",
    "#########...#####",
    "..#.....#.....#..",
    "..#.....#.....#..",
    "..#.....#.....#..",
    "..#.....#.....#..",
    "..#.....#.....#..",
    "..##....##....##.",
};

TEST(CutJoinedPair, CutsTwoLettersJoinedAtACrossbarInTheMiddleOfTheJoin) {
    InkImage image = InkOf(kJoinedTs);
    std::vector<GlyphPiece> pieces = InkPieces(image, Whole(image));
    ASSERT_EQ(pieces.size(), 2u);
    std::optional<std::pair<GlyphPiece, GlyphPiece>> pair = CutJoinedPair(pieces[0], 10);
    ASSERT_TRUE(pair.has_value());
    // The join's columns (4 to 7) are as light as the arms beyond the
    // stems: the cut is the one nearest the middle.
    EXPECT_EQ(pair->first.box.left, 0);
    EXPECT_EQ(pair->first.box.right, 5);
    EXPECT_EQ(pair->second.box.left, 5);
    EXPECT_EQ(pair->second.box.right, 10);
    EXPECT_EQ(pair->first.pixels + pair->second.pixels, pieces[0].pixels);
    EXPECT_EQ(pair->first.component, pieces[0].component);
    // A t alone is too narrow to hold two letters.
    EXPECT_FALSE(CutJoinedPair(pieces[1], 10).has_value());
}

}  // namespace
