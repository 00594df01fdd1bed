// The pitch of code set in one monospace face, from the distances between
// the centres of neighbouring glyphs: most of them one pitch or a whole
// number of pitches (across spaces) apart, whatever their ink.
#pragma once
#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "median.h"

// At least this many distances, and this share of them, a whole number of
// their median apart within this share of it.
inline constexpr size_t kMonospacePairs = 5;
inline constexpr double kMonospaceSpread = 0.08;
inline constexpr double kMonospaceShare = 0.8;

// How many of the distances lie off a whole number of pitches by more than
// spread of one.
inline size_t OffGrid(const std::vector<double>& distances, double pitch, double spread = kMonospaceSpread) {
    return std::count_if(distances.begin(), distances.end(), [&](double d) {
        double pitches = std::max(1.0, std::round(d / pitch));
        return std::abs(d - pitches * pitch) > spread * pitch;
    });
}

inline std::optional<double> MonospacePitch(const std::vector<double>& distances) {
    if (distances.size() < kMonospacePairs) return std::nullopt;
    double pitch = UpperMedian(distances);
    if (distances.size() - OffGrid(distances, pitch) < kMonospaceShare * distances.size()) return std::nullopt;
    return pitch;
}
