/*
 * Copies the merged candidates into the caller's result and slips a look-alike in after each
 * candidate that has one. It edits modelStore.candidateList in place, so the confidence flags
 * computed afterwards see the alternates too. The list must already hold character codes, not
 * class indices, when this runs.
 */
#include "api/look_alikes.h"

#include <cmath>
#include <cstring>

#include "model/model_store.h"

// The code column is a class of the model; its alternate is not.
const uint16_t lookAlikeCodes[kLookAlikeCount] = {
    0x3042, 0x3044, 0x3046, 0x3048, 0x304A, 0x3064, 0x3078, 0x3079, 0x3084, 0x3086, 0x3088, 0x308F, 0x30A2,
    0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB, 0x30B1, 0x30C3, 0x30DA, 0x30E3, 0x30E5, 0x30E7, 0x30EF,
};
// Paired with lookAlikeCodes by index: 0x3042 at 0 yields 0x3041.
const uint16_t lookAlikeAlternates[kLookAlikeCount] = {
    0x3041, 0x3043, 0x3045, 0x3047, 0x3049, 0x3063, 0x30D8, 0x30D9, 0x3083, 0x3085, 0x3087, 0x308E, 0x30A1,
    0x30A3, 0x30A5, 0x30A7, 0x30A9, 0x30F5, 0x30F6, 0x30C4, 0x307A, 0x30E4, 0x30E6, 0x30E8, 0x30EE,
};

namespace {

constexpr int32_t kMaxResults = 9;
constexpr float kAlternateLead = 8.0f;
constexpr float kDistanceCap = 254.0f;

// Keeps the alternate from ranking behind the next candidate: a distance of 20 gives 28, or 23 if
// the next one lies at 23.
float AlternateDistance(const Candidate& candidate, const Candidate& following) {
    float own = static_cast<float>(static_cast<double>(candidate.distance) + kAlternateLead);
    float value = own;
    if (following.id != kEndMark && following.distance < own) value = following.distance;
    return value > kDistanceCap ? kDistanceCap : value;
}

}  // namespace

int16_t CutDistance(float distance) {
    // The negated comparison also catches NaN; isfinite is left to catch minus infinity.
    if (!(distance <= kDistanceCap) || !std::isfinite(distance)) return 254;
    // The low 16 bits taken by fmod, which is exact: a conversion of a
    // distance below the range of the integer types would be undefined.
    return static_cast<int16_t>(static_cast<int32_t>(std::fmod(std::trunc(static_cast<double>(distance)), 65536.0)));
}

int32_t FindCode(uint16_t code, const uint16_t* table, int32_t count) {
    for (int32_t i = 0; i < count; ++i)
        if (table[i] == code) return i;
    return -1;
}

void InsertLookAlikes(RecogResult* result) {
    Candidate* list = modelStore.candidateList;
    int32_t k = 0;
    while (k < kMaxResults && list[k].id != kEndMark) {
        result->codes[k] = list[k].id;
        result->distances[k] = CutDistance(list[k].distance);
        int32_t i = FindCode(list[k].id, lookAlikeCodes, kLookAlikeCount);
        if (i == -1) {
            ++k;
            continue;
        }
        // The ninth entry is already stored, so its alternate is dropped and the end mark goes to
        // slot 9.
        if (k == kMaxResults - 1) {  // nine entries are the most
            k = kMaxResults;
            continue;
        }
        // Moves entries k + 1 to 8 up by one, writing no further than slot 9.
        std::memmove(&list[k + 2], &list[k + 1], sizeof(Candidate) * (kMaxResults - 1 - k));
        Candidate& alternate = list[k + 1];
        alternate.id = lookAlikeAlternates[i];
        alternate.rawDistance = list[k].rawDistance;
        // Slot k + 2 now holds the former follower, or the end mark.
        alternate.distance = AlternateDistance(list[k], list[k + 2]);
        result->codes[k + 1] = alternate.id;
        result->distances[k + 1] = CutDistance(alternate.distance);
        k += 2;
    }
    result->codes[k] = kEndMark;
    result->distances[k] = 0x7FFF;
}
