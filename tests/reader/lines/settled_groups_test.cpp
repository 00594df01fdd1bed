// Groups settled before the search: which groups settle, the boundaries
// they close, and that the search then never asks for a group across one.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

#include "lines/line_search.h"
#include "lines/settled_groups.h"
#include "lm/lm_build.h"

namespace {

// Band height and pitch are the same number here, so a block of default rows fills the band from
// top to bottom.
constexpr int32_t kPitch = 20;

struct Piece {
    int32_t start, end;  // columns, end exclusive
    int32_t top = 0, bottom = kPitch;  // rows of its ink
};

// A line across the image: each piece a block of ink, the groups the pitch
// allows as CutLine finds them (at most 1.1 pitches from a piece's start).
struct Line {
    InkImage image = MakeInkImage(200, kPitch);
    LineCells cells;

    explicit Line(const std::vector<Piece>& pieces) {
        // bandEnd is the last row of the band, inclusive, while the bottom of a piece is
        // exclusive: 19 against 20.
        cells.bandStart = 0, cells.bandEnd = kPitch - 1, cells.pitch = kPitch;
        for (const Piece& p : pieces) {
            for (int32_t y = p.top; y < p.bottom; ++y)
                for (int32_t x = p.start; x < p.end; ++x) image.SetInk(x, y);
            // The box spans the whole band even where the ink does not, so a low mark shows only
            // in the image's pixels.
            cells.pieces.push_back(CellBox{p.start, 0, p.end, kPitch});
        }
        // With a pitch of 20 the limit is 22 columns: for pieces 21-28, 30-38 and 42-59 the second
        // still fits the first (38 - 21 = 17), the third does not (59 - 21 = 38).
        for (size_t i = 0; i < pieces.size(); ++i) {
            size_t last = i;
            while (last + 1 < pieces.size() && pieces[last + 1].end - pieces[i].start <= 1.1 * kPitch) ++last;
            cells.lastJoinable.push_back(static_cast<int32_t>(last));
        }
    }
};

// The answers given per group, every group asked for noted.
class GivenAnswers : public AnswerSource {
public:
    std::map<std::pair<size_t, size_t>, CellAnswer> answers;
    std::set<std::pair<size_t, size_t>> asked;
    // One flag per boundary, one more than there are pieces: flag k lies before piece k, and true
    // means closed. Empty until a test sets it, and then every group is considered.
    std::vector<bool> settled;
    const CellAnswer& operator()(size_t first, size_t last) override {
        asked.insert({first, last});
        // A group without an answer gets an empty one inserted, and map references stay valid as
        // later groups are added.
        return answers[{first, last}];
    }
    // A group is ruled out if it starts or ends on a closed boundary; one that merely spans it is
    // still considered.
    bool Considered(size_t first, size_t last) const override {
        return settled.empty() || (!settled[first] && !settled[last + 1]);
    }
};

// The clearance flags are set by hand, not derived from the distances, so a case can vary one of
// them alone.
CellAnswer Read(uint16_t code, int16_t distance, bool clearOfSecond = true, bool clearOfFourth = true) {
    CellAnswer answer;
    answer.candidates = {AnswerCandidate{code, distance}, AnswerCandidate{0x30A2, 90}};
    answer.clearOfSecond = clearOfSecond;
    answer.clearOfFourth = clearOfFourth;
    return answer;
}

constexpr uint16_t kMei = 0x660E;  // 明, which splits at its inner gap

TEST(SettleGroups, AClearKanjiOfTwoPiecesStandingApartSettles) {
    // 日 and 月 of 明 (2 pixels apart), between full-size neighbours 4 pixels off.
    std::vector<Piece> pieces = {{0, 17}, {21, 28}, {30, 38}, {42, 59}};
    struct Case {
        const char* what;
        CellAnswer answer;
        std::vector<Piece> pieces;
        bool settles;
    };
    // The blank inside is 5 columns (28 to 33), those on either side 3.
    std::vector<Piece> wideInside = {{0, 17}, {20, 28}, {33, 38}, {41, 58}};
    // The second piece of the group has ink only in rows 14 to 17, a 4 by 4 block low in the band.
    std::vector<Piece> markAtEnd = {{0, 17}, {21, 33}, {35, 39, 14, 18}, {45, 62}};
    // The small piece ending at 42 is 21 columns from the start at 21, within the limit of 22, so
    // pieces 1 to 3 may join too.
    std::vector<Piece> joinable = {{0, 17}, {21, 28}, {30, 38}, {40, 42, 8, 18}, {46, 63}};
    const Case cases[] = {
        {"明, clear and close", Read(kMei, 45), pieces, true},
        {"not clear of its second", Read(kMei, 45, false), pieces, false},
        {"not clear of its fourth", Read(kMei, 45, true, false), pieces, false},
        {"too far from the model", Read(kMei, 70), pieces, false},
        {"a letter, not a kanji", Read(0xFF4D, 45), pieces, false},
        {"the long-vowel mark", Read(0x30FC, 45), pieces, false},
        {"a blank inside wider than the one before", Read(kMei, 45), wideInside, false},
        {"a mark at its end", Read(kMei, 45), markAtEnd, false},
        {"inside a larger group the pitch allows", Read(kMei, 45), joinable, false},
    };
    for (const Case& c : cases) {
        Line line(c.pieces);
        GivenAnswers answers;
        // Only this group has candidates; any other group asked for comes back empty.
        answers.answers[{1, 2}] = c.answer;
        SettledSpans spans = SettleGroups(line.image, line.cells, false, answers);
        EXPECT_EQ(spans == (SettledSpans{{21, 38}}), c.settles) << c.what;
    }
}

// Groups 0-1 and 1-2 both need piece 1, so only one can settle: distance 42 beats 50, which leaves
// columns 9 to 25.
TEST(SettleGroups, OverlappingGroupsSettleTheClosestFirst) {
    Line line({{0, 7}, {9, 16}, {18, 25}, {40, 57}});
    GivenAnswers answers;
    answers.answers[{0, 1}] = Read(kMei, 50);
    answers.answers[{1, 2}] = Read(0x6797, 42);  // 林
    SettledSpans spans = SettleGroups(line.image, line.cells, false, answers);
    EXPECT_EQ(spans, (SettledSpans{{9, 25}}));
}

TEST(SettledBoundaries, CloseOnlyTheBoundariesInsideAGroup) {
    Line line({{0, 17}, {21, 28}, {30, 38}, {42, 59}});
    // Four pieces have five boundaries. The span covers pieces 1 and 2, so only boundary 2 between
    // them closes; its own edges, 1 and 3, stay open for the group itself.
    EXPECT_EQ(SettledBoundaries(line.cells, false, {{21, 38}}), (std::vector<bool>{false, false, true, false, false}));
    // A piece ending on the same column as the span still counts as inside.
    EXPECT_TRUE(InsideSettled(line.cells.pieces[2], false, {{21, 38}}));
    EXPECT_FALSE(InsideSettled(line.cells.pieces[3], false, {{21, 38}}));
}

TEST(SettledBoundaries, TheSearchNeverAsksForAGroupAcrossOne) {
    CharLm lm = BuildCharLm({U"明日です", U"日月"}, LmBuildOptions{});
    Line line({{0, 17}, {21, 28}, {30, 38}, {42, 59}});
    GivenAnswers answers;
    // Every group the pitch allows gets a readable answer, the halves 1-1 and 2-2 included, so it
    // is not for want of candidates that the search passes them over.
    for (size_t first = 0; first < 4; ++first)
        for (size_t last = first; last <= static_cast<size_t>(line.cells.lastJoinable[first]); ++last)
            answers.answers[{first, last}] = Read(0x65E5, 60, false);
    answers.answers[{1, 2}] = Read(kMei, 45);
    answers.settled = SettledBoundaries(line.cells, false, {{21, 38}});
    auto unmeasured = [](size_t, size_t) { return InkPlacement{}; };
    auto [groups, codes] = SearchReading(line.cells, answers, unmeasured, false, lm, ContextWeights{});
    EXPECT_EQ(groups, (std::vector<std::pair<size_t, size_t>>{{0, 0}, {1, 2}, {3, 3}}));
    for (const auto& [first, last] : answers.asked) {
        EXPECT_FALSE(answers.settled[first]) << first << "-" << last;
        EXPECT_FALSE(answers.settled[last + 1]) << first << "-" << last;
    }
    // Piece 2 alone would start on the closed boundary.
    EXPECT_FALSE(answers.asked.count({2, 2}));
}

}  // namespace
