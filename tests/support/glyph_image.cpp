/*
 * Turns ASCII pictures into packed bitmaps and back, and runs the normalisation and feature stages
 * on them. A picture becomes a GlyphImage, whose Image() view is packed into a square WorkBitmap,
 * and NormalizeGlyph works from that bitmap. Packing also writes workSide in the global
 * modelStore, so that value belongs to the bitmap made last.
 */
#include "support/glyph_image.h"

#include <algorithm>

#include "api/recognize.h"
#include "features/direction_features.h"
#include "model/model_store.h"
#include "normalize/ink_box.h"
#include "normalize/size_normalize.h"

CharImage GlyphImage::Image() {
    CharImage image{};
    image.mode = ModeStandard;
    image.rows = rowPointers.data();
    image.top = 0;
    image.bottom = height;
    image.left = 0;
    image.right = width;
    // A cell 10 wide and 6 high gives extents 9 and 5; PackWorkBitmap adds the one back and gets
    // side 10.
    image.extent1 = width - 1;
    image.extent2 = height - 1;
    return image;
}

GlyphImage DrawGlyph(const GlyphPicture& picture) {
    GlyphImage glyph;
    glyph.height = static_cast<int32_t>(picture.size());
    for (const std::string& line : picture)
        if (static_cast<int32_t>(line.size()) > glyph.width) glyph.width = static_cast<int32_t>(line.size());
    // At least one byte per row, so every row pointer is valid.
    const size_t bytes = static_cast<size_t>((glyph.width + 7) / 8) + 1;
    glyph.rowBytes.assign(picture.size(), std::vector<uint8_t>(bytes, 0));
    // Column c is mask 0x80 >> (c % 8) of byte c / 8, so column 10 is bit 0x20 of byte 1.
    for (size_t r = 0; r < picture.size(); ++r)
        for (size_t c = 0; c < picture[r].size(); ++c)
            if (picture[r][c] == '#') glyph.rowBytes[r][c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
    // The pointers are taken once the rows have their final size. Moving the glyph keeps them
    // valid, but a copy would still point at the source's rows.
    for (std::vector<uint8_t>& row : glyph.rowBytes) glyph.rowPointers.push_back(row.data());
    return glyph;
}

// Factor 2 turns the line "#." into two lines of "##..".
GlyphPicture ScalePicture(const GlyphPicture& picture, int32_t factor) {
    GlyphPicture scaled;
    for (const std::string& line : picture) {
        std::string wide;
        for (char c : line) wide.append(static_cast<size_t>(factor), c);
        for (int32_t i = 0; i < factor; ++i) scaled.push_back(wide);
    }
    return scaled;
}

// Lines shorter than the widest come back padded with '.', so a ragged picture does not return
// unchanged.
GlyphPicture PictureOf(const GlyphImage& glyph) {
    GlyphPicture picture;
    for (int32_t r = 0; r < glyph.height; ++r) {
        std::string line;
        for (int32_t c = 0; c < glyph.width; ++c)
            line += (glyph.rowBytes[r][c / 8] & (0x80 >> (c % 8))) ? '#' : '.';
        picture.push_back(line);
    }
    return picture;
}

bool WorkBitmap::Ink(int32_t y, int32_t x) const { return (bytes[rowBytes * y + x / 8] & (0x80 >> (x % 8))) != 0; }

static WorkBitmap PackWorkBitmap(GlyphImage& glyph) {
    CharImage image = glyph.Image();
    WorkBitmap bitmap;
    // The 1 gives an empty picture a blank 1 x 1 bitmap instead of a side of 0.
    bitmap.side = std::max({image.extent1 + 1, image.extent2 + 1, 1});
    bitmap.rowBytes = (bitmap.side + 7) / 8;
    bitmap.bytes.assign(static_cast<size_t>(bitmap.rowBytes) * bitmap.side, 0);
    modelStore.workSide = static_cast<uint16_t>(bitmap.side);
    // An empty cell has no pixels to pack, so its bitmap stays blank.
    if (glyph.width > 0 && glyph.height > 0) PackInputImage(image, bitmap.bytes.data(), bitmap.rowBytes);
    return bitmap;
}

WorkBitmap MakeWorkBitmap(const GlyphPicture& picture) {
    GlyphImage glyph = DrawGlyph(picture);
    return PackWorkBitmap(glyph);
}

GlyphPicture PictureOf(const WorkBitmap& bitmap) {
    GlyphPicture picture;
    for (int32_t y = 0; y < bitmap.side; ++y) {
        std::string line;
        for (int32_t x = 0; x < bitmap.side; ++x) line += bitmap.Ink(y, x) ? '#' : '.';
        picture.push_back(line);
    }
    return picture;
}

NormalizedGlyph NormalizeGlyph(GlyphImage& glyph) {
    WorkBitmap bitmap = PackWorkBitmap(glyph);
    // The box the driver passes: the whole region.
    InkBox box{0, 0, std::max(glyph.width - 1, 0), std::max(glyph.height - 1, 0)};

    NormalizedGlyph out;
    out.aspectClass = NormalizeCharacter(bitmap.bytes.data(), bitmap.Size(), box, out.packed.data(),
                                         static_cast<int32_t>(out.packed.size()));
    // Each stage reads the buffer the one before it filled: 288 packed bytes become 48 x 48 =
    // 2304, and those feed the features.
    UnpackNormImage(out.packed.data(), out.unpacked.data());
    ExtractDirectionFeatures(out.unpacked.data(), out.features.data());
    return out;
}

NormalizedGlyph NormalizeGlyph(const GlyphPicture& picture) {
    GlyphImage glyph = DrawGlyph(picture);
    return NormalizeGlyph(glyph);
}

GlyphPicture NormImagePicture(const uint8_t* unpacked) {
    GlyphPicture picture;
    for (int32_t k = 0; k < kNormSide; ++k) {
        std::string line;
        for (int32_t j = 0; j < kNormSide; ++j) line += unpacked[kNormSide * k + j] ? '#' : '.';
        picture.push_back(line);
    }
    return picture;
}
