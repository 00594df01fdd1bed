// Groups of characters whose printed shapes are (nearly) the same, read from
// tools/data/lookalike_groups.txt: one group a line, '#' lines are comments.
#pragma once
#include <cstdint>
#include <map>
#include <string>

struct LookAlikeGroups {
    std::map<uint16_t, int> groupOf;  // code -> group number; codes in no group are absent

    // True when a and b are the same code or lie in one group.
    bool Same(uint16_t a, uint16_t b) const;
};

// How a misread stands to its truth by voicing mark, the answer's
// look-alikes counted as the answer (べ read as ペ is べ read as ぺ):
// another mark of the same kana, and among those, the voiced and the
// semi-voiced form taken for each other.
enum class MarkMisread { None, OtherMark, VoicedAgainstSemiVoiced };
MarkMisread MarkMisreadOf(uint16_t truth, uint16_t answer, const LookAlikeGroups& groups);

// Throws std::runtime_error when the file cannot be read, a line is not
// UTF-8 or a character stands in two groups.
LookAlikeGroups LoadLookAlikeGroups(const std::string& path);
