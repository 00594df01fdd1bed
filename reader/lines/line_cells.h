// Cutting one line of print into character cells: the text band, the ink
// pieces between blank columns (touching characters split at the pitch of
// full-width characters), and the groups of neighbouring pieces that may
// form one character, which the pitch bounds. Vertical text is cut the
// same way after turning rows into columns.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "image/ink_image.h"

struct LineCells {
    int32_t bandStart = 0;  // first and last row (column, vertical) of the text band
    int32_t bandEnd = -1;
    int32_t pitch = 0;      // the estimated pitch of full-width characters
    std::vector<CellBox> pieces;       // in reading order, each spanning the band
    std::vector<int32_t> lastJoinable;  // per piece i: pieces i to lastJoinable[i] may be one character

    // The cell of pieces first to last.
    CellBox Group(size_t first, size_t last) const;
};

// The pieces of the line in image; none when it holds no ink.
LineCells CutLine(const InkImage& image, bool vertical);

// The line with the pieces cut(k) picks cut again at every thin join, as
// letters touching one another may be, and the groups the pitch allows
// taken anew.
LineCells CutThinJoins(const InkImage& image, const LineCells& line, bool vertical, const std::function<bool(size_t)>& cut);

// The image with rows and columns exchanged.
InkImage Transpose(const InkImage& image);
