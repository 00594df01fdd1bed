// The hot sums of classification, in one version per instruction set, and
// the choice between them, made once when the library enters a process.
// Every version gives the same bits: the lanes of a vector hold independent
// sums (one per row, output or eigenvector), each formed in double and
// stored as float after every term in the same order.
#pragma once
#include <cstdint>

// Rows a distance kernel measures in one call.
inline constexpr int32_t kKernelRows = 64;

struct KernelTable {
    // out[r] = running sum over k in [first, end) of (x[k] - rows[r][k])^2
    // for r < count <= kKernelRows; first and end are multiples of 4.
    void (*squaredDistances)(const float* x, const int16_t* const* rows, int32_t count, int32_t first, int32_t end,
                             float* out);
    // out[i] = running sum over t < termCount of features[j] x columns[96 j + i],
    // j = terms[t], for i < 96.
    void (*projectFeatures)(const float* features, const int32_t* terms, int32_t termCount, const float* columns,
                            float* out);
    // out[n][i] = running sum over k < 96 of (x[k] - means[n][k]) x vectors[n][96 i + k],
    // i < 20, for each class n < count (1 to 4).
    void (*eigenProjections)(const float* x, const int16_t* const* means, const int8_t* const* vectors, int32_t count,
                             float* const* out);
};

enum SimdPath : int32_t { kSimdSse2 = 0, kSimdAvx2 = 1, kSimdAvx512 = 2 };

extern const KernelTable kSse2Kernels;
extern const KernelTable kAvx2Kernels;
extern const KernelTable kAvx512Kernels;

// The widest path this processor (and its operating system) runs.
SimdPath BestSupportedPath();

// The path named by OVILEN_SIMD's value (sse2, avx2, avx512), the widest
// one for any other value or none.
SimdPath RequestedPath(const char* value);

// Uses the widest supported path at or below wanted; returns it.
SimdPath SelectKernels(SimdPath wanted);
