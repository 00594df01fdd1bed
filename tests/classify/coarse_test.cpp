/*
 * Checks how the coarse stage cuts the classes down to the nearest candidates. The slot tracker is
 * called directly on hand-made lists, while CoarseClassify runs on a test model whose class means
 * are mostly placed so that each squared distance is known beforehand. Those tests build the
 * model, load it, set the per-character fields of the global modelStore where a case needs them,
 * call CoarseClassify, and read the kept ids, distances and flags back from the same store.
 * Outside the random-vector test the reduced vector is 0, so a mean of v in one dimension gives
 * the distance v * v.
 */
#include "classify/coarse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "classify/classify_fixture.h"

namespace {

constexpr float E = kEmptySlot;

struct SlotCase {
    std::vector<float> distances;  // entry i has id i
    float slots[6];
    // Index of the first smallest distance; it is also 0 when no distance was below the empty
    // value, so 0 alone does not prove a match.
    int32_t best;
};

class TrackBestDistancesCase : public testing::TestWithParam<SlotCase> {};

// A distance enters only if it is below slot 4, and slot 5 receives just what slot 4 pushes out.
// For 1, 2, 3, 4, 5, 9, 0.5, 4.5 the 9 is dropped although slot 5 is empty, 0.5 shifts 5 into slot
// 5, and 4.5 is dropped because slot 4 now holds 4, although it is below the 5 in slot 5.
TEST_P(TrackBestDistancesCase, FillsTheSlotsOnlyByMoves) {
    const SlotCase& c = GetParam();
    std::vector<Candidate> list;
    for (size_t i = 0; i < c.distances.size(); ++i)
        list.push_back(Candidate{static_cast<uint16_t>(i), 0.0f, c.distances[i]});
    // The end entry has distance 0, below every distance in the cases, so reading one entry past
    // the count would show up as a 0 in slot 0.
    list.push_back(Candidate{kEndMark, 0.0f, 0.0f});
    BestDistances best = TrackBestDistances(list.data(), static_cast<int32_t>(c.distances.size()));
    for (int32_t j = 0; j < 6; ++j) EXPECT_EQ(best.slots[j], c.slots[j]) << "slot " << j;
    EXPECT_EQ(best.best, c.best);
}

INSTANTIATE_TEST_SUITE_P(
    Slots, TrackBestDistancesCase,
    testing::Values(SlotCase{{1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, E}, 0},           // ascending: s5 never filled
                    SlotCase{{8, 7, 6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}, 7},           // descending
                    SlotCase{{3, 1, 2}, {1, 2, 3, E, E, E}, 1},                          // fewer than six
                    SlotCase{{1, 2, 3, 4, 5, 9, 0.5f, 4.5f}, {0.5f, 1, 2, 3, 4, 5}, 6},  // 9 and 4.5 not kept
                    SlotCase{{2, 2, 3}, {2, 2, 3, E, E, E}, 0},                          // a tie keeps the first
                    SlotCase{{1e26f, 1e25f}, {E, E, E, E, E, E}, 0}));                   // nothing below 1e25

// Class c's mean: value in dimension k, 0 elsewhere; the reduced vector is 0.
void PlaceMean(TestModel& m, int32_t c, int32_t k, int32_t value) { m.Mean(c)[k] = static_cast<int16_t>(value); }

class Coarse : public LoadedModel {};

// Dimension 0 counts in the partial distance and dimension 50 only in the full one, so partial[i]
// and rest[i] steer the two thresholds separately.
struct ThresholdCase {
    std::vector<int32_t> partial;  // class 1000 + i: mean partial[i] in dimension 0 ...
    std::vector<int32_t> rest;     // ... and rest[i] in dimension 50
    bool second;                   // the ratio is that of the second threshold
    float ratio;
    std::vector<int32_t> kept;  // offsets from class 1000, nearest first
};

class ThresholdCut : public Coarse, public testing::WithParamInterface<ThresholdCase> {};

// The threshold is the larger of ratio times the best distance and slot 5, and a distance equal to
// it is dropped.
TEST_P(ThresholdCut, KeepsDistancesStrictlyBelowTheThreshold) {
    const ThresholdCase& c = GetParam();
    TestModel m = MakeTestModel();
    std::vector<int16_t> members;
    for (size_t i = 0; i < c.partial.size(); ++i) {
        int32_t cls = 1000 + static_cast<int32_t>(i);
        members.push_back(static_cast<int16_t>(cls));
        PlaceMean(m, cls, 0, c.partial[i]);
        PlaceMean(m, cls, 50, c.rest[i]);
    }
    // One cluster holds all members, so their order here is the order in which the distances reach
    // the slots, and that order decides what slot 5 ends up holding.
    SetWalkOrder(m, {members});
    (c.second ? m.secondRatios : m.coarseRatios).assign(3259, c.ratio);
    Load(m);
    CoarseClassify();
    std::vector<int32_t> ids = ListIds();
    // Stops the test on a size mismatch, since the loop below indexes ids by the expected count.
    ASSERT_EQ(ids.size(), c.kept.size());
    EXPECT_EQ(modelStore.keptCount, static_cast<int32_t>(c.kept.size()));
    for (size_t i = 0; i < c.kept.size(); ++i) {
        int32_t j = c.kept[i];
        EXPECT_EQ(ids[i], 1000 + j);
        float full = static_cast<float>(c.partial[j] * c.partial[j] + c.rest[j] * c.rest[j]);
        EXPECT_EQ(modelStore.candidateList[i].distance, full);
        EXPECT_EQ(modelStore.candidateList[i].rawDistance, full);
    }
}

// Distances arriving in descending order push values out of slot 4: slot 5
// ends at the second largest (36, then 170) and raises a small ratio to it.
// In ascending order slot 5 stays 1e25 and everything passes.
const std::vector<int32_t> kDown = {7, 6, 5, 4, 3, 2, 1}, kUp = {1, 2, 3, 4, 5, 6, 7}, kNone(7, 0);
const std::vector<int32_t> kOrder = {0, 1, 2, 3, 4, 5, 6};
// Partial distances 0, 1, 4, ..., 36 keep the list order; the full ones
// are 196, 170, 148, 130, 116, 106, 100.
const std::vector<int32_t> kRestDown = {14, 13, 12, 11, 10, 9, 8};

// In the first case 2 x 1 = 2 is raised to slot 5's 36, which leaves 25, 16, 9, 4 and 1. With
// ratio 49 the product exceeds 36 and takes over. In the last case the best distance is 0, so the
// product is 0 too, yet all classes stay because slot 5 is still empty.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, ThresholdCut,
    testing::Values(ThresholdCase{kDown, kNone, false, 2.0f, {6, 5, 4, 3, 2}},      // 36 dropped
                    ThresholdCase{kDown, kNone, false, 49.0f, {6, 5, 4, 3, 2, 1}},  // 49 x 1 = 49 dropped
                    ThresholdCase{kDown, kNone, false, 50.0f, {6, 5, 4, 3, 2, 1, 0}},
                    ThresholdCase{kUp, kNone, false, 1.0f, kOrder},
                    ThresholdCase{kOrder, kRestDown, true, 1.0f, {6, 5, 4, 3, 2}},      // 170 dropped
                    ThresholdCase{kOrder, kRestDown, true, 1.96f, {6, 5, 4, 3, 2, 1}},  // 1.96 x 100 = 196 dropped
                    ThresholdCase{kOrder, kRestDown, true, 2.0f, {6, 5, 4, 3, 2, 1, 0}},
                    ThresholdCase{kOrder, kOrder, true, 1.0f, kOrder}));

struct WalkCase {
    std::vector<int32_t> sizes;  // cluster sizes in walk order, members from class 1000 on
    int32_t nearest;             // nearest member of the walked clusters
    int32_t unwalked;            // a nearer class in the first cluster not walked
};

class WalkCap : public Coarse, public testing::WithParamInterface<WalkCase> {};

// Walking stops once 800 classes have been gathered, but the count is tested between clusters, so
// a cluster once begun is read to its end.
TEST_P(WalkCap, StopsOnlyBetweenClusters) {
    const WalkCase& c = GetParam();
    TestModel m = MakeTestModel();
    std::vector<std::vector<int16_t>> clusters;
    int32_t next = 1000;
    for (int32_t size : c.sizes) {
        clusters.emplace_back();
        for (int32_t i = 0; i < size; ++i) {
            PlaceMean(m, next, 0, 10);
            clusters.back().push_back(static_cast<int16_t>(next++));
        }
    }
    // These two must follow the loop, which gives each member a mean of 10. The unwalked class
    // gets distance 0 and would lead the list if its cluster were read; the nearest walked one
    // gets 1, the others 100.
    PlaceMean(m, c.nearest, 0, 1);
    PlaceMean(m, c.unwalked, 0, 0);
    SetWalkOrder(m, clusters);
    Load(m);
    CoarseClassify();
    std::vector<int32_t> ids = ListIds();
    ASSERT_EQ(ids.size(), 20u);
    EXPECT_EQ(ids[0], c.nearest);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), c.unwalked), 0);
}

// count clusters of size members, then those of the sizes of then.
std::vector<int32_t> EqualClusters(int32_t count, int32_t size, const std::vector<int32_t>& then) {
    // Parentheses matter here: braces would make a vector of the two elements count and size.
    std::vector<int32_t> sizes(count, size);
    sizes.insert(sizes.end(), then.begin(), then.end());
    return sizes;
}

// In the first case 500 is below 800, so the second cluster is entered and read through to its
// last member, 1899, which makes 900 in all. In the last case 63 x 12 = 756 and the 44 of the 64th
// cluster reach 800 exactly, so class 1800 in the 65th stays out.
INSTANTIATE_TEST_SUITE_P(Cap, WalkCap,
                         testing::Values(WalkCase{{500, 400, 1}, 1899, 1900},  // 800 reached inside cluster 1
                                         WalkCase{{800, 1}, 1799, 1800},       // exactly 800 after cluster 0
                                         WalkCase{{799, 2, 1}, 1800, 1801},    // 799 goes on
                                         // past the clusters that are sorted first
                                         WalkCase{EqualClusters(100, 8, {1}), 1000 + 8 * 90 + 3, 1800},
                                         // 800 reached in the last of them
                                         WalkCase{EqualClusters(63, 12, {44, 1}), 1000 + 756 + 5, 1800}));

struct FilterCase {
    uint8_t flags;
    int32_t diagonal;
    std::vector<int16_t> members;
    std::vector<int32_t> accepted;
};

class CharsetFilter : public Coarse, public testing::WithParamInterface<FilterCase> {};

TEST_P(CharsetFilter, AcceptsTheClassesOfTheWritingDirection) {
    const FilterCase& c = GetParam();
    TestModel m = MakeTestModel();
    SetDiagonalClassCount(m, c.diagonal);
    // Distances rise with the position in members (1, 4, 9, ...), so the accepted ids come back in
    // member order and slot 5 stays empty, which keeps the thresholds from dropping a class the
    // filter let through.
    for (size_t i = 0; i < c.members.size(); ++i) PlaceMean(m, c.members[i], 0, static_cast<int32_t>(i) + 1);
    SetWalkOrder(m, {c.members});
    Load(m);
    modelStore.charsetFlags = c.flags;
    CoarseClassify();
    EXPECT_EQ(ListIds(), c.accepted);
}

// With flags 0 a class passes up to 696, or from the diagonal count up to 3240: a count of 700
// drops 697 and 699, while 600 drops nothing below 3241. With flags 1 the diagonal count has no
// effect on 697, and the dropped classes are 694, 695, 3205, 3213, 3221, 3227 and 3228.
INSTANTIATE_TEST_SUITE_P(Boundaries, CharsetFilter,
                         testing::Values(FilterCase{0, 700, {696, 697, 699, 700, 3240, 3241}, {696, 700, 3240}},
                                         FilterCase{0, 697, {696, 697, 698, 3240, 3241}, {696, 697, 698, 3240}},
                                         FilterCase{
                                             0, 600, {599, 600, 696, 697, 3240, 3241}, {599, 600, 696, 697, 3240}},
                                         FilterCase{0, 1000, {696, 697, 999, 1000, 3241, 3258}, {696, 1000}},
                                         FilterCase{1,
                                                    700,
                                                    {693, 694, 695, 696, 697, 3204, 3205, 3213, 3221, 3222, 3226, 3227,
                                                     3228, 3229, 3241, 3258},
                                                    {693, 696, 697, 3204, 3222, 3226, 3229, 3241, 3258}}));

// A cluster may start inside another's members: the walk of each direction
// reads from its start on, through the same filter.
TEST_F(Coarse, ClusterStartingInsideAnotherWalksItsOwnTail) {
    const std::vector<int16_t> members = {696, 697, 700, 3241, 701};
    struct Direction {
        uint8_t flags;
        std::vector<int32_t> accepted;
    };
    for (const Direction& d : {Direction{0, {696, 700, 701, 701}}, Direction{1, {696, 697, 700, 3241, 3241, 701, 701}}}) {
        TestModel m = MakeTestModel();
        SetDiagonalClassCount(m, 700);
        for (size_t i = 0; i < members.size(); ++i) PlaceMean(m, members[i], 0, static_cast<int32_t>(i) + 1);
        // The empty second cluster only reserves a place in the walk; its start is then moved onto
        // 3241, the fourth member of the first.
        SetWalkOrder(m, {members, {}});
        m.clusterStarts[1] = static_cast<int16_t>(m.clusterStarts[0] + 3);
        Load(m);
        modelStore.charsetFlags = d.flags;
        CoarseClassify();
        // Class 701 is expected twice, once from each cluster, as the list is not freed of
        // duplicates. If the first walk ended where the second cluster starts, 701 would appear
        // once.
        EXPECT_EQ(ListIds(), d.accepted) << "flags " << int{d.flags};
    }
}

struct FixedCase {
    int32_t aspect;
    uint8_t flags;
    std::vector<int32_t> classes;
};

class FixedList : public Coarse, public testing::WithParamInterface<FixedCase> {};

// Here aspectClass and charsetFlags select a built-in class list and no walk order is set. The
// classes tie at 0 over the first 20 dimensions, so only the full distance can order them. A class
// outside the list has mean 0 and would come first.
TEST_P(FixedList, RanksItsClassesByFullDistance) {
    const FixedCase& c = GetParam();
    int32_t n = static_cast<int32_t>(c.classes.size());
    TestModel m = MakeTestModel();
    // Later classes of the list lie nearer, in a dimension past the first 20.
    for (int32_t i = 0; i < n; ++i) PlaceMean(m, c.classes[i], 50, n - i);
    Load(m);
    modelStore.aspectClass = c.aspect;
    modelStore.charsetFlags = c.flags;
    // Set beforehand so that the check for 0 below proves the call clears it.
    modelStore.topOneOnly = 1;
    CoarseClassify();
    int32_t kept = std::min(n, 10);
    // The last class listed has mean 1 and is nearest, so the expected ids are the list read
    // backwards, at most ten of them.
    std::vector<int32_t> expected(c.classes.rbegin(), c.classes.rbegin() + kept);
    EXPECT_EQ(ListIds(), expected);
    EXPECT_EQ(modelStore.keptCount, kept);
    EXPECT_EQ(modelStore.topOneOnly, 0);
    for (int32_t i = 0; i < kept; ++i) {
        EXPECT_EQ(modelStore.candidateList[i].distance, static_cast<float>((i + 1) * (i + 1)));
        EXPECT_EQ(modelStore.candidateList[i].rawDistance, modelStore.candidateList[i].distance);
    }
}

// The lists hold 20, 7, 11 and 28 classes; the one with 7 is kept whole and the others are cut to
// ten.
INSTANTIATE_TEST_SUITE_P(Lists, FixedList,
                         testing::Values(FixedCase{1, 1, {755,  3027, 697,  698,  699,  3242, 3243, 3244, 3245, 3246,
                                                          3247, 3248, 3249, 3250, 3251, 3252, 3253, 3254, 3255, 3256}},
                                         FixedCase{1, 0, {755, 3027, 3190, 3191, 3205, 3227, 3228}},
                                         FixedCase{
                                             2, 1, {2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3192, 3257, 3258}},
                                         FixedCase{2, 0, {2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3189, 3192,
                                                          694,  695,  3206, 3207, 3208, 3209, 3210, 3211, 3212, 3213,
                                                          3214, 3215, 3216, 3217, 3218, 3219, 3220, 3221}}));

struct WinnerCase {
    std::vector<int32_t> values;  // means along dimension 0 of classes 1000, 1001, ...
    float finalRatio;
    uint8_t before;  // topOneOnly before the call
    int32_t kept;
    uint8_t after;
};

class ClearWinner : public Coarse, public testing::WithParamInterface<WinnerCase> {};

// With two or more candidates the flag becomes 1 if best / second is strictly below the ratio of
// the best class, and 0 otherwise. A single candidate leaves it as it was, and an empty list
// clears it.
TEST_P(ClearWinner, ComparesTheRatioOfTheBestTwo) {
    const WinnerCase& c = GetParam();
    TestModel m = MakeTestModel();
    std::vector<int16_t> members;
    for (size_t i = 0; i < c.values.size(); ++i) {
        members.push_back(static_cast<int16_t>(1000 + i));
        PlaceMean(m, 1000 + static_cast<int32_t>(i), 0, c.values[i]);
    }
    // Its mean is 0, so it would be the best candidate if it got through. It also keeps the
    // cluster from being empty in the case without values.
    members.push_back(698);  // rejected by the filter (a diagonal class above 696)
    SetWalkOrder(m, {members});
    m.finalRatios[1000] = c.finalRatio;
    Load(m);
    modelStore.topOneOnly = c.before;
    // No case expects -1, so a call that leaves the count unwritten fails.
    modelStore.keptCount = -1;
    CoarseClassify();
    EXPECT_EQ(modelStore.keptCount, c.kept);
    EXPECT_EQ(static_cast<int32_t>(ListIds().size()), c.kept);
    EXPECT_EQ(modelStore.topOneOnly, c.after);
}

INSTANTIATE_TEST_SUITE_P(Ratios, ClearWinner,
                         testing::Values(WinnerCase{{1, 2}, 0.3f, 0, 2, 1},   // 1 / 4 below 0.3
                                         WinnerCase{{1, 2}, 0.25f, 1, 2, 0},  // equal: not clear
                                         WinnerCase{{1}, 0.0f, 1, 1, 1},      // one candidate: flag untouched
                                         WinnerCase{{1}, 9.0f, 0, 1, 0},
                                         WinnerCase{{}, 9.0f, 1, 0, 0}));  // nothing accepted: empty

TEST_F(Coarse, EmptyImageSearchesLikeANormalOne) {
    TestModel m = MakeTestModel();
    SetWalkOrder(m, {{1000, 1001}});
    PlaceMean(m, 1001, 0, 1);
    PlaceMean(m, 1000, 0, 2);
    Load(m);
    // The value -1 must take the cluster walk, not a fixed list: 1001 at distance 1 comes before
    // 1000 at 4, the reverse of the member order.
    modelStore.aspectClass = -1;
    CoarseClassify();
    EXPECT_EQ(ListIds(), (std::vector<int32_t>{1001, 1000}));
}

// Both classes lie at distance 0 and the clusters between them are empty, so neither a threshold
// nor the cap of 800 can account for the absence of 1001. It is missing because the last of the
// 200 clusters is left out of the walk.
TEST_F(Coarse, FarthestClusterIsNeverWalked) {
    TestModel m = MakeTestModel();
    std::vector<std::vector<int16_t>> clusters(200);
    clusters[0] = {1000};
    clusters[199] = {1001};
    SetWalkOrder(m, clusters);
    Load(m);
    CoarseClassify();
    EXPECT_EQ(ListIds(), std::vector<int32_t>{1000});
}

TEST_F(Coarse, UnknownAspectLeavesNoCandidate) {
    Load(MakeTestModel());
    modelStore.aspectClass = 3;
    modelStore.topOneOnly = 1;
    CoarseClassify();
    EXPECT_TRUE(ListIds().empty());
    EXPECT_EQ(modelStore.keptCount, 0);
    EXPECT_EQ(modelStore.topOneOnly, 0);
}

// The full distance is the partial sum over dimensions 0..19 plus a separate
// running sum over 20..95, each rounded after every term.
TEST_F(Coarse, FullDistanceAddsTwoRoundedSums) {
    TestModel m = MakeTestModel();
    // The fixed seed gives the same sequence on each run, which the two counts at the end rely on.
    std::mt19937 engine(7);
    std::vector<int16_t> members;
    for (int32_t c = 1000; c < 1016; ++c) {
        members.push_back(static_cast<int16_t>(c));
        for (int32_t k = 0; k < 96; ++k) m.Mean(c)[k] = static_cast<int16_t>(engine() % 6001) - 3000;
    }
    SetWalkOrder(m, {members});
    Load(m);
    float* x = modelStore.reducedVector;
    for (int32_t k = 0; k < 96; ++k) x[k] = static_cast<float>(engine() % 600001) / 100.0f - 3000.0f;
    for (int32_t k = 0; k < 20; ++k) x[k] = 0.0f;  // keep the walk order of the clusters
    CoarseClassify();
    ASSERT_EQ(modelStore.keptCount, 16);
    // Reference sum for one class over dimensions first to end - 1: each term is formed in double
    // and the running sum is cut to float after it, so the order of the terms affects the result.
    auto sum = [&](int32_t c, int32_t first, int32_t end) {
        float s = 0.0f;
        for (int32_t k = first; k < end; ++k) {
            double d = double(x[k]) - double(m.Mean(c)[k]);
            s = static_cast<float>(double(s) + d * d);
        }
        return s;
    };
    int32_t oneSum = 0, floatTerms = 0;
    for (int32_t i = 0; i < 16; ++i) {
        int32_t c = modelStore.candidateList[i].id;
        // The two float sums are added in double and rounded once more. The comparison is exact,
        // so a different grouping or precision in the classifier can fail it.
        float expected = static_cast<float>(double(sum(c, 0, 20)) + double(sum(c, 20, 96)));
        EXPECT_EQ(modelStore.candidateList[i].distance, expected);
        // Counts the candidates for which one running sum over all 96 dimensions would give
        // another value.
        oneSum += sum(c, 0, 96) != expected;
        float single = 0.0f;
        for (int32_t k = 0; k < 96; ++k) {
            float d = x[k] - static_cast<float>(m.Mean(c)[k]);
            single = single + d * d;
        }
        floatTerms += single != expected;
    }
    // If both counts were 0, the exact comparisons above would also pass for a single sum or for
    // float terms, and the test would prove nothing about the rounding.
    EXPECT_GT(oneSum, 0);
    EXPECT_GT(floatTerms, 0);
}

}  // namespace
