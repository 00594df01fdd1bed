// Finding and undoing the skew of a page of text.
#pragma once
#include "page_layout.h"

// The angle in degrees (counter-clockwise positive) by which the lines or
// the columns of the page are turned, whichever of the two shows the
// clearer alignment; 0 when neither is clear or the turn is too small to
// matter.
float FindSkew(Pix* page);
