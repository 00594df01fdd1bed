#include "classify/projection.h"

#include <cstring>

#include "classify/lanes.h"
#include "model/model_store.h"
#include "normalize/checked_span.h"

namespace {

constexpr double kVarianceUnit = 64000.0;
constexpr double kEigenScale = 1.0 / 16384.0;  // removes the scale 128 of both vectors of a squared projection
constexpr int32_t kEigenGroups = kEigenCount / 4;
constexpr int32_t kReducedGroups = kDimensionCount / 4;

inline float Stored(double value) { return static_cast<float>(value); }

}  // namespace

// The 96 sums advance together over the features, four outputs to a vector:
// a row-by-row loop waits on each rounding in turn and runs about six times
// slower.
void ProjectFeatures(const float* features, float* out) {
    const float* matrix = modelStore.projectionMatrix;
    Floats4 sums[kReducedGroups] = {};
    for (int32_t j = 0; j < kFeatureCount; j += 4) {
        for (int32_t g = 0; g < kReducedGroups; ++g) {
            Floats4 rows[4], columns[4];
            for (int32_t l = 0; l < 4; ++l) rows[l] = LoadFloats(matrix + kFeatureCount * (4 * g + l) + j);
            Transpose(rows, columns);
            for (int32_t t = 0; t < 4; ++t) sums[g] = AddProduct(sums[g], static_cast<double>(features[j + t]), columns[t]);
        }
    }
    std::memcpy(out, sums, sizeof sums);
}

float DiagonalDistance(const float* x, const Candidate& candidate, int32_t model) {
    const int16_t* mean = modelStore.classMeans + kDimensionCount * candidate.id;
    const uint8_t* record = modelStore.diagonalModels + kDiagonalRecordBytes * model;
    float sum = 0.0f;
    for (int32_t k = 0; k < kDimensionCount; ++k) {
        double difference = static_cast<double>(x[k]) - static_cast<double>(mean[k]);
        float square = Stored(difference * difference);
        float term = Stored(static_cast<double>(square) / static_cast<double>(record[k]));
        sum = Stored(static_cast<double>(sum) + static_cast<double>(term));
    }
    sum = Stored(static_cast<double>(sum) / kVarianceUnit);
    float constant;
    std::memcpy(&constant, record + kDimensionCount, sizeof constant);
    return Stored(static_cast<double>(sum) + static_cast<double>(constant));
}

float EigenDistance(const float* x, const Candidate& candidate, int32_t model) {
    float* projections = modelStore.eigenProjections;
    EigenProjections(x, candidate.id, modelStore.eigenVectors + kEigenCount * kDimensionCount * model, projections);
    const float* weights = modelStore.eigenWeights + (kEigenCount + 1) * model;
    float energy = 0.0f;
    for (int32_t i = 0; i < kEigenCount; ++i) {
        double p = static_cast<double>(projections[i]);
        float term = Stored(p * p);
        term = Stored(static_cast<double>(term) * static_cast<double>(weights[i]));
        energy = Stored(static_cast<double>(energy) + static_cast<double>(term));
    }
    energy = Stored(static_cast<double>(energy) * kEigenScale);
    double residual = static_cast<double>(candidate.distance) - static_cast<double>(energy);
    return Stored(residual / static_cast<double>(modelStore.commonVariance) +
                  static_cast<double>(weights[kEigenCount]));
}

// The 20 projections advance together along the dimensions, four to a vector.
void EigenProjections(const float* x, int32_t classIndex, const int8_t* vectors, float* out) {
    int64_t rowStart = static_cast<int64_t>(kDimensionCount) * classIndex;
    if (classIndex < 0 || modelStore.classMeansCount - rowStart < kDimensionCount) RangeFault();
    const int16_t* mean = modelStore.classMeans + rowStart;
    Floats4 sums[kEigenGroups] = {};
    for (int32_t k = 0; k < kDimensionCount; k += 4) {
        double differences[4];
        for (int32_t t = 0; t < 4; ++t) differences[t] = static_cast<double>(x[k + t]) - static_cast<double>(mean[k + t]);
        for (int32_t g = 0; g < kEigenGroups; ++g) {
            Floats4 rows[4], columns[4];
            for (int32_t l = 0; l < 4; ++l) rows[l] = LoadBytes(vectors + kDimensionCount * (4 * g + l) + k);
            Transpose(rows, columns);
            for (int32_t t = 0; t < 4; ++t) sums[g] = AddProduct(sums[g], differences[t], columns[t]);
        }
    }
    std::memcpy(out, sums, sizeof sums);
}
