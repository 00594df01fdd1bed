#include "text_choice.h"

#include <algorithm>

#include "utf8.h"

namespace {

// Full-size kana and their small forms.
constexpr uint16_t kSizePairs[][2] = {
    {0x3042, 0x3041}, {0x3044, 0x3043}, {0x3046, 0x3045}, {0x3048, 0x3047}, {0x304A, 0x3049},
    {0x3064, 0x3063}, {0x3084, 0x3083}, {0x3086, 0x3085}, {0x3088, 0x3087}, {0x308F, 0x308E},
    {0x30A2, 0x30A1}, {0x30A4, 0x30A3}, {0x30A6, 0x30A5}, {0x30A8, 0x30A7}, {0x30AA, 0x30A9},
    {0x30AB, 0x30F5}, {0x30B1, 0x30F6}, {0x30C4, 0x30C3}, {0x30E4, 0x30E3}, {0x30E6, 0x30E5},
    {0x30E8, 0x30E7}, {0x30EF, 0x30EE},
};

// Small kana are set at about two thirds of the size of full-size ones;
// the ink of a full-size kana spans at least 0.75 of the pitch, of a small
// one at most 0.6.
constexpr double kSmallKanaExtent = 0.68;

constexpr uint16_t kGetaMark = 0x3013;

}  // namespace

int32_t InkExtent(const InkImage& image, const CellBox& cell) {
    int32_t left = cell.right, right = -1, top = cell.bottom, bottom = -1;
    for (int32_t y = cell.top; y < cell.bottom; ++y)
        for (int32_t x = cell.left; x < cell.right; ++x)
            if (image.Ink(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0) return 0;
    return std::max(right - left + 1, bottom - top + 1);
}

std::string ChooseCharacter(const CellAnswer& answer, int32_t inkExtent, int32_t pitch) {
    if (answer.candidates.empty()) return CodeToText(kGetaMark);
    uint16_t best = answer.candidates[0].code;
    if (answer.candidates.size() >= 2) {
        uint16_t second = answer.candidates[1].code;
        for (const auto& pair : kSizePairs) {
            bool isPair = (best == pair[0] && second == pair[1]) || (best == pair[1] && second == pair[0]);
            if (isPair) best = inkExtent < kSmallKanaExtent * pitch ? pair[1] : pair[0];
        }
    }
    return CodeToText(best);
}
