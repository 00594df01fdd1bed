// Layout of small drawn pages: each "character" is a ring with a cross,
// one piece of ink, so the pages test the geometry alone.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>

#include "layout/page_layout.h"
#include "layout/skew.h"

namespace {

constexpr int32_t kGlyph = 24;
constexpr int32_t kPitch = 28;       // glyph plus the gap between characters
constexpr int32_t kLineStep = 48;    // glyph plus the gap between lines

OwnedPix BlankPage(int32_t width, int32_t height) { return Made(pixCreate(width, height, 1)); }

void Fill(Pix* page, int32_t x, int32_t y, int32_t w, int32_t h) { pixRasterop(page, x, y, w, h, PIX_SET, nullptr, 0, 0); }

void DrawGlyph(Pix* page, int32_t x, int32_t y, int32_t side) {
    int32_t stroke = std::max(2, side / 10);
    Fill(page, x, y, side, stroke);
    Fill(page, x, y + side - stroke, side, stroke);
    Fill(page, x, y, stroke, side);
    Fill(page, x + side - stroke, y, stroke, side);
    Fill(page, x + side / 2 - stroke / 2, y, stroke, side);
    Fill(page, x, y + side / 2 - stroke / 2, side, stroke);
}

// Lines of the given lengths, top to bottom from (x, y).
void DrawLines(Pix* page, int32_t x, int32_t y, const std::vector<int32_t>& lengths) {
    for (int32_t length : lengths) {
        for (int32_t k = 0; k < length; ++k) DrawGlyph(page, x + k * kPitch, y, kGlyph);
        y += kLineStep;
    }
}

// Columns of the given lengths, right to left from the column whose right
// edge is at right, each starting at top.
void DrawColumns(Pix* page, int32_t right, int32_t top, const std::vector<int32_t>& lengths) {
    int32_t x = right - kGlyph;
    for (int32_t length : lengths) {
        for (int32_t k = 0; k < length; ++k) DrawGlyph(page, x, top + k * kPitch, kGlyph);
        x -= kLineStep;
    }
}

// The page turned counter-clockwise by degrees.
OwnedPix Turned(Pix* page, float degrees) {
    return Made(pixRotateBySampling(page, pixGetWidth(page) / 2, pixGetHeight(page) / 2, -degrees * 3.14159265f / 180.0f,
                                    L_BRING_IN_WHITE));
}

std::vector<int32_t> LineLengths(const TextBlock& block) {
    std::vector<int32_t> lengths;
    for (const LayoutBox& line : block.lines)
        lengths.push_back(static_cast<int32_t>(std::lround(double(block.vertical ? line.Height() : line.Width()) / kPitch)));
    return lengths;
}

TEST(PageLayout, BlankPageHasNoBlocks) {
    OwnedPix page = BlankPage(300, 200);
    Fill(page.get(), 100, 100, 1, 1);  // a speck is no text either
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    EXPECT_TRUE(layout.blocks.empty());
    EXPECT_THROW(AnalysePage(nullptr, TextDirection::Automatic), std::invalid_argument);
}

TEST(PageLayout, SkewIsFoundAndUndone) {
    for (bool vertical : {false, true})
        for (float degrees : {-5.0f, -2.0f, 1.0f, 3.5f}) {
            SCOPED_TRACE(testing::Message() << (vertical ? "vertical " : "horizontal ") << degrees);
            OwnedPix page = BlankPage(1000, 1000);
            if (vertical) DrawColumns(page.get(), 800, 150, {24, 24, 24, 24, 24, 24, 24, 24});
            else DrawLines(page.get(), 150, 150, {24, 24, 24, 24, 24, 24, 24, 24});
            PageLayout layout = AnalysePage(Turned(page.get(), degrees).get(), TextDirection::Automatic);
            EXPECT_NEAR(layout.skewDegrees, degrees, 0.05);
            ASSERT_EQ(layout.blocks.size(), 1u);
            EXPECT_EQ(layout.blocks[0].vertical, vertical);
            EXPECT_EQ(LineLengths(layout.blocks[0]), (std::vector<int32_t>(8, 24)));
        }
}

// The columns' sweep halves the page and turns the half: the image is the
// one Leptonica's sweep makes of the page turned whole, pixel for pixel,
// for even and odd sides, and none where that has none.
TEST(PageLayout, TheHalvedQuarterTurnIsTheTurnedPageHalved) {
    for (auto [width, height] : {std::pair{40, 30}, {41, 30}, {40, 31}, {41, 33}, {2, 2}, {3, 3}, {1, 6}, {6, 1}, {5, 2}}) {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        OwnedPix page = BlankPage(width, height);
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if ((x * 7 + y * 13 + x * y) % 5 == 0) pixSetPixel(page.get(), x, y, 1);
        OwnedPix turned = Made(pixRotate90(page.get(), 1));
        OwnedPix expected(pixReduceRankBinaryCascade(turned.get(), 1, 0, 0, 0));
        OwnedPix got = HalvedQuarterTurn(page.get());
        ASSERT_EQ(bool(got), bool(expected));
        if (!got) continue;
        l_int32 same = 0;
        pixEqual(got.get(), expected.get(), &same);
        EXPECT_TRUE(same);
    }
}

TEST(PageLayout, ColumnsAreReadRightToLeftAndLinesTopToBottom) {
    OwnedPix vertical = BlankPage(500, 500);
    DrawColumns(vertical.get(), 450, 40, {12, 9, 6, 3, 1});
    PageLayout columns = AnalysePage(vertical.get(), TextDirection::Automatic);
    ASSERT_EQ(columns.blocks.size(), 1u);
    EXPECT_TRUE(columns.blocks[0].vertical);
    EXPECT_EQ(LineLengths(columns.blocks[0]), (std::vector<int32_t>{12, 9, 6, 3, 1}));

    OwnedPix horizontal = BlankPage(500, 500);
    DrawLines(horizontal.get(), 40, 40, {12, 9, 6, 3, 1});
    PageLayout lines = AnalysePage(horizontal.get(), TextDirection::Automatic);
    ASSERT_EQ(lines.blocks.size(), 1u);
    EXPECT_FALSE(lines.blocks[0].vertical);
    EXPECT_EQ(LineLengths(lines.blocks[0]), (std::vector<int32_t>{12, 9, 6, 3, 1}));
}

// The page set across and the page set down each lay out as one block of
// six lines in its own direction.
void ExpectSixLinesInOneBlockEach(const OwnedPix& horizontal, const OwnedPix& vertical) {
    for (auto [page, isVertical] : {std::pair{horizontal.get(), false}, std::pair{vertical.get(), true}}) {
        SCOPED_TRACE(isVertical ? "vertical" : "horizontal");
        PageLayout layout = AnalysePage(page, TextDirection::Automatic);
        ASSERT_EQ(layout.blocks.size(), 1u);
        EXPECT_EQ(layout.blocks[0].vertical, isVertical);
        EXPECT_EQ(layout.blocks[0].lines.size(), 6u);
    }
}

TEST(PageLayout, ACharacterStandingOutPastTheOtherLinesDecidesNoDirection) {
    // Six lines (columns) set off from one another by a few pixels, as
    // proportional Latin sets them, so that no blank band crosses them the
    // other way; but the first runs one character past the others' ends,
    // set off by a gap a little wider than the one between lines and too
    // narrow to part a block. The lines are set off in no steady step,
    // which would line their characters up along a slant.
    constexpr int32_t kStagger = 5, kApart = kLineStep + 3;
    constexpr int32_t kSteps[] = {5, 1, 3, 0, 4, 2};
    OwnedPix horizontal = BlankPage(600, 400);
    OwnedPix vertical = BlankPage(400, 600);
    for (int32_t l = 0; l < 6; ++l) {
        int32_t shift = kSteps[l] * kStagger;
        DrawLines(horizontal.get(), 40 + shift, 40 + l * kLineStep, {12});
        DrawColumns(vertical.get(), 360 - l * kLineStep, 40 + shift, {12});
    }
    DrawGlyph(horizontal.get(), 40 + 5 * kStagger + 11 * kPitch + kApart, 40, kGlyph);
    DrawGlyph(vertical.get(), 360 - kGlyph, 40 + 5 * kStagger + 11 * kPitch + kApart, kGlyph);
    ExpectSixLinesInOneBlockEach(horizontal, vertical);
}

TEST(PageLayout, AColumnOfNarrowLettersStaysInItsBlock) {
    // The third of five columns holds half-width letters centred on its
    // axis, with a full stop's gap after every fourth: the blank bands
    // beside it are half a glyph wider than between the other columns.
    OwnedPix page = BlankPage(400, 500);
    DrawColumns(page.get(), 340, 40, {14, 14});
    DrawColumns(page.get(), 340 - 3 * kLineStep, 40, {14, 14});
    for (int32_t k = 0; k < 14; ++k)
        if (k % 4 != 3) DrawGlyph(page.get(), 340 - 2 * kLineStep - kGlyph + kGlyph / 4, 40 + k * kPitch, kGlyph / 2);
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    ASSERT_EQ(layout.blocks.size(), 1u);
    EXPECT_TRUE(layout.blocks[0].vertical);
    ASSERT_EQ(layout.blocks[0].lines.size(), 5u);
    EXPECT_LT(layout.blocks[0].lines[2].Width(), kGlyph);
}

TEST(PageLayout, CodeInAMonospaceFaceReadsAcross) {
    // Below four lines of prose, which set the page's character size, three
    // lines of code at a fixed pitch of 14 pixels: small letters 11 pixels
    // high, and every fourth a tall one (h, l, k) of 17, standing at the same
    // places in each line, so that the columns of tall letters stand wider
    // apart than the lines.
    constexpr int32_t kCodePitch = 14, kLetter = 9, kSmallHeight = 11, kTallHeight = 17, kCodeStep = 30;
    OwnedPix page = BlankPage(700, 480);
    DrawLines(page.get(), 40, 40, {20, 20, 20, 20});
    for (int32_t l = 0; l < 3; ++l)
        for (int32_t k = 0; k < 36; ++k) {
            int32_t height = k % 4 == 0 ? kTallHeight : kSmallHeight, baseline = 320 + l * kCodeStep;
            Fill(page.get(), 40 + k * kCodePitch, baseline - height, kLetter, height);
        }
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    ASSERT_EQ(layout.blocks.size(), 2u);
    EXPECT_FALSE(layout.blocks[1].vertical);
    EXPECT_EQ(layout.blocks[1].lines.size(), 3u);
}

TEST(PageLayout, AFaceDrawnSmallInItsEmKeepsItsLinesTogether) {
    // Characters of half the em, an em apart along the line and lines 1.45
    // em apart, as a brush face draws them: the gaps between the lines are
    // twice the characters' size.
    constexpr int32_t kSmall = 16, kEm = 32, kStep = 46;
    OwnedPix horizontal = BlankPage(600, 400);
    OwnedPix vertical = BlankPage(400, 600);
    for (int32_t l = 0; l < 6; ++l)
        for (int32_t k = 0; k < 14; ++k) {
            DrawGlyph(horizontal.get(), 40 + k * kEm, 40 + l * kStep, kSmall);
            DrawGlyph(vertical.get(), 360 - kSmall - l * kStep, 40 + k * kEm, kSmall);
        }
    ExpectSixLinesInOneBlockEach(horizontal, vertical);
}

TEST(PageLayout, OneLineOrColumnTakesItsDirectionFromItsLength) {
    OwnedPix line = BlankPage(400, 100);
    DrawLines(line.get(), 20, 30, {10});
    OwnedPix column = BlankPage(100, 400);
    DrawColumns(column.get(), 60, 20, {10});
    for (auto [page, vertical] : {std::pair{line.get(), false}, std::pair{column.get(), true}}) {
        PageLayout layout = AnalysePage(page, TextDirection::Automatic);
        ASSERT_EQ(layout.blocks.size(), 1u);
        EXPECT_EQ(layout.blocks[0].vertical, vertical);
        EXPECT_EQ(layout.blocks[0].lines.size(), 1u);
    }
}

TEST(PageLayout, CaptionAndPageNumberOfAVerticalPageAreHorizontalBlocksReadAfterIt) {
    // The caption far below the body, and so close that the ink of the
    // two spreads into one block.
    for (int32_t captionTop : {480, 405}) {
        SCOPED_TRACE(captionTop);
        OwnedPix page = BlankPage(600, 700);
        DrawColumns(page.get(), 550, 40, {12, 12, 12, 12, 12, 12, 12, 12, 12, 12});
        DrawLines(page.get(), 150, captionTop, {8});
        DrawLines(page.get(), 280, 600, {2});  // page number
        PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
        ASSERT_EQ(layout.blocks.size(), 3u);
        EXPECT_TRUE(layout.blocks[0].vertical);
        EXPECT_EQ(LineLengths(layout.blocks[0]), (std::vector<int32_t>(10, 12)));
        EXPECT_FALSE(layout.blocks[1].vertical);
        EXPECT_EQ(LineLengths(layout.blocks[1]), std::vector<int32_t>{8});
        EXPECT_FALSE(layout.blocks[2].vertical);
        EXPECT_EQ(LineLengths(layout.blocks[2]), std::vector<int32_t>{2});

        PageLayout forced = AnalysePage(page.get(), TextDirection::Vertical);
        for (const TextBlock& block : forced.blocks) EXPECT_TRUE(block.vertical);
    }
}

// A section number set upright at the head of a vertical heading stands
// farther above it than blocks join; centred on the column it is part of
// it, but not beside a line across (a running head's number) nor off the
// column's centre (a page number).
TEST(PageLayout, ANumberCentredAboveAColumnHeadsIt) {
    constexpr int32_t kTop = 120, kBar = 8, kBarHeight = 20, kGap = 42;
    const int32_t columnCentre = 550 - kGlyph / 2, barTop = kTop - kGap - kBarHeight;
    struct Case {
        const char* name;
        int32_t barLeft;
        bool lineBeside;
        bool heads;
    } cases[] = {
        {"centred", columnCentre - kBar / 2, false, true},
        {"off the centre", columnCentre, false, false},
        {"before a line across", columnCentre - kBar / 2, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OwnedPix page = BlankPage(700, 600);
        DrawColumns(page.get(), 550, kTop, {12, 12, 12});
        Fill(page.get(), c.barLeft, barTop, kBar, kBarHeight);
        if (c.lineBeside) DrawLines(page.get(), c.barLeft + kBar + kGap, barTop - 2, {5});
        PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
        auto body = std::find_if(layout.blocks.begin(), layout.blocks.end(), [](const TextBlock& b) { return b.vertical; });
        ASSERT_NE(body, layout.blocks.end());
        EXPECT_EQ(body->lines.front().top, c.heads ? barTop : kTop);
        EXPECT_EQ(layout.blocks.size(), c.heads ? 1u : c.lineBeside ? 3u : 2u);
    }
}

// A page of labelled blocks: each drawn as lines (columns, vertical) of
// glyphs of its own size, read back as the labels of the blocks found in
// their reading order.
class LabelledPage {
public:
    LabelledPage(int32_t width, int32_t height) : page_(BlankPage(width, height)) {}

    // Lines of the given lengths from (x, y) across, or columns right to
    // left from the column whose right edge is at x, with glyphs of side
    // glyph, a gap of glyph / 6 between characters and glyph between lines.
    void Draw(char label, bool vertical, int32_t x, int32_t y, int32_t glyph, const std::vector<int32_t>& lengths) {
        int32_t pitch = glyph + glyph / 6, step = 2 * glyph;
        LayoutBox box{x, y, x, y};
        for (size_t l = 0; l < lengths.size(); ++l)
            for (int32_t k = 0; k < lengths[l]; ++k) {
                int32_t left = vertical ? x - glyph - static_cast<int32_t>(l) * step : x + k * pitch;
                int32_t top = vertical ? y + k * pitch : y + static_cast<int32_t>(l) * step;
                DrawGlyph(page_.get(), left, top, glyph);
                box.left = std::min(box.left, left), box.top = std::min(box.top, top);
                box.right = std::max(box.right, left + glyph), box.bottom = std::max(box.bottom, top + glyph);
            }
        drawn_.push_back(Drawn{label, box, vertical, lengths.size()});
    }

    // Ink that is no text, read back as '?'.
    void Fill(int32_t x, int32_t y, int32_t width, int32_t height) { ::Fill(page_.get(), x, y, width, height); }

    // The label of each block found, in reading order; '?' for a block
    // whose centre lies in no drawn block, lower case for one whose
    // direction is not the one drawn or whose lines are not those drawn.
    std::string Read() const {
        PageLayout layout = AnalysePage(page_.get(), TextDirection::Automatic);
        std::string labels;
        for (const TextBlock& block : layout.blocks) {
            int32_t x = (block.box.left + block.box.right) / 2, y = (block.box.top + block.box.bottom) / 2;
            char label = '?';
            for (const Drawn& d : drawn_)
                if (x >= d.box.left && x < d.box.right && y >= d.box.top && y < d.box.bottom) {
                    bool right = block.vertical == d.vertical && block.lines.size() == d.lines;
                    label = right ? d.label : static_cast<char>(std::tolower(d.label));
                }
            labels += label;
        }
        return labels;
    }

private:
    struct Drawn {
        char label;
        LayoutBox box;
        bool vertical;
        size_t lines;
    };
    OwnedPix page_;
    std::vector<Drawn> drawn_;
};

TEST(PageLayout, BlocksAreReadInTheOrderOfThePagesStructure) {
    const std::vector<int32_t> paragraph(5, 14), longer(7, 14);
    struct Case {
        const char* name;
        std::function<void(LabelledPage&)> draw;
        const char* order;
    };
    const std::vector<Case> cases = {
        {"two columns under a running head, paragraphs ending level in both, a page number in the gutter",
         [&](LabelledPage& p) {
             p.Draw('H', false, 60, 40, 24, {6});
             p.Draw('R', false, 820, 40, 24, {3});
             p.Draw('A', false, 60, 130, 24, paragraph);
             p.Draw('B', false, 60, 130 + 5 * 48 + 48, 24, paragraph);
             p.Draw('C', false, 520, 130, 24, paragraph);
             p.Draw('D', false, 520, 130 + 5 * 48 + 48, 24, paragraph);
             p.Draw('N', false, 470, 760, 24, {1});
         },
         "HRABCDN"},
        {"two columns, a line of code in the left one running past the gutter into the right one",
         [&](LabelledPage& p) {
             p.Draw('A', false, 60, 130, 24, paragraph);
             p.Draw('C', false, 100, 418, 24, {10, 20, 8});
             p.Draw('B', false, 60, 610, 24, {14, 14, 14});
             p.Draw('E', false, 520, 130, 24, {14, 14, 14});
             p.Draw('D', false, 520, 322, 24, std::vector<int32_t>(9, 14));
         },
         "ACBED"},
        {"two columns, a sliver of a scan's border standing at the page's right edge",
         [&](LabelledPage& p) {
             p.Draw('A', false, 60, 130, 24, paragraph);
             p.Draw('B', false, 60, 130 + 5 * 48 + 48, 24, paragraph);
             p.Draw('C', false, 520, 130, 24, paragraph);
             p.Draw('D', false, 520, 130 + 5 * 48 + 48, 24, paragraph);
             p.Fill(985, 300, 5, 50);
         },
         "ABCD?"},
        {"a heading half as large again over its body, a footnote in smaller print under it",
         [&](LabelledPage& p) {
             p.Draw('T', false, 60, 40, 36, {4});
             p.Draw('B', false, 60, 130, 24, longer);
             p.Draw('F', false, 60, 130 + 7 * 48 + 40, 16, {20, 9});
         },
         "TBF"},
        {"an indented code block of smaller print between paragraphs",
         [&](LabelledPage& p) {
             p.Draw('A', false, 60, 40, 24, {14, 14, 9});
             p.Draw('C', false, 160, 220, 18, {16, 9, 12});
             p.Draw('B', false, 60, 400, 24, {14, 14, 6});
         },
         "ACB"},
        {"a vertical page: running head across, a heading column of larger print, the body, a page number",
         [&](LabelledPage& p) {
             p.Draw('H', false, 60, 30, 20, {6});
             p.Draw('R', false, 900, 30, 20, {1});
             p.Draw('T', true, 940, 110, 36, {4});
             p.Draw('B', true, 860, 110, 24, std::vector<int32_t>(8, 14));
             p.Draw('F', true, 440, 110, 16, {20, 12});
             p.Draw('N', false, 480, 560, 20, {1});
         },
         "HRTBFN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelledPage page(1000, 800);
        c.draw(page);
        EXPECT_EQ(page.Read(), c.order);
    }
}

TEST(PageLayout, RubyIsLeftOutAndKeptBesideItsLine) {
    // Half-size kana beside the first and the seventh character of each
    // column (right of it) or line (above it): two words of ruby a line.
    OwnedPix vertical = BlankPage(500, 500);
    DrawColumns(vertical.get(), 430, 40, {10, 10, 10, 10});
    OwnedPix horizontal = BlankPage(500, 500);
    DrawLines(horizontal.get(), 40, 60, {10, 10, 10, 10});
    for (int32_t l = 0; l < 4; ++l)
        for (int32_t word : {0, 6})
            for (int32_t k = 0; k < 2; ++k) {
                DrawGlyph(vertical.get(), 433 - l * kLineStep, 40 + word * kPitch + k * 14, 12);
                DrawGlyph(horizontal.get(), 40 + word * kPitch + k * 14, 60 + l * kLineStep - 15, 12);
            }
    for (auto [page, isVertical] : {std::pair{vertical.get(), true}, std::pair{horizontal.get(), false}}) {
        SCOPED_TRACE(isVertical ? "vertical" : "horizontal");
        PageLayout layout = AnalysePage(page, TextDirection::Automatic);
        EXPECT_NEAR(layout.skewDegrees, 0.0f, 0.1f);
        ASSERT_EQ(layout.blocks.size(), 1u);
        const TextBlock& block = layout.blocks[0];
        EXPECT_EQ(block.vertical, isVertical);
        EXPECT_EQ(LineLengths(block), (std::vector<int32_t>(4, 10)));
        for (const LayoutBox& line : block.lines) EXPECT_NEAR(isVertical ? line.Width() : line.Height(), kGlyph, 1);
        ASSERT_EQ(block.ruby.size(), 8u);
        for (size_t r = 0; r < block.ruby.size(); ++r) {
            const RubyRun& ruby = block.ruby[r];
            const LayoutBox& line = block.lines[ruby.line];
            EXPECT_EQ(ruby.line, r / 2);
            EXPECT_NEAR(isVertical ? ruby.box.Height() : ruby.box.Width(), 26, 1);  // two kana, not both words
            EXPECT_TRUE(isVertical ? ruby.box.left >= line.right : ruby.box.bottom <= line.top);
        }
        // The ruby's ink moves from the page to a page of its own.
        l_int32 ink = 0, left = 0, ruby = 0;
        pixCountPixels(page, &ink, nullptr);
        pixCountPixels(layout.page.get(), &left, nullptr);
        ASSERT_TRUE(layout.ruby);
        pixCountPixels(layout.ruby.get(), &ruby, nullptr);
        EXPECT_GT(ruby, 0);
        EXPECT_EQ(left + ruby, ink);
    }
}

TEST(PageLayout, RubyTouchingARaisedMarkOfItsLineStaysOutOfIt) {
    // Over the second of eight lines, ruby whose last row lies just above
    // the first row of a raised mark further along the line: no row between
    // them is blank. Under the third, an underscore touching its line.
    OwnedPix page = BlankPage(500, 500);
    DrawLines(page.get(), 40, 60, std::vector<int32_t>(8, 10));
    int32_t top = 60 + kLineStep;
    for (int32_t k = 0; k < 2; ++k) DrawGlyph(page.get(), 40 + k * 14, top - 15, 12);
    DrawGlyph(page.get(), 40 + 3 * kPitch + 26, top - 3, 12);
    Fill(page.get(), 40 + 5 * kPitch, top + kLineStep + kGlyph, 2 * kPitch, 2);
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    ASSERT_EQ(layout.blocks.size(), 1u);
    const TextBlock& block = layout.blocks[0];
    ASSERT_EQ(block.lines.size(), 8u);
    EXPECT_EQ(block.lines[1].Height(), kGlyph + 3);
    EXPECT_EQ(block.lines[2].Height(), kGlyph + 2);
    ASSERT_EQ(block.ruby.size(), 1u);
    EXPECT_EQ(block.ruby[0].line, 1u);
}

TEST(PageLayout, ALineRunningOnAcrossABlankBandKeepsItsBlockWhole) {
    // Three lines of four characters, and after a blank band wider than a
    // parting one (a comma and a space of code in a monospace face),
    // characters on some of their rows: the tail of the first line alone,
    // or with two colons' dots in the band (relation::regclass), is no
    // column of its own; beside a line alone (a table's row) or beside all
    // three lines (a second column) the band parts them.
    struct Case {
        const char* name;
        std::vector<int32_t> lines;
        int32_t tailLines, band;
        bool colons;
        size_t blocks;
    };
    for (const Case& c : {Case{"tail", {4, 4, 4}, 1, 32, false, 1}, Case{"colons", {4, 4, 4}, 1, 36, true, 1},
                          Case{"row", {4}, 1, 32, false, 2}, Case{"column", {4, 4, 4}, 3, 32, false, 2}}) {
        SCOPED_TRACE(c.name);
        OwnedPix page = BlankPage(500, 300);
        DrawLines(page.get(), 40, 60, c.lines);
        int32_t bandStart = 40 + 3 * kPitch + kGlyph;
        std::vector<int32_t> tail(static_cast<size_t>(c.tailLines), 5);
        DrawLines(page.get(), bandStart + c.band, 60, tail);
        if (c.colons)
            for (int32_t x : {bandStart + 8, bandStart + 21})
                for (int32_t y : {66, 76}) Fill(page.get(), x, y, 4, 4);
        EXPECT_EQ(AnalysePage(page.get(), TextDirection::Automatic).blocks.size(), c.blocks);
    }
}

TEST(PageLayout, SpecksAndRulesAreCleared) {
    OwnedPix page = BlankPage(600, 400);
    DrawLines(page.get(), 60, 60, {15, 15, 15});
    Fill(page.get(), 40, 200, 500, 2);   // a rule under the text
    Fill(page.get(), 30, 30, 2, 300);    // and one down its left
    for (int32_t k = 0; k < 40; ++k) Fill(page.get(), (k * 137) % 580, 250 + (k * 71) % 140, 2, 2);
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    ASSERT_EQ(layout.blocks.size(), 1u);
    EXPECT_EQ(LineLengths(layout.blocks[0]), (std::vector<int32_t>{15, 15, 15}));
}

TEST(PageLayout, GrainBetweenTightLinesJoinsNoLines) {
    // Lines 7 rows apart, characters 6 columns apart; in each gap between
    // characters two thin specks, one under the line above and one over
    // the line below, together cover every blank row between the lines.
    constexpr int32_t kTightStep = kGlyph + 7, kTightPitch = kGlyph + 6;
    OwnedPix page = BlankPage(500, 300);
    for (int32_t l = 0; l < 4; ++l)
        for (int32_t k = 0; k < 12; ++k) {
            int32_t x = 40 + k * kTightPitch, y = 40 + l * kTightStep;
            DrawGlyph(page.get(), x, y, kGlyph);
            if (l == 3 || k == 11) continue;
            Fill(page.get(), x + kGlyph + 1, y + kGlyph - 3, 1, 5);
            Fill(page.get(), x + kGlyph + 4, y + kGlyph + 2, 1, 5);
        }
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    ASSERT_EQ(layout.blocks.size(), 1u);
    EXPECT_FALSE(layout.blocks[0].vertical);
    ASSERT_EQ(layout.blocks[0].lines.size(), 4u);
    for (const LayoutBox& line : layout.blocks[0].lines) EXPECT_NEAR(line.Width(), 12 * kTightPitch, kTightPitch);
}

TEST(PageLayout, ResidualSkewIsFittedToWholeCharacters) {
    // Lines (columns) 600 pixels long turned by 0.3 degrees, each with
    // Latin letters set low at its start and kanji split in halves off the
    // axis, which the fit must leave out.
    constexpr double kDegrees = 0.3;
    double slope = std::tan(kDegrees * 3.14159265358979 / 180.0);
    for (bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        std::vector<LinePieces> lines(6, LinePieces{vertical, {}});
        for (size_t l = 0; l < lines.size(); ++l)
            for (int32_t k = 0; k < 20; ++k) {
                int32_t along = 30 * k, across = 100 + 50 * static_cast<int32_t>(l);
                // A turn counter-clockwise lifts a line's far end and moves
                // a column's foot right.
                across += static_cast<int32_t>(std::lround((vertical ? 1 : -1) * slope * along));
                auto box = [&](int32_t a, int32_t c, int32_t alongSide, int32_t acrossSide) {
                    return vertical ? LayoutBox{c, a, c + acrossSide, a + alongSide} : LayoutBox{a, c, a + alongSide, c + acrossSide};
                };
                if (k < 5) lines[l].pieces.push_back(box(along, across + 6, 12, 18));  // a letter on the baseline
                else if (k % 3 == 0) lines[l].pieces.push_back(box(along, across - 9, 24, 10));  // half a kanji
                else lines[l].pieces.push_back(box(along, across, 24, 24));
            }
        EXPECT_NEAR(ResidualSkew(lines, 24), kDegrees, 0.03);
        lines.resize(1);
        lines[0].pieces.resize(8);
        EXPECT_EQ(ResidualSkew(lines, 24), 0.0f);  // too few characters to tell
    }
}

}  // namespace

// A page of labelled lines (columns, vertical) of glyphs drawn where the
// caller puts them, read back as the label of each line found in reading
// order, '|' between blocks and '?' for a line in no drawn one.
class LabelledLines {
public:
    LabelledLines(int32_t width, int32_t height) : page_(BlankPage(width, height)) {}

    // A line of length glyphs from (x, y), across or down.
    void Draw(char label, bool vertical, int32_t x, int32_t y, int32_t length) {
        for (int32_t k = 0; k < length; ++k) DrawGlyph(page_.get(), vertical ? x : x + k * kPitch, vertical ? y + k * kPitch : y, kGlyph);
        int32_t along = (length - 1) * kPitch + kGlyph;
        drawn_.push_back({label, LayoutBox{x, y, x + (vertical ? kGlyph : along), y + (vertical ? along : kGlyph)}});
    }

    void Rule(int32_t x, int32_t y, int32_t width, int32_t height) { Fill(page_.get(), x, y, width, height); }

    std::string Read() const {
        std::string labels;
        for (const TextBlock& block : AnalysePage(page_.get(), TextDirection::Automatic).blocks) {
            if (!labels.empty()) labels += '|';
            for (const LayoutBox& line : block.lines) {
                int32_t x = (line.left + line.right) / 2, y = (line.top + line.bottom) / 2;
                char label = '?';
                for (const auto& [drawnLabel, box] : drawn_)
                    if (x >= box.left && x < box.right && y >= box.top && y < box.bottom) label = drawnLabel;
                labels += label;
            }
        }
        return labels;
    }

private:
    OwnedPix page_;
    std::vector<std::pair<char, LayoutBox>> drawn_;
};

// An option list: commands 2 to 4 characters long at x 60, descriptions
// 9 to 14 at x 260 (a gutter of 3 characters), on the same rows 48 apart;
// the second description wraps to a row of its own.
void DrawOptionList(LabelledLines& page) {
    const std::vector<std::pair<char, int32_t>> commands = {{'1', 3}, {'2', 4}, {'3', 2}, {'4', 3}};
    const std::vector<std::pair<char, int32_t>> descriptions = {{'A', 12}, {'B', 14}, {'B', 6}, {'C', 9}, {'D', 13}};
    int32_t row = 0;
    for (size_t d = 0; d < descriptions.size(); ++d, ++row) {
        page.Draw(descriptions[d].first, false, 260, 60 + row * kLineStep, descriptions[d].second);
        if (d == 2) continue;
        size_t c = d < 2 ? d : d - 1;
        page.Draw(commands[c].first, false, 60, 60 + row * kLineStep, commands[c].second);
    }
}

// A grid of two rows of two cells, each of two lines: names (x 60) and ragged
// meanings (x 200), a rule between them and round them, the rows closer
// than the blocks' reach but for the rule between them.
void DrawGrid(LabelledLines& p) {
    for (int32_t row = 0; row < 2; ++row)
        for (int32_t line = 0; line < 2; ++line) {
            int32_t y = 60 + (2 * row + line) * kLineStep + row * 8;
            p.Draw(row == 0 ? 'a' : 'c', false, 60, y, 3);
            p.Draw(row == 0 ? 'B' : 'D', false, 200, y, line == 0 ? 8 : 12);
        }
    p.Rule(170, 40, 2, 240);
    p.Rule(40, 40, 2, 240), p.Rule(580, 40, 2, 240);
    p.Rule(40, 40, 542, 2), p.Rule(40, 280, 542, 2);
    p.Rule(40, 148, 542, 1);
}

TEST(PageLayout, TablesAreReadARowAtATimeAndProseColumnByColumn) {
    struct Case {
        const char* name;
        std::function<void(LabelledLines&)> draw;
        const char* order;
    };
    const std::vector<Case> cases = {
        {"an option list: each row's cells left to right, a wrapped description kept with its row", DrawOptionList,
         "1A2BB3C4D"},
        {"a settings table: names (the fourth underscored), meanings, values set flush right; the longest name in a "
         "block apart from the first three",
         [](LabelledLines& p) {
             const std::vector<std::pair<char, int32_t>> names = {{'1', 4}, {'2', 5}, {'3', 3}, {'4', 7}, {'5', 4}};
             const std::vector<std::pair<char, int32_t>> meanings = {{'A', 10}, {'B', 12}, {'C', 11}, {'C', 5}, {'D', 9}, {'E', 12}};
             const std::vector<std::pair<char, int32_t>> values = {{'a', 2}, {'b', 3}, {'c', 1}, {'d', 3}, {'e', 2}};
             for (int32_t row = 0, cell = 0; row < 6; ++row) {
                 p.Draw(meanings[row].first, false, 300, 60 + row * kLineStep, meanings[row].second);
                 if (row == 3) continue;
                 int32_t y = 60 + row * kLineStep, length = values[cell].second;
                 p.Draw(names[cell].first, false, 60, y, names[cell].second);
                 p.Draw(values[cell].first, false, 760 - (length - 1) * kPitch - kGlyph, y, length);
                 if (cell == 3) p.Rule(60 + kPitch, y + kGlyph + 3, kGlyph, 3);
                 ++cell;
             }
         },
         "1Aa2Bb3CcC4Dd5Ee"},
        {"a table ruled into a grid, cells of two lines each side: each cell a block of its own, row by row",
         DrawGrid, "aa|BB|cc|DD"},
        {"a ruled table whose last cell spans its two rows: the rows one at a time, the spanning cell with the first",
         [](LabelledLines& p) {
             for (int32_t row = 0; row < 2; ++row) {
                 int32_t y = 60 + row * (kLineStep + 16);
                 p.Draw(row == 0 ? '1' : '2', false, 60, y, 2);
                 p.Draw(row == 0 ? 'a' : 'b', false, 200, y, 4);
                 p.Draw('S', false, 380, y, 12);
             }
             p.Rule(40, 40, 2, 136), p.Rule(170, 40, 2, 136), p.Rule(350, 40, 2, 136), p.Rule(740, 40, 2, 136);
             p.Rule(40, 40, 702, 2), p.Rule(40, 174, 702, 2);
             p.Rule(40, 106, 312, 1);
         },
         "1|a|SS|2|b"},
        {"a diagram of two ruled boxes joined by an arrow, each of two lines farther apart than a block's reach",
         [](LabelledLines& p) {
             for (int32_t box = 0; box < 2; ++box) {
                 int32_t left = 40 + box * 360;
                 p.Rule(left, 40, 240, 2), p.Rule(left, 238, 240, 2);
                 p.Rule(left, 40, 2, 200), p.Rule(left + 238, 40, 2, 200);
                 p.Draw(box == 0 ? 'a' : 'c', false, left + 40, 70, 6);
                 p.Draw(box == 0 ? 'b' : 'd', false, left + 80, 150, 3);
             }
             p.Rule(280, 140, 120, 2);
         },
         "ab|cd"},
        {"two columns of prose on shared rows, read one after the other",
         [](LabelledLines& p) {
             for (int32_t row = 0; row < 5; ++row) {
                 p.Draw('L', false, 40, 60 + row * kLineStep, 11);
                 p.Draw('R', false, 400, 60 + row * kLineStep, row == 4 ? 5 : 11);
             }
         },
         "LLLLL|RRRRR"},
        {"a heading column set down beside its body on the same grid, read before it",
         [](LabelledLines& p) {
             p.Draw('T', true, 700, 40, 5);
             for (int32_t column = 0; column < 6; ++column) p.Draw('B', true, 600 - column * kLineStep, 40, 14);
         },
         "T|BBBBBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LabelledLines page(800, 450);
        c.draw(page);
        EXPECT_EQ(page.Read(), c.order);
    }
}
