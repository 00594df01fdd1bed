// The arithmetic of the statistical model: the projection of the 256
// direction features to the 96-value reduced vector, and the two quadratic
// discriminants that score the reduced vector against one class.
//
// Every product, difference, quotient and sum is formed in double precision
// and every stored value, each step of a running sum included, is rounded to
// single precision. The model's scores depend on these roundings.
#pragma once
#include <cstdint>

#include "classify/candidates.h"

// out[i] = sum over j of features[j] x projectionMatrix[256 i + j].
void ProjectFeatures(const float* features, float* out);

// Diagonal-covariance score of x against the class candidate.id with record
// model of diagonalModels: sum of (x - mean)^2 / (64000 b) plus the constant.
float DiagonalDistance(const float* x, const Candidate& candidate, int32_t model);

// MQDF score of x against the class candidate.id with eigen model model.
// candidate.distance must hold the full squared Euclidean distance of x to
// the class mean. Writes eigenProjections.
float EigenDistance(const float* x, const Candidate& candidate, int32_t model);

// Classes scored side by side by EigenDistances, at most.
inline constexpr int32_t kEigenBatch = 4;

// The MQDF scores of x against count (1 to kEigenBatch) classes: scores[n]
// the score EigenDistance gives for candidates[n]->id with eigen model
// models[n], all formed side by side. Writes eigenProjections, those of the
// last.
void EigenDistances(const float* x, const Candidate* const* candidates, const int32_t* models, int32_t count,
                    float* scores);

// out[i] = sum over k of (x[k] - mean[k]) x e_i[k] for the 20 eigenvectors of
// vectors (20 x 96 signed bytes), mean being the row of classIndex in
// classMeans. Faults when that row does not lie inside classMeans.
void EigenProjections(const float* x, int32_t classIndex, const int8_t* vectors, float* out);
