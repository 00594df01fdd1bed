// Where the trained model puts the recogniser's distances: the 5th and 95th
// percentile of the right first answer's distance on held-out renders.
#pragma once

inline constexpr double kRightDistanceLow = 45.6;
inline constexpr double kRightDistanceHigh = 72.6;

// The range the refinement's window and steps and the line reader's
// weights were tuned on; both work on it and the shipped model is mapped
// to the range above at the end.
inline constexpr double kReferenceRightLow = 40.0;
inline constexpr double kReferenceRightHigh = 85.0;
