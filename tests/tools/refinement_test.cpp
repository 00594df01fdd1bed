// The discriminative refinement of the class means on small synthetic
// problems: two diagonal classes along one dimension.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "train/projection.h"
#include "train/refinement.h"

namespace {

struct Problem {
    ModelTables tables;
    std::vector<ClassModel> main;
    std::vector<float> reduced;
    RefinementSet set;
};

// Classes 0 and 1 with unit variance codes (variance 64000 per dimension),
// counts[c] renders of class c spread along dimension 0 around centres[c],
// the means starting at starts[c]. Every fourth render is held out.
Problem MakeProblem(const double centres[2], const double starts[2], double spread, const int32_t counts[2]) {
    Problem p;
    p.tables.classMeans.assign(static_cast<size_t>(kMainClassCount) * kReducedDimensions, 0);
    p.tables.diagonalModels.assign(static_cast<size_t>(kDiagonalClassCount) * (kReducedDimensions + 4), 0);
    for (int32_t c = 0; c < kDiagonalClassCount; ++c)
        std::fill_n(p.tables.diagonalModels.begin() + c * (kReducedDimensions + 4), kReducedDimensions, 1);
    p.tables.commonVariance = 64000.0f;
    p.main.resize(kMainClassCount);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, spread);
    for (int32_t c = 0; c < 2; ++c) {
        p.tables.classMeans[static_cast<size_t>(c) * kReducedDimensions] = static_cast<int16_t>(starts[c]);
        p.main[static_cast<size_t>(c)].count = counts[c];
        p.main[static_cast<size_t>(c)].mean.assign(kReducedDimensions, 0);
        for (int32_t j = 0; j < counts[c]; ++j) {
            std::vector<float> row(kReducedDimensions, 0.0f);
            row[0] = static_cast<float>(centres[c] + noise(random));
            p.set.rows.push_back(p.reduced.size() / kReducedDimensions);
            p.reduced.insert(p.reduced.end(), row.begin(), row.end());
            p.set.truths.push_back(c);
            p.set.validation.push_back(j % 4 == 0 ? 1 : 0);
            std::vector<int16_t> rivals(kRivalSlots, -1);
            rivals[0] = 0, rivals[1] = 1;
            p.set.rivals.insert(p.set.rivals.end(), rivals.begin(), rivals.end());
        }
    }
    p.set.reduced = p.reduced.data();
    return p;
}

RefinementOptions Options(int32_t threads) {
    RefinementOptions options;
    options.epochs = 20;
    options.threads = threads;
    return options;
}

TEST(Refinement, MovesBadlyPlacedMeansSoThatHeldOutRendersComeOutRight) {
    const double centres[2] = {-1000.0, 1000.0};
    const double starts[2] = {-1000.0, -300.0};  // class 1 too close: a fifth of class 0 is misread
    const int32_t counts[2] = {800, 800};
    Problem p = MakeProblem(centres, starts, 500.0, counts);
    RefinementOutcome outcome = RefineMeans(p.set, Options(2), &p.tables, &p.main);
    const int64_t errorsBefore = outcome.validationSamples - outcome.rightBefore;
    const int64_t errorsAfter = outcome.validationSamples - outcome.rightAfter;
    EXPECT_GT(errorsBefore, 30);
    EXPECT_LT(errorsAfter * 3, errorsBefore);
    EXPECT_GT(outcome.epochsKept, 0);
    // The rival was pushed away from class 0, and the model's means follow the tables.
    EXPECT_GT(p.tables.classMeans[kReducedDimensions], -300);
    for (int32_t c = 0; c < 2; ++c)
        EXPECT_EQ(p.main[static_cast<size_t>(c)].mean[0], p.tables.classMeans[static_cast<size_t>(c) * kReducedDimensions]);
}

TEST(Refinement, ARivalOfManyRendersIsNotPushedOffItsOwn) {
    // Class 1 has few renders and stands close to the many of class 0,
    // which all push it away: it must not be pushed off its own renders.
    const double centres[2] = {-1000.0, 1000.0};
    const double starts[2] = {-1000.0, 0.0};
    const int32_t counts[2] = {4000, 40};
    Problem p = MakeProblem(centres, starts, 500.0, counts);
    RefineMeans(p.set, Options(2), &p.tables, &p.main);
    EXPECT_LT(p.tables.classMeans[kReducedDimensions], 1800);
    for (size_t n = 0; n < p.set.rows.size(); ++n) {
        if (p.set.truths[n] != 1 || !p.set.validation[n]) continue;
        const double x = p.reduced[p.set.rows[n] * kReducedDimensions];
        EXPECT_LT(std::abs(x - p.tables.classMeans[kReducedDimensions]), std::abs(x - p.tables.classMeans[0])) << x;
    }
}

TEST(Refinement, PullsHarderWhereTheRivalDiffersOnlyInTheMark) {
    // The same problem twice, once as ば against ぱ, once as ば against ま:
    // one epoch moves the rival's mean further away in the first.
    const double centres[2] = {-1000.0, 1000.0};
    const double starts[2] = {-1000.0, -300.0};
    const int32_t counts[2] = {800, 800};
    double moved[2];
    const char16_t rivals[2] = {u'ぱ', u'ま'};
    for (int32_t k = 0; k < 2; ++k) {
        Problem p = MakeProblem(centres, starts, 500.0, counts);
        p.tables.classCodes.assign(kMainClassCount, 0);
        p.tables.classCodes[0] = u'ば';
        p.tables.classCodes[1] = rivals[k];
        RefinementOptions options = Options(2);
        options.epochs = 1;
        ASSERT_EQ(RefineMeans(p.set, options, &p.tables, &p.main).epochsKept, 1);
        moved[k] = p.tables.classMeans[kReducedDimensions] - starts[1];
    }
    EXPECT_GT(moved[1], 0.0);
    EXPECT_NEAR(moved[0] / moved[1], RefinementOptions().markRivalWeight, 0.2);
}

TEST(Refinement, KeepsTheMeansWhereNoEpochGains) {
    const double centres[2] = {-1000.0, 1000.0};
    const int32_t counts[2] = {400, 400};
    Problem p = MakeProblem(centres, centres, 300.0, counts);  // already separated
    const std::vector<int16_t> before = p.tables.classMeans;
    RefinementOutcome outcome = RefineMeans(p.set, Options(2), &p.tables, &p.main);
    EXPECT_EQ(outcome.epochsKept, 0);
    EXPECT_EQ(outcome.rightAfter, outcome.rightBefore);
    EXPECT_TRUE(p.tables.classMeans == before);
}

TEST(Refinement, SameMeansWhateverTheThreads) {
    const double centres[2] = {-1000.0, 1000.0};
    const double starts[2] = {-1000.0, -300.0};
    const int32_t counts[2] = {600, 600};
    Problem one = MakeProblem(centres, starts, 500.0, counts);
    Problem many = MakeProblem(centres, starts, 500.0, counts);
    RefineMeans(one.set, Options(1), &one.tables, &one.main);
    RefineMeans(many.set, Options(5), &many.tables, &many.main);
    EXPECT_TRUE(one.tables.classMeans == many.tables.classMeans);
}

TEST(Refinement, NeverMovesAMeanOutsideTheStoredRange) {
    // Class 0's renders lie beyond the largest storable value and class 1
    // sits between them and class 0's mean: the pull runs into the limit.
    const double centres[2] = {45000.0, 29000.0};
    const double starts[2] = {29700.0, 29900.0};
    const int32_t counts[2] = {400, 400};
    Problem p = MakeProblem(centres, starts, 2000.0, counts);
    RefinementOutcome outcome = RefineMeans(p.set, Options(2), &p.tables, &p.main);
    EXPECT_GT(outcome.epochsKept, 0);
    EXPECT_LE(outcome.largestMean, 30000.0);
    for (int16_t v : p.tables.classMeans) EXPECT_LE(std::abs(static_cast<int32_t>(v)), 30000);
    EXPECT_EQ(p.tables.classMeans[0], 30000);
}

}  // namespace
