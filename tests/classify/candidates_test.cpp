#include "classify/candidates.h"

#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
