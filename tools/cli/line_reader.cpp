/*
 * Reads a cut line in two stages. ChooseGroups first joins the pieces into groups on the
 * recogniser's distances alone, and the ink of those groups gives the line's geometry. With a
 * language model, SearchReading then picks groups and codes anew; without one, a code is chosen
 * for each first group and ResolveTwins goes over the whole line. Both stages ask the same
 * GroupAnswers, so the search pays only for groups not yet recognised.
 */
#include "line_reader.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>

#include "cell_recognizer.h"
#include "errors.h"
#include "line_geometry.h"
#include "line_search.h"
#include "text_choice.h"
#include "text/utf8.h"

namespace {

using Groups = std::vector<std::pair<size_t, size_t>>;

// The recogniser's answer for each group of a line, each asked for once.
class GroupAnswers : public AnswerSource {
public:
    GroupAnswers(const InkImage& image, const LineCells& line, bool vertical, int32_t mode, const std::string& file)
        : image_(image), line_(line), vertical_(vertical), mode_(mode), file_(file) {}

    const CellAnswer& operator()(size_t first, size_t last) override {
        auto it = answers_.find({first, last});
        if (it == answers_.end())
            it = answers_.emplace(std::pair{first, last}, RecognizeCell(image_, line_.Group(first, last), vertical_, mode_, file_))
                     .first;
        // A map keeps its elements in place as it grows, so the reference returned stays good
        // while later groups are added.
        return it->second;
    }
    // A group is as good as the distance of its best candidate.
    double Cost(size_t first, size_t last) {
        const CellAnswer& a = (*this)(first, last);
        return a.candidates.empty() ? kNoAnswerDistance : ReaderDistance(a, 0);
    }

private:
    const InkImage& image_;
    const LineCells& line_;
    bool vertical_;
    int32_t mode_;
    const std::string& file_;
    std::map<std::pair<size_t, size_t>, CellAnswer> answers_;
};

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
        // lastJoinable[first] must lie between first and n - 1: a negative value would turn huge
        // in the cast, and a larger one would index past best.
        for (size_t last = first; last <= static_cast<size_t>(line.lastJoinable[first]); ++last) {
            double total = best[first] + cost(first, last);
            if (total < best[last + 1]) {
                best[last + 1] = total;
                from[last + 1] = first;
            }
        }
    }
    std::vector<std::pair<size_t, size_t>> groups;
    // Walks back from the line's end. If pieces 0 and 1 cost 4 and 5 alone but 3 joined, and piece
    // 2 costs 2, then from[3] is 2 and from[2] is 0, giving (0, 1) and (2, 2) at cost 5.
    for (size_t end = n; end > 0; end = from[end]) groups.insert(groups.begin(), {from[end], end - 1});
    return groups;
}

ContextWeights ParseContextWeights(const std::vector<double>& values) {
    ContextWeights weights;
    double* fields[] = {&weights.lm, &weights.distance, &weights.geometry, &weights.twin, &weights.character,
                        &weights.clear};
    if (values.size() > std::size(fields) + 1) throw UsageError("at most seven weights");
    // Values fill the fields in the order listed, and a short list leaves the rest at their
    // defaults: two values set lm and distance alone.
    for (size_t k = 0; k < values.size() && k < std::size(fields); ++k) *fields[k] = values[k];
    // The beam is at least 1, since Prune with a beam of 0 would drop every hypothesis and leave
    // the search nothing to extend.
    if (values.size() > std::size(fields)) weights.beam = std::max(1, static_cast<int>(values.back()));
    return weights;
}

LineReading ReadLine(const InkImage& image, const LineCells& line, bool vertical, int32_t mode,
                     const std::string& file, const LineContext& context) {
    GroupAnswers answers(image, line, vertical, mode, file);
    Groups groups = ChooseGroups(line, [&](size_t first, size_t last) { return answers.Cost(first, last); });
    std::vector<CellBox> inks;
    for (const auto& [first, last] : groups) inks.push_back(InkBoxOf(image, line.Group(first, last)));
    LineGeometry geometry = MeasureLine(inks, line, vertical);
    std::vector<uint16_t> codes;
    if (context.lm) {
        // The ink box is measured afresh because the search tries groups that the first grouping,
        // and so inks, does not hold.
        auto place = [&](size_t first, size_t last) { return PlaceInk(InkBoxOf(image, line.Group(first, last)), geometry, line); };
        // This replaces groups, so from here on inks no longer matches them index for index.
        std::tie(groups, codes) = SearchReading(line, answers, place, vertical, *context.lm, context.weights);
    } else {
        for (size_t k = 0; k < groups.size(); ++k)
            codes.push_back(ChooseCode(answers(groups[k].first, groups[k].second), PlaceInk(inks[k], geometry, line), vertical));
        ResolveTwins(codes);
    }
    LineReading reading;
    for (size_t k = 0; k < groups.size(); ++k) {
        const CellAnswer& a = answers(groups[k].first, groups[k].second);
        reading.characters.push_back(DescribeCharacter(codes[k], line.Group(groups[k].first, groups[k].second), a));
        reading.text += reading.characters.back().text;
    }
    return reading;
}

// A missing file means no model and is no error; a file that is there but fails to load with a
// runtime_error is reported under its path.
std::optional<CharLm> LoadLanguageModel(const std::string& directory) {
    std::string path = (std::filesystem::path(directory) / kLanguageModelFile).string();
    if (!std::filesystem::exists(path)) return std::nullopt;
    try {
        return CharLm::Load(path);
    } catch (const std::runtime_error& error) {
        throw InputError(path, "the language model cannot be loaded");
    }
}
