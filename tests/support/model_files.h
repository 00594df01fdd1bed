// A complete, consistent set of the six model files with chosen contents,
// written to a fresh directory, and a library store pointed at it.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct TestModel {
    std::vector<uint16_t> classCodes;     // 3259
    std::vector<uint16_t> extClassCodes;  // 3394
    std::vector<int16_t> clusterCentres;  // 200 x 20
    std::vector<int16_t> clusterMembers;  // 3459
    std::vector<int16_t> clusterStarts;   // 200
    int32_t diagonalClassCount = 700;
    int32_t eigenModelCount = 3259 - 700;
    std::vector<float> projectionMatrix;  // 96 x 256
    std::vector<int16_t> classMeans;      // 96 x 3259
    std::vector<int8_t> eigenVectors;     // 20 x 96 x eigenModelCount
    std::vector<float> eigenWeights;      // 21 x eigenModelCount
    float commonVariance = 1.0f;
    std::vector<uint8_t> diagonalModels;  // 100 x diagonalClassCount
    std::vector<float> coarseRatios, secondRatios, finalRatios;  // 3259 each
    std::vector<int16_t> extClassMeans;   // 96 x 3394
    std::optional<std::vector<uint16_t>> userCodes;  // 1024 when present
    std::vector<int16_t> userPrototypes;  // 96 per entry

    // Class c's mean row and diagonal record, for setting them up.
    int16_t* Mean(int32_t c) { return classMeans.data() + 96 * c; }
    uint8_t* DiagonalRecord(int32_t c) { return diagonalModels.data() + 100 * c; }
    void SetDiagonalConstant(int32_t c, float k);
    // Replaces the tree: cluster i holds clusters[i], later clusters are empty.
    void SetClusters(const std::vector<std::vector<int16_t>>& clusters);
};

// Zero means and projection, unit variance bytes, zero eigenvectors and
// weights, codes 0x4E00 + c, class c in cluster c mod 200, ratios 1e9 (every
// threshold lets everything through), no user dictionary.
TestModel MakeTestModel();

// Writes the files (jpuser.dat only when userCodes is set) into directory.
void WriteModelFiles(const TestModel& model, const std::string& directory);

// A new empty directory under the system's temporary directory.
std::string MakeTempDirectory();

// Makes the library open its data files in directory.
void PointLibraryAt(const std::string& directory);

// Writes model into a new directory, points the library at it and loads it
// in mode (3 or 9). Returns the load's status.
int32_t LoadTestModel(const TestModel& model, int32_t mode, std::string* directory = nullptr);
