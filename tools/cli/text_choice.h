// Which character a cell of running text shows: its best candidate,
// corrected by what the library cannot see once it has cropped the cell to
// its ink (the size and height of the ink in the line) and by the
// neighbouring characters.
#pragma once
#include <cstdint>
#include <vector>

#include "cell_recognizer.h"

// Where the ink of a cell stands in its line.
struct InkPlacement {
    bool small = false;  // the size of a small kana rather than a full-size one
    bool lowMark = false;  // a speck of ink low in a horizontal line, where commas and full stops stand
};

// The code of the cell: its best candidate, except that a small kana and
// its full-size form, which the model does not tell apart, are told apart
// by the size of the ink, and that a low mark, which normalisation blows up
// to the size of a letter, is a comma or a full stop. A cell without
// candidates reads as the geta mark 〓.
uint16_t ChooseCode(const CellAnswer& answer, const InkPlacement& placement);

// Kanji and katakana of one shape (卜 ト, 二 ニ, 口 ロ, ...; also ｜ and the
// long vowel mark ー down a column) are read as katakana next to katakana
// and as the other form next to kanji only.
void ResolveTwins(std::vector<uint16_t>& codes);
