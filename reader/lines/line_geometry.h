// The geometry of a line of print: the pitch of its full-width characters,
// the foot they stand on (horizontal) or the axis they are centred on
// (vertical), and where each character's ink stands against them. Sizes
// and positions are in pitches, which for Japanese print is the em.
#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "image/ink_image.h"
#include "lines/line_cells.h"

struct LineGeometry {
    bool vertical = false;
    double pitch = 1;
    double foot = 0;      // horizontal: the row where the ink of full-size characters ends
    double baseline = 0;  // horizontal: the row where most characters' ink ends
    double axis = 0;  // vertical: the column through the centres of full-size characters
    // horizontal: the median ink height of the small letters a first
    // reading found that no capital shares the shape of (a e m n r u), in
    // pixels, when there are enough of them
    std::optional<double> xHeight{};
};

// Where the ink of a cell stands in its line. The first two are the
// verdicts text choice has always used; the measures after them are there
// when measured is set.
struct InkPlacement {
    bool small = false;    // the size of a small kana rather than a full-size one
    bool lowMark = false;  // a speck where commas and full stops stand: low in a line, to the right in a column
    bool speck = false;    // no larger than a full stop, wherever it stands
    bool markBeside = false;  // a group of pieces whose first or last piece is such a speck by itself
    bool measured = false;
    double width = 0, height = 0;  // of the ink
    double rise = 0;    // horizontal: the ink's bottom above the foot
    double top = 0;     // horizontal: the ink's top above the foot
    double across = 0;  // vertical: the ink's centre right of the axis
    std::optional<double> xHeight{};  // the line's, when known
    // The shape of a mark's ink, for ink no larger than a comma or a full
    // stop, which normalisation blows up past telling: a ring (。) or a
    // solid dot (．, ・); and, for ink of a few pixels at least, a stroke
    // falling to the right (、) or a tail falling to the left (，), as the
    // shift of the lowest quarter's ink against the highest quarter's, in
    // shares of the ink's width.
    std::optional<bool> hollow{};
    std::optional<double> slant{};
};

// The smallest box holding the ink of cell; empty (right <= left) when none.
CellBox InkBoxOf(const InkImage& image, const CellBox& cell);

// The geometry from the ink boxes of the characters of a first reading.
LineGeometry MeasureLine(const std::vector<CellBox>& inks, const LineCells& line, bool vertical);

// The line's x-height from the ink of its characters and the codes a
// first reading gave them.
std::optional<double> MeasureXHeight(const std::vector<CellBox>& inks, const std::vector<uint16_t>& codes);

InkPlacement PlaceInk(const CellBox& ink, const LineGeometry& geometry, const LineCells& line);

// Fills in the shape of the mark in ink, when it is mark-sized.
void MeasureMarkShape(const InkImage& image, const CellBox& ink, InkPlacement& placement);
