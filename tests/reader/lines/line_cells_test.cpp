#include <gtest/gtest.h>

#include <map>
#include <random>

#include "lines/line_cells.h"
#include "support/pictures.h"
#include "lines/line_reader.h"
#include "lines/line_search.h"
#include "lm/lm_build.h"
#include "lines/text_choice.h"

namespace {

std::vector<std::pair<int32_t, int32_t>> Columns(const std::vector<CellBox>& cells) {
    std::vector<std::pair<int32_t, int32_t>> columns;
    for (const CellBox& cell : cells) columns.push_back({cell.left, cell.right});
    return columns;
}

// A line at a pitch of 10 with a speck far above it: a solid character, one
// of three strokes with blank columns between them, a low full stop, two
// characters touching at one pixel.
const Picture kLine = {
    "....................................................",
    "...................................................#",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "....................................................",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#............####################..",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#............#########.##########..",
    "#########..#..#..#.##.........#########.##########..",
    "#########..#..#..#.##.........#########.##########..",
    "#########..#..#..#............#########.##########..",
};

TEST(CutLine, FindsBandPitchPiecesAndWhatMayJoin) {
    LineCells line = CutLine(InkOf(kLine), false);
    EXPECT_EQ(line.bandStart, 13);
    EXPECT_EQ(line.bandEnd, 22);
    EXPECT_EQ(line.pitch, 10);
    // The touching pair is cut at its lightest column near the pitch.
    EXPECT_EQ(Columns(line.pieces), (std::vector<std::pair<int32_t, int32_t>>{
                                        {0, 9}, {11, 12}, {14, 15}, {17, 18}, {19, 21}, {30, 39}, {39, 50}}));
    for (const CellBox& piece : line.pieces) {
        EXPECT_EQ(piece.top, 13);
        EXPECT_EQ(piece.bottom, 23);
    }
    // The strokes and the full stop lie within a pitch of each other; the
    // others do not.
    EXPECT_EQ(line.lastJoinable, (std::vector<int32_t>{0, 4, 4, 4, 4, 5, 6}));
    CellBox strokes = line.Group(1, 3);
    EXPECT_EQ(std::pair(strokes.left, strokes.right), std::pair(11, 18));
}

TEST(CutLine, CutsAColumnAsItsRowsTurned) {
    InkImage image = InkOf(kLine);
    LineCells across = CutLine(image, false);
    LineCells down = CutLine(Transpose(image), true);
    EXPECT_EQ(down.lastJoinable, across.lastJoinable);
    ASSERT_EQ(down.pieces.size(), across.pieces.size());
    for (size_t i = 0; i < down.pieces.size(); ++i) {
        EXPECT_EQ(down.pieces[i].left, across.pieces[i].top);
        EXPECT_EQ(down.pieces[i].top, across.pieces[i].left);
        EXPECT_EQ(down.pieces[i].right, across.pieces[i].bottom);
        EXPECT_EQ(down.pieces[i].bottom, across.pieces[i].right);
    }
}

TEST(CutThinJoins, CutsThePiecesItIsAskedToAtEveryThinJoin) {
    // A full-width character, then three letters of three columns joined
    // by one-pixel bridges: 1.1 pitches of ink, which the line's cut keeps
    // whole.
    const Picture letters = {
        "##########..................",
        "##########..................",
        "##########..................",
        "##########..................",
        "##########..................",
        "##########.....###.###.###..",
        "##########.....###.###.###..",
        "##########.....#######.###..",
        "##########.....###.#######..",
        "##########.....###.###.###..",
    };
    InkImage image = InkOf(letters);
    LineCells line = CutLine(image, false);
    ASSERT_EQ(Columns(line.pieces), (std::vector<std::pair<int32_t, int32_t>>{{0, 10}, {15, 26}}));
    LineCells cut = CutThinJoins(image, line, false, [](size_t k) { return k == 1; });
    EXPECT_EQ(Columns(cut.pieces), (std::vector<std::pair<int32_t, int32_t>>{{0, 10}, {15, 18}, {18, 22}, {22, 26}}));
    EXPECT_EQ(cut.lastJoinable, (std::vector<int32_t>{0, 3, 3, 3}));
    // Down a column the same.
    LineCells down = CutThinJoins(Transpose(image), CutLine(Transpose(image), true), true, [](size_t k) { return k == 1; });
    EXPECT_EQ(down.lastJoinable, cut.lastJoinable);
    ASSERT_EQ(down.pieces.size(), cut.pieces.size());
    for (size_t i = 0; i < down.pieces.size(); ++i) EXPECT_EQ(down.pieces[i].top, cut.pieces[i].left);
}

// Every pixel of a random image, at widths that end at every bit of a byte,
// lands where its row and column swap.
TEST(Transpose, SwapsEveryPixelsRowAndColumn) {
    std::mt19937 random(3);
    std::bernoulli_distribution inked(0.3);
    for (int32_t width = 1; width <= 17; ++width) {
        InkImage image = MakeInkImage(width, 11);
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (inked(random)) image.SetInk(x, y);
        InkImage turned = Transpose(image);
        ASSERT_EQ(turned.width, image.height);
        ASSERT_EQ(turned.height, width);
        for (int32_t y = 0; y < image.height; ++y)
            for (int32_t x = 0; x < width; ++x) ASSERT_EQ(turned.Ink(y, x), image.Ink(x, y)) << width << ": " << x << "," << y;
    }
}

TEST(CutLine, BlankImageHasNoPieces) {
    EXPECT_TRUE(CutLine(InkOf(Block(30, 10, 0, 0, 0, 0)), false).pieces.empty());
}

TEST(ChooseGroups, TakesTheGroupingOfLeastCost) {
    LineCells line = CutLine(InkOf(kLine), false);
    using Groups = std::vector<std::pair<size_t, size_t>>;
    // Three strokes read best as one character, or as three.
    auto strokesTogether = [](size_t first, size_t last) {
        return first == 1 && last == 3 ? 10.0 : first == last ? 6.0 : 30.0;
    };
    EXPECT_EQ(ChooseGroups(line, strokesTogether), (Groups{{0, 0}, {1, 3}, {4, 4}, {5, 5}, {6, 6}}));
    auto strokesApart = [](size_t first, size_t last) { return first == last ? 3.0 : 20.0; };
    EXPECT_EQ(ChooseGroups(line, strokesApart), (Groups{{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}}));
    // On a tie the wider group wins.
    auto even = [](size_t first, size_t last) { return 6.0 * static_cast<double>(last - first + 1); };
    EXPECT_EQ(ChooseGroups(line, even), (Groups{{0, 0}, {1, 4}, {5, 5}, {6, 6}}));
}

CellAnswer Answer(std::vector<uint16_t> codes) {
    CellAnswer answer;
    for (uint16_t code : codes) answer.candidates.push_back(AnswerCandidate{code, 20});
    return answer;
}

TEST(ChooseCode, CorrectsWhatCroppingHides) {
    const InkPlacement full, small{true, false}, mark{false, true};
    struct Case {
        std::vector<uint16_t> codes;
        InkPlacement placement;
        uint16_t code;
    } cases[] = {
        {{0x3084, 0x3083, 0x4E00}, full, 0x3084}, {{0x3084, 0x3083}, small, 0x3083},  // や ゃ: class full, alternate small
        {{0x30C3, 0x30C4}, full, 0x30C4},         {{0x30C3, 0x30C4}, small, 0x30C3},  // ッ ツ: class small
        {{0x3078, 0x30D8}, small, 0x3078},                                           // へ ヘ: twins, not sizes
        {{0x3084, 0x4E00}, small, 0x3084},                                           // no alternate offered
        {{0xFF10, 0x4E00, 0x3002}, mark, 0x3002},                                    // a candidate is punctuation
        {{0x00B0, 0x4E00}, mark, 0x3002},         {{0xFF24}, mark, 0x3002},          // rings are full stops
        {{0x2018, 0x4E00}, mark, 0x3001},                                            // other specks commas
        {{0x00B0, 0x4E00}, full, 0x00B0},         {{}, full, 0x3013},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseCode(Answer(c.codes), c.placement), c.code) << c.code;
}

TEST(ResolveTwins, FollowsTheNearestNeighboursThatAreNoTwins) {
    struct Case {
        std::u16string read, resolved;
    } cases[] = {
        {u"長い卜ンネル", u"長いトンネル"}, {u"第ニ会議", u"第二会議"}, {u"コンピュ一夕の", u"コンピュータの"},
        {u"約一億二千", u"約一億二千"},     {u"のニの", u"のニの"},      {u"口", u"口"},
        {u"ケ｜キ", u"ケーキ"},
    };
    for (const Case& c : cases) {
        std::vector<uint16_t> codes(c.read.begin(), c.read.end());
        ResolveTwins(codes);
        EXPECT_EQ(std::u16string(codes.begin(), codes.end()), c.resolved);
    }
}

InkPlacement Measured(double height, double width, double rise, double across = 0) {
    InkPlacement placement;
    placement.measured = true;
    placement.height = height;
    placement.width = width;
    placement.rise = rise;
    placement.top = rise + height;
    placement.across = across;
    placement.lowMark = std::max(height, width) <= 0.45 && (rise < 0.2 || across > 0.12);
    return placement;
}

TEST(ChooseCode, TellsTwinsOfOneShapeApartByTheInk) {
    struct Case {
        uint16_t candidate;
        InkPlacement placement;
        bool vertical;
        uint16_t code;
    } cases[] = {
        {0xFF2F, Measured(0.50, 0.40, 0.08), false, 0xFF4F},  // Ｏ of x-height: ｏ
        {0xFF2F, Measured(0.74, 0.45, 0.08), false, 0xFF2F},  // of cap height: Ｏ
        {0xFF38, Measured(0.48, 0.45, 0.10), false, 0xFF58},  // Ｘ: ｘ
        {0x3002, Measured(0.14, 0.14, 0.06), false, 0xFF0E},  // a speck: ．, not 。
        {0x3002, Measured(0.27, 0.28, 0.00), false, 0x3002},
        {0xFF4C, Measured(0.98, 0.08, -0.05), false, 0xFF5C},  // a bar through the whole line: ｜
        {0xFF3D, Measured(0.62, 0.64, 0.10), false, 0x30B3},  // ］ of kana size: コ
        {0x30FC, Measured(0.06, 0.80, 0.00), false, 0xFF3F},  // a bar on the foot: ＿
        {0xFF2F, Measured(0.27, 0.27, 0.0, 0.3), true, 0x3002},  // down a column, a ring right of the axis
        {0x3042, Measured(0.85, 0.80, 0.04), false, 0x3042},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ChooseCode(Answer({c.candidate}), c.placement, c.vertical), c.code) << std::hex << c.candidate;
}

// Answers given per group; groups without one have no candidates.
class GivenAnswers : public AnswerSource {
public:
    std::map<std::pair<size_t, size_t>, CellAnswer> answers;
    const CellAnswer& operator()(size_t first, size_t last) override { return answers[{first, last}]; }
};

CellAnswer Ranked(std::vector<std::pair<uint16_t, int16_t>> candidates) {
    CellAnswer answer;
    for (auto [code, distance] : candidates) answer.candidates.push_back(AnswerCandidate{code, distance});
    return answer;
}

LineCells PiecesOfOne(size_t count, std::vector<int32_t> lastJoinable) {
    LineCells line;
    line.pitch = 10;
    for (size_t k = 0; k < count; ++k) line.pieces.push_back(CellBox{int32_t(10 * k), 0, int32_t(10 * k + 9), 10});
    line.lastJoinable = std::move(lastJoinable);
    return line;
}

TEST(SearchReading, ContextChoosesTwinsAndGroupings) {
    CharLm lm = BuildCharLm({U"ロンドンにいます", U"ロボットにします", U"にほんごのロゴ", U"アロンにいる"}, LmBuildOptions{});
    auto unmeasured = [](size_t, size_t) { return InkPlacement{}; };
    ContextWeights weights;
    // □ between katakana is ロ, though the recogniser did not offer it.
    GivenAnswers twins;
    LineCells three = PiecesOfOne(3, {0, 1, 2});
    twins.answers[{0, 0}] = Ranked({{0x30A2, 40}});
    twins.answers[{1, 1}] = Ranked({{0x25A1, 40}, {0x53E3, 45}});
    twins.answers[{2, 2}] = Ranked({{0x30F3, 40}});
    auto [groups, codes] = SearchReading(three, twins, unmeasured, false, lm, weights);
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x30A2, 0x30ED, 0x30F3}));

    // Two pieces read as one に rather than as ， and こ; a group without
    // candidates is the geta mark.
    GivenAnswers split;
    LineCells four = PiecesOfOne(4, {1, 1, 2, 3});
    split.answers[{0, 0}] = Ranked({{0xFF0C, 118}});
    split.answers[{1, 1}] = Ranked({{0x3053, 58}});
    split.answers[{0, 1}] = Ranked({{0x306B, 50}, {0x3048, 119}});
    split.answers[{2, 2}] = Ranked({{0x3044, 40}});
    std::tie(groups, codes) = SearchReading(four, split, unmeasured, false, lm, weights);
    using Groups = std::vector<std::pair<size_t, size_t>>;
    EXPECT_EQ(groups, (Groups{{0, 1}, {2, 2}, {3, 3}}));
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x306B, 0x3044, kGetaMark}));
}

TEST(SearchReading, ANarrowUnclearGroupMayBeTheLetterTheModelExpects) {
    CharLm lm = BuildCharLm({U"Debianです。", U"Debianの本", U"これはDebian"}, LmBuildOptions{});
    InkPlacement narrow;
    narrow.measured = true, narrow.width = 0.25, narrow.height = 0.7;
    auto place = [&](size_t, size_t) { return narrow; };
    GivenAnswers answers;
    LineCells three = PiecesOfOne(3, {0, 1, 2});
    answers.answers[{0, 0}] = Ranked({{0xFF44, 40}, {0xFF2F, 80}});  // ｄ
    answers.answers[{1, 1}] = Ranked({{0xFF45, 40}, {0xFF23, 80}});  // ｅ
    answers.answers[{2, 2}] = Ranked({{0x5B5F, 85}, {0x67D4, 88}});  // 孟 柔, neither clear
    auto [groups, codes] = SearchReading(three, answers, place, false, lm, ContextWeights{});
    EXPECT_EQ(codes, (std::vector<uint16_t>{0xFF44, 0xFF45, 0xFF42}));
    // Read clearly, the recogniser's answer stands.
    answers.answers[{2, 2}] = Ranked({{0x5B5F, 45}, {0x67D4, 88}});
    std::tie(groups, codes) = SearchReading(three, answers, place, false, lm, ContextWeights{});
    EXPECT_EQ(codes.back(), 0x5B5F);
}

TEST(SearchReading, ALineGoesOnFromTheTextBeforeIt) {
    CharLm lm = BuildCharLm({U"イヌ", U"カイ", U"アイス", U"ネイル", U"ディスク"}, LmBuildOptions{});
    auto unmeasured = [](size_t, size_t) { return InkPlacement{}; };
    GivenAnswers answers;
    LineCells two = PiecesOfOne(2, {0, 1});
    answers.answers[{0, 0}] = Ranked({{0x30A4, 40}, {0x30A3, 42}});
    answers.answers[{1, 1}] = Ranked({{0x30B9, 40}});
    auto [groups, codes] = SearchReading(two, answers, unmeasured, false, lm, ContextWeights{});
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x30A4, 0x30B9}));
    std::tie(groups, codes) = SearchReading(two, answers, unmeasured, false, lm, ContextWeights{}, StateAfter(lm, {U'デ'}));
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x30A3, 0x30B9}));
}

TEST(SearchReading, ALineGoesOnAfterTheEndOfASentence) {
    // The model has seen what ends a sentence, never what follows its full
    // stop; the comma it has seen followed by ど.
    CharLm lm = BuildCharLm({U"あります。", U"どうします。", U"どうぞ。", U"します、どうぞ"}, LmBuildOptions{});
    auto unmeasured = [](size_t, size_t) { return InkPlacement{}; };
    GivenAnswers answers;
    LineCells four = PiecesOfOne(4, {0, 1, 2, 3});
    answers.answers[{0, 0}] = Ranked({{0x3059, 40}});
    answers.answers[{1, 1}] = Ranked({{0x3002, 50}, {0x3001, 70}});
    answers.answers[{2, 2}] = Ranked({{0x3069, 40}});
    answers.answers[{3, 3}] = Ranked({{0x3046, 40}});
    auto [groups, codes] = SearchReading(four, answers, unmeasured, false, lm, ContextWeights{});
    EXPECT_EQ(codes, (std::vector<uint16_t>{0x3059, 0x3002, 0x3069, 0x3046}));
}

// The reader weighs distances on the reference range 40..85 whatever range
// the model ships with (45.6..72.6 here); a list whose first would fall
// below 5 is lifted, as the recogniser lifts its own.
TEST(ReaderDistance, TakesTheModelsRangeBackToTheReference) {
    ASSERT_EQ(kRightDistanceLow, 45.6);
    ASSERT_EQ(kRightDistanceHigh, 72.6);
    struct Case {
        std::vector<std::pair<uint16_t, int16_t>> candidates;
        std::vector<double> reference;
    } cases[] = {
        {{{0x6771, 48}, {0x6771, 72}, {0x6771, 99}}, {44.0, 84.0, 129.0}},
        {{{0x6771, 12}, {0x6771, 30}}, {5.0, 35.0}},
    };
    for (const Case& c : cases) {
        CellAnswer answer = Ranked(c.candidates);
        for (size_t k = 0; k < c.reference.size(); ++k) EXPECT_NEAR(ReaderDistance(answer, k), c.reference[k], 1e-9) << k;
    }
}

}  // namespace

// Marks drawn at a pitch of 40: a ring, a solid dot, a stroke falling to
// the right and a comma whose tail falls to the left.
const Picture kRing = {"..###..", ".#...#.", "#.....#", "#.....#", "#.....#", ".#...#.", "..###.."};
const Picture kDot = {"..##..", ".####.", "######", "######", ".####.", "..##.."};
const Picture kSpeck = {".##.", "####", "####", ".##."};
const Picture kFallingRight = {"##.....", "###....", ".###...", "..###..", "...###.", "....###", ".....##"};
const Picture kTailLeft = {".###", "####", "####", ".###", "..##", "..#.", ".#..", "#..."};

// The placement of a mark at the foot of a line of pitch 40, its shape measured.
InkPlacement MarkAtFoot(const Picture& picture) {
    InkImage image = InkOf(picture);
    InkPlacement placement;
    placement.measured = placement.lowMark = true;
    placement.width = image.width / 40.0, placement.height = image.height / 40.0, placement.top = placement.height;
    MeasureMarkShape(image, WholeImage(image), placement);
    return placement;
}

TEST(ChooseCode, TheShapeOfAMarkSettlesWhichItIs) {
    struct Case {
        const char* what;
        const Picture& mark;
        uint16_t candidate;
        uint16_t code;
    } cases[] = {
        {"a solid dot is no ring", kDot, 0x3002, 0xFF0E},
        {"a ring is no dot", kRing, 0xFF0E, 0x3002},
        {"a ring is no comma", kRing, 0x3001, 0x3002},
        {"a stroke falling right is 、", kFallingRight, 0xFF0C, 0x3001},
        {"a tail falling left is ，", kTailLeft, 0x3001, 0xFF0C},
        {"a dot is no comma", kDot, 0xFF0C, 0xFF0E},
        {"a speck of a few pixels is no ring", kSpeck, 0x3002, 0xFF0E},
    };
    for (const Case& c : cases) EXPECT_EQ(ChooseCode(Answer({c.candidate}), MarkAtFoot(c.mark)), c.code) << c.what;
}

// A model that has seen iso far more often than ISO still reads capitals whose
// ink stands above the x-height as capitals: against the pitch where the
// line shows no x-height, against the x-height where it does; and small
// letters on a line of Latin alone, which stand high against its pitch,
// stay small.
TEST(SearchReading, TheHeightOfTheInkSettlesTheCaseOverTheModel) {
    CharLm lm = BuildCharLm({U"iso", U"iso", U"iso", U"iso", U"so", U"o", U"I", U"S", U"O"}, LmBuildOptions{});
    GivenAnswers answers;
    LineCells three = PiecesOfOne(3, {0, 1, 2});
    answers.answers[{0, 0}] = Ranked({{0xFF29, 40}, {0xFF4C, 44}});  // Ｉ ｌ
    answers.answers[{1, 1}] = Ranked({{0xFF33, 40}});                // Ｓ
    answers.answers[{2, 2}] = Ranked({{0xFF2F, 40}});                // Ｏ
    struct Case {
        double height;
        std::optional<double> xHeight;
        std::u16string read;
    } cases[] = {
        {0.80, std::nullopt, u"ＳＯ"},
        {0.62, 0.48, u"ＳＯ"},
        {0.66, 0.62, u"ｓｏ"},
    };
    for (const Case& c : cases) {
        InkPlacement letter = Measured(c.height, 0.5, 0.0);
        letter.xHeight = c.xHeight;
        auto place = [&](size_t first, size_t) {
            InkPlacement placement = letter;
            if (first == 0) placement.width = 0.1;
            return placement;
        };
        auto [groups, codes] = SearchReading(three, answers, place, false, lm, ContextWeights{});
        EXPECT_EQ(std::u16string(codes.begin() + 1, codes.end()), c.read) << c.height;
    }
}

// The model has only seen sentences end in 。; the dot the page prints is
// read as the ．it is all the same, and a ring as 。.
TEST(SearchReading, TheShapeOfAMarkWinsOverTheModel) {
    CharLm lm = BuildCharLm({U"します。", U"あります。", U"ですます。"}, LmBuildOptions{});
    GivenAnswers answers;
    LineCells two = PiecesOfOne(2, {0, 1});
    answers.answers[{0, 0}] = Ranked({{0x3059, 40}});
    answers.answers[{1, 1}] = Ranked({{0x9B6F, 59}, {0x6C93, 60}});  // the speck blown up: 魯 沓
    for (auto [mark, code] : {std::pair{&kDot, uint16_t{0xFF0E}}, std::pair{&kRing, uint16_t{0x3002}}}) {
        InkPlacement full;
        full.measured = true, full.width = full.height = full.top = 0.85;
        InkPlacement speck = MarkAtFoot(*mark);
        speck.speck = true;
        auto place = [&](size_t first, size_t) { return first == 0 ? full : speck; };
        auto [groups, codes] = SearchReading(two, answers, place, false, lm, ContextWeights{}, StateAfter(lm, {U'し', U'ま'}));
        EXPECT_EQ(codes, (std::vector<uint16_t>{0x3059, code}));
    }
}
