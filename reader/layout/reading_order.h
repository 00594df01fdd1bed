// The order in which the blocks of a page are read.
#pragma once
#include <vector>

#include "page_layout.h"

// Sorts blocks into reading order by cutting the page along the blank
// bands between them, recursively. A page set mostly vertically (by the
// area of its lines) is cut into rows first, top to bottom, each row into
// columns of blocks right to left. A page set across loses its running
// head and foot first (a top or bottom row of single lines), is then cut
// into columns left to right where every column is at least
// kColumnCharacters wide or a sliver (blocks narrower than kSliverShare of
// a character; the columns of a two-column page read one after the other,
// never line by line across the gutter), else into rows top to
// bottom, else into columns. Blocks no blank band parts read top to bottom.
void OrderBlocks(std::vector<TextBlock>& blocks, int32_t characterSize);

inline constexpr int32_t kColumnCharacters = 8;
inline constexpr double kSliverShare = 0.5;
