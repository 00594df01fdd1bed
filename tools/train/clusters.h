// The coarse classifier's tree: k-means on the first 20 reduced dimensions
// of the class means, every class in the one cluster of its nearest centre.
#pragma once
#include <cstdint>
#include <vector>

#include "train/class_models.h"

inline constexpr int32_t kClusters = 200;
inline constexpr int32_t kClusterDims = 20;

struct ClusterTree {
    std::vector<int16_t> centres;  // 200 x 20
    std::vector<int16_t> members;  // each cluster's classes, then -1
    std::vector<int16_t> starts;   // 200
    int32_t largest = 0;           // classes in the largest cluster
    int32_t iterations = 0;
};

// k-means++ from a fixed seed, then Lloyd's iterations until no class moves.
// No cluster gets more than maxMembers classes: the library's walk needs
// room for the 800 candidates it collects next to the largest cluster.
ClusterTree BuildClusterTree(const std::vector<ClassModel>& models, uint64_t seed, int32_t maxMembers);
