// Running sums in the two double lanes of an SSE2 vector, for the kernels of
// lane_kernels.h. Each lane keeps its own order of terms and its own rounding
// (formed in double, stored as float after every term); only independent
// sums share a vector, so the results are exactly those of scalar loops.
// SSE2 is part of every x86-64 processor and of the 32-bit build.
#pragma once
#include <emmintrin.h>

#include <cstdint>

// Internal linkage: each kernel file compiles its own copy for its own
// instruction set, and the linker never hands one file's copy to another.
namespace {

struct Sse2Lanes {
    static constexpr int32_t kWidth = 2;
    using Vector = __m128d;

    static Vector Zero() { return _mm_setzero_pd(); }
    static Vector Broadcast(double value) { return _mm_set1_pd(value); }
    static Vector Sub(Vector a, Vector b) { return _mm_sub_pd(a, b); }
    static Vector Mul(Vector a, Vector b) { return _mm_mul_pd(a, b); }

    // sums + terms formed in double, stored as float, kept as double.
    static Vector AddStored(Vector sums, Vector terms) { return _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(sums, terms))); }

    // The lanes stored as floats at out[0], out[1].
    static void Store(Vector sums, float* out) { _mm_storel_pi(reinterpret_cast<__m64*>(out), _mm_cvtpd_ps(sums)); }

    // The floats at p[0], p[1].
    static Vector Floats(const float* p) {
        return _mm_cvtps_pd(_mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p))));
    }

    static void ShortTerms(const int16_t* const* rows, int32_t k, Vector* terms) {
        __m128i va = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[0] + k));
        __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[1] + k));
        WidenInterleavedShorts(_mm_unpacklo_epi16(va, vb), terms);
    }

    // Values k..k+7 as eight vectors.
    static void ByteTerms(const int8_t* const* rows, int32_t k, Vector* terms) {
        __m128i va = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[0] + k));
        __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(rows[1] + k));
        __m128i bytes = _mm_unpacklo_epi8(va, vb);
        WidenInterleavedShorts(_mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8), terms);
        WidenInterleavedShorts(_mm_srai_epi16(_mm_unpackhi_epi8(bytes, bytes), 8), terms + 4);
    }

    // Eight 16-bit lanes a0 b0 a1 b1 a2 b2 a3 b3 as the vectors (a[t], b[t]).
    // Integers are widened without the conversion unit, which the two
    // conversions of every stored sum keep busy: v + 32768 in the low bits of
    // the double 2^52 is exactly 2^52 + 32768 + v.
    static void WidenInterleavedShorts(__m128i lanes, Vector* terms) {
        const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
        const __m128i exponent = _mm_set1_epi32(0x43300000);
        const __m128d offset = _mm_set1_pd(4503599627370496.0 + 32768.0);
        __m128i biased = _mm_xor_si128(lanes, bias);
        __m128i zero = _mm_setzero_si128();
        __m128i low = _mm_unpacklo_epi16(biased, zero), high = _mm_unpackhi_epi16(biased, zero);
        terms[0] = _mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi32(low, exponent)), offset);
        terms[1] = _mm_sub_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(low, exponent)), offset);
        terms[2] = _mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi32(high, exponent)), offset);
        terms[3] = _mm_sub_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(high, exponent)), offset);
    }
};

}  // namespace
