// Pages drawn with rules, frames, tables, pictures and drawings beside
// "characters" (an outlined square with a bar across, one piece of ink
// each): the non-text ink is found as regions of its kind and left out of
// the blocks, and the text beside it and inside it is laid out whole.
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "layout/page_layout.h"

namespace {

constexpr int32_t kSide = 24;   // a character
constexpr int32_t kPitch = 28;  // along a line
constexpr int32_t kStep = 48;   // from line to line

OwnedPix Page(int32_t width, int32_t height) { return Made(pixCreate(width, height, 1)); }

void Ink(Pix* page, int32_t x, int32_t y, int32_t w, int32_t h) { pixRasterop(page, x, y, w, h, PIX_SET, nullptr, 0, 0); }

void Paper(Pix* page, int32_t x, int32_t y, int32_t w, int32_t h) { pixRasterop(page, x, y, w, h, PIX_CLR, nullptr, 0, 0); }

void Character(Pix* page, int32_t x, int32_t y) {
    Ink(page, x, y, kSide, kSide);
    Paper(page, x + 3, y + 3, kSide - 6, kSide / 2 - 4);
    Paper(page, x + 3, y + kSide / 2 + 1, kSide - 6, kSide / 2 - 4);
}

// Lines of count characters from (x, y), lines top to bottom.
void Lines(Pix* page, int32_t x, int32_t y, int32_t lines, int32_t count) {
    for (int32_t l = 0; l < lines; ++l)
        for (int32_t k = 0; k < count; ++k) Character(page, x + k * kPitch, y + l * kStep);
}

// The outline of a rectangle, stroke pixels wide.
void Outline(Pix* page, int32_t x, int32_t y, int32_t w, int32_t h, int32_t stroke) {
    Ink(page, x, y, w, stroke);
    Ink(page, x, y + h - stroke, w, stroke);
    Ink(page, x, y, stroke, h);
    Ink(page, x + w - stroke, y, stroke, h);
}

// Squares of side pixels set at random with the given share of ink.
void Speckle(Pix* page, int32_t x, int32_t y, int32_t w, int32_t h, int32_t side, double share, uint32_t seed) {
    std::mt19937 random(seed);
    std::bernoulli_distribution inked(share);
    for (int32_t v = y; v + side <= y + h; v += side)
        for (int32_t u = x; u + side <= x + w; u += side)
            if (inked(random)) Ink(page, u, v, side, side);
}

// A ring of the given radius and stroke about (cx, cy).
void Ring(Pix* page, int32_t cx, int32_t cy, int32_t radius, int32_t stroke) {
    PTA* circle = generatePtaFilledCircle(radius);
    PTA* inner = generatePtaFilledCircle(radius - stroke);
    PIX* disc = pixGenerateFromPta(circle, 2 * radius + 1, 2 * radius + 1);
    PIX* hole = pixGenerateFromPta(inner, 2 * (radius - stroke) + 1, 2 * (radius - stroke) + 1);
    pixRasterop(disc, stroke, stroke, pixGetWidth(hole), pixGetHeight(hole), PIX_SRC ^ PIX_DST, hole, 0, 0);
    pixRasterop(page, cx - radius, cy - radius, 2 * radius + 1, 2 * radius + 1, PIX_SRC | PIX_DST, disc, 0, 0);
    pixDestroy(&disc);
    pixDestroy(&hole);
    ptaDestroy(&circle);
    ptaDestroy(&inner);
}

OwnedPix Turned(Pix* page, float degrees) {
    return Made(pixRotateShearCenter(page, -degrees * 3.14159265f / 180.0f, L_BRING_IN_WHITE));
}

std::vector<NonTextRegion> OfKind(const PageLayout& layout, RegionKind kind) {
    std::vector<NonTextRegion> found;
    std::copy_if(layout.regions.begin(), layout.regions.end(), std::back_inserter(found),
                 [&](const NonTextRegion& region) { return region.kind == kind; });
    return found;
}

bool Near(const LayoutBox& box, const LayoutBox& expected, int32_t slack) {
    return std::abs(box.left - expected.left) <= slack && std::abs(box.top - expected.top) <= slack &&
           std::abs(box.right - expected.right) <= slack && std::abs(box.bottom - expected.bottom) <= slack;
}

bool Inside(const LayoutBox& box, const LayoutBox& outer) {
    return box.left >= outer.left && box.right <= outer.right && box.top >= outer.top && box.bottom <= outer.bottom;
}

int32_t Characters(const LayoutBox& line) { return static_cast<int32_t>(std::lround(double(line.Width()) / kPitch)); }

std::vector<int32_t> LineLengths(const TextBlock& block) {
    std::vector<int32_t> lengths;
    for (const LayoutBox& line : block.lines) lengths.push_back(Characters(line));
    return lengths;
}

std::string Describe(const PageLayout& layout) {
    std::string text = "character size " + std::to_string(layout.characterSize) + "\n";
    for (const TextBlock& block : layout.blocks)
        text += "block " + std::to_string(block.box.left) + "," + std::to_string(block.box.top) + " " +
                std::to_string(block.box.right) + "," + std::to_string(block.box.bottom) + " lines " +
                std::to_string(block.lines.size()) + "\n";
    for (const NonTextRegion& region : layout.regions)
        text += "region " + std::to_string(static_cast<int>(region.kind)) + " " + std::to_string(region.box.left) + "," +
                std::to_string(region.box.top) + " " + std::to_string(region.box.right) + "," +
                std::to_string(region.box.bottom) + "\n";
    return text;
}

// A rule from (x, y) length long, across or down, thickness wide: whole,
// or (broken) a hairline a scan broke into dashes 20 to 65 pixels long
// with gaps of 5 to 13 (a 300-dpi scan's, at this size of character).
void Rule(Pix* page, int32_t x, int32_t y, int32_t length, bool across, int32_t thickness, bool broken) {
    constexpr int32_t kDashes[] = {40, 22, 65, 30}, kGaps[] = {6, 12, 5, 13};
    auto draw = [&](int32_t from, int32_t to) {
        if (across) Ink(page, x + from, y, to - from, thickness);
        else Ink(page, x, y + from, thickness, to - from);
    };
    if (!broken) return draw(0, length);
    for (int32_t at = 0, k = 0; at < length; at += kDashes[k % 4] + kGaps[k % 4], ++k) draw(at, std::min(length, at + kDashes[k % 4]));
}

TEST(NonTextRegions, TableCellsAreBlocksReadRowByRowAndTheGridATable) {
    // Three rows of three cells ruled all round; each cell holds two
    // lines of three characters but the middle one, which holds one. The
    // inner rules are whole, or hairlines broken into dashes inside a whole
    // frame (as a scan leaves a grid of hairlines).
    constexpr int32_t kLeft = 60, kTop = 60, kCellWidth = 130, kCellHeight = 120;
    for (auto [degrees, broken] : {std::pair{0.0f, false}, std::pair{1.5f, false}, std::pair{0.0f, true}, std::pair{1.5f, true}}) {
        SCOPED_TRACE(testing::Message() << degrees << (broken ? " broken" : " whole"));
        OwnedPix page = Page(600, 520);
        for (int32_t r = 0; r <= 3; ++r) {
            bool inner = r > 0 && r < 3;
            Rule(page.get(), kLeft, kTop + r * kCellHeight, 3 * kCellWidth + 2, true, inner && broken ? 1 : 2, inner && broken);
        }
        for (int32_t c = 0; c <= 3; ++c) {
            bool inner = c > 0 && c < 3;
            Rule(page.get(), kLeft + c * kCellWidth, kTop, 3 * kCellHeight + 2, false, inner && broken ? 1 : 2, inner && broken);
        }
        // The left rule's edge grown by blur, its outer column beyond the
        // reach of the rule's edge.
        Ink(page.get(), kLeft - 3, kTop + 20, 3, 60);
        for (int32_t r = 0; r < 3; ++r)
            for (int32_t c = 0; c < 3; ++c)
                Lines(page.get(), kLeft + c * kCellWidth + 20, kTop + r * kCellHeight + 24, r == 1 && c == 1 ? 1 : 2, 3);
        PageLayout layout = AnalysePage(Turned(page.get(), degrees).get(), TextDirection::Automatic);
        // The bridged dashes part the cells but join no group of ink: the
        // grid whose broken rules are found so (turned, its dashes all
        // short of a rule) stands as its whole frame.
        RegionKind kind = broken && degrees != 0.0f ? RegionKind::Frame : RegionKind::Table;
        std::vector<NonTextRegion> tables = OfKind(layout, kind);
        ASSERT_EQ(tables.size(), 1u) << Describe(layout);
        EXPECT_TRUE(Near(tables[0].box, LayoutBox{kLeft, kTop, kLeft + 3 * kCellWidth + 2, kTop + 3 * kCellHeight + 2}, 6))
            << Describe(layout);
        ASSERT_EQ(layout.blocks.size(), 9u) << Describe(layout);
        for (size_t b = 0; b < 9; ++b) {
            int32_t r = static_cast<int32_t>(b) / 3, c = static_cast<int32_t>(b) % 3;
            LayoutBox cell{kLeft + c * kCellWidth, kTop + r * kCellHeight, kLeft + (c + 1) * kCellWidth, kTop + (r + 1) * kCellHeight};
            EXPECT_TRUE(Inside(layout.blocks[b].box, cell)) << "block " << b << "\n" << Describe(layout);
            EXPECT_FALSE(layout.blocks[b].vertical);
            EXPECT_EQ(LineLengths(layout.blocks[b]), std::vector<int32_t>(b == 4 ? 1 : 2, 3)) << "block " << b;
        }
    }
}

TEST(NonTextRegions, FramedTextIsABlockOfItsOwnAndAReverseBandNoText) {
    OwnedPix page = Page(640, 600);
    // A frame round two lines, with a paragraph closer below it than the
    // gap that parts blocks.
    Outline(page.get(), 40, 40, 500, 130, 2);
    Lines(page.get(), 70, 70, 2, 15);
    Lines(page.get(), 70, 196, 2, 15);
    // A dark band two characters high with characters cut out of it.
    Ink(page.get(), 40, 340, 500, 50);
    for (int32_t k = 0; k < 4; ++k) Paper(page.get(), 60 + k * kPitch, 353, kSide, kSide);
    Lines(page.get(), 70, 450, 2, 15);
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    std::vector<NonTextRegion> frames = OfKind(layout, RegionKind::Frame);
    ASSERT_EQ(frames.size(), 1u) << Describe(layout);
    EXPECT_TRUE(Near(frames[0].box, LayoutBox{40, 40, 540, 170}, 2)) << Describe(layout);
    std::vector<NonTextRegion> images = OfKind(layout, RegionKind::Image);
    ASSERT_EQ(images.size(), 1u) << Describe(layout);
    EXPECT_TRUE(Near(images[0].box, LayoutBox{40, 340, 540, 390}, 4)) << Describe(layout);
    ASSERT_EQ(layout.blocks.size(), 3u) << Describe(layout);
    for (const TextBlock& block : layout.blocks) EXPECT_EQ(LineLengths(block), (std::vector<int32_t>{15, 15}));
    EXPECT_TRUE(Inside(layout.blocks[0].box, LayoutBox{42, 42, 538, 168}));
}

TEST(NonTextRegions, RulesAreSeparatorsAndPartNoLine) {
    OwnedPix page = Page(700, 500);
    Ink(page.get(), 40, 30, 600, 3);   // a rule above the text
    Lines(page.get(), 40, 60, 2, 20);
    Ink(page.get(), 40, 170, 600, 1);  // a hairline under it
    // Two columns of two lines, a rule two and a half characters long
    // between them.
    Lines(page.get(), 40, 200, 2, 9);
    Lines(page.get(), 380, 200, 2, 9);
    Ink(page.get(), 335, 196, 2, 80);
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    std::vector<NonTextRegion> separators = OfKind(layout, RegionKind::Separator);
    ASSERT_EQ(separators.size(), 3u) << Describe(layout);
    EXPECT_TRUE(Near(separators[0].box, LayoutBox{40, 30, 640, 33}, 2)) << Describe(layout);
    EXPECT_TRUE(Near(separators[1].box, LayoutBox{40, 170, 640, 171}, 2)) << Describe(layout);
    EXPECT_TRUE(Near(separators[2].box, LayoutBox{335, 196, 337, 276}, 2)) << Describe(layout);
    ASSERT_EQ(layout.blocks.size(), 3u) << Describe(layout);
    EXPECT_EQ(LineLengths(layout.blocks[0]), (std::vector<int32_t>{20, 20}));
    EXPECT_EQ(LineLengths(layout.blocks[1]), (std::vector<int32_t>{9, 9}));
    EXPECT_EQ(LineLengths(layout.blocks[2]), (std::vector<int32_t>{9, 9}));
    EXPECT_LT(layout.blocks[1].box.right, 335);
    EXPECT_GT(layout.blocks[2].box.left, 337);
}

TEST(NonTextRegions, ARuleBrokenByGrainUnderARunningHeadIsASeparator) {
    // Dashes of 30 pixels, 3 apart (no straight run of a rule's length),
    // stepping down a pixel every 150, just under a head of six characters,
    // and a dotted line in a column of its own.
    OwnedPix page = Page(700, 400);
    Lines(page.get(), 40, 40, 1, 6);
    for (int32_t x = 40; x + 30 <= 660; x += 33) Ink(page.get(), x, 68 + (x - 40) / 150, 30, 2);
    Lines(page.get(), 40, 120, 3, 20);
    for (int32_t y = 120; y < 360; y += 8) Ink(page.get(), 680, y, 3, 3);
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    std::vector<NonTextRegion> separators = OfKind(layout, RegionKind::Separator);
    ASSERT_EQ(separators.size(), 2u) << Describe(layout);
    EXPECT_TRUE(Near(separators[0].box, LayoutBox{40, 68, 631, 73}, 2)) << Describe(layout);
    EXPECT_TRUE(Near(separators[1].box, LayoutBox{680, 120, 683, 355}, 4)) << Describe(layout);
    ASSERT_EQ(layout.blocks.size(), 2u) << Describe(layout);
    EXPECT_EQ(LineLengths(layout.blocks[0]), std::vector<int32_t>{6});
    EXPECT_EQ(LineLengths(layout.blocks[1]), std::vector<int32_t>(3, 20));
}

TEST(NonTextRegions, ADashedBoxAndTheDashesOfAFadedRuleAreNoText) {
    OwnedPix page = Page(760, 420);
    // A dashed box close round a line (dashes a third of a character long,
    // as TikZ draws them): its sides join the line's block.
    for (int32_t x = 40; x + 8 <= 520; x += 14) Ink(page.get(), x, 40, 8, 2), Ink(page.get(), x, 110, 8, 2);
    for (int32_t y = 40; y + 8 <= 112; y += 14) Ink(page.get(), 40, y, 2, 8), Ink(page.get(), 518, y, 2, 8);
    Lines(page.get(), 60, 64, 1, 15);
    // A rule faded to a solid part and dashes far apart in line with it.
    Ink(page.get(), 40, 200, 120, 2);
    for (int32_t x = 260; x < 700; x += 110) Ink(page.get(), x, 200, 24, 2);
    Lines(page.get(), 40, 260, 2, 20);
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    ASSERT_EQ(layout.blocks.size(), 2u) << Describe(layout);
    EXPECT_EQ(LineLengths(layout.blocks[0]), std::vector<int32_t>{15}) << Describe(layout);
    EXPECT_EQ(LineLengths(layout.blocks[1]), std::vector<int32_t>(2, 20)) << Describe(layout);
    for (const NonTextRegion& region : layout.regions) EXPECT_EQ(region.kind, RegionKind::Separator) << Describe(layout);
}

TEST(NonTextRegions, AColumnOfBackslashesInCodeIsNoRule) {
    // Lines of code that each begin with a narrow mark, which stack into a
    // column as thin as a broken rule.
    OwnedPix page = Page(500, 400);
    for (int32_t l = 0; l < 6; ++l) {
        Ink(page.get(), 40, 40 + l * kStep, 4, kSide);
        Lines(page.get(), 56, 40 + l * kStep, 1, 12);
    }
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    EXPECT_TRUE(OfKind(layout, RegionKind::Separator).empty()) << Describe(layout);
    ASSERT_EQ(layout.blocks.size(), 1u) << Describe(layout);
    ASSERT_EQ(layout.blocks[0].lines.size(), 6u) << Describe(layout);
    for (const LayoutBox& line : layout.blocks[0].lines) EXPECT_EQ(line.left, 40);
}

TEST(NonTextRegions, PhotographAndPlotAreLeftOutAndTheirCaptionsRead) {
    OwnedPix page = Page(800, 900);
    // A photograph: specks of 2 pixels, a third of them ink.
    Speckle(page.get(), 100, 40, 500, 300, 2, 0.33, 7);
    Lines(page.get(), 100, 370, 1, 10);
    // A plot: axes with ticks, a ring across them, a patch's corners and
    // a label inside.
    Ink(page.get(), 100, 460, 2, 300);
    Ink(page.get(), 100, 760, 500, 2);
    for (int32_t k = 1; k < 10; ++k) Ink(page.get(), 100 + 50 * k, 762, 2, 6);
    Ring(page.get(), 300, 600, 90, 2);
    for (int32_t x : {450, 520}) Ink(page.get(), x, 650, 6, 6);
    Character(page.get(), 480, 500);
    Lines(page.get(), 100, 800, 1, 10);
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    std::vector<NonTextRegion> images = OfKind(layout, RegionKind::Image), drawings = OfKind(layout, RegionKind::Drawing);
    ASSERT_EQ(images.size(), 1u) << Describe(layout);
    EXPECT_TRUE(Near(images[0].box, LayoutBox{100, 40, 600, 340}, 20)) << Describe(layout);
    ASSERT_EQ(drawings.size(), 1u) << Describe(layout);
    EXPECT_TRUE(Near(drawings[0].box, LayoutBox{100, 460, 602, 768}, 12)) << Describe(layout);
    ASSERT_EQ(layout.blocks.size(), 2u) << Describe(layout);
    for (const TextBlock& block : layout.blocks) EXPECT_EQ(LineLengths(block), std::vector<int32_t>{10});
}

// Grains run together across gaps of up to twice the grain gap (4 pixels
// from each side) and no wider: dots 3 pixels wide 8 pixels apart fill a
// band with texture, 9 apart leave a line of paper between every two. The
// band is under 64 pixels high, so that only the full-size texture sees it.
TEST(NonTextRegions, GrainsRunTogetherAcrossTwiceTheGrainGapExactly) {
    for (auto [gap, picture] : {std::pair{8, true}, {9, false}}) {
        SCOPED_TRACE(gap);
        OwnedPix page = Page(300, 60);
        for (int32_t y = 2; y + 3 <= 58; y += 3 + gap)
            for (int32_t x = 20; x + 3 <= 280; x += 3 + gap) Ink(page.get(), x, y, 3, 3);
        PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
        EXPECT_EQ(OfKind(layout, RegionKind::Image).size(), picture ? 1u : 0u) << Describe(layout);
    }
}

TEST(NonTextRegions, ADarkScanBorderLeavesTheTextAlone) {
    // A solid border down the left edge and along the top, grain along its
    // inner edge, and the page turned by a degree.
    OwnedPix page = Page(900, 700);
    Ink(page.get(), 0, 0, 50, 700);
    Ink(page.get(), 0, 0, 900, 40);
    Speckle(page.get(), 50, 40, 12, 660, 1, 0.3, 3);
    Lines(page.get(), 150, 150, 8, 20);
    PageLayout layout = AnalysePage(Turned(page.get(), 1.0f).get(), TextDirection::Automatic);
    EXPECT_NEAR(layout.skewDegrees, 1.0f, 0.1f);
    ASSERT_EQ(layout.blocks.size(), 1u) << Describe(layout);
    EXPECT_EQ(LineLengths(layout.blocks[0]), std::vector<int32_t>(8, 20));
}

// A border along any one edge of the page goes, whichever edge it is,
// and leaves no region.
TEST(NonTextRegions, AScanBorderAlongAnyEdgeGoes) {
    const LayoutBox kBorders[] = {{100, 0, 800, 40}, {100, 660, 800, 700}, {0, 100, 40, 600}, {860, 100, 900, 600}};
    for (const LayoutBox& border : kBorders) {
        SCOPED_TRACE(testing::Message() << border.left << "," << border.top);
        OwnedPix page = Page(900, 700);
        Ink(page.get(), border.left, border.top, border.Width(), border.Height());
        Lines(page.get(), 150, 150, 8, 20);
        PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
        EXPECT_TRUE(layout.regions.empty()) << Describe(layout);
        ASSERT_EQ(layout.blocks.size(), 1u) << Describe(layout);
        EXPECT_EQ(LineLengths(layout.blocks[0]), std::vector<int32_t>(8, 20));
    }
}

// Pages with no text at all, each as large as a page at 100 dpi.
struct BadPage {
    const char* name;
    void (*draw)(Pix* page);
};

const BadPage kBadPages[] = {
    {"black", [](Pix* page) { pixSetAll(page); }},
    {"noise, half ink", [](Pix* page) { Speckle(page, 0, 0, pixGetWidth(page), pixGetHeight(page), 1, 0.5, 11); }},
    {"noise, a fifth ink", [](Pix* page) { Speckle(page, 0, 0, pixGetWidth(page), pixGetHeight(page), 1, 0.2, 12); }},
    {"coarse noise", [](Pix* page) { Speckle(page, 0, 0, pixGetWidth(page), pixGetHeight(page), 3, 0.4, 13); }},
    {"photograph", [](Pix* page) { Speckle(page, 60, 60, 700, 1000, 2, 0.3, 14); }},
    {"figure",
     [](Pix* page) {
         for (int32_t x = 80; x <= 720; x += 80) Ink(page, x, 80, 2, 960);
         for (int32_t y = 80; y <= 1040; y += 80) Ink(page, 80, y, 642, 2);
         for (int32_t r = 60; r < 400; r += 60) Ring(page, 400, 560, r, 3);
     }},
};

class NoText : public testing::TestWithParam<BadPage> {};

TEST_P(NoText, PageGivesNoBlocks) {
    OwnedPix page = Page(827, 1169);
    GetParam().draw(page.get());
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    EXPECT_TRUE(layout.blocks.empty()) << Describe(layout);
}

INSTANTIATE_TEST_SUITE_P(BadPages, NoText, testing::ValuesIn(kBadPages), [](const testing::TestParamInfo<BadPage>& info) {
    std::string name = info.param.name;
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

TEST(NonTextRegions, TheLargestPageOfNoiseIsOnePicture) {
    // 2^26 pixels, a quarter of them ink at random: some 8 million pieces,
    // more than Leptonica holds the boxes of at once.
    OwnedPix page = Page(8192, 8192);
    std::mt19937 random(17);
    l_uint32* words = pixGetData(page.get());
    for (size_t w = 0; w < size_t{8192} * 8192 / 32; ++w) words[w] = random() & random();
    PageLayout layout = AnalysePage(page.get(), TextDirection::Automatic);
    EXPECT_TRUE(layout.blocks.empty()) << Describe(layout);
    std::vector<NonTextRegion> images = OfKind(layout, RegionKind::Image);
    ASSERT_EQ(images.size(), 1u) << Describe(layout);
    EXPECT_GT(images[0].box.Width(), 8000);
    EXPECT_GT(images[0].box.Height(), 8000);
}

}  // namespace
