// Fitting the Latin recogniser's tables to rendered samples: a linear
// discriminant projection (within-class scatter made the unit, so that
// squared distances are in within-class deviations), a few means per class
// found by k-means in it, and each class's place against baseline and
// x-height.
#pragma once
#include <cstdint>
#include <vector>

#include "latin/latin_model.h"
#include "latin_samples.h"

struct LatinFitOptions {
    uint32_t dimensions = 64;
    int32_t meansPerClass = 8;
    uint64_t seed = 1;
};

// Throws std::runtime_error when a class has no samples.
LatinModelTables FitLatinModel(const std::vector<LatinSample>& samples, const std::vector<uint16_t>& codes,
                               const LatinFitOptions& options);
