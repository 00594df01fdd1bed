// The six data files' tables as the library reads them, the encoding of
// the fitted class models into them, and the writer.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "classes/class_table.h"
#include "train/class_models.h"
#include "train/clusters.h"

// The knobs of the discriminants, all on one distance scale: every
// discriminant is alpha times -2 log p(x | c) minus offset.
struct ScoreParameters {
    double delta = 1.0;          // the eigen models' residual variance
    double alpha = 1.0;          // distance units per unit of -2 log p
    double offset = 0.0;         // subtracted from every class constant
    double diagonalShift = 0.0;  // added to -2 log p of the diagonal classes
};

struct ModelTables {
    std::vector<uint16_t> classCodes;     // 3259
    std::vector<uint16_t> extClassCodes;  // 3394
    ClusterTree tree;
    int32_t diagonalClassCount = kDiagonalClassCount;
    int32_t eigenModelCount = kMainClassCount - kDiagonalClassCount;
    std::vector<float> projection;        // 96 x 256
    std::vector<int16_t> classMeans;      // 96 x 3259
    std::vector<int8_t> eigenVectors;     // 20 x 96 per eigen model
    std::vector<float> eigenWeights;      // 21 per eigen model
    float commonVariance = 1.0f;
    std::vector<uint8_t> diagonalModels;  // 100 per diagonal class
    std::vector<float> coarseRatios, secondRatios, finalRatios;  // 3259 each
    std::vector<int16_t> extClassMeans;   // 96 x 3394

    int32_t clampedVarianceBytes = 0;     // variance codes that hit 1 or 255
};

// Means from the main models, eigenvectors as int8 at scale 128.
void EncodeMeansAndVectors(const std::vector<ClassModel>& main, const std::vector<ClassModel>& ext, ModelTables* tables);

// Variance codes, weights and constants for the given parameters.
void EncodeDiscriminants(const std::vector<ClassModel>& main, const ScoreParameters& parameters, ModelTables* tables);

// Writes jpcode.uni, jptree.dat, jpprint.dat, jpserht.dat and jpprint2.dat
// into directory. Throws std::runtime_error when a file cannot be written.
void WriteModelFiles(const ModelTables& tables, const std::string& directory);
