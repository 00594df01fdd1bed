// The words of a line, for the forms that list words (hOCR's confidences,
// ALTO, TSV). Japanese is set without spaces, so a word is a run of the
// line's characters between the spaces the reader reads; a line without
// any is one word.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "page/page_reader.h"

// From 0 to 100, from the best candidate's distance.
int32_t CharacterConfidence(const CharacterReading& character);

// The rounded mean confidence of characters[first, first + count); 0 for none.
int32_t MeanConfidence(const std::vector<CharacterReading>& characters, size_t first, size_t count);

struct LineWord {
    std::string text;
    CellBox box;  // the union of its characters' boxes
    int32_t confidence = 0;  // its characters' mean
};

// In reading order; none for a line of spaces only.
std::vector<LineWord> LineWords(const LineResult& line);
