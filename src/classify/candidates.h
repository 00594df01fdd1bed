// Candidate lists shared by every classification stage: a terminated array
// of (id, rawDistance, distance) entries, its threshold filter and the
// partial quicksort that leaves the k best entries in ascending order.
#pragma once
#include <cstdint>

inline constexpr uint16_t kEndMark = 0xFFFF;

struct Candidate {
    uint16_t id;        // class index, cluster number or UTF-16 code
    float rawDistance;  // squared Euclidean distance before model scoring
    float distance;     // the score lists are filtered and sorted by
};
static_assert(sizeof(Candidate) == 12, "a candidate occupies 12 bytes");

// Keeps, in order, the entries before the end mark whose distance is strictly
// below threshold (NaN drops), ends the list after them, returns their number.
int32_t FilterCandidates(Candidate* list, float threshold);

// Leaves the min(k, count) smallest of entries 0..count-1 in ascending order
// at the front and writes the end mark into the id of entry min(k, count).
// The entries after that one are not the rest of the list: where the k + 1
// smallest distances are distinct, only those entries are moved to the
// front, over what stood there, so some entries may stand twice and others
// not at all.
void SortCandidates(Candidate* list, int32_t count, int32_t k);

// SortCandidates where the k + 1 smallest distances are distinct (none NaN)
// and few enough entries can be among them: returns true. Otherwise returns
// false and leaves the list untouched.
bool SortCandidatesIfDistinct(Candidate* list, int32_t count, int32_t k);

// Recursive worker of SortCandidates: positions lo..last end in final order.
void PartialQuickSort(Candidate* list, int32_t lo, int32_t hi, int32_t last);
