/*
 * Compares the classifier's feature projection, diagonal score and eigen score with plain scalar
 * versions and expects equal floats, so the place of each rounding matters. The fixture fills
 * model_ with seeded random data and loads it; the library works from modelStore while the
 * references read model_, so a test that edits model_ has to call Load again. Several tests also
 * count how often a reference with a rounding left out or moved gives another result, which shows
 * that the data can tell the versions apart.
 */
#include "classify/projection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "classify/classify_fixture.h"

namespace {

// Plain scalar forms of the three computations, each product, difference,
// quotient and sum in double and every stored value rounded to float.
float F(double value) { return static_cast<float>(value); }

float ReferenceProjection(const std::vector<float>& f, const std::vector<float>& matrix, int32_t i) {
    float sum = 0.0f;
    for (int32_t j = 0; j < 256; ++j) sum = F(double(sum) + double(f[j]) * double(matrix[256 * i + j]));
    return sum;
}

// Which of the stored values a reference rounds; the tests check that
// leaving out any one of them changes some results.
struct Roundings {
    bool first = true, second = true, third = true;
};

float Round(bool round, double value) { return round ? F(value) : static_cast<float>(value); }

// With round off, the full double goes on to the next step: 0.1 stays as it is instead of becoming
// about 0.10000000149.
double Keep(bool round, double value) { return round ? double(F(value)) : value; }

// first: the square, second: the quotient, third: the running sum.
float ReferenceDiagonal(const float* x, const int16_t* mean, const uint8_t* record, Roundings r = {}) {
    double sum = 0.0;
    for (int32_t k = 0; k < 96; ++k) {
        double d = double(x[k]) - double(mean[k]);
        double t = Keep(r.first, d * d);
        // Record bytes are divisors, so zero must not occur; SetUp draws them from 1 to 255.
        double q = Keep(r.second, t / double(record[k]));
        sum = Keep(r.third, sum + q);
    }
    float constant;
    // Bytes 96 to 99 of a record hold a float; copying them makes no demand on the alignment of
    // the byte pointer.
    std::memcpy(&constant, record + 96, 4);
    // The quotient is rounded to float before the constant is added, and the total is rounded
    // again.
    return Round(true, double(F(sum / 64000.0)) + double(constant));
}

// first: each projection step, second: the square, third: its weighting.
float ReferenceEigen(const float* x, const int16_t* mean, const int8_t* vectors, const float* weights, float variance,
                     float distance, Roundings r = {}) {
    float energy = 0.0f;
    for (int32_t i = 0; i < 20; ++i) {
        double p = 0.0;
        for (int32_t k = 0; k < 96; ++k)
            p = Keep(r.first, p + (double(x[k]) - double(mean[k])) * double(vectors[96 * i + k]));
        double t = Keep(r.second, p * p);
        t = Keep(r.third, t * double(weights[i]));
        energy = F(double(energy) + t);
    }
    energy = F(double(energy) / 16384.0);
    // The score takes the principal energy off the distance passed in, divides by the shared
    // variance and adds the constant kept after the 20 weights.
    return F((double(distance) - double(energy)) / double(variance) + double(weights[20]));
}

// Deterministic data with full mantissas, so a missing or extra rounding
// changes the last bits.
class Draw {
public:
    // Shifting a 32-bit draw right by 8 leaves 24 bits, which a float holds exactly; scaled by 2
    // to the power -24 they give a fraction from 0 up to but not including 1.
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(engine_() >> 8) * 0x1p-24f; }
    // Both ends are included: for -3000 to 3000 the remainder runs from 0 to 6000. It is cast to
    // int32_t before lo is added, so a negative lo is not turned unsigned. hi must not be below
    // lo.
    int32_t Integer(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(engine_() % (hi - lo + 1)); }

private:
    std::mt19937 engine_{20240611};
};

constexpr int32_t kDiagonal = 700;
constexpr int32_t kDiagonalClass = 5;
// Class 703 is the fourth eigen class, so its data is eigen model 3: vectors from 20 * 96 * 3 =
// 5760 and weights from 21 * 3 = 63.
constexpr int32_t kEigenClass = kDiagonal + 3;

class Discriminants : public LoadedModel {
protected:
    void SetUp() override {
        model_ = MakeTestModel();
        SetDiagonalClassCount(model_, kDiagonal);
        for (float& w : model_.projectionMatrix) w = draw_.Uniform(-1.0f, 1.0f);
        for (int32_t c : {kDiagonalClass, kEigenClass})
            for (int32_t k = 0; k < 96; ++k) model_.Mean(c)[k] = static_cast<int16_t>(draw_.Integer(-3000, 3000));
        uint8_t* record = model_.DiagonalRecord(kDiagonalClass);
        for (int32_t k = 0; k < 96; ++k) record[k] = static_cast<uint8_t>(draw_.Integer(1, 255));
        model_.SetDiagonalConstant(kDiagonalClass, draw_.Uniform(-50.0f, 50.0f));
        int8_t* vectors = model_.eigenVectors.data() + 20 * 96 * 3;
        for (int32_t i = 0; i < 20 * 96; ++i) vectors[i] = static_cast<int8_t>(draw_.Integer(-127, 127));
        float* weights = model_.eigenWeights.data() + 21 * 3;
        // Weights that make the principal energy most of the distance, as
        // in a fitted model, so that its roundings reach the score.
        for (int32_t i = 0; i < 20; ++i) {
            double length = 0.0;
            for (int32_t k = 0; k < 96; ++k) length += double(vectors[96 * i + k]) * vectors[96 * i + k];
            // After the division by 16384 in the score, this weight counts each direction about
            // four times its share of the squared distance. For random directions a share is about
            // 1/96, and 20 x 4 / 96 makes the energy roughly 83% of the distance.
            weights[i] = static_cast<float>(4.0 * 16384.0 / length) * draw_.Uniform(0.9f, 1.1f);
        }
        weights[20] = draw_.Uniform(-50.0f, 50.0f);
        model_.commonVariance = 1234.567f;
        Load(model_);
        NewReducedVector();
    }

    // Sets x_ directly, without ProjectFeatures, so the score tests do not depend on the
    // projection.
    void NewReducedVector() {
        for (int32_t k = 0; k < 96; ++k) x_[k] = draw_.Uniform(-3000.0f, 3000.0f);
    }

    float EuclideanDistance(int32_t c) const {
        float sum = 0.0f;
        for (int32_t k = 0; k < 96; ++k) {
            double d = double(x_[k]) - double(model_.classMeans[96 * c + k]);
            sum = F(double(sum) + d * d);
        }
        return sum;
    }

    TestModel model_;
    // One engine feeds SetUp and the tests, so a draw added anywhere changes all the data drawn
    // after it.
    Draw draw_;
    float x_[96];
};

TEST_F(Discriminants, ProjectionRoundsEverySumInOrder) {
    std::vector<float> features(256);
    for (float& f : features) f = static_cast<float>(draw_.Integer(0, 255));
    float out[96];
    ProjectFeatures(features.data(), out);
    int32_t differsFromFloat = 0, differsFromDouble = 0;
    for (int32_t i = 0; i < 96; ++i) {
        float expected = ReferenceProjection(features, model_.projectionMatrix, i);
        EXPECT_EQ(out[i], expected) << "component " << i;
        float single = 0.0f;
        double wide = 0.0;
        for (int32_t j = 0; j < 256; ++j) {
            float w = model_.projectionMatrix[256 * i + j];
            // One near miss rounds each product and sum to float; the other keeps everything in
            // double until the end.
            single = single + static_cast<float>(features[j] * w);
            wide += double(features[j]) * double(w);
        }
        differsFromFloat += single != expected;
        differsFromDouble += F(wide) != expected;
    }
    // The data tells the right rounding from its near misses.
    EXPECT_GT(differsFromFloat, 0);
    EXPECT_GT(differsFromDouble, 0);
}

TEST_F(Discriminants, ProjectionOfZeroFeaturesIsZero) {
    std::vector<float> features(256, 0.0f);
    float out[96];
    ProjectFeatures(features.data(), out);
    for (float v : out) EXPECT_EQ(v, 0.0f);
}

// Zero features, as half of those of a printed character are, add nothing
// to a sum of finite weights; with an infinite or NaN weight, their term
// is NaN. Both zeros, and weights of every sign, against the scalar form.
TEST_F(Discriminants, ZeroFeaturesAddTheirTermsOnlyWhereTheyCount) {
    const float kInf = INFINITY;
    struct Case {
        const char* name;
        float weight;  // put at output 7 of feature 3, a zero one
    } cases[] = {{"finite", -0.75f}, {"negative zero", -0.0f}, {"infinite", kInf}, {"NaN", NAN}};
    for (const Case& c : cases) {
        model_.projectionMatrix[256 * 7 + 3] = c.weight;
        Load(model_);
        std::vector<float> features(256);
        // Multiples of 3 are zero, 86 of the 256 features; feature 3 alone is -0.0.
        for (int32_t j = 0; j < 256; ++j)
            features[j] = j == 3 ? -0.0f : j % 3 == 0 ? 0.0f : static_cast<float>(draw_.Integer(1, 255));
        float out[96];
        ProjectFeatures(features.data(), out);
        for (int32_t i = 0; i < 96; ++i) {
            float expected = ReferenceProjection(features, model_.projectionMatrix, i);
            if (std::isnan(expected)) {
                EXPECT_TRUE(std::isnan(out[i])) << c.name << " output " << i;
                continue;
            }
            EXPECT_EQ(0, std::memcmp(&out[i], &expected, sizeof expected)) << c.name << " output " << i;
        }
        // Infinity times zero is NaN, so a projection that left out feature 3 for being zero would
        // give a finite sum here.
        if (!std::isfinite(c.weight)) {
            EXPECT_TRUE(std::isnan(out[7])) << c.name;
        }
    }
}

constexpr int32_t kTrials = 64;
const Roundings kWithout[3] = {{false, true, true}, {true, false, true}, {true, true, false}};

TEST_F(Discriminants, DiagonalMatchesTheScalarForm) {
    int32_t moved[3] = {};
    for (int32_t trial = 0; trial < kTrials; ++trial) {
        NewReducedVector();
        const int16_t* mean = model_.Mean(kDiagonalClass);
        const uint8_t* record = model_.DiagonalRecord(kDiagonalClass);
        float expected = ReferenceDiagonal(x_, mean, record);
        ASSERT_EQ(DiagonalDistance(x_, Candidate{kDiagonalClass, 0.0f, 0.0f}, kDiagonalClass), expected);
        // Counts the trials in which leaving out one rounding changes the score.
        for (int32_t v = 0; v < 3; ++v) moved[v] += ReferenceDiagonal(x_, mean, record, kWithout[v]) != expected;
    }
    for (int32_t v = 0; v < 3; ++v) EXPECT_GT(moved[v], 0) << "the data cannot see rounding " << v;
}

TEST_F(Discriminants, EigenMatchesTheScalarForm) {
    const int8_t* vectors = model_.eigenVectors.data() + 20 * 96 * 3;
    const float* weights = model_.eigenWeights.data() + 21 * 3;
    int32_t moved[3] = {};
    for (int32_t trial = 0; trial < kTrials; ++trial) {
        NewReducedVector();
        float distance = EuclideanDistance(kEigenClass);
        const int16_t* mean = model_.Mean(kEigenClass);
        float expected = ReferenceEigen(x_, mean, vectors, weights, model_.commonVariance, distance);
        ASSERT_EQ(EigenDistance(x_, Candidate{kEigenClass, distance, distance}, 3), expected);
        for (int32_t v = 0; v < 3; ++v)
            moved[v] +=
                ReferenceEigen(x_, mean, vectors, weights, model_.commonVariance, distance, kWithout[v]) != expected;
    }
    for (int32_t v = 0; v < 3; ++v) EXPECT_GT(moved[v], 0) << "the data cannot see rounding " << v;
    // The projections stay in the store's scratch.
    float p0 = 0.0f;
    for (int32_t k = 0; k < 96; ++k)
        p0 = F(double(p0) + (double(x_[k]) - double(model_.Mean(kEigenClass)[k])) * double(vectors[k]));
    // x_ still holds the vector of the last trial, and the references do not write to the store,
    // so this is what the last EigenDistance call left.
    EXPECT_EQ(modelStore.eigenProjections[0], p0);
}

TEST_F(Discriminants, EigenScoreReadsTheDistanceOnEntry) {
    float distance = EuclideanDistance(kEigenClass);
    Candidate candidate{kEigenClass, distance, distance};
    float once = EigenDistance(x_, candidate, 3);
    // rawDistance stays the same, so a changed result shows that the score is computed from
    // distance. Scoring an entry twice would apply the formula to its own result.
    candidate.distance = once;
    EXPECT_NE(EigenDistance(x_, candidate, 3), once);
}

// With every difference zero, the diagonal sum and the energy vanish, and the eigen call gets
// distance 0, so only the added constant remains; for model 3 that is weight 63 + 20 = 83.
TEST_F(Discriminants, AtTheMeanBothGiveTheConstant) {
    for (int32_t k = 0; k < 96; ++k) x_[k] = model_.Mean(kDiagonalClass)[k];
    float constant;
    std::memcpy(&constant, model_.DiagonalRecord(kDiagonalClass) + 96, 4);
    EXPECT_EQ(DiagonalDistance(x_, Candidate{kDiagonalClass, 0.0f, 0.0f}, kDiagonalClass), constant);
    for (int32_t k = 0; k < 96; ++k) x_[k] = model_.Mean(kEigenClass)[k];
    EXPECT_EQ(EigenDistance(x_, Candidate{kEigenClass, 0.0f, 0.0f}, 3), model_.eigenWeights[21 * 3 + 20]);
}

TEST_F(Discriminants, MeanRowOutsideTheTableFaults) {
    float out[20];
    // 3258 is the last row accepted, so this call has to return, while the next row and row -1
    // have to fail. EXPECT_DEATH makes those calls in a child process and matches the text against
    // its error output.
    EigenProjections(x_, 3258, modelStore.eigenVectors, out);
    EXPECT_DEATH(EigenProjections(x_, 3259, modelStore.eigenVectors, out), "non-continuable exception");
    EXPECT_DEATH(EigenProjections(x_, -1, modelStore.eigenVectors, out), "non-continuable exception");
}

}  // namespace
