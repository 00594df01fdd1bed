#include "page_score.h"

#include <algorithm>
#include <optional>

#include "text/utf8.h"

namespace {

bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\n' || c == U'\r' || c == U'\u3000'; }

// ASCII as its full-width form, which the look-alike groups list, and the
// lower-case letters that normalise to their capitals' shapes as capitals,
// so a character compares the same whatever width the truth or the reading
// gives it.
char32_t Fold(char32_t c) {
    if (c >= 0x21 && c <= 0x7E) c += 0xFEE0;
    if (c == U'ｃ' || c == U'ｏ' || c == U'ｓ' || c == U'ｖ' || c == U'ｗ' || c == U'ｘ' || c == U'ｚ') c -= 0x20;
    return c;
}

// Characters of one look-alike group compare as the group's number,
// placed above every code point.
constexpr char32_t kGroupBase = 0x110000;

size_t EditDistance(const std::vector<char32_t>& a, const std::vector<char32_t>& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

}  // namespace

std::optional<int> PageScorer::GroupOf(char32_t c) const {
    auto group = c <= 0xFFFF ? groups_.groupOf.find(static_cast<uint16_t>(c)) : groups_.groupOf.end();
    if (group == groups_.groupOf.end()) return std::nullopt;
    return group->second;
}

std::vector<char32_t> PageScorer::Canonical(const std::string& text) const {
    std::vector<char32_t> canonical;
    std::optional<std::vector<char32_t>> points = DecodeUtf8(text);
    if (!points) return canonical;
    for (char32_t c : *points) {
        if (IsSpace(c)) continue;
        std::optional<int> group = GroupOf(Fold(c));
        canonical.push_back(group ? kGroupBase + *group : Fold(c));
    }
    return canonical;
}

TextScore PageScorer::Score(const std::string& truth, const std::string& read) const {
    std::vector<char32_t> expected = Canonical(truth), got = Canonical(read);
    return TextScore{expected.size(), EditDistance(expected, got)};
}
