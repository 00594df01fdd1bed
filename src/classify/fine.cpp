#include "classify/fine.h"

#include "classify/coarse.h"
#include "classify/projection.h"
#include "model/model_store.h"
#include "voiced/voiced_resolver.h"

namespace {

constexpr float kLeastScore = 5.0f;  // the best score is lifted to this
constexpr int32_t kRanked = 10;
constexpr int32_t kQuadrantSide = kNormSide / 2;

// Voiced / semi-voiced kana pairs (class indices): position 2k holds the
// first member of pair k, position 2k + 1 the second.
constexpr int32_t kVoicedPairTable[12] = {3099, 3100, 3022, 3023, 3095, 3096, 3092, 3093, 3019, 3020, 3089, 3090};

inline float Stored(double value) { return static_cast<float>(value); }

// Entries of the eigen model waiting to be scored side by side.
struct EigenBatch {
    Candidate* entries[kEigenBatch];
    int32_t models[kEigenBatch];
    int32_t count = 0;

    void Score() {
        float scores[kEigenBatch];
        EigenDistances(modelStore.reducedVector, entries, models, count, scores);
        for (int32_t n = 0; n < count; ++n) entries[n]->distance = scores[n];
        count = 0;
    }
};

// Replaces the Euclidean distance of every entry by its class's
// discriminant. Each score depends on its own entry alone, so the classes
// of the eigen model are scored kEigenBatch at a time, in list order, the
// last few together.
void ScoreCandidates() {
    const float* x = modelStore.reducedVector;
    Candidate* list = modelStore.candidateList;
    int32_t diagonal = modelStore.diagonalClassCount;
    int32_t bound = modelStore.topOneOnly ? 1 : modelStore.keptCount;
    EigenBatch batch;
    for (int32_t i = 0; i < bound && list[i].id != kEndMark; ++i) {
        Candidate& entry = list[i];
        int32_t c = static_cast<int16_t>(entry.id);
        if (c < diagonal) {
            entry.distance = DiagonalDistance(x, entry, c);
            continue;
        }
        batch.entries[batch.count] = &entry;
        batch.models[batch.count++] = c - diagonal;
        if (batch.count == kEigenBatch) batch.Score();
    }
    if (batch.count > 0) batch.Score();
}

// Lifts every distance by the amount that brings a best score below 5 up to 5.
void ShiftScores() {
    Candidate* list = modelStore.candidateList;
    if (list[0].id == kEndMark) return;
    float shift = list[0].distance < kLeastScore
                      ? Stored(static_cast<double>(kLeastScore) - static_cast<double>(list[0].distance))
                      : 0.0f;
    for (int32_t i = 0; i < kRanked && list[i].id != kEndMark; ++i)
        list[i].distance = Stored(static_cast<double>(list[i].distance) + static_cast<double>(shift));
}

// Only entry 0 carries a discriminant score; the Euclidean distances of the
// others are scaled so that entry 1 lands at twice entry 0.
void RankClearWinner() {
    Candidate* list = modelStore.candidateList;
    SortCandidates(list + 1, modelStore.keptCount - 1, kRanked - 1);
    ShiftScores();
    if (list[1].id == kEndMark) return;
    float scale = Stored(static_cast<double>(list[1].distance) / (2.0 * static_cast<double>(list[0].distance)));
    for (int32_t i = 1; i < kRanked && list[i].id != kEndMark; ++i)
        list[i].distance = Stored(static_cast<double>(list[i].distance) / static_cast<double>(scale));
}

void RankScored() {
    SortCandidates(modelStore.candidateList, modelStore.keptCount, kRanked);
    ShiftScores();
}

int32_t VoicedPairPosition(uint16_t id) {
    for (int32_t j = 0; j < 12; ++j)
        if (kVoicedPairTable[j] == id) return j;
    return -1;
}

// The two members of a voiced pair differ only in the mark at the top
// right; the resolver looks at that quadrant and may swap them.
void SettleVoicedPair() {
    Candidate* list = modelStore.candidateList;
    int32_t j = VoicedPairPosition(list[0].id);
    if (j < 0 || list[1].id != kVoicedPairTable[j ^ 1]) return;
    uint8_t quadrant[kQuadrantSide * kQuadrantSide];
    for (int32_t r = 0; r < kQuadrantSide; ++r)
        for (int32_t c = 0; c < kQuadrantSide; ++c)
            quadrant[kQuadrantSide * r + c] = modelStore.unpackedImage[kNormSide * r + kQuadrantSide + c];
    int32_t pair = j / 2;
    int32_t decision = ResolveVoicedPair(quadrant, pair);
    uint16_t first = static_cast<uint16_t>(kVoicedPairTable[2 * pair]);
    uint16_t second = static_cast<uint16_t>(kVoicedPairTable[2 * pair + 1]);
    if (decision == kVoicedTwoStrokes) {
        list[0].id = first;
        list[1].id = second;
    } else if (decision == kVoicedRing) {
        list[0].id = second;
        list[1].id = first;
    }
}

}  // namespace

void ClassifyCharacter(const float* features) {
    ProjectFeatures(features, modelStore.reducedVector);
    CoarseClassify();
    ScoreCandidates();
    if (modelStore.topOneOnly)
        RankClearWinner();
    else
        RankScored();
    SettleVoicedPair();
}
