// Renders one character of a font file into a 1-bit cell as a page scanner
// would deliver it, and measures it with the library's own code.
//
//   Font font(path);                        // throws std::runtime_error
//   RenderOptions options;                  // 32 px, clean
//   std::optional<Cell> cell = RenderCharacter(font, 0x3042, options);
//   CharImageView view(*cell, 0);           // a CharImage over the cell's rows
//   float features[256];
//   int32_t aspect = MeasureCell(*cell, 0, features);
//
// The cell is the character's em square at the pixel size, set as
// horizontal text (the glyph sits on its baseline), grown where the ink
// overflows the square so nothing is clipped; the library crops to the
// ink, so the cell only sizes the caller's work square. Every random
// choice comes from options.seed: the same options give the same pixels.
// Nothing here is thread-safe across one Font; MeasureCell uses the
// library's process-wide store and must be called by one thread at a time.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ovilen.h"

struct RenderOptions {
    int32_t pixelSize = 32;   // em size in pixels
    float threshold = 0.5f;   // coverage (0..1) above which a pixel is ink; lower is bolder
    float rotation = 0.0f;    // degrees, counter-clockwise
    bool turned = false;      // turned 90 degrees clockwise, as vertical setting sets sideways forms
    float blur = 0.0f;        // Gaussian sigma in pixels, 0 for none
    float noise = 0.0f;       // standard deviation of the grey noise added before the threshold
    bool scanned = false;     // rendered 1-bit at 4x the size and reduced by majority: ragged edges
    int32_t shiftX = 0;       // ink moved right within the cell, in pixels
    int32_t shiftY = 0;       // ink moved down
    uint64_t seed = 0;        // drives the noise
};

// A 1-bit image packed as the library's callers pack it: rows of rowBytes
// bytes, 8 pixels a byte, most significant bit first, a set bit is ink.
struct Cell {
    int32_t width = 0;
    int32_t height = 0;
    int32_t rowBytes = 0;
    int32_t baseline = 0;  // the row below the baseline, where the ink of a glyph standing on it ends
    std::vector<uint8_t> bits;

    bool Ink(int32_t x, int32_t y) const { return bits[static_cast<size_t>(rowBytes) * y + x / 8] & (0x80 >> (x % 8)); }
};

struct FontHandle;

// One face of a font file. location is a path, optionally followed by "#n" for
// face n of a collection (.ttc). Throws std::runtime_error when it cannot be
// opened.
class Font {
  public:
    explicit Font(const std::string& location);
    ~Font();
    Font(Font&&) noexcept;
    Font& operator=(Font&&) noexcept;

    bool HasGlyph(uint16_t code) const;
    std::string FamilyName() const;  // family and style as the font names them
    const std::string& Location() const { return location_; }
    FontHandle* Handle() const { return handle_.get(); }

  private:
    std::string location_;
    std::unique_ptr<FontHandle> handle_;
};

// The index of the face of a collection whose family name contains
// familyPart, or -1 when there is none.
int32_t FindFaceIndex(const std::string& path, const std::string& familyPart);

// The character rendered into its cell; nullopt when the font has no glyph
// for code or the glyph leaves no ink at these options.
std::optional<Cell> RenderCharacter(const Font& font, uint16_t code, const RenderOptions& options);

// A CharImage over the cell as a caller passes one: the rows of the cell,
// the region the whole cell, the cell's width and height as its extents.
// Valid while the cell lives and is not changed.
struct CharImageView {
    CharImageView(const Cell& cell, uint8_t charsetFlags);
    CharImageView(const CharImageView&) = delete;
    CharImageView& operator=(const CharImageView&) = delete;

    CharImage image;
    std::vector<uint8_t*> rows;
};

// Packs, normalises and measures the cell exactly as RecogJapaneseChar
// does; fills the 256 features and returns the AspectClass (-1 empty,
// 0 normal, 1 wide, 2 tall). Uses the library's process-wide store.
int32_t MeasureCell(const Cell& cell, uint8_t charsetFlags, float* features);
