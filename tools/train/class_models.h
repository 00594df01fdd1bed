// Per-class statistics in the reduced space: rounded means, the shrunk
// covariance's diagonal and its leading eigenpairs.
#pragma once
#include <cstdint>
#include <vector>

#include "train/samples.h"

inline constexpr int32_t kEigenPairs = 20;
// Where a class without samples is put: far from every real class.
inline constexpr int16_t kAbsentMean = 30000;

struct ClassModel {
    int32_t count = 0;                // training samples
    std::vector<int16_t> mean;        // 96, rounded
    std::vector<double> variances;    // 96, diagonal of the shrunk covariance
    std::vector<double> eigenvalues;  // 96, descending
    std::vector<double> eigenvectors; // 20 x 96, unit length, leading first
};

// Fits the classes of one inventory (main or extended) from their training
// samples; reduced holds 96 floats per sample. The covariance of a class is
// shrunk towards the pooled within-class covariance by shrinkage pseudo
// samples. withCovariance false fits the means only.
std::vector<ClassModel> FitClassModels(const SampleSet& set, const std::vector<float>& reduced, int32_t classCount,
                                       bool extended, double shrinkage, bool withCovariance, int32_t threads);
