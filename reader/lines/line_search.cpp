#include "lines/line_search.h"

#include <algorithm>

#include "lines/text_choice.h"

namespace {

using Groups = std::vector<std::pair<size_t, size_t>>;

// The candidates of a group the search considers, best first.
constexpr size_t kSearchCandidates = 5;

// No character of print holds a full stop or comma of its own beside its
// other strokes: such a group counts this misfit whatever it is read as.
// Across a line the mark stands at the foot, where no stroke of a kanji or
// kana stands apart; down a column a mark beside a character is likelier
// to be taken for a stroke of it.
constexpr double kMarkBesideMisfitAcross = 9.0;
constexpr double kMarkBesideMisfitDown = 6.0;

double MarkBesideMisfit(const InkPlacement& placement, bool vertical) {
    if (!placement.markBeside) return 0.0;
    return vertical ? kMarkBesideMisfitDown : kMarkBesideMisfitAcross;
}

// A narrow group the recogniser cannot read clearly may be a letter or
// digit it did not offer, which the model expects with at least this
// log10 probability; read so, it counts the distance of the recogniser's
// last candidate the search weighs, as a twin does.
constexpr float kExpectedAtLeast = -0.5f;
constexpr double kExpectedWidth = 0.65;

// One way to read a group, scored before the language model.
struct Option {
    uint16_t code;
    double score;
};

// The recogniser's clear-of-second test, on the reference scale; a single
// candidate is clear.
bool ClearOfSecond(const CellAnswer& answer) {
    return answer.candidates.size() < 2 || ReaderDistance(answer, 1) > 1.1 * ReaderDistance(answer, 0);
}

// The readings of a group the search weighs: each of its first candidates
// and the twins of its shape, with the marks a speck may be.
std::vector<Option> OptionsOf(const CellAnswer& answer, const InkPlacement& placement, bool vertical,
                              const ContextWeights& weights) {
    if (answer.candidates.empty()) return {Option{kGetaMark, -weights.distance * kNoAnswerDistance + weights.character}};
    std::vector<Option> options;
    auto offer = [&](uint16_t code, double distance, bool twin, bool doubted) {
        double misfit = Misfit(code, placement, vertical) + MarkBesideMisfit(placement, vertical);
        double score = -weights.distance * distance - weights.geometry * misfit -
                       (twin ? weights.twin : 0.0) - (doubted ? weights.clear : 0.0) + weights.character;
        auto it = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.code == code; });
        if (it == options.end()) options.push_back(Option{code, score});
        else it->score = std::max(it->score, score);
    };
    size_t count = std::min(answer.candidates.size(), kSearchCandidates);
    const bool clear = ClearOfSecond(answer);
    for (size_t k = 0; k < count; ++k)
        for (uint16_t twin : ShapeTwins(answer.candidates[k].code))
            offer(twin, ReaderDistance(answer, k), twin != answer.candidates[k].code, k > 0 && clear);
    // A speck may be any mark whatever shape normalisation gave it, unless
    // the recogniser found its first candidate clear of the rest; where it
    // stands tells which.
    if (placement.lowMark || placement.speck)
        for (uint16_t mark : {uint16_t{0x3002}, uint16_t{0x3001}, uint16_t{0xFF0E}, uint16_t{0xFF0C}, uint16_t{0x30FB}})
            offer(mark, ReaderDistance(answer, 0), true, clear);
    return options;
}

// The letters and digits the model expects after context that the group
// may be, when it is narrow and the recogniser unsure, scored before the
// model; none of them among options.
std::vector<Option> ExpectedOf(const CellAnswer& answer, const InkPlacement& placement, bool vertical,
                               const CharLm& lm, const CharLm::Context& context, const std::vector<Option>& options,
                               const ContextWeights& weights) {
    std::vector<Option> expected;
    if (ClearOfSecond(answer) || !placement.measured || placement.speck || placement.width > kExpectedWidth) return expected;
    double distance = ReaderDistance(answer, std::min(answer.candidates.size(), kSearchCandidates) - 1);
    for (uint16_t id : lm.Expected(context, kExpectedAtLeast)) {
        char32_t c = lm.characters()[id];
        if (!((c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))) continue;
        uint16_t code = static_cast<uint16_t>(c + 0xFEE0);
        if (std::any_of(options.begin(), options.end(), [&](const Option& o) { return o.code == code; })) continue;
        double misfit = Misfit(code, placement, vertical) + MarkBesideMisfit(placement, vertical);
        expected.push_back(Option{code, -weights.distance * distance - weights.geometry * misfit - weights.twin + weights.character});
    }
    return expected;
}

// The model is built from text a sentence a line, so it knows what ends a
// sentence but not what follows one: after a sentence's last character the
// line goes on as the end of one sentence and the start of the next.
bool EndsSentence(uint16_t code) { return code == 0x3002 || code == 0xFF01 || code == 0xFF1F; }

double ScoreStep(const CharLm& lm, const CharLm::Context& context, uint16_t code, LmState& next) {
    double score = lm.Score(context, lm.Id(code), next);
    if (!EndsSentence(code)) return score;
    LmState ended;
    score += lm.Score(next, CharLm::kEnd, ended);
    next = lm.Begin();
    return score;
}

// A partial reading: its score, the model's state after it, and its last
// step: the group read, the code it was read as, and the reading before
// (an index into the list of the node where the group starts).
struct Hypothesis {
    double score;
    LmState state;
    int32_t before;
    size_t first, last;
    uint16_t code;
};

// The best hypotheses of a node, one for each state of the model: the
// first beam of distinct states taken best first, of equal scores the
// earlier. A node of a 300-dpi page holds 110 to 130 hypotheses on
// average (half of them 60 to 120, a tenth over 240, up to 650) and keeps
// 12, so only as many are put in order as the states kept reach, twice as
// many each time more are needed: sorting them all stably was 2.9 % of a
// clean page's cpu (four pinned pages 0.140 -> 0.137 of Tesseract's).
void Prune(std::vector<Hypothesis>& hypotheses, int beam) {
    std::vector<std::pair<double, uint32_t>> order(hypotheses.size());
    for (size_t i = 0; i < hypotheses.size(); ++i) order[i] = {hypotheses[i].score, static_cast<uint32_t>(i)};
    auto better = [](const std::pair<double, uint32_t>& a, const std::pair<double, uint32_t>& b) {
        return a.first > b.first || (a.first == b.first && a.second < b.second);
    };
    std::vector<Hypothesis> kept;
    size_t sorted = 0;
    for (size_t next = 0; next < order.size() && static_cast<int>(kept.size()) < beam; ++next) {
        if (next == sorted) {
            sorted = std::min(order.size(), std::max(2 * sorted, static_cast<size_t>(beam)));
            std::partial_sort(order.begin() + next, order.begin() + sorted, order.end(), better);
        }
        const Hypothesis& h = hypotheses[order[next].second];
        if (std::none_of(kept.begin(), kept.end(), [&](const Hypothesis& k) { return k.state == h.state; })) kept.push_back(h);
    }
    hypotheses = std::move(kept);
}

// The groups and codes of the best path through the lattice of the line:
// node k is the boundary before piece k, each group an edge.
}  // namespace

std::pair<Groups, std::vector<uint16_t>> SearchReading(const LineCells& line, AnswerSource& answers,
                                                       const std::function<InkPlacement(size_t, size_t)>& place,
                                                       bool vertical, const CharLm& lm, const ContextWeights& weights,
                                                       const LmState& start) {
    size_t n = line.pieces.size();
    std::vector<std::vector<Hypothesis>> at(n + 1);
    at[0].push_back(Hypothesis{0.0, start, -1, 0, 0, 0});
    for (size_t node = 0; node < n; ++node) {
        Prune(at[node], weights.beam);
        std::vector<CharLm::Context> contexts;
        for (const Hypothesis& h : at[node]) contexts.push_back(lm.Prepare(h.state));
        for (size_t last = node; last <= static_cast<size_t>(line.lastJoinable[node]); ++last) {
            if (!answers.Considered(node, last)) continue;
            const CellAnswer& answer = answers(node, last);
            InkPlacement placement = place(node, last);
            std::vector<Option> options = OptionsOf(answer, placement, vertical, weights);
            for (size_t i = 0; i < at[node].size(); ++i) {
                const Hypothesis& h = at[node][i];
                auto extend = [&](const Option& option) {
                    LmState next;
                    double lmScore = ScoreStep(lm, contexts[i], option.code, next);
                    at[last + 1].push_back(Hypothesis{h.score + option.score + weights.lm * lmScore, next,
                                                      static_cast<int32_t>(i), node, last, option.code});
                };
                for (const Option& option : options) extend(option);
                for (const Option& option : ExpectedOf(answer, placement, vertical, lm, contexts[i], options, weights))
                    extend(option);
            }
        }
    }
    Prune(at[n], 1);
    Groups groups;
    std::vector<uint16_t> codes;
    for (const Hypothesis* h = &at[n][0]; h->before >= 0; h = &at[h->first][h->before]) {
        groups.insert(groups.begin(), {h->first, h->last});
        codes.insert(codes.begin(), h->code);
    }
    return {groups, codes};
}

double ReaderDistance(const CellAnswer& answer, size_t k) {
    auto reference = [](int16_t d) {
        return kReferenceRightLow + (d - kRightDistanceLow) * (kReferenceRightHigh - kReferenceRightLow) /
                                        (kRightDistanceHigh - kRightDistanceLow);
    };
    return reference(answer.candidates[k].distance) + std::max(0.0, 5.0 - reference(answer.candidates[0].distance));
}

LmState StateAfter(const CharLm& lm, const std::vector<char32_t>& text) {
    LmState state;
    for (char32_t c : text) {
        LmState next;
        uint16_t code = c <= 0xFFFF ? static_cast<uint16_t>(c) : 0;
        ScoreStep(lm, lm.Prepare(state), code, next);
        state = next;
    }
    return state;
}
