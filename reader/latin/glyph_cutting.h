// Cutting a run of Latin print into the pieces its glyphs are made of: the
// connected components of its ink, wide ones cut again at their thin
// columns (letters touching, as rn or fi may), in the order of their
// centres along the line; and which neighbouring pieces may be one glyph:
// a dot over its stem (i j ; : ! ?), the bars of = and ÷, the ticks of ",
// a letter a scan broke, the parts of a piece cut again; or a letter in
// two pieces side by side, a hairline broken.
#pragma once
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "image/ink_image.h"

// The ink of one piece: its box and, row by row in it, the runs of its
// pixels.
struct GlyphPiece {
    CellBox box;
    struct Run {
        int32_t y, left, right;  // right exclusive
    };
    std::vector<Run> runs;
    int32_t component;  // pieces cut from one component share it
    int32_t pixels;
};

// The connected components of the ink of image inside region (8-connected),
// each a piece of its own.
std::vector<GlyphPiece> InkPieces(const InkImage& image, const CellBox& region);

// The pieces of the ink of image inside region, for glyphs of x-height
// xHeight pixels: grain left out, and, with cutWide, components wider than
// any one lower-case letter cut at their thin columns. The second form
// starts from the region's InkPieces, so that a region cut at two
// x-heights is labelled once.
std::vector<GlyphPiece> CutGlyphPieces(const InkImage& image, const CellBox& region, double xHeight, bool cutWide);
std::vector<GlyphPiece> CutGlyphPieces(std::vector<GlyphPiece> components, double xHeight, bool cutWide);

// The pieces of code set in a monospace face of the given pitch, each
// piece at least widest pitches wide (letters touching; none is wider than
// its advance) cut into as many as the pitch fits in it, each cut at the
// lightest column within a fifth of a pitch of its place on the grid.
std::vector<GlyphPiece> CutAtPitch(std::vector<GlyphPiece> pieces, double pitch, double widest);

// A piece as two letters joined where a crossbar or an arm meets the next
// letter (tt, ft): its left and right parts, cut at its lightest column a
// least part from either end, when it is wide enough to hold two; the
// reader weighs the pair against the piece read whole.
std::optional<std::pair<GlyphPiece, GlyphPiece>> CutJoinedPair(const GlyphPiece& piece, double xHeight);

// Whether pieces first to last (in order) may be one glyph, for glyphs of
// x-height xHeight pixels.
bool MayBeOneGlyph(const std::vector<GlyphPiece>& pieces, size_t first, size_t last, double xHeight);
// Whether they may be one glyph as MayBeOneGlyph has it, or one letter
// whose hairline the print broke: two pieces side by side a pixel or two
// apart, one of them a single stroke.
bool MayBeBrokenGlyph(const std::vector<GlyphPiece>& pieces, size_t first, size_t last, double xHeight);

// The ink of pieces first to last as an image of their joint ink box, and
// that box.
InkImage GlyphImage(const std::vector<GlyphPiece>& pieces, size_t first, size_t last, CellBox& box);
