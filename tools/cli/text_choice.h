// Which character a cell of running text shows, from its candidates and
// its size in the line.
#pragma once
#include <cstdint>
#include <string>

#include "binarize.h"
#include "cell_recognizer.h"
#include "command_line.h"

// The larger side of the ink box of cell, in pixels; 0 without ink.
int32_t InkExtent(const InkImage& image, const CellBox& cell);

// The UTF-8 text of the cell: its best candidate, except that a small kana
// and its full-size form, which the model does not tell apart, are told
// apart by the size of the ink against the pitch of the line. A cell
// without candidates reads as the geta mark 〓.
std::string ChooseCharacter(const CellAnswer& answer, int32_t inkExtent, int32_t pitch);
