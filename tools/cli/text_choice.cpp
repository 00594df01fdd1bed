#include "text_choice.h"

#include <algorithm>

namespace {

// Full-size kana and their small forms.
constexpr uint16_t kSizePairs[][2] = {
    {0x3042, 0x3041}, {0x3044, 0x3043}, {0x3046, 0x3045}, {0x3048, 0x3047}, {0x304A, 0x3049},
    {0x3064, 0x3063}, {0x3084, 0x3083}, {0x3086, 0x3085}, {0x3088, 0x3087}, {0x308F, 0x308E},
    {0x30A2, 0x30A1}, {0x30A4, 0x30A3}, {0x30A6, 0x30A5}, {0x30A8, 0x30A7}, {0x30AA, 0x30A9},
    {0x30AB, 0x30F5}, {0x30B1, 0x30F6}, {0x30C4, 0x30C3}, {0x30E4, 0x30E3}, {0x30E6, 0x30E5},
    {0x30E8, 0x30E7}, {0x30EF, 0x30EE},
};

// The punctuation that stands low in a line, and the shapes of a ring
// that a full stop blown up to the size of a letter is taken for.
constexpr uint16_t kLowPunctuation[] = {0x3002, 0x3001, 0xFF0C, 0xFF0E};
constexpr uint16_t kRings[] = {0x00B0, 0x309C, 0xFF10, 0xFF2F, 0xFF44, 0xFF24, 0xFF31, 0x25CB, 0x25EF, 0x25CE};
constexpr uint16_t kFullStop = 0x3002;
constexpr uint16_t kComma = 0x3001;

// Kanji and the katakana of the same shape; last, the vertical bar and
// the long vowel mark as a column sets it.
constexpr uint16_t kTwins[][2] = {
    {0x535C, 0x30C8}, {0x4E8C, 0x30CB}, {0x53E3, 0x30ED}, {0x5DE5, 0x30A8}, {0x529B, 0x30AB},
    {0x5915, 0x30BF}, {0x516B, 0x30CF}, {0x4E00, 0x30FC}, {0x5315, 0x30D2}, {0xFF5C, 0x30FC},
};

constexpr uint16_t kGetaMark = 0x3013;

bool IsKatakana(uint16_t code) { return code >= 0x30A1 && code <= 0x30FC && code != 0x30FB; }
bool IsKanji(uint16_t code) { return code >= 0x4E00 && code <= 0x9FFF; }

int TwinIndex(uint16_t code) {
    for (int i = 0; i < static_cast<int>(std::size(kTwins)); ++i)
        if (kTwins[i][0] == code || kTwins[i][1] == code) return i;
    return -1;
}

}  // namespace

uint16_t ChooseCode(const CellAnswer& answer, const InkPlacement& placement) {
    if (answer.candidates.empty()) return kGetaMark;
    uint16_t best = answer.candidates[0].code;
    if (answer.candidates.size() >= 2) {
        uint16_t second = answer.candidates[1].code;
        for (const auto& pair : kSizePairs)
            if ((best == pair[0] && second == pair[1]) || (best == pair[1] && second == pair[0]))
                return placement.small ? pair[1] : pair[0];
    }
    if (!placement.lowMark) return best;
    for (const AnswerCandidate& candidate : answer.candidates)
        if (std::find(std::begin(kLowPunctuation), std::end(kLowPunctuation), candidate.code) != std::end(kLowPunctuation))
            return candidate.code;
    return std::find(std::begin(kRings), std::end(kRings), best) != std::end(kRings) ? kFullStop : kComma;
}

void ResolveTwins(std::vector<uint16_t>& codes) {
    const std::vector<uint16_t> read = codes;
    const ptrdiff_t n = static_cast<ptrdiff_t>(read.size());
    for (ptrdiff_t i = 0; i < n; ++i) {
        int twin = TwinIndex(read[i]);
        if (twin < 0) continue;
        // The nearest neighbour on each side that is not a twin itself.
        bool katakana = false, kanji = false;
        for (ptrdiff_t step : {-1, 1}) {
            ptrdiff_t j = i + step;
            while (j >= 0 && j < n && TwinIndex(read[j]) >= 0) j += step;
            if (j < 0 || j >= n) continue;
            katakana = katakana || IsKatakana(read[j]);
            kanji = kanji || IsKanji(read[j]);
        }
        if (katakana) codes[i] = kTwins[twin][1];
        else if (kanji) codes[i] = kTwins[twin][0];
    }
}
