/*
 * Each combination of font, pixel size, condition and class set becomes one row of results:
 * RunEvaluation renders the classes, Recognise has the library read each render, and Record adds
 * the answer to the row's tally and to the confusions and misreads shared by the whole run. The
 * library must be loaded before RunEvaluation is called, because a status other than StatusOk ends
 * the run with an exception. Degradation is drawn from seeds built out of the loop's own indices,
 * so a repeated run degrades the same sample in the same way. PrintTable and PrintConfusions only
 * format the finished result.
 */
#include "evaluation.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>

#include "ovilen.h"
#include "text/utf8.h"

namespace {

// splitmix64, so that a sample's degradation depends on its seed alone.
uint64_t Mix(uint64_t x) {
    // The addition comes first because the steps after it map zero to zero. The arithmetic is
    // unsigned, so overflow wraps as intended.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

double Uniform(uint64_t& state, double low, double high) {
    state = Mix(state);
    return low + (high - low) * static_cast<double>(state >> 11) * (1.0 / 9007199254740992.0);
}

void Count(Counts& c, bool top1, bool lookAlike, bool amongNine) {
    c.samples += 1;
    c.top1 += top1;
    c.lookAlike += lookAlike;
    c.amongNine += amongNine;
}

struct Answer {
    RecogResult result;
    double seconds;
};

// The view is built before the clock starts, so the time covers the library call alone. A failed
// call throws instead of counting as a misread, which would distort the accuracy.
Answer Recognise(const Cell& cell, uint8_t charsetFlags) {
    CharImageView view(cell, charsetFlags);
    Answer a{};
    auto start = std::chrono::steady_clock::now();
    int32_t status = RecogJapaneseChar(&view.image, &a.result);
    a.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (status != StatusOk) throw std::runtime_error("recognition failed with status " + std::to_string(status));
    return a;
}

void Record(const ClassEntry& entry, const Cell& cell, int32_t pixelSize, Condition condition, const Answer& a,
            const LookAlikeGroups& groups, size_t keptMisreads, Tally& tally, EvalResult& out) {
    const RecogResult& r = a.result;
    const uint16_t first = r.codes[0];
    const bool top1 = first == entry.code;
    // 0xFFFF stands for no answer, so it is ruled out before the groups are asked.
    const bool lookAlike = first != 0xFFFF && groups.Same(first, entry.code);
    bool amongNine = false;
    // The answers end at the first 0xFFFF or after nine, whichever comes first.
    for (int k = 0; k < 9 && r.codes[k] != 0xFFFF; ++k) amongNine = amongNine || r.codes[k] == entry.code;
    Count(tally.all, top1, lookAlike, amongNine);
    Count(tally.group[GroupOf(entry.code)], top1, lookAlike, amongNine);
    tally.clearOfSecond += r.clearOfSecond != 0;
    tally.clearOfSecondRight += r.clearOfSecond != 0 && top1;
    tally.clearOfFourth += r.clearOfFourth != 0;
    tally.clearOfFourthRight += r.clearOfFourth != 0 && top1;
    tally.recognitionSeconds += a.seconds;
    // A look-alike counts as read correctly from here on: it enters neither the mark counts, the
    // confusions nor the picture, even when top1 is false.
    if (lookAlike) return;
    const MarkMisread mark = MarkMisreadOf(entry.code, first, groups);
    tally.markMisreads += mark != MarkMisread::None;
    tally.voicedAgainstSemiVoiced += mark == MarkMisread::VoicedAgainstSemiVoiced;
    out.confusions[static_cast<int>(condition)][{entry.code, first}] += 1;
    // Pictures are kept in the order of the run until the limit is reached, so early fonts and
    // sizes fill the list first; the confusion counts above have no such limit.
    if (out.misreads.size() < keptMisreads)
        out.misreads.push_back({cell, entry.code, first, entry.direction == Direction::Vertical, pixelSize});
}

double Percent(int64_t part, int64_t whole) { return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0; }

}  // namespace

// The result indexes Tally::group, and PrintTable prints that array under fixed headings, so the
// order of the groups must match them. Only full-width letters and digits are Alphanumeric: U+FF21
// is, while ASCII U+0041 falls through to Symbol, as does 々 (U+3005), which lies below the kana
// range.
CharGroup GroupOf(uint16_t code) {
    if (code >= 0x3041 && code <= 0x30FF && code != 0x30FB) return Kana;  // ・ is punctuation
    if (code >= 0x4E00 && code <= 0x9FFF) return Kanji;
    if ((code >= 0xFF10 && code <= 0xFF19) || (code >= 0xFF21 && code <= 0xFF3A) || (code >= 0xFF41 && code <= 0xFF5A))
        return Alphanumeric;
    return Symbol;
}

RenderOptions DegradedOptions(int32_t pixelSize, uint64_t seed) {
    // Blur above 0.6 px with a threshold above 0.6 erases the hairlines of a
    // Mincho face at 24 px altogether: such renders are no longer legible to
    // a reader either, so the ranges stop short of that corner.
    uint64_t state = seed;
    RenderOptions o;
    o.pixelSize = pixelSize;
    o.rotation = static_cast<float>(Uniform(state, -2.0, 2.0));
    o.threshold = static_cast<float>(Uniform(state, 0.35, 0.65));
    o.blur = static_cast<float>(Uniform(state, 0.3, 0.6));
    o.noise = static_cast<float>(Uniform(state, 0.0, 0.1));
    // Neither this line nor the next advances the state; the constant mixed in below keeps the
    // noise seed apart from the hash whose low bit is used here.
    o.scanned = (Mix(state) & 1) != 0;
    o.seed = Mix(state ^ 0x5DEECE66Dull);
    return o;
}

EvalResult RunEvaluation(const ClassTable& classes, const LookAlikeGroups& groups, const EvalSettings& settings) {
    EvalResult out;
    for (size_t f = 0; f < settings.fonts.size(); ++f) {
        Font font(settings.fonts[f]);
        for (int32_t size : settings.pixelSizes) {
            for (Condition condition : {Condition::Clean, Condition::Degraded}) {
                for (bool extendedSet : {false, true}) {
                    if (extendedSet && !settings.extended) continue;
                    EvalRow row{font.FamilyName(), size, condition, extendedSet, {}};
                    for (const ClassEntry& entry : extendedSet ? classes.ext : classes.main) {
                        // Classes the font lacks are left out of the sample count, so n can differ
                        // between fonts.
                        if (!font.HasGlyph(entry.code)) continue;
                        // Each index has its own bits: font 1, 24 px, extended set and entry 5
                        // give 0x0001001800010005 before mixing. Skipped classes therefore do not
                        // shift the degradation of those after them. An entry index must stay
                        // below 65536 to keep clear of the set's bit.
                        const uint64_t seed = Mix((f << 48) ^ (static_cast<uint64_t>(size) << 32) ^
                                                  (static_cast<uint64_t>(extendedSet) << 16) ^ static_cast<uint64_t>(entry.index));
                        RenderOptions options;
                        if (condition == Condition::Degraded) options = DegradedOptions(size, seed);
                        // Clean renders keep the default options, so the size has to be set here
                        // for them.
                        options.pixelSize = size;
                        options.turned = entry.rotated;
                        std::optional<Cell> cell = RenderCharacter(font, entry.code, options);
                        if (!cell) continue;
                        // Vertical-only forms are read in vertical text, horizontal-only
                        // ones in horizontal text; the rest as horizontal text.
                        const uint8_t flags = entry.direction == Direction::Vertical ? 1 : 0;
                        Record(entry, *cell, size, condition, Recognise(*cell, flags), groups, settings.keptMisreads, row.tally,
                               out);
                    }
                    // Progress goes to stderr, apart from the table on stdout, and is printed
                    // before the row is moved away.
                    std::fprintf(stderr, "  %s %d px %s%s: %lld samples\n", row.font.c_str(), size,
                                 condition == Condition::Clean ? "clean" : "degraded", extendedSet ? " extended" : "",
                                 static_cast<long long>(row.tally.all.samples));
                    out.rows.push_back(std::move(row));
                }
            }
        }
    }
    return out;
}

void PrintTable(const EvalResult& result) {
    std::printf("%-24s %4s %-8s %-4s %6s %7s %7s %7s | %7s %7s %7s %7s %5s %4s | %-14s %-14s | %8s\n", "font", "px", "renders",
                "set", "n", "top-1", "alike", "nine", "kana", "kanji", "alnum", "symbol", "marks", "v/sv", "2nd-clear", "4th-clear", "chars/s");
    for (const EvalRow& row : result.rows) {
        const Tally& t = row.tally;
        const Counts& a = t.all;
        std::printf("%-24.24s %4d %-8s %-4s %6lld %6.2f%% %6.2f%% %6.2f%% |", row.font.c_str(), row.pixelSize,
                    row.condition == Condition::Clean ? "clean" : "degraded", row.extendedSet ? "ext" : "main",
                    static_cast<long long>(a.samples),
                    Percent(a.top1, a.samples), Percent(a.lookAlike, a.samples), Percent(a.amongNine, a.samples));
        for (const Counts& g : t.group) {
            if (g.samples == 0) std::printf(" %7s", "-");
            else std::printf(" %6.2f%%", Percent(g.lookAlike, g.samples));
        }
        // Of 1000 samples, 800 with the flag set and 792 of those right print as 99.0% of 80.0%.
        std::printf(" %5lld %4lld | %5.1f%% of %4.1f%% | %5.1f%% of %4.1f%% | %8.0f\n", static_cast<long long>(t.markMisreads),
                    static_cast<long long>(t.voicedAgainstSemiVoiced), Percent(t.clearOfSecondRight, t.clearOfSecond),
                    Percent(t.clearOfSecond, a.samples), Percent(t.clearOfFourthRight, t.clearOfFourth),
                    Percent(t.clearOfFourth, a.samples), t.recognitionSeconds > 0 ? a.samples / t.recognitionSeconds : 0.0);
    }
    std::printf("top-1: first answer is the truth; alike: or one of its look-alikes; nine: the truth is among the answers.\n"
                "set: main classes, or ext, the extended inventory (with --extended). kana .. symbol: alike, per group.\n"
                "marks: kana read as the same kana with another voicing mark (ぶ as ぷ or ふ, べ as ペ), a look-alike of the answer\n"
                "counting as the answer; v/sv: of those, the voiced and the semi-voiced form for each other (ぶ as ぷ, ぽ as ぼ). N-clear: how often the first answer is the truth when the flag is set,\n"
                "of the share of renders that set it. chars/s: time inside RecogJapaneseChar.\n");
}

void PrintConfusions(const EvalResult& result, size_t count, bool marksOnly, const LookAlikeGroups& groups) {
    for (Condition condition : {Condition::Clean, Condition::Degraded}) {
        std::vector<std::pair<int64_t, std::pair<uint16_t, uint16_t>>> sorted;
        // Filtering comes before the cut to count, so the marks list can fill up with mark
        // misreads however rare they are among all confusions.
        for (const auto& [pair, n] : result.confusions[static_cast<int>(condition)])
            if (!marksOnly || MarkMisreadOf(pair.first, pair.second, groups) != MarkMisread::None) sorted.push_back({n, pair});
        // Equal counts are ordered by truth and then answer code, which keeps the listing the same
        // from run to run.
        std::sort(sorted.begin(), sorted.end(),
                  [](const auto& a, const auto& b) { return a.first != b.first ? a.first > b.first : a.second < b.second; });
        std::printf("\nMost frequent %s of %s renders (truth -> answer, count over all fonts and sizes):\n",
                    marksOnly ? "voicing-mark misreads" : "misreads", condition == Condition::Clean ? "clean" : "degraded");
        for (size_t i = 0; i < sorted.size() && i < count; ++i) {
            const auto& [n, pair] = sorted[i];
            std::printf("  %s U+%04X -> %s U+%04X  %lld\n", CodeToText(pair.first).c_str(), pair.first,
                        pair.second == 0xFFFF ? "(none)" : CodeToText(pair.second).c_str(), pair.second,
                        static_cast<long long>(n));
        }
    }
}
