// The kernels at eight lanes built from two AVX2 vectors, so that the
// eight-lane blocking (64-row blocks, short tails, the ragged last vector of
// the eigen projections) runs on processors without AVX-512. This file is
// compiled with -mavx2 and holds nothing else.
#include "classify/lanes_avx2.h"
#include "classify/lane_kernels.h"
#include "classify/wide_kernels.h"

namespace {

struct EightLanesOnAvx2 {
    static constexpr int32_t kWidth = 8;
    struct Vector {
        __m256d low, high;
    };

    static Vector Zero() { return {Avx2Lanes::Zero(), Avx2Lanes::Zero()}; }
    static Vector Broadcast(double value) { return {Avx2Lanes::Broadcast(value), Avx2Lanes::Broadcast(value)}; }
    static Vector Sub(Vector a, Vector b) { return {Avx2Lanes::Sub(a.low, b.low), Avx2Lanes::Sub(a.high, b.high)}; }
    static Vector Mul(Vector a, Vector b) { return {Avx2Lanes::Mul(a.low, b.low), Avx2Lanes::Mul(a.high, b.high)}; }
    static Vector AddStored(Vector s, Vector t) {
        return {Avx2Lanes::AddStored(s.low, t.low), Avx2Lanes::AddStored(s.high, t.high)};
    }
    static void Store(Vector sums, float* out) {
        Avx2Lanes::Store(sums.low, out);
        Avx2Lanes::Store(sums.high, out + 4);
    }

    template <class T, int32_t kTerms>
    static void Split(const T* const* rows, int32_t k, Vector* terms,
                      void (*gather)(const T* const*, int32_t, __m256d*)) {
        __m256d low[kTerms], high[kTerms];
        gather(rows, k, low);
        gather(rows + 4, k, high);
        for (int32_t t = 0; t < kTerms; ++t) terms[t] = {low[t], high[t]};
    }
    static Vector Floats(const float* p) { return {Avx2Lanes::Floats(p), Avx2Lanes::Floats(p + 4)}; }
    static void ShortTerms(const int16_t* const* rows, int32_t k, Vector* terms) {
        Split<int16_t, 4>(rows, k, terms, &Avx2Lanes::ShortTerms);
    }
    static void ByteTerms(const int8_t* const* rows, int32_t k, Vector* terms) {
        Split<int8_t, 8>(rows, k, terms, &Avx2Lanes::ByteTerms);
    }
};

}  // namespace

const KernelTable kEightLanesOnAvx2Kernels = LaneKernels<EightLanesOnAvx2>();
