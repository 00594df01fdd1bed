// The hot sums of classification written once over a lane layer L
// (lanes_sse2.h, lanes_avx2.h, lanes_avx512.h): L::kWidth independent sums
// to a vector, each formed in double and stored as float after every term.
// Included by one kernel file per instruction set, compiled for it.
#pragma once
#include <cstdint>
#include <cstring>

#include "classify/kernels.h"

// Internal linkage, as the lane layers.
namespace {

constexpr int32_t kLaneDimensions = 96;
constexpr int32_t kLaneEigenvectors = 20;

// A stored sum waits several cycles on every term (an addition and two
// conversions), so the kernels step many independent vectors in turn rather
// than one vector through all of its terms.
constexpr int32_t kDistanceChains = 8;
// The projection steps this many vectors side by side (it divides 48, 24
// and 12, the vectors of 96 sums at two, four and eight lanes, and leaves
// registers for the weight and a term in the sixteen of SSE2 and AVX2).
constexpr int32_t kProjectionGroup = 12;

// out[v W + r] for the V W rows, W = L::kWidth.
template <class L, int32_t V>
void DistanceBlock(const float* x, const int16_t* const* rows, int32_t first, int32_t end, float* out) {
    using Vector = typename L::Vector;
    Vector sums[V];
    for (Vector& s : sums) s = L::Zero();
    for (int32_t k = first; k < end; k += 4) {
        Vector points[4];
        for (int32_t t = 0; t < 4; ++t) points[t] = L::Broadcast(static_cast<double>(x[k + t]));
        Vector values[V][4];
        for (int32_t v = 0; v < V; ++v) L::ShortTerms(rows + L::kWidth * v, k, values[v]);
        // Step by step across the vectors, so that consecutive roundings are independent.
        for (int32_t t = 0; t < 4; ++t) {
            for (int32_t v = 0; v < V; ++v) {
                Vector difference = L::Sub(points[t], values[v][t]);
                sums[v] = L::AddStored(sums[v], L::Mul(difference, difference));
            }
        }
    }
    for (int32_t v = 0; v < V; ++v) L::Store(sums[v], out + L::kWidth * v);
}

// A last, short block: as few vectors as hold its rows (1, 2, 4 or 8), the
// lanes past the last row measuring the last row again.
template <class L>
void DistanceTail(const float* x, const int16_t* const* rows, int32_t count, int32_t first, int32_t end,
                  float* out) {
    constexpr int32_t kBlock = kDistanceChains * L::kWidth;
    const int16_t* padded[kBlock];
    float block[kBlock];
    for (int32_t r = 0; r < kBlock; ++r) padded[r] = rows[r < count ? r : count - 1];
    int32_t vectors = (count + L::kWidth - 1) / L::kWidth;
    if (vectors <= 1)
        DistanceBlock<L, 1>(x, padded, first, end, block);
    else if (vectors <= 2)
        DistanceBlock<L, 2>(x, padded, first, end, block);
    else if (vectors <= 4)
        DistanceBlock<L, 4>(x, padded, first, end, block);
    else
        DistanceBlock<L, kDistanceChains>(x, padded, first, end, block);
    std::memcpy(out, block, sizeof(float) * static_cast<size_t>(count));
}

template <class L>
void SquaredDistances(const float* x, const int16_t* const* rows, int32_t count, int32_t first, int32_t end,
                      float* out) {
    constexpr int32_t kBlock = kDistanceChains * L::kWidth;
    static_assert(kKernelRows % kBlock == 0);
    int32_t start = 0;
    for (; start + kBlock <= count; start += kBlock)
        DistanceBlock<L, kDistanceChains>(x, rows + start, first, end, out + start);
    if (start < count) DistanceTail<L>(x, rows + start, count - start, first, end, out + start);
}

// A group of vectors of sums advances together over the listed features, a
// step across the group for each; feature by feature, each sum would wait on
// its own rounding at every term. The 96 weights of a feature lie side by
// side, so its terms are loaded as they are, with no transpose.
template <class L>
void ProjectFeatures(const float* features, const int32_t* terms, int32_t termCount, const float* columns,
                     float* out) {
    using Vector = typename L::Vector;
    constexpr int32_t kVectors = kLaneDimensions / L::kWidth;
    constexpr int32_t kGroup = kProjectionGroup;
    static_assert(kVectors % kGroup == 0);
    for (int32_t g = 0; g < kVectors; g += kGroup) {
        Vector sums[kGroup];
        for (Vector& s : sums) s = L::Zero();
        for (int32_t t = 0; t < termCount; ++t) {
            const int32_t j = terms[t];
            const Vector weight = L::Broadcast(static_cast<double>(features[j]));
            const float* column = columns + kLaneDimensions * j + L::kWidth * g;
            for (int32_t v = 0; v < kGroup; ++v)
                sums[v] = L::AddStored(sums[v], L::Mul(weight, L::Floats(column + L::kWidth * v)));
        }
        for (int32_t v = 0; v < kGroup; ++v) L::Store(sums[v], out + L::kWidth * (g + v));
    }
}

// The 20 projections of each of N classes advance together along the
// dimensions; where 20 is not a multiple of the width, the spare lanes
// repeat the last eigenvector. At eight lanes the 20 sums of one class are
// three vectors, too few to cover the wait on each rounding: per class, one
// took 0.42 us, two side by side 0.34, three 0.29, four 0.27.
template <class L, int32_t N>
void EigenProjectionsOf(const float* x, const int16_t* const* means, const int8_t* const* vectors, float* const* out) {
    using Vector = typename L::Vector;
    constexpr int32_t kVectors = (kLaneEigenvectors + L::kWidth - 1) / L::kWidth;
    const int8_t* rows[N][kVectors * L::kWidth];
    for (int32_t n = 0; n < N; ++n)
        for (int32_t i = 0; i < kVectors * L::kWidth; ++i)
            rows[n][i] = vectors[n] + kLaneDimensions * (i < kLaneEigenvectors ? i : kLaneEigenvectors - 1);
    Vector sums[N][kVectors];
    for (int32_t n = 0; n < N; ++n)
        for (Vector& s : sums[n]) s = L::Zero();
    for (int32_t k = 0; k < kLaneDimensions; k += 8) {
        Vector differences[N][8];
        for (int32_t n = 0; n < N; ++n)
            for (int32_t t = 0; t < 8; ++t)
                differences[n][t] = L::Broadcast(static_cast<double>(x[k + t]) - static_cast<double>(means[n][k + t]));
        Vector values[N][kVectors][8];
        for (int32_t n = 0; n < N; ++n)
            for (int32_t v = 0; v < kVectors; ++v) L::ByteTerms(rows[n] + L::kWidth * v, k, values[n][v]);
        // Step by step across the vectors, so that consecutive roundings are independent.
        for (int32_t t = 0; t < 8; ++t)
            for (int32_t n = 0; n < N; ++n)
                for (int32_t v = 0; v < kVectors; ++v)
                    sums[n][v] = L::AddStored(sums[n][v], L::Mul(differences[n][t], values[n][v][t]));
    }
    for (int32_t n = 0; n < N; ++n) {
        float stored[kVectors * L::kWidth];
        for (int32_t v = 0; v < kVectors; ++v) L::Store(sums[n][v], stored + L::kWidth * v);
        std::memcpy(out[n], stored, sizeof(float) * kLaneEigenvectors);
    }
}

template <class L>
void EigenProjections(const float* x, const int16_t* const* means, const int8_t* const* vectors, int32_t count,
                      float* const* out) {
    switch (count) {
        case 4: return EigenProjectionsOf<L, 4>(x, means, vectors, out);
        case 3: return EigenProjectionsOf<L, 3>(x, means, vectors, out);
        case 2: return EigenProjectionsOf<L, 2>(x, means, vectors, out);
        default: return EigenProjectionsOf<L, 1>(x, means, vectors, out);
    }
}

template <class L>
constexpr KernelTable LaneKernels() {
    return KernelTable{&SquaredDistances<L>, &ProjectFeatures<L>, &EigenProjections<L>};
}

}  // namespace
