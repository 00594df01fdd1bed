// The coarse tree fitted to training renders, on a synthetic problem: a
// few thousand classes spread over the first reduced dimensions, a few of them
// with renders drawn far from their class mean (a face unlike the others).
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "train/clusters.h"
#include "train/projection.h"

namespace {

constexpr int32_t kClasses = 3000;
constexpr int32_t kRendersPerClass = 12;
constexpr int32_t kStrays = 40;  // classes 0..39: their renders lie by the mean of class 1500 + c

struct Problem {
    std::vector<ClassModel> models;
    std::vector<float> reduced;
    WalkRenders renders;
};

Problem MakeProblem() {
    Problem p;
    std::mt19937 random(11);
    std::uniform_int_distribution<int32_t> spread(-3000, 3000);
    std::normal_distribution<double> noise(0.0, 60.0);
    p.models.resize(kClasses);
    for (ClassModel& m : p.models) {
        m.count = kRendersPerClass;
        m.mean.assign(kReducedDimensions, 0);
        for (int32_t k = 0; k < kClusterDims; ++k) m.mean[static_cast<size_t>(k)] = static_cast<int16_t>(spread(random));
    }
    p.renders.byClass.resize(kClasses);
    for (int32_t c = 0; c < kClasses; ++c) {
        const ClassModel& near = p.models[static_cast<size_t>(c < kStrays ? 1500 + c : c)];
        for (int32_t r = 0; r < kRendersPerClass; ++r) {
            p.renders.byClass[static_cast<size_t>(c)].push_back(static_cast<uint32_t>(p.reduced.size() / kReducedDimensions));
            for (int32_t k = 0; k < kReducedDimensions; ++k)
                p.reduced.push_back(static_cast<float>(near.mean[static_cast<size_t>(k)] + (k < kClusterDims ? noise(random) : 0.0)));
        }
    }
    p.renders.reduced = &p.reduced;
    return p;
}

// The classes in the order the library walks them from x, as far as its
// walk goes (nearest clusters first until 800 candidates).
std::vector<int16_t> Walk(const ClusterTree& tree, const float* x) {
    std::vector<std::pair<double, int32_t>> order;
    for (int32_t i = 0; i < kClusters; ++i) {
        double sum = 0.0;
        for (int32_t k = 0; k < kClusterDims; ++k) {
            double d = x[k] - tree.centres[static_cast<size_t>(i) * kClusterDims + k];
            sum += d * d;
        }
        order.push_back({sum, i});
    }
    std::sort(order.begin(), order.end());
    std::vector<int16_t> walked;
    for (int32_t n = 0; n < kClusters - 1 && walked.size() < 800; ++n)
        for (int32_t m = tree.starts[static_cast<size_t>(order[static_cast<size_t>(n)].second)]; tree.members[static_cast<size_t>(m)] != -1; ++m)
            walked.push_back(tree.members[static_cast<size_t>(m)]);
    return walked;
}

TEST(ClusterTree, MovesClassesToWhereTheirRendersWalkAndKeepsEveryClassOnce) {
    Problem p = MakeProblem();
    ClusterTree tree = BuildClusterTree(p.models, p.renders, 200, 40, 2);

    std::vector<int32_t> seen(kClasses, 0);
    for (int16_t m : tree.members)
        if (m != -1) ++seen[static_cast<size_t>(m)];
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int32_t n) { return n == 1; }));
    EXPECT_LE(tree.largest, 40);
    EXPECT_EQ(tree.members.size(), static_cast<size_t>(kClasses + kClusters));

    // Walked from their renders, the strays are found after the fit, and so
    // are the classes that render where their means are.
    int32_t strayFound = 0, othersMissed = 0;
    for (int32_t c = 0; c < kClasses; ++c)
        for (uint32_t r : p.renders.byClass[static_cast<size_t>(c)]) {
            std::vector<int16_t> walked = Walk(tree, p.reduced.data() + static_cast<size_t>(r) * kReducedDimensions);
            bool found = std::find(walked.begin(), walked.end(), c) != walked.end();
            if (c < kStrays) strayFound += found;
            else othersMissed += !found;
        }
    EXPECT_GT(tree.reachedAfter, tree.reachedBefore);
    EXPECT_EQ(tree.renders, kClasses * kRendersPerClass);
    EXPECT_GE(strayFound, kStrays * kRendersPerClass * 9 / 10);
    EXPECT_EQ(othersMissed, 0);
}

TEST(ClusterTree, IsTheSameWhateverTheThreads) {
    Problem p = MakeProblem();
    ClusterTree one = BuildClusterTree(p.models, p.renders, 200, 40, 1);
    ClusterTree three = BuildClusterTree(p.models, p.renders, 200, 40, 3);
    EXPECT_EQ(one.centres, three.centres);
    EXPECT_EQ(one.members, three.members);
    EXPECT_EQ(one.starts, three.starts);
}

}  // namespace
