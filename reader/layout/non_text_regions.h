// Ink that is not text, found and cleared before the page's blocks are:
// a scan's dark border and pictures first, whatever the size of the print,
// then, at the size of
// its characters, solid slabs, rules, frames, the grids of tables and line
// drawings.
#pragma once
#include <vector>

#include "page_layout.h"
#include "text_blocks.h"

// Clears the dark border of a scan from page: the ink joined to its edge
// that runs a quarter of the way along it or more, and the grain beside
// it.
void ClearScanBorder(Pix* page);

// Clears the pictures of page: regions where specks of ink a few pixels
// across lie so close together that they fill squares larger than any
// character's (photographs binarised, halftones, textures, the grain of a
// dark scan border), or where ink covers half of a square of 248 pixels,
// and the ink within a few pixels of them. Gives their boxes.
std::vector<NonTextRegion> ClearPictures(Pix* page);

struct Rulings {
    std::vector<NonTextRegion> regions;
    OwnedPix barriers;  // the ink cleared as rules, frames and grids, which no block reaches across; null when none
};

// Clears in page, whose characters are about characterSize: solid slabs
// (both ways thicker than a stroke, several characters long); straight
// runs of ink a few characters long, with the ink within a stroke's
// width of them, the small pieces joined to them (rounded corners, ticks,
// grain along their edges) and the large pieces joined to them that are
// no characters (the curves of a plot); and line drawings standing alone.
// Each group of runs joined together is a frame when runs lie along all
// four sides of its box, a table when runs cross it inside too, else
// separators. pieces: the boxes of the page's pieces, as InkComponents
// gives them.
Rulings ClearRulings(Pix* page, int32_t characterSize, const std::vector<LayoutBox>& pieces);

// blocks without the lines of their pieces across (or a block's whole
// column) that are a rule broken by grain, or a dotted or dashed line: a
// rule's length and no thicker than a stroke or two, as no line of print
// is; those are cleared from page and added to regions as separators. A
// block left without pieces goes.
std::vector<InkBlock> WithoutBrokenRules(Pix* page, std::vector<InkBlock> blocks, int32_t characterSize,
                                         std::vector<NonTextRegion>& regions);
