#include "line_search.h"

#include <algorithm>

#include "text_choice.h"

namespace {

using Groups = std::vector<std::pair<size_t, size_t>>;

// The candidates of a group the search considers, best first.
constexpr size_t kSearchCandidates = 5;

// One way to read a group, scored before the language model.
struct Option {
    uint16_t code;
    double score;
};

// The readings of a group the search weighs: each of its first candidates
// and the twins of its shape, with a low mark's comma and full stop.
std::vector<Option> OptionsOf(const CellAnswer& answer, const InkPlacement& placement, bool vertical,
                              const ContextWeights& weights) {
    if (answer.candidates.empty()) return {Option{kGetaMark, -weights.distance * kNoAnswerDistance + weights.character}};
    std::vector<Option> options;
    auto offer = [&](uint16_t code, double distance, bool twin, bool doubted) {
        double score = -weights.distance * distance - weights.geometry * Misfit(code, placement, vertical) -
                       (twin ? weights.twin : 0.0) - (doubted ? weights.clear : 0.0) + weights.character;
        auto it = std::find_if(options.begin(), options.end(), [&](const Option& o) { return o.code == code; });
        if (it == options.end()) options.push_back(Option{code, score});
        else it->score = std::max(it->score, score);
    };
    size_t count = std::min(answer.candidates.size(), kSearchCandidates);
    for (size_t k = 0; k < count; ++k)
        for (uint16_t twin : ShapeTwins(answer.candidates[k].code))
            offer(twin, ReaderDistance(answer, k), twin != answer.candidates[k].code, k > 0 && answer.clearOfSecond);
    if (placement.lowMark)
        for (uint16_t mark : {uint16_t{0x3002}, uint16_t{0x3001}}) offer(mark, ReaderDistance(answer, 0), true, false);
    return options;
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

// The best hypotheses of a node, one for each state of the model.
void Prune(std::vector<Hypothesis>& hypotheses, int beam) {
    std::stable_sort(hypotheses.begin(), hypotheses.end(),
                     [](const Hypothesis& a, const Hypothesis& b) { return a.score > b.score; });
    std::vector<Hypothesis> kept;
    for (const Hypothesis& h : hypotheses) {
        if (static_cast<int>(kept.size()) >= beam) break;
        if (std::none_of(kept.begin(), kept.end(), [&](const Hypothesis& k) { return k.state == h.state; })) kept.push_back(h);
    }
    hypotheses = std::move(kept);
}

// The groups and codes of the best path through the lattice of the line:
// node k is the boundary before piece k, each group an edge.
}  // namespace

double ReaderDistance(const CellAnswer& answer, size_t k) {
    auto reference = [](int16_t d) {
        return kReferenceRightLow + (d - kRightDistanceLow) * (kReferenceRightHigh - kReferenceRightLow) /
                                        (kRightDistanceHigh - kRightDistanceLow);
    };
    return reference(answer.candidates[k].distance) + std::max(0.0, 5.0 - reference(answer.candidates[0].distance));
}

std::pair<Groups, std::vector<uint16_t>> SearchReading(const LineCells& line, AnswerSource& answers,
                                                       const std::function<InkPlacement(size_t, size_t)>& place,
                                                       bool vertical, const CharLm& lm, const ContextWeights& weights) {
    size_t n = line.pieces.size();
    std::vector<std::vector<Hypothesis>> at(n + 1);
    at[0].push_back(Hypothesis{0.0, LmState{}, -1, 0, 0, 0});
    for (size_t node = 0; node < n; ++node) {
        Prune(at[node], weights.beam);
        for (size_t last = node; last <= static_cast<size_t>(line.lastJoinable[node]); ++last) {
            std::vector<Option> options = OptionsOf(answers(node, last), place(node, last), vertical, weights);
            for (size_t i = 0; i < at[node].size(); ++i) {
                const Hypothesis& h = at[node][i];
                for (const Option& option : options) {
                    LmState next;
                    double lmScore = lm.Score(h.state, lm.Id(option.code), next);
                    at[last + 1].push_back(Hypothesis{h.score + option.score + weights.lm * lmScore, next,
                                                      static_cast<int32_t>(i), node, last, option.code});
                }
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

