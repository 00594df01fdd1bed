#include "classify/extended_model.h"

#include <cmath>
#include <cstdlib>

#include "model/model_store.h"

namespace {

constexpr float kNoDistance = 1e25f;
constexpr int32_t kFirstPassDimensions = 20;
constexpr double kFirstPassMargin = 1.5;
constexpr int32_t kNearestByFirstPass = 6;
constexpr float kThresholdFactor = 1.1f;
constexpr int32_t kOfferedClasses = 5;
constexpr float kExtendedPenalty = 1.4f;
constexpr int32_t kDistanceCap = 254;
constexpr int32_t kMaxResults = 9;

// Sums of this many classes are formed side by side: each sum keeps its own
// order of terms, and the independent chains hide the latency of the
// float-double round trips. The whole pass took 72 us per character with
// eight, 155 us with four and 87 us with sixteen; loading four-value rows
// and transposing them (lanes.h) took 170 to 225 us on these 20-value rows.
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

// Squared distance over dimensions from..to-1, a running sum from 0.
float PartialDistance(const int16_t* mean, int32_t from, int32_t to) {
    const float* x = modelStore.reducedVector;
    float sum = 0.0f;
    for (int32_t j = from; j < to; ++j) sum = AddSquare(sum, Difference(x[j], mean[j]));
    return sum;
}

// The five smallest distances of a pass in s[0..4]; s[5] holds the value
// last pushed out of s[4], never a distance that merely lies between them.
struct BestSlots {
    float s[6] = {kNoDistance, kNoDistance, kNoDistance, kNoDistance, kNoDistance, kNoDistance};

    void Track(float d) {
        if (!(d < s[5])) return;
        int32_t j = 0;
        while (j < 5 && !(d < s[j])) ++j;
        if (j == 5) return;
        for (int32_t t = 5; t > j; --t) s[t] = s[t - 1];
        s[j] = d;
    }
};

// Every extended class gets its index and its distance over the first 20
// dimensions; returns the sixth slot of the pass.
float MeasureFirstPass(Candidate* extList, int32_t classCount) {
    const float* x = modelStore.reducedVector;
    const int16_t* means = modelStore.extClassMeans;
    BestSlots slots;
    int32_t i = 0;
    for (; i + kSideBySide <= classCount; i += kSideBySide) {
        float sums[kSideBySide] = {};
        const int16_t* rows = means + static_cast<size_t>(kDimensionCount) * i;
        for (int32_t j = 0; j < kFirstPassDimensions; ++j)
            for (int32_t e = 0; e < kSideBySide; ++e)
                sums[e] = AddSquare(sums[e], Difference(x[j], rows[kDimensionCount * e + j]));
        for (int32_t e = 0; e < kSideBySide; ++e) {
            extList[i + e] = Candidate{static_cast<uint16_t>(i + e), sums[e], sums[e]};
            slots.Track(sums[e]);
        }
    }
    for (; i < classCount; ++i) {
        float d = PartialDistance(means + static_cast<size_t>(kDimensionCount) * i, 0, kFirstPassDimensions);
        extList[i] = Candidate{static_cast<uint16_t>(i), d, d};
        slots.Track(d);
    }
    extList[classCount].id = kEndMark;
    return slots.s[5];
}

// The nearest classes by the first pass, completed to all 96 dimensions.
void CompleteNearest(Candidate* extList, float sixthSlot) {
    float threshold = static_cast<float>(static_cast<double>(sixthSlot) * kFirstPassMargin);
    int32_t kept = FilterCandidates(extList, threshold);
    SortCandidates(extList, kept, kNearestByFirstPass);
    for (int32_t p = 0; extList[p].id != kEndMark; ++p) {
        const int16_t* mean = modelStore.extClassMeans + static_cast<size_t>(kDimensionCount) * extList[p].id;
        float rest = PartialDistance(mean, kFirstPassDimensions, kDimensionCount);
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

// A distance cut to an integer: 254 above 254, for NaN and for an infinity,
// so a far class cannot wrap into a small or negative distance.
// The low 16 bits are taken by fmod, which is exact: converting a value
// below the 32-bit range would be undefined.
int16_t CutCapped(double value) {
    if (!(value <= kDistanceCap) || std::isinf(value)) return kDistanceCap;
    return static_cast<int16_t>(static_cast<int32_t>(std::fmod(std::trunc(value), 65536.0)));
}

// An extended class placed ahead of main candidate m: its distance on the
// main scale, kept from overtaking m's distance by halving towards it.
int16_t ExtendedDistance(const Candidate& e, const Candidate& m, float scale, int16_t previous) {
    int16_t v = CutCapped(static_cast<double>(e.distance) / scale);
    if (m.distance < v) v = static_cast<int16_t>((previous + CutCapped(m.distance)) / 2);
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
    int32_t thresholdEntry = ThresholdEntry(list);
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
