/*
 * Groups the classes into a fixed number of clusters by the leading dimensions of their means and
 * lays the groups out as flat lists. Seeded centres are refined by k-means, rounded to 16 bits,
 * and used for one last assignment, which is then capped in size. The order matters: the cap must
 * follow the last assignment, and the lists are written from the capped result. The data and the
 * seed determine the random draws.
 */
#include "train/clusters.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "render/random.h"

namespace {

constexpr int32_t kMaxIterations = 100;

using Point = std::vector<double>;  // 20 values

double Squared(const double* a, const double* b) {
    double sum = 0.0;
    for (int32_t k = 0; k < kClusterDims; ++k) sum += (a[k] - b[k]) * (a[k] - b[k]);
    return sum;
}

// The strict comparison gives ties to the lowest index. Of several identical centres only the
// first attracts points, and the others stay empty.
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
            // Used when rounding leaves the target at or above zero after the last subtraction.
            pick = count - 1;
            for (int32_t p = 0; p < count; ++p) {
                target -= nearest[static_cast<size_t>(p)];
                // With distances 0, 1 and 3 and a draw of 0.5 the target is 2; it falls to 2, 1
                // and -2, so point 2 is picked. Because the test is strict, a point already on a
                // centre, with distance 0, cannot end the walk.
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
        // Negated distances sort the farthest members first, and equal ones by lower point index,
        // which keeps the result repeatable. With 5 members and a limit of 3, the first two in
        // this order move.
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

}  // namespace

ClusterTree BuildClusterTree(const std::vector<ClassModel>& models, uint64_t seed, int32_t maxMembers) {
    const int32_t count = static_cast<int32_t>(models.size());
    std::vector<double> points(static_cast<size_t>(count) * kClusterDims);
    // Classes without samples all carry the same absent mean, so they land in one cluster together
    // and can overfill it.
    for (int32_t c = 0; c < count; ++c)
        for (int32_t k = 0; k < kClusterDims; ++k) points[static_cast<size_t>(c) * kClusterDims + k] = models[static_cast<size_t>(c)].mean[static_cast<size_t>(k)];

    std::vector<double> centres = SeedCentres(points, count, seed);
    // Starting from -1 makes the first pass count as movement for every class, so the centres are
    // averaged at least once.
    std::vector<int32_t> assignment(static_cast<size_t>(count), -1);
    ClusterTree tree;
    for (int32_t iteration = 0; iteration < kMaxIterations; ++iteration) {
        bool moved = false;
        for (int32_t c = 0; c < count; ++c) {
            int32_t a = Nearest(points.data() + c * kClusterDims, centres);
            if (a != assignment[static_cast<size_t>(c)]) assignment[static_cast<size_t>(c)] = a, moved = true;
        }
        tree.iterations = iteration + 1;
        // Leaving here skips a pointless update, as the centres are already the averages of this
        // assignment. The iteration count includes this last, unchanged pass.
        if (!moved) break;
        std::vector<double> sums(centres.size(), 0.0);
        std::vector<int32_t> sizes(kClusters, 0);
        for (int32_t c = 0; c < count; ++c) {
            int32_t a = assignment[static_cast<size_t>(c)];
            ++sizes[static_cast<size_t>(a)];
            for (int32_t k = 0; k < kClusterDims; ++k) sums[static_cast<size_t>(a) * kClusterDims + k] += points[static_cast<size_t>(c) * kClusterDims + k];
        }
        // An empty cluster keeps its previous centre, which avoids a division by zero and lets it
        // win points later.
        for (int32_t i = 0; i < kClusters; ++i)
            if (sizes[static_cast<size_t>(i)] > 0)
                for (int32_t k = 0; k < kClusterDims; ++k)
                    centres[static_cast<size_t>(i) * kClusterDims + k] = sums[static_cast<size_t>(i) * kClusterDims + k] / sizes[static_cast<size_t>(i)];
    }

    // The library measures against the rounded centres: assign to those.
    tree.centres.resize(centres.size());
    for (size_t i = 0; i < centres.size(); ++i) {
        tree.centres[i] = static_cast<int16_t>(std::clamp(std::nearbyint(centres[i]), -32767.0, 32767.0));
        // Writing the rounded value back makes Nearest and CapClusters measure against exactly
        // what the tree stores.
        centres[i] = tree.centres[i];
    }
    for (int32_t c = 0; c < count; ++c) assignment[static_cast<size_t>(c)] = Nearest(points.data() + c * kClusterDims, centres);
    CapClusters(points, centres, maxMembers, &assignment);

    // Each cluster's classes follow in ascending order and end with -1, even when there are none.
    // Clusters {0, 2}, {} and {1} give members 0 2 -1 -1 1 -1 and starts 0, 3 and 4. The offsets
    // count the end marks too and must fit in 16 bits.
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
