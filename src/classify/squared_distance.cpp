/*
 * Measures a vector against consecutive rows in chunks the kernels accept, and locates the last of
 * the first five entries of a marked list.
 */
#include "classify/squared_distance.h"

#include <cstddef>

#include "classify/kernels.h"
#include "model/model_store.h"

void MeasureRows(const float* x, const int16_t* rows, int32_t count, int32_t dimensions, Candidate* list) {
    const int16_t* chunkRows[kKernelRows];
    float chunk[kKernelRows];
    for (int32_t start = 0; start < count; start += kKernelRows) {
        int32_t n = count - start < kKernelRows ? count - start : kKernelRows;
        for (int32_t r = 0; r < n; ++r) chunkRows[r] = rows + static_cast<size_t>(kDimensionCount) * (start + r);
        modelStore.kernels->squaredDistances(x, chunkRows, n, 0, dimensions, chunk);
        for (int32_t r = 0; r < n; ++r) list[start + r] = Candidate{static_cast<uint16_t>(start + r), chunk[r], chunk[r]};
    }
    // The end mark takes an entry of its own, so list needs room for count + 1.
    list[count].id = kEndMark;
}

int32_t ThresholdCandidate(const Candidate* list) {
    int32_t present = 0;
    while (present < 5 && list[present].id != kEndMark) ++present;
    // An empty list gives -1, three entries give 2, five or more give 4.
    return present - 1;
}
