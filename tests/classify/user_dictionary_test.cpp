#include "classify/user_dictionary.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "model/model_store.h"
#include "ovilen.h"
#include "support/alloc_failure.h"
#include "support/model_files.h"

namespace {

// A candidate as the driver hands it over: a letter for its code.
struct Entry {
    char code;
    float raw, distance;
};

// Left over past the end mark: a threshold or a position taken from here
// would let every user entry in.
constexpr Candidate kLeftOver{0x1111, 1e9f, 1e9f};
constexpr int32_t kWatched = 12;

// One user entry: its code and the leading values of its prototype (the
// others are 0).
struct UserEntry {
    char code;
    std::vector<int16_t> prototype;
};

class UserDictionary : public testing::Test {
protected:
    void TearDown() override {
        LibraryParams params{0, ModeStandard};
        FreeJapaneseLibrary(&params);
    }

    // Loads a model whose dictionary holds entries (none: no jpuser.dat)
    // and sets the leading values of the reduced vector.
    void Load(const std::vector<UserEntry>* entries, const std::vector<float>& reduced = {}) {
        TestModel model = MakeTestModel();
        if (entries != nullptr) {
            model.userCodes = std::vector<uint16_t>(kUserCodeSlots, kEndMark);
            for (size_t i = 0; i < entries->size(); ++i) {
                (*model.userCodes)[i] = static_cast<uint16_t>((*entries)[i].code);
                std::vector<int16_t> row(kDimensionCount, 0);
                std::copy((*entries)[i].prototype.begin(), (*entries)[i].prototype.end(), row.begin());
                model.userPrototypes.insert(model.userPrototypes.end(), row.begin(), row.end());
            }
        }
        std::string directory;
        ASSERT_EQ(LoadTestModel(model, ModeStandard, &directory), StatusOk);
        std::filesystem::remove_all(directory);
        std::fill(modelStore.reducedVector, modelStore.reducedVector + kDimensionCount, 0.0f);
        std::copy(reduced.begin(), reduced.end(), modelStore.reducedVector);
    }

    void SetCandidates(const std::vector<Entry>& entries) {
        Candidate* list = modelStore.candidateList;
        for (int32_t i = 0; i < kWatched; ++i) list[i] = kLeftOver;
        for (size_t i = 0; i < entries.size(); ++i)
            list[i] = Candidate{static_cast<uint16_t>(entries[i].code), entries[i].raw, entries[i].distance};
        list[entries.size()].id = kEndMark;
    }

    static std::vector<Candidate> Snapshot() {
        return std::vector<Candidate>(modelStore.candidateList, modelStore.candidateList + kWatched);
    }

    static bool Unchanged(const std::vector<Candidate>& before) {
        return std::memcmp(before.data(), modelStore.candidateList, sizeof(Candidate) * kWatched) == 0;
    }

    // The codes up to the end mark, as letters.
    static std::string Codes() {
        std::string codes;
        for (int32_t i = 0; i < kWatched && modelStore.candidateList[i].id != kEndMark; ++i)
            codes += static_cast<char>(modelStore.candidateList[i].id);
        return codes;
    }

    static const Candidate* Find(char code) {
        for (int32_t i = 0; i < kWatched && modelStore.candidateList[i].id != kEndMark; ++i)
            if (modelStore.candidateList[i].id == static_cast<uint16_t>(code)) return &modelStore.candidateList[i];
        return nullptr;
    }
};

const std::vector<Entry> kFiveCandidates = {{'A', 20, 10}, {'B', 60, 20}, {'C', 80, 30}, {'D', 100, 40}, {'E', 120, 50}};

// Arming a failure of the next allocation proves that none is made.
TEST_F(UserDictionary, AbsentDictionaryChangesNothing) {
    Load(nullptr);
    SetCandidates(kFiveCandidates);
    std::vector<Candidate> before = Snapshot();
    AllocationFailure guard(0);
    EXPECT_EQ(MatchUserDictionary(), StatusOk);
    EXPECT_TRUE(Unchanged(before));
}

TEST_F(UserDictionary, EmptyDictionaryChangesNothing) {
    std::vector<UserEntry> none;
    Load(&none);
    ASSERT_EQ(modelStore.userEntryCount, 0);
    SetCandidates(kFiveCandidates);
    std::vector<Candidate> before = Snapshot();
    AllocationFailure guard(0);
    EXPECT_EQ(MatchUserDictionary(), StatusOk);
    EXPECT_TRUE(Unchanged(before));
}

TEST_F(UserDictionary, EmptyCandidateListChangesNothing) {
    std::vector<UserEntry> entries = {{'u', {}}};
    Load(&entries);
    SetCandidates({});
    std::vector<Candidate> before = Snapshot();
    AllocationFailure guard(0);
    EXPECT_EQ(MatchUserDictionary(), StatusOk);
    EXPECT_TRUE(Unchanged(before));
}

TEST_F(UserDictionary, FailedAllocationChangesNothing) {
    std::vector<UserEntry> entries = {{'u', {}}};
    Load(&entries);
    SetCandidates(kFiveCandidates);
    std::vector<Candidate> before = Snapshot();
    AllocationFailure guard(0);
    EXPECT_EQ(MatchUserDictionary(), StatusNoMemory);
    EXPECT_TRUE(Unchanged(before));
    EXPECT_EQ(modelStore.userList, nullptr);
}

struct InsertionCase {
    const char* name;
    std::vector<Entry> candidates;
    std::vector<float> reduced;      // leading values of the reduced vector
    std::vector<int16_t> prototype;  // leading values of the one user entry 'u'
    std::string codes;               // the list afterwards
    float distance;                  // of 'u' when inserted
};

class UserDictionaryInsertion : public UserDictionary, public testing::WithParamInterface<InsertionCase> {};

TEST_P(UserDictionaryInsertion, PlacesTheEntryByItsSquaredDistance) {
    const InsertionCase& c = GetParam();
    std::vector<UserEntry> entries = {{'u', c.prototype}};
    Load(&entries, c.reduced);
    SetCandidates(c.candidates);
    std::vector<Candidate> before = Snapshot();
    ASSERT_EQ(MatchUserDictionary(), StatusOk);
    EXPECT_EQ(Codes(), c.codes);
    EXPECT_EQ(modelStore.userList, nullptr);
    const Candidate* u = Find('u');
    if (u == nullptr) {
        EXPECT_TRUE(Unchanged(before));
        return;
    }
    if (std::isnan(c.distance))
        EXPECT_TRUE(std::isnan(u->distance)) << u->distance;
    else
        EXPECT_EQ(u->distance, c.distance);
    // The candidates keep their own fields, one position further down.
    for (const Entry& e : c.candidates) {
        const Candidate* moved = Find(e.code);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->rawDistance, e.raw);
        EXPECT_EQ(moved->distance, e.distance);
    }
}

const float kTiny = std::numeric_limits<float>::denorm_min();

INSTANTIATE_TEST_SUITE_P(
    Cases, UserDictionaryInsertion,
    testing::Values(
        // Squared distance 0: first, raised to the lowest distance 1.0.
        InsertionCase{"ExactPrototype", {{'A', 40, 10}, {'B', 60, 20}}, {3, -4, 5}, {3, -4, 5}, "uAB", 1.0f},
        // 70 lands between raw 60 and 80; scaled by 20 / 10 it is 35, above
        // the 30 it precedes, so it takes the middle of 20 and 30.
        InsertionCase{"RepairBetweenNeighbours", kFiveCandidates, {}, {6, 5, 3}, "ABuCDE", 25.0f},
        InsertionCase{"ScaledDistanceKept", {{'A', 20, 10}, {'B', 60, 30}, {'C', 80, 40}}, {}, {5, 5}, "AuBC", 25.0f},
        InsertionCase{"ScaledEqualToNextKept", {{'A', 20, 10}, {'B', 70, 30}}, {}, {7, 3, 1, 1}, "AuB", 30.0f},
        InsertionCase{"EqualRawGoesAfter", {{'A', 10, 5}, {'B', 20, 10}, {'C', 30, 15}}, {}, {4, 2}, "ABuC", 10.0f},
        // Threshold 10 x 1.2 = 12 from entry 4.
        InsertionCase{"BelowThreshold",
                      {{'A', 100, 5}, {'B', 100, 6}, {'C', 100, 7}, {'D', 100, 8}, {'E', 10, 9}},
                      {}, {3, 1, 1}, "uABCDE", 1.0f},
        InsertionCase{"EqualToThreshold",
                      {{'A', 100, 5}, {'B', 100, 6}, {'C', 100, 7}, {'D', 100, 8}, {'E', 10, 9}, {'F', 100, 10}},
                      {}, {2, 2, 2}, "ABCDEF", 0.0f},
        // 25 x 1.2 would be 30; the float nearest 1.2 is a little above it.
        InsertionCase{"ThresholdFactorIsSinglePrecision",
                      {{'A', 100, 5}, {'B', 100, 6}, {'C', 100, 7}, {'D', 100, 8}, {'E', 25, 9}},
                      {}, {5, 2, 1}, "uABCDE", 1.5f},
        // A shorter list takes the threshold from its last candidate.
        InsertionCase{"ShortListBelowThreshold", {{'A', 100, 5}, {'B', 10, 6}}, {}, {3, 1, 1}, "uAB", 1.0f},
        InsertionCase{"ShortListEqualToThreshold", {{'A', 100, 5}, {'B', 10, 6}}, {}, {2, 2, 2}, "AB", 0.0f},
        // Only positions 0 to 8 are searched, and never past the end mark.
        InsertionCase{"NotBeforeAnyOfTheFirstNine",
                      {{'A', 6, 5}, {'B', 6, 6}, {'C', 6, 7}, {'D', 6, 8}, {'E', 6, 9}, {'F', 6, 10}, {'G', 6, 11},
                       {'H', 6, 12}, {'I', 6, 13}, {'J', 1000, 14}},
                      {}, {2, 1, 1}, "ABCDEFGHIJ", 0.0f},
        InsertionCase{"NotAfterTheLastCandidate", {{'A', 6, 5}, {'B', 6, 6}, {'C', 6, 7}}, {}, {2, 1, 1}, "ABC", 0.0f},
        // Squared distance 6 x the smallest float, below A's 7 x: the scale
        // 7 / 5 rounds to 1 x, which puts the entry's scaled distance (6)
        // above A's 5, so it takes A's distance over 1.1 instead.
        InsertionCase{"FirstPlaceKeepsItsLead", {{'A', 7 * kTiny, 5}}, {static_cast<float>(std::sqrt(6.0 * kTiny))}, {}, "uA",
                      static_cast<float>(5.0 / 1.1f)},
        // A's raw distance 0 makes the scale 0 and the exact prototype's
        // distance 0 / 0: a comparison with it is false, so the entry before
        // B is neither repaired nor raised to 1.0.
        InsertionCase{"UnorderedDistanceIsNotRepaired", {{'A', 0, 5}, {'B', 60, 20}, {'C', 80, 30}}, {}, {}, "AuBC",
                      std::numeric_limits<float>::quiet_NaN()}),
    [](const testing::TestParamInfo<InsertionCase>& info) { return std::string(info.param.name); });

TEST_F(UserDictionary, OnlyTheFiveClosestAreOffered) {
    // Squared distances 1, 4, ..., 64 in shuffled order, code 'a' for the
    // closest; one more entry lies beyond the threshold.
    const int16_t ranks[] = {5, 2, 7, 0, 3, 6, 1, 4};
    std::vector<UserEntry> entries;
    for (int16_t rank : ranks) entries.push_back({static_cast<char>('a' + rank), {static_cast<int16_t>(rank + 1)}});
    entries.insert(entries.begin() + 3, {'z', {100}});
    Load(&entries);
    SetCandidates({{'A', 1000, 10}, {'B', 2000, 20}, {'C', 3000, 30}});
    ASSERT_EQ(MatchUserDictionary(), StatusOk);
    EXPECT_EQ(Codes(), "abcdeABC");
    for (char code : std::string("abcde")) {
        const Candidate* u = Find(code);
        ASSERT_NE(u, nullptr);
        EXPECT_EQ(u->rawDistance, static_cast<float>((code - 'a' + 1) * (code - 'a' + 1)));
        EXPECT_EQ(u->distance, 1.0f);  // scaled by 1000 / 10, then raised
    }
}

TEST_F(UserDictionary, LaterEntriesSeeEarlierOnes) {
    std::vector<UserEntry> entries = {{'u', {3}}, {'v', {4}}};
    Load(&entries);
    SetCandidates({{'A', 5, 5}, {'B', 10, 6}, {'C', 12, 7}, {'D', 14, 8}, {'E', 16, 9}, {'F', 17, 10},
                   {'G', 18, 11}, {'H', 19, 12}, {'I', 20, 13}, {'J', 30, 14}});
    ASSERT_EQ(MatchUserDictionary(), StatusOk);
    const Candidate* list = modelStore.candidateList;
    std::string codes;
    for (int32_t i = 0; i < 11; ++i) codes += static_cast<char>(list[i].id);
    // u (9) goes before B (raw 10) and pushes J to position 10; v (16) goes
    // after E (raw 16, equal) and J, at position 10, is overwritten.
    EXPECT_EQ(codes, "AuBCDEvFGHI");
    EXPECT_EQ(list[1].distance, 5.5f);  // 9 / 1 is above B's 6: the middle of 5 and 6
    EXPECT_EQ(list[6].distance, 9.5f);  // 16 is above F's 10: the middle of 9 and 10
}

}  // namespace
