#include "text_blocks.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <iterator>

#include "ink_runs.h"
#include "median.h"
#include "page_cleaning.h"

namespace {

// Ink closer than this many characters joins one block: the gap between
// lines or columns of a paragraph and the near-empty em boxes of a full
// stop and a comma running together are bridged; the margin of two ems
// or more round a caption or a page number is not. (At 1.2, grain and blur
// on hairline faces split columns at their punctuation.)
constexpr double kJoinCharacters = 1.6;
// Faces that draw their characters small in the em box (a brush face's
// kana and kanji reach 18 pixels of a 32-pixel em, its columns 54 pixels
// apart) leave gaps wider than the character between the lines of a
// paragraph: where whole characters (pieces at least the character size
// long) stand kSmallInTheEm characters apart or more, the blocks are
// joined and parted by kPitchShare of that distance. Plain faces' stand
// 1.25 to 1.35 apart (typeset documents, the evaluation pages), the brush
// faces' 1.8.
constexpr double kSmallInTheEm = 1.5;
constexpr double kPitchShare = 0.85;
constexpr double kPitchReach = 3.0;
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
// A gutter between columns that a few overlong lines cross (see
// CrossedGutter): the gutters of two-column pages are two characters wide
// or more; a code listing's two lines running into the next column
// spanned 3 % of the rows of the block they joined.
constexpr double kGutterCharacters = 1.5;
constexpr double kStrayCover = 0.125;

// The median distance from the centre of a whole character (a piece at
// least characterSize long) to the nearest other one's,
// looked for within kPitchReach characters; 0 when none has a neighbour.
int32_t TypicalPitch(const std::vector<LayoutBox>& components, int32_t characterSize) {
    std::vector<std::pair<int32_t, int32_t>> centres;  // doubled
    for (const LayoutBox& piece : components)
        if (std::max(piece.Width(), piece.Height()) >= characterSize)
            centres.emplace_back(piece.left + piece.right, piece.top + piece.bottom);
    std::sort(centres.begin(), centres.end());
    int64_t reach = 2 * kPitchReach * characterSize;
    std::vector<int64_t> nearest(centres.size(), reach * reach + 1);
    for (size_t i = 0; i < centres.size(); ++i)
        for (size_t j = i + 1; j < centres.size() && centres[j].first - centres[i].first <= reach; ++j) {
            int64_t dx = centres[j].first - centres[i].first, dy = centres[j].second - centres[i].second;
            int64_t square = dx * dx + dy * dy;
            nearest[i] = std::min(nearest[i], square), nearest[j] = std::min(nearest[j], square);
        }
    std::vector<int64_t> found;
    for (int64_t square : nearest)
        if (square <= reach * reach) found.push_back(square);
    if (found.empty()) return 0;
    return static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(UpperMedian(found))) / 2));
}

bool Holds(const LayoutBox& box, int32_t x, int32_t y) {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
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
    return std::max(least, UpperMedian(narrow) + kPartingBeyondGap * characterSize);
}

// True when marks too small to cover a band (a colon's dots, full stops)
// stand across the whole of the blank band between two runs of columns
// with no blank stretch as wide as parting between them: they are letters
// of a line that runs on across it. A code listing's relation::regclass,
// two colons set in a monospace face, left a band 30 pixels wide for a
// parting of 23 and split its line in two (the document evaluation's
// manual-sawarabi-mincho-p5 at 200 dpi; manual-ipaex-p4 the same at 300).
// Not across rows: the middle dot of a section number 1・2 set down a
// column joins its digits into one block, which the column's reader then
// cuts into cells of the column's width (tatebook-ipaex-p1 to p3, 1・1 read
// as ( ( apart and as １１．１１ joined).
bool Bridged(const std::vector<LayoutBox>& pieces, InkRun band, double parting) {
    std::vector<LayoutBox> marks;
    for (const LayoutBox& piece : pieces)
        if (piece.left >= band.start && piece.right <= band.end) marks.push_back(piece);
    int32_t reached = band.start;
    for (const InkRun& run : CrossedRuns(marks, false)) {
        if (run.start - reached >= parting) return false;
        reached = run.end;
    }
    return band.end - reached < parting;
}

// The runs of columns with a run whose pieces make one line joined to the
// run before it where that one holds several lines, one at the same rows:
// the tail of one line running on past the others' ends is no column of
// its own. A row of a table, one line each side, stays parted.
std::vector<InkRun> WithLineTailsJoined(const std::vector<LayoutBox>& covering, const LayoutBox& within, std::vector<InkRun> parts) {
    if (parts.size() < 2) return parts;
    std::vector<std::vector<LayoutBox>> members = PiecesOfRuns(covering, parts, false);
    std::vector<InkRun> joined{parts[0]};
    std::vector<LayoutBox> before = members[0];
    for (size_t i = 1; i < parts.size(); ++i) {
        std::vector<InkRun> tail = CoveredRuns(members[i], within, true), rows = CoveredRuns(before, within, true);
        bool continues = tail.size() == 1 && rows.size() > 1 && std::any_of(rows.begin(), rows.end(), [&](const InkRun& row) {
            return row.start < tail[0].end && tail[0].start < row.end;
        });
        if (continues) joined.back().end = parts[i].end;
        else joined.push_back(parts[i]), before.clear();
        before.insert(before.end(), members[i].begin(), members[i].end());
    }
    return joined;
}

// Adds block to blocks, parted first at the wide blank bands across its
// rows, then across its columns, each part parted again.
void PartAtWideBands(InkBlock block, int32_t characterSize, std::vector<InkBlock>& blocks) {
    std::vector<LayoutBox> covering = PiecesOfSide(block.components, kBandPieceSide * characterSize);
    for (bool alongRows : {true, false}) {
        std::vector<InkRun> runs = CoveredRuns(covering, block.box, alongRows);
        double parting = PartingGap(runs, characterSize);
        auto joins = [&](InkRun band) {
            return band.end - band.start < parting || (!alongRows && Bridged(block.components, band, parting));
        };
        std::vector<InkRun> parts;
        for (const InkRun& run : runs) {
            if (!parts.empty() && joins({parts.back().end, run.start})) parts.back().end = run.end;
            else parts.push_back(run);
        }
        if (!alongRows) parts = WithLineTailsJoined(covering, block.box, std::move(parts));
        if (parts.size() < 2) continue;
        for (std::vector<LayoutBox>& members : PiecesOfRuns(block.components, parts, alongRows))
            if (!members.empty()) PartAtWideBands(InkBlock{Union(members), std::move(members), {}}, characterSize, blocks);
        return;
    }
    blocks.push_back(std::move(block));
}

// The middle of a gutter that block reaches across where the other
// blocks leave it blank: a band at least kGutterCharacters wide between
// the boxes of other blocks within block's width, the pieces of block
// reaching into it spanning at most kStrayCover of its rows, with pieces
// of block on both sides. A line of code running past its column into the
// next one joins the two columns into one block, whose lines would then
// read across the gutter. -1 when there is none.
int32_t CrossedGutter(const std::vector<InkBlock>& blocks, size_t b, int32_t characterSize) {
    const InkBlock& block = blocks[b];
    std::vector<LayoutBox> others;
    for (size_t k = 0; k < blocks.size(); ++k) {
        LayoutBox other = blocks[k].box;
        other.left = std::max(other.left, block.box.left), other.right = std::min(other.right, block.box.right);
        if (k != b && other.left < other.right) others.push_back(other);
    }
    std::vector<InkRun> runs = CoveredRuns(others, block.box, false);
    for (size_t i = 1; i < runs.size(); ++i) {
        int32_t start = runs[i - 1].end, end = runs[i].start;
        if (end - start < kGutterCharacters * characterSize) continue;
        std::vector<LayoutBox> crossing;
        bool before = false, after = false;
        for (const LayoutBox& piece : block.components) {
            if (piece.left < end && piece.right > start) crossing.push_back(piece);
            before |= piece.right <= start, after |= piece.left >= end;
        }
        int32_t rows = 0;
        for (const InkRun& run : CoveredRuns(crossing, block.box, true)) rows += run.end - run.start;
        if (before && after && rows <= kStrayCover * block.box.Height()) return (start + end) / 2;
    }
    return -1;
}

}  // namespace

std::vector<InkBlock> FindBlocks(Pix* page, const std::vector<LayoutBox>& components, int32_t characterSize,
                                 Pix* barriers) {
    std::vector<InkBlock> blocks;
    if (components.empty()) return blocks;
    // Spreading farther than the page's side joins nothing more.
    l_int32 side = std::max(pixGetWidth(page), pixGetHeight(page));
    int32_t pitch = TypicalPitch(components, characterSize);
    int32_t spacing = pitch >= kSmallInTheEm * characterSize ? static_cast<int32_t>(kPitchShare * pitch) : characterSize;
    l_int32 reach = std::clamp<l_int32>(static_cast<l_int32>(kJoinCharacters * spacing), 1, side);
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
        blocks[best].box = Joined(blocks[best].box, piece);
        blocks[best].components.push_back(piece);
    }
    std::vector<InkBlock> parted;
    for (size_t a = 0; a < blocks.size(); ++a)
        if (used[a]) PartAtWideBands(std::move(blocks[a]), spacing, parted);
    std::vector<InkBlock> kept;
    for (size_t b = 0; b < parted.size(); ++b) {
        int32_t gutter = CrossedGutter(parted, b, spacing);
        if (gutter < 0) continue;
        InkBlock crossing = std::move(parted[b]);
        std::vector<InkRun> sides = {{crossing.box.left, gutter}, {gutter, crossing.box.right}};
        parted.erase(parted.begin() + static_cast<std::ptrdiff_t>(b--));
        for (std::vector<LayoutBox>& members : PiecesOfRuns(crossing.components, sides, false))
            if (!members.empty()) PartAtWideBands(InkBlock{Union(members), std::move(members), {}}, spacing, kept);
    }
    std::move(parted.begin(), parted.end(), std::back_inserter(kept));
    std::erase_if(kept, [&](const InkBlock& block) { return 2 * std::max(block.box.Width(), block.box.Height()) < characterSize; });
    return kept;
}
