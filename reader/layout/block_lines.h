// The direction of a block of text and its lines (columns, when set
// vertically), ruby set apart.
#pragma once
#include <vector>

#include "text_blocks.h"

// True when the block reads down columns: the block is one column of
// characters, or its lines across would be several characters thick and
// its columns not, or the blank gaps between its columns are wider than
// those between the characters of a column. A lone character or two reads
// across.
bool IsVertical(const InkBlock& block, int32_t characterSize);

struct BlockLines {
    std::vector<LayoutBox> lines;                 // in reading order
    std::vector<std::vector<LayoutBox>> pieces;   // the pieces of ink of each line
    std::vector<RubyRun> ruby;                    // runs of ruby beside them, left out of the text
};

// The lines of the block, set in the given direction: the runs of rows
// (columns, vertical) that its pieces cover, those smaller than a quarter
// of characterSize joining the nearest run. A run much thinner than the
// block's lines and lying close beside one of them is ruby.
BlockLines CutBlockLines(const InkBlock& block, bool vertical, int32_t characterSize);
