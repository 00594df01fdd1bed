#include "skew.h"

#include <leptonica/allheaders.h>

#include <cmath>

namespace {

// Leptonica's sweep: first at half size in steps of half a degree, then a
// binary search at full size down to a hundredth of a degree.
constexpr l_int32 kSweepReduction = 2;
constexpr l_int32 kSearchReduction = 1;
constexpr float kSweepStep = 0.5f;
constexpr float kSearchStep = 0.01f;
// Below this confidence the alignment is taken as noise: a page of a few
// characters has no lines to align.
constexpr float kMinConfidence = 2.0f;
// Turns smaller than this are left alone: they move no pixel of a line
// shorter than a few thousand pixels by more than one row.
constexpr float kNegligibleDegrees = 0.05f;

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
    return best.confidence >= kMinConfidence ? best.degrees : 0.0f;
}

PixPointer Deskew(Pix* page, float degrees) {
    if (std::fabs(degrees) < kNegligibleDegrees) return PixPointer(pixCopy(nullptr, page));
    constexpr float kRadiansPerDegree = 3.14159265f / 180.0f;
    // Leptonica turns clockwise for a positive angle.
    return PixPointer(pixRotateBySampling(page, pixGetWidth(page) / 2, pixGetHeight(page) / 2, kRadiansPerDegree * degrees,
                                          L_BRING_IN_WHITE));
}
