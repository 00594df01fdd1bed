// Coarse classification: the short list of candidate classes that the fine
// stage scores. Normal shapes search the class space through the cluster
// tree and narrow the members of the nearest clusters with two per-class
// ratio thresholds; very wide and very tall shapes take a fixed list.
#pragma once
#include <cstdint>

#include "classify/candidates.h"

// The float nearest 10^25: an empty slot of TrackBestDistances.
inline constexpr float kEmptySlot = 1e25f;

struct BestDistances {
    float slots[6];  // slots 0..4: the five smallest; slot 5: the last pushed out of slot 4
    uint16_t best;   // id of the entry that set slot 0 (the first entry if none did)
};

// One pass over entries 0..count-1 (count >= 1) in list order. A distance
// only enters slots 0..4; slot 5 receives values only when slot 4 moves up,
// so it stays kEmptySlot unless a distance displaced the fifth smallest.
BestDistances TrackBestDistances(const Candidate* list, int32_t count);

// Fills walkMembers and walkStarts from a tree that loaded whole and
// diagonalClassCount.
void SelectWalkMembers();

// Reads reducedVector, aspectClass and charsetFlags; writes candidateList
// (ascending full squared distances in distance and rawDistance), keptCount
// and topOneOnly. A search that finds nothing leaves an empty list,
// keptCount 0 and topOneOnly 0.
void CoarseClassify();
