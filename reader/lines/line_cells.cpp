#include "lines/line_cells.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "median.h"

namespace {

// A group of pieces is one character while it spans at most this many
// pitches; the glyphs of full-width characters stay inside their em box.
constexpr double kJoinSpan = 1.1;
// A single piece wider than this many pitches holds touching characters.
constexpr double kTouchingSpan = 1.3;
// Splits of touching characters move to the column with the least ink
// within this fraction of a pitch of the pitch position.
constexpr double kSplitSearch = 0.2;
// Runs of inked rows closer than this fraction of the band join the band.
constexpr double kBandGap = 0.5;
// A piece between these many pitches wide may be two half-width letters
// touching: it is cut where a column inside its middle half holds at most
// kThinJoin pitches of ink, and the search may join the halves again.
constexpr double kPairMin = 0.4;
constexpr double kPairMax = 1.0;
constexpr double kThinJoin = 0.1;
// A piece the recogniser cannot read may hold more letters touching: it is
// cut at every column at least kPartMin pitches from either end of a part
// that holds at most kThinJoin pitches of ink.
constexpr double kPartMin = 0.15;

struct Run {
    int32_t start;
    int32_t end;  // inclusive
    int64_t ink;
};

std::vector<Run> InkRuns(const std::vector<int32_t>& profile) {
    std::vector<Run> runs;
    for (int32_t i = 0; i < static_cast<int32_t>(profile.size()); ++i) {
        if (profile[i] == 0) continue;
        if (!runs.empty() && runs.back().end == i - 1) {
            runs.back().end = i;
            runs.back().ink += profile[i];
        } else {
            runs.push_back(Run{i, i, profile[i]});
        }
    }
    return runs;
}

// The run of rows with the most ink, grown by the runs near it: marks
// above or below a character belong to the line, specks far off do not.
Run FindBand(const std::vector<int32_t>& rowInk) {
    std::vector<Run> runs = InkRuns(rowInk);
    auto heaviest = std::max_element(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ink < b.ink; });
    size_t first = heaviest - runs.begin(), last = first;
    Run band = *heaviest;
    for (bool grown = true; grown;) {
        grown = false;
        double reach = kBandGap * (band.end - band.start + 1);
        if (first > 0 && band.start - runs[first - 1].end - 1 <= reach) {
            band.start = runs[--first].start;
            grown = true;
        }
        if (last + 1 < runs.size() && runs[last + 1].start - band.end - 1 <= reach) {
            band.end = runs[++last].end;
            grown = true;
        }
    }
    return band;
}

// The rows of an ink image are mostly paper: they are read a byte at a
// time, a byte of paper passed over whole (the bits past the width are
// paper too). Pixel by pixel, counting a line's ink was 1.3 % of reading a
// page.
template <typename Visit>
void ForEachInk(const InkImage& image, int32_t y, Visit visit) {
    const uint8_t* row = image.bits.data() + static_cast<size_t>(image.rowBytes) * y;
    for (int32_t k = 0; k < image.rowBytes; ++k)
        for (uint8_t byte = row[k]; byte != 0; byte &= static_cast<uint8_t>(byte - 1))
            visit(8 * k + std::countl_zero(static_cast<uint8_t>(byte & -byte)));
}

std::vector<int32_t> ColumnInk(const InkImage& image, int32_t top, int32_t bottom) {
    std::vector<int32_t> ink(image.width, 0);
    for (int32_t y = top; y <= bottom; ++y) ForEachInk(image, y, [&](int32_t x) { ++ink[x]; });
    return ink;
}

// A group from first to next may be one character while it spans at most
// kJoinSpan pitches.
bool Joinable(const Run& first, const Run& next, double pitch) {
    return next.end - first.start + 1 <= kJoinSpan * pitch;
}

// The pieces joined greedily, left to right, into the widest groups the
// pitch allows: a first guess at the characters, good enough to measure
// their advance.
std::vector<Run> JoinPieces(const std::vector<Run>& pieces, double pitch) {
    std::vector<Run> groups;
    for (const Run& piece : pieces) {
        if (!groups.empty() && Joinable(groups.back(), piece, pitch)) {
            groups.back().end = piece.end;
            groups.back().ink += piece.ink;
        } else {
            groups.push_back(piece);
        }
    }
    return groups;
}

// The advance of full-width characters: the median distance between the
// starts of neighbouring groups that are both nearly a pitch wide. The
// band's height stands in when there are too few.
double RefinePitch(const std::vector<Run>& groups, double pitch) {
    std::vector<int32_t> advances;
    for (size_t i = 0; i + 1 < groups.size(); ++i) {
        bool full = groups[i].end - groups[i].start + 1 >= 0.6 * pitch &&
                    groups[i + 1].end - groups[i + 1].start + 1 >= 0.6 * pitch;
        int32_t advance = groups[i + 1].start - groups[i].start;
        if (full && advance >= 0.8 * pitch && advance <= 1.3 * pitch) advances.push_back(advance);
    }
    if (advances.size() < 3) return pitch;
    return UpperMedian(advances);
}

// Cuts a run wider than kTouchingSpan pitches into as many characters as
// pitches fit, each cut at the lightest column near its pitch position.
void SplitTouching(const Run& group, double pitch, const std::vector<int32_t>& columnInk, std::vector<Run>& out) {
    int32_t width = group.end - group.start + 1;
    if (width <= kTouchingSpan * pitch) {
        out.push_back(group);
        return;
    }
    int32_t parts = std::max(2, static_cast<int32_t>(std::lround(width / pitch)));
    int32_t start = group.start;
    for (int32_t k = 1; k < parts; ++k) {
        int32_t nominal = group.start + static_cast<int32_t>(std::lround(static_cast<double>(width) * k / parts));
        int32_t reach = static_cast<int32_t>(kSplitSearch * pitch);
        int32_t cut = nominal;
        for (int32_t x = std::max(start + 1, nominal - reach); x <= std::min(group.end, nominal + reach); ++x)
            if (columnInk[x] < columnInk[cut] || (columnInk[x] == columnInk[cut] && std::abs(x - nominal) < std::abs(cut - nominal)))
                cut = x;
        out.push_back(Run{start, cut - 1, 0});
        start = cut;
    }
    out.push_back(Run{start, group.end, 0});
}

// Cuts a piece that may hold two touching half-width letters at its
// thinnest column in its middle half.
void SplitThinJoin(const Run& piece, double pitch, const std::vector<int32_t>& columnInk, std::vector<Run>& out) {
    int32_t width = piece.end - piece.start + 1;
    if (width < kPairMin * pitch || width > kPairMax * pitch) {
        out.push_back(piece);
        return;
    }
    int32_t cut = -1;
    for (int32_t x = piece.start + width / 4; x <= piece.end - width / 4; ++x)
        if (cut < 0 || columnInk[x] < columnInk[cut]) cut = x;
    if (cut <= piece.start || columnInk[cut] > kThinJoin * pitch) {
        out.push_back(piece);
        return;
    }
    out.push_back(Run{piece.start, cut - 1, 0});
    out.push_back(Run{cut, piece.end, 0});
}

// Cuts a piece at its thinnest columns, again and again.
void SplitThinJoins(const Run& piece, double pitch, const std::vector<int32_t>& columnInk, std::vector<Run>& out) {
    int32_t width = piece.end - piece.start + 1, margin = static_cast<int32_t>(std::ceil(kPartMin * pitch));
    int32_t cut = -1;
    if (width >= kPairMin * pitch)
        for (int32_t x = piece.start + margin; x <= piece.end + 1 - margin; ++x)
            if (cut < 0 || columnInk[x] < columnInk[cut]) cut = x;
    if (cut <= piece.start || columnInk[cut] > kThinJoin * pitch) {
        out.push_back(piece);
        return;
    }
    SplitThinJoins(Run{piece.start, cut - 1, 0}, pitch, columnInk, out);
    SplitThinJoins(Run{cut, piece.end, 0}, pitch, columnInk, out);
}

// Which pieces, from each, may join it into one character.
std::vector<int32_t> LastJoinable(const std::vector<Run>& pieces, double pitch) {
    std::vector<int32_t> lastJoinable;
    for (size_t i = 0; i < pieces.size(); ++i) {
        size_t last = i;
        while (last + 1 < pieces.size() && Joinable(pieces[i], pieces[last + 1], pitch)) ++last;
        lastJoinable.push_back(static_cast<int32_t>(last));
    }
    return lastJoinable;
}

LineCells CutHorizontal(const InkImage& image) {
    LineCells line;
    std::vector<int32_t> rowInk(image.height, 0);
    for (int32_t y = 0; y < image.height; ++y) ForEachInk(image, y, [&](int32_t) { ++rowInk[y]; });
    if (std::all_of(rowInk.begin(), rowInk.end(), [](int32_t n) { return n == 0; })) return line;
    Run band = FindBand(rowInk);
    line.bandStart = band.start;
    line.bandEnd = band.end;

    std::vector<int32_t> columnInk = ColumnInk(image, band.start, band.end);
    std::vector<Run> pieces = InkRuns(columnInk);
    double pitch = band.end - band.start + 1;
    pitch = RefinePitch(JoinPieces(pieces, pitch), pitch);
    line.pitch = static_cast<int32_t>(std::lround(pitch));

    std::vector<Run> touching, split;
    for (const Run& piece : pieces) SplitTouching(piece, pitch, columnInk, touching);
    for (const Run& piece : touching) SplitThinJoin(piece, pitch, columnInk, split);
    for (const Run& piece : split) line.pieces.push_back(CellBox{piece.start, band.start, piece.end + 1, band.end + 1});
    line.lastJoinable = LastJoinable(split, pitch);
    return line;
}

}  // namespace

InkImage Transpose(const InkImage& image) {
    InkImage turned = MakeInkImage(image.height, image.width);
    for (int32_t y = 0; y < image.height; ++y) ForEachInk(image, y, [&](int32_t x) { turned.SetInk(y, x); });
    return turned;
}

CellBox LineCells::Group(size_t first, size_t last) const {
    const CellBox& a = pieces[first];
    const CellBox& b = pieces[last];
    return CellBox{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                   std::max(a.bottom, b.bottom)};
}

LineCells CutLine(const InkImage& image, bool vertical) {
    if (!vertical) return CutHorizontal(image);
    LineCells line = CutHorizontal(Transpose(image));
    for (CellBox& piece : line.pieces) piece = CellBox{piece.top, piece.left, piece.bottom, piece.right};
    return line;
}

LineCells CutThinJoins(const InkImage& image, const LineCells& line, bool vertical, const std::function<bool(size_t)>& cut) {
    double pitch = std::max(1, line.pitch);
    // Along the line, pieces run from start to end; across it they span the band.
    std::vector<Run> runs;
    for (size_t k = 0; k < line.pieces.size(); ++k) {
        const CellBox& p = line.pieces[k];
        Run run = vertical ? Run{p.top, p.bottom - 1, 0} : Run{p.left, p.right - 1, 0};
        if (!cut(k)) {
            runs.push_back(run);
            continue;
        }
        std::vector<int32_t> ink(run.end + 1, 0);
        for (int32_t y = p.top; y < p.bottom; ++y)
            for (int32_t x = p.left; x < p.right; ++x) ink[vertical ? y : x] += image.Ink(x, y);
        SplitThinJoins(run, pitch, ink, runs);
    }
    LineCells cutLine = line;
    cutLine.pieces.clear();
    for (const Run& run : runs)
        cutLine.pieces.push_back(vertical ? CellBox{line.bandStart, run.start, line.bandEnd + 1, run.end + 1}
                                          : CellBox{run.start, line.bandStart, run.end + 1, line.bandEnd + 1});
    cutLine.lastJoinable = LastJoinable(runs, pitch);
    return cutLine;
}
