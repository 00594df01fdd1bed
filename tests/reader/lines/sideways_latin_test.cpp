#include "lines/sideways_latin.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <iterator>

#include "support/pictures.h"

namespace {

bool SameInk(const InkImage& a, const InkImage& b) {
    if (a.width != b.width || a.height != b.height) return false;
    for (int32_t y = 0; y < a.height; ++y)
        for (int32_t x = 0; x < a.width; ++x)
            if (a.Ink(x, y) != b.Ink(x, y)) return false;
    return true;
}

// A column: an upright kana-like mark above an L set sideways (turned
// clockwise: its stem across the column, its foot hanging from the left)
// and a speck below it, none of them alike under a quarter turn.
const Picture kColumn = {
    "..........",
    "..####....",
    "....#.....",
    "...#......",
    "..........",
    "..#######.",
    "..#.......",
    "..#.......",
    "..........",
    "........#.",
    "..........",
};

TEST(TurnedCounterClockwise, TurnsARegionAsLeptonicaDoesAndItsBoxesBack) {
    OwnedPix column = PixOf(kColumn, 1, 0, 255);
    struct Case {
        CellBox region;
    };
    const Case cases[] = {
        {{0, 0, 10, 11}},  // the whole column
        {{1, 4, 9, 9}},    // the sideways L alone, from an offset
        {{2, 5, 3, 8}},    // one pixel wide
    };
    InkImage image = InkImageOf(column.get());
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const CellBox& r = cases[k].region;
        BOX* box = boxCreate(r.left, r.top, r.right - r.left, r.bottom - r.top);
        OwnedPix part = Made(pixClipRectangle(column.get(), box, nullptr));
        boxDestroy(&box);
        OwnedPix turned = Made(pixRotate90(part.get(), -1));
        EXPECT_TRUE(SameInk(TurnedCounterClockwise(image, r), InkImageOf(turned.get())));
    }
    // The L turned back reads left to right, upright: its stem up the left,
    // its foot along the bottom; its box maps back to the one in the column.
    CellBox region{1, 4, 9, 9};
    InkImage turned = TurnedCounterClockwise(image, region);
    EXPECT_TRUE(turned.Ink(1, 0) && turned.Ink(1, 6) && turned.Ink(3, 6) && !turned.Ink(3, 0));
    CellBox back = UnturnedBox(CellBox{1, 0, 4, 7}, region);
    EXPECT_EQ(back.left, 2);
    EXPECT_EQ(back.top, 5);
    EXPECT_EQ(back.right, 9);
    EXPECT_EQ(back.bottom, 8);
}

TEST(SidewaysPrinted, TheLatinPathsLettersPrintAsAsciiUnlessFullWidthIsForced) {
    CellAnswer answer{};
    struct Case {
        uint16_t code;
        bool library;
        LatinWidth width;
        uint16_t printed;
    };
    const Case cases[] = {
        {u'Ｗ', false, LatinWidth::automatic, u'W'},  // read sideways
        {u'＿', false, LatinWidth::ascii, u'_'},
        {u'Ｗ', false, LatinWidth::full, u'Ｗ'},
        {u'Ｗ', true, LatinWidth::automatic, u'Ｗ'},  // read upright by the library
        {u'–', false, LatinWidth::automatic, u'–'},   // no form of ASCII
        {u'あ', true, LatinWidth::automatic, u'あ'},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const Case& c = cases[k];
        LineCharacter character{c.code, CellBox{}, CellBox{}, c.library ? &answer : nullptr, {}};
        EXPECT_EQ(SidewaysPrinted(character, c.width), c.printed);
    }
}

}  // namespace
