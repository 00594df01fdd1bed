// The search of the reader with context: a beam search through the lattice
// of a line, whose nodes are the boundaries between pieces and whose edges
// are the groups of pieces the pitch allows, each read as one of its first
// candidates or a twin of its shape, scored by recognition, geometry and
// the language model together.
#pragma once
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "session/cell_recognizer.h"
#include "lm/char_lm.h"
#include "lines/line_cells.h"
#include "lines/line_geometry.h"
#include "model/distance_scale.h"

// The distance a group without candidates counts, which keeps it out of
// every reading that has another way.
inline constexpr double kNoAnswerDistance = 1000.0;

// The distance of an answer's candidate k on the reference scale the
// weights below were tuned on, so that they weigh the same whatever range
// the trainer gives the model. As the recogniser does on its own scale, the
// list is lifted so that the first is at least 5.
double ReaderDistance(const CellAnswer& answer, size_t k);

// How the search weighs its evidence: a character's score is
//   lm * log10 P(character | the ones before)
//   - distance * its candidate's distance - geometry * its misfit
//   - twin (when the candidate stood for a twin) + character
//   - clear (when the recogniser found its first candidate clear of the
//     second, and this is not the first or one of its twins),
// and the reading of the line is the path of the highest total score.
struct ContextWeights {
    double lm = 1.0;
    double distance = 0.04;
    double geometry = 0.25;
    double twin = 0.3;
    double character = 2.0;
    double clear = 1.0;
    int beam = 12;
};

// The recogniser's answer for the group of pieces first to last.
class AnswerSource {
public:
    virtual ~AnswerSource() = default;
    virtual const CellAnswer& operator()(size_t first, size_t last) = 0;
    // False for a group the search leaves out, never asked for.
    virtual bool Considered(size_t, size_t) const { return true; }
};

// The groups, as (first, last) piece pairs, and the codes of the best
// reading of the line; place gives the placement of a group's ink.
std::pair<std::vector<std::pair<size_t, size_t>>, std::vector<uint16_t>> SearchReading(
    const LineCells& line, AnswerSource& answers, const std::function<InkPlacement(size_t, size_t)>& place,
    bool vertical, const CharLm& lm, const ContextWeights& weights, const LmState& start = {});

// The model's state after text, read from no history at all.
LmState StateAfter(const CharLm& lm, const std::vector<char32_t>& text);
