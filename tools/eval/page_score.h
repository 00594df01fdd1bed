// Character accuracy of a page's reading: 1 - edit distance / length of
// the truth, whitespace ignored, full-width Latin as ASCII, the letters the
// model keeps only as capitals as those, and look-alikes as one.
#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "lookalike_groups.h"

struct TextScore {
    size_t characters = 0;  // of the truth
    size_t errors = 0;      // edit distance
};

class PageScorer {
public:
    explicit PageScorer(LookAlikeGroups groups) : groups_(std::move(groups)) {}

    // Both in UTF-8; text that is not UTF-8 counts as read wholly wrong.
    TextScore Score(const std::string& truth, const std::string& read) const;

private:
    std::vector<char32_t> Canonical(const std::string& text) const;
    std::optional<int> GroupOf(char32_t c) const;
    LookAlikeGroups groups_;
};
