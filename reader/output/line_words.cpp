/*
 * Splits a line's characters at spaces into words, each with its joined text, a box around its
 * characters and a mean confidence. LineWords finds the runs and WordOf builds a word from each.
 */
#include "output/line_words.h"

#include <algorithm>
#include <cmath>

namespace {

// An ASCII or an ideographic space.
bool IsSpace(const CharacterReading& character) { return character.text == " " || character.text == "\xE3\x80\x80"; }

CellBox Union(const CellBox& a, const CellBox& b) {
    return CellBox{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

// Needs first < end, since the box starts from characters[first].
LineWord WordOf(const std::vector<CharacterReading>& characters, size_t first, size_t end) {
    LineWord word{"", characters[first].box, MeanConfidence(characters, first, end - first)};
    for (size_t k = first; k < end; ++k) {
        word.text += characters[k].text;
        word.box = Union(word.box, characters[k].box);
    }
    return word;
}

}  // namespace

// Distances run from 0 (the model's own prototype) to 254 (nothing alike).
int32_t CharacterConfidence(const CharacterReading& character) {
    if (character.candidates.empty()) return 0;
    int32_t distance = std::clamp<int32_t>(character.candidates[0].distance, 0, 254);
    // Distance 0 gives 100, 127 gives 50 and 254 gives 0.
    return static_cast<int32_t>(std::lround(100.0 * (254 - distance) / 254));
}

int32_t MeanConfidence(const std::vector<CharacterReading>& characters, size_t first, size_t count) {
    int32_t total = 0;
    for (size_t k = first; k < first + count; ++k) total += CharacterConfidence(characters[k]);
    // An empty range divides by 1 instead of 0 and gives 0.
    return static_cast<int32_t>(std::lround(static_cast<double>(total) / std::max<size_t>(count, 1)));
}

std::vector<LineWord> LineWords(const LineResult& line) {
    const std::vector<CharacterReading>& characters = line.reading.characters;
    std::vector<LineWord> words;
    size_t start = 0;
    // Runs one step past the last character so that the final word is closed too. For "ab c" the
    // words are [0, 2) and [3, 4); leading, trailing or doubled spaces leave k == start and add
    // none.
    for (size_t k = 0; k <= characters.size(); ++k) {
        if (k < characters.size() && !IsSpace(characters[k])) continue;
        if (k > start) words.push_back(WordOf(characters, start, k));
        start = k + 1;
    }
    return words;
}
