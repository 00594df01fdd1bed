#include "latin/latin_reading.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string_view>
#include <utility>

#include "latin/glyph_cutting.h"
#include "latin/monospace.h"
#include "median.h"

namespace {

// The x-height is sought between these shares of the em: Latin faces set
// beside Japanese have 0.4 to 0.55 em, a line of Latin alone is measured by
// its band, ascender to descender.
constexpr double kLeastXHeight = 0.28, kMostXHeight = 0.75;
// Letters stand at least this many ems high (an x of Latin Modern 0.43), a
// quote mark's ticks 0.3.
constexpr double kLetterHeight = 0.38;
// Coarse steps of the search, then fine ones around the best.
constexpr double kCoarseHeightStep = 1.04, kFineHeightStep = 1.01;
// The baseline is sought this many ems either side of the median bottom.
constexpr double kBaselineReach = 0.12;
// The shapes of a glyph weighed for the fit, nearest first.
constexpr size_t kFitShapes = 6;
// A glyph whose place fits none of its shapes counts this much over its
// nearest shape's distance, whatever the scale: a mark the recogniser does
// not know weighs no more than that.
constexpr float kMisplaced = 150.0f;
// Each glyph a reading makes costs this much on top of its distance, so
// that a glyph is cut in two only where both halves read far better.
constexpr float kGlyphCost = 20.0f;
// Pieces side by side read as one letter broken apart cost this much more:
// two letters a pixel apart are far commoner than one broken, and a pair
// read as one (rn as m) is a worse fault than a broken letter read as two.
// Joined only where they read far better, the tuning pages at 200 dpi read
// 93.3 -> 93.5 % of their letters as ASCII across, 87.3 -> 87.6 down the
// page, scans 94.1 and 83.9 -> 94.1 and 84.0; joined at no more cost than
// a glyph (of any count of pieces, any width), 92.5 and 86.6.
constexpr float kBrokenCost = 120.0f;
// A glyph is made of at most this many pieces.
constexpr size_t kMostPieces = 4;
constexpr size_t kCandidates = 5;
// The two ticks of a double quote stand 0.06 to 0.14 x-heights apart
// (DejaVu, Liberation and Noto Serif at 11 pt, 200 and 300 dpi), two
// apostrophes a space apart 0.6 to 0.94: closer than this they are one ”.
constexpr double kTickPairGap = 0.35;
// The ticks and the quote they make: ’’ is ”, ‘‘ is “.
constexpr std::pair<uint16_t, uint16_t> kDoubledTicks[] = {{0x2019, 0x201D}, {0x2018, 0x201C}};

const std::vector<float>& ShapeOf(const std::vector<GlyphPiece>& pieces, size_t first, size_t last, CellBox& box,
                                  LatinShapes& shapes) {
    return shapes(GlyphImage(pieces, first, last, box));
}

// How badly the glyphs fit a scale: each read as the shape that fits it
// best there.
double Misfit(const std::vector<CellBox>& inks, const std::vector<std::vector<LatinCandidate>>& shapes,
              const LatinScale& scale, const LatinModel& model) {
    double total = 0;
    for (size_t g = 0; g < inks.size(); ++g) {
        GlyphPlace place = PlaceGlyph(inks[g], scale);
        float best = shapes[g][0].distance + kMisplaced;
        // The shapes come nearest first, and a place only adds to a shape's
        // distance: the first shape no nearer than the best ends the look.
        for (const LatinCandidate& shape : shapes[g]) {
            if (shape.distance >= best) break;
            best = std::min(best, model.Distance(shape.distance, shape.classIndex, place));
        }
        total += best;
    }
    return total;
}

// The pieces of a region grouped as the first pass reads them: each piece
// with those after it that may be one glyph with it (a dot and its stem).
std::vector<std::pair<size_t, size_t>> FirstGroups(const std::vector<GlyphPiece>& pieces, double xHeight) {
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t first = 0; first < pieces.size();) {
        size_t last = first;
        while (last + 1 < pieces.size() && last + 1 - first < kMostPieces && MayBeOneGlyph(pieces, first, last + 1, xHeight))
            ++last;
        groups.push_back({first, last});
        first = last + 1;
    }
    return groups;
}

// A glyph of code set in a monospace face is no wider than its advance:
// pieces this many pitches wide or more are two glyphs at least (at 200 dpi
// the backslash and c of \conninfo in Latin Modern's typewriter face, 1.7
// pitches together, read as one broken k).
constexpr double kWidestInPitch = 1.15;

// Glyphs of code are set 0.5 to 0.6 ems apart (Inconsolata 0.5, Latin
// Modern's typewriter face 0.525, DejaVu Sans Mono 0.6): a first group
// wider than kOneGlyphWidth ems is glyphs touching, whose centre stands
// off the grid. The ink of a glyph of code lies within its advance, but
// for the pixel its edges round to: the capitals of a proportional face
// stand evenly enough to pass for code, but A, M or W is wider than their
// distance (CREATE INDEX set sideways on the vertical Noto pages of the
// document set read CRE\TEINDEX when cut at such a pitch).
constexpr double kOneGlyphWidth = 0.75;
constexpr int32_t kRoundedEdges = 1;
// A gap wider than this many ems is a space or a tab, off the grid. Ink
// centres stand off their advances' (a [ by 0.15 pitches in DejaVu Sans
// Mono), more so summed over a longer distance: one across touching glyphs
// lies off the grid when off by this many pitches ([ to P across AM of
// 18-pixel DejaVu Sans Mono made bold, 0.2; o to i across the broken mm of
// commit, 0.44).
constexpr double kSpaceGap = 0.5, kAcrossSpread = 0.3;
// Glyphs closer than this many of their median distance are neighbours.
constexpr double kNeighbours = 1.5;

// The pitch of a region set in a monospace face, from the centres of its
// first groups one glyph wide. Across wider groups between them (glyphs
// touching) and no space, those either side stand a whole number of
// pitches apart too: "commit" in Linux Libertine set sideways at 200 dpi,
// its m's broken into n and I, held five neighbours of which four stood
// 13.5 pixels apart, but o and i 4.4 pitches.
std::optional<double> RegionPitch(const std::vector<CellBox>& boxes, double em) {
    std::vector<double> distances, across;
    std::vector<int32_t> widths;
    auto single = [&](const CellBox& box) { return box.right - box.left <= kOneGlyphWidth * em; };
    auto centre = [](const CellBox& box) { return 0.5 * (box.left + box.right); };
    std::optional<size_t> lastSingle;
    bool spaced = false;
    for (size_t k = 0; k < boxes.size(); ++k) {
        spaced = spaced || (k > 0 && boxes[k].left - boxes[k - 1].right > kSpaceGap * em);
        if (!single(boxes[k])) continue;
        widths.push_back(boxes[k].right - boxes[k].left);
        double distance = lastSingle ? centre(boxes[k]) - centre(boxes[*lastSingle]) : 0;
        if (lastSingle && *lastSingle + 1 == k) distances.push_back(distance);
        else if (lastSingle && !spaced) across.push_back(distance);
        lastSingle = k, spaced = false;
    }
    if (distances.empty()) return std::nullopt;
    // Only neighbours: a space in code set by TeX, between the cells of a
    // table or after a sentence, stands off the grid (the [+] [AMPTRN of
    // the command reference, 2.26 pitches apart).
    double median = UpperMedian(distances);
    distances.erase(std::remove_if(distances.begin(), distances.end(), [&](double d) { return d > kNeighbours * median; }),
                    distances.end());
    std::optional<double> pitch = MonospacePitch(distances);
    if (!pitch) return std::nullopt;
    if (*std::max_element(widths.begin(), widths.end()) > *pitch + kRoundedEdges) return std::nullopt;
    size_t off = OffGrid(distances, *pitch) + OffGrid(across, *pitch, kAcrossSpread);
    if (off > (1 - kMonospaceShare) * static_cast<double>(distances.size() + across.size())) return std::nullopt;
    return pitch;
}

bool WiderThanPitch(const std::vector<GlyphPiece>& pieces, size_t first, size_t last, std::optional<double> pitch) {
    if (!pitch) return false;
    int32_t left = pieces[first].box.left, right = pieces[first].box.right;
    for (size_t k = first + 1; k <= last; ++k)
        left = std::min(left, pieces[k].box.left), right = std::max(right, pieces[k].box.right);
    return right - left >= kWidestInPitch * *pitch;
}

// The letters whose crossbar or arm reaches the next letter's ink: a piece
// cut in two is two glyphs only where its left part reads as one of them.
// Cut anywhere, the capitals a scan of Sawarabi Mincho broke (M of MERGE,
// FROM) read as i\I where they read RI before, the reading order's score
// of the scans 96.2 -> 96.1.
constexpr std::u16string_view kJoiningLetters = u"ft";
// Both rise above the x-height (t by 0.25 to 0.3 x-heights in Liberation
// Sans and Serif, DejaVu Sans): a left part that does not is read no
// further. Reading every wide letter's left part cost the degraded lines
// 4 to 13 % of their time.
constexpr float kJoiningLetterTop = 1.15f;

LatinGlyph ReadGlyph(const std::vector<GlyphPiece>& pieces, size_t first, size_t last, const LatinScale& scale,
                     LatinShapes& shapes) {
    LatinGlyph glyph;
    glyph.scale = scale;
    const std::vector<float>& shape = ShapeOf(pieces, first, last, glyph.ink, shapes);
    glyph.candidates = shapes.model().Nearest(shape, PlaceGlyph(glyph.ink, scale), kCandidates);
    return glyph;
}

// The two glyphs of a lone piece cut as two letters joined (CutJoinedPair),
// where its left part reads as a letter that joins.
std::optional<std::vector<LatinGlyph>> ReadJoinedPair(const GlyphPiece& piece, const LatinScale& scale,
                                                      LatinShapes& shapes) {
    std::optional<std::pair<GlyphPiece, GlyphPiece>> pair = CutJoinedPair(piece, scale.xHeight);
    if (!pair) return std::nullopt;
    if (PlaceGlyph(pair->first.box, scale).top < kJoiningLetterTop) return std::nullopt;
    std::vector<GlyphPiece> parts = {std::move(pair->first), std::move(pair->second)};
    LatinGlyph left = ReadGlyph(parts, 0, 0, scale, shapes);
    char16_t code = static_cast<char16_t>(shapes.model().Code(left.candidates[0].classIndex));
    if (kJoiningLetters.find(code) == std::u16string_view::npos) return std::nullopt;
    return std::vector<LatinGlyph>{std::move(left), ReadGlyph(parts, 1, 1, scale, shapes)};
}

// The glyphs of a region, of the ink pieces given, at a known scale (and
// pitch, where monospace): the grouping of its pieces whose distances, and
// kGlyphCost a glyph, sum least.
std::vector<LatinGlyph> ReadRegion(std::vector<GlyphPiece> components, const LatinScale& scale,
                                   std::optional<double> pitch, LatinShapes& shapes) {
    std::vector<GlyphPiece> pieces = CutGlyphPieces(std::move(components), scale.xHeight, true);
    if (pitch) pieces = CutAtPitch(std::move(pieces), *pitch, kWidestInPitch);
    size_t n = pieces.size();
    std::vector<float> best(n + 1, std::numeric_limits<float>::infinity());
    std::vector<std::vector<LatinGlyph>> glyphsOf(n + 1);
    std::vector<size_t> from(n + 1, 0);
    best[0] = 0;
    auto offer = [&](size_t first, size_t last, float cost, std::vector<LatinGlyph> read) {
        if (best[first] + cost >= best[last + 1]) return;
        best[last + 1] = best[first] + cost;
        from[last + 1] = first;
        glyphsOf[last + 1] = std::move(read);
    };
    for (size_t first = 0; first < n; ++first) {
        if (!std::isfinite(best[first])) continue;
        for (size_t last = first; last < n && last - first < kMostPieces; ++last) {
            if (last > first && (!MayBeBrokenGlyph(pieces, first, last, scale.xHeight) || WiderThanPitch(pieces, first, last, pitch)))
                break;
            bool broken = last > first && !MayBeOneGlyph(pieces, first, last, scale.xHeight);
            LatinGlyph glyph = ReadGlyph(pieces, first, last, scale, shapes);
            float cost = glyph.candidates[0].distance + kGlyphCost + (broken ? kBrokenCost : 0.0f);
            offer(first, last, cost, {std::move(glyph)});
        }
        if (pitch) continue;  // code is cut on its grid: its glyphs touch across the cells, not at a crossbar
        if (std::optional<std::vector<LatinGlyph>> pair = ReadJoinedPair(pieces[first], scale, shapes)) {
            float cost = (*pair)[0].candidates[0].distance + (*pair)[1].candidates[0].distance + 2 * kGlyphCost;
            offer(first, first, cost, std::move(*pair));
        }
    }
    std::vector<LatinGlyph> glyphs;
    for (size_t end = n; end > 0; end = from[end])
        for (auto g = glyphsOf[end].rbegin(); g != glyphsOf[end].rend(); ++g) glyphs.push_back(std::move(*g));
    std::reverse(glyphs.begin(), glyphs.end());
    JoinDoubledTicks(glyphs, scale.xHeight, shapes.model());
    return glyphs;
}

// The quote two neighbouring glyphs make when both read first as the same
// tick and stand closer than kTickPairGap.
std::optional<size_t> DoubledTick(const LatinGlyph& a, const LatinGlyph& b, double xHeight, const LatinModel& model) {
    uint16_t code = model.Code(a.candidates[0].classIndex);
    if (code != model.Code(b.candidates[0].classIndex) || b.ink.left - a.ink.right >= kTickPairGap * xHeight)
        return std::nullopt;
    for (const auto& [tick, quote] : kDoubledTicks)
        if (code == tick) return model.ClassOf(quote);
    return std::nullopt;
}

}  // namespace

void JoinDoubledTicks(std::vector<LatinGlyph>& glyphs, double xHeight, const LatinModel& model) {
    std::vector<LatinGlyph> joined;
    for (LatinGlyph& glyph : glyphs) {
        std::optional<size_t> quote;
        if (!joined.empty()) quote = DoubledTick(joined.back(), glyph, xHeight, model);
        if (!quote) {
            joined.push_back(std::move(glyph));
            continue;
        }
        LatinGlyph& first = joined.back();
        first.ink.left = std::min(first.ink.left, glyph.ink.left), first.ink.right = std::max(first.ink.right, glyph.ink.right);
        first.ink.top = std::min(first.ink.top, glyph.ink.top), first.ink.bottom = std::max(first.ink.bottom, glyph.ink.bottom);
        first.candidates = {LatinCandidate{*quote, std::max(first.candidates[0].distance, glyph.candidates[0].distance)}};
    }
    glyphs = std::move(joined);
}

LatinScale FitLatinScale(const std::vector<CellBox>& inks, const std::vector<std::vector<LatinCandidate>>& shapes,
                         double pitch, const LatinModel& model) {
    // The baseline is sought about the bottoms of glyphs as high as letters
    // at least: quote marks and commas stand anywhere (the quoted words of
    // the Mincho book, "main"、"fsm", had more ticks than letters).
    std::vector<double> bottoms, letterBottoms;
    for (const CellBox& ink : inks) {
        bottoms.push_back(ink.bottom);
        if (ink.bottom - ink.top >= kLetterHeight * pitch) letterBottoms.push_back(ink.bottom);
    }
    double middle = UpperMedian(letterBottoms.empty() ? bottoms : letterBottoms);
    LatinScale best{middle, 0.47 * pitch};
    double bestMisfit = std::numeric_limits<double>::infinity();
    auto search = [&](double fromBaseline, double toBaseline, double baselineStep, double fromHeight, double toHeight,
                      double heightStep) {
        LatinScale found = best;
        for (double baseline = fromBaseline; baseline <= toBaseline + 1e-9; baseline += baselineStep)
            for (double height = fromHeight; height <= toHeight * (1 + 1e-9); height *= heightStep) {
                double misfit = Misfit(inks, shapes, LatinScale{baseline, height}, model);
                if (misfit < bestMisfit) bestMisfit = misfit, found = LatinScale{baseline, height};
            }
        best = found;
    };
    double reach = kBaselineReach * pitch, step = std::max(1.0, 0.03 * pitch);
    search(middle - reach, middle + reach, step, kLeastXHeight * pitch, kMostXHeight * pitch, kCoarseHeightStep);
    LatinScale coarse = best;
    search(coarse.baseline - step, coarse.baseline + step, step / 4, coarse.xHeight / kCoarseHeightStep,
           coarse.xHeight * kCoarseHeightStep, kFineHeightStep);
    return best;
}

const std::vector<float>& LatinShapes::operator()(const InkImage& glyph) {
    // A glyph image is as wide as its ink, its rows' bits past the width
    // clear.
    int32_t size[] = {glyph.width, glyph.height};
    std::string key(reinterpret_cast<const char*>(size), sizeof size);
    key.append(glyph.bits.begin(), glyph.bits.end());
    auto it = distances_.find(key);
    if (it != distances_.end()) return it->second;
    std::vector<float> distances = model_.ShapeDistances(MeasureShape(glyph));
    if (distances_.size() >= most_) distances_.clear();
    return distances_.emplace(std::move(key), std::move(distances)).first->second;
}

std::vector<std::vector<LatinGlyph>> ReadLatinRegions(const InkImage& image, const std::vector<CellBox>& regions,
                                                      double pitch, LatinShapes& shapes) {
    const LatinModel& model = shapes.model();
    std::vector<CellBox> inks;
    std::vector<std::vector<LatinCandidate>> nearest;
    std::vector<std::vector<GlyphPiece>> components;
    std::vector<std::optional<double>> pitches;
    for (const CellBox& region : regions) {
        components.push_back(InkPieces(image, region));
        std::vector<GlyphPiece> pieces = CutGlyphPieces(components.back(), 0.47 * pitch, false);
        size_t from = inks.size();
        for (const auto& [first, last] : FirstGroups(pieces, 0.47 * pitch)) {
            CellBox box;
            nearest.push_back(NearestClasses(ShapeOf(pieces, first, last, box, shapes), kFitShapes));
            inks.push_back(box);
        }
        pitches.push_back(RegionPitch(std::vector<CellBox>(inks.begin() + from, inks.end()), pitch));
    }
    std::vector<std::vector<LatinGlyph>> glyphs;
    if (inks.empty()) return std::vector<std::vector<LatinGlyph>>(regions.size());
    LatinScale scale = FitLatinScale(inks, nearest, pitch, model);
    for (size_t r = 0; r < regions.size(); ++r) glyphs.push_back(ReadRegion(std::move(components[r]), scale, pitches[r], shapes));
    return glyphs;
}
