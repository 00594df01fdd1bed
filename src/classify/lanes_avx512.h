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
    // The conversions are spelt with an all-lanes mask: g++ 12 warns of an
    // uninitialised variable inside the plain forms.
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

    static void ShortTerms(const int16_t* const* rows, int32_t k, Vector* terms) {
        __m128i ab = _mm_unpacklo_epi16(Load8(rows[0] + k), Load8(rows[1] + k));
        __m128i cd = _mm_unpacklo_epi16(Load8(rows[2] + k), Load8(rows[3] + k));
        __m128i ef = _mm_unpacklo_epi16(Load8(rows[4] + k), Load8(rows[5] + k));
        __m128i gh = _mm_unpacklo_epi16(Load8(rows[6] + k), Load8(rows[7] + k));
        __m128i abcd01 = _mm_unpacklo_epi32(ab, cd), abcd23 = _mm_unpackhi_epi32(ab, cd);
        __m128i efgh01 = _mm_unpacklo_epi32(ef, gh), efgh23 = _mm_unpackhi_epi32(ef, gh);
        terms[0] = WidenShorts(_mm_unpacklo_epi64(abcd01, efgh01));
        terms[1] = WidenShorts(_mm_unpackhi_epi64(abcd01, efgh01));
        terms[2] = WidenShorts(_mm_unpacklo_epi64(abcd23, efgh23));
        terms[3] = WidenShorts(_mm_unpackhi_epi64(abcd23, efgh23));
    }

    // Values k..k+7 as eight vectors.
    static void ByteTerms(const int8_t* const* rows, int32_t k, Vector* terms) {
        __m128i ab = _mm_unpacklo_epi8(Load8(rows[0] + k), Load8(rows[1] + k));
        __m128i cd = _mm_unpacklo_epi8(Load8(rows[2] + k), Load8(rows[3] + k));
        __m128i ef = _mm_unpacklo_epi8(Load8(rows[4] + k), Load8(rows[5] + k));
        __m128i gh = _mm_unpacklo_epi8(Load8(rows[6] + k), Load8(rows[7] + k));
        __m128i abcd03 = _mm_unpacklo_epi16(ab, cd), abcd47 = _mm_unpackhi_epi16(ab, cd);
        __m128i efgh03 = _mm_unpacklo_epi16(ef, gh), efgh47 = _mm_unpackhi_epi16(ef, gh);
        __m128i pairs[4] = {_mm_unpacklo_epi32(abcd03, efgh03), _mm_unpackhi_epi32(abcd03, efgh03),
                            _mm_unpacklo_epi32(abcd47, efgh47), _mm_unpackhi_epi32(abcd47, efgh47)};
        for (int32_t i = 0; i < 4; ++i) {  // pairs[i] holds terms 2i and 2i + 1, eight bytes each
            terms[2 * i] = WidenBytes(pairs[i]);
            terms[2 * i + 1] = WidenBytes(_mm_unpackhi_epi64(pairs[i], pairs[i]));
        }
    }

    static __m128i Load8(const void* p) { return _mm_loadl_epi64(static_cast<const __m128i*>(p)); }

    // Integers widened without the conversion unit (see Sse2Lanes).
    static Vector WidenShorts(__m128i lanes) {
        const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
        const __m512i exponent = _mm512_set1_epi64(0x4330000000000000LL);
        const __m512d offset = _mm512_set1_pd(4503599627370496.0 + 32768.0);
        __m512i words = _mm512_or_si512(_mm512_maskz_cvtepu16_epi64(kAll, _mm_xor_si128(lanes, bias)), exponent);
        return _mm512_sub_pd(_mm512_castsi512_pd(words), offset);
    }

    static Vector WidenBytes(__m128i lanes) {
        const __m128i bias = _mm_set1_epi8(static_cast<char>(0x80));
        const __m512i exponent = _mm512_set1_epi64(0x4330000000000000LL);
        const __m512d offset = _mm512_set1_pd(4503599627370496.0 + 128.0);
        __m512i words = _mm512_or_si512(_mm512_maskz_cvtepu8_epi64(kAll, _mm_xor_si128(lanes, bias)), exponent);
        return _mm512_sub_pd(_mm512_castsi512_pd(words), offset);
    }
};

}  // namespace
