// Cutting one line of print into character cells: the text band, the ink
// pieces between blank columns, pieces joined into characters by the pitch
// of full-width characters, and touching characters split at that pitch.
// Vertical text is cut the same way after turning rows into columns.
#pragma once
#include <cstdint>
#include <vector>

#include "binarize.h"
#include "command_line.h"

struct LineCells {
    int32_t bandStart = 0;  // first and last row (column, vertical) of the text band
    int32_t bandEnd = -1;
    int32_t pitch = 0;      // the estimated pitch of full-width characters
    std::vector<CellBox> cells;  // in reading order, each spanning the band
};

// The cells of the line in image; no cells when it holds no ink.
LineCells CutLine(const InkImage& image, bool vertical);

// The image with rows and columns exchanged.
InkImage Transpose(const InkImage& image);
