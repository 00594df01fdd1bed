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

    static void ShortTerms(const int16_t* const* rows, int32_t k, Vector* terms) {
        __m128i ab = _mm_unpacklo_epi16(Load8(rows[0] + k), Load8(rows[1] + k));
        __m128i cd = _mm_unpacklo_epi16(Load8(rows[2] + k), Load8(rows[3] + k));
        const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
        __m128i first = _mm_xor_si128(_mm_unpacklo_epi32(ab, cd), bias);  // terms 0 and 1
        __m128i second = _mm_xor_si128(_mm_unpackhi_epi32(ab, cd), bias);  // terms 2 and 3
        terms[0] = WidenShorts(first);
        terms[1] = WidenShorts(_mm_unpackhi_epi64(first, first));
        terms[2] = WidenShorts(second);
        terms[3] = WidenShorts(_mm_unpackhi_epi64(second, second));
    }

    // Values k..k+7 as eight vectors.
    static void ByteTerms(const int8_t* const* rows, int32_t k, Vector* terms) {
        __m128i ab = _mm_unpacklo_epi8(Load8(rows[0] + k), Load8(rows[1] + k));
        __m128i cd = _mm_unpacklo_epi8(Load8(rows[2] + k), Load8(rows[3] + k));
        const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
        __m128i low = _mm_xor_si128(_mm_unpacklo_epi16(ab, cd), bias);  // terms 0..3, four bytes each
        __m128i high = _mm_xor_si128(_mm_unpackhi_epi16(ab, cd), bias);  // terms 4..7
        terms[0] = WidenBytes(low);
        terms[1] = WidenBytes(_mm_srli_si128(low, 4));
        terms[2] = WidenBytes(_mm_srli_si128(low, 8));
        terms[3] = WidenBytes(_mm_srli_si128(low, 12));
        terms[4] = WidenBytes(high);
        terms[5] = WidenBytes(_mm_srli_si128(high, 4));
        terms[6] = WidenBytes(_mm_srli_si128(high, 8));
        terms[7] = WidenBytes(_mm_srli_si128(high, 12));
    }

    static __m128i Load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

    // Integers widened without the conversion unit (see Sse2Lanes): the low
    // four 16-bit lanes, biased by 32768, as the low bits of the double 2^52.
    static Vector WidenShorts(__m128i biased) {
        const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000LL);
        const __m256d offset = _mm256_set1_pd(4503599627370496.0 + 32768.0);
        __m256i words = _mm256_or_si256(_mm256_cvtepu16_epi64(biased), exponent);
        return _mm256_sub_pd(_mm256_castsi256_pd(words), offset);
    }

    // The low four bytes, biased by 128.
    static Vector WidenBytes(__m128i biased) {
        const __m256i exponent = _mm256_set1_epi64x(0x4330000000000000LL);
        const __m256d offset = _mm256_set1_pd(4503599627370496.0 + 128.0);
        __m256i words = _mm256_or_si256(_mm256_cvtepu8_epi64(biased), exponent);
        return _mm256_sub_pd(_mm256_castsi256_pd(words), offset);
    }
};

}  // namespace
