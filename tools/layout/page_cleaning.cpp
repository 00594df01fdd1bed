#include "page_cleaning.h"

#include <leptonica/allheaders.h>

#include <algorithm>

namespace {

// Pieces with both sides below this are noise at any size.
constexpr l_int32 kNoiseSide = 3;
// Pieces with both sides below this share of the character size are
// specks: the dots of a voiced mark stay above a sixth of it.
constexpr int32_t kSpeckDivisor = 10;
// A straight run at least this many characters long is a rule; the
// longest dash of running text covers two.
constexpr int32_t kRuleCharacters = 3;

// Keeps in page only the pieces at least side wide or tall.
void KeepPiecesOfSide(Pix* page, l_int32 side) {
    l_int32 changed = 0;
    PixPointer kept(pixSelectBySize(page, side, side, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, &changed));
    if (kept && changed) pixCopy(page, kept.get());
}

void ClearStraightRuns(Pix* page, l_int32 width, l_int32 height) {
    PixPointer runs(pixOpenBrick(nullptr, page, width, height));
    if (runs) pixSubtract(page, page, runs.get());
}

}  // namespace

std::vector<LayoutBox> InkComponents(Pix* page) {
    std::vector<LayoutBox> components;
    BOXA* boxes = pixConnCompBB(page, 8);
    if (!boxes) return components;
    l_int32 count = boxaGetCount(boxes);
    components.reserve(count);
    for (l_int32 i = 0; i < count; ++i) {
        l_int32 x, y, w, h;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) == 0) components.push_back(LayoutBox{x, y, x + w, y + h});
    }
    boxaDestroy(&boxes);
    return components;
}

int32_t CharacterSize(const std::vector<LayoutBox>& components) {
    std::vector<int32_t> sides;
    for (const LayoutBox& box : components) sides.push_back(std::max(box.Width(), box.Height()));
    if (sides.empty()) return 0;
    auto quartile = sides.begin() + sides.size() * 3 / 4;
    std::nth_element(sides.begin(), quartile, sides.end());
    return *quartile;
}

void ClearSpecksAndRules(Pix* page, int32_t characterSize) {
    if (characterSize <= 0) return;
    l_int32 rule = kRuleCharacters * characterSize;
    ClearStraightRuns(page, rule, 1);
    ClearStraightRuns(page, 1, rule);
    KeepPiecesOfSide(page, std::max<l_int32>(kNoiseSide, characterSize / kSpeckDivisor));
}

void ClearNoise(Pix* page) { KeepPiecesOfSide(page, kNoiseSide); }
