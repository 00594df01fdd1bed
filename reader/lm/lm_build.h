// Fitting a character n-gram model to lines of text: interpolated modified
// Kneser-Ney (continuation counts below the highest order, three discounts
// per order from the counts of counts), rare n-grams pruned, and the
// backoff weights set so that the probabilities after every history sum to
// one over the vocabulary.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "lm/char_lm.h"

struct LmBuildOptions {
    int order = 4;
    // An n-gram of order n is kept when it occurs at least minCount[n - 1] times.
    std::array<uint32_t, CharLm::kMaxOrder> minCount = {1, 1, 2, 2};
};

// The model of lines (white space left out). Deterministic: the same lines
// give the same model, bit for bit.
CharLm BuildCharLm(const std::vector<std::u32string>& lines, const LmBuildOptions& options);
