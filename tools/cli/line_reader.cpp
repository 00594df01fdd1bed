#include "line_reader.h"

#include <algorithm>
#include <limits>
#include <map>

#include "cell_recognizer.h"
#include "text_choice.h"
#include "text/utf8.h"

namespace {

// A small kana is the full-size one scaled by about three quarters and set
// on the baseline. Across a line, the height of its top above the baseline
// plus its larger side stays below this many pitches while those of the
// full-size kana stay above.
constexpr double kSmallKanaSize = 1.39;
// Down a column there is no baseline; the larger side alone tells.
constexpr double kSmallKanaSide = 0.73;
// The larger side of a comma or full stop, in pitches, at most.
constexpr double kMarkSide = 0.45;

// The ink of cell, as the smallest box holding it.
CellBox InkBoxOf(const InkImage& image, const CellBox& cell) {
    CellBox ink{cell.right, cell.bottom, cell.left - 1, cell.top - 1};
    for (int32_t y = cell.top; y < cell.bottom; ++y)
        for (int32_t x = cell.left; x < cell.right; ++x)
            if (image.Ink(x, y)) {
                ink.left = std::min(ink.left, x);
                ink.top = std::min(ink.top, y);
                ink.right = std::max(ink.right, x + 1);
                ink.bottom = std::max(ink.bottom, y + 1);
            }
    return ink;
}

// The baseline of a horizontal line is where most characters' ink ends.
std::vector<InkPlacement> PlaceInk(const std::vector<CellBox>& inks, const LineCells& line, bool vertical) {
    std::vector<int32_t> bottoms;
    for (const CellBox& ink : inks) bottoms.push_back(ink.bottom);
    std::nth_element(bottoms.begin(), bottoms.begin() + bottoms.size() / 2, bottoms.end());
    int32_t baseline = bottoms.empty() ? 0 : bottoms[bottoms.size() / 2];
    std::vector<InkPlacement> placements;
    for (const CellBox& ink : inks) {
        int32_t side = std::max(ink.right - ink.left, ink.bottom - ink.top);
        InkPlacement placement;
        if (vertical) {
            placement.small = side < kSmallKanaSide * line.pitch;
        } else {
            placement.small = baseline - ink.top + side < kSmallKanaSize * line.pitch;
            placement.lowMark = side <= kMarkSide * line.pitch && 2 * ink.top > line.bandStart + line.bandEnd;
        }
        placements.push_back(placement);
    }
    return placements;
}

CharacterReading DescribeCharacter(uint16_t code, const CellBox& box, const CellAnswer& answer) {
    CharacterReading character{CodeToText(code), box, {}, answer.clearOfFourth, answer.clearOfSecond};
    for (const AnswerCandidate& candidate : answer.candidates)
        character.candidates.push_back(CharacterCandidate{CodeToText(candidate.code), candidate.code, candidate.distance});
    return character;
}

}  // namespace

std::vector<std::pair<size_t, size_t>> ChooseGroups(const LineCells& line,
                                                    const std::function<double(size_t, size_t)>& cost) {
    size_t n = line.pieces.size();
    // best[k]: the least cost of reading pieces 0 to k - 1; from[k]: where
    // the last group of that reading starts. Ties keep the earlier start,
    // the reading with the wider last group.
    std::vector<double> best(n + 1, std::numeric_limits<double>::infinity());
    std::vector<size_t> from(n + 1, 0);
    best[0] = 0.0;
    for (size_t first = 0; first < n; ++first) {
        for (size_t last = first; last <= static_cast<size_t>(line.lastJoinable[first]); ++last) {
            double total = best[first] + cost(first, last);
            if (total < best[last + 1]) {
                best[last + 1] = total;
                from[last + 1] = first;
            }
        }
    }
    std::vector<std::pair<size_t, size_t>> groups;
    for (size_t end = n; end > 0; end = from[end]) groups.insert(groups.begin(), {from[end], end - 1});
    return groups;
}

LineReading ReadLine(const InkImage& image, const LineCells& line, bool vertical, int32_t mode,
                     const std::string& file) {
    std::map<std::pair<size_t, size_t>, CellAnswer> answers;
    auto answer = [&](size_t first, size_t last) -> const CellAnswer& {
        auto it = answers.find({first, last});
        if (it == answers.end())
            it = answers.emplace(std::pair{first, last}, RecognizeCell(image, line.Group(first, last), vertical, mode, file))
                     .first;
        return it->second;
    };
    // A group is as good as the distance of its best candidate; one the
    // model has no answer for is never chosen while another exists.
    auto cost = [&](size_t first, size_t last) {
        const CellAnswer& a = answer(first, last);
        return a.candidates.empty() ? 1000.0 : static_cast<double>(a.candidates[0].distance);
    };
    std::vector<std::pair<size_t, size_t>> groups = ChooseGroups(line, cost);
    std::vector<CellBox> inks;
    for (const auto& [first, last] : groups) inks.push_back(InkBoxOf(image, line.Group(first, last)));
    std::vector<InkPlacement> placements = PlaceInk(inks, line, vertical);
    std::vector<uint16_t> codes;
    for (size_t k = 0; k < groups.size(); ++k) codes.push_back(ChooseCode(answer(groups[k].first, groups[k].second), placements[k]));
    ResolveTwins(codes);
    LineReading reading;
    for (size_t k = 0; k < groups.size(); ++k) {
        const CellAnswer& a = answer(groups[k].first, groups[k].second);
        reading.characters.push_back(DescribeCharacter(codes[k], line.Group(groups[k].first, groups[k].second), a));
        reading.text += reading.characters.back().text;
    }
    return reading;
}
