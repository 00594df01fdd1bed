/*
 * Loads look-alike groups into one map from code to group number and answers two questions from
 * it: whether two codes count as the same, and whether a misread is a matter of voicing mark. Both
 * only read the map; with an empty one they compare the bare codes.
 */
#include "lookalike_groups.h"

#include <fstream>
#include <optional>
#include <stdexcept>
#include <vector>

#include "classes/class_table.h"
#include "text/utf8.h"

bool LookAlikeGroups::Same(uint16_t a, uint16_t b) const {
    if (a == b) return true;
    auto ga = groupOf.find(a), gb = groupOf.find(b);
    // Both lookups are checked first, so two codes that are in no group don't match through their
    // absence.
    return ga != groupOf.end() && gb != groupOf.end() && ga->second == gb->second;
}

MarkMisread MarkMisreadOf(uint16_t truth, uint16_t answer, const LookAlikeGroups& groups) {
    // The answer comes first, then the rest of its group in code order; the first reading that
    // differs from the truth only in its mark decides.
    std::vector<uint16_t> readings = {answer};
    if (auto g = groups.groupOf.find(answer); g != groups.groupOf.end())
        for (const auto& [code, group] : groups.groupOf)
            if (group == g->second && code != answer) readings.push_back(code);
    for (uint16_t read : readings) {
        if (!DifferOnlyInMark(truth, read)) continue;
        const KanaMark a = MarkOf(truth), b = MarkOf(read);
        const bool voicedAgainstSemi = (a == KanaMark::Voiced && b == KanaMark::SemiVoiced) ||
                                       (a == KanaMark::SemiVoiced && b == KanaMark::Voiced);
        return voicedAgainstSemi ? MarkMisread::VoicedAgainstSemiVoiced : MarkMisread::OtherMark;
    }
    return MarkMisread::None;
}

LookAlikeGroups LoadLookAlikeGroups(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be opened");
    LookAlikeGroups groups;
    std::string line;
    int group = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::optional<std::vector<char32_t>> points = DecodeUtf8(line);
        if (!points) throw std::runtime_error(path + ": a line is not UTF-8");
        for (char32_t c : *points) {
            if (c == U' ' || c == U'\t') continue;
            if (c > 0xFFFF) throw std::runtime_error(path + ": a character outside the basic plane");
            // emplace reports false for a code already present, so a repeat throws even within one
            // line.
            if (!groups.groupOf.emplace(static_cast<uint16_t>(c), group).second)
                throw std::runtime_error(path + ": " + CodeToText(static_cast<uint16_t>(c)) + " stands in two groups");
        }
        ++group;
    }
    return groups;
}
