#include "text_blocks.h"

#include <leptonica/allheaders.h>

#include <algorithm>

#include "page_cleaning.h"

namespace {

// Ink closer than this many characters joins one block: the gap between
// lines or columns of a paragraph and the near-empty em boxes of a full
// stop and a comma running together are bridged; the margin of two ems
// or more round a caption or a page number is not. (At 1.2, grain and blur
// on hairline faces split columns at their punctuation.)
constexpr double kJoinCharacters = 1.6;

bool Holds(const LayoutBox& box, int32_t x, int32_t y) {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
}

int64_t Area(const LayoutBox& box) { return int64_t{box.Width()} * box.Height(); }

void Extend(LayoutBox& box, const LayoutBox& piece) {
    box.left = std::min(box.left, piece.left);
    box.top = std::min(box.top, piece.top);
    box.right = std::max(box.right, piece.right);
    box.bottom = std::max(box.bottom, piece.bottom);
}

}  // namespace

std::vector<InkBlock> FindBlocks(Pix* page, const std::vector<LayoutBox>& components, int32_t characterSize) {
    std::vector<InkBlock> blocks;
    if (components.empty()) return blocks;
    l_int32 reach = std::max<l_int32>(1, static_cast<l_int32>(kJoinCharacters * characterSize));
    OwnedPix spread = Made(pixDilateCompBrickDwa(nullptr, page, reach, reach));
    std::vector<LayoutBox> areas = InkComponents(spread.get());
    blocks.resize(areas.size());
    std::vector<bool> used(areas.size(), false);
    // A piece lies wholly inside its own spread; where spreads' boxes
    // overlap it goes to the smallest box holding its centre.
    for (const LayoutBox& piece : components) {
        int32_t x = (piece.left + piece.right) / 2, y = (piece.top + piece.bottom) / 2;
        size_t best = areas.size();
        for (size_t a = 0; a < areas.size(); ++a)
            if (Holds(areas[a], x, y) && (best == areas.size() || Area(areas[a]) < Area(areas[best]))) best = a;
        if (best == areas.size()) continue;
        if (!used[best]) blocks[best].box = piece;
        used[best] = true;
        Extend(blocks[best].box, piece);
        blocks[best].components.push_back(piece);
    }
    std::vector<InkBlock> kept;
    for (size_t a = 0; a < blocks.size(); ++a)
        if (used[a] && 2 * std::max(blocks[a].box.Width(), blocks[a].box.Height()) >= characterSize)
            kept.push_back(std::move(blocks[a]));
    return kept;
}
