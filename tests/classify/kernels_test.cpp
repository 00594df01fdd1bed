/*
 * Checks the classifier's vector kernels in two steps: SSE2 distances and feature projections
 * against plain scalar loops, then the wider versions against SSE2, bit for bit except for NaNs.
 * The wider tests run once for each entry of kWiderPaths on inputs from a seeded engine, and are
 * skipped where the processor lacks the instructions. Their output buffers have a slot past the
 * end, preset to 7, to show stray writes. The last tests cover how a path name is read and how a
 * choice falls back to what the processor supports.
 */
#include "classify/kernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "classify/wide_kernels.h"

namespace {

struct Path {
    const char* name;
    const KernelTable* table;
    // The processor path the table needs to run, which can be narrower than its lane count
    // suggests: the eight-lane table built on AVX2 needs only kSimdAvx2.
    SimdPath needs;
};

// GoogleTest finds this by argument-dependent lookup and prints the path's name in its messages
// instead of raw bytes.
void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

// Every wider version against SSE2, the baseline; eight lanes also as two
// AVX2 vectors, so that the eight-lane blocking runs here without AVX-512.
const Path kWiderPaths[] = {
    {"avx2", &kAvx2Kernels, kSimdAvx2},
    {"avx512", &kAvx512Kernels, kSimdAvx512},
    {"eight_lanes_on_avx2", &kEightLanesOnAvx2Kernels, kSimdAvx2},
};

// Values of every kind the sums meet: ordinary, large enough to overflow a
// float when squared or summed, tiny enough to leave subnormal or zero sums,
// signed zeros, infinities and NaN.
float DrawFloat(std::mt19937& engine, float scale) {
    // Kinds 0 to 6 are the special values, 7 draws in 40 on average; the other 33 are normal with
    // the given scale.
    std::uniform_int_distribution<int32_t> kind(0, 39);
    switch (kind(engine)) {
        case 0: return 0.0f;
        case 1: return -0.0f;
        case 2: return 3.0e38f;
        case 3: return 1.0e-39f;
        case 4: return -std::numeric_limits<float>::infinity();
        case 5: return std::numeric_limits<float>::quiet_NaN();
        // 1e20 is finite, but its square 1e40 is past the largest float, about 3.4e38.
        case 6: return 1.0e20f;
        default: return std::normal_distribution<float>(0.0f, scale)(engine);
    }
}

class WiderKernels : public testing::TestWithParam<Path> {
  protected:
    void SetUp() override {
        // SimdPath values are compared by order, so a wider path must have a greater value.
        // Skipping in SetUp keeps the test body from running, which would otherwise execute
        // instructions the processor does not have.
        if (GetParam().needs > BestSupportedPath()) GTEST_SKIP() << "this processor lacks " << GetParam().name;
    }
    // GoogleTest builds a new fixture for every test, so the draws start from the same seed for
    // each path.
    std::mt19937 engine{16};
};

// Bits rather than values are compared, so 0.0 and -0.0 count as different. A failed ASSERT
// returns only from this helper; the calling test goes on.
void ExpectSameBits(const std::vector<float>& expected, const std::vector<float>& actual, const char* what) {
    ASSERT_EQ(expected.size(), actual.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // A NaN's sign and payload follow which operand the compiler put
        // first in a commuted addition or product; no caller reads them.
        if (std::isnan(expected[i]) && std::isnan(actual[i])) continue;
        ASSERT_EQ(0, std::memcmp(&expected[i], &actual[i], sizeof(float)))
            << what << " value " << i << ": " << expected[i] << " vs " << actual[i];
    }
}

TEST_P(WiderKernels, SquaredDistancesMatchSse2ForEveryCountAndRange) {
    std::uniform_int_distribution<int32_t> shorts(-32768, 32767);
    const int32_t ranges[][2] = {{0, 20}, {20, 96}, {0, 96}};
    for (int32_t trial = 0; trial < 20; ++trial) {
        std::vector<float> x(96);
        for (float& v : x) v = DrawFloat(engine, trial % 2 ? 3000.0f : 1.0e-20f);
        std::vector<int16_t> means(96 * kKernelRows);
        // Every third trial uses the whole int16 range; the others divide by 8 and stay within
        // -4096 to 4095.
        for (int16_t& m : means) m = static_cast<int16_t>(shorts(engine) / (trial % 3 ? 8 : 1));
        std::vector<const int16_t*> rows;
        // The first pointer moves with the trial and later ones step 37 rows on, wrapping round,
        // so the kernel has to follow the pointers it is given.
        for (int32_t r = 0; r < kKernelRows; ++r) rows.push_back(means.data() + 96 * ((r * 37 + trial) % kKernelRows));
        for (int32_t count = 1; count <= kKernelRows; ++count) {
            for (const auto& range : ranges) {
                // One slot past count shows that nothing beyond it is written.
                std::vector<float> expected(count + 1, 7.0f), actual(count + 1, 7.0f);
                kSse2Kernels.squaredDistances(x.data(), rows.data(), count, range[0], range[1], expected.data());
                GetParam().table->squaredDistances(x.data(), rows.data(), count, range[0], range[1], actual.data());
                ExpectSameBits(expected, actual, "distance");
                // Two kernels that both wrote the same extra value would pass the comparison
                // above, so the end slot is also checked by itself.
                ASSERT_EQ(actual[count], 7.0f);
            }
        }
    }
}

// Ascending features, each left out with the chance skip; all of them
// for 0.
std::vector<int32_t> DrawTerms(std::mt19937& engine, double skip) {
    std::vector<int32_t> terms;
    std::bernoulli_distribution left(skip);
    for (int32_t j = 0; j < 256; ++j)
        if (!left(engine)) terms.push_back(j);
    return terms;
}

TEST_P(WiderKernels, ProjectionMatchesSse2) {
    for (int32_t trial = 0; trial < 40; ++trial) {
        // The weights of one feature for all 96 outputs lie together, so the weight of feature j
        // for output i is at 96 * j + i.
        std::vector<float> features(256), columns(256 * 96);
        for (float& f : features) f = trial % 4 ? std::fabs(DrawFloat(engine, 30.0f)) : DrawFloat(engine, 1.0e-25f);
        for (float& m : columns) m = DrawFloat(engine, trial % 2 ? 0.5f : 1.0e15f);
        // Every third trial lists all 256 features; the others drop about half.
        std::vector<int32_t> terms = DrawTerms(engine, trial % 3 == 0 ? 0.0 : 0.5);
        int32_t count = static_cast<int32_t>(terms.size());
        std::vector<float> expected(97, 7.0f), actual(97, 7.0f);
        kSse2Kernels.projectFeatures(features.data(), terms.data(), count, columns.data(), expected.data());
        GetParam().table->projectFeatures(features.data(), terms.data(), count, columns.data(), actual.data());
        ExpectSameBits(expected, actual, "projection");
    }
}

// One to four classes at once get the sums SSE2 gives each alone; SSE2's
// own batches too.
TEST_P(WiderKernels, EigenProjectionsMatchSse2) {
    std::uniform_int_distribution<int32_t> bytes(-128, 127), shorts(-32768, 32767);
    for (int32_t trial = 0; trial < 200; ++trial) {
        const int32_t count = 1 + trial % 4;
        std::vector<float> x(96);
        // The count has a period of 4 and the scale one of 8, so each count from 1 to 4 meets both
        // large and small values.
        for (float& v : x) v = DrawFloat(engine, trial % 8 < 4 ? 3000.0f : 1.0e-3f);
        std::vector<std::vector<int16_t>> mean(count, std::vector<int16_t>(96));
        std::vector<std::vector<int8_t>> vectors(count, std::vector<int8_t>(20 * 96));
        std::vector<std::vector<float>> expected(count, std::vector<float>(21, 7.0f));
        std::vector<std::vector<float>> actual = expected, batched = expected;
        const int16_t* means[4];
        const int8_t* rows[4];
        float *expectedOut[4], *actualOut[4], *batchedOut[4];
        for (int32_t n = 0; n < count; ++n) {
            for (int16_t& m : mean[n]) m = static_cast<int16_t>(shorts(engine));
            for (int8_t& v : vectors[n]) v = static_cast<int8_t>(bytes(engine));
            means[n] = mean[n].data();
            rows[n] = vectors[n].data();
            expectedOut[n] = expected[n].data();
            actualOut[n] = actual[n].data();
            batchedOut[n] = batched[n].data();
            // Offsetting the pointer arrays by n makes a one-class call for class n, the reference
            // for both batched results.
            kSse2Kernels.eigenProjections(x.data(), means + n, rows + n, 1, expectedOut + n);
        }
        kSse2Kernels.eigenProjections(x.data(), means, rows, count, batchedOut);
        GetParam().table->eigenProjections(x.data(), means, rows, count, actualOut);
        for (int32_t n = 0; n < count; ++n) {
            ExpectSameBits(expected[n], actual[n], "eigen projection");
            ExpectSameBits(expected[n], batched[n], "eigen projection of an SSE2 batch");
        }
    }
}

// GoogleTest allows only letters, digits and underscores in these names and needs them distinct,
// so the names in kWiderPaths have to keep to that.
INSTANTIATE_TEST_SUITE_P(Paths, WiderKernels, testing::ValuesIn(kWiderPaths),
                         [](const testing::TestParamInfo<Path>& info) { return std::string(info.param.name); });

// The baseline itself against plain scalar sums, at every count of a call.
TEST(Sse2Kernels, SquaredDistancesAreRunningSumsStoredAsFloat) {
    std::mt19937 engine(3);
    std::normal_distribution<float> normal(0.0f, 2000.0f);
    std::vector<float> x(96);
    for (float& v : x) v = normal(engine);
    std::vector<int16_t> means(96 * kKernelRows);
    for (int16_t& m : means) m = static_cast<int16_t>(normal(engine));
    std::vector<const int16_t*> rows;
    for (int32_t r = 0; r < kKernelRows; ++r) rows.push_back(means.data() + 96 * r);
    for (int32_t count = 1; count <= kKernelRows; ++count) {
        std::vector<float> out(count);
        kSse2Kernels.squaredDistances(x.data(), rows.data(), count, 20, 96, out.data());
        for (int32_t r = 0; r < count; ++r) {
            float sum = 0.0f;
            for (int32_t k = 20; k < 96; ++k) {
                double d = double(x[k]) - double(rows[r][k]);
                // The sum goes back to float after each component; adding everything in double and
                // rounding once could end in another last bit.
                sum = static_cast<float>(double(sum) + d * d);
            }
            ASSERT_EQ(out[r], sum) << "count " << count << " row " << r;
        }
    }
}

// Only the listed features add their terms, in the order listed; no terms
// leave every sum zero.
TEST(Sse2Kernels, ProjectionIsARunningSumOverTheListedFeatures) {
    std::mt19937 engine(5);
    std::normal_distribution<float> normal(0.0f, 1.0f);
    std::vector<float> features(256), columns(256 * 96);
    for (float& f : features) f = std::round(std::fabs(100.0f * normal(engine)));
    for (float& m : columns) m = normal(engine);
    // At 1.0 the list is empty and the kernel gets a count of zero.
    for (double skip : {0.0, 0.5, 0.95, 1.0}) {
        std::vector<int32_t> terms = DrawTerms(engine, skip);
        std::vector<float> out(96);
        kSse2Kernels.projectFeatures(features.data(), terms.data(), static_cast<int32_t>(terms.size()), columns.data(),
                                     out.data());
        for (int32_t i = 0; i < 96; ++i) {
            float sum = 0.0f;
            for (int32_t j : terms) sum = static_cast<float>(double(sum) + double(features[j]) * double(columns[96 * j + i]));
            ASSERT_EQ(0, std::memcmp(&out[i], &sum, sizeof sum)) << "skip " << skip << " output " << i;
        }
    }
}

TEST(KernelChoice, NamesPickTheirPathAndAnythingElseTheWidest) {
    EXPECT_EQ(RequestedPath("sse2"), kSimdSse2);
    EXPECT_EQ(RequestedPath("avx2"), kSimdAvx2);
    EXPECT_EQ(RequestedPath("avx512"), kSimdAvx512);
    EXPECT_EQ(RequestedPath(nullptr), kSimdAvx512);
    EXPECT_EQ(RequestedPath("AVX2"), kSimdAvx512);
    EXPECT_EQ(RequestedPath(""), kSimdAvx512);
}

TEST(KernelChoice, FallsBackToTheWidestSupportedPathBelowTheWanted) {
    // With AVX2 as the best path, a request for AVX-512 gives AVX2, while a request for SSE2 is
    // kept.
    SimdPath best = BestSupportedPath();
    for (SimdPath wanted : {kSimdSse2, kSimdAvx2, kSimdAvx512})
        EXPECT_EQ(SelectKernels(wanted), wanted < best ? wanted : best);
    // Whatever order the loop takes, the test ends with the widest supported path selected.
    SelectKernels(best);
}

}  // namespace
