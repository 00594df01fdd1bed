// The coarse classifier's tree: k-means on the first 20 reduced dimensions
// of the class means, then every class moved to the one cluster that the
// library's walk reaches from most of its training renders.
#pragma once
#include <cstdint>
#include <vector>

#include "train/class_models.h"

inline constexpr int32_t kClusters = 200;
inline constexpr int32_t kClusterDims = 20;

// The training renders that take the cluster search, by class: indices
// into the reduced vectors (kReducedDimensions values each).
struct WalkRenders {
    const std::vector<float>* reduced = nullptr;
    std::vector<std::vector<uint32_t>> byClass;
};

WalkRenders CollectWalkRenders(const SampleSet& set, const std::vector<float>& reduced, int32_t classCount);

struct ClusterTree {
    std::vector<int16_t> centres;  // 200 x 20
    std::vector<int16_t> members;  // each cluster's classes, then -1
    std::vector<int16_t> starts;   // 200
    int32_t largest = 0;           // classes in the largest cluster
    int32_t iterations = 0;
    int32_t memberRounds = 0;     // rounds of moving classes to the clusters their renders reach
    int64_t renders = 0;          // training renders the members were fitted to
    int64_t reachedBefore = 0;    // of those, walks that reach their class: k-means alone
    int64_t reachedAfter = 0;     // and after the members' fit
};

// k-means++ from a fixed seed, then Lloyd's iterations until no class moves;
// then, with the centres fixed, each class goes to the cluster whose walk
// (nearest clusters first until 800 candidates) reaches it from the most
// of its renders, with a margin, for a few rounds. No cluster gets more
// than maxMembers classes: the library's walk needs room for the 800
// candidates it collects next to the largest cluster.
ClusterTree BuildClusterTree(const std::vector<ClassModel>& models, const WalkRenders& renders, uint64_t seed,
                             int32_t maxMembers, int32_t threads);
