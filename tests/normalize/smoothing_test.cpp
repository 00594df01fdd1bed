#include "normalize/smoothing.h"

#include <gtest/gtest.h>

#include <random>

#include "support/glyph_image.h"

namespace {

struct SmoothCase {
    const char* name;
    GlyphPicture before;
    GlyphPicture after;
    InkBox box{0, 0, -1, -1};  // the whole picture when left empty
};

GlyphPicture Smooth(const GlyphPicture& picture, InkBox box) {
    WorkBitmap bitmap = MakeWorkBitmap(picture);
    if (box.right < 0) box = InkBox{0, 0, bitmap.side - 1, bitmap.side - 1};
    SmoothCharacter(bitmap.bytes.data(), bitmap.Size(), box);
    GlyphPicture out = PictureOf(bitmap);
    out.resize(picture.size());
    for (size_t i = 0; i < out.size(); ++i) out[i].resize(picture[i].size());
    return out;
}

class SmoothCharacterCase : public testing::TestWithParam<SmoothCase> {};

TEST_P(SmoothCharacterCase, AppliesTheFirstRuleThatFits) {
    const SmoothCase& c = GetParam();
    EXPECT_EQ(Smooth(c.before, c.box), c.after);
}

std::string CaseName(const testing::TestParamInfo<SmoothCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(
    FillRules, SmoothCharacterCase,
    testing::Values(
        // A notch in a bottom edge: its top side empty (F = 5) ...
        SmoothCase{"NotchFiveNeighbours",
                   {".......", ".......", "###.###", "#######", "#######"},
                   {".......", ".......", "#######", "#######", "#######"}},
        // ... or holding one ink pixel (F = 6).
        SmoothCase{"NotchSixNeighbours",
                   {".......", "....#..", "###.###", "#######", "#######"},
                   {".......", "....#..", "#######", "#######", "#######"}},
        // A pinhole with eight ink neighbours matches no rule.
        SmoothCase{"PinholeStays",
                   {"#####", "#####", "##.##", "#####", "#####"},
                   {"#####", "#####", "##.##", "#####", "#####"}},
        // A vertical slot two deep: its upper end fills because the slot ends
        // (S2 ink); its lower end then has eight ink neighbours and stays.
        SmoothCase{"VerticalSlotFills",
                   {".......", "###.###", "###.###", "#######", "#######"},
                   {".......", "#######", "###.###", "#######", "#######"}},
        // A deeper slot (S2 background) stays open, and rule 2 ends the
        // upper pixel; the bottom pixel's gap opens onto the slot (N2W and
        // N2E ink), so rule 4 leaves it.
        SmoothCase{"DeepVerticalSlotStays",
                   {".......", "###.###", "###.###", "###.###", "#######"},
                   {".......", "###.###", "###.###", "###.###", "#######"}},
        // The same slot turned on its side, cut into a left edge.
        SmoothCase{"HorizontalSlotFills",
                   {".#####", ".#####", "..####", ".#####", ".#####"},
                   {".#####", ".#####", ".#####", ".#####", ".#####"}},
        SmoothCase{"DeepHorizontalSlotStays",
                   {".######", ".######", "....###", ".######", ".######"},
                   {".######", ".######", "....###", ".######", ".######"}},
        // Rule 2's four neighbours with N ink (F = 5): rule 2 does not
        // apply, rule 3 does not fit, so the upper pixel stays; the lower one
        // then has one gap, at N, and fills (N2W background).
        SmoothCase{"VerticalSlotUnderInkStays",
                   {"...#...", "###.###", "###.###", "#######"},
                   {"...#...", "###.###", "#######", "#######"}},
        // Rule 3's four neighbours with W ink (F = 5): P is done unchanged.
        // The pixel to its right then has its one gap at W, with W2N and
        // W2S background, and fills.
        SmoothCase{"HorizontalSlotBesideInkStays", {".###", "#..#", ".###"}, {".###", "#.##", ".###"}},
        // One background neighbour on a diagonal: a pinhole, filled.
        SmoothCase{"DiagonalGapFills",
                   {"......", "..###.", ".#.##.", ".####.", "......"},
                   {"......", "..###.", ".####.", ".####.", "......"}},
        // The only gap at N, opening onto a channel (N2W and N2E ink): stays.
        SmoothCase{"GapOntoChannelStays",
                   {"##.##", "##.##", "##.##", "#####"},
                   {"##.##", "##.##", "##.##", "#####"}},
        // The only gap at S with S2W background and S2E ink: filled. The
        // pixel below then fills as a notch.
        SmoothCase{"GapWithOneSideOpenFills",
                   {"#####", "#####", "##.##", "##.##", "#..##"},
                   {"#####", "#####", "#####", "#####", "#..##"}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    SpurRules, SmoothCharacterCase,
    testing::Values(
        // A: a one-pixel bump on a flat upper edge.
        SmoothCase{"BumpUp", {".......", "...#...", "#######", "#######"}, {".......", ".......", "#######", "#######"}},
        // A two-pixel spike loses its base; its tip, already visited, stays.
        SmoothCase{"SpikeUpTwo",
                   {".......", "...#...", "...#...", "#######", "#######"},
                   {".......", "...#...", ".......", "#######", "#######"}},
        // A spike of three keeps its base (N2 ink).
        SmoothCase{"SpikeUpThree",
                   {"...#...", "...#...", "...#...", "#######", "#######"},
                   {"...#...", "...#...", "...#...", "#######", "#######"}},
        // B: to the left.
        SmoothCase{"BumpLeft",
                   {"..#####", "..#####", ".######", "..#####", "..#####"},
                   {"..#####", "..#####", "..#####", "..#####", "..#####"}},
        SmoothCase{"SpikeLeftThree",
                   {"...####", "...####", "#######", "...####", "...####"},
                   {"...####", "...####", "#######", "...####", "...####"}},
        // C: downward.
        SmoothCase{"BumpDown", {"#######", "#######", "...#...", "......."}, {"#######", "#######", ".......", "......."}},
        // The base is visited first and goes; the tip is left alone.
        SmoothCase{"SpikeDownTwo",
                   {"#######", "#######", "...#...", "...#...", "......."},
                   {"#######", "#######", ".......", "...#...", "......."}},
        // D: to the right.
        SmoothCase{"BumpRight",
                   {"#####..", "#####..", "######.", "#####..", "#####.."},
                   {"#####..", "#####..", "#####..", "#####..", "#####.."}},
        SmoothCase{"SpikeRightThree",
                   {"####...", "####...", "#######", "####...", "####..."},
                   {"####...", "####...", "#######", "####...", "####..."}}),
    CaseName);

INSTANTIATE_TEST_SUITE_P(
    BoxEdge, SmoothCharacterCase,
    testing::Values(
        // With the whole picture the pinhole has eight ink neighbours; with
        // the box starting at its row, the row above reads as background and
        // it is a notch. Ink outside the box is never changed.
        SmoothCase{"RowAboveBoxIsBackground",
                   {"#####", "##.##", "#####", "#####", "....."},
                   {"#####", "#####", "#####", "#####", "....."},
                   {0, 1, 4, 3}},
        // N2 lies outside the box: the bump goes although N2 is ink.
        SmoothCase{"DistantPixelOutsideBoxIsBackground",
                   {"...#...", ".......", "...#...", "#######", "#######"},
                   {"...#...", ".......", ".......", "#######", "#######"},
                   {0, 1, 6, 4}},
        SmoothCase{"DistantPixelInsideBoxIsRead",
                   {"...#...", ".......", "...#...", "#######", "#######"},
                   {"...#...", ".......", "...#...", "#######", "#######"},
                   {0, 0, 6, 4}},
        // A horizontal slot whose end (E2) lies in the column right of the
        // box: not seen, so the slot stays open; with the whole picture it
        // fills.
        SmoothCase{"ColumnRightOfBoxIsBackground", {".###", "...#", ".###"}, {".###", "...#", ".###"}, {0, 0, 2, 2}},
        SmoothCase{"ColumnRightInsideBoxIsRead", {".###", "...#", ".###"}, {".###", ".#.#", ".###"}},
        // A one-pixel-wide box: nothing can change.
        SmoothCase{"OneColumnBox", {"##", "#.", "##", "#."}, {"##", "#.", "##", "#."}, {0, 0, 0, 3}}),
    CaseName);

// The rules read directly off their definition, one pixel at a time, for
// comparison on many images.
class ReferenceFilter {
  public:
    ReferenceFilter(std::vector<std::vector<int>>& image, InkBox box) : image_(image), box_(box) {}

    void Run() {
        for (int y = box_.top; y <= box_.bottom; ++y)
            for (int x = box_.left; x <= box_.right; ++x) Visit(y, x);
    }

  private:
    int At(int y, int x) const {
        if (y < box_.top || y > box_.bottom || x < box_.left || x > box_.right) return 0;
        return image_[y][x];
    }

    void Visit(int y, int x) {
        const int n = At(y - 1, x), ne = At(y - 1, x + 1), e = At(y, x + 1), se = At(y + 1, x + 1);
        const int s = At(y + 1, x), sw = At(y + 1, x - 1), w = At(y, x - 1), nw = At(y - 1, x - 1);
        const int f = n + ne + e + se + s + sw + w + nw;
        if (image_[y][x]) {
            if (f != 3 && f != 4) return;
            if (!w && !e && !nw && !ne && s && sw && se) {
                if (!At(y - 2, x)) image_[y][x] = 0;
            } else if (!n && !s && !nw && !sw && e && ne && se) {
                if (!At(y, x - 2)) image_[y][x] = 0;
            } else if (!w && !e && !sw && !se && n && nw && ne) {
                if (!At(y + 2, x)) image_[y][x] = 0;
            } else if (!n && !s && !ne && !se && w && nw && sw) {
                if (!At(y, x + 2)) image_[y][x] = 0;
            }
            return;
        }
        if (f == 5 || f == 6) {
            const bool top = s && sw && se && w && e, bottom = n && nw && ne && w && e;
            const bool left = n && ne && e && se && s, right = n && nw && w && sw && s;
            if (top || bottom || left || right) {
                image_[y][x] = 1;
                return;
            }
        }
        if (w && e && sw && se && (f == 4 || (f == 5 && !n))) {
            if (At(y + 2, x)) image_[y][x] = 1;
            return;
        }
        if (n && ne && s && se) {
            if (f == 4 || (f == 5 && !w)) {
                if (At(y, x + 2)) image_[y][x] = 1;
                return;
            }
            if (f == 5) return;
        }
        if (f != 7) return;
        bool fill = true;
        if (!n) fill = !(At(y - 2, x - 1) && At(y - 2, x + 1));
        if (!w) fill = !(At(y - 1, x - 2) && At(y + 1, x - 2));
        if (!e) fill = !(At(y - 1, x + 2) && At(y + 1, x + 2));
        if (!s) fill = !(At(y + 2, x - 1) && At(y + 2, x + 1));
        if (fill) image_[y][x] = 1;
    }

    std::vector<std::vector<int>>& image_;
    InkBox box_;
};

// Random ink at several densities, in boxes that leave ink outside them,
// across byte boundaries; the filter must match the reference pixel for pixel.
TEST(SmoothCharacter, MatchesThePixelByPixelRulesOnRandomImages) {
    std::mt19937 random(12345);
    for (int trial = 0; trial < 400; ++trial) {
        const int side = 5 + static_cast<int>(random() % 140);
        const int density = 20 + static_cast<int>(random() % 60);
        GlyphPicture picture(side, std::string(side, '.'));
        std::vector<std::vector<int>> image(side, std::vector<int>(side, 0));
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                if (static_cast<int>(random() % 100) < density) picture[y][x] = '#', image[y][x] = 1;
        InkBox box{static_cast<int32_t>(random() % 3), static_cast<int32_t>(random() % 3), side - 1 - static_cast<int32_t>(random() % 3),
                   side - 1 - static_cast<int32_t>(random() % 3)};
        ReferenceFilter(image, box).Run();
        GlyphPicture expected = picture;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x) expected[y][x] = image[y][x] ? '#' : '.';
        ASSERT_EQ(Smooth(picture, box), expected) << "trial " << trial;
    }
}

}  // namespace
