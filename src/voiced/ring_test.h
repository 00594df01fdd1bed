// The ring test: is the one piece of ink in the mark corner a ring (the
// semi-voiced mark, closed, nearly closed or filled in) or the two strokes
// of a voiced mark run together?
#pragma once
#include <cstdint>

#include "voiced/contour_measures.h"

// Which contour points MarkContourPoints flags.
inline constexpr uint8_t kInnerSide = 0;  // no neighbour is unswept background
inline constexpr uint8_t kOuterSide = 1;  // a neighbour is swept (240 and up) or the frame

// Judges the component bearing label inside box (left, top, right, bottom)
// of the 576-byte label image, rows of rowLength bytes. Returns -1 for a
// ring, 1 for not a ring, -2 when the piece is too small or its copy cannot
// be allocated. A box outside the label image raises RangeFault.
int32_t RingTest(const uint8_t* labels, int32_t rowLength, int32_t left, int32_t top, int32_t right, int32_t bottom,
                 uint8_t label);

// Sets the flag of every contour point from its eight neighbours in the
// copy after the sweeps and the 255 frame: for kOuterSide 1 when one of
// them is 240 or more, for kInnerSide 1 when none of them is 0.
void MarkContourPoints(const uint8_t* copy, int32_t size, int32_t rows, int32_t columns, Contour* contour,
                       uint8_t mode);

// Mean absolute deviation of the distances from the centre of the 15 x 15
// grid over the points of grid whose flag is nonzero (select 1) or zero
// (select 0). NaN when no point is selected, so every comparison with it fails.
float RadiusSpread(const Contour& grid, uint8_t select);
