#include "classify/squared_distance.h"

#include <cstddef>

#include "model/model_store.h"

namespace {

// Sums of this many rows are formed side by side: each keeps its own order
// of terms, and the independent chains hide the latency of the float-double
// round trips. The extended pass took 72 us per character with eight, 155 us
// with four and 87 us with sixteen; a full user dictionary 118 us with eight
// and 135 us with four.
constexpr int32_t kSideBySide = 8;

}  // namespace

void MeasureRows(const float* x, const int16_t* rows, int32_t count, int32_t dimensions, Candidate* list) {
    int32_t i = 0;
    for (; i + kSideBySide <= count; i += kSideBySide) {
        float sums[kSideBySide] = {};
        const int16_t* group = rows + static_cast<size_t>(kDimensionCount) * i;
        for (int32_t j = 0; j < dimensions; ++j)
            for (int32_t e = 0; e < kSideBySide; ++e)
                sums[e] = AddSquare(sums[e], MeanDifference(x[j], group[kDimensionCount * e + j]));
        for (int32_t e = 0; e < kSideBySide; ++e) list[i + e] = Candidate{static_cast<uint16_t>(i + e), sums[e], sums[e]};
    }
    for (; i < count; ++i) {
        float d = RowDistance(x, rows + static_cast<size_t>(kDimensionCount) * i, 0, dimensions);
        list[i] = Candidate{static_cast<uint16_t>(i), d, d};
    }
    list[count].id = kEndMark;
}

int32_t ThresholdCandidate(const Candidate* list) {
    int32_t present = 0;
    while (present < 5 && list[present].id != kEndMark) ++present;
    return present - 1;
}
