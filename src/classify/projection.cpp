#include "classify/projection.h"

#include <cstring>

#include "classify/kernels.h"
#include "model/model_store.h"
#include "normalize/checked_span.h"

namespace {

constexpr double kVarianceUnit = 64000.0;
constexpr double kEigenScale = 1.0 / 16384.0;  // removes the scale 128 of both vectors of a squared projection

inline float Stored(double value) { return static_cast<float>(value); }

}  // namespace

void ProjectFeatures(const float* features, float* out) {
    // A zero feature adds a zero term, which leaves every sum as it was (no
    // sum is ever -0), unless a weight is infinite or NaN. Half of the
    // features of a printed character are zero.
    int32_t terms[kFeatureCount];
    int32_t termCount = 0;
    for (int32_t j = 0; j < kFeatureCount; ++j) {
        terms[termCount] = j;
        termCount += features[j] != 0.0f || !modelStore.projectionFinite ? 1 : 0;
    }
    modelStore.kernels->projectFeatures(features, terms, termCount, modelStore.projectionMatrix, out);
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

void EigenProjections(const float* x, int32_t classIndex, const int8_t* vectors, float* out) {
    int64_t rowStart = static_cast<int64_t>(kDimensionCount) * classIndex;
    if (classIndex < 0 || modelStore.classMeansCount - rowStart < kDimensionCount) RangeFault();
    modelStore.kernels->eigenProjections(x, modelStore.classMeans + rowStart, vectors, out);
}
