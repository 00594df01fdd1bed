// The two-dot test: are the two pieces of ink in the mark corner the two
// strokes of a voiced mark, or a small ring broken into two arcs?
#pragma once
#include <cstdint>

#include "voiced/voiced_resolver.h"

// The shape of one piece from the first run of each of its box's rows.
struct RowRunProfile {
    float bow;        // (first + last - 2 middle) / meanWidth of the row centres; > 0 bulges left
    float slant;      // last - first: > 0 leans down to the right
    float meanWidth;  // mean length of the first runs
    float maxWidth;   // longest first run
};

// Profile of the component bearing label inside box of the label image
// (size bytes, rows of rowLength). A box reaching outside the image raises
// RangeFault.
void MeasureRowRuns(const uint8_t* labels, int32_t size, int32_t rowLength, const ComponentBox& box, uint8_t label,
                    RowRunProfile* profile);

// Components list[0] (A, met first by the selection) and list[1] (B), with
// boxes[label - 1]: 1 for two strokes, -1 for a broken ring.
int32_t TwoDotTest(const uint8_t* labels, int32_t size, int32_t rowLength, const ComponentBox* boxes,
                   const uint8_t* list);
