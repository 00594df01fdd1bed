#include "latin/latin_reading.h"
#include "render/render.h"
#include "support/pictures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace {

size_t ClassOf(const LatinModel& model, uint16_t code) {
    for (size_t c = 0; c < model.ClassCount(); ++c)
        if (model.Code(c) == code) return c;
    ADD_FAILURE() << "no class for " << code;
    return 0;
}

// Quoted letters of a 45-pixel em, "o" "x" "o" "x": eight quote marks,
// high above the baseline, and four small letters on it at row 36. The
// scale is fitted to the letters' baseline, not to the quote marks'
// bottoms, which are the more (a line of the Mincho book, "main"、"fsm"、"vm", read as
// II^II when the baseline was sought about the ticks).
TEST(FitLatinScale, TheBaselineIsSoughtAboutTheLettersNotTheQuoteMarks) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    std::vector<CellBox> inks;
    std::vector<std::vector<LatinCandidate>> shapes;
    int32_t x = 0;
    for (uint16_t letter : {u'o', u'x', u'o', u'x'}) {
        inks.push_back(CellBox{x, 4, x + 8, 17}), x += 12;
        shapes.push_back({{ClassOf(model, u'"'), 10.0f}});
        inks.push_back(CellBox{x, 16, x + 18, 36}), x += 21;
        shapes.push_back({{ClassOf(model, letter), 10.0f}});
        inks.push_back(CellBox{x, 4, x + 8, 17}), x += 30;
        shapes.push_back({{ClassOf(model, u'"'), 10.0f}});
    }
    LatinScale scale = FitLatinScale(inks, shapes, 45, model);
    EXPECT_NEAR(scale.baseline, 36, 1.5);
    EXPECT_NEAR(scale.xHeight, 20, 2);
}

// Two ticks side by side, each read well, at an x-height of 20 pixels: the
// ticks of one ” stand 1 to 3 pixels apart there, two apostrophes a space
// apart 12 to 19.
TEST(JoinDoubledTicks, TwoTicksCloserThanALettersGapAreOneQuote) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    struct Case {
        uint16_t first, second;
        int32_t gap;
        std::u16string read;
    } cases[] = {
        {u'’', u'’', 2, u"”"}, {u'‘', u'‘', 2, u"“"}, {u'’', u'’', 6, u"”"},
        {u'’', u'’', 13, u"’’"}, {u'‘', u'’', 2, u"‘’"}, {u'’', u'‘', 2, u"’‘"}, {u'a', u'a', 2, u"aa"},
    };
    for (const Case& c : cases) {
        std::vector<LatinGlyph> glyphs{
            LatinGlyph{CellBox{10, 4, 16, 14}, {{ClassOf(model, c.first), 12.0f}}, {}},
            LatinGlyph{CellBox{16 + c.gap, 4, 22 + c.gap, 14}, {{ClassOf(model, c.second), 15.0f}}, {}},
        };
        JoinDoubledTicks(glyphs, 20, model);
        std::u16string read;
        for (const LatinGlyph& g : glyphs) read += static_cast<char16_t>(model.Code(g.candidates[0].classIndex));
        EXPECT_EQ(read, c.read) << "gap " << c.gap;
        if (glyphs.size() != 1) continue;
        EXPECT_EQ(glyphs[0].ink.left, 10);
        EXPECT_EQ(glyphs[0].ink.right, 22 + c.gap);
        EXPECT_EQ(glyphs[0].candidates[0].distance, 15.0f);
    }
}

}  // namespace

namespace {

// A run of code in DejaVu Sans Mono, each glyph at the face's 0.6-em
// advance on one baseline (a tab a space off the grid, 2.25 advances, as
// TeX sets one between the cells of a table): no glyph read is wider than
// that advance.
std::vector<LatinGlyph> ReadMonospace(const std::u16string& text, int32_t em, float threshold, LatinShapes& shapes) {
    Font mono("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf");
    int32_t advance = em * 6 / 10, baseline = em;
    InkImage image = MakeInkImage(static_cast<int32_t>(text.size() + 2) * advance, 3 * em / 2);
    RenderOptions options;
    options.pixelSize = em;
    options.threshold = threshold;
    int32_t x = advance;
    for (char16_t code : text) {
        if (code == u'\t') {
            x += advance * 9 / 4;
            continue;
        }
        std::optional<Cell> cell = RenderCharacter(mono, code, options);
        for (int32_t y = 0; cell && y < cell->height; ++y)
            for (int32_t cx = 0; cx < cell->width; ++cx) {
                int32_t px = x + cx, py = baseline - cell->baseline + y;
                if (cell->Ink(cx, y) && px >= 0 && py >= 0 && px < image.width && py < image.height) image.SetInk(px, py);
            }
        x += advance;
    }
    return ReadLatinRegions(image, {CellBox{0, 0, image.width, image.height}}, em, shapes)[0];
}

}  // namespace

TEST(ReadLatinRegions, NoGlyphOfMonospaceCodeIsWiderThanItsAdvance) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    LatinShapes shapes(model);
    for (int32_t em : {14, 16, 18, 20, 24})
        for (float threshold : {0.4f, 0.5f, 0.6f})
            for (const char16_t* text : {u"\\conninfo", u"\\copyright", u"\\dF[+]", u"E'\\r\\n'", u"[AMPTRN [OPFPTRN]]",
                                         u"[+]\t[AMPTRN\t[OPFPTRN]]"}) {
                std::vector<LatinGlyph> glyphs = ReadMonospace(text, em, threshold, shapes);
                std::u16string read;
                for (const LatinGlyph& g : glyphs) read += static_cast<char16_t>(model.Code(g.candidates[0].classIndex));
                int32_t widest = 0;
                for (const LatinGlyph& g : glyphs) widest = std::max(widest, g.ink.right - g.ink.left);
                EXPECT_LE(widest, em * 6 / 10 * 1.15) << em << " " << threshold << " " << std::string(read.begin(), read.end());
            }
}

namespace {

// "commit と merge" set sideways in Linux Libertine at 11 pt and 200 dpi
// (a vertical LuaLaTeX page), turned back and thresholded as the page was
// (Otsu's 148): each m's arches parted from its stems at their tops.
const Picture kCommitMerge = {
    "...............................................................................#.....................................................................................................................................",
    "..............................................................................###...........................................#........................................................................................",
    "..............................................................................###.............................#............##........................................................................................",
    ".......................................................................................##....................##............##........................................................................................",
    ".......................................................................................##...................####...........###.......................................................................................",
    ".......................................................................................##...................#.##...........###.......................................................................................",
    ".......................................................................................##......................##...........##.......................................................................###.............",
    "....######.......######.....####..#####...######....####..#####...######....#####....########..................##...........##............####..#####...######........#####.....####..####....##########......#####..",
    "..##....###....##....###....####.###.###.##..###....####.###.###.##..###.....####......##.......................##..........##............####.###.###.##..###......##....##.....###.#####...##....##.......##....##.",
    ".###....###...###.....###.....####....###.....###.....####....###.....###.....###......##.......................##..........##..............####....###.....###....###....###.....####..#...###....###.....###....###",
    ".##......#....##.......##.....###.....###.....###.....###.....###.....###.....###......##........................##.........##..............###.....###.....###....##......##.....###.......##.....###.....##......##",
    "###...........##.......###....##......###.....###.....##......###.....###.....###......##........................##.........##..............##......###.....###...###########.....###.......##......##....###########",
    "###..........###.......###....##......###.....###.....##......###.....###.....###......##.....................######........##..............##......###.....###...###########.....###.......###....###....###########",
    "###..........###.......###....##......###.....###.....##......###.....###.....###......##...............#########..#........##..............##......###.....###...###.............###.......###....###....###........",
    "###..........###.......###....##......###.....###.....##......###.....###.....###......##...............####.......##.......#...............##......###.....###...###.............###........###..###.....###........",
    "###..........###.......###....##......###.....###.....##......###.....###.....###......##...............#...........##.....##...............##......###.....###...###.............###........#.####.......###........",
    ".###..........###......###....##......###.....###.....##......###.....###.....###......##............................##....##...............##......###.....###...####............###.......##............####.......",
    ".###......#...###......##.....##......###.....###.....##......###.....###.....###......##.............................######................##......###.....###....###......#.....###.......##.............###......#",
    "..####..##.....###....##.....####.....###.....###....####.....###.....###.....###......######...........................##.................####.....###.....###.....####...##....####.......###...##........####...##",
    "...######.......#######.....######..######..#######.######..######..#######.#######....#####..............................................######..######..#######....######.....#######......##########......######..",
    ".............................................................................................................................................................................................#.#...#####.............",
    "............................................................................................................................................................................................#.........##.............",
    "...........................................................................................................................................................................................##.........##.............",
    "...........................................................................................................................................................................................##.........##.............",
    "...........................................................................................................................................................................................###........#..............",
    "...........................................................................................................................................................................................####.....##...............",
    ".............................................................................................................................................................................................#######................."};

}  // namespace

// The narrow letters of a proportional face can stand about as evenly as
// code: those of kCommitMerge, c o, i t and e r g e, stood 9.5 to 14 pixels
// apart, taken for a grid of 13.5 pixels that no m fits; each m was read as
// n and I, conInIit and nIerge.
TEST(ReadLatinRegions, ProportionalWordsAreNoGridOfCode) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    LatinShapes shapes(model);
    InkImage image = InkOf(kCommitMerge);
    std::vector<LatinGlyph> glyphs = ReadLatinRegions(image, {CellBox{0, 0, image.width, image.height}}, 29, shapes).front();
    std::string read;
    for (const LatinGlyph& g : glyphs) read += static_cast<char>(model.Code(g.candidates[0].classIndex));
    EXPECT_EQ(read.substr(0, 6), "commit");
    EXPECT_EQ(read.substr(read.size() - 5), "merge");
}

namespace {

// A word in Liberation Sans, its glyphs set by their ink a gap apart, but
// for the pairs marked by '|' after their first letter, set so that their
// ink overlaps a column (a t's crossbar meeting the next letter, as
// Helvetica's tt of gettext is printed at 200 and 300 dpi).
InkImage SetWord(const std::u16string& text, int32_t em) {
    Font sans("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf");
    RenderOptions options;
    options.pixelSize = em;
    InkImage image = MakeInkImage(static_cast<int32_t>(text.size() + 2) * em, 3 * em / 2);
    int32_t x = em / 2, gap = std::max(2, em / 12);
    for (size_t k = 0; k < text.size(); ++k) {
        if (text[k] == u'|') continue;
        std::optional<Cell> cell = RenderCharacter(sans, text[k], options);
        int32_t left = cell->width, right = 0;
        for (int32_t y = 0; y < cell->height; ++y)
            for (int32_t cx = 0; cx < cell->width; ++cx)
                if (cell->Ink(cx, y)) left = std::min(left, cx), right = std::max(right, cx + 1);
        for (int32_t y = 0; y < cell->height; ++y)
            for (int32_t cx = left; cx < right; ++cx) {
                int32_t py = em - cell->baseline + y;
                if (cell->Ink(cx, y) && py >= 0 && py < image.height) image.SetInk(x + cx - left, py);
            }
        bool joined = k + 1 < text.size() && text[k + 1] == u'|';
        x += right - left + (joined ? -1 : gap);
    }
    return image;
}

}  // namespace

TEST(ReadLatinRegions, LettersJoinedAtACrossbarAreReadAsTwo) {
    std::string path = std::string(OVILEN_MODEL_DIR) + "/" + kLatinModelFile;
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "no fitted Latin model at " << path;
    LatinModel model = LatinModel::Load(path);
    LatinShapes shapes(model);
    struct Case {
        const char16_t* set;
        const char16_t* read;
    } cases[] = {
        {u"set|tings", u"settings"},
        {u"sof|tware", u"software"},
        {u"minimum", u"minimum"},  // m and n stay whole: their arches are no crossbar
        {u"norm", u"norm"},
    };
    for (int32_t em : {28, 33, 42})
        for (const Case& c : cases) {
            InkImage image = SetWord(c.set, em);
            std::vector<LatinGlyph> glyphs =
                ReadLatinRegions(image, {CellBox{0, 0, image.width, image.height}}, em, shapes)[0];
            std::u16string read;
            for (const LatinGlyph& g : glyphs) read += static_cast<char16_t>(model.Code(g.candidates[0].classIndex));
            std::u16string want(c.read);
            EXPECT_TRUE(read == want) << em << " " << std::string(want.begin(), want.end()) << " read as "
                                      << std::string(read.begin(), read.end());
        }
}
