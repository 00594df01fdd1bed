#include "voiced/two_dot_test.h"

#include <cmath>

#include "normalize/checked_span.h"

namespace {

float Sum(double a, double b) { return static_cast<float>(a + b); }

}  // namespace

void MeasureRowRuns(const uint8_t* labels, int32_t size, int32_t rowLength, const ComponentBox& box, uint8_t label,
                    RowRunProfile* profile) {
    if (box.left < 0 || box.top < 0 || static_cast<int64_t>(box.bottom) * rowLength + box.right >= size)
        RangeFault();
    const int32_t width = box.right - box.left + 1;
    const int32_t height = box.bottom - box.top + 1;
    const int32_t middleRow = height / 2;
    float sum = 0.0f;
    float maxWidth = 0.0f;
    float first = 0.0f;
    float last = 0.0f;
    float middle = 0.0f;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* row = labels + (box.top + r) * rowLength + box.left;
        // Only the first run counts: other components end it, later runs are passed over.
        int32_t a = 0;
        while (a < width && row[a] != label) ++a;
        int32_t b = a;
        while (b < width && row[b] == label) ++b;
        const float length = static_cast<float>(b - a);
        sum = Sum(sum, length);
        if (length > maxWidth) maxWidth = length;
        const float centre = static_cast<float>((a + b - 1) / 2.0);
        if (r == 0) first = centre;
        if (r == height - 1) last = centre;
        if (r == middleRow) middle = centre;
    }
    profile->meanWidth = static_cast<float>(static_cast<double>(sum) / height);
    profile->maxWidth = maxWidth;
    profile->slant = Sum(last, -static_cast<double>(first));
    profile->bow = static_cast<float>(
        (static_cast<double>(last) + first - middle - middle) / static_cast<double>(profile->meanWidth));
}

int32_t TwoDotTest(const uint8_t* labels, int32_t size, int32_t rowLength, const ComponentBox* boxes,
                   const uint8_t* list) {
    const ComponentBox& boxA = boxes[list[0] - 1];
    const ComponentBox& boxB = boxes[list[1] - 1];
    RowRunProfile a;
    RowRunProfile b;
    MeasureRowRuns(labels, size, rowLength, boxA, list[0], &a);
    MeasureRowRuns(labels, size, rowLength, boxB, list[1], &b);

    // Wide pieces are strokes; the first piece may be a little wider.
    if (a.meanWidth >= 5) return kVoicedTwoStrokes;
    if (b.meanWidth >= 4) return kVoicedTwoStrokes;
    // Arcs of a ring bulge apart: A like "(", B like ")".
    if (a.bow < 0) return b.bow > -2.5 ? kVoicedTwoStrokes : kVoicedRing;
    if (b.bow < -1.5) return kVoicedRing;
    if (a.bow > 1.5) return static_cast<double>(b.slant) - a.slant >= 5 ? kVoicedTwoStrokes : kVoicedRing;
    if (static_cast<double>(a.maxWidth) + b.maxWidth >= 10) return kVoicedTwoStrokes;
    if (std::fabs(a.slant) >= 3 || std::fabs(b.slant) >= 3) return kVoicedTwoStrokes;
    if (a.slant < 0) return kVoicedRing;
    // Otherwise strokes when the pieces' ends are offset, the pieces are
    // wide, or B bulges left more than A: a ring's arcs are level and bulge apart.
    const float score = static_cast<float>(std::abs(boxA.top - boxB.top) + std::abs(boxA.bottom - boxB.bottom) +
                                           2.0 * (static_cast<double>(a.meanWidth) + b.meanWidth) +
                                           4.0 * (static_cast<double>(b.bow) - a.bow));
    return score > 6 ? kVoicedTwoStrokes : kVoicedRing;
}
