// The runs of rows or columns that pieces of ink cover, and the pieces
// each run holds: lines across their direction, blocks across a gap.
#pragma once
#include <vector>

#include "page_layout.h"

struct InkRun {
    int32_t start;
    int32_t end;  // exclusive
};

// The runs of rows (alongRows) or columns of within that pieces cover.
std::vector<InkRun> CoveredRuns(const std::vector<LayoutBox>& pieces, const LayoutBox& within, bool alongRows);

// The runs of rows (alongRows) or columns that pieces cover, parted also
// where no piece crosses from one row to the next: where the last row of
// some pieces lies just before the first of others, with no blank row
// between them.
std::vector<InkRun> CrossedRuns(std::vector<LayoutBox> pieces, bool alongRows);

// The pieces of each run: the run holding each piece's centre, or the
// nearest one to a centre in a gap.
std::vector<std::vector<LayoutBox>> PiecesOfRuns(const std::vector<LayoutBox>& pieces, const std::vector<InkRun>& runs,
                                                 bool alongRows);

// The pieces at least side long either way, or all when none is.
std::vector<LayoutBox> PiecesOfSide(const std::vector<LayoutBox>& pieces, double side);

// The smallest box holding the pieces, of which there is at least one.
LayoutBox Union(const std::vector<LayoutBox>& pieces);

// The smallest box holding both.
LayoutBox Joined(const LayoutBox& a, const LayoutBox& b);

int64_t Area(const LayoutBox& box);

// True when inner lies within outer, edges included.
bool Inside(const LayoutBox& inner, const LayoutBox& outer);
