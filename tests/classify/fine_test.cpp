/*
 * Runs the classifier on 256 zero features and checks the scores and order of the candidate list
 * it leaves in modelStore. The tests edit a test model, load it, call ClassifyCharacter and read
 * the list back, so a change to the model has to come before Load. With the reduced vector at
 * zero, class means set the Euclidean distances and per-class constants set the fine scores, which
 * lets the expected numbers be worked out by hand.
 */
#include "classify/fine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "classify/classify_fixture.h"

namespace {

// The projection of the test model is zero, so the reduced vector is 0 and
// a class's Euclidean distance is the square of its mean.
const float kFeatures[256] = {};

// Exact comparisons need a double rounded to float at the same steps as the stored scores; one
// rounding more or less can change the last bit.
float F(double value) { return static_cast<float>(value); }

class Fine : public LoadedModel {};

TEST_F(Fine, ClearWinnerScalesTheOthersToTwiceItsScore) {
    TestModel m = MakeTestModel();
    // The winner 1000 is walked fourth, so the ranked order asserted below cannot come from the
    // walk order.
    SetWalkOrder(m, {{1003, 1001, 1004, 1000, 1002}});
    for (int32_t i = 1; i < 5; ++i) {
        m.Mean(1000 + i)[0] = static_cast<int16_t>(i + 1);  // distances 4, 9, 16, 25
        SetEigenConstant(m, 1000 + i, 1000.0f);             // would show if they were scored
    }
    SetEigenConstant(m, 1000, 3.2f);
    m.finalRatios[1000] = 0.5f;
    Load(m);
    ClassifyCharacter(kFeatures);
    ASSERT_EQ(modelStore.keptCount, 5);
    ASSERT_EQ(modelStore.topOneOnly, 1);
    EXPECT_EQ(ListIds(), (std::vector<int32_t>{1000, 1001, 1002, 1003, 1004}));
    const Candidate* list = modelStore.candidateList;
    // The best score 3.2 is lifted to 5.0 by a shift of 1.8, which the other entries get too.
    float shift = F(5.0 - double(3.2f));
    float best = F(double(3.2f) + double(shift));
    EXPECT_FLOAT_EQ(best, 5.0f);
    EXPECT_EQ(list[0].distance, best);
    // The runner-up at 4 becomes 5.8, and 5.8 / (2 x 5) gives the scale 0.58. Dividing by it puts
    // the runner-up at 10 and the next one, 9 + 1.8, at about 18.6.
    float scale = F(double(F(4.0 + double(shift))) / (2.0 * double(best)));
    for (int32_t i = 1; i < 5; ++i) {
        float euclidean = static_cast<float>((i + 1) * (i + 1));
        EXPECT_EQ(list[i].distance, F(double(F(double(euclidean) + double(shift))) / double(scale))) << i;
        EXPECT_EQ(list[i].rawDistance, euclidean);
    }
    EXPECT_FLOAT_EQ(list[1].distance, 2.0f * list[0].distance);
}

struct ShiftCase {
    std::vector<float> scores;    // discriminant constants of classes 1000, 1001, ... (all at distance 0)
    std::vector<float> expected;  // distances of the ranked list
};

class ScoreShift : public Fine, public testing::WithParamInterface<ShiftCase> {};

TEST_P(ScoreShift, LiftsTheBestScoreToFive) {
    const ShiftCase& c = GetParam();
    TestModel m = MakeTestModel();
    std::vector<int16_t> members;
    for (size_t i = 0; i < c.scores.size(); ++i) {
        members.push_back(static_cast<int16_t>(1000 + i));
        SetEigenConstant(m, 1000 + static_cast<int32_t>(i), c.scores[i]);
    }
    SetWalkOrder(m, {members});
    Load(m);
    ClassifyCharacter(kFeatures);
    std::vector<int32_t> ids = ListIds();
    ASSERT_EQ(ids.size(), c.expected.size());
    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_FLOAT_EQ(modelStore.candidateList[i].distance, c.expected[i]) << i;
        EXPECT_EQ(modelStore.candidateList[i].rawDistance, 0.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(Shifts, ScoreShift,
                         testing::Values(ShiftCase{{13.2f, 3.2f, 23.2f}, {5.0f, 15.0f, 25.0f}},  // 3.2 becomes 5.0
                                         ShiftCase{{17.0f, 7.0f, 27.0f}, {7.0f, 17.0f, 27.0f}},  // 7 stays
                                         ShiftCase{{-4.0f, 6.0f, 16.0f}, {5.0f, 15.0f, 25.0f}},
                                         ShiftCase{{-20.0f, -30.0f, -10.0f}, {5.0f, 15.0f, 25.0f}},
                                         ShiftCase{{-1.0f}, {5.0f}},                        // one entry
                                         ShiftCase{{11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0},  // the best ten of twelve
                                                   {5, 6, 7, 8, 9, 10, 11, 12, 13, 14}}));

TEST_F(Fine, ModelFollowsTheDiagonalClassCount) {
    TestModel m = MakeTestModel();
    SetDiagonalClassCount(m, 600);
    SetWalkOrder(m, {{599, 600}});
    m.Mean(599)[0] = 4;
    m.Mean(600)[0] = 4;
    m.SetDiagonalConstant(599, 20.0f);
    SetEigenConstant(m, 600, 7.0f);
    // If class 600 were scored with eigen model 1, it would pick up this constant and get 108
    // instead of 15.
    SetEigenConstant(m, 601, 100.0f);
    m.commonVariance = 2.0f;
    Load(m);
    ClassifyCharacter(kFeatures);
    EXPECT_EQ(ListIds(), (std::vector<int32_t>{600, 599}));
    EXPECT_EQ(modelStore.candidateList[0].distance, 16.0f / 2.0f + 7.0f);                  // eigen model 0
    EXPECT_EQ(modelStore.candidateList[1].distance, F(double(F(16.0 / 64000.0)) + 20.0));  // diagonal record 599
}

// The eigen-model classes are scored several at a time: each entry must
// still get the score of its own class, with six of them (a full batch and
// two more) and with three.
TEST_F(Fine, EveryEntryGetsTheScoreOfItsOwnClass) {
    TestModel m = MakeTestModel();
    SetDiagonalClassCount(m, 600);
    // The lowest is 6, above 5, so no shift applies and the constants come out unchanged as
    // scores.
    const float constants[] = {30.0f, 20.0f, 7.0f, 9.0f, 11.0f, 6.0f, 8.0f, 12.0f};  // classes 598 to 605
    for (int32_t c = 598; c < 600; ++c) m.SetDiagonalConstant(c, constants[c - 598]);
    for (int32_t c = 600; c <= 605; ++c) SetEigenConstant(m, c, constants[c - 598]);
    struct Case {
        std::vector<int16_t> walk;
        std::vector<int32_t> ranked;
    } cases[] = {{{598, 600, 601, 599, 602, 603, 604, 605}, {603, 600, 604, 601, 602, 605, 599, 598}},
                 {{598, 600, 601, 599, 602}, {600, 601, 602, 599, 598}}};
    // Diagonal classes stand between eigen classes in both walks, so the members of a batch are
    // not all neighbours in the list.
    for (const Case& c : cases) {
        SetWalkOrder(m, {c.walk});
        Load(m);
        ClassifyCharacter(kFeatures);
        ASSERT_EQ(ListIds(), c.ranked) << c.walk.size() << " classes";
        for (size_t i = 0; i < c.ranked.size(); ++i)
            EXPECT_EQ(modelStore.candidateList[i].distance, constants[c.ranked[i] - 598]) << c.walk.size() << " " << i;
    }
}

TEST_F(Fine, EmptyCandidateListStaysEmpty) {
    Load(MakeTestModel());
    // The aspect class is written straight into the store, so it has to follow Load.
    modelStore.aspectClass = 3;
    ClassifyCharacter(kFeatures);
    EXPECT_TRUE(ListIds().empty());
}

}  // namespace
