#include "skew.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>

namespace {

// Leptonica's sweep: first at a quarter size in steps of a degree, then a
// binary search down to a hundredth of a degree, at half size to tell
// whether the page is turned and at full size for the angle. A search at
// full size scores the best alignment lower against the sweep's worst: on
// 96 pages of each of 0.5, 2 and 5 degrees set from the evaluation and
// held-out faces, 4, 14 and 18 fell below kMinConfidence and were read
// unturned (the retro Mincho, brush and longhand faces, short lines); at
// half size none did. Its angles stray more, though: by 0.1 degree or so
// on straight pages of short lines (-0.11 on a page of 10-character lines),
// more than the fit to their characters can see in lines so short.
constexpr l_int32 kSweepReduction = 4;
constexpr l_int32 kDecidingReduction = 2;
constexpr l_int32 kAngleReduction = 1;
constexpr float kSweepStep = 1.0f;
constexpr float kSearchStep = 0.01f;
// Leptonica's confidence is the ratio of the best alignment's score to the
// worst's across the sweep. Pages of a dozen lines or columns of 32-pixel
// kana and kanji give 1.6 to 2.8 for the direction they are set in (a
// hairline face binarised thin the least), a page without text near 1.
constexpr float kMinConfidence = 1.5f;
// Kana and kanji set on a grid of em boxes align both ways, and a page of
// text turned shows the same turn in both sweeps: two sweeps within
// kAgreeingDegrees of each other, each at least kAgreeingConfidence, tell
// the turn even when neither reaches kMinConfidence (pages of short lines
// in a retro Mincho binarised thin gave 1.47 and 1.50 at 2 degrees, 0.5
// apart, and 1.42 and 1.45 at 3 degrees, 0.66 apart: the columns of
// proportionally set lines align less well). The more confident angle is
// then within the reach of the fit to the lines' characters. The sweeps
// of a page without text find unrelated angles at confidences near 1.
constexpr float kAgreeingConfidence = 1.3f;
constexpr float kAgreeingDegrees = 1.0f;
// Pages of specks alone reach 1.2 to 1.45 in either sweep, at angles that
// agree by chance within a third of a degree at best; sweeps this close
// tell a turn at a lower confidence (a brush face's page turned by 4
// degrees: 3.94 at 1.48 and 3.97 at 1.25).
constexpr float kCloseConfidence = 1.2f;
constexpr float kCloseDegrees = 0.15f;
// A whole character of a line reaches at least this share of the
// character size both ways and at most kWholeMost of it: punctuation,
// marks, the halves of kanji split along the line and Latin letters and
// digits (narrow, set on a baseline) sit off its axis, as does ink joined
// across lines.
constexpr double kWholeLeast = 0.7;
constexpr double kWholeMost = 1.5;
// Centres farther than this share of the character size off the first
// fit are left out of the second: Latin letters with descenders, small
// kana set low.
constexpr double kOffAxis = 0.1;
// Fewer whole characters than this in lines of at least kLeastInLine
// tell no residual turn.
constexpr size_t kLeastCharacters = 12;
constexpr size_t kLeastInLine = 3;
// A residual turn larger than this is no residual of the sweep's estimate.
constexpr double kMostResidualDegrees = 1.0;
constexpr double kDegreesPerRadian = 180.0 / 3.14159265358979323846;

struct SkewEstimate {
    float degrees = 0.0f;
    float confidence = 0.0f;
};

// Leptonica's sweep of page, reduced by sweepReduction for the sweep and
// by searchReduction for the search; none on a page too small to reduce.
SkewEstimate SweepSkew(Pix* page, l_int32 sweepReduction, l_int32 searchReduction) {
    SkewEstimate estimate;
    if (!page || pixFindSkewSweepAndSearch(page, &estimate.degrees, &estimate.confidence, sweepReduction, searchReduction,
                                           kMaxSkewDegrees, kSweepStep, kSearchStep) != 0)
        return {};
    return estimate;
}

// The page at half size as the sweep halves it (a pixel inked where any of
// its four was); none when the page is less than 2 pixels either way.
OwnedPix Halved(Pix* page) { return OwnedPix(pixReduceRankBinaryCascade(page, 1, 0, 0, 0)); }
// The deciding sweeps search the page Halved once, which is their
// reduction only while that is 2.
static_assert(kDecidingReduction == 2);

}  // namespace

OwnedPix HalvedQuarterTurn(Pix* page) {
    // A quarter turn takes the page's rows to columns from the right, and
    // the halving pairs columns from the left: a page of an odd number of
    // rows is halved without its first, which the halving of the turned
    // page drops.
    int32_t width = pixGetWidth(page), height = pixGetHeight(page);
    OwnedPix rest;
    if (height % 2 != 0) {
        if (height < 3) return rest;
        BOX* below = boxCreate(0, 1, width, height - 1);
        rest = Made(pixClipRectangle(page, below, nullptr));
        boxDestroy(&below);
        page = rest.get();
    }
    OwnedPix half = Halved(page);
    return half ? Made(pixRotate90(half.get(), 1)) : std::move(half);
}

float FindSkew(Pix* page) {
    // Both deciding sweeps search the page at half size: it is halved once
    // for both, and the columns' sweep turns the half page, not the whole
    // (turning the page and halving it twice were a quarter of finding
    // the skew of a 300-dpi page).
    OwnedPix half = Halved(page);
    SkewEstimate lines = SweepSkew(half.get(), kSweepReduction / kDecidingReduction, 1);
    // Columns of vertical text align as lines once the page is turned a
    // quarter; a turn of the whole page leaves the skew angle as it is.
    SkewEstimate columns = SweepSkew(HalvedQuarterTurn(page).get(), kSweepReduction / kDecidingReduction, 1);
    float lower = std::min(lines.confidence, columns.confidence), apart = std::fabs(lines.degrees - columns.degrees);
    bool agreeing = (lower >= kAgreeingConfidence && apart <= kAgreeingDegrees) ||
                    (lower >= kCloseConfidence && apart <= kCloseDegrees);
    const SkewEstimate& best = columns.confidence > lines.confidence ? columns : lines;
    bool found = (best.confidence >= kMinConfidence || agreeing) && std::fabs(best.degrees) >= kNegligibleDegrees;
    if (!found) return 0.0f;
    OwnedPix turned = &best == &lines ? OwnedPix() : Made(pixRotate90(page, 1));
    float degrees = SweepSkew(turned ? turned.get() : page, kSweepReduction, kAngleReduction).degrees;
    // A full-size peak far from the half-size one is another alignment.
    if (std::fabs(degrees - best.degrees) > kAgreeingDegrees) degrees = best.degrees;
    return std::fabs(degrees) >= kNegligibleDegrees ? degrees : 0.0f;
}

OwnedPix TurnBack(const Pix* image, float skewDegrees) {
    Pix* pix = const_cast<Pix*>(image);
    if (skewDegrees == 0.0f) return Made(pixCopy(nullptr, pix));
    constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
    float radians = kRadiansPerDegree * skewDegrees;
    // Leptonica turns clockwise for a positive angle. Three shears move
    // whole runs of pixels and keep hairlines whole; sampling each pixel
    // read 0.1 to 0.6 points fewer characters on pages turned by 2 degrees.
    if (pixGetDepth(pix) == 1) return Made(pixRotateShearCenter(pix, radians, L_BRING_IN_WHITE));
    return Made(pixRotate(pix, radians, L_ROTATE_AREA_MAP, L_BRING_IN_WHITE, 0, 0));
}

namespace {

// The centres of a line's whole characters: along the line, then across
// it, both doubled to stay in whole pixels.
std::vector<std::pair<double, double>> WholeCentres(const LinePieces& line, int32_t characterSize) {
    std::vector<std::pair<double, double>> centres;
    for (const LayoutBox& piece : line.pieces) {
        int32_t least = std::min(piece.Width(), piece.Height()), most = std::max(piece.Width(), piece.Height());
        if (least < kWholeLeast * characterSize || most > kWholeMost * characterSize) continue;
        double x = piece.left + piece.right, y = piece.top + piece.bottom;
        centres.emplace_back(line.vertical ? y : x, line.vertical ? x : y);
    }
    return centres;
}

struct SlopeSums {
    double across = 0.0, along = 0.0;
    size_t characters = 0;
};

// Adds to sums the line's centres, about their own mean, that lie within
// reach of the slope (none when reach is negative: all).
void AddLine(const std::vector<std::pair<double, double>>& centres, double slope, double reach, SlopeSums& sums) {
    double meanAlong = 0.0, meanAcross = 0.0;
    for (auto [a, c] : centres) meanAlong += a, meanAcross += c;
    meanAlong /= centres.size(), meanAcross /= centres.size();
    for (auto [a, c] : centres) {
        if (reach >= 0.0 && std::fabs(c - meanAcross - slope * (a - meanAlong)) > reach) continue;
        sums.across += (a - meanAlong) * (c - meanAcross);
        sums.along += (a - meanAlong) * (a - meanAlong);
        ++sums.characters;
    }
}

}  // namespace

float ResidualSkew(const std::vector<LinePieces>& lines, int32_t characterSize) {
    // One slope fitted to every line, each about its own mean, with the
    // characters far off the first fit left out of the second. Slopes are
    // taken in the sense of a counter-clockwise turn, which lifts a line's
    // far end and moves a column's foot to the right.
    std::vector<std::vector<std::pair<double, double>>> centres;
    for (const LinePieces& line : lines) {
        centres.push_back(WholeCentres(line, characterSize));
        if (!line.vertical)
            for (auto& [a, c] : centres.back()) c = -c;
        if (centres.back().size() < kLeastInLine) centres.pop_back();
    }
    double slope = 0.0;
    for (double reach : {-1.0, 2.0 * kOffAxis * characterSize}) {
        SlopeSums sums;
        for (const auto& line : centres) AddLine(line, slope, reach, sums);
        if (sums.characters < kLeastCharacters || sums.along <= 0.0) return 0.0f;
        slope = sums.across / sums.along;
    }
    double degrees = std::atan(slope) * kDegreesPerRadian;
    return std::fabs(degrees) > kMostResidualDegrees ? 0.0f : static_cast<float>(degrees);
}
