#include "classify/user_dictionary.h"

#include <cstdlib>
#include <cstring>

#include "classify/squared_distance.h"
#include "model/model_store.h"
#include "ovilen.h"

namespace {

constexpr float kThresholdFactor = 1.2f;
constexpr int32_t kOfferedEntries = 5;
constexpr int32_t kSearchedPositions = 9;
constexpr int32_t kLastMovedPosition = 9;
constexpr float kFirstPlaceLead = 1.1f;
constexpr float kLowestDistance = 1.0f;

// The first of positions 0..8 whose rawDistance exceeds squared, or -1 when
// the end mark or position 9 comes first.
int32_t InsertionPosition(const Candidate* list, float squared) {
    for (int32_t m = 0; m < kSearchedPositions && list[m].id != kEndMark; ++m)
        if (list[m].rawDistance > squared) return m;
    return -1;
}

// Keeps the candidate list in ascending order of distance around the new
// entry m: first place keeps a lead of 1.1 over the former first, a later
// place takes the middle of its neighbours. Only a neighbour that is
// below the new entry calls for it; an unordered distance (NaN) is left.
void RepairOrder(Candidate* list, int32_t m) {
    if (!(list[m + 1].distance < list[m].distance)) return;
    if (m == 0) {
        list[0].distance = static_cast<float>(static_cast<double>(list[1].distance) / kFirstPlaceLead);
    } else {
        double sum = static_cast<double>(list[m - 1].distance) + static_cast<double>(list[m + 1].distance);
        list[m].distance = static_cast<float>(sum * 0.5);
    }
}

void InsertUserEntry(Candidate* list, const Candidate& entry, float scale) {
    int32_t m = InsertionPosition(list, entry.rawDistance);
    if (m < 0) return;
    std::memmove(&list[m + 1], &list[m], sizeof(Candidate) * (kLastMovedPosition - m + 1));
    float squared = entry.rawDistance;
    list[m] = Candidate{entry.id, squared, static_cast<float>(static_cast<double>(squared) / scale)};
    RepairOrder(list, m);
    if (list[m].distance < kLowestDistance) list[m].distance = kLowestDistance;
}

// The closest entries below the threshold, ascending, coded and inserted.
void MergeUserEntries(Candidate* list, Candidate* userList, int32_t thresholdEntry) {
    float threshold = static_cast<float>(static_cast<double>(list[thresholdEntry].rawDistance) * kThresholdFactor);
    int32_t kept = FilterCandidates(userList, threshold);
    if (kept <= 0) return;
    SortCandidates(userList, kept, kOfferedEntries);
    if (kept > kOfferedEntries) kept = kOfferedEntries;
    for (int32_t u = 0; u < kept; ++u) {
        userList[u].id = modelStore.userCodes[userList[u].id];
        userList[u].rawDistance = userList[u].distance;
    }
    // One scale for all insertions, from the first candidate as it was.
    float scale = static_cast<float>(static_cast<double>(list[0].rawDistance) / list[0].distance);
    for (int32_t u = 0; u < kept; ++u) InsertUserEntry(list, userList[u], scale);
}

}  // namespace

int32_t MatchUserDictionary() {
    int32_t entryCount = modelStore.userEntryCount;
    if (entryCount <= 0) return StatusOk;
    Candidate* list = modelStore.candidateList;
    int32_t thresholdEntry = ThresholdCandidate(list);
    if (thresholdEntry < 0) return StatusOk;

    Candidate* userList = static_cast<Candidate*>(std::malloc(sizeof(Candidate) * (static_cast<size_t>(entryCount) + 1)));
    if (userList == nullptr) return StatusNoMemory;
    modelStore.userList = userList;
    MeasureRows(modelStore.reducedVector, modelStore.userPrototypes, entryCount, kDimensionCount, userList);
    MergeUserEntries(list, userList, thresholdEntry);
    std::free(userList);
    modelStore.userList = nullptr;
    return StatusOk;
}
