// Reading a line of print: the pieces of the line grouped into the
// characters that recognition fits best, each read as text.
#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "image/ink_image.h"
#include "line_cells.h"

// The grouping of the pieces into characters, as (first, last) piece
// pairs in reading order, whose costs sum least among the groupings the
// pitch allows; cost(first, last) is the cost of one group.
std::vector<std::pair<size_t, size_t>> ChooseGroups(const LineCells& line,
                                                    const std::function<double(size_t, size_t)>& cost);

// One candidate of a character, as the recogniser ranked it.
struct CharacterCandidate {
    std::string text;  // UTF-8
    uint16_t code;
    int16_t distance;
};

// One character read: the text chosen (which may differ from the first
// candidate where the line settles it), its cell in the line image, and
// the recogniser's candidates and flags for that cell.
struct CharacterReading {
    std::string text;  // UTF-8
    CellBox box;
    std::vector<CharacterCandidate> candidates;
    bool clearOfFourth = false;
    bool clearOfSecond = false;
};

struct LineReading {
    std::string text;  // UTF-8, the characters' texts joined
    std::vector<CharacterReading> characters;  // in reading order
};

// The text of the line, with the model loaded in mode. Throws InputError
// naming file when the library fails on a cell.
LineReading ReadLine(const InkImage& image, const LineCells& line, bool vertical, int32_t mode,
                     const std::string& file);
