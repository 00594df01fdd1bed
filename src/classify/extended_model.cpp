#include "classify/extended_model.h"

#include <cmath>
#include <cstdlib>

#include "classify/coarse.h"
#include "classify/squared_distance.h"
#include "model/model_store.h"

namespace {

constexpr int32_t kFirstPassDimensions = 20;
constexpr double kFirstPassMargin = 1.5;
constexpr int32_t kNearestByFirstPass = 6;
constexpr float kThresholdFactor = 1.1f;
constexpr int32_t kOfferedClasses = 5;
constexpr float kExtendedPenalty = 1.4f;
constexpr int32_t kDistanceCap = 254;
constexpr int32_t kMaxResults = 9;

// Every extended class gets its index and its distance over the first 20
// dimensions; returns the sixth slot of the pass.
float MeasureFirstPass(Candidate* extList, int32_t classCount) {
    MeasureRows(modelStore.reducedVector, modelStore.extClassMeans, classCount, kFirstPassDimensions, extList);
    return TrackBestDistances(extList, classCount).slots[5];
}

// The nearest classes by the first pass, completed to all 96 dimensions.
void CompleteNearest(Candidate* extList, float sixthSlot) {
    float threshold = static_cast<float>(static_cast<double>(sixthSlot) * kFirstPassMargin);
    int32_t kept = FilterCandidates(extList, threshold);
    SortCandidates(extList, kept, kNearestByFirstPass);
    for (int32_t p = 0; extList[p].id != kEndMark; ++p) {
        const int16_t* mean = modelStore.extClassMeans + static_cast<size_t>(kDimensionCount) * extList[p].id;
        float rest = RowDistance(modelStore.reducedVector, mean, kFirstPassDimensions, kDimensionCount);
        extList[p].distance = static_cast<float>(static_cast<double>(extList[p].distance) + rest);
    }
}

// Codes in id, the squared distance in rawDistance, and the penalised
// distance by which a class competes with the main candidates.
void PenaliseOffered(Candidate* extList) {
    for (int32_t p = 0; extList[p].id != kEndMark; ++p) {
        extList[p].id = modelStore.extClassCodes[extList[p].id];
        extList[p].rawDistance = extList[p].distance;
        extList[p].distance = static_cast<float>(static_cast<double>(extList[p].distance) * kExtendedPenalty);
    }
}

// A value truncated toward zero, its low 16 bits kept; 254 for NaN and for
// an infinity. The low bits are taken by fmod, which is exact: converting a
// value beyond the 32-bit range would be undefined.
int16_t CutLowBits(double value) {
    if (!std::isfinite(value)) return kDistanceCap;
    return static_cast<int16_t>(static_cast<int32_t>(std::fmod(std::trunc(value), 65536.0)));
}

// A distance cut to an integer, 254 above 254, so a far class cannot wrap
// into a small or negative distance.
int16_t CutCapped(double value) { return value <= kDistanceCap ? CutLowBits(value) : kDistanceCap; }

// An extended class placed ahead of main candidate m: its distance on the
// main scale, kept from overtaking m's distance by halving towards it (the
// sum with the previous output is cut as a whole).
int16_t ExtendedDistance(const Candidate& e, const Candidate& m, float scale, int16_t previous) {
    int16_t v = CutCapped(static_cast<double>(e.distance) / scale);
    if (m.distance < v) v = static_cast<int16_t>(CutLowBits(previous + static_cast<double>(m.distance)) / 2);
    return v;
}

// Interleaves both lists into the result by squared distance until either
// runs out or nine entries are written.
void MergeIntoResult(const Candidate* list, const Candidate* extList, RecogResult* result) {
    float scale = static_cast<float>(static_cast<double>(list[0].rawDistance) / list[0].distance);
    int32_t a = 0, b = 0, k = 0;
    while (k < kMaxResults) {
        const Candidate& m = list[a];
        const Candidate& e = extList[b];
        if (m.id == kEndMark || e.id == kEndMark) break;
        if (e.distance < m.rawDistance) {
            result->codes[k] = e.id;
            result->distances[k] = ExtendedDistance(e, m, scale, k == 0 ? 0 : result->distances[k - 1]);
            ++b;
        } else {
            result->codes[k] = m.id;
            result->distances[k] = CutCapped(m.distance);
            ++a;
        }
        ++k;
    }
    result->codes[k] = kEndMark;
    result->distances[k] = 0x7FFF;
}

}  // namespace

int32_t MatchExtendedModel(RecogResult* result) {
    const Candidate* list = modelStore.candidateList;
    int32_t thresholdEntry = ThresholdCandidate(list);
    if (thresholdEntry < 0) return StatusOk;

    int32_t classCount = modelStore.extClassCount;
    Candidate* extList = static_cast<Candidate*>(std::malloc(sizeof(Candidate) * (static_cast<size_t>(classCount) + 1)));
    if (extList == nullptr) return StatusNoMemory;
    modelStore.extList = extList;
    CompleteNearest(extList, MeasureFirstPass(extList, classCount));
    float threshold = static_cast<float>(static_cast<double>(list[thresholdEntry].rawDistance) * kThresholdFactor);
    int32_t offered = FilterCandidates(extList, threshold);
    if (offered > 0) {
        SortCandidates(extList, offered, kOfferedClasses);
        PenaliseOffered(extList);
        MergeIntoResult(list, extList, result);
    }
    std::free(extList);
    modelStore.extList = nullptr;
    return StatusOk;
}
