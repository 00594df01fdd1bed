#include "text_blocks.h"

#include <leptonica/allheaders.h>

#include <algorithm>

#include "ink_runs.h"
#include "page_cleaning.h"

namespace {

// Ink closer than this many characters joins one block: the gap between
// lines or columns of a paragraph and the near-empty em boxes of a full
// stop and a comma running together are bridged; the margin of two ems
// or more round a caption or a page number is not. (At 1.2, grain and blur
// on hairline faces split columns at their punctuation.)
constexpr double kJoinCharacters = 1.6;
// A blank band this many characters wide across a block, all its height
// or all its width, parts it: a caption set a little closer than that
// margin, or the gutter between columns of text. The gaps between the
// lines or columns of a paragraph stay below one character, but beside a
// line of narrow letters (Latin or digits set upright in a column) they
// widen by half a character: a band parts the block only when it is also
// kPartingBeyondGap wider than the typical gap narrower than
// kPartingCharacters.
constexpr double kPartingCharacters = 1.2;
constexpr double kPartingBeyondGap = 0.5;
// Only pieces of at least this share of a character cover a band; specks
// and marks in a gap do not close it.
constexpr double kBandPieceSide = 0.25;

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

// The spread areas by the cells of a coarse grid that their boxes cover,
// so that a piece looks only at the areas of its own cell: a page of tens
// of thousands of specks spreads into as many areas.
class AreaGrid {
public:
    AreaGrid(const std::vector<LayoutBox>& areas, int32_t width, int32_t height)
        : areas_(areas), columns_((width + kCell - 1) / kCell), cells_(static_cast<size_t>(columns_) * ((height + kCell - 1) / kCell)) {
        for (size_t a = 0; a < areas.size(); ++a)
            for (int32_t y = areas[a].top / kCell; y <= (areas[a].bottom - 1) / kCell; ++y)
                for (int32_t x = areas[a].left / kCell; x <= (areas[a].right - 1) / kCell; ++x)
                    cells_[static_cast<size_t>(y) * columns_ + x].push_back(a);
    }

    // A piece lies wholly inside its own spread; where spreads' boxes
    // overlap it goes to the smallest box holding its centre. areas.size()
    // when none does.
    size_t SmallestHolding(int32_t x, int32_t y) const {
        size_t best = areas_.size();
        for (size_t a : cells_[static_cast<size_t>(y / kCell) * columns_ + x / kCell])
            if (Holds(areas_[a], x, y) && (best == areas_.size() || Area(areas_[a]) < Area(areas_[best]))) best = a;
        return best;
    }

private:
    static constexpr int32_t kCell = 64;
    const std::vector<LayoutBox>& areas_;
    int32_t columns_;
    std::vector<std::vector<size_t>> cells_;
};

// The narrowest blank band between runs that parts their block.
double PartingGap(const std::vector<InkRun>& runs, int32_t characterSize) {
    double least = kPartingCharacters * characterSize;
    std::vector<int32_t> narrow;
    for (size_t i = 1; i < runs.size(); ++i)
        if (runs[i].start - runs[i - 1].end < least) narrow.push_back(runs[i].start - runs[i - 1].end);
    if (narrow.empty()) return least;
    std::nth_element(narrow.begin(), narrow.begin() + narrow.size() / 2, narrow.end());
    return std::max(least, narrow[narrow.size() / 2] + kPartingBeyondGap * characterSize);
}

// Adds block to blocks, parted first at the wide blank bands across its
// rows, then across its columns, each part parted again.
void PartAtWideBands(InkBlock block, int32_t characterSize, std::vector<InkBlock>& blocks) {
    std::vector<LayoutBox> covering = PiecesOfSide(block.components, kBandPieceSide * characterSize);
    for (bool alongRows : {true, false}) {
        std::vector<InkRun> runs = CoveredRuns(covering, block.box, alongRows);
        double parting = PartingGap(runs, characterSize);
        std::vector<InkRun> parts;
        for (const InkRun& run : runs) {
            if (!parts.empty() && run.start - parts.back().end < parting) parts.back().end = run.end;
            else parts.push_back(run);
        }
        if (parts.size() < 2) continue;
        for (std::vector<LayoutBox>& members : PiecesOfRuns(block.components, parts, alongRows))
            if (!members.empty()) PartAtWideBands(InkBlock{Union(members), std::move(members)}, characterSize, blocks);
        return;
    }
    blocks.push_back(std::move(block));
}

}  // namespace

std::vector<InkBlock> FindBlocks(Pix* page, const std::vector<LayoutBox>& components, int32_t characterSize,
                                 Pix* barriers) {
    std::vector<InkBlock> blocks;
    if (components.empty()) return blocks;
    // Spreading farther than the page's side joins nothing more.
    l_int32 side = std::max(pixGetWidth(page), pixGetHeight(page));
    l_int32 reach = std::clamp<l_int32>(static_cast<l_int32>(kJoinCharacters * characterSize), 1, side);
    OwnedPix spread = Made(pixDilateCompBrickDwa(nullptr, page, reach, reach));
    if (barriers) pixSubtract(spread.get(), spread.get(), barriers);
    std::vector<LayoutBox> areas = InkComponents(spread.get());
    AreaGrid grid(areas, pixGetWidth(page), pixGetHeight(page));
    blocks.resize(areas.size());
    std::vector<bool> used(areas.size(), false);
    for (const LayoutBox& piece : components) {
        size_t best = grid.SmallestHolding((piece.left + piece.right) / 2, (piece.top + piece.bottom) / 2);
        if (best == areas.size()) continue;
        if (!used[best]) blocks[best].box = piece;
        used[best] = true;
        Extend(blocks[best].box, piece);
        blocks[best].components.push_back(piece);
    }
    std::vector<InkBlock> parted;
    for (size_t a = 0; a < blocks.size(); ++a)
        if (used[a]) PartAtWideBands(std::move(blocks[a]), characterSize, parted);
    std::vector<InkBlock> kept;
    for (InkBlock& block : parted)
        if (2 * std::max(block.box.Width(), block.box.Height()) >= characterSize) kept.push_back(std::move(block));
    return kept;
}
