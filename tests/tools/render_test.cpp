/*
 * Draws single characters from one installed gothic font and judges the bitmaps mostly by the box
 * and count of their ink. MeasureInk reduces a Cell to three numbers, so several tests compare two
 * renders that differ in one option instead of storing expected pixels. MeasureCell and
 * CharImageView are then given the same cells, to check what the recogniser's side sees of them.
 * Each test opens the font itself, so it must be installed at kGothic.
 */
#include "render/render.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

const char* const kGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";

struct InkExtent {
    int32_t width, height, pixels;
};

// The box starts inside out (x0 at the width, x1 at -1), so the first ink pixel sets all four
// sides. Both ends are inclusive: ink in columns 3 to 7 is 5 wide. A blank cell 40 wide gives
// width -40 and 0 pixels.
InkExtent MeasureInk(const Cell& cell) {
    int32_t x0 = cell.width, x1 = -1, y0 = cell.height, y1 = -1, pixels = 0;
    for (int32_t y = 0; y < cell.height; ++y) {
        for (int32_t x = 0; x < cell.width; ++x) {
            if (!cell.Ink(x, y)) continue;
            ++pixels;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
        }
    }
    return {x1 - x0 + 1, y1 - y0 + 1, pixels};
}

TEST(RenderCharacter, CellHoldsTheEmBoxAndTheInk) {
    Font font(kGothic);
    RenderOptions options;
    options.pixelSize = 40;
    std::optional<Cell> cell = RenderCharacter(font, 0x6F22, options);  // 漢
    ASSERT_TRUE(cell);
    EXPECT_GE(cell->width, 40);
    EXPECT_GE(cell->height, 40);
    // One bit per pixel, rounded up to whole bytes: a width of 41 needs 6.
    EXPECT_EQ(cell->rowBytes, (cell->width + 7) / 8);
    InkExtent ink = MeasureInk(*cell);
    EXPECT_GT(ink.width, 30);
    EXPECT_GT(ink.height, 30);
}

TEST(RenderCharacter, TurnedFormIsTheGlyphRotatedClockwise) {
    Font font(kGothic);
    RenderOptions options;
    options.pixelSize = 48;
    InkExtent flat = MeasureInk(*RenderCharacter(font, 0x4E00, options));  // 一
    options.turned = true;
    std::optional<Cell> turned = RenderCharacter(font, 0x4E00, options);
    InkExtent upright = MeasureInk(*turned);
    EXPECT_EQ(flat.width, upright.height);
    EXPECT_EQ(flat.height, upright.width);
    // A long bar to the library: wide when flat, tall when turned.
    float features[256];
    EXPECT_EQ(MeasureCell(*RenderCharacter(font, 0x4E00, RenderOptions{}), 0, features), 1);
    EXPECT_EQ(MeasureCell(*turned, 1, features), 2);
}

TEST(RenderCharacter, SameOptionsGiveSamePixelsAndTheSeedDrivesNoise) {
    Font font(kGothic);
    RenderOptions options;
    options.noise = 0.2f;
    options.blur = 0.6f;
    options.rotation = 2.0f;
    options.seed = 7;
    std::optional<Cell> a = RenderCharacter(font, 0x3042, options);
    std::optional<Cell> b = RenderCharacter(font, 0x3042, options);
    options.seed = 8;
    std::optional<Cell> c = RenderCharacter(font, 0x3042, options);
    // Blur and rotation are the same in all three, so a and c can differ only through the seed.
    ASSERT_TRUE(a && b && c);
    EXPECT_EQ(a->bits, b->bits);
    EXPECT_NE(a->bits, c->bits);
}

TEST(RenderCharacter, ThresholdSetsStrokeWeight) {
    Font font(kGothic);
    RenderOptions options;
    options.threshold = 0.25f;
    int32_t bold = MeasureInk(*RenderCharacter(font, 0x3042, options)).pixels;
    options.threshold = 0.75f;
    int32_t light = MeasureInk(*RenderCharacter(font, 0x3042, options)).pixels;
    // The lower threshold must give over a quarter more ink: 200 light pixels call for at least
    // 251 bold ones.
    EXPECT_GT(bold, light + light / 4);
}

TEST(RenderCharacter, ScannedRenderKeepsTheShape) {
    Font font(kGothic);
    RenderOptions options;
    options.pixelSize = 32;
    InkExtent clean = MeasureInk(*RenderCharacter(font, 0x30A2, options));  // ア
    options.scanned = true;
    InkExtent scanned = MeasureInk(*RenderCharacter(font, 0x30A2, options));
    EXPECT_NEAR(scanned.width, clean.width, 2);
    EXPECT_NEAR(scanned.height, clean.height, 2);
    // The allowance is a fifth by integer division, so 304 clean pixels allow 60 either way.
    EXPECT_NEAR(scanned.pixels, clean.pixels, clean.pixels / 5);
}

TEST(RenderCharacter, MissingGlyphOrFontIsReported) {
    Font font(kGothic);
    EXPECT_FALSE(font.HasGlyph(0xE000));
    // A missing glyph comes back as an empty optional, while a missing font file throws from the
    // constructor.
    EXPECT_FALSE(RenderCharacter(font, 0xE000, RenderOptions{}));
    EXPECT_THROW(Font("/nonexistent/font.ttf"), std::runtime_error);
}

TEST(CharImageView, PassesTheWholeCellAsTheRegion) {
    Font font(kGothic);
    std::optional<Cell> cell = RenderCharacter(font, 0x3042, RenderOptions{});
    CharImageView view(*cell, 1);
    EXPECT_EQ(view.image.charsetFlags, 1);
    EXPECT_EQ(view.image.right, cell->width);
    EXPECT_EQ(view.image.bottom, cell->height);
    EXPECT_EQ(view.image.extent1, cell->width);
    EXPECT_EQ(view.image.extent2, cell->height);
    // The row pointers lead into the cell's own bits, so the cell must outlive the view.
    EXPECT_EQ(view.image.rows[1], cell->bits.data() + cell->rowBytes);
}

}  // namespace
