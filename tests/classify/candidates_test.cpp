#include "classify/candidates.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// Entries named by letters, one distance each, ended by the end mark.
std::vector<Candidate> MakeList(const std::vector<float>& distances) {
    std::vector<Candidate> list;
    for (size_t i = 0; i < distances.size(); ++i)
        list.push_back(Candidate{static_cast<uint16_t>('A' + i), -1.0f, distances[i]});
    list.push_back(Candidate{kEndMark, 0.0f, 0.0f});
    return list;
}

std::string Ids(const std::vector<Candidate>& list) {
    std::string ids;
    for (const Candidate& c : list) ids += c.id == kEndMark ? '|' : static_cast<char>(c.id);
    return ids;
}

TEST(FilterCandidates, KeepsStrictlySmallerInOrder) {
    std::vector<Candidate> list = MakeList({4, 1, 3, 2, NAN, 0.5f});
    EXPECT_EQ(FilterCandidates(list.data(), 3.0f), 3);
    EXPECT_EQ(Ids(list).substr(0, 4), "BDF|");
}

TEST(FilterCandidates, EmptyListStaysEmpty) {
    std::vector<Candidate> list = MakeList({});
    EXPECT_EQ(FilterCandidates(list.data(), 1e30f), 0);
    EXPECT_EQ(list[0].id, kEndMark);
}

struct SortCase {
    std::vector<float> distances;
    int count, k;
    std::string expected;  // ids of the first k' entries, then the end mark
};

class SortCandidatesCase : public testing::TestWithParam<SortCase> {};

TEST_P(SortCandidatesCase, LeavesTheBestInTheOrderOfTheQuicksort) {
    const SortCase& c = GetParam();
    std::vector<Candidate> list = MakeList(c.distances);
    SortCandidates(list.data(), c.count, c.k);
    EXPECT_EQ(Ids(list).substr(0, c.expected.size()), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Ties, SortCandidatesCase,
    testing::Values(SortCase{{5, 3, 5, 1}, 4, 4, "DBCA|"},           // C passes A, its equal
                    SortCase{{5, 3, 5, 1, 4, 2}, 6, 3, "DFB|"},      // only the best three
                    SortCase{{}, 0, 3, "|"},                         // empty
                    SortCase{{2, 1}, 2, 10, "BA|"},                  // k above count
                    SortCase{{7, 7, 7, 7, 7}, 5, 5, "CADBE|"},       // all equal
                    SortCase{{9, 8, 7, 6, 5, 4, 3, 2, 1}, 9, 2, "IH|"}));

TEST(SortCandidates, EndMarkKeepsTheDistancesOfItsEntry) {
    std::vector<Candidate> list = MakeList({3, 1, 2});
    SortCandidates(list.data(), 3, 2);
    EXPECT_EQ(list[2].id, kEndMark);
    EXPECT_EQ(list[2].distance, 3.0f);
}

// Lists take a shorter way where the distances that decide the k best
// are distinct. The k best must still end where the quicksort puts them,
// and a list sorted whole (k of at least count - 1) entry for entry: with
// ties, NaN, both zeros, negative scores, and lists longer than the
// shorter way takes.
TEST(SortCandidates, BestEntriesEndAsTheQuicksortLeavesThem) {
    std::mt19937 engine(12);
    for (int32_t trial = 0; trial < 800; ++trial) {
        int32_t count = static_cast<int32_t>(engine() % (trial % 8 < 6 ? 260 : 1300));
        std::vector<Candidate> list(count + 1);
        for (int32_t i = 0; i < count; ++i) {
            float d = std::normal_distribution<float>(0.0f, 1000.0f)(engine);
            if (trial % 4 == 1) d = static_cast<float>(engine() % 50);  // ties
            if (trial % 4 == 2 && i == count / 2) d = NAN;
            if (trial % 4 == 3 && i < 2) d = i == 0 ? 0.0f : -0.0f;
            list[i] = Candidate{static_cast<uint16_t>(i), static_cast<float>(i), d};
        }
        std::vector<Candidate> expected = list;
        bool whole = trial % 2 == 0;
        int32_t k = whole ? std::max(count - 1, 0) + static_cast<int32_t>(engine() % 3) * 3
                          : static_cast<int32_t>(engine() % (count + 1));
        int32_t kept = k < count ? k : count;
        if (count > 0) PartialQuickSort(expected.data(), 0, count - 1, kept - 1);
        expected[kept].id = kEndMark;
        SortCandidates(list.data(), count, k);
        int32_t compared = whole ? count + 1 : kept;
        for (int32_t i = 0; i < compared; ++i) {
            ASSERT_EQ(list[i].id, expected[i].id) << "trial " << trial << " entry " << i;
            ASSERT_EQ(0, std::memcmp(&list[i].distance, &expected[i].distance, sizeof(float)));
            ASSERT_EQ(list[i].rawDistance, expected[i].rawDistance);
        }
        ASSERT_EQ(list[kept].id, kEndMark);
    }
}

}  // namespace
