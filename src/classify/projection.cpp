#include "classify/projection.h"

#include <cstring>

#include "classify/kernels.h"
#include "model/model_store.h"
#include "normalize/checked_span.h"

namespace {

constexpr double kVarianceUnit = 64000.0;
constexpr double kEigenScale = 1.0 / 16384.0;  // removes the scale 128 of both vectors of a squared projection

inline float Stored(double value) { return static_cast<float>(value); }

const int8_t* EigenVectorsOf(int32_t model) { return modelStore.eigenVectors + kEigenCount * kDimensionCount * model; }

// The row of classIndex in classMeans; faults when it does not lie inside.
const int16_t* MeanRow(int32_t classIndex) {
    int64_t rowStart = static_cast<int64_t>(kDimensionCount) * classIndex;
    if (classIndex < 0 || modelStore.classMeansCount - rowStart < kDimensionCount) RangeFault();
    return modelStore.classMeans + rowStart;
}

// The score of a class with eigen model model from its projections.
float EigenScore(const float* projections, const Candidate& candidate, int32_t model) {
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

}  // namespace

void ProjectFeatures(const float* features, float* out) {
    // A zero feature adds a zero term, which leaves every sum as it was (no
    // sum is ever -0), unless a weight is infinite or NaN. Half of the
    // features of a printed character are zero, in no order a branch could
    // learn: the list is kept by the bits of each feature (either zero
    // shifted left is 0), which took its making from 0.5 % of a page's cpu
    // to 0.1 %.
    const uint32_t everyFeature = modelStore.projectionFinite ? 0u : 1u;
    int32_t terms[kFeatureCount];
    int32_t termCount = 0;
    for (int32_t j = 0; j < kFeatureCount; ++j) {
        uint32_t bits;
        std::memcpy(&bits, &features[j], sizeof bits);
        terms[termCount] = j;
        termCount += static_cast<int32_t>(static_cast<uint32_t>(bits << 1 != 0) | everyFeature);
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
    // The unit common to the variance bytes is divided out once, after the sum: a difference of 80
    // over byte 100 adds 64, which becomes 0.001.
    sum = Stored(static_cast<double>(sum) / kVarianceUnit);
    float constant;
    // The constant follows the variance bytes; copying it avoids a float read at a possibly
    // unaligned address.
    std::memcpy(&constant, record + kDimensionCount, sizeof constant);
    return Stored(static_cast<double>(sum) + static_cast<double>(constant));
}

float EigenDistance(const float* x, const Candidate& candidate, int32_t model) {
    EigenProjections(x, candidate.id, EigenVectorsOf(model), modelStore.eigenProjections);
    return EigenScore(modelStore.eigenProjections, candidate, model);
}

void EigenDistances(const float* x, const Candidate* const* candidates, const int32_t* models, int32_t count,
                    float* scores) {
    float projections[kEigenBatch - 1][kEigenCount];
    const int16_t* means[kEigenBatch] = {};
    const int8_t* vectors[kEigenBatch] = {};
    float* out[kEigenBatch] = {};
    for (int32_t n = 0; n < count; ++n) {
        means[n] = MeanRow(candidates[n]->id);
        vectors[n] = EigenVectorsOf(models[n]);
        out[n] = n == count - 1 ? modelStore.eigenProjections : projections[n];
    }
    modelStore.kernels->eigenProjections(x, means, vectors, count, out);
    for (int32_t n = 0; n < count; ++n) scores[n] = EigenScore(out[n], *candidates[n], models[n]);
}

void EigenProjections(const float* x, int32_t classIndex, const int8_t* vectors, float* out) {
    const int16_t* means[1] = {MeanRow(classIndex)};
    float* outs[1] = {out};
    modelStore.kernels->eigenProjections(x, means, &vectors, 1, outs);
}
