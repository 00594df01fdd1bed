// Squared Euclidean distances between the reduced vector and rows of 16-bit
// means, as running sums formed in double and stored as float after every
// term, for the inventories scanned in full (user prototypes, extended means).
#pragma once
#include <cstdint>

#include "classify/candidates.h"

inline double MeanDifference(float x, int16_t mean) { return static_cast<double>(x) - static_cast<double>(mean); }

inline float AddSquare(float sum, double difference) {
    return static_cast<float>(static_cast<double>(sum) + difference * difference);
}

// The squared distance over dimensions from..to-1 of x and row, from 0.
inline float RowDistance(const float* x, const int16_t* row, int32_t from, int32_t to) {
    float sum = 0.0f;
    for (int32_t j = from; j < to; ++j) sum = AddSquare(sum, MeanDifference(x[j], row[j]));
    return sum;
}

// Entry i of list gets id i and, in both distances, the squared distance over
// dimensions 0..dimensions-1 of x and row i of rows (96 values a row); the
// end mark follows entry count - 1.
void MeasureRows(const float* x, const int16_t* rows, int32_t count, int32_t dimensions, Candidate* list);

// The candidate whose rawDistance sets the thresholds of the user dictionary
// and the extended model: entry 4, or the last one of a shorter list; -1
// when the list is empty.
int32_t ThresholdCandidate(const Candidate* list);
