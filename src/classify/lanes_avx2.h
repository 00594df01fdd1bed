// Running sums in the four double lanes of an AVX vector, for the kernels of
// lane_kernels.h; compiled only where AVX2 code is allowed (kernels_avx2.cpp).
// The same arithmetic as Sse2Lanes: each lane one independent sum, formed in
// double and stored as float after every term, no fused multiply-add.
#pragma once
#include <immintrin.h>

#include <cstdint>

// Internal linkage: each kernel file compiles its own copy for its own
// instruction set, and the linker never hands one file's copy to another.
namespace {

struct Avx2Lanes {
    static constexpr int32_t kWidth = 4;
    using Vector = __m256d;

    static Vector Zero() { return _mm256_setzero_pd(); }
    static Vector Broadcast(double value) { return _mm256_set1_pd(value); }
    static Vector Sub(Vector a, Vector b) { return _mm256_sub_pd(a, b); }
    static Vector Mul(Vector a, Vector b) { return _mm256_mul_pd(a, b); }
    static Vector AddStored(Vector sums, Vector terms) {
        return _mm256_cvtps_pd(_mm256_cvtpd_ps(_mm256_add_pd(sums, terms)));
    }
    static void Store(Vector sums, float* out) { _mm_storeu_ps(out, _mm256_cvtpd_ps(sums)); }

    // The floats at p[0..3].
    static Vector Floats(const float* p) { return _mm256_cvtps_pd(_mm_loadu_ps(p)); }

    // Values k..k+3 of rows[0..3] as four vectors (rows[0][t], ..., rows[3][t]).
    static void ShortTerms(const int16_t* const* rows, int32_t k, Vector* terms) {
        Widen<4>(_mm256_xor_si256(RowsInLanes(rows, k), _mm256_set1_epi16(static_cast<int16_t>(0x8000))), terms);
    }

    // Values k..k+7 as eight vectors.
    static void ByteTerms(const int8_t* const* rows, int32_t k, Vector* terms) {
        Widen<8>(_mm256_xor_si256(RowsInLanes(rows, k), _mm256_set1_epi8(static_cast<char>(0x80))), terms);
    }

    // The eight bytes from element k of each row, row r in 64-bit lane r.
    template <class T>
    static __m256i RowsInLanes(const T* const* rows, int32_t k) {
        return _mm256_inserti128_si256(_mm256_castsi128_si256(LoadPair(rows[0] + k, rows[1] + k)),
                                       LoadPair(rows[2] + k, rows[3] + k), 1);
    }

    // The eight bytes at a, then the eight at b.
    static __m128i LoadPair(const void* a, const void* b) {
        __m128d first = _mm_castsi128_pd(_mm_loadl_epi64(static_cast<const __m128i*>(a)));
        return _mm_castpd_si128(_mm_loadh_pd(first, static_cast<const double*>(b)));
    }

    // Term t of each lane is its t-th field of 64 / kTerms bits, an integer
    // biased to be unsigned, widened in place without the conversion unit
    // (see Sse2Lanes): shifted down, masked, and put in the low bits of the
    // double 2^52.
    template <int32_t kTerms>
    static void Widen(__m256i biased, Vector* terms) {
        constexpr int32_t kBits = 64 / kTerms;
        const __m256i mask = _mm256_set1_epi64x((1LL << kBits) - 1);
        const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000LL);
        const __m256d offset = _mm256_set1_pd(4503599627370496.0 + static_cast<double>(1LL << (kBits - 1)));
        for (int32_t t = 0; t < kTerms; ++t) {
            __m256i shifted = _mm256_srli_epi64(biased, kBits * t);
            __m256i words = _mm256_or_si256(_mm256_and_si256(shifted, mask), exponent);
            terms[t] = _mm256_sub_pd(_mm256_castsi256_pd(words), offset);
        }
    }
};

}  // namespace
