#include "skew.h"

#include <leptonica/allheaders.h>

#include <cmath>

namespace {

// Leptonica's sweep: first at a quarter size in steps of a degree, then a
// binary search at half size down to a hundredth of a degree; finer sweeps
// found the same angles on pages of 32-pixel text with a lower confidence.
constexpr l_int32 kSweepReduction = 4;
constexpr l_int32 kSearchReduction = 1;
constexpr float kSweepStep = 1.0f;
constexpr float kSearchStep = 0.01f;
// Leptonica's confidence is the ratio of the best alignment's score to the
// worst's across the sweep. Pages of a dozen lines or columns of 32-pixel
// kana and kanji give 1.6 to 2.8 for the direction they are set in (a
// hairline face binarised thin the least), a page without text near 1.
constexpr float kMinConfidence = 1.5f;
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
    OwnedPix turned = Made(pixRotate90(page, 1));
    SkewEstimate columns = SweepSkew(turned.get());
    const SkewEstimate& best = columns.confidence > lines.confidence ? columns : lines;
    bool found = best.confidence >= kMinConfidence && std::fabs(best.degrees) >= kNegligibleDegrees;
    return found ? best.degrees : 0.0f;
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
