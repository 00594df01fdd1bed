#include "lines/line_reader.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <map>
#include <optional>
#include <string_view>

#include "session/cell_recognizer.h"
#include "errors.h"
#include "lines/latin_runs.h"
#include "lines/line_geometry.h"
#include "lines/line_search.h"
#include "lines/settled_groups.h"
#include "lines/sideways_latin.h"
#include "lines/text_choice.h"
#include "text/utf8.h"

namespace {

using Groups = std::vector<std::pair<size_t, size_t>>;

// Brackets that a column turns sideways; set upright, as half-width
// brackets often are, only a reading across the line offers them.
constexpr std::u16string_view kUprightBrackets = u"（）［］｛｝〈〉《》「」『』【】〔〕";
// A group whose ink is at most this many pitches wide across a column and
// at least this many high may be such an upright bracket.
constexpr double kUprightBracketWidth = 0.45;
constexpr double kUprightBracketHeight = 0.6;

// A piece longer than this many pitches is more than one character.
constexpr double kLongerThanOne = 1.1;

// The answer for a group of a column, with the upright brackets a reading
// across the line finds in a narrow group, each where its distance ranks.
CellAnswer RecognizeInColumn(RecognizedCells& recognized, const InkImage& image, const CellBox& box, double pitch,
                             int32_t mode, const std::string& file) {
    CellAnswer answer = recognized(image, box, true, mode, file);
    CellBox ink = InkBoxOf(image, box);
    if (ink.right - ink.left > kUprightBracketWidth * pitch || ink.bottom - ink.top < kUprightBracketHeight * pitch)
        return answer;
    for (const AnswerCandidate& upright : recognized(image, box, false, mode, file).candidates) {
        if (kUprightBrackets.find(static_cast<char16_t>(upright.code)) == std::u16string_view::npos) continue;
        auto at = std::find_if(answer.candidates.begin(), answer.candidates.end(),
                               [&](const AnswerCandidate& c) { return c.distance > upright.distance; });
        answer.candidates.insert(at, upright);
    }
    return answer;
}

// The recogniser's answer for each group of a line, each cell asked for
// once however the line is cut.
class GroupAnswers : public AnswerSource {
public:
    GroupAnswers(RecognizedCells& recognized, const InkImage& image, const LineCells& line, bool vertical, int32_t mode,
                 const std::string& file)
        : recognized_(recognized), image_(image), line_(&line), vertical_(vertical), mode_(mode), file_(file) {}

    // Groups are taken from line from now on, none across its settled
    // boundaries.
    void Use(const LineCells& line, std::vector<bool> settled) {
        line_ = &line;
        settled_ = std::move(settled);
    }
    bool Considered(size_t first, size_t last) const override { return !settled_[first] && !settled_[last + 1]; }

    const CellAnswer& operator()(size_t first, size_t last) override {
        CellBox box = line_->Group(first, last);
        std::array<int32_t, 4> key{box.left, box.top, box.right, box.bottom};
        auto it = answers_.find(key);
        if (it == answers_.end()) it = answers_.emplace(key, Recognize(box)).first;
        return it->second;
    }
    // A group is as good as the distance of its best candidate.
    double Cost(size_t first, size_t last) {
        const CellAnswer& a = (*this)(first, last);
        return a.candidates.empty() ? kNoAnswerDistance : ReaderDistance(a, 0);
    }

private:
    CellAnswer Recognize(const CellBox& box) const {
        return vertical_ ? RecognizeInColumn(recognized_, image_, box, std::max(1, line_->pitch), mode_, file_)
                         : recognized_(image_, box, false, mode_, file_);
    }

    RecognizedCells& recognized_;
    const InkImage& image_;
    const LineCells* line_;
    bool vertical_;
    int32_t mode_;
    const std::string& file_;
    std::vector<bool> settled_ = std::vector<bool>(line_->pieces.size() + 1, false);
    std::map<std::array<int32_t, 4>, CellAnswer> answers_;
};

// The ink boxes of the groups of a line, from those of its pieces: the
// columns (rows, vertical) between neighbouring pieces hold no ink in the
// band, so a group's ink box is the union of its pieces' ink boxes.
class GroupInks {
public:
    GroupInks(const InkImage& image, const LineCells& line) : image_(image), line_(line) {
        for (const CellBox& piece : line.pieces) pieces_.push_back(InkBoxOf(image, piece));
    }

    CellBox operator()(size_t first, size_t last) const {
        std::optional<CellBox> ink;
        for (size_t k = first; k <= last; ++k) {
            const CellBox& piece = pieces_[k];
            if (piece.right <= piece.left) continue;
            if (!ink) ink = piece;
            ink->left = std::min(ink->left, piece.left), ink->top = std::min(ink->top, piece.top);
            ink->right = std::max(ink->right, piece.right), ink->bottom = std::max(ink->bottom, piece.bottom);
        }
        return ink ? *ink : InkBoxOf(image_, line_.Group(first, last));
    }

private:
    const InkImage& image_;
    const LineCells& line_;
    std::vector<CellBox> pieces_;
};

// count spaces sharing the gap between the cells before and after.
void AddSpaces(int32_t count, const CellBox& before, const CellBox& after, bool vertical, LineReading& reading) {
    int32_t start = vertical ? before.bottom : before.right, end = std::max(start, vertical ? after.top : after.left);
    for (int32_t k = 0; k < count; ++k) {
        int32_t from = start + (end - start) * k / count, to = start + (end - start) * (k + 1) / count;
        CellBox box = vertical ? CellBox{before.left, from, before.right, to} : CellBox{from, before.top, to, before.bottom};
        reading.characters.push_back(CharacterReading{" ", box, {}, false, false});
        reading.text += ' ';
    }
}

// The Latin recogniser's distances are squared deviations, some 50 to 300
// for the right class; candidates carry them as they are, capped.
constexpr float kMostLatinDistance = 30000.0f;
// A Latin glyph's first candidate is clear of its second when this much
// nearer.
constexpr float kLatinClear = 20.0f;

CharacterReading DescribeCharacter(uint16_t code, const LineCharacter& read) {
    CharacterReading character{CodeToText(code), read.box, {}, false, false};
    if (read.answer) {
        character.clearOfFourth = read.answer->clearOfFourth, character.clearOfSecond = read.answer->clearOfSecond;
        for (const AnswerCandidate& candidate : read.answer->candidates)
            character.candidates.push_back(CharacterCandidate{CodeToText(candidate.code), candidate.code, candidate.distance});
        return character;
    }
    for (const LatinChoice& candidate : read.latin)
        character.candidates.push_back(CharacterCandidate{CodeToText(candidate.code), candidate.code,
                                                          static_cast<int16_t>(std::min(candidate.distance, kMostLatinDistance))});
    character.clearOfSecond = read.latin.size() < 2 || read.latin[1].distance > read.latin[0].distance + kLatinClear;
    return character;
}

// The best candidate of each group, or the geta mark where there is none.
std::vector<uint16_t> FirstCodes(const std::vector<std::pair<size_t, size_t>>& groups, AnswerSource& answers) {
    std::vector<uint16_t> codes;
    for (const auto& [first, last] : groups) {
        const CellAnswer& answer = answers(first, last);
        codes.push_back(answer.candidates.empty() ? kGetaMark : answer.candidates[0].code);
    }
    return codes;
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

ContextWeights ParseContextWeights(const std::vector<double>& values) {
    ContextWeights weights;
    double* fields[] = {&weights.lm, &weights.distance, &weights.geometry, &weights.twin, &weights.character,
                        &weights.clear};
    if (values.size() > std::size(fields) + 1) throw UsageError("at most seven weights");
    for (size_t k = 0; k < values.size() && k < std::size(fields); ++k) *fields[k] = values[k];
    if (values.size() > std::size(fields)) weights.beam = std::max(1, static_cast<int>(values.back()));
    return weights;
}

LineReading ReadLine(const InkImage& image, const LineCells& cells, bool vertical, int32_t mode,
                     const std::string& file, const LineContext& context) {
    RecognizedCells ownCells;
    GroupAnswers answers(context.recognized ? *context.recognized : ownCells, image, cells, vertical, mode, file);
    SettledSpans settled = SettleGroups(image, cells, vertical, answers);
    // Pieces longer than one character, and across a line those the
    // recogniser cannot read clearly, may be letters touching; down a
    // column letters stand in cells of their own. The pieces of a settled
    // group are parts of one kana or kanji.
    auto mayHoldMore = [&](size_t k) {
        const CellBox& piece = cells.pieces[k];
        if ((vertical ? piece.bottom - piece.top : piece.right - piece.left) > kLongerThanOne * cells.pitch) return true;
        return !vertical && !InsideSettled(piece, vertical, settled) && !answers(k, k).clearOfSecond;
    };
    LineCells line = CutThinJoins(image, cells, vertical, mayHoldMore);
    answers.Use(line, SettledBoundaries(line, vertical, settled));
    Groups groups = ChooseGroups(line, [&](size_t first, size_t last) {
        return answers.Considered(first, last) ? answers.Cost(first, last) : std::numeric_limits<double>::infinity();
    });
    GroupInks inkOf(image, line);
    std::vector<CellBox> inks;
    for (const auto& [first, last] : groups) inks.push_back(inkOf(first, last));
    LineGeometry geometry = MeasureLine(inks, line, vertical);
    if (!vertical) geometry.xHeight = MeasureXHeight(inks, FirstCodes(groups, answers));
    std::vector<uint16_t> codes;
    if (context.lm) {
        auto place = [&](size_t first, size_t last) {
            CellBox ink = inkOf(first, last);
            InkPlacement placement = PlaceInk(ink, geometry, line);
            MeasureMarkShape(image, ink, placement);
            auto speck = [&](size_t k) { return PlaceInk(inkOf(k, k), geometry, line).lowMark; };
            placement.markBeside = last > first && (speck(first) || speck(last));
            return placement;
        };
        LmState start = StateAfter(*context.lm, DecodeUtf8(context.before).value_or(std::vector<char32_t>{}));
        std::tie(groups, codes) = SearchReading(line, answers, place, vertical, *context.lm, context.weights, start);
    } else {
        for (size_t k = 0; k < groups.size(); ++k) {
            InkPlacement placement = PlaceInk(inks[k], geometry, line);
            MeasureMarkShape(image, inks[k], placement);
            codes.push_back(ChooseCode(answers(groups[k].first, groups[k].second), placement, vertical));
        }
        ResolveTwins(codes);
    }
    std::vector<LineCharacter> characters;
    for (const auto& [first, last] : groups)
        characters.push_back(
            LineCharacter{codes[characters.size()], line.Group(first, last), inkOf(first, last), &answers(first, last), {}});
    double latinEm = vertical ? geometry.pitch : LatinLineEm(characters, geometry.pitch);
    if (context.latinModel) {
        std::optional<LatinShapes> ownShapes;
        LatinShapes& shapes = context.latinShapes ? *context.latinShapes : ownShapes.emplace(*context.latinModel);
        characters = vertical ? ReadSidewaysLatin(image, std::move(characters), geometry.pitch, shapes)
                              : ReadLatinRuns(image, std::move(characters), latinEm, shapes);
    }
    std::vector<uint16_t> finalCodes;
    std::vector<CellBox> finalInks;
    for (const LineCharacter& c : characters)
        finalCodes.push_back(vertical ? SidewaysPrinted(c, context.latin) : c.code), finalInks.push_back(c.ink);
    std::vector<PrintedCharacter> printed = PrintLatin(finalCodes, finalInks, latinEm, vertical, context.latin);
    LineReading reading;
    for (size_t k = 0; k < characters.size(); ++k) {
        if (k > 0) AddSpaces(printed[k].spaces, reading.characters.back().box, characters[k].box, vertical, reading);
        reading.characters.push_back(DescribeCharacter(printed[k].code, characters[k]));
        reading.text += reading.characters.back().text;
    }
    return reading;
}

std::optional<CharLm> LoadLanguageModel(const std::string& directory) {
    std::string path = (std::filesystem::path(directory) / kLanguageModelFile).string();
    if (!std::filesystem::exists(path)) return std::nullopt;
    try {
        return CharLm::Load(path);
    } catch (const std::runtime_error& error) {
        throw InputError(path, "the language model cannot be loaded");
    }
}

std::optional<LatinModel> LoadLatinModel(const std::string& directory) {
    std::string path = (std::filesystem::path(directory) / kLatinModelFile).string();
    if (!std::filesystem::exists(path)) return std::nullopt;
    try {
        return LatinModel::Load(path);
    } catch (const std::runtime_error& error) {
        throw InputError(path, "the Latin recogniser cannot be loaded");
    }
}
