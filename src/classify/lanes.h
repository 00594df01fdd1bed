// Running sums advanced two at a time in the lanes of a vector of two
// doubles. Each lane keeps its own order of terms and its own rounding
// (formed in double, stored as float after every term); only independent
// sums share a vector, so the results are exactly those of scalar loops.
//
// A stored sum waits about eight cycles on every term (an addition and two
// conversions), so the kernels step many independent pairs in turn rather
// than one pair through all of its terms; that took a third off the time of
// the distance and eigen kernels. SSE2 is part of every x86-64 processor.
#pragma once
#include <emmintrin.h>

#include <cstdint>

// sums + terms formed in double, stored as float, kept as double.
inline __m128d AddStored(__m128d sums, __m128d terms) { return _mm_cvtps_pd(_mm_cvtpd_ps(_mm_add_pd(sums, terms))); }

// The two lanes stored as floats at out[0], out[1].
inline void StorePair(__m128d sums, float* out) { _mm_storel_pi(reinterpret_cast<__m64*>(out), _mm_cvtpd_ps(sums)); }

// Four consecutive values of rows a and b as four pairs (a[t], b[t]).
inline void WidenFloatPairs(const float* a, const float* b, __m128d* pairs) {
    __m128 va = _mm_loadu_ps(a), vb = _mm_loadu_ps(b);
    __m128 low = _mm_unpacklo_ps(va, vb), high = _mm_unpackhi_ps(va, vb);
    pairs[0] = _mm_cvtps_pd(low);
    pairs[1] = _mm_cvtps_pd(_mm_movehl_ps(low, low));
    pairs[2] = _mm_cvtps_pd(high);
    pairs[3] = _mm_cvtps_pd(_mm_movehl_ps(high, high));
}

// Eight 16-bit lanes a0 b0 a1 b1 a2 b2 a3 b3 as the pairs (a[t], b[t]).
// Integers are widened without the conversion unit, which the two
// conversions of every stored sum keep busy: v + 32768 in the low bits of
// the double 2^52 is exactly 2^52 + 32768 + v.
inline void WidenInterleavedShorts(__m128i lanes, __m128d* pairs) {
    const __m128i bias = _mm_set1_epi16(static_cast<int16_t>(0x8000));
    const __m128i exponent = _mm_set1_epi32(0x43300000);
    const __m128d offset = _mm_set1_pd(4503599627370496.0 + 32768.0);
    __m128i biased = _mm_xor_si128(lanes, bias);
    __m128i zero = _mm_setzero_si128();
    __m128i low = _mm_unpacklo_epi16(biased, zero), high = _mm_unpackhi_epi16(biased, zero);
    pairs[0] = _mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi32(low, exponent)), offset);
    pairs[1] = _mm_sub_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(low, exponent)), offset);
    pairs[2] = _mm_sub_pd(_mm_castsi128_pd(_mm_unpacklo_epi32(high, exponent)), offset);
    pairs[3] = _mm_sub_pd(_mm_castsi128_pd(_mm_unpackhi_epi32(high, exponent)), offset);
}

// Four consecutive values of rows a and b as four pairs (a[t], b[t]).
inline void WidenShortPairs(const int16_t* a, const int16_t* b, __m128d* pairs) {
    __m128i va = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
    WidenInterleavedShorts(_mm_unpacklo_epi16(va, vb), pairs);
}

// Eight consecutive values of rows a and b as eight pairs (a[t], b[t]).
inline void WidenBytePairs(const int8_t* a, const int8_t* b, __m128d* pairs) {
    __m128i va = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(a));
    __m128i vb = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b));
    __m128i bytes = _mm_unpacklo_epi8(va, vb);
    WidenInterleavedShorts(_mm_srai_epi16(_mm_unpacklo_epi8(bytes, bytes), 8), pairs);
    WidenInterleavedShorts(_mm_srai_epi16(_mm_unpackhi_epi8(bytes, bytes), 8), pairs + 4);
}
