/*
 * Lays the misreads out as a grid of tiles in an RGB buffer in memory, then copies that buffer
 * into a Leptonica image and writes it as PNG. The sheet is sized from the number of misreads
 * before anything is drawn, and each tile gets the recognised cell on the left and a fresh render
 * of the answer on the right. Failures to allocate or write the image surface as exceptions.
 */
#include "misread_sheet.h"

#include <allheaders.h>

#include <algorithm>
#include <stdexcept>

#include "image/owned_pix.h"

namespace {

constexpr int32_t kBox = 64;      // room for one character
constexpr int32_t kGap = 4;       // between a render and its answer
constexpr int32_t kMargin = 10;   // between tiles
constexpr int32_t kColumns = 12;  // tiles a row
// Two boxes, the gap and the margin: 2 * 64 + 4 + 10 = 138 pixels from one tile to the next.
constexpr int32_t kTileWidth = 2 * kBox + kGap + kMargin;
constexpr int32_t kTileHeight = kBox + kMargin;

struct Rgb {
    uint8_t r, g, b;
};

struct Picture {
    int32_t width, height;
    std::vector<uint8_t> rgb;

    // Rows run top to bottom, three bytes a pixel. There is no bounds check, so callers must keep
    // x and y inside the picture.
    void Set(int32_t x, int32_t y, Rgb c) {
        uint8_t* p = &rgb[3 * (static_cast<size_t>(width) * y + x)];
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
    }
};

// The cell centred in a box, shrunk by a whole factor when it does not fit;
// a light frame shows the box.
void DrawCell(Picture& pic, const Cell& cell, int32_t x0, int32_t y0, Rgb ink) {
    for (int32_t i = 0; i < kBox; ++i) {
        pic.Set(x0 + i, y0, {220, 220, 220});
        pic.Set(x0 + i, y0 + kBox - 1, {220, 220, 220});
        pic.Set(x0, y0 + i, {220, 220, 220});
        pic.Set(x0 + kBox - 1, y0 + i, {220, 220, 220});
    }
    // Rounds up against the 62 pixels inside the frame: a side of 62 gives (62 + 61) / 62 = 1, one
    // of 63 gives 2. The larger factor serves both sides, which keeps the proportions.
    const int32_t factor = std::max((cell.width + kBox - 3) / (kBox - 2), (cell.height + kBox - 3) / (kBox - 2));
    const int32_t w = cell.width / factor, h = cell.height / factor;
    const int32_t ox = x0 + (kBox - w) / 2, oy = y0 + (kBox - h) / 2;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // One inked pixel is enough to ink the whole block, so thin strokes survive the
            // shrinking.
            bool any = false;
            for (int32_t dy = 0; dy < factor && !any; ++dy)
                for (int32_t dx = 0; dx < factor && !any; ++dx) any = cell.Ink(x * factor + dx, y * factor + dy);
            if (any) pic.Set(ox + x, oy + y, ink);
        }
}

void WritePng(const std::string& path, const Picture& pic) {
    OwnedPix image(pixCreate(pic.width, pic.height, 32));
    if (!image) throw std::runtime_error("not enough memory for " + path);
    for (int32_t y = 0; y < pic.height; ++y)
        for (int32_t x = 0; x < pic.width; ++x) {
            const uint8_t* p = &pic.rgb[3 * (static_cast<size_t>(pic.width) * y + x)];
            pixSetRGBPixel(image.get(), x, y, p[0], p[1], p[2]);
        }
    if (pixWrite(path.c_str(), image.get(), IFF_PNG) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

void WriteMisreadSheet(const std::string& path, const std::vector<Misread>& misreads, const Font& answerFont,
                       const std::set<uint16_t>& verticalCodes) {
    // Counting at least one tile gives an empty list a blank sheet of one row instead of a picture
    // with no room for tiles.
    const int32_t count = std::max<int32_t>(1, static_cast<int32_t>(misreads.size()));
    const int32_t rows = (count + kColumns - 1) / kColumns;
    Picture pic{kColumns * kTileWidth + kMargin, rows * kTileHeight + kMargin, {}};
    pic.rgb.assign(3 * static_cast<size_t>(pic.width) * pic.height, 255);
    for (size_t i = 0; i < misreads.size(); ++i) {
        const Misread& m = misreads[i];
        const int32_t x0 = kMargin + static_cast<int32_t>(i % kColumns) * kTileWidth;
        const int32_t y0 = kMargin + static_cast<int32_t>(i / kColumns) * kTileHeight;
        DrawCell(pic, m.cell, x0, y0, {0, 0, 0});
        RenderOptions options;
        options.pixelSize = m.pixelSize;
        options.turned = m.vertical && verticalCodes.count(m.answer) != 0;
        // With no answer, or one the font yields no cell for, the right half of the tile stays
        // white, without even a frame.
        std::optional<Cell> answer = m.answer == 0xFFFF ? std::nullopt : RenderCharacter(answerFont, m.answer, options);
        if (answer) DrawCell(pic, *answer, x0 + kBox + kGap, y0, {200, 0, 0});
    }
    WritePng(path, pic);
}
