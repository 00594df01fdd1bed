// Deciding between the voiced and the semi-voiced member of a kana pair
// from the ink in the mark corner of the top-right quadrant.
#pragma once
#include <cstdint>

inline constexpr int32_t kVoicedTwoStrokes = 1;   // voiced: first member first
inline constexpr int32_t kVoicedRing = -1;        // semi-voiced: second member first
inline constexpr int32_t kVoicedUndecided = -2;

inline constexpr int32_t kQuadrantSide = 24;
inline constexpr int32_t kQuadrantBytes = kQuadrantSide * kQuadrantSide;
inline constexpr int32_t kMaxComponents = 100;
inline constexpr int32_t kMarkRegionRows = 8;

// Inclusive bounds of a labelled piece, or a rectangle of the quadrant.
struct ComponentBox {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

// Where a pair's mark is looked for, and the rectangle its pieces must fit.
struct MarkRegion {
    ComponentBox searchRect;
    ComponentBox containmentRect;
};

// Rows 0 to 5 belong to the voiced pairs; rows 6 and 7 are stored but no
// pair selects them.
extern const MarkRegion markRegionTable[kMarkRegionRows];

// quadrant: 24 x 24 bytes, nonzero = ink; pairIndex 0..5 (a row of
// markRegionTable; outside its rows, RangeFault). Returns kVoicedTwoStrokes,
// kVoicedRing (a ring, or a mark in more than two pieces) or kVoicedUndecided.
int32_t ResolveVoicedPair(const uint8_t* quadrant, int32_t pairIndex);

// Labels the 8-connected pieces of ink of image (rows x columns, nonzero =
// ink) into labels (same size): 1..count, numbered in the order in which
// their surviving labels were created. At most 100 labels are active at a
// time; ink met beyond that stays 0. boxes[k - 1] is the box of piece k.
void LabelComponents(const uint8_t* image, int32_t rows, int32_t columns, int32_t* count, uint8_t* labels,
                     ComponentBox* boxes);

// True when box lies within rect.
bool BoxInside(const ComponentBox& box, const ComponentBox& rect);

// The labels met in search (column by column from the left, each column
// from the top), less those whose box is not inside containment, in the
// order met. A search rectangle outside the label image raises RangeFault.
void SelectMarkComponents(const uint8_t* labels, int32_t rows, int32_t columns, const ComponentBox* boxes,
                          const ComponentBox& search, const ComponentBox& containment, int32_t* count, uint8_t* list);
