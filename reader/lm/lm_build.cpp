/*
 * Fits a backoff n-gram model to lines of text. Build gives characters ids, wraps each line in a
 * start and an end mark, and counts n-grams as 64-bit keys with the newest id in the low 16 bits.
 * AdjustedCounts derives the counts that probabilities come from, while the raw ones decide
 * pruning. FitUnigrams fills order 1, then FitOrder adds one order at a time, scoring through the
 * half-built model itself, so orders must be fitted from low to high.
 */
#include "lm/lm_build.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <stdexcept>
#include <unordered_map>

namespace {

constexpr float kNever = -99.0f;  // log10 of the probability of the start mark

using Counts = std::vector<std::pair<uint64_t, uint32_t>>;  // sorted by key

// Keeps the newest n ids of a key: Mask(2) is 0xFFFFFFFF. Order 4 fills all 64 bits and is
// answered apart, since shifting a 64-bit value by 64 is undefined.
uint64_t Mask(int n) { return n >= 4 ? ~0ULL : (1ULL << (16 * n)) - 1; }
uint16_t FirstId(uint64_t key, int n) { return static_cast<uint16_t>(key >> (16 * (n - 1))); }

// The three discounts of an order, for counts 1, 2 and 3 or more, from how
// many n-grams have each of the counts 1 to 4.
struct Discounts {
    double d[4] = {0.0, 0.5, 1.0, 1.5};

    explicit Discounts(const Counts& counts) {
        double n[5] = {};
        for (const auto& [key, count] : counts)
            if (count <= 4) ++n[count];
        // The formulas divide by n[1], n[2] and n[3], and a zero n[4] would raise the last
        // discount to the full 3, so the defaults stay in these cases.
        if (n[1] == 0 || n[2] == 0 || n[3] == 0 || n[4] == 0) return;
        // With n[1] to n[4] = 40, 20, 10, 5, y is 40 / 80 = 0.5 and the discounts come to 0.5,
        // 1.25 and 2. The clamps keep a discount from exceeding its count, so count minus discount
        // never goes negative.
        double y = n[1] / (n[1] + 2 * n[2]);
        d[1] = std::clamp(1 - 2 * y * n[2] / n[1], 0.0, 1.0);
        d[2] = std::clamp(2 - 3 * y * n[3] / n[2], 0.0, 2.0);
        d[3] = std::clamp(3 - 4 * y * n[4] / n[3], 0.0, 3.0);
    }
    double Of(uint32_t count) const { return d[std::min<uint32_t>(count, 3)]; }
};

Counts Sorted(const std::unordered_map<uint64_t, uint32_t>& map) {
    Counts counts(map.begin(), map.end());
    // A hash map has no fixed order; sorting also puts n-grams of the same context side by side,
    // which FitOrder relies on.
    std::sort(counts.begin(), counts.end());
    return counts;
}

// The raw counts of every order: counts[n - 1] holds the n-grams of the
// lines with a start mark before and an end mark after each.
std::vector<Counts> RawCounts(const std::vector<std::vector<uint16_t>>& sequences, int order) {
    std::vector<std::unordered_map<uint64_t, uint32_t>> maps(order);
    for (const std::vector<uint16_t>& ids : sequences)
        for (size_t end = 1; end < ids.size(); ++end) {
            uint64_t key = 0;
            // Each pass puts the next older id above those already in the key. For ids 1, 5, 7 and
            // end 2 the keys hold 7, then 5 7, then 1 5 7. The limit end + 1 stops the walk at the
            // start mark.
            for (int n = 1; n <= order && n <= static_cast<int>(end) + 1; ++n) {
                key |= static_cast<uint64_t>(ids[end - (n - 1)]) << (16 * (n - 1));
                ++maps[n - 1][key];
            }
        }
    std::vector<Counts> counts;
    for (const auto& map : maps) counts.push_back(Sorted(map));
    return counts;
}

// The counts Kneser-Ney estimates from: below the highest order, how many
// different characters precede an n-gram, except for n-grams at the start
// of a line, which keep their raw counts.
std::vector<Counts> AdjustedCounts(const std::vector<Counts>& raw) {
    int order = static_cast<int>(raw.size());
    std::vector<Counts> adjusted(order);
    adjusted[order - 1] = raw[order - 1];
    for (int n = 1; n < order; ++n) {
        std::unordered_map<uint64_t, uint32_t> preceded;
        for (const auto& [key, count] : raw[n]) ++preceded[key & Mask(n)];
        // Walking raw[n - 1] in order keeps adjusted[n - 1] sorted and parallel to it, index for
        // index, which FitOrder needs. Nothing precedes a start mark, so predecessors would count
        // 0 there.
        for (const auto& [key, count] : raw[n - 1])
            adjusted[n - 1].push_back({key, FirstId(key, n) == CharLm::kBegin ? count : preceded[key]});
    }
    return adjusted;
}

}  // namespace

class CharLmBuilder {
public:
    static CharLm Build(const std::vector<std::u32string>& lines, const LmBuildOptions& options);

private:
    static void FitUnigrams(CharLm& lm, const Counts& adjusted);
    static void FitOrder(CharLm& lm, int n, const Counts& adjusted, const Counts& raw, uint32_t minCount);
    // log10 P(id | the last n - 1 ids of context key) under the orders below n.
    static float LowerScore(CharLm& lm, int n, uint64_t contextKey, uint16_t id);
};

float CharLmBuilder::LowerScore(CharLm& lm, int n, uint64_t contextKey, uint16_t id) {
    // The context key holds n - 1 ids; the loop drops the oldest and copies the other n - 2,
    // oldest first. For n = 2 the state stays empty and the unigrams answer.
    LmState state;
    for (int k = n - 3; k >= 0; --k) state.history[state.length++] = static_cast<uint16_t>(contextKey >> (16 * k));
    LmState next;
    return lm.Score(state, id, next);
}

// The mass taken off by the discounts is spread evenly over all ids but the start mark, so the
// probabilities sum to one and kUnknown, with count 0, still gets a share.
void CharLmBuilder::FitUnigrams(CharLm& lm, const Counts& adjusted) {
    size_t vocabulary = lm.characters_.size();
    std::vector<uint32_t> count(vocabulary, 0);
    for (const auto& [key, c] : adjusted) count[key] = c;
    Counts all;
    double total = 0;
    for (size_t id = 0; id < vocabulary; ++id)
        if (id != CharLm::kBegin) {
            all.push_back({id, count[id]});
            total += count[id];
        }
    Discounts discounts(all);
    double left = 0;
    for (const auto& [id, c] : all) left += c > 0 ? discounts.Of(c) : 0.0;
    double uniform = left / total / static_cast<double>(vocabulary - 1);
    CharLm::Table& table = lm.tables_[0];
    for (size_t id = 0; id < vocabulary; ++id) {
        table.keys.push_back(id);
        double p = (std::max(count[id] - discounts.Of(count[id]), 0.0) + 0.0) / total + uniform;
        table.logProbs.push_back(id == CharLm::kBegin ? kNever : static_cast<float>(std::log10(p)));
    }
}

void CharLmBuilder::FitOrder(CharLm& lm, int n, const Counts& adjusted, const Counts& raw, uint32_t minCount) {
    Discounts discounts(adjusted);
    CharLm::Table& table = lm.tables_[n - 1];
    CharLm::Table& contexts = lm.tables_[n - 2];
    contexts.backoffs.assign(contexts.keys.size(), 0.0f);
    // Limits Score to the finished orders while this one is being filled.
    lm.order_ = n - 1;
    for (size_t first = 0; first < adjusted.size();) {
        uint64_t context = adjusted[first].first >> 16;
        size_t end = first;
        double total = 0, left = 0;
        for (; end < adjusted.size() && adjusted[end].first >> 16 == context; ++end) {
            total += adjusted[end].second;
            left += discounts.Of(adjusted[end].second);
        }
        // Negative when the context itself was pruned; its n-grams are then left out too, as there
        // is no entry to hold their backoff weight.
        int64_t stored = lm.Find(n - 1, context);
        double kept = 0, keptLower = 0;
        for (size_t k = first; k < end && stored >= 0; ++k) {
            // A pruned n-gram has already counted in total and left, so its mass goes to the
            // backoff weight.
            if (raw[k].second < minCount) continue;
            uint16_t id = static_cast<uint16_t>(adjusted[k].first & 0xFFFF);
            double lower = std::pow(10.0, LowerScore(lm, n, context, id));
            double p = (adjusted[k].second - discounts.Of(adjusted[k].second)) / total + left / total * lower;
            table.keys.push_back(adjusted[k].first);
            table.logProbs.push_back(static_cast<float>(std::log10(p)));
            kept += p;
            keptLower += lower;
        }
        // Scales the lower orders to fill what the kept n-grams leave: kept 0.6 and keptLower 0.2
        // give 0.4 / 0.8 = 0.5, stored as about -0.301. The floors keep the logarithm finite when
        // a sum reaches one. With nothing kept the weight stays 0, a factor of one.
        if (stored >= 0 && kept > 0)
            contexts.backoffs[stored] = static_cast<float>(std::log10(std::max(1.0 - kept, 1e-12) / std::max(1.0 - keptLower, 1e-12)));
        first = end;
    }
    lm.order_ = n;
}

CharLm CharLmBuilder::Build(const std::vector<std::u32string>& lines, const LmBuildOptions& options) {
    if (options.order < 1 || options.order > CharLm::kMaxOrder) throw std::invalid_argument("order out of range");
    CharLm lm;
    std::map<char32_t, uint16_t> ids;
    for (const std::u32string& line : lines)
        for (char32_t c : line)
            if (c != U' ' && c != U'\t') ids.emplace(CharLm::Fold(c), 0);
    if (ids.size() + 3 > 0xFFFF) throw std::invalid_argument("too many characters for the model");
    lm.characters_ = {0, 1, 2};
    for (auto& [c, id] : ids) {
        id = static_cast<uint16_t>(lm.characters_.size());
        lm.characters_.push_back(c);
    }
    lm.IndexCharacters();
    std::vector<std::vector<uint16_t>> sequences;
    for (const std::u32string& line : lines) {
        std::vector<uint16_t> sequence{CharLm::kBegin};
        for (char32_t c : line)
            if (c != U' ' && c != U'\t') sequence.push_back(lm.Id(c));
        sequence.push_back(CharLm::kEnd);
        sequences.push_back(std::move(sequence));
    }
    std::vector<Counts> raw = RawCounts(sequences, options.order);
    std::vector<Counts> adjusted = AdjustedCounts(raw);
    lm.tables_.resize(options.order);
    lm.order_ = 1;
    FitUnigrams(lm, adjusted[0]);
    for (int n = 2; n <= options.order; ++n) FitOrder(lm, n, adjusted[n - 1], raw[n - 1], options.minCount[n - 1]);
    lm.IndexTables();
    return lm;
}

CharLm BuildCharLm(const std::vector<std::u32string>& lines, const LmBuildOptions& options) {
    return CharLmBuilder::Build(lines, options);
}
