#include "non_text_regions.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "ink_runs.h"
#include "page_cleaning.h"

namespace {

// Pictures. Specks of ink with both sides below kGrainSide pixels (or
// kCoarseGrainSide at half the page's size, where the pieces of print 100
// dpi and more stay larger, and so do those of a page of small squares)
// are what a photograph, a halftone, noise
// or a grainy dark border binarises into (4-connected: noise of half ink
// and half paper runs together 8-connected); where they lie within
// kGrainGap pixels of one another they run together, and where that fills
// a square of kTextureSide pixels the ink is a picture. Print leaves no
// such square: the small pieces of its characters, dots and marks, and
// grain and JPEG's ringing about its strokes, lie sparse or are joined to
// larger ink. (No page of text at 100 to 300 dpi, scanned or with a dark
// grainy border, nor any of the evaluation pages, has one, at either
// size; photographs, noise and Sauvola's threshold on a dark border have
// many.)
constexpr l_int32 kGrainSide = 10;
constexpr l_int32 kCoarseGrainSide = 6;
constexpr l_int32 kGrainBand = 1024;
constexpr l_int32 kGrainGap = 4;
constexpr l_int32 kTextureSide = 32;
// Ink within kPictureReach pixels of a picture's texture is its own: the
// pale edge where its specks thin out, the grain along a dark border.
// A caption stands a line's gap away; the frame of a box under a speckled
// title band is left to the rules.
constexpr l_int32 kPictureReach = 16;
// Ink covering more than kDenseShare of every square of 2 x kDenseHalf + 1
// blocks of kDenseBlock pixels a side (seen at that reduction) is a
// picture too, however coarse its grain: smoothed noise, the dark of a
// photograph. Print covers a third of such a square (248 pixels) at most,
// and so does a dark title band two characters high.
constexpr l_int32 kDenseBlock = 8;
constexpr l_int32 kDenseHalf = 15;
constexpr double kDenseShare = 0.45;

// Parts of a picture within kTextureSide of each other are one. A picture
// whose texture covers at least kRectangularShare of its box is
// rectangular (a photograph, not the frame of a dark border, which covers
// a twentieth of its page): all ink in its box is its own, the pale parts
// where its specks thin out too.
constexpr double kRectangularShare = 0.25;

// A scanner's dark border: ink joined to the page's edge and running at
// least kBorderShare of the way along it, with the ink within twice
// kPictureReach of it (the grain along its inner edge). A character
// touching the edge of a page cropped tight is a small piece; text stands
// a margin away from a border.
constexpr double kBorderShare = 0.25;

// Slabs: solid ink thicker than kSlabThickness of a character both ways
// (strokes are a fifth of it at most, and a black square glyph is one
// character long), at least kSlabCharacters long. Paper it encloses
// smaller than kEnclosedCharacters both ways (reverse print, grain) is
// its own.
constexpr double kSlabThickness = 0.5;
constexpr double kSlabCharacters = 2.0;
constexpr double kEnclosedCharacters = 1.5;

// Rules: straight runs at least kRuleCharacters long (the longest dash of
// running text covers two; the rule between two columns of two lines is
// under three). Leptonica's composite brick for a long run may
// be up to kBrickShortfall pixels shorter than asked. Ink joined to a run
// within kEdgeShare of a character of it is its blurred edge; pieces
// joined to it and smaller than kResidueShare both ways are its corners,
// ticks and grain, and so are those no wider than its edge either way (the
// pale outer column of a rule, cut off from it by the edge's reach); those longer than kDrawingCharacters either way and
// kDrawingThickness across are the curves of a drawing, as is any such
// piece alone (a line of characters run together by blur is one
// character thick). Pieces joined to a run between these sizes are
// characters touching it, and stay.
constexpr double kRuleCharacters = 2.5;
constexpr int32_t kBrickShortfall = 2;
// Beyond a rule's length, the pixels a part of a page is opened with about
// the runs it keeps, for the borders Leptonica's composite bricks add.
constexpr l_int32 kOpeningMargin = 64;
constexpr double kEdgeShare = 0.08;
constexpr double kResidueShare = 0.35;
constexpr double kDrawingCharacters = 5.0;
constexpr double kDrawingThickness = 1.5;
constexpr double kCurveCharacters = 1.5;
constexpr float kCurveFill = 0.08f;
// A line of a block (a run of its rows or columns that its pieces cover)
// no thicker than kBrokenRuleThickness of a character and a rule's length
// is a rule broken into dashes by grain: a scanned hairline 3 pixels thick
// at 300 dpi, tilted a pixel, is a third of a character.
constexpr double kBrokenRuleThickness = 0.4;
// Down a block, a broken rule is a dashed hairline: the backslashes and
// bars of code stacked in a column are thicker.
constexpr double kHairlineThickness = 0.15;
// A run lies along a side of its group's box within this share of a
// character of it.
constexpr double kSideShare = 0.5;
// Hairlines a scan broke: a 1-pixel rule at 300 dpi, turned, blurred and
// thresholded, leaves dashes (here at least kDashCharacters long and no
// thicker than kHairlineThickness) with gaps of 5 to 17 pixels (27 where
// a rule crosses another), each in one row or column once the page is
// straightened. Dashes in line within kDashGap of a character of one
// another bridge into stretches (closed, so none reaches past its ends);
// stretches at least kStretchCharacters long within kStretchGap of one
// another chain into a run; a run at least kBridgedCharacters long is a
// rule only where it crosses at least kGridCrossings runs the other way,
// as the rules of a grid do: the thin bars of a line of Mincho bridge
// too, but never into a grid (in `manual-sawarabi-mincho-p4-scan` every
// run of its text crosses one rule at most), and a running head's dashed
// hairline, crossing nothing, is left to the broken rules of its block.
constexpr double kDashCharacters = 0.15;
constexpr double kDashGap = 0.7;
constexpr double kStretchCharacters = 1.5;
constexpr double kStretchGap = 1.2;
constexpr double kBridgedCharacters = 4.0;
constexpr size_t kGridCrossings = 2;

bool Empty(Pix* pix) {
    l_int32 empty = 1;
    pixZero(pix, &empty);
    return empty != 0;
}

l_int32 Share(double share, int32_t characterSize) {
    return std::max<l_int32>(1, static_cast<l_int32>(std::lround(share * characterSize)));
}

OwnedPix Dilated(Pix* pix, l_int32 side) { return Made(pixDilateCompBrickDwa(nullptr, pix, side, side)); }

// The pieces of pix (connectivity 4 or 8) smaller than side both ways, or
// at least side either way (larger).
OwnedPix PiecesBySize(Pix* pix, l_int32 side, bool larger, l_int32 connectivity = 8) {
    return Made(pixSelectBySize(pix, side, side, connectivity, larger ? L_SELECT_IF_EITHER : L_SELECT_IF_BOTH,
                                larger ? L_SELECT_IF_GTE : L_SELECT_IF_LT, nullptr));
}

// The box of the pieces at least thick across and long along, if any.
std::optional<LayoutBox> BoxOfPieces(const std::vector<LayoutBox>& pieces, l_int32 thick, l_int32 length) {
    std::optional<LayoutBox> box;
    for (const LayoutBox& piece : pieces)
        if (std::min(piece.Width(), piece.Height()) >= thick && std::max(piece.Width(), piece.Height()) >= length)
            box = box ? Joined(*box, piece) : piece;
    return box;
}

// True when some piece is at least thick across and long along.
bool AnyPiece(const std::vector<LayoutBox>& pieces, l_int32 thick, l_int32 length) {
    return BoxOfPieces(pieces, thick, length).has_value();
}

// The pieces of pix drawn rather than printed.
OwnedPix Drawings(Pix* pix, int32_t characterSize) {
    l_int32 thick = Share(kDrawingThickness, characterSize), length = Share(kDrawingCharacters, characterSize);
    // The pieces' boxes alone tell whether any is drawn: Leptonica's
    // selection keeps an image of every piece, the page's characters too,
    // and a page's frames and rules, which let it be sought, are mostly
    // cleared before (the selection was 2 % of reading a 300-dpi page
    // with a frame, its boxes a quarter of that).
    if (!AnyPiece(InkComponents(pix), thick, length)) return Made(pixCreateTemplate(pix));
    OwnedPix thickPieces = Made(pixSelectBySize(pix, thick, thick, 8, L_SELECT_IF_BOTH, L_SELECT_IF_GTE, nullptr));
    return PiecesBySize(thickPieces.get(), length, true);
}

// The dense areas of page, at its own size.
OwnedPix DenseAreas(Pix* page) {
    l_int32 width = pixGetWidth(page), height = pixGetHeight(page);
    OwnedPix dense = Made(pixCreateTemplate(page));
    if (std::min(width, height) / kDenseBlock < 2 * kDenseHalf + 1) return dense;
    // Leptonica's grey of a block is 255 for paper, 0 for ink.
    OwnedPix grey = Made(pixScaleToGray8(page));
    OwnedPix mean = Made(pixBlockconv(grey.get(), kDenseHalf, kDenseHalf));
    OwnedPix reduced = Made(pixThresholdToBinary(mean.get(), static_cast<l_int32>(255 * (1.0 - kDenseShare))));
    OwnedPix expanded = Made(pixExpandReplicate(reduced.get(), kDenseBlock));
    pixRasterop(dense.get(), 0, 0, width, height, PIX_SRC, expanded.get(), 0, 0);
    return dense;
}

// The boxes of the 4-connected pieces of page smaller than side both
// ways, filled and grown by grow pixels each way, as a brick of 2 x grow
// + 1 dilates them (without the dilation's passes over the page, 0.2 % of
// reading a 300-dpi page), found in bands of kGrainBand rows. Leptonica's selection by
// size keeps an image of every piece: on a page of noise, millions of them
// (10 s and 1.7 GB for 2^26 pixels of speckle); their boxes alone cost a
// tenth, and a grain's box dilated is its ink dilated. Leptonica holds at
// most 10 million boxes at once (5 million when its array last doubles):
// a band of 2^26 / 64 pixels holds fewer. A piece a band's edge cuts is
// cut into pieces of a character's size or more, too few to fill a
// texture's square.
OwnedPix GrainBoxes(Pix* page, l_int32 side, l_int32 grow) {
    OwnedPix grains = Made(pixCreateTemplate(page));
    for (l_int32 top = 0; top < pixGetHeight(page); top += kGrainBand) {
        BOX* band = boxCreate(0, top, pixGetWidth(page), std::min(kGrainBand, pixGetHeight(page) - top));
        OwnedPix rows = Made(pixClipRectangle(page, band, nullptr));
        boxDestroy(&band);
        BOXA* pieces = pixConnCompBB(rows.get(), 4);
        for (l_int32 i = 0; pieces && i < boxaGetCount(pieces); ++i) {
            l_int32 x, y, w, h;
            if (boxaGetBoxGeometry(pieces, i, &x, &y, &w, &h) == 0 && w < side && h < side)
                pixRasterop(grains.get(), x - grow, top + y - grow, w + 2 * grow, h + 2 * grow, PIX_SET, nullptr, 0, 0);
        }
        boxaDestroy(&pieces);
    }
    return grains;
}

// Where the grains of page (pieces smaller than grainSide both ways) run
// together into squares of kTextureSide, and the grains run together with
// them.
OwnedPix Texture(Pix* page, l_int32 grainSide) {
    OwnedPix massed = GrainBoxes(page, grainSide, kGrainGap);
    // Eroded to nothing, no square fits; the opening and the fill (as long
    // again) are spared on a page of text.
    OwnedPix cores = Made(pixErodeCompBrickDwa(nullptr, massed.get(), kTextureSide, kTextureSide));
    if (Empty(cores.get())) return cores;
    OwnedPix seed = Made(pixDilateCompBrickDwa(nullptr, cores.get(), kTextureSide, kTextureSide));
    return Made(pixSeedfillBinary(nullptr, seed.get(), massed.get(), 8));
}

// The pieces of pix at least kCurveCharacters long either way covering
// less than kCurveFill of their box: arcs of a drawing cut by the rules
// they cross. A character touching a rule is smaller, or inked more
// (kana a sixth of its box, kanji more).
OwnedPix Curves(Pix* pix, int32_t characterSize) {
    OwnedPix sparse = Made(pixSelectByAreaFraction(pix, kCurveFill, 8, L_SELECT_IF_LT, nullptr));
    return PiecesBySize(sparse.get(), Share(kCurveCharacters, characterSize), true);
}

// All ink of page joined to ink of seed.
OwnedPix JoinedInk(Pix* seed, Pix* page) {
    OwnedPix inked = Made(pixAnd(nullptr, seed, page));
    return Made(pixSeedfillBinary(nullptr, inked.get(), page, 8));
}

void AddRegions(Pix* mask, RegionKind kind, std::vector<NonTextRegion>& regions) {
    for (const LayoutBox& box : InkComponents(mask)) regions.push_back(NonTextRegion{kind, box});
}

void ClearBox(Pix* page, const LayoutBox& box) {
    BOX* area = boxCreate(box.left, box.top, box.Width(), box.Height());
    pixClearInRect(page, area);
    boxDestroy(&area);
}

l_int32 InkInBox(Pix* pix, const LayoutBox& box) {
    BOX* area = boxCreate(box.left, box.top, box.Width(), box.Height());
    l_int32 count = 0;
    pixCountPixelsInRect(pix, area, &count, nullptr);
    boxDestroy(&area);
    return count;
}

// True when the boxes overlap or lie within reach of each other.
bool Meet(const LayoutBox& a, const LayoutBox& b, int32_t reach) {
    return a.left <= b.right + reach && b.left <= a.right + reach && a.top <= b.bottom + reach && b.top <= a.bottom + reach;
}

// Paper that ink encloses, in pieces smaller than side both ways, with any
// ink inside them.
OwnedPix SmallEnclosures(Pix* ink, l_int32 side) {
    OwnedPix filled = Made(pixFillClosedBorders(ink, 4));
    pixSubtract(filled.get(), filled.get(), ink);
    return PiecesBySize(filled.get(), side, false);
}

// page opened by a brick of width x height, kept within area and blank
// elsewhere: what the opening makes of a pixel depends only on the pixels
// within the brick's reach of it, so the page is opened within area grown
// by the brick's longer side and kOpeningMargin, not whole (a frame or a
// table is a part of a page).
OwnedPix OpenedWithin(Pix* page, const LayoutBox& area, l_int32 width, l_int32 height) {
    OwnedPix kept = Made(pixCreateTemplate(page));
    l_int32 margin = std::max(width, height) + kOpeningMargin;
    LayoutBox reach{std::max(0, area.left - margin), std::max(0, area.top - margin),
                    std::min(pixGetWidth(page), area.right + margin), std::min(pixGetHeight(page), area.bottom + margin)};
    BOX* box = boxCreate(reach.left, reach.top, reach.Width(), reach.Height());
    OwnedPix part = Made(pixClipRectangle(page, box, nullptr));
    boxDestroy(&box);
    OwnedPix opened = Made(pixOpenCompBrickDwa(nullptr, part.get(), width, height));
    pixRasterop(kept.get(), area.left, area.top, area.Width(), area.Height(), PIX_SRC, opened.get(),
                area.left - reach.left, area.top - reach.top);
    return kept;
}

// Clears the slabs of page, adding their ink to cleared and their boxes to
// regions. A slab's solid core lies within a piece at least as thick both ways,
// and the cores kept are as long as a slab: the page is opened within the
// box of such pieces (opening the whole page was 0.8 % of reading one).
void ClearSlabs(Pix* page, int32_t characterSize, const std::vector<LayoutBox>& pieces, Pix* cleared,
                std::vector<NonTextRegion>& regions) {
    l_int32 thick = Share(kSlabThickness, characterSize), length = Share(kSlabCharacters, characterSize);
    std::optional<LayoutBox> area = BoxOfPieces(pieces, thick, length);
    if (!area) return;
    OwnedPix solid = OpenedWithin(page, *area, thick, thick);
    if (Empty(solid.get())) return;
    OwnedPix slabs = PiecesBySize(solid.get(), Share(kSlabCharacters, characterSize), true);
    if (Empty(slabs.get())) return;
    // The slab's ink: near its solid core, with what it encloses; the rest
    // of the ink joined to it (the frame of a box under a dark title band)
    // is left to the rules.
    OwnedPix joined = JoinedInk(slabs.get(), page);
    OwnedPix near = Dilated(slabs.get(), 2 * Share(kSlabThickness, characterSize) + 1);
    OwnedPix slab = Made(pixAnd(nullptr, joined.get(), near.get()));
    OwnedPix enclosed = SmallEnclosures(joined.get(), Share(kEnclosedCharacters, characterSize));
    pixOr(slab.get(), slab.get(), enclosed.get());
    OwnedPix ink = Made(pixAnd(nullptr, slab.get(), page));
    pixSubtract(page, page, ink.get());
    pixOr(cleared, cleared, ink.get());
    AddRegions(slab.get(), RegionKind::Image, regions);
}

// The straight runs of page rule long across (horizontal) or down, empty
// when no piece (of page as pieces were found, before ink was cleared) is
// long enough for one. A run lies within the box of a piece as long: the
// page is opened within the box of those pieces (opening the whole page
// was 2 % of reading one at 300 dpi).
OwnedPix StraightRuns(Pix* page, l_int32 rule, bool horizontal, const std::vector<LayoutBox>& pieces) {
    if (rule > (horizontal ? pixGetWidth(page) : pixGetHeight(page))) return Made(pixCreateTemplate(page));
    std::optional<LayoutBox> area;
    for (const LayoutBox& piece : pieces)
        if ((horizontal ? piece.Width() : piece.Height()) >= rule - kBrickShortfall)
            area = area ? Joined(*area, piece) : piece;
    if (!area) return Made(pixCreateTemplate(page));
    return OpenedWithin(page, *area, horizontal ? rule : 1, horizontal ? 1 : rule);
}

// The thin dashes of page along rows (horizontal) or columns bridged
// into runs kBridgedCharacters long, gaps and all.
OwnedPix BridgedDashes(Pix* page, int32_t characterSize, bool horizontal) {
    auto brick = [&](Pix* pix, l_int32 along, l_int32 across, bool close) {
        l_int32 width = horizontal ? along : across, height = horizontal ? across : along;
        return Made(close ? pixCloseCompBrickDwa(nullptr, pix, width, height)
                          : pixOpenCompBrickDwa(nullptr, pix, width, height));
    };
    OwnedPix dashes = brick(page, Share(kDashCharacters, characterSize), 1, false);
    OwnedPix stout = brick(dashes.get(), 1, Share(kHairlineThickness, characterSize) + 1, false);
    pixSubtract(dashes.get(), dashes.get(), stout.get());
    OwnedPix bridged = brick(dashes.get(), Share(kDashGap, characterSize), 1, true);
    OwnedPix stretches = brick(bridged.get(), Share(kStretchCharacters, characterSize), 1, false);
    OwnedPix chained = brick(stretches.get(), Share(kStretchGap, characterSize), 1, true);
    return brick(chained.get(), Share(kBridgedCharacters, characterSize), 1, false);
}

// The pieces of runs that cross (or meet within reach) at least
// kGridCrossings of others.
std::vector<LayoutBox> GridRuns(Pix* runs, const std::vector<LayoutBox>& others, int32_t reach) {
    std::vector<LayoutBox> grid;
    for (const LayoutBox& run : InkComponents(runs)) {
        auto crossing = [&](const LayoutBox& other) { return Meet(run, other, reach); };
        if (static_cast<size_t>(std::count_if(others.begin(), others.end(), crossing)) >= kGridCrossings)
            grid.push_back(run);
    }
    return grid;
}

// run reaching on along its length, at either end, to the nearest of
// others in line within limit of it: the dashes between its last stretch
// and the rule it ends at are the run's too.
LayoutBox ReachedToRules(LayoutBox run, const std::vector<LayoutBox>& others, bool horizontal, int32_t limit) {
    int32_t& start = horizontal ? run.left : run.top;
    int32_t& end = horizontal ? run.right : run.bottom;
    int32_t first = start, last = end;
    for (const LayoutBox& other : others) {
        bool inLine = horizontal ? other.top <= run.bottom && run.top <= other.bottom
                                 : other.left <= run.right && run.left <= other.right;
        int32_t otherStart = horizontal ? other.left : other.top, otherEnd = horizontal ? other.right : other.bottom;
        if (!inLine) continue;
        if (otherStart < start && start - otherStart <= limit && (first == start || otherStart > first)) first = otherStart;
        if (otherEnd > end && otherEnd - end <= limit && (last == end || otherEnd < last)) last = otherEnd;
    }
    start = first, end = last;
    return run;
}

// The bridged dashes of the hairlines of page that cross one another, or
// across and down (its straight runs, found whole), as a grid's rules do:
// barriers through the dashes' gaps.
OwnedPix BrokenGrid(Pix* page, int32_t characterSize, Pix* across, Pix* down) {
    OwnedPix bridgedAcross = BridgedDashes(page, characterSize, true);
    OwnedPix bridgedDown = BridgedDashes(page, characterSize, false);
    OwnedPix taken = Made(pixCreateTemplate(page));
    if (Empty(bridgedAcross.get()) && Empty(bridgedDown.get())) return taken;
    OwnedPix allAcross = Made(pixOr(nullptr, bridgedAcross.get(), across));
    OwnedPix allDown = Made(pixOr(nullptr, bridgedDown.get(), down));
    int32_t reach = Share(kEdgeShare, characterSize);
    std::vector<LayoutBox> acrossBoxes = InkComponents(allAcross.get()), downBoxes = InkComponents(allDown.get());
    // Runs reach only to the rules of the grid, not to the bridged bars of
    // a line of text beside it (which lost a stroke of 点 under a table).
    std::vector<LayoutBox> gridAcross = GridRuns(allAcross.get(), downBoxes, reach);
    std::vector<LayoutBox> gridDown = GridRuns(allDown.get(), acrossBoxes, reach);
    int32_t limit = Share(kBridgedCharacters, characterSize);
    auto take = [&](const std::vector<LayoutBox>& grid, const std::vector<LayoutBox>& others, Pix* bridged, bool horizontal) {
        for (const LayoutBox& run : grid) {
            LayoutBox reached = ReachedToRules(run, others, horizontal, limit);
            pixRasterop(taken.get(), reached.left, reached.top, reached.Width(), reached.Height(), PIX_SET, nullptr, 0, 0);
            pixRasterop(taken.get(), run.left, run.top, run.Width(), run.Height(), PIX_SRC | PIX_DST, bridged, run.left, run.top);
        }
    };
    take(gridAcross, gridDown, bridgedAcross.get(), true);
    take(gridDown, gridAcross, bridgedDown.get(), false);
    return taken;
}

// The boxes of the straight runs across and down, found whole.
struct RunBoxes {
    std::vector<LayoutBox> across;
    std::vector<LayoutBox> down;
};

// The box of the runs across and down (of a page width x height) that
// cross one another, with kBridgedCharacters about it: where a broken
// grid's found frame stands. Empty when no two cross.
LayoutBox CrossingRules(const RunBoxes& runs, int32_t width, int32_t height, int32_t characterSize) {
    int32_t reach = Share(kEdgeShare, characterSize), margin = Share(kBridgedCharacters, characterSize);
    std::optional<LayoutBox> crossing;
    for (const LayoutBox& a : runs.across)
        for (const LayoutBox& d : runs.down)
            if (Meet(a, d, reach)) crossing = crossing ? Joined(*crossing, Joined(a, d)) : Joined(a, d);
    if (!crossing) return LayoutBox{};
    const LayoutBox& frame = *crossing;
    return LayoutBox{std::max(0, frame.left - margin), std::max(0, frame.top - margin),
                     std::min(width, frame.right + margin), std::min(height, frame.bottom + margin)};
}

// BrokenGrid within the rules found crossing (the bridges cost 17 ms on
// a 300-dpi A4 page, and a grid's ruled frame is a small part of one),
// the bridges given at the size of page.
OwnedPix BrokenGridInFrame(Pix* page, int32_t characterSize, Pix* across, Pix* down, const RunBoxes& runs) {
    OwnedPix bridges = Made(pixCreateTemplate(page));
    LayoutBox frame = CrossingRules(runs, pixGetWidth(across), pixGetHeight(across), characterSize);
    if (frame.Width() <= 0 || frame.Height() <= 0) return bridges;
    BOX* area = boxCreate(frame.left, frame.top, frame.Width(), frame.Height());
    OwnedPix framePage = Made(pixClipRectangle(page, area, nullptr));
    OwnedPix frameAcross = Made(pixClipRectangle(across, area, nullptr));
    OwnedPix frameDown = Made(pixClipRectangle(down, area, nullptr));
    boxDestroy(&area);
    OwnedPix taken = BrokenGrid(framePage.get(), characterSize, frameAcross.get(), frameDown.get());
    pixRasterop(bridges.get(), frame.left, frame.top, frame.Width(), frame.Height(), PIX_SRC, taken.get(), 0, 0);
    return bridges;
}

// What a group of cleared ink, holding the runs given, is.
RegionKind KindOf(const LayoutBox& group, const RunBoxes& runs, int32_t characterSize) {
    double side = kSideShare * characterSize;
    bool top = false, bottom = false, left = false, right = false, innerAcross = false, innerDown = false;
    for (const LayoutBox& run : runs.across) {
        if (!Inside(run, group)) continue;
        bool atTop = run.top - group.top <= side, atBottom = group.bottom - run.bottom <= side;
        top |= atTop, bottom |= atBottom, innerAcross |= !atTop && !atBottom;
    }
    for (const LayoutBox& run : runs.down) {
        if (!Inside(run, group)) continue;
        bool atLeft = run.left - group.left <= side, atRight = group.right - run.right <= side;
        left |= atLeft, right |= atRight, innerDown |= !atLeft && !atRight;
    }
    if (!(top && bottom && left && right)) return RegionKind::Separator;
    return innerAcross && innerDown ? RegionKind::Table : RegionKind::Frame;
}

// The regions of the rules, frames and grids cleared: a frame or a table
// as one, the runs of any other group each a separator; the boxes of those
// groups go to ruled.
void AddRulings(Pix* lines, const RunBoxes& runs, int32_t characterSize, std::vector<NonTextRegion>& regions,
                std::vector<LayoutBox>& ruled) {
    for (const LayoutBox& group : InkComponents(lines)) {
        RegionKind kind = KindOf(group, runs, characterSize);
        if (kind != RegionKind::Separator) {
            regions.push_back(NonTextRegion{kind, group});
            continue;
        }
        ruled.push_back(group);
        for (const std::vector<LayoutBox>* set : {&runs.across, &runs.down})
            for (const LayoutBox& run : *set)
                if (Inside(run, group)) regions.push_back(NonTextRegion{RegionKind::Separator, run});
    }
}

// The boxes of the parts of mask lying within side of one another, those
// that overlap merged.
std::vector<LayoutBox> MergedBoxes(Pix* mask, l_int32 side) {
    OwnedPix closed = Made(pixCloseSafeCompBrick(nullptr, mask, side, side));
    BOXA* parts = pixConnCompBB(closed.get(), 8);
    BOXA* merged = parts ? boxaCombineOverlaps(parts, nullptr) : nullptr;
    std::vector<LayoutBox> boxes;
    for (l_int32 i = 0; merged && i < boxaGetCount(merged); ++i) {
        l_int32 x, y, w, h;
        if (boxaGetBoxGeometry(merged, i, &x, &y, &w, &h) == 0) boxes.push_back(LayoutBox{x, y, x + w, y + h});
    }
    boxaDestroy(&parts);
    boxaDestroy(&merged);
    return boxes;
}

// A drawing and the rules, pictures and drawings its box meets or comes
// within kSideShare of a character of, in turn, are one figure: its axes,
// curves and marks; a group of rules joined together (a plot's axes)
// brings its whole box. All ink within the figure's box (ticks, the
// corners of a shaded patch, a plot's labels) is cleared, and the figure
// stands for the regions inside it. Each pass over the regions and groups
// takes one or ends a figure: they are gone through at most as many times
// as there are.
void GatherFigures(Pix* page, int32_t characterSize, const std::vector<LayoutBox>& ruled,
                   std::vector<NonTextRegion>& regions) {
    int32_t reach = Share(kSideShare, characterSize);
    auto figurePart = [](const NonTextRegion& region) {
        return region.kind == RegionKind::Separator || region.kind == RegionKind::Image || region.kind == RegionKind::Drawing;
    };
    std::vector<LayoutBox> parts = ruled;
    for (const NonTextRegion& region : regions)
        if (figurePart(region)) parts.push_back(region.box);
    std::vector<bool> taken(parts.size(), false);
    std::vector<LayoutBox> figures;
    for (const NonTextRegion& seed : regions) {
        if (seed.kind != RegionKind::Drawing) continue;
        LayoutBox figure = seed.box;
        for (bool grew = true; grew;) {
            grew = false;
            for (size_t p = 0; p < parts.size(); ++p)
                if (!taken[p] && Meet(figure, parts[p], reach)) figure = Joined(figure, parts[p]), taken[p] = grew = true;
        }
        if (std::none_of(figures.begin(), figures.end(), [&](const LayoutBox& f) { return Inside(figure, f); }))
            figures.push_back(figure);
    }
    std::vector<NonTextRegion> gathered;
    for (const LayoutBox& figure : figures) {
        ClearBox(page, figure);
        gathered.push_back(NonTextRegion{RegionKind::Drawing, figure});
    }
    for (const NonTextRegion& region : regions)
        if (!figurePart(region) || std::none_of(figures.begin(), figures.end(), [&](const LayoutBox& f) { return Inside(region.box, f); }))
            gathered.push_back(region);
    regions = std::move(gathered);
}

int32_t MedianWidth(std::vector<LayoutBox> pieces) {
    auto middle = pieces.begin() + pieces.size() / 2;
    std::nth_element(pieces.begin(), middle, pieces.end(),
                     [](const LayoutBox& a, const LayoutBox& b) { return a.Width() < b.Width(); });
    return middle->Width();
}

// True when piece is a dash of a hairline set across the direction of a
// rule along rows (alongRows) or columns: the side of a dashed box, whose
// dashes at the corners would thicken the top and bottom.
bool CrossingDash(const LayoutBox& piece, bool alongRows, int32_t characterSize) {
    int32_t across = alongRows ? piece.Width() : piece.Height(), along = alongRows ? piece.Height() : piece.Width();
    return across <= kHairlineThickness * characterSize && along > across;
}

// Takes out of block the runs of its rows (alongRows) or columns that are
// broken rules no thicker than thickest characters: their pieces cleared
// from page, their boxes added to regions as separators. The dashes of a
// hairline across them stay in the block, for the other direction.
void SetApartBrokenRules(Pix* page, InkBlock& block, bool alongRows, double thickest, int32_t characterSize,
                         std::vector<NonTextRegion>& regions) {
    std::vector<LayoutBox> pieces, rest;
    for (const LayoutBox& piece : block.components)
        (CrossingDash(piece, alongRows, characterSize) ? rest : pieces).push_back(piece);
    if (pieces.empty()) return;
    std::vector<InkRun> runs = CoveredRuns(pieces, Union(pieces), alongRows);
    std::vector<std::vector<LayoutBox>> members = PiecesOfRuns(pieces, runs, alongRows);
    for (size_t r = 0; r < runs.size(); ++r) {
        if (members[r].empty()) continue;
        LayoutBox run = Union(members[r]);
        int32_t thickness = alongRows ? run.Height() : run.Width(), length = alongRows ? run.Width() : run.Height();
        // Down, the dashes' own width tells, a dash at a corner being as
        // wide as long.
        if (!alongRows) thickness = std::min(thickness, MedianWidth(members[r]));
        bool thin = thickness <= thickest * characterSize && std::min(run.Width(), run.Height()) <=
                                                                 kBrokenRuleThickness * characterSize;
        if (!thin || length < kRuleCharacters * characterSize) {
            rest.insert(rest.end(), members[r].begin(), members[r].end());
            continue;
        }
        ClearBox(page, run);
        regions.push_back(NonTextRegion{RegionKind::Separator, run});
    }
    block.components = std::move(rest);
    if (!block.components.empty()) block.box = Union(block.components);
}

// True when a block is no thicker across than a broken rule and lies in
// line with a separator within two rules' length of it (a scanned
// hairline may lose that much between its dashes).
bool DashOfRule(const LayoutBox& block, const std::vector<NonTextRegion>& regions, int32_t characterSize) {
    double thickest = kBrokenRuleThickness * characterSize, reach = 2 * kRuleCharacters * characterSize;
    for (const NonTextRegion& region : regions) {
        if (region.kind != RegionKind::Separator) continue;
        const LayoutBox& rule = region.box;
        bool across = rule.Width() >= rule.Height();
        bool thin = across ? block.Height() <= thickest : block.Width() <= thickest;
        bool inLine = across ? block.top <= rule.bottom + 1 && rule.top <= block.bottom + 1
                             : block.left <= rule.right + 1 && rule.left <= block.right + 1;
        double gap = across ? std::max(rule.left - block.right, block.left - rule.right)
                            : std::max(rule.top - block.bottom, block.top - rule.bottom);
        if (thin && inLine && gap <= reach) return true;
    }
    return false;
}

// blocks without the dashes left between the parts of a broken rule, each
// going to the separators in turn (so that a dash next to one taken goes
// too); at most as many passes as there are blocks.
std::vector<InkBlock> WithoutDashesOfRules(Pix* page, std::vector<InkBlock> blocks, int32_t characterSize,
                                           std::vector<NonTextRegion>& regions) {
    for (bool took = true; took;) {
        took = false;
        std::vector<InkBlock> kept;
        for (InkBlock& block : blocks) {
            if (!DashOfRule(block.box, regions, characterSize)) {
                kept.push_back(std::move(block));
                continue;
            }
            ClearBox(page, block.box);
            regions.push_back(NonTextRegion{RegionKind::Separator, block.box});
            took = true;
        }
        blocks = std::move(kept);
    }
    return blocks;
}

// Whether any ink lies on the outermost rows or columns of page, where
// the pieces a border is made of start.
bool InkOnEdge(Pix* page) {
    int32_t width = pixGetWidth(page), height = pixGetHeight(page);
    const LayoutBox edges[] = {{0, 0, width, 1}, {0, height - 1, width, height}, {0, 0, 1, height}, {width - 1, 0, width, height}};
    return std::any_of(std::begin(edges), std::end(edges), [&](const LayoutBox& edge) { return InkInBox(page, edge) > 0; });
}

}  // namespace

void ClearScanBorder(Pix* page) {
    // A clean page's margins leave its edges white: the border's pieces,
    // filled from the edges, are spared there (0.7 % of reading such a
    // page at 300 dpi).
    if (!InkOnEdge(page)) return;
    OwnedPix inner = Made(pixRemoveBorderConnComps(page, 8));
    OwnedPix edge = Made(pixSubtract(nullptr, page, inner.get()));
    if (Empty(edge.get())) return;
    l_int32 width = static_cast<l_int32>(kBorderShare * pixGetWidth(page));
    l_int32 height = static_cast<l_int32>(kBorderShare * pixGetHeight(page));
    OwnedPix border = Made(pixSelectBySize(edge.get(), width, height, 8, L_SELECT_IF_EITHER, L_SELECT_IF_GTE, nullptr));
    if (Empty(border.get())) return;
    OwnedPix reach = Dilated(border.get(), 4 * kPictureReach + 1);
    pixSubtract(page, page, reach.get());
}

std::vector<NonTextRegion> ClearPictures(Pix* page) {
    std::vector<NonTextRegion> regions;
    OwnedPix texture = Texture(page, kGrainSide);
    pixOr(texture.get(), texture.get(), DenseAreas(page).get());
    // Coarser grain (a photograph enlarged) shows at half the size.
    if (std::min(pixGetWidth(page), pixGetHeight(page)) >= 2 * kTextureSide) {
        OwnedPix half = Made(pixReduceRankBinary2(page, 1, nullptr));
        OwnedPix coarse = Texture(half.get(), kCoarseGrainSide);
        if (!Empty(coarse.get())) {
            coarse = Made(pixExpandReplicate(coarse.get(), 2));
            pixRasterop(texture.get(), 0, 0, pixGetWidth(page), pixGetHeight(page), PIX_SRC | PIX_DST, coarse.get(), 0, 0);
        }
    }
    if (Empty(texture.get())) return regions;
    texture = Dilated(texture.get(), 2 * kPictureReach + 1);
    OwnedPix ink = Made(pixAnd(nullptr, page, texture.get()));
    pixSubtract(page, page, ink.get());
    for (const LayoutBox& box : MergedBoxes(ink.get(), kTextureSide)) {
        if (InkInBox(texture.get(), box) >= kRectangularShare * Area(box)) ClearBox(page, box);
        regions.push_back(NonTextRegion{RegionKind::Image, box});
    }
    return regions;
}

Rulings ClearRulings(Pix* page, int32_t characterSize, const std::vector<LayoutBox>& pieces) {
    Rulings rulings;
    if (characterSize <= 0) return rulings;
    OwnedPix cleared = Made(pixCreateTemplate(page));
    std::vector<LayoutBox> ruled;
    ClearSlabs(page, characterSize, pieces, cleared.get(), rulings.regions);
    l_int32 rule = Share(kRuleCharacters, characterSize);
    OwnedPix across = StraightRuns(page, rule, true, pieces), down = StraightRuns(page, rule, false, pieces);
    OwnedPix runs = Made(pixOr(nullptr, across.get(), down.get()));
    // The runs' boxes serve the search for a broken grid and the regions.
    RunBoxes runBoxes;
    if (!Empty(runs.get())) runBoxes = RunBoxes{InkComponents(across.get()), InkComponents(down.get())};
    // A broken grid is looked for only where rules were found whole both
    // ways (a grid's frame): elsewhere it would cost ms for nothing.
    if (!Empty(across.get()) && !Empty(down.get())) {
        OwnedPix bridges = BrokenGridInFrame(page, characterSize, across.get(), down.get(), runBoxes);
        pixOr(runs.get(), runs.get(), bridges.get());
        pixOr(cleared.get(), cleared.get(), bridges.get());
    }
    if (!Empty(runs.get())) {
        OwnedPix joined = JoinedInk(runs.get(), page);
        OwnedPix near = Dilated(runs.get(), 2 * Share(kEdgeShare, characterSize) + 1);
        OwnedPix lines = Made(pixAnd(nullptr, joined.get(), near.get()));
        OwnedPix rest = Made(pixSubtract(nullptr, joined.get(), near.get()));
        OwnedPix residue = PiecesBySize(rest.get(), Share(kResidueShare, characterSize), false);
        l_int32 sliver = 2 * Share(kEdgeShare, characterSize) + 1;
        OwnedPix slivers = Made(pixSelectBySize(rest.get(), sliver, sliver, 8, L_SELECT_IF_EITHER, L_SELECT_IF_LT, nullptr));
        pixOr(residue.get(), residue.get(), slivers.get());
        OwnedPix drawn = Drawings(rest.get(), characterSize);
        OwnedPix curves = Curves(rest.get(), characterSize);
        pixOr(drawn.get(), drawn.get(), curves.get());
        pixOr(lines.get(), lines.get(), residue.get());
        pixSubtract(page, page, lines.get());
        pixSubtract(page, page, drawn.get());
        pixOr(cleared.get(), cleared.get(), lines.get());
        AddRulings(lines.get(), runBoxes, characterSize, rulings.regions, ruled);
        AddRegions(drawn.get(), RegionKind::Drawing, rulings.regions);
    }
    OwnedPix drawings = AnyPiece(pieces, Share(kDrawingThickness, characterSize), Share(kDrawingCharacters, characterSize))
                            ? Drawings(page, characterSize)
                            : Made(pixCreateTemplate(page));
    if (!Empty(drawings.get())) {
        pixSubtract(page, page, drawings.get());
        AddRegions(drawings.get(), RegionKind::Drawing, rulings.regions);
    }
    GatherFigures(page, characterSize, ruled, rulings.regions);
    if (!Empty(cleared.get())) rulings.barriers = Dilated(cleared.get(), 3);
    return rulings;
}

std::vector<InkBlock> WithoutBrokenRules(Pix* page, std::vector<InkBlock> blocks, int32_t characterSize,
                                         std::vector<NonTextRegion>& regions) {
    std::vector<InkBlock> kept;
    for (InkBlock& block : blocks) {
        // Down a block, a column of monospace code's backslashes is as thin
        // as a rule broken by grain: only a dashed hairline, or a column
        // standing alone, is taken for one. The sides of a dashed box go
        // first, with its corners.
        SetApartBrokenRules(page, block, false, kHairlineThickness, characterSize, regions);
        SetApartBrokenRules(page, block, true, kBrokenRuleThickness, characterSize, regions);
        if (!block.components.empty() && block.box.Width() <= kBrokenRuleThickness * characterSize)
            SetApartBrokenRules(page, block, false, kBrokenRuleThickness, characterSize, regions);
        if (!block.components.empty()) kept.push_back(std::move(block));
    }
    return WithoutDashesOfRules(page, std::move(kept), characterSize, regions);
}
