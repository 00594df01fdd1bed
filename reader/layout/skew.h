// Finding and undoing the skew of a page of text.
#pragma once
#include <vector>

#include "page_layout.h"

// The angle in degrees (counter-clockwise positive) by which the lines or
// the columns of the page are turned, whichever of the two shows the
// clearer alignment; 0 when neither is clear or the turn is too small to
// matter.
float FindSkew(Pix* page);

// Turns smaller than this are left alone: they move the end of a line of
// 600 pixels by one row, and of any line by far less than the gap to the
// next.
inline constexpr float kNegligibleDegrees = 0.1f;

struct LinePieces {
    bool vertical = false;
    std::vector<LayoutBox> pieces;
};

// The angle in degrees (counter-clockwise positive) by which the lines of
// a page that is nearly straight are still turned, fitted to the centres
// of their whole characters (pieces about characterSize long): these lie
// on the line's axis, across it within a pixel or two. 0 with too few
// characters in lines to tell.
float ResidualSkew(const std::vector<LinePieces>& lines, int32_t characterSize);

// The page turned a quarter clockwise and halved as the sweep halves it,
// made by halving the page first and turning the half; none when the page
// is too small to halve.
OwnedPix HalvedQuarterTurn(Pix* page);
