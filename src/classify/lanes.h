// Four running sums advanced side by side. Each sum keeps its own order of
// terms and its own rounding (formed in double, stored as float after every
// term); only independent sums share a vector, so the results are exactly
// those of the scalar loops.
#pragma once
#include <cstdint>
#include <cstring>

typedef float Floats4 __attribute__((vector_size(16)));
typedef double Doubles4 __attribute__((vector_size(32)));
typedef int16_t Shorts4 __attribute__((vector_size(8)));
typedef int8_t Bytes4 __attribute__((vector_size(4)));

// Each lane: sum + scale x value, formed in double and stored as float.
inline Floats4 AddProduct(Floats4 sum, double scale, Floats4 value) {
    Doubles4 wide = __builtin_convertvector(value, Doubles4);
    Doubles4 total = __builtin_convertvector(sum, Doubles4) + Doubles4{scale, scale, scale, scale} * wide;
    return __builtin_convertvector(total, Floats4);
}

// Each lane: sum + (point - value)^2, formed in double and stored as float.
inline Floats4 AddSquaredDifference(Floats4 sum, double point, Floats4 value) {
    Doubles4 difference = Doubles4{point, point, point, point} - __builtin_convertvector(value, Doubles4);
    Doubles4 total = __builtin_convertvector(sum, Doubles4) + difference * difference;
    return __builtin_convertvector(total, Floats4);
}

inline Floats4 LoadFloats(const float* p) {
    Floats4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline Floats4 LoadShorts(const int16_t* p) {
    Shorts4 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Floats4);
}

inline Floats4 LoadBytes(const int8_t* p) {
    Bytes4 v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_convertvector(v, Floats4);
}

// rows[l][k] becomes columns[k][l]: four consecutive terms of four sums turn
// into four steps of one vector of sums.
inline void Transpose(const Floats4* rows, Floats4* columns) {
    Floats4 t0 = __builtin_shufflevector(rows[0], rows[1], 0, 4, 1, 5);
    Floats4 t1 = __builtin_shufflevector(rows[0], rows[1], 2, 6, 3, 7);
    Floats4 t2 = __builtin_shufflevector(rows[2], rows[3], 0, 4, 1, 5);
    Floats4 t3 = __builtin_shufflevector(rows[2], rows[3], 2, 6, 3, 7);
    columns[0] = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    columns[1] = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    columns[2] = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    columns[3] = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}
