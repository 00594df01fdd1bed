// The reduced space: discriminant analysis of the features, scaled so that
// class means fit 16-bit integers, and the projection of samples with the
// library's own arithmetic.
#pragma once
#include <cstdint>
#include <vector>

#include "train/samples.h"

inline constexpr int32_t kReducedDimensions = 96;

struct ProjectionFit {
    std::vector<float> matrix;  // 96 x 256, row-major, scale included
    double scale = 0.0;         // the common scale of the 96 directions
    double largestMean = 0.0;   // largest |class mean value| at that scale, main and extended
};

// Fits the projection on the main-class training samples (held-out ones
// excluded). regularisation is the multiple of S_w's mean diagonal added to
// its diagonal; meanLimit the largest class mean value allowed.
ProjectionFit FitProjection(const SampleSet& set, int32_t classCount, double regularisation, double targetScale,
                            double meanLimit, int32_t threads);

// x = P f as the library forms it: each product and sum in double, the
// running sum stored as float after every term. transposed is P^T, 256 rows
// of 96.
void ProjectLikeLibrary(const float* transposed, const uint8_t* features, float* out);

// Every sample projected; 96 floats per sample.
std::vector<float> ProjectSamples(const float* matrix, const SampleSet& set, int32_t threads);
