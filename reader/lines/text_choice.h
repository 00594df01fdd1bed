// Which character a cell of running text shows: its best candidate,
// corrected by what the library cannot see once it has cropped the cell to
// its ink (the size and position of the ink in the line) and by the
// neighbouring characters; and, for the search with the language model,
// the characters a candidate may stand for and how well the ink fits each.
#pragma once
#include <cstdint>
#include <vector>

#include "session/cell_recognizer.h"
#include "lines/line_geometry.h"

// How badly the ink's size and position fit code, in twentieths of a pitch
// outside what print gives that character; 0 where it fits, or where
// nothing is known of either.
double Misfit(uint16_t code, const InkPlacement& placement, bool vertical);

// code and the characters of its shape once normalised, which only size,
// position and the neighbouring characters tell apart (ｏ Ｏ ０ 〇 。,
// ぁ あ, ロ 口 □, コ ］, く 〈, ー 一 ＿, ｌ ｜, ． 。 ・, ...).
std::vector<uint16_t> ShapeTwins(uint16_t code);

// The code of the cell: its best candidate, except that a small kana and
// its full-size form, which the model does not tell apart, are told apart
// by the size of the ink, that a low mark, which normalisation blows up to
// the size of a letter, is a comma or a full stop, and that a twin of the
// chosen code whose shape fits the ink clearly better takes its place. A
// cell without candidates reads as the geta mark 〓.
uint16_t ChooseCode(const CellAnswer& answer, const InkPlacement& placement, bool vertical = false);

// Kanji and katakana of one shape (卜 ト, 二 ニ, 口 ロ, ...; also ｜ and the
// long vowel mark ー down a column) are read as katakana next to katakana
// and as the other form next to kanji only.
void ResolveTwins(std::vector<uint16_t>& codes);

// The mark that stands for a cell without candidates.
inline constexpr uint16_t kGetaMark = 0x3013;
