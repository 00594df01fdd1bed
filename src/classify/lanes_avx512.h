// Running sums in the eight double lanes of an AVX-512 vector, for the
// kernels of lane_kernels.h; compiled only where AVX-512 code is allowed
// (kernels_avx512.cpp). The same arithmetic as Sse2Lanes and Avx2Lanes.
#pragma once
#include <immintrin.h>

#include <cstdint>

// Internal linkage: each kernel file compiles its own copy for its own
// instruction set, and the linker never hands one file's copy to another.
namespace {

struct Avx512Lanes {
    static constexpr int32_t kWidth = 8;
    using Vector = __m512d;
    // The conversions, shifts and inserts are spelt with an all-lanes mask:
    // g++ 12 warns of an uninitialised variable inside the plain forms.
    static constexpr __mmask8 kAll = 0xFF;

    static Vector Zero() { return _mm512_setzero_pd(); }
    static Vector Broadcast(double value) { return _mm512_set1_pd(value); }
    static Vector Sub(Vector a, Vector b) { return _mm512_sub_pd(a, b); }
    static Vector Mul(Vector a, Vector b) { return _mm512_mul_pd(a, b); }
    static Vector AddStored(Vector sums, Vector terms) {
        return _mm512_maskz_cvtps_pd(kAll, _mm512_maskz_cvtpd_ps(kAll, _mm512_add_pd(sums, terms)));
    }
    static void Store(Vector sums, float* out) { _mm256_storeu_ps(out, _mm512_maskz_cvtpd_ps(kAll, sums)); }

    // The floats at p[0..7].
    static Vector Floats(const float* p) { return _mm512_maskz_cvtps_pd(kAll, _mm256_loadu_ps(p)); }

    // Values k..k+3 of rows[0..7] as four vectors (rows[0][t], ..., rows[7][t]).
    static void ShortTerms(const int16_t* const* rows, int32_t k, Vector* terms) {
        Widen<4>(_mm512_xor_si512(RowsInLanes(rows, k), _mm512_set1_epi16(static_cast<int16_t>(0x8000))), terms);
    }

    // Values k..k+7 as eight vectors.
    static void ByteTerms(const int8_t* const* rows, int32_t k, Vector* terms) {
        Widen<8>(_mm512_xor_si512(RowsInLanes(rows, k), _mm512_set1_epi8(static_cast<char>(0x80))), terms);
    }

    // The eight bytes from element k of each row, row r in 64-bit lane r.
    // Seven shuffles for all the terms of a step, where transposing them by
    // unpacking took three a term: 64 rows over 96 dimensions 0.87 -> 0.80
    // us, a pair of eigen projections 0.68 -> 0.64 us.
    template <class T>
    static __m512i RowsInLanes(const T* const* rows, int32_t k) {
        __m256i low = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadPair(rows[0] + k, rows[1] + k)),
                                              LoadPair(rows[2] + k, rows[3] + k), 1);
        __m256i high = _mm256_inserti128_si256(_mm256_castsi128_si256(LoadPair(rows[4] + k, rows[5] + k)),
                                               LoadPair(rows[6] + k, rows[7] + k), 1);
        return _mm512_maskz_inserti64x4(kAll, _mm512_castsi256_si512(low), high, 1);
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
    static void Widen(__m512i biased, Vector* terms) {
        constexpr int32_t kBits = 64 / kTerms;
        const __m512i mask = _mm512_set1_epi64((1LL << kBits) - 1);
        const __m512i exponent = _mm512_set1_epi64(0x4330000000000000LL);
        const __m512d offset = _mm512_set1_pd(4503599627370496.0 + static_cast<double>(1LL << (kBits - 1)));
        for (int32_t t = 0; t < kTerms; ++t) {
            __m512i shifted = _mm512_maskz_srli_epi64(kAll, biased, static_cast<unsigned>(kBits * t));
            // (shifted & mask) | exponent
            __m512i words = _mm512_ternarylogic_epi64(shifted, mask, exponent, 0xEA);
            terms[t] = _mm512_sub_pd(_mm512_castsi512_pd(words), offset);
        }
    }
};

}  // namespace
