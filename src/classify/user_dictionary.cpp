#include "classify/user_dictionary.h"

#include <cstdlib>
#include <cstring>

#include "model/model_store.h"
#include "ovilen.h"

namespace {

constexpr float kThresholdFactor = 1.2f;
constexpr int32_t kOfferedEntries = 5;
constexpr int32_t kSearchedPositions = 9;
constexpr int32_t kLastMovedPosition = 9;
constexpr float kFirstPlaceLead = 1.1f;
constexpr float kLowestDistance = 1.0f;

// Sums of this many prototypes are formed side by side: each sum keeps its
// own order of terms, and the independent chains hide the latency of the
// float-double round trips (a full dictionary of 1024 entries: 118 us per
// character with eight, 135 us with four).
constexpr int32_t kSideBySide = 8;

// The candidate whose rawDistance sets the threshold: entry 4, or the last
// one of a shorter list; -1 when the list is empty.
int32_t ThresholdEntry(const Candidate* list) {
    int32_t present = 0;
    while (present < 5 && list[present].id != kEndMark) ++present;
    return present - 1;
}

double Difference(float x, int16_t mean) { return static_cast<double>(x) - static_cast<double>(mean); }

float AddSquare(float sum, double difference) {
    return static_cast<float>(static_cast<double>(sum) + difference * difference);
}

// Every entry gets its index and its squared distance to the reduced vector;
// the end mark follows the last one.
void MeasureUserEntries(Candidate* userList, int32_t entryCount) {
    const float* x = modelStore.reducedVector;
    const int16_t* prototypes = modelStore.userPrototypes;
    int32_t i = 0;
    for (; i + kSideBySide <= entryCount; i += kSideBySide) {
        float sums[kSideBySide] = {};
        const int16_t* rows = prototypes + static_cast<size_t>(kDimensionCount) * i;
        for (int32_t j = 0; j < kDimensionCount; ++j)
            for (int32_t e = 0; e < kSideBySide; ++e)
                sums[e] = AddSquare(sums[e], Difference(x[j], rows[kDimensionCount * e + j]));
        for (int32_t e = 0; e < kSideBySide; ++e)
            userList[i + e] = Candidate{static_cast<uint16_t>(i + e), sums[e], sums[e]};
    }
    for (; i < entryCount; ++i) {
        float sum = 0.0f;
        const int16_t* row = prototypes + static_cast<size_t>(kDimensionCount) * i;
        for (int32_t j = 0; j < kDimensionCount; ++j) sum = AddSquare(sum, Difference(x[j], row[j]));
        userList[i] = Candidate{static_cast<uint16_t>(i), sum, sum};
    }
    userList[entryCount].id = kEndMark;
}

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
    int32_t thresholdEntry = ThresholdEntry(list);
    if (thresholdEntry < 0) return StatusOk;

    Candidate* userList = static_cast<Candidate*>(std::malloc(sizeof(Candidate) * (static_cast<size_t>(entryCount) + 1)));
    if (userList == nullptr) return StatusNoMemory;
    modelStore.userList = userList;
    MeasureUserEntries(userList, entryCount);
    MergeUserEntries(list, userList, thresholdEntry);
    std::free(userList);
    modelStore.userList = nullptr;
    return StatusOk;
}
