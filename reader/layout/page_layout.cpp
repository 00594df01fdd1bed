#include "page_layout.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "block_lines.h"
#include "non_text_regions.h"
#include "page_cleaning.h"
#include "reading_order.h"
#include "skew.h"
#include "table_rows.h"
#include "text_blocks.h"

namespace {

// Moves the ink of box from page to ruby, made blank the size of page
// when it is not yet.
void MoveRuby(Pix* page, const LayoutBox& box, OwnedPix& ruby) {
    if (!ruby) ruby = Made(pixCreateTemplate(page));
    pixRasterop(ruby.get(), box.left, box.top, box.Width(), box.Height(), PIX_SRC, page, box.left, box.top);
    BOX* area = boxCreate(box.left, box.top, box.Width(), box.Height());
    pixClearInRect(page, area);
    boxDestroy(&area);
}

// A residual turn at least this large, as the lines show it, is worth
// laying out the page again once turned back by the sum.
constexpr float kRedoDegrees = 0.03f;
// A page the sweep found straight is turned only when its lines show at
// least this many times the negligible turn: the fit to the characters of
// a straight page strays up to about the negligible turn itself.
constexpr float kStraightMargin = 1.5f;

// The box holding box turned as TurnBack turns its page: clockwise by
// degrees about the page's centre.
LayoutBox Turned(const LayoutBox& box, float degrees, int32_t width, int32_t height) {
    double radians = degrees * 3.14159265358979323846 / 180.0, cosine = std::cos(radians), sine = std::sin(radians);
    double left = width, top = height, right = 0, bottom = 0;
    for (int32_t x : {box.left, box.right})
        for (int32_t y : {box.top, box.bottom}) {
            double dx = x - width / 2, dy = y - height / 2;
            double turnedX = width / 2 + dx * cosine - dy * sine, turnedY = height / 2 + dx * sine + dy * cosine;
            left = std::min(left, turnedX), right = std::max(right, turnedX);
            top = std::min(top, turnedY), bottom = std::max(bottom, turnedY);
        }
    auto clamp = [](double value, int32_t limit) { return std::clamp(static_cast<int32_t>(std::lround(value)), 0, limit); };
    return LayoutBox{clamp(left, width), clamp(top, height), clamp(right, width), clamp(bottom, height)};
}

// A section number set upright at the head of a vertical heading (1・1
// above 記録を残すということ, 1・2 above 控えと印 on the IPAex book at 300
// dpi) stands 1.4 of the heading's width above it, farther than blocks
// join: its digits made blocks of their own, read after the column, and
// the number fell out of the text. A block is the head of a vertical
// block's column where the first character of that block below it (its
// pieces within a character of the nearest) spans it across, centred on
// it to kHeadCentred of its width, and stands within kHeadGap of that
// width below (the page number above a heading stands off its right edge:
// 8 above 控えと印); the blocks above such a head join in turn. A block
// with a line across beside it in its rows, within kHeadGap of the width,
// is part of that line: the number of a running head, 1 before 紙の上の道筋
// 1.1 widths off it, above a column of the body on the IPAex tiers page
// (columns beside a heading are blocks down, lone characters across).
constexpr double kHeadGap = 2.0;
constexpr double kHeadCentred = 0.15;

// The width of the column's first character below head when head heads
// it, else 0.
double HeadedWidth(const LayoutBox& a, const InkBlock& block, int32_t characterSize) {
    auto below = [&](const LayoutBox& piece) { return piece.left < a.right && a.left < piece.right && a.bottom <= piece.top; };
    int32_t nearest = std::numeric_limits<int32_t>::max();
    for (const LayoutBox& piece : block.components)
        if (below(piece)) nearest = std::min(nearest, piece.top);
    int32_t left = a.right, right = a.left;
    for (const LayoutBox& piece : block.components)
        if (below(piece) && piece.top - nearest <= characterSize)
            left = std::min(left, piece.left), right = std::max(right, piece.right);
    double offCentre = std::abs(0.5 * (a.left + a.right - left - right)), width = right - left;
    bool heads = left <= a.left && a.right <= right && offCentre <= kHeadCentred * width && nearest - a.bottom <= kHeadGap * width;
    return heads ? width : 0.0;
}

template <typename Vertical>
bool BesideLineAcross(const std::vector<InkBlock>& blocks, size_t h, double width, Vertical vertical) {
    const LayoutBox& a = blocks[h].box;
    return std::any_of(blocks.begin(), blocks.end(), [&](const InkBlock& other) {
        const LayoutBox& b = other.box;
        int32_t gap = std::max(b.left - a.right, a.left - b.right);
        return !vertical(other) && b.Width() > b.Height() && b.top < a.bottom && a.top < b.bottom && gap <= kHeadGap * width;
    });
}

std::vector<InkBlock> WithColumnHeadsJoined(std::vector<InkBlock> blocks, TextDirection forced, int32_t characterSize) {
    auto vertical = [&](const InkBlock& b) { return forced == TextDirection::Automatic ? b.vertical : forced == TextDirection::Vertical; };
    std::vector<bool> joined(blocks.size(), false);
    for (bool grown = true; grown;) {
        grown = false;
        for (size_t h = 0; h < blocks.size(); ++h)
            for (size_t o = 0; o < blocks.size() && !joined[h]; ++o) {
                if (o == h || joined[o] || !vertical(blocks[o])) continue;
                double width = HeadedWidth(blocks[h].box, blocks[o], characterSize);
                if (width == 0.0 || BesideLineAcross(blocks, h, width, vertical)) continue;
                InkBlock& column = blocks[o];
                column.components.insert(column.components.end(), blocks[h].components.begin(), blocks[h].components.end());
                column.box = Joined(column.box, blocks[h].box);
                joined[h] = grown = true;
            }
    }
    std::vector<InkBlock> kept;
    for (size_t i = 0; i < blocks.size(); ++i)
        if (!joined[i]) kept.push_back(std::move(blocks[i]));
    return kept;
}

// The layout of input, its pictures (found on input) already cleared,
// turned back by skewDegrees; the pieces of each line found go to lines.
PageLayout LayOut(Pix* input, const std::vector<NonTextRegion>& pictures, float skewDegrees, TextDirection forced,
                  std::vector<LinePieces>& lines) {
    PageLayout layout;
    layout.skewDegrees = skewDegrees;
    layout.page = TurnBack(input, skewDegrees);
    Pix* page = layout.page.get();
    for (const NonTextRegion& picture : pictures)
        layout.regions.push_back(
            NonTextRegion{picture.kind, Turned(picture.box, skewDegrees, pixGetWidth(page), pixGetHeight(page))});
    std::vector<LayoutBox> pieces = InkComponents(page);
    lines.clear();
    // A page whose every piece is longer than its shorter side holds a
    // drawing and no text.
    layout.characterSize = PageCharacterSize(page, pieces);
    if (layout.characterSize == 0) {
        for (const LayoutBox& piece : pieces) layout.regions.push_back(NonTextRegion{RegionKind::Drawing, piece});
        return layout;
    }
    Rulings rulings = ClearRulings(page, layout.characterSize, pieces);
    layout.regions.insert(layout.regions.end(), rulings.regions.begin(), rulings.regions.end());
    // Clearing only takes ink away; where it took none, the pieces are
    // those already found.
    if (!rulings.regions.empty()) pieces = InkComponents(page);
    if (ClearSpecks(page, layout.characterSize, pieces)) pieces = InkComponents(page);

    std::vector<InkBlock> blocks = FindBlocks(page, pieces, layout.characterSize, rulings.barriers.get());
    blocks = WithoutBrokenRules(page, std::move(blocks), layout.characterSize, layout.regions);
    blocks = JoinRuledCells(std::move(blocks), rulings.barriers.get(), layout.regions);
    if (forced != TextDirection::Vertical)
        blocks = JoinTableColumns(std::move(blocks), layout.characterSize, rulings.barriers.get());
    blocks = WithColumnHeadsJoined(std::move(blocks), forced, layout.characterSize);
    for (const InkBlock& found : blocks) {
        TextBlock block;
        block.box = found.box;
        // A heading is cut by the size of its own characters: four of them
        // 1.4 times the body's size read as four lines of one character
        // down. Smaller print keeps the page's size: the fragments of
        // brush-written characters that a block of their own holds cut
        // into lines of single strokes by theirs (pages of the two brush
        // faces lost 2 to 3 points more).
        int32_t size = std::max(layout.characterSize, CharacterSize(found.components));
        block.vertical = forced == TextDirection::Automatic ? found.vertical : forced == TextDirection::Vertical;
        BlockLines cut = CutBlockLines(found, block.vertical, size);
        if (!block.vertical) cut = CellsOfRows(std::move(cut), found.gutters);
        for (const RubyRun& ruby : cut.ruby) MoveRuby(page, ruby.box, layout.ruby);
        block.ruby = std::move(cut.ruby);
        for (std::vector<LayoutBox>& linePieces : cut.pieces)
            lines.push_back(LinePieces{block.vertical, std::move(linePieces)});
        block.lines = std::move(cut.lines);
        if (!block.lines.empty()) layout.blocks.push_back(std::move(block));
    }
    OrderBlocks(layout.blocks, layout.characterSize);
    std::stable_sort(layout.regions.begin(), layout.regions.end(),
                     [](const NonTextRegion& a, const NonTextRegion& b) { return a.box.top < b.box.top; });
    return layout;
}

}  // namespace

PageLayout AnalysePage(const Pix* binaryPage, TextDirection forced) {
    // Leptonica takes its inputs as non-const but only reads them.
    Pix* input = const_cast<Pix*>(binaryPage);
    if (!input || pixGetDepth(input) != 1) throw std::invalid_argument("the page is not a 1-bit image");
    // Pictures and a scan's border go first: the specks of a photograph
    // and the straight edges of a dark border hide the lines' alignment
    // from the sweep. (Noise touches the page's edge too: as a picture it
    // goes whole, as a border only its largest piece would.)
    OwnedPix cleared = Made(pixCopy(nullptr, input));
    std::vector<NonTextRegion> pictures = ClearPictures(cleared.get());
    ClearScanBorder(cleared.get());
    std::vector<LinePieces> lines;
    float sweep = FindSkew(cleared.get());
    PageLayout layout = LayOut(cleared.get(), pictures, sweep, forced, lines);
    // The sweep's angle is good to a tenth of a degree or two; the
    // characters of the lines found give it to a few hundredths. A page
    // taken as turned that the lines show straight is laid out unturned.
    float skew = sweep + ResidualSkew(lines, layout.characterSize);
    if (std::fabs(skew) < (sweep == 0.0f ? kStraightMargin : 1.0f) * kNegligibleDegrees) skew = 0.0f;
    if (std::fabs(skew - sweep) >= kRedoDegrees) layout = LayOut(cleared.get(), pictures, skew, forced, lines);
    return layout;
}
