#include "latin/glyph_cutting.h"

#include <algorithm>
#include <cmath>

namespace {

// Components of fewer pixels than this share of a square x-height are
// grain, not print (a full stop is 0.06 of it).
constexpr double kSpeckArea = 0.015;
// Components wider than this many x-heights may be letters touching (rn is
// 1.15, n 0.95); they are cut at columns holding at most kThin x-heights of
// their ink, into parts at least kLeastPart x-heights wide.
constexpr double kWide = 1.05;
constexpr double kThin = 0.12;
constexpr double kLeastPart = 0.2;
// Pieces may be one glyph when each next one overlaps the columns of those
// before by this share of the narrower, or stands at most this many
// x-heights off them and both are small (the ticks of ", a letter broken).
constexpr double kOverlap = 0.5;
constexpr double kNearGap = 0.2;
constexpr double kSmallSide = 0.6;
// No glyph is wider than this many x-heights (— is 2.3 in Latin Modern).
constexpr double kWidestGlyph = 2.8;
// A letter whose hairline the print broke (at 200 dpi n read as r and ],
// w as \ and v) lies in two pieces at most this many x-heights apart,
// together no wider than a wide letter (m, M, W), one of them a stroke no
// wider than kStroke x-heights. Two round letters a pixel apart on a
// blurred line (oo read as O) are no broken letter; a stroke of 0.3 or 0.4
// x-heights kept half of what joining gained on the tuning pages, 0.6 all.
constexpr double kBrokenGap = 0.25;
constexpr double kWidestLetter = 1.6;
constexpr double kStroke = 0.6;
// A lone piece this many x-heights wide may be two letters joined where a
// crossbar or an arm meets the next letter's: two t's are 0.85 to 1.1
// x-heights wide, and their join is no column thin enough to cut (tt and ft
// read as ff, d or n in Liberation Sans and Serif, FreeSans and DejaVu Sans
// at 200 and 300 dpi).
constexpr double kJoinedPair = 0.8;
// Touching glyphs of code are cut within this many pitches of the grid.
constexpr double kGridReach = 0.2;

}  // namespace

namespace {

// The runs of ink of each row of region, top to bottom and left to right.
std::vector<GlyphPiece::Run> RowRuns(const InkImage& image, const CellBox& region) {
    std::vector<GlyphPiece::Run> runs;
    for (int32_t y = region.top; y < region.bottom; ++y)
        for (int32_t x = region.left; x < region.right; ++x) {
            if (!image.Ink(x, y)) continue;
            int32_t left = x;
            while (x < region.right && image.Ink(x, y)) ++x;
            runs.push_back(GlyphPiece::Run{y, left, x});
        }
    return runs;
}

// The first run of run's component as far as it is joined yet.
size_t Root(std::vector<size_t>& parent, size_t run) {
    while (parent[run] != run) run = parent[run] = parent[parent[run]];
    return run;
}

// For each run, the first run (in row order) of the 8-connected component
// it belongs to.
std::vector<size_t> FirstRuns(const std::vector<GlyphPiece::Run>& runs) {
    std::vector<size_t> parent(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) parent[r] = r;
    size_t above = 0, row = 0;  // the runs of the row above: [above, row)
    for (size_t r = 0; r < runs.size(); ++r) {
        if (r == 0 || runs[r].y != runs[r - 1].y) {
            bool adjacent = r > 0 && runs[r - 1].y + 1 == runs[r].y;
            above = adjacent ? row : r, row = r;
        }
        while (above < row && runs[above].right < runs[r].left) ++above;
        for (size_t a = above; a < row && runs[a].left <= runs[r].right; ++a) {
            size_t p = Root(parent, a), q = Root(parent, r);
            parent[std::max(p, q)] = std::min(p, q);
        }
    }
    for (size_t r = 0; r < runs.size(); ++r) parent[r] = Root(parent, r);
    return parent;
}

}  // namespace

// The components are joined from their rows' runs, which come in row order,
// so that each piece is built as they come, numbered by its first pixel: a
// flood fill of pixels sorted back into rows took four times as long (1.0 %
// of the instructions of three evaluation pages, this 0.26 %).
std::vector<GlyphPiece> InkPieces(const InkImage& image, const CellBox& region) {
    std::vector<GlyphPiece::Run> runs = RowRuns(image, region);
    std::vector<size_t> first = FirstRuns(runs);
    std::vector<GlyphPiece> pieces;
    std::vector<int32_t> pieceOf(runs.size());
    for (size_t r = 0; r < runs.size(); ++r) {
        const GlyphPiece::Run& run = runs[r];
        if (first[r] == r) {
            pieceOf[r] = static_cast<int32_t>(pieces.size());
            pieces.push_back(GlyphPiece{CellBox{run.left, run.y, run.right, run.y + 1}, {}, pieceOf[r], 0});
        }
        GlyphPiece& piece = pieces[pieceOf[first[r]]];
        piece.runs.push_back(run);
        piece.box.left = std::min(piece.box.left, run.left), piece.box.right = std::max(piece.box.right, run.right);
        piece.box.bottom = run.y + 1;
        piece.pixels += run.right - run.left;
    }
    return pieces;
}

namespace {

// The part of piece in columns [left, right).
GlyphPiece Slice(const GlyphPiece& piece, int32_t left, int32_t right) {
    GlyphPiece part{CellBox{right, piece.box.bottom, left, piece.box.top}, {}, piece.component, 0};
    for (const GlyphPiece::Run& run : piece.runs) {
        int32_t l = std::max(left, run.left), r = std::min(right, run.right);
        if (l >= r) continue;
        part.runs.push_back(GlyphPiece::Run{run.y, l, r});
        part.box.left = std::min(part.box.left, l), part.box.right = std::max(part.box.right, r);
        part.box.top = std::min(part.box.top, run.y), part.box.bottom = std::max(part.box.bottom, run.y + 1);
        part.pixels += r - l;
    }
    return part;
}

// How many pixels of piece each of its columns holds.
std::vector<int32_t> InkColumns(const GlyphPiece& piece) {
    std::vector<int32_t> columns(piece.box.right - piece.box.left, 0);
    for (const GlyphPiece::Run& run : piece.runs)
        for (int32_t x = run.left; x < run.right; ++x) ++columns[x - piece.box.left];
    return columns;
}

// A wide piece cut at each column holding at most thin of its pixels that
// stands a least part from the piece's ends and from the cut before.
void CutWide(const GlyphPiece& piece, double leastPart, int32_t thin, std::vector<GlyphPiece>& out) {
    std::vector<int32_t> columns = InkColumns(piece);
    int32_t margin = std::max(1, static_cast<int32_t>(std::lround(leastPart)));
    int32_t start = piece.box.left;
    for (int32_t x = piece.box.left + margin; x <= piece.box.right - margin; ++x) {
        if (x - start < margin || columns[x - piece.box.left] > thin) continue;
        // The thinnest column of this thin stretch.
        int32_t best = x;
        for (; x + 1 <= piece.box.right - margin && columns[x + 1 - piece.box.left] <= thin; ++x)
            if (columns[x + 1 - piece.box.left] < columns[best - piece.box.left]) best = x + 1;
        GlyphPiece part = Slice(piece, start, best);
        if (part.pixels > 0) out.push_back(std::move(part));
        start = best;
    }
    GlyphPiece last = Slice(piece, start, piece.box.right);
    if (last.pixels > 0) out.push_back(std::move(last));
}

double Centre(const CellBox& box) { return 0.5 * (box.left + box.right); }

}  // namespace

std::vector<GlyphPiece> CutGlyphPieces(const InkImage& image, const CellBox& region, double xHeight, bool cutWide) {
    return CutGlyphPieces(InkPieces(image, region), xHeight, cutWide);
}

std::vector<GlyphPiece> CutGlyphPieces(std::vector<GlyphPiece> components, double xHeight, bool cutWide) {
    std::vector<GlyphPiece> pieces;
    int32_t speck = std::max(2, static_cast<int32_t>(kSpeckArea * xHeight * xHeight));
    int32_t thin = std::max(1, static_cast<int32_t>(kThin * xHeight));
    for (GlyphPiece& component : components) {
        if (component.pixels < speck) continue;
        if (cutWide && component.box.right - component.box.left > kWide * xHeight)
            CutWide(component, kLeastPart * xHeight, thin, pieces);
        else pieces.push_back(std::move(component));
    }
    std::stable_sort(pieces.begin(), pieces.end(),
                     [](const GlyphPiece& a, const GlyphPiece& b) { return Centre(a.box) < Centre(b.box); });
    return pieces;
}

std::vector<GlyphPiece> CutAtPitch(std::vector<GlyphPiece> pieces, double pitch, double widest) {
    std::vector<GlyphPiece> cut;
    for (GlyphPiece& piece : pieces) {
        int32_t width = piece.box.right - piece.box.left;
        if (width < widest * pitch) {
            cut.push_back(std::move(piece));
            continue;
        }
        std::vector<int32_t> columns = InkColumns(piece);
        int32_t parts = std::max(2, static_cast<int32_t>(std::lround(width / pitch)));
        int32_t reach = std::max(1, static_cast<int32_t>(kGridReach * pitch)), start = piece.box.left;
        for (int32_t k = 1; k < parts; ++k) {
            int32_t place = piece.box.left + width * k / parts, best = place;
            for (int32_t x = std::max(start + 1, place - reach); x <= std::min(piece.box.right - 1, place + reach); ++x)
                if (columns[x - piece.box.left] < columns[best - piece.box.left]) best = x;
            GlyphPiece part = Slice(piece, start, best);
            if (part.pixels > 0) cut.push_back(std::move(part));
            start = best;
        }
        GlyphPiece last = Slice(piece, start, piece.box.right);
        if (last.pixels > 0) cut.push_back(std::move(last));
    }
    return cut;
}

std::optional<std::pair<GlyphPiece, GlyphPiece>> CutJoinedPair(const GlyphPiece& piece, double xHeight) {
    int32_t width = piece.box.right - piece.box.left;
    int32_t margin = std::max(1, static_cast<int32_t>(std::lround(kLeastPart * xHeight)));
    if (width < kJoinedPair * xHeight || width <= 2 * margin) return std::nullopt;
    // Of the lightest columns the one nearest the middle: the join of tt is
    // a stretch of crossbar as light as each t's own arm beyond its stem.
    std::vector<int32_t> columns = InkColumns(piece);
    int32_t best = margin;
    for (int32_t x = margin + 1; x < width - margin; ++x)
        if (columns[x] < columns[best] || (columns[x] == columns[best] && std::abs(2 * x - width) < std::abs(2 * best - width)))
            best = x;
    GlyphPiece left = Slice(piece, piece.box.left, piece.box.left + best);
    GlyphPiece right = Slice(piece, piece.box.left + best, piece.box.right);
    if (left.pixels == 0 || right.pixels == 0) return std::nullopt;
    return std::make_pair(std::move(left), std::move(right));
}

namespace {

bool JoinsAsOneGlyph(const std::vector<GlyphPiece>& pieces, size_t first, size_t last, double xHeight, bool broken) {
    CellBox joint = pieces[first].box;
    for (size_t k = first + 1; k <= last; ++k) {
        const CellBox& next = pieces[k].box;
        const CellBox& before = pieces[k - 1].box;
        bool sameComponent = pieces[k].component == pieces[k - 1].component;
        int32_t overlap = std::min(joint.right, next.right) - std::max(joint.left, next.left);
        int32_t narrower = std::min(joint.right - joint.left, next.right - next.left);
        bool small = std::max(before.right - before.left, before.bottom - before.top) <= kSmallSide * xHeight &&
                     std::max(next.right - next.left, next.bottom - next.top) <= kSmallSide * xHeight;
        int32_t gap = next.left - joint.right;
        bool near = gap <= kNearGap * xHeight;
        bool stroke = std::min(before.right - before.left, next.right - next.left) <= kStroke * xHeight;
        bool parted = broken && last == first + 1 && stroke && gap <= kBrokenGap * xHeight &&
                      std::max(joint.right, next.right) - joint.left <= kWidestLetter * xHeight;
        if (!sameComponent && overlap < kOverlap * narrower && !(small && near) && !parted) return false;
        joint.left = std::min(joint.left, next.left), joint.right = std::max(joint.right, next.right);
        joint.top = std::min(joint.top, next.top), joint.bottom = std::max(joint.bottom, next.bottom);
    }
    return joint.right - joint.left <= kWidestGlyph * xHeight;
}

}  // namespace

bool MayBeOneGlyph(const std::vector<GlyphPiece>& pieces, size_t first, size_t last, double xHeight) {
    return JoinsAsOneGlyph(pieces, first, last, xHeight, false);
}

bool MayBeBrokenGlyph(const std::vector<GlyphPiece>& pieces, size_t first, size_t last, double xHeight) {
    return JoinsAsOneGlyph(pieces, first, last, xHeight, true);
}

InkImage GlyphImage(const std::vector<GlyphPiece>& pieces, size_t first, size_t last, CellBox& box) {
    box = pieces[first].box;
    for (size_t k = first + 1; k <= last; ++k) {
        const CellBox& b = pieces[k].box;
        box.left = std::min(box.left, b.left), box.top = std::min(box.top, b.top);
        box.right = std::max(box.right, b.right), box.bottom = std::max(box.bottom, b.bottom);
    }
    InkImage image = MakeInkImage(box.right - box.left, box.bottom - box.top);
    for (size_t k = first; k <= last; ++k)
        for (const GlyphPiece::Run& run : pieces[k].runs)
            for (int32_t x = run.left; x < run.right; ++x) image.SetInk(x - box.left, run.y - box.top);
    return image;
}
