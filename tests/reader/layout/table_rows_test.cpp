// Joining the columns of tables set without rules, on blocks of square
// glyphs placed by hand.
#include <gtest/gtest.h>

#include "layout/ink_runs.h"
#include "layout/table_rows.h"

namespace {

constexpr int32_t kGlyph = 24;
constexpr int32_t kPitch = 28;
constexpr int32_t kLineStep = 48;

// A row of count glyphs from (x, y).
std::vector<LayoutBox> Row(int32_t x, int32_t y, int32_t count) {
    std::vector<LayoutBox> glyphs;
    for (int32_t k = 0; k < count; ++k) glyphs.push_back(LayoutBox{x + k * kPitch, y, x + k * kPitch + kGlyph, y + kGlyph});
    return glyphs;
}

InkBlock BlockOf(const std::vector<std::vector<LayoutBox>>& rows) {
    std::vector<LayoutBox> pieces;
    for (const std::vector<LayoutBox>& row : rows) pieces.insert(pieces.end(), row.begin(), row.end());
    return InkBlock{Union(pieces), pieces, {}};
}

TEST(TableRows, ABlockInsideARowedBlockJoinsItWhereItSharesItsRows) {
    // A listing of six rows, descriptions at x 260; the first three rows'
    // commands and a third command running across the gutter make one
    // block, the next two commands (x 60, rows 3 and 4) another inside its
    // box; moved half a row down, they share none of its rows.
    std::vector<std::vector<LayoutBox>> listing;
    for (int32_t row = 0; row < 6; ++row) listing.push_back(Row(260, 60 + row * kLineStep, 10));
    for (int32_t row = 0; row < 2; ++row) listing.push_back(Row(60, 60 + row * kLineStep, 3));
    listing.push_back(Row(60, 60 + 2 * kLineStep, 12));
    for (int32_t offset : {0, kLineStep / 2}) {
        SCOPED_TRACE(offset);
        InkBlock commands = BlockOf({Row(60, 60 + 3 * kLineStep + offset, 3), Row(60, 60 + 4 * kLineStep + offset, 4)});
        std::vector<InkBlock> joined = JoinTableColumns({BlockOf(listing), commands}, kGlyph, nullptr);
        EXPECT_EQ(joined.size(), offset == 0 ? 1u : 2u);
    }
}

TEST(TableRows, RowsArePartedAtTheGuttersAndRubyGoesWithTheCellUnderIt) {
    // Two rows, each a command (x 60 to 140) and a description from x 200;
    // ruby over the description of the second row.
    BlockLines rows;
    for (int32_t row = 0; row < 2; ++row) {
        std::vector<LayoutBox> pieces = Row(60, 60 + row * kLineStep, 3), description = Row(200, 60 + row * kLineStep, 6);
        pieces.insert(pieces.end(), description.begin(), description.end());
        rows.lines.push_back(Union(pieces));
        rows.pieces.push_back(pieces);
    }
    rows.ruby.push_back(RubyRun{LayoutBox{230, 95, 290, 105}, 1});
    BlockLines cells = CellsOfRows(rows, {InkRun{140, 200}});
    ASSERT_EQ(cells.lines.size(), 4u);
    EXPECT_EQ(cells.lines[0].right, 140);
    EXPECT_EQ(cells.lines[1].left, 200);
    EXPECT_EQ(cells.lines[2].top, 60 + kLineStep);
    ASSERT_EQ(cells.ruby.size(), 1u);
    EXPECT_EQ(cells.ruby[0].line, 3u);
    EXPECT_EQ(CellsOfRows(rows, {}).lines.size(), 2u);
}

}  // namespace
