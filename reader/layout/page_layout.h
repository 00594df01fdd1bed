// The layout of a printed page: where its text blocks lie, in which
// direction each is set, and its lines (columns, when vertical), all in
// reading order.
//
//   PageLayout layout = AnalysePage(binaryPage, TextDirection::Automatic);
//   for (const TextBlock& block : layout.blocks)
//       for (const LayoutBox& line : block.lines)
//           ... cut line from layout.page and read it, vertical if block.vertical
//
// Pictures (photographs, textures, noise) and a scan's dark border are
// cleared first; the page is deskewed (up to kMaxSkewDegrees either way;
// the angle of a sweep over the whole page, bettered to a few hundredths
// of a degree by the characters of the lines it gives, with the page laid
// out again where that moves it), then solid slabs, rules, frames, table
// grids and drawings are found as regions and cleared (non_text_regions.h),
// specks cleared, blocks found (none reaching across a ruling: a table's
// cells and a frame's text are blocks of their own) as groups of ink with less
// than about a character's gap between them, the columns of a table set
// without rules joined into one block (table_rows.h), and each block cut into its
// lines across its direction by the size of its own characters. Ruby
// (small kana set beside a line or column) is moved from the page to a
// page of its own and kept beside its line. The blocks are read in the
// order reading_order.h tells (running head, columns one after the
// other, rows top to bottom; vertical pages row by row, right to left), a
// table's lines row by row, each row's cells left to right;
// the columns of a vertical block right to left.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "image/owned_pix.h"

enum class TextDirection { Automatic, Horizontal, Vertical };

// Columns left to right - 1, rows top to bottom - 1.
struct LayoutBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t Width() const { return right - left; }
    int32_t Height() const { return bottom - top; }
};

// A run of ruby: small kana set above a line or right of a column, the
// box of its ink and the line (its index in the block's lines) it stands
// beside.
struct RubyRun {
    LayoutBox box;
    size_t line = 0;
};

struct TextBlock {
    LayoutBox box;
    bool vertical = false;
    std::vector<LayoutBox> lines;  // in reading order, each inside box
    std::vector<RubyRun> ruby;     // in the order of their lines
};

// Ink that is not text, found and cleared from the page before its blocks
// are: a rule, a frame ruled round text, the grid of a table (its cells'
// text is read as blocks of their own), a picture (a photograph, a
// texture, the solid dark of a slab or a scan's border), a line drawing
// and a shaded or tinted box (found in the grey page, its text read).
enum class RegionKind { Separator, Frame, Table, Image, Drawing, Shade };

struct NonTextRegion {
    RegionKind kind = RegionKind::Separator;
    LayoutBox box;
};

struct PageLayout {
    OwnedPix page;             // the deskewed page, 1 bpp, ink set; specks, non-text and ruby cleared
    OwnedPix ruby;             // the ruby cleared from page, the same size; none when there was no ruby
    float skewDegrees = 0.0f;    // the skew found and undone, counter-clockwise positive; 0 when none was
    int32_t characterSize = 0;   // the typical character's larger side in pixels, 0 on a blank page
    std::vector<TextBlock> blocks;  // in reading order
    std::vector<NonTextRegion> regions;  // top to bottom, in the deskewed page
};

inline constexpr float kMaxSkewDegrees = 7.0f;

// The page image, of any depth, turned back by skewDegrees about its
// centre as AnalysePage turns its page, the same size, paper brought in at
// the corners; a copy when skewDegrees is 0. A grey or colour page turned
// back (by area mapping) and binarised again keeps the thin strokes that
// turning its binary page breaks or joins.
OwnedPix TurnBack(const Pix* image, float skewDegrees);

// The layout of binaryPage (1 bpp, ink set, as Leptonica binarises), whose
// blocks are all set in forced unless it is Automatic, when each block's
// direction is decided from its own ink. A page without text gives no
// blocks. Throws std::invalid_argument when binaryPage is null or not 1 bpp.
PageLayout AnalysePage(const Pix* binaryPage, TextDirection forced);
