#include "classify/coarse.h"

#include <cstddef>

#include "classify/kernels.h"
#include "model/model_store.h"

namespace {

constexpr int32_t kWalkCap = 800;         // the walk stops between clusters once the list holds this many
constexpr int32_t kClustersWalked = 199;  // the farthest cluster is never walked
// The walk reached at most 57 clusters on three 300-dpi pages (6,100
// characters): the nearest this many are sorted first.
constexpr int32_t kNearClusters = 64;
constexpr int32_t kFirstKept = 300;
constexpr int32_t kSecondKept = 20;
constexpr int32_t kFixedKept = 10;

// Fixed candidates of very wide (aspect class 1) and very tall (2) shapes.
// Bit 0 of the charset flags set selects the vertical-writing lists.
constexpr uint16_t kWideVertical[] = {755,  3027, 697,  698,  699,  3242, 3243, 3244, 3245, 3246,
                                      3247, 3248, 3249, 3250, 3251, 3252, 3253, 3254, 3255, 3256};
constexpr uint16_t kWideHorizontal[] = {755, 3027, 3190, 3191, 3205, 3227, 3228};
constexpr uint16_t kTallVertical[] = {2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3192, 3257, 3258};
constexpr uint16_t kTallHorizontal[] = {2987, 3049, 3087, 3112, 3126, 3152, 3155, 3171, 3189, 3192,
                                        694,  695,  3206, 3207, 3208, 3209, 3210, 3211, 3212, 3213,
                                        3214, 3215, 3216, 3217, 3218, 3219, 3220, 3221};

inline float Stored(double value) { return static_cast<float>(value); }

bool VerticalWriting() { return (modelStore.charsetFlags & 0x01) != 0; }

// Classes of the other writing direction never become candidates.
bool PassesCharsetFilter(int16_t member, bool vertical) {
    if (vertical)
        return member != 694 && member != 695 && !(member >= 3205 && member <= 3221) && member != 3227 &&
               member != 3228;
    if (member < 697) return true;
    if (member < modelStore.diagonalClassCount) return false;
    return member < 3241;
}

// Squared distances over dimensions [first, end) of the reduced vector to the
// class means of the entries of list from start on, as many as one kernel
// call takes (at most kKernelRows, at most count - start); returns how many.
int32_t MeasureClassChunk(const Candidate* list, int32_t start, int32_t count, int32_t first, int32_t end,
                          float* chunk) {
    int32_t n = count - start < kKernelRows ? count - start : kKernelRows;
    const int16_t* rows[kKernelRows];
    for (int32_t r = 0; r < n; ++r) rows[r] = modelStore.classMeans + kDimensionCount * list[start + r].id;
    modelStore.kernels->squaredDistances(modelStore.reducedVector, rows, n, first, end, chunk);
    return n;
}

void MeasureClusters() {
    const int16_t* rows[kKernelRows];
    float chunk[kKernelRows];
    Candidate* clusters = modelStore.clusterList;
    for (int32_t start = 0; start < kClusterCount; start += kKernelRows) {
        int32_t n = kClusterCount - start < kKernelRows ? kClusterCount - start : kKernelRows;
        for (int32_t r = 0; r < n; ++r) rows[r] = modelStore.clusterCentres + kClusterDimensions * (start + r);
        modelStore.kernels->squaredDistances(modelStore.reducedVector, rows, n, 0, kClusterDimensions, chunk);
        for (int32_t r = 0; r < n; ++r) {
            clusters[start + r].id = static_cast<uint16_t>(start + r);
            clusters[start + r].distance = chunk[r];
        }
    }
}

// Appends the accepted members of the nearest clusters, nearest first; the
// cap is tested between clusters, so the last cluster is always finished.
// The members were filtered at load: testing each one here was 1.4 % of a
// 300-dpi page, its branches taken in no order the processor learnt.
int32_t WalkClusters() {
    const ModelStore& s = modelStore;
    const int32_t direction = VerticalWriting() ? 1 : 0;
    const int16_t* members = s.walkMembers[direction];
    const int16_t* starts = s.walkStarts[direction];
    Candidate* list = s.candidateList;
    int32_t count = 0;
    for (int32_t e = 0; s.clusterList[e].id != kEndMark; ++e) {
        for (int32_t i = starts[s.clusterList[e].id]; members[i] != -1; ++i)
            list[count++].id = static_cast<uint16_t>(members[i]);
        if (count >= kWalkCap) break;
    }
    list[count].id = kEndMark;
    return count;
}

// ratio x s0, raised to s5 when s5 is larger (fewer than six distances, or
// a crowded neighbourhood, let more through).
float Threshold(float ratio, const BestDistances& best) {
    float threshold = Stored(static_cast<double>(ratio) * static_cast<double>(best.slots[0]));
    return best.slots[5] > threshold ? best.slots[5] : threshold;
}

void LeaveEmpty() {
    modelStore.candidateList[0].id = kEndMark;
    modelStore.keptCount = 0;
    modelStore.topOneOnly = 0;
}

// Distances over the first 20 dimensions of entries 0..count-1.
void PartialDistances(int32_t count) {
    Candidate* list = modelStore.candidateList;
    float chunk[kKernelRows];
    for (int32_t start = 0, n = 0; start < count; start += n) {
        n = MeasureClassChunk(list, start, count, 0, kClusterDimensions, chunk);
        for (int32_t r = 0; r < n; ++r) list[start + r].distance = chunk[r];
    }
}

// Adds dimensions 20..95, summed on their own, to the partial distances.
void CompleteDistances(int32_t count) {
    Candidate* list = modelStore.candidateList;
    float chunk[kKernelRows];
    for (int32_t start = 0, n = 0; start < count; start += n) {
        n = MeasureClassChunk(list, start, count, kClusterDimensions, kDimensionCount, chunk);
        for (int32_t r = 0; r < n; ++r) {
            Candidate& entry = list[start + r];
            entry.distance = Stored(static_cast<double>(entry.distance) + static_cast<double>(chunk[r]));
            entry.rawDistance = entry.distance;
        }
    }
}

// Walks the nearest kNearClusters clusters, sorted alone, when their
// distances are distinct and the cap ends the walk among them: sorted with
// all the others, they would come in the same order. Otherwise measures the
// clusters again (the sort of the nearest wrote over the list's other
// entries) and walks them sorted whole.
int32_t WalkNearestClusters() {
    MeasureClusters();
    if (SortCandidatesIfDistinct(modelStore.clusterList, kClusterCount, kNearClusters)) {
        int32_t count = WalkClusters();
        if (count >= kWalkCap) return count;
        MeasureClusters();
    }
    SortCandidates(modelStore.clusterList, kClusterCount, kClustersWalked);
    return WalkClusters();
}

void SearchClusters() {
    ModelStore& s = modelStore;
    Candidate* list = s.candidateList;
    int32_t count = WalkNearestClusters();
    if (count == 0) return LeaveEmpty();

    PartialDistances(count);
    BestDistances best = TrackBestDistances(list, count);
    count = FilterCandidates(list, Threshold(s.coarseRatios[best.best], best));
    SortCandidates(list, count, kFirstKept);
    if (count > kFirstKept) count = kFirstKept;
    if (count == 0) return LeaveEmpty();

    CompleteDistances(count);
    best = TrackBestDistances(list, count);
    count = FilterCandidates(list, Threshold(s.secondRatios[best.best], best));
    SortCandidates(list, count, kSecondKept);
    if (count >= kSecondKept) count = kSecondKept;
    if (count == 0) return LeaveEmpty();
    s.keptCount = count;
    // A single candidate needs no clear-winner test and leaves the flag as it was.
    if (count == 1) return;
    float ratio = Stored(static_cast<double>(list[0].distance) / static_cast<double>(list[1].distance));
    s.topOneOnly = s.finalRatios[list[0].id] > ratio ? 1 : 0;
}

void TakeFixedList(const uint16_t* classes, int32_t n) {
    ModelStore& s = modelStore;
    Candidate* list = s.candidateList;
    for (int32_t i = 0; i < n; ++i) list[i].id = classes[i];
    list[n].id = kEndMark;
    float chunk[kKernelRows];
    MeasureClassChunk(list, 0, n, 0, kDimensionCount, chunk);
    for (int32_t r = 0; r < n; ++r) {
        list[r].distance = chunk[r];
        list[r].rawDistance = chunk[r];
    }
    SortCandidates(list, n, kFixedKept);
    s.keptCount = n < kFixedKept ? n : kFixedKept;
    s.topOneOnly = 0;
}

template <size_t N>
void TakeFixedList(const uint16_t (&classes)[N]) {
    static_assert(N <= kKernelRows, "a fixed list is measured in one kernel call");
    TakeFixedList(classes, static_cast<int32_t>(N));
}

}  // namespace

BestDistances TrackBestDistances(const Candidate* list, int32_t count) {
    BestDistances best{{kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot, kEmptySlot}, list[0].id};
    float* s = best.slots;
    for (int32_t i = 0; i < count; ++i) {
        float d = list[i].distance;
        if (!(d < s[5])) continue;
        int32_t j = 0;
        while (j < 5 && !(d < s[j])) ++j;
        if (j == 5) continue;  // between s4 and s5: s5 only takes what s4 gives up
        for (int32_t m = 5; m > j; --m) s[m] = s[m - 1];
        s[j] = d;
        if (j == 0) best.best = list[i].id;
    }
    return best;
}

void SelectWalkMembers() {
    ModelStore& s = modelStore;
    for (int32_t direction = 0; direction < 2; ++direction) {
        // kept[i]: where member slot i lands, the slots before it that stay.
        int16_t kept[kClusterMemberSlots];
        int16_t n = 0;
        for (int32_t i = 0; i < kClusterMemberSlots; ++i) {
            int16_t member = s.clusterMembers[i];
            kept[i] = n;
            s.walkMembers[direction][n] = member;
            n += member == -1 || PassesCharsetFilter(member, direction == 1) ? 1 : 0;
        }
        for (int32_t c = 0; c < kClusterCount; ++c) s.walkStarts[direction][c] = kept[s.clusterStarts[c]];
    }
}

void CoarseClassify() {
    int32_t aspect = modelStore.aspectClass;
    if (aspect <= 0) return SearchClusters();
    if (aspect == 1) return VerticalWriting() ? TakeFixedList(kWideVertical) : TakeFixedList(kWideHorizontal);
    if (aspect == 2) return VerticalWriting() ? TakeFixedList(kTallVertical) : TakeFixedList(kTallHorizontal);
    LeaveEmpty();
}
