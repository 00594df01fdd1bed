#include "page_cleaning.h"

#include <leptonica/allheaders.h>

#include <algorithm>

namespace {

// Pieces with both sides below this are noise at any size, unless they lie
// within kNoiseReach of larger ink.
constexpr l_int32 kNoiseSide = 3;
constexpr l_int32 kNoiseReach = 3;
// Pieces with both sides below this share of the character size are
// specks, unless they lie within kSpeckReachDivisor of it from larger
// ink: the dots of a voiced mark stay above a sixth of it.
constexpr int32_t kSpeckDivisor = 10;
constexpr int32_t kSpeckReachDivisor = 8;
// Pieces longer than this many times their width are rules rather than
// characters (the strokes of 一 and 三 are longer, but few beside whole
// characters).
constexpr int32_t kLongestAspect = 12;
// No piece weighs more than the one at this percentile of the sides: a
// table's grid, a frame or a plot's axes are few pieces, but weighed by
// their length they would outweigh the characters round them.
constexpr size_t kHeaviestRank = 90;

// Clears the pieces of page smaller than side both ways that lie farther
// than reach from any larger piece. Near larger ink they stay: they are
// what grain and blur leave of a hairline, and a reading of the line
// without the layout would see them too. True when it cleared any.
bool ClearIsolatedPieces(Pix* page, l_int32 side, l_int32 reach) {
    l_int32 changed = 0;
    OwnedPix large = Made(pixSelectBySize(page, side, side, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, &changed));
    if (!changed) return false;
    OwnedPix near = Made(pixDilateCompBrickDwa(nullptr, large.get(), 2 * reach + 1, 2 * reach + 1));
    l_int32 before = 0, after = 0;
    pixCountPixels(page, &before, nullptr);
    pixAnd(page, page, near.get());
    pixCountPixels(page, &after, nullptr);
    return after != before;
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
    for (const LayoutBox& box : components) {
        int32_t longer = std::max(box.Width(), box.Height()), shorter = std::min(box.Width(), box.Height());
        if (longer <= kLongestAspect * shorter) sides.push_back(longer);
    }
    if (sides.empty()) return 0;
    std::sort(sides.begin(), sides.end());
    int32_t heaviest = sides[(sides.size() - 1) * kHeaviestRank / 100];
    int64_t total = 0, below = 0;
    for (int32_t side : sides) total += std::min(side, heaviest);
    for (int32_t side : sides) {
        below += std::min(side, heaviest);
        if (2 * below >= total) return side;
    }
    return 0;
}

int32_t PageCharacterSize(Pix* page, const std::vector<LayoutBox>& components) {
    int32_t largest = std::min(pixGetWidth(page), pixGetHeight(page));
    std::vector<LayoutBox> fitting;
    std::copy_if(components.begin(), components.end(), std::back_inserter(fitting),
                 [&](const LayoutBox& piece) { return std::max(piece.Width(), piece.Height()) <= largest; });
    return CharacterSize(fitting);
}

bool ClearSpecks(Pix* page, int32_t characterSize, const std::vector<LayoutBox>& pieces) {
    if (characterSize <= 0) return false;
    // Of the pieces as found, only one smaller than side both ways can go.
    l_int32 side = std::max<l_int32>(kNoiseSide, characterSize / kSpeckDivisor);
    bool small = std::any_of(pieces.begin(), pieces.end(),
                             [&](const LayoutBox& piece) { return piece.Width() < side && piece.Height() < side; });
    return small && ClearIsolatedPieces(page, side, std::max<l_int32>(kNoiseReach, characterSize / kSpeckReachDivisor));
}
