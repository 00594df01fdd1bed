// Latin set sideways down a column. Vertical Japanese sets Latin words and
// long numbers turned 90° clockwise (WAL, HTTP, --wal_level read down the
// column); read as upright Japanese their letters come out as kanji, kana
// and full-width signs (WAL as 司と」). Runs whose geometry and first
// reading show such a word are turned back and read as a line of Latin by
// the Latin recogniser, and their characters replaced where it reads them
// well.
#pragma once
#include <vector>

#include "image/ink_image.h"
#include "latin/latin_model.h"
#include "lines/latin_print.h"
#include "lines/latin_runs.h"

// The region of image turned 90° counter-clockwise: its top row becomes
// the left column, its right column the top row.
InkImage TurnedCounterClockwise(const InkImage& image, const CellBox& region);

// A box of the turned image of region as a box of the image.
CellBox UnturnedBox(const CellBox& turned, const CellBox& region);

// The characters of a column with its sideways Latin read again, in order
// down the column; pitch is the column's em.
std::vector<LineCharacter> ReadSidewaysLatin(const InkImage& image, std::vector<LineCharacter> characters,
                                             double pitch, LatinShapes& shapes);

// The code a character of a column prints as: the Latin read sideways as
// ASCII, as the page sets it, unless full width is forced.
uint16_t SidewaysPrinted(const LineCharacter& character, LatinWidth width);
