// Renders every class that an evaluation font covers, recognises each
// render through the shared library and tallies the answers.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "classes/class_table.h"
#include "lookalike_groups.h"
#include "render/render.h"

enum class Condition { Clean, Degraded };
enum CharGroup { Kana, Kanji, Alphanumeric, Symbol, GroupCount };

CharGroup GroupOf(uint16_t code);

struct Counts {
    int64_t samples = 0;
    int64_t top1 = 0;       // first answer is the truth
    int64_t lookAlike = 0;  // first answer is the truth or one of its look-alikes
    int64_t amongNine = 0;  // the truth is one of the answers
};

struct Tally {
    Counts all;
    Counts group[GroupCount];
    int64_t clearOfSecond = 0, clearOfSecondRight = 0;  // flag set; and the first answer right
    int64_t clearOfFourth = 0, clearOfFourthRight = 0;
    int64_t markMisreads = 0;  // misread as the same kana with another voicing mark
    int64_t voicedAgainstSemiVoiced = 0;  // of those, the voiced and the semi-voiced form for each other
    double recognitionSeconds = 0.0;  // time inside RecogJapaneseChar only
};

struct EvalRow {
    std::string font;
    int32_t pixelSize;
    Condition condition;
    bool extendedSet;  // the classes of the extended inventory
    Tally tally;
};

// A render that came back wrong (not even a look-alike).
struct Misread {
    Cell cell;
    uint16_t truth;
    uint16_t answer;  // 0xFFFF when nothing came back
    bool vertical;
    int32_t pixelSize;
};

struct EvalResult {
    std::vector<EvalRow> rows;
    // (truth, answer) of misreads, clean and degraded renders apart
    std::map<std::pair<uint16_t, uint16_t>, int64_t> confusions[2];
    std::vector<Misread> misreads;                                // the first ones, for the picture
};

struct EvalSettings {
    std::vector<std::string> fonts;
    std::vector<int32_t> pixelSizes;
    size_t keptMisreads = 0;
    bool extended = false;  // the library is loaded in extended mode: read the extended classes too
};

// Degradation of one sample, drawn from its seed: slight rotation, blur,
// grain, a threshold that thins or thickens strokes, and every other sample
// scanned from a finer 1-bit print.
RenderOptions DegradedOptions(int32_t pixelSize, uint64_t seed);

// Recognises with the model that the library has loaded.
EvalResult RunEvaluation(const ClassTable& classes, const LookAlikeGroups& groups, const EvalSettings& settings);

void PrintTable(const EvalResult& result);
// The most frequent misreads, of clean and of degraded renders; with
// marksOnly those between kana that differ only in their voicing mark.
void PrintConfusions(const EvalResult& result, size_t count, bool marksOnly, const LookAlikeGroups& groups);
