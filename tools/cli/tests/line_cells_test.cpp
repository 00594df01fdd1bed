/*
 * Checks how CutLine splits a line into cells and how ChooseCharacter decides between full-size
 * and small kana. Drawn pictures become ink images, are cut, and are compared by the column ranges
 * of their cells. The same drawing turned on its side holds the vertical path to the results of
 * the horizontal one. The kana test builds its answers by hand and so needs no model.
 */
#include <gtest/gtest.h>

#include "line_cells.h"
#include "pictures.h"
#include "text_choice.h"

namespace {

// The width comes from the first row, so a picture needs at least one row and the others must be
// as long as the first.
InkImage InkOf(const Picture& picture) {
    InkImage image = MakeInkImage(static_cast<int32_t>(picture[0].size()), static_cast<int32_t>(picture.size()));
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (picture[y][x] == '#') image.SetInk(x, y);
    return image;
}

// Keeps just the extent along the line, with right exclusive; the extent across it is the same for
// the cells of a line and is checked apart.
std::vector<std::pair<int32_t, int32_t>> Columns(const LineCells& line) {
    std::vector<std::pair<int32_t, int32_t>> columns;
    for (const CellBox& cell : line.cells) columns.push_back({cell.left, cell.right});
    return columns;
}

// A line at a pitch of 10 with a speck far above it: a solid character, one
// of three strokes with blank columns between them, a low full stop, two
// characters touching at one pixel.
const Picture kLine = {
    "....................................................",
    "...................................................#",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#............####################..",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#.##.........#########.##########..",
    "#########..#..#..#.##.........#########.##########..",
    "#########..#..#..#............#########.##########..",
};

TEST(CutLine, FindsBandPitchAndCells) {
    // The strokes at columns 11, 14 and 17 make one cell, 11 to 18. The last two characters meet
    // at column 39, which holds a single ink pixel; the cut falls there and the column goes to the
    // right-hand cell, 39 to 50.
    LineCells line = CutLine(InkOf(kLine), false);
    // Both ends of the band are inclusive: the characters fill rows 13 to 22, and the speck in row
    // 1 does not stretch it.
    EXPECT_EQ(line.bandStart, 13);
    EXPECT_EQ(line.bandEnd, 22);
    EXPECT_EQ(line.pitch, 10);
    // The strokes join, the full stop keeps its own cell, the touching pair
    // is cut at its lightest column near the pitch.
    EXPECT_EQ(Columns(line),
              (std::vector<std::pair<int32_t, int32_t>>{{0, 9}, {11, 18}, {19, 21}, {30, 39}, {39, 50}}));
    // Cells take the height of the band and not of their own ink, so even the full stop, two rows
    // high, spans 13 to 23. bottom is exclusive and therefore one more than bandEnd.
    for (const CellBox& cell : line.cells) {
        EXPECT_EQ(cell.top, 13);
        EXPECT_EQ(cell.bottom, 23);
    }
}

TEST(CutLine, CutsAColumnAsItsRowsTurned) {
    InkImage image = InkOf(kLine);
    LineCells across = CutLine(image, false);
    // Transposing swaps x and y, so the cells must be the same ones with left and top exchanged,
    // and right and bottom likewise.
    LineCells down = CutLine(Transpose(image), true);
    // An ASSERT, because the loop indexes both vectors with the same i and must not run when their
    // sizes differ.
    ASSERT_EQ(down.cells.size(), across.cells.size());
    for (size_t i = 0; i < down.cells.size(); ++i) {
        EXPECT_EQ(down.cells[i].left, across.cells[i].top);
        EXPECT_EQ(down.cells[i].top, across.cells[i].left);
        EXPECT_EQ(down.cells[i].right, across.cells[i].bottom);
        EXPECT_EQ(down.cells[i].bottom, across.cells[i].right);
    }
}

TEST(CutLine, BlankImageHasNoCells) {
    // A block whose edges are all 0 has no ink, so the picture is 30 x 10 of paper.
    EXPECT_TRUE(CutLine(InkOf(Block(30, 10, 0, 0, 0, 0)), false).cells.empty());
}

// Each candidate gets the same distance, 20, so a choice can rest on the codes and their order but
// not on how well they match.
CellAnswer Answer(std::vector<uint16_t> codes) {
    CellAnswer answer;
    for (uint16_t code : codes) answer.candidates.push_back(AnswerCandidate{code, 20});
    return answer;
}

// The same pair of codes is tried with extents of 26 and 18 beside the fixed 32, about 0.81 and
// 0.56 of it: the larger must give the full form and the smaller the small form, whichever of the
// two comes first among the candidates.
TEST(ChooseCharacter, TellsSmallKanaByTheirSize) {
    struct Case {
        std::vector<uint16_t> codes;
        int32_t extent;
        const char* text;
    } cases[] = {
        {{0x3084, 0x3083, 0x4E00}, 26, "や"}, {{0x3084, 0x3083}, 18, "ゃ"},  // full first, small alternate
        {{0x30C3, 0x30C4}, 26, "ツ"},         {{0x30C3, 0x30C4}, 18, "ッ"},  // the class is the small form
        {{0x3078, 0x30D8}, 18, "へ"},                                       // a twin, not a size pair
        {{0x3084, 0x4E00}, 18, "や"},                                       // no alternate offered
        {{}, 20, "〓"},
    };
    // The case without candidates expects the geta mark, so a cell that was not recognised still
    // leaves one character in the text.
    for (const Case& c : cases) EXPECT_EQ(ChooseCharacter(Answer(c.codes), c.extent, 32), c.text) << c.extent;
}

}  // namespace
