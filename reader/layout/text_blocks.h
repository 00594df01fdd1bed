// Grouping the ink of a page into blocks of text.
#pragma once
#include <vector>

#include "ink_runs.h"
#include "page_layout.h"

struct InkBlock {
    LayoutBox box;                       // the smallest box holding its pieces
    std::vector<LayoutBox> components;   // its pieces of ink
    std::vector<InkRun> gutters;         // a table's, left to right: the blank bands between its columns
    bool vertical = false;               // its lines run down, as JoinTableColumns decides it
};

// The groups of pieces of page (components, as InkComponents gives them)
// lying closer than about a character and a half to one another (of the
// distance between neighbouring characters, in a face that draws them
// small in the em), parted where a blank band of more than a character
// runs across, and where a group reaches across a gutter that the others
// leave blank: a paragraph, a caption, a page number, a column of text,
// a listing whose lines run into the next column. Groups smaller than half a
// character (stray specks) are left out. No group reaches across the ink
// of barriers (the rules, frames and grids cleared from page), when given.
std::vector<InkBlock> FindBlocks(Pix* page, const std::vector<LayoutBox>& components, int32_t characterSize,
                                 Pix* barriers);
