#include "classify/projection.h"

#include <cstring>

#include "classify/lanes.h"
#include "model/model_store.h"
#include "normalize/checked_span.h"

namespace {

constexpr double kVarianceUnit = 64000.0;
constexpr double kEigenScale = 1.0 / 16384.0;  // removes the scale 128 of both vectors of a squared projection

inline float Stored(double value) { return static_cast<float>(value); }

}  // namespace

// The 96 sums advance together over the features, two rows to a vector;
// row by row, each sum would wait on its own rounding at every term.
void ProjectFeatures(const float* features, float* out) {
    const float* matrix = modelStore.projectionMatrix;
    __m128d sums[kDimensionCount / 2];
    for (__m128d& s : sums) s = _mm_setzero_pd();
    for (int32_t j = 0; j < kFeatureCount; j += 4) {
        __m128d weights[4];
        for (int32_t t = 0; t < 4; ++t) weights[t] = _mm_set1_pd(static_cast<double>(features[j + t]));
        for (int32_t p = 0; p < kDimensionCount / 2; ++p) {
            const float* row = matrix + kFeatureCount * 2 * p + j;
            __m128d values[4];
            WidenFloatPairs(row, row + kFeatureCount, values);
            __m128d s = sums[p];
            for (int32_t t = 0; t < 4; ++t) s = AddStored(s, _mm_mul_pd(weights[t], values[t]));
            sums[p] = s;
        }
    }
    for (int32_t p = 0; p < kDimensionCount / 2; ++p) StorePair(sums[p], out + 2 * p);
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

// The 20 projections advance together along the dimensions, two
// eigenvectors to a vector.
void EigenProjections(const float* x, int32_t classIndex, const int8_t* vectors, float* out) {
    int64_t rowStart = static_cast<int64_t>(kDimensionCount) * classIndex;
    if (classIndex < 0 || modelStore.classMeansCount - rowStart < kDimensionCount) RangeFault();
    const int16_t* mean = modelStore.classMeans + rowStart;
    __m128d sums[kEigenCount / 2];
    for (__m128d& s : sums) s = _mm_setzero_pd();
    for (int32_t k = 0; k < kDimensionCount; k += 8) {
        __m128d differences[8];
        for (int32_t t = 0; t < 8; ++t)
            differences[t] = _mm_set1_pd(static_cast<double>(x[k + t]) - static_cast<double>(mean[k + t]));
        __m128d values[kEigenCount / 2][8];
        for (int32_t p = 0; p < kEigenCount / 2; ++p) {
            const int8_t* vector = vectors + kDimensionCount * 2 * p + k;
            WidenBytePairs(vector, vector + kDimensionCount, values[p]);
        }
        // Step by step across the pairs, so that consecutive roundings are independent.
        for (int32_t t = 0; t < 8; ++t)
            for (int32_t p = 0; p < kEigenCount / 2; ++p)
                sums[p] = AddStored(sums[p], _mm_mul_pd(differences[t], values[p][t]));
    }
    for (int32_t p = 0; p < kEigenCount / 2; ++p) StorePair(sums[p], out + 2 * p);
}
