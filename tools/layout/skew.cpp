#include "skew.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>

namespace {

// Leptonica's sweep: first at a quarter size in steps of a degree, then a
// binary search at half size down to a hundredth of a degree; finer sweeps
// found the same angles on pages of 32-pixel text with a lower confidence.
constexpr l_int32 kSweepReduction = 4;
constexpr l_int32 kSearchReduction = 1;
constexpr float kSweepStep = 1.0f;
constexpr float kSearchStep = 0.01f;
// An alignment this clear is taken on its own; a weaker one only when the
// lines and the columns, measured apart, agree on it. A page of a dozen
// lines of 32-pixel kana and kanji gives 2.4 to 2.7 for its lines, 1.1 to
// 1.3 for its columns, agreeing within a quarter degree; a page without
// text gives near 1.
constexpr float kClearConfidence = 2.0f;
constexpr float kWeakConfidence = 1.1f;
constexpr float kAgreementDegrees = 0.5f;
// Turns smaller than this are left alone: they move the end of a line of
// 600 pixels by one row, and of any line by far less than the gap to the
// next.
constexpr float kNegligibleDegrees = 0.1f;

struct SkewEstimate {
    float degrees = 0.0f;
    float confidence = 0.0f;
};

SkewEstimate SweepSkew(Pix* page) {
    SkewEstimate estimate;
    if (pixFindSkewSweepAndSearch(page, &estimate.degrees, &estimate.confidence, kSweepReduction, kSearchReduction,
                                  kMaxSkewDegrees, kSweepStep, kSearchStep) != 0)
        return {};
    return estimate;
}

}  // namespace

float FindSkew(Pix* page) {
    SkewEstimate lines = SweepSkew(page);
    // Columns of vertical text align as lines once the page is turned a
    // quarter; a turn of the whole page leaves the skew angle as it is.
    PixPointer turned(pixRotate90(page, 1));
    SkewEstimate columns = turned ? SweepSkew(turned.get()) : SkewEstimate{};
    const SkewEstimate& best = columns.confidence > lines.confidence ? columns : lines;
    if (best.confidence >= kClearConfidence) return best.degrees;
    bool agree = std::fabs(lines.degrees - columns.degrees) <= kAgreementDegrees &&
                 std::min(lines.confidence, columns.confidence) >= kWeakConfidence;
    return agree ? best.degrees : 0.0f;
}

PixPointer Deskew(Pix* page, float degrees) {
    if (std::fabs(degrees) < kNegligibleDegrees) return PixPointer(pixCopy(nullptr, page));
    constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
    // Leptonica turns clockwise for a positive angle.
    return PixPointer(pixRotateBySampling(page, pixGetWidth(page) / 2, pixGetHeight(page) / 2, kRadiansPerDegree * degrees,
                                          L_BRING_IN_WHITE));
}
