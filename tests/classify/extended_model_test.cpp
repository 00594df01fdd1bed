#include "classify/extended_model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "model/model_store.h"
#include "support/alloc_failure.h"
#include "support/model_files.h"

namespace {

// A main candidate as the driver leaves it: a capital letter for its code.
struct Entry {
    char code;
    float raw, distance;
};

// An extended class near the reduced vector (0 but for its first value):
// its code (a small letter) and its mean in dimensions 0, 1 and 50. Every
// other extended class lies at squared distance 10^6.
struct ExtClass {
    int32_t index;
    char code;
    int16_t dim0, dim1, dim50;
};

constexpr int16_t kFarValue = 1000;
constexpr int32_t kWatched = 12;

// Left over past the end mark: a threshold taken from here would let every
// extended class in.
constexpr Candidate kLeftOver{0x1111, 1e9f, 1e9f};

// One output position: code letter and distance.
using Output = std::vector<std::pair<char, int16_t>>;

class ExtendedModel : public testing::Test {
protected:
    void TearDown() override {
        LibraryParams params{0, ModeExtended};
        FreeJapaneseLibrary(&params);
    }

    void Load(const std::vector<ExtClass>& near, float reduced0 = 0.0f) {
        TestModel model = MakeTestModel();
        for (int32_t c = 0; c < kExtClassCount; ++c) model.extClassMeans[kDimensionCount * c] = kFarValue;
        for (const ExtClass& e : near) {
            int16_t* mean = model.extClassMeans.data() + kDimensionCount * e.index;
            mean[0] = e.dim0;
            mean[1] = e.dim1;
            mean[50] = e.dim50;
            model.extClassCodes[e.index] = static_cast<uint16_t>(e.code);
        }
        std::string directory;
        ASSERT_EQ(LoadTestModel(model, ModeExtended, &directory), StatusOk);
        std::filesystem::remove_all(directory);
        std::fill(modelStore.reducedVector, modelStore.reducedVector + kDimensionCount, 0.0f);
        modelStore.reducedVector[0] = reduced0;
    }

    void SetCandidates(const std::vector<Entry>& entries) {
        Candidate* list = modelStore.candidateList;
        for (int32_t i = 0; i < kWatched; ++i) list[i] = kLeftOver;
        for (size_t i = 0; i < entries.size(); ++i)
            list[i] = Candidate{static_cast<uint16_t>(entries[i].code), entries[i].raw, entries[i].distance};
        list[entries.size()].id = kEndMark;
    }

    // What the driver wrote before: a pattern that every write shows up in.
    static RecogResult StandardAnswer() {
        RecogResult result;
        std::memset(&result, 0x5A, sizeof result);
        return result;
    }

    // The standard answer with the merged positions and end marks written.
    static RecogResult Merged(const Output& output) {
        RecogResult result = StandardAnswer();
        size_t k = 0;
        for (; k < output.size(); ++k) {
            result.codes[k] = static_cast<uint16_t>(output[k].first);
            result.distances[k] = output[k].second;
        }
        result.codes[k] = kEndMark;
        result.distances[k] = 0x7FFF;
        return result;
    }

    static std::string Describe(const RecogResult& r) {
        std::string text;
        for (int32_t k = 0; k < 10 && r.codes[k] != kEndMark; ++k)
            text += static_cast<char>(r.codes[k]) + std::to_string(r.distances[k]) + " ";
        return text + "|";
    }
};

bool SameRecord(const RecogResult& a, const RecogResult& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(ExtendedModel, EmptyCandidateListChangesNothing) {
    Load({{5, 'a', 0, 0, 0}});
    SetCandidates({});
    RecogResult result = StandardAnswer();
    AllocationFailure guard(0);  // proves that nothing is allocated
    EXPECT_EQ(MatchExtendedModel(&result), StatusOk);
    EXPECT_TRUE(SameRecord(result, StandardAnswer()));
}

TEST_F(ExtendedModel, FailedAllocationKeepsTheStandardAnswer) {
    Load({{5, 'a', 0, 0, 0}});
    SetCandidates({{'A', 100, 10}, {'B', 200, 20}});
    RecogResult result = StandardAnswer();
    AllocationFailure guard(0);
    EXPECT_EQ(MatchExtendedModel(&result), StatusNoMemory);
    EXPECT_TRUE(SameRecord(result, StandardAnswer()));
    EXPECT_EQ(modelStore.extList, nullptr);
}

struct MergeCase {
    const char* name;
    std::vector<Entry> candidates;
    std::vector<ExtClass> near;
    bool unchanged;  // the result keeps the standard answer
    Output output;
    float reduced0 = 0.0f;
};

class ExtendedMerge : public ExtendedModel, public testing::WithParamInterface<MergeCase> {};

TEST_P(ExtendedMerge, WritesTheInterleavedAnswer) {
    const MergeCase& c = GetParam();
    Load(c.near, c.reduced0);
    SetCandidates(c.candidates);
    RecogResult result = StandardAnswer();
    ASSERT_EQ(MatchExtendedModel(&result), StatusOk);
    EXPECT_EQ(modelStore.extList, nullptr);
    RecogResult expected = c.unchanged ? StandardAnswer() : Merged(c.output);
    EXPECT_EQ(Describe(result), Describe(expected));
    EXPECT_TRUE(SameRecord(result, expected));
}

// Threshold 500 x 1.1 = 550; scale 100 / 10.
const std::vector<Entry> kMain = {{'A', 100, 10}, {'B', 200, 20}, {'C', 300, 30}, {'D', 400, 40}, {'E', 500, 50}};
const float kTiny = std::numeric_limits<float>::denorm_min();

INSTANTIATE_TEST_SUITE_P(
    Cases, ExtendedMerge,
    testing::Values(
        // 500 over the first 20 dimensions, 600 over all 96: not below 550.
        // The threshold comes from entry 4, not F.
        MergeCase{"NoneBelowThreshold",
                  {{'A', 100, 10}, {'B', 200, 20}, {'C', 300, 30}, {'D', 400, 40}, {'E', 500, 50}, {'F', 1000, 60}},
                  {{17, 'a', 20, 10, 10}}, true, {}},
        // The six nearest by 20 dimensions are far in the others; the
        // seventh, nearest over all 96, is never completed.
        MergeCase{"OnlySixNearestByTwentyDimensions", kMain,
                  {{1, 'f', 1, 0, 100}, {2, 'g', 1, 0, 100}, {3, 'h', 1, 0, 100}, {4, 'i', 1, 0, 100},
                   {6, 'j', 1, 0, 100}, {7, 'k', 1, 0, 100}, {3393, 'a', 7, 0, 0}},
                  true, {}},
        // 49 x 1.4 = 68.6 is below A's 100: alone, scaled to 6.86.
        MergeCase{"OneAheadOfEverything", kMain, {{3393, 'a', 7, 0, 0}}, false, {{'a', 6}}},
        // 140 between A and B, 350 (225 + 25 from dimension 50) between C and
        // D; D and E are not written.
        MergeCase{"InterleavedUpToTheLastExtended", kMain, {{5, 'a', 10, 0, 0}, {2000, 'b', 15, 0, 5}}, false,
                  {{'A', 10}, {'a', 14}, {'B', 20}, {'C', 30}, {'b', 35}}},
        MergeCase{"EqualityPutsTheMainCandidateFirst",
                  {{'A', 64 * 1.4f, 8 * 1.4f}, {'B', 200, 20}, {'C', 300, 30}, {'D', 400, 40}, {'E', 500, 50}},
                  {{5, 'a', 8, 0, 0}}, false, {{'A', 11}, {'a', 11}}},
        // 357 x 1.4 = 499.8 scales to 49, above B's 20: (10 + 20) / 2.
        MergeCase{"LaterPlaceAveragesWithThePreviousOutput",
                  {{'A', 100, 10}, {'B', 1000, 20}, {'C', 1100, 30}, {'D', 1200, 40}, {'E', 1300, 50}},
                  {{5, 'a', 18, 5, 2}}, false, {{'A', 10}, {'a', 15}}},
        MergeCase{"EqualDistanceIsNotAveraged",
                  {{'A', 100, 10}, {'B', 1000, 49}, {'C', 1100, 50}, {'D', 1200, 60}, {'E', 1300, 70}},
                  {{5, 'a', 18, 5, 2}}, false, {{'A', 10}, {'a', 49}}},
        // A's raw distance is so small that the scale rounds to 0: the
        // extended class converts to 254, above A's 5: (0 + 5) / 2.
        MergeCase{"FirstPlaceAveragesWithZero",
                  {{'A', 2 * kTiny, 5}, {'B', 200, 20}, {'C', 300, 30}, {'D', 400, 40}, {'E', 500, 50}},
                  {{5, 'a', 0, 0, 0}}, false, {{'a', 2}}, std::ldexp(1.5f, -75)},
        // 3600 x 1.4 scales to 504, capped to 254 before the comparison with
        // B's 300, so no averaging.
        MergeCase{"CapBeforeTheComparison",
                  {{'A', 100, 10}, {'B', 10000, 300}, {'C', 10100, 310}, {'D', 10200, 320}, {'E', 10300, 330}},
                  {{5, 'a', 60, 0, 0}}, false, {{'A', 10}, {'a', 254}}},
        // The factors are the floats nearest 1.1 and 1.4: 30 passes the
        // threshold 27.272728 x 1.1f, which rounds to just above 30 (x 1.1
        // gives 30); 9 x 1.4f is just below A's 12.6000004 (x 1.4 equals it).
        MergeCase{"ThresholdFactorIsSinglePrecision",
                  {{'A', 100, 10}, {'B', 200, 20}, {'C', 300, 30}, {'D', 400, 40}, {'E', 27.272727966308594f, 50}},
                  {{5, 'a', 5, 2, 1}}, false, {{'a', 4}}},
        MergeCase{"PenaltyIsSinglePrecision",
                  {{'A', 12.600000381469727f, 5}, {'B', 200, 20}, {'C', 300, 30}, {'D', 400, 40}, {'E', 500, 50}},
                  {{5, 'a', 3, 0, 0}}, false, {{'a', 4}}},
        // A distance far below any integer cuts to its low 16 bits, 0; so
        // does the extended class scaled by 100 / -1e30.
        MergeCase{"FarBelowZeroCutsToTheLowBits",
                  {{'A', 100, -1e30f}, {'B', 200, 20}, {'C', 300, 30}, {'D', 400, 40}, {'E', 500, 50}},
                  {{5, 'a', 10, 0, 0}}, false, {{'A', 0}, {'a', 0}}},
        // The sum is cut, not its terms: 140 scales by 100 / 11 to 15, above
        // B's -1.5, so (11 - 1.5 = 9.5, cut to 9) / 2 = 4.
        MergeCase{"AveragedSumIsCutAsAWhole",
                  {{'A', 100, 11}, {'B', 200, -1.5f}, {'C', 300, 30}, {'D', 400, 40}, {'E', 500, 50}},
                  {{5, 'a', 10, 0, 0}}, false, {{'A', 11}, {'a', 4}}},
        // Two candidates: threshold 200 x 1.1 = 220, not the left-overs'.
        MergeCase{"ShortListThreshold", {{'A', 100, 10}, {'B', 200, 20}}, {{5, 'a', 15, 5, 0}}, true, {}},
        // 196 passes, but the main list runs out first.
        MergeCase{"MainListRunsOut", {{'A', 100, 10}, {'B', 200, 20}}, {{5, 'a', 14, 0, 0}}, false,
                  {{'A', 10}, {'B', 20}}},
        // b (529 x 1.4 = 740.6) comes after every candidate: nine are
        // written before it or I could be.
        MergeCase{"NineAtMost",
                  {{'A', 100, 10}, {'B', 200, 20}, {'C', 300, 30}, {'D', 400, 40}, {'E', 500, 50},
                   {'F', 510, 60}, {'G', 520, 70}, {'H', 530, 80}, {'I', 540, 90}},
                  {{5, 'a', 10, 0, 0}, {6, 'b', 23, 0, 0}}, false,
                  {{'A', 10}, {'a', 14}, {'B', 20}, {'C', 30}, {'D', 40}, {'E', 50}, {'F', 60}, {'G', 70},
                   {'H', 80}}}),
    [](const testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

// Through the driver: with the zero projection of the test model every
// character reduces to 0, every class lies at squared distance 100 and no
// answer is clear-cut; extended class 7 lies at 0 and leads the merged answer.
TEST(ExtendedRecognition, FollowsTheModeOfTheLoad) {
    TestModel model = MakeTestModel();
    for (int32_t c = 0; c < kClassCount; ++c) model.Mean(c)[0] = 10;
    for (int32_t c = 0; c < kExtClassCount; ++c) model.extClassMeans[kDimensionCount * c] = c == 7 ? 0 : kFarValue;
    for (int32_t mode : {ModeStandard, ModeExtended}) {
        std::string directory;
        ASSERT_EQ(LoadTestModel(model, mode, &directory), StatusOk);
        std::filesystem::remove_all(directory);
        CharImage image{};
        image.mode = ModeStandard;  // only gates the call
        image.extent1 = image.extent2 = 31;
        RecogResult result{};
        EXPECT_EQ(RecogJapaneseChar(&image, &result), StatusOk);
        EXPECT_EQ(result.clearOfFourth, 0);
        if (mode == ModeExtended) {
            EXPECT_EQ(result.codes[0], 0x6000 + 7);
            EXPECT_EQ(result.distances[0], 0);
            EXPECT_EQ(result.codes[1], kEndMark);
        } else {
            EXPECT_LT(result.codes[0], 0x6000);
            EXPECT_EQ(result.codes[9], kEndMark);
        }
        LibraryParams params{0, mode};
        FreeJapaneseLibrary(&params);
    }
}

}  // namespace
