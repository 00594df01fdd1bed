#include "train/clusters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "render/random.h"
#include "train/parallel.h"
#include "train/projection.h"

namespace {

constexpr int32_t kMaxIterations = 100;

// The library's walk: the 199 nearest clusters in order until the list
// holds 800 candidates, tested between clusters.
constexpr int32_t kWalkCap = 800;
constexpr int32_t kClustersWalked = 199;
// A class counts a cluster as reached from a render only when the walk
// gets there with this many candidates to spare, so that renders a little
// farther out (other faces, other damage) still reach it.
constexpr int32_t kWalkMargin = 100;
constexpr int32_t kMeanMargin = 300;
constexpr int32_t kMemberRounds = 6;
// Crowding: the band of places before the margin whose renders one more
// member pushes out; a move must gain this many renders net.
constexpr int32_t kCrowdBand = 50;
constexpr double kMinGain = 1.0;
// The fitted clusters stay small, so that no cluster eats the walk.
constexpr int32_t kFittedMembers = 40;
// The clusters kept per render in walk order; a walk that goes deeper is
// rare and counts as reaching none beyond them.
constexpr int32_t kOrderKept = 96;

using Point = std::vector<double>;  // 20 values

double Squared(const double* a, const double* b) {
    double sum = 0.0;
    for (int32_t k = 0; k < kClusterDims; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
    return sum;
}

int32_t Nearest(const double* point, const std::vector<double>& centres) {
    int32_t best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int32_t i = 0; i < kClusters; ++i) {
        double d = Squared(point, centres.data() + i * kClusterDims);
        if (d < bestDistance) bestDistance = d, best = i;
    }
    return best;
}

// k-means++: each new centre drawn with probability proportional to the
// squared distance to the nearest centre so far.
std::vector<double> SeedCentres(const std::vector<double>& points, int32_t count, uint64_t seed) {
    Random random{seed};
    std::vector<double> centres(static_cast<size_t>(kClusters) * kClusterDims, 0.0);
    std::vector<double> nearest(static_cast<size_t>(count), std::numeric_limits<double>::infinity());
    std::vector<bool> chosen(static_cast<size_t>(count), false);
    int32_t pick = static_cast<int32_t>(random.Next() % static_cast<uint64_t>(count));
    for (int32_t i = 0; i < kClusters; ++i) {
        chosen[static_cast<size_t>(pick)] = true;
        std::copy_n(points.begin() + pick * kClusterDims, kClusterDims, centres.begin() + i * kClusterDims);
        double total = 0.0;
        for (int32_t p = 0; p < count; ++p) {
            nearest[static_cast<size_t>(p)] = std::min(nearest[static_cast<size_t>(p)],
                                                       Squared(points.data() + p * kClusterDims, centres.data() + i * kClusterDims));
            total += nearest[static_cast<size_t>(p)];
        }
        if (total > 0.0) {
            double target = random.Uniform() * total;
            pick = count - 1;
            for (int32_t p = 0; p < count; ++p) {
                target -= nearest[static_cast<size_t>(p)];
                if (target < 0.0) {
                    pick = p;
                    break;
                }
            }
        } else {
            // Fewer distinct points than clusters: the rest take unused points in order.
            pick = 0;
            while (pick < count - 1 && chosen[static_cast<size_t>(pick)]) ++pick;
        }
    }
    return centres;
}

// Moves the members farthest from an overfull cluster's centre to their
// nearest cluster that has room; only degenerate data (many identical
// means) needs it.
void CapClusters(const std::vector<double>& points, const std::vector<double>& centres, int32_t maxMembers,
                 std::vector<int32_t>* assignment) {
    std::vector<int32_t> sizes(kClusters, 0);
    for (int32_t a : *assignment) ++sizes[static_cast<size_t>(a)];
    for (int32_t i = 0; i < kClusters; ++i) {
        if (sizes[static_cast<size_t>(i)] <= maxMembers) continue;
        std::vector<std::pair<double, int32_t>> order;
        for (size_t p = 0; p < assignment->size(); ++p)
            if ((*assignment)[p] == i)
                order.push_back({-Squared(points.data() + p * kClusterDims, centres.data() + i * kClusterDims),
                                 static_cast<int32_t>(p)});
        std::sort(order.begin(), order.end());
        for (const auto& [negative, p] : order) {
            if (sizes[static_cast<size_t>(i)] <= maxMembers) break;
            int32_t target = -1;
            double best = std::numeric_limits<double>::infinity();
            for (int32_t j = 0; j < kClusters; ++j) {
                if (j == i || sizes[static_cast<size_t>(j)] >= maxMembers) continue;
                double d = Squared(points.data() + p * kClusterDims, centres.data() + j * kClusterDims);
                if (d < best) best = d, target = j;
            }
            (*assignment)[static_cast<size_t>(p)] = target;
            --sizes[static_cast<size_t>(i)];
            ++sizes[static_cast<size_t>(target)];
        }
    }
}

// The nearest clusters of x, as the library orders them: float sums over
// the rounded centres, ties by cluster number.
void WalkOrder(const float* x, const std::vector<int16_t>& centres, uint8_t* order) {
    std::array<std::pair<float, int32_t>, kClusters> byDistance;
    for (int32_t i = 0; i < kClusters; ++i) {
        float sum = 0.0f;
        for (int32_t k = 0; k < kClusterDims; ++k) {
            double d = static_cast<double>(x[k]) - centres[static_cast<size_t>(i) * kClusterDims + k];
            sum = static_cast<float>(static_cast<double>(sum) + d * d);
        }
        byDistance[static_cast<size_t>(i)] = {sum, i};
    }
    std::partial_sort(byDistance.begin(), byDistance.begin() + kOrderKept, byDistance.end());
    for (int32_t n = 0; n < kOrderKept; ++n) order[n] = static_cast<uint8_t>(byDistance[static_cast<size_t>(n)].second);
}

std::vector<uint8_t> WalkOrders(const WalkRenders& renders, const std::vector<int16_t>& centres,
                                const std::vector<size_t>& firstOf, int32_t threads) {
    std::vector<uint8_t> orders(firstOf.back() * kOrderKept);
    ParallelFor(static_cast<int64_t>(renders.byClass.size()), threads, [&](int64_t c) {
        size_t slot = firstOf[static_cast<size_t>(c)];
        for (uint32_t r : renders.byClass[static_cast<size_t>(c)])
            WalkOrder(renders.reduced->data() + static_cast<size_t>(r) * kReducedDimensions, centres,
                      orders.data() + kOrderKept * slot++);
    });
    return orders;
}

// The walk orders from the class means themselves.
std::vector<uint8_t> MeanOrders(const std::vector<double>& points, const std::vector<int16_t>& centres) {
    const size_t count = points.size() / kClusterDims;
    std::vector<uint8_t> orders(count * kOrderKept);
    std::array<float, kClusterDims> x;
    for (size_t c = 0; c < count; ++c) {
        for (int32_t k = 0; k < kClusterDims; ++k) x[static_cast<size_t>(k)] = static_cast<float>(points[c * kClusterDims + static_cast<size_t>(k)]);
        WalkOrder(x.data(), centres, orders.data() + c * kOrderKept);
    }
    return orders;
}

// For the renders of one class sitting in cluster own: how many reach each
// cluster with margin candidates to spare, were the class moved there, and
// how many reach own at all.
int32_t CountReach(const uint8_t* orders, size_t renderCount, int32_t own, const std::vector<int32_t>& sizes,
                   int32_t margin, std::array<int32_t, kClusters>* counts) {
    counts->fill(0);
    int32_t reached = 0;
    for (size_t r = 0; r < renderCount; ++r) {
        const uint8_t* order = orders + r * kOrderKept;
        int32_t before = 0;
        for (int32_t n = 0; n < std::min(kOrderKept, kClustersWalked); ++n) {
            const int32_t j = order[n];
            if (before >= kWalkCap) break;
            if (j == own) ++reached;
            if (before < kWalkCap - margin) ++(*counts)[static_cast<size_t>(j)];
            // Once past its own cluster the class no longer takes a place before the next.
            before += sizes[static_cast<size_t>(j)] - (j == own ? 1 : 0);
        }
    }
    return reached;
}

// What one more member of a cluster costs the other classes: per cluster,
// the renders that pass it on their way to their own cluster and get there
// within kCrowdBand places of the margin, over kCrowdBand (the renders one
// place more pushes past the margin, on average).
std::vector<double> CrowdingCosts(const std::vector<uint8_t>& orders, const std::vector<size_t>& firstOf,
                                  const std::vector<int32_t>& assignment, const std::vector<int32_t>& sizes) {
    std::vector<int64_t> edge(kClusters, 0);
    for (size_t c = 0; c < assignment.size(); ++c) {
        for (size_t r = firstOf[c]; r < firstOf[c + 1]; ++r) {
            const uint8_t* order = orders.data() + r * kOrderKept;
            int32_t before = 0, n = 0;
            while (n < kOrderKept && order[n] != assignment[c]) before += sizes[order[n++]];
            if (n == kOrderKept || before >= kWalkCap - kWalkMargin || before < kWalkCap - kWalkMargin - kCrowdBand) continue;
            for (int32_t m = 0; m < n; ++m) ++edge[order[m]];
        }
    }
    std::vector<double> cost(kClusters);
    for (int32_t j = 0; j < kClusters; ++j) cost[static_cast<size_t>(j)] = static_cast<double>(edge[static_cast<size_t>(j)]) / kCrowdBand;
    return cost;
}

// Counts the renders whose walk reaches their class; with move, moves each
// class in turn to the cluster reached from the most of its renders, less
// what crowding that cluster costs the others (leaving a cluster frees a
// place for them in turn). A class moves only where more of its renders
// reach it and that the walk from its mean still reaches with kMeanMargin
// to spare (a face drawn as the average of the training faces still finds
// it), when the net gain is at least kMinGain renders, and never into a
// cluster full at maxMembers. Returns the classes moved.
int32_t MoveToReach(const std::vector<uint8_t>& orders, const std::vector<size_t>& firstOf,
                    const std::vector<uint8_t>& meanOrders, bool move, int32_t maxMembers,
                    std::vector<int32_t>* assignment, int64_t* reached) {
    std::vector<int32_t> sizes(kClusters, 0);
    for (int32_t a : *assignment) ++sizes[static_cast<size_t>(a)];
    const std::vector<double> cost = CrowdingCosts(orders, firstOf, *assignment, sizes);
    int32_t moved = 0;
    *reached = 0;
    std::array<int32_t, kClusters> counts, fromMean;
    for (size_t c = 0; c < assignment->size(); ++c) {
        const int32_t own = (*assignment)[c];
        *reached += CountReach(orders.data() + firstOf[c] * kOrderKept, firstOf[c + 1] - firstOf[c], own, sizes,
                               kWalkMargin, &counts);
        if (!move) continue;
        CountReach(meanOrders.data() + c * kOrderKept, 1, own, sizes, kMeanMargin, &fromMean);
        auto score = [&](int32_t j) { return counts[static_cast<size_t>(j)] - cost[static_cast<size_t>(j)]; };
        int32_t best = own;
        for (int32_t j = 0; j < kClusters; ++j)
            if (sizes[static_cast<size_t>(j)] < maxMembers && fromMean[static_cast<size_t>(j)] > 0 && score(j) > score(best))
                best = j;
        if (best == own || counts[static_cast<size_t>(best)] <= counts[static_cast<size_t>(own)] ||
            score(best) < score(own) + kMinGain)
            continue;
        --sizes[static_cast<size_t>(own)];
        ++sizes[static_cast<size_t>(best)];
        (*assignment)[c] = best;
        ++moved;
    }
    return moved;
}

}  // namespace

WalkRenders CollectWalkRenders(const SampleSet& set, const std::vector<float>& reduced, int32_t classCount) {
    WalkRenders renders;
    renders.reduced = &reduced;
    renders.byClass.resize(static_cast<size_t>(classCount));
    for (size_t i = 0; i < set.samples.size(); ++i) {
        const Sample& s = set.samples[i];
        if (!s.extended && !s.heldOut && s.aspectClass <= 0 && s.classIndex < classCount)
            renders.byClass[static_cast<size_t>(s.classIndex)].push_back(static_cast<uint32_t>(i));
    }
    return renders;
}

ClusterTree BuildClusterTree(const std::vector<ClassModel>& models, const WalkRenders& renders, uint64_t seed,
                             int32_t maxMembers, int32_t threads) {
    const int32_t count = static_cast<int32_t>(models.size());
    std::vector<double> points(static_cast<size_t>(count) * kClusterDims);
    for (int32_t c = 0; c < count; ++c)
        for (int32_t k = 0; k < kClusterDims; ++k) points[static_cast<size_t>(c) * kClusterDims + k] = models[static_cast<size_t>(c)].mean[static_cast<size_t>(k)];

    std::vector<double> centres = SeedCentres(points, count, seed);
    std::vector<int32_t> assignment(static_cast<size_t>(count), -1);
    ClusterTree tree;
    for (int32_t iteration = 0; iteration < kMaxIterations; ++iteration) {
        bool moved = false;
        for (int32_t c = 0; c < count; ++c) {
            int32_t a = Nearest(points.data() + c * kClusterDims, centres);
            if (a != assignment[static_cast<size_t>(c)]) assignment[static_cast<size_t>(c)] = a, moved = true;
        }
        tree.iterations = iteration + 1;
        if (!moved) break;
        std::vector<double> sums(centres.size(), 0.0);
        std::vector<int32_t> sizes(kClusters, 0);
        for (int32_t c = 0; c < count; ++c) {
            int32_t a = assignment[static_cast<size_t>(c)];
            ++sizes[static_cast<size_t>(a)];
            for (int32_t k = 0; k < kClusterDims; ++k) sums[static_cast<size_t>(a) * kClusterDims + k] += points[static_cast<size_t>(c) * kClusterDims + k];
        }
        for (int32_t i = 0; i < kClusters; ++i)
            if (sizes[static_cast<size_t>(i)] > 0)
                for (int32_t k = 0; k < kClusterDims; ++k)
                    centres[static_cast<size_t>(i) * kClusterDims + k] = sums[static_cast<size_t>(i) * kClusterDims + k] / sizes[static_cast<size_t>(i)];
    }

    // The library measures against the rounded centres: assign to those.
    tree.centres.resize(centres.size());
    for (size_t i = 0; i < centres.size(); ++i) {
        tree.centres[i] = static_cast<int16_t>(std::clamp(std::nearbyint(centres[i]), -32767.0, 32767.0));
        centres[i] = tree.centres[i];
    }
    for (int32_t c = 0; c < count; ++c) assignment[static_cast<size_t>(c)] = Nearest(points.data() + c * kClusterDims, centres);
    CapClusters(points, centres, maxMembers, &assignment);

    std::vector<size_t> firstOf(static_cast<size_t>(count) + 1, 0);
    for (int32_t c = 0; c < count; ++c)
        firstOf[static_cast<size_t>(c) + 1] = firstOf[static_cast<size_t>(c)] + renders.byClass[static_cast<size_t>(c)].size();
    tree.renders = static_cast<int64_t>(firstOf.back());
    const std::vector<uint8_t> orders = WalkOrders(renders, tree.centres, firstOf, threads);
    const std::vector<uint8_t> meanOrders = MeanOrders(points, tree.centres);
    const int32_t fittedMembers = std::min(maxMembers, kFittedMembers);
    MoveToReach(orders, firstOf, meanOrders, false, fittedMembers, &assignment, &tree.reachedBefore);
    int64_t reached = 0;
    while (tree.memberRounds < kMemberRounds && MoveToReach(orders, firstOf, meanOrders, true, fittedMembers, &assignment, &reached) > 0)
        ++tree.memberRounds;
    MoveToReach(orders, firstOf, meanOrders, false, fittedMembers, &assignment, &tree.reachedAfter);

    tree.starts.resize(kClusters);
    for (int32_t i = 0; i < kClusters; ++i) {
        tree.starts[static_cast<size_t>(i)] = static_cast<int16_t>(tree.members.size());
        int32_t size = 0;
        for (int32_t c = 0; c < count; ++c)
            if (assignment[static_cast<size_t>(c)] == i) tree.members.push_back(static_cast<int16_t>(c)), ++size;
        tree.members.push_back(-1);
        tree.largest = std::max(tree.largest, size);
    }
    return tree;
}
