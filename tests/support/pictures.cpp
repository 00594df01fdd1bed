/*
 * Encodes ASCII pictures, '#' for ink, as image files and in-memory images for tests. The netpbm
 * encoders write their bytes by hand, sharing Header and PictureLevels, while PNG and TIFF go
 * through PixOf and Leptonica. Width is taken from the first row throughout, so a picture needs at
 * least one row and all its rows equally long. The last functions read and write whole files and
 * draw a filled box.
 */
#include "support/pictures.h"

#include <allheaders.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace {

std::vector<uint8_t> Text(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// The comment line makes a reader of these files cope with comments between the magic number and
// the size.
std::string Header(const char* magic, const Picture& picture) {
    return std::string(magic) + "\n# drawn by a test\n" + std::to_string(picture[0].size()) + " " +
           std::to_string(picture.size()) + "\n";
}

}  // namespace

std::vector<uint8_t> PictureLevels(const Picture& picture, uint8_t ink, uint8_t paper) {
    std::vector<uint8_t> levels;
    for (const std::string& row : picture)
        for (char c : row) levels.push_back(c == '#' ? ink : paper);
    return levels;
}

std::vector<uint8_t> EncodePlainPbm(const Picture& picture) {
    std::string text = Header("P1", picture);
    for (const std::string& row : picture) {
        // PBM has 1 for black, the reverse of the grey formats, where 0 is black.
        for (char c : row) text += c == '#' ? "1 " : "0 ";
        text += "\n";
    }
    return Text(text);
}

std::vector<uint8_t> EncodeRawPbm(const Picture& picture) {
    std::vector<uint8_t> bytes = Text(Header("P4", picture));
    for (const std::string& row : picture) {
        // Each row is padded with zero bits to a whole byte, the leftmost pixel in the highest
        // bit: a row of 11 takes 2 bytes, and ink at x = 9 sets 0x40 in the second.
        std::vector<uint8_t> packed((row.size() + 7) / 8, 0);
        for (size_t x = 0; x < row.size(); ++x)
            if (row[x] == '#') packed[x / 8] |= 0x80 >> (x % 8);
        bytes.insert(bytes.end(), packed.begin(), packed.end());
    }
    return bytes;
}

std::vector<uint8_t> EncodePgm(const Picture& picture, bool raw, int maxValue, uint8_t ink, uint8_t paper) {
    std::vector<uint8_t> bytes = Text(Header(raw ? "P5" : "P2", picture) + std::to_string(maxValue) + "\n");
    for (uint8_t level : PictureLevels(picture, ink, paper)) {
        // Rescales 0..255 to 0..maxValue, rounding to the nearest: level 128 with maxValue 15
        // gives 2047 / 255 = 8, and 255 gives 15.
        int value = (level * maxValue + 127) / 255;
        if (!raw) {
            std::string token = std::to_string(value) + "\n";
            bytes.insert(bytes.end(), token.begin(), token.end());
        } else if (maxValue > 255) {
            // Raw samples above 255 take two bytes, the high one first, as the format demands.
            bytes.push_back(static_cast<uint8_t>(value >> 8));
            bytes.push_back(static_cast<uint8_t>(value & 0xFF));
        } else {
            bytes.push_back(static_cast<uint8_t>(value));
        }
    }
    return bytes;
}

// Writes each level three times, so the file is in colour format but its pixels are grey.
std::vector<uint8_t> EncodePpm(const Picture& picture, bool raw, uint8_t ink, uint8_t paper) {
    std::vector<uint8_t> bytes = Text(Header(raw ? "P6" : "P3", picture) + "255\n");
    for (uint8_t level : PictureLevels(picture, ink, paper)) {
        for (int channel = 0; channel < 3; ++channel) {
            if (raw) {
                bytes.push_back(level);
            } else {
                std::string token = std::to_string(level) + " ";
                bytes.insert(bytes.end(), token.begin(), token.end());
            }
        }
    }
    return bytes;
}

InkImage InkOf(const Picture& picture) {
    InkImage image = MakeInkImage(static_cast<int32_t>(picture[0].size()), static_cast<int32_t>(picture.size()));
    for (int32_t y = 0; y < image.height; ++y)
        for (int32_t x = 0; x < image.width; ++x)
            if (picture[y][x] == '#') image.SetInk(x, y);
    return image;
}

OwnedPix PixOf(const Picture& picture, int depth, uint8_t ink, uint8_t paper) {
    std::vector<uint8_t> levels = PictureLevels(picture, ink, paper);
    int width = static_cast<int>(picture[0].size()), height = static_cast<int>(picture.size());
    OwnedPix pix(pixCreate(width, height, depth));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint32_t level = levels[static_cast<size_t>(y) * width + x];
            // At depth 1 the picture alone decides, and ink and paper are ignored. At 32,
            // Leptonica keeps red, green and blue in the top three bytes, so level 0x40 becomes
            // 0x40404000.
            uint32_t value = depth == 1 ? picture[y][x] == '#' : depth == 8 ? level : level << 24 | level << 16 | level << 8;
            pixSetPixel(pix.get(), x, y, value);
        }
    return pix;
}

std::vector<uint8_t> EncodePix(const OwnedPix& pix, int format) {
    uint8_t* data = nullptr;
    size_t size = 0;
    // WebP losslessly: its lossy form blurs pictures this small.
    int failed = format == IFF_WEBP ? pixWriteMemWebP(&data, &size, pix.get(), 100, 1)
                                    : pixWriteMem(&data, &size, pix.get(), format);
    if (failed) throw std::runtime_error("cannot encode the image");
    // Leptonica allocated data, so it is copied out and then released with lept_free.
    std::vector<uint8_t> bytes(data, data + size);
    lept_free(data);
    return bytes;
}

std::vector<uint8_t> EncodePng(const Picture& picture, bool colour, uint8_t ink, uint8_t paper) {
    return EncodePix(PixOf(picture, colour ? 32 : 8, ink, paper), IFF_PNG);
}

std::vector<uint8_t> EncodeTiffPages(const std::vector<Picture>& pages) {
    PIXA* pixa = pixaCreate(0);
    // The Pix from PixOf is destroyed at the end of this statement, so the array must take its own
    // copy; L_INSERT would leave it holding a freed image.
    for (const Picture& page : pages) pixaAddPix(pixa, PixOf(page, 1, 0, 0).get(), L_COPY);
    uint8_t* data = nullptr;
    size_t size = 0;
    int failed = pixaWriteMemMultipageTiff(&data, &size, pixa);
    // Destroyed before the result is checked, so that the throw below does not leak the array.
    pixaDestroy(&pixa);
    if (failed) throw std::runtime_error("cannot encode the TIFF");
    std::vector<uint8_t> bytes(data, data + size);
    lept_free(data);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A path that could not be opened is caught here too, since the stream has been in a failed
    // state from the start.
    if (!out) throw std::runtime_error("cannot write " + path);
}

// A file that cannot be opened gives an empty vector, just as an empty file does.
std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The right and bottom edges are exclusive: left 2 and right 5 ink columns 2, 3 and 4. The box
// must lie within the picture, as nothing clips it; one with right <= left draws nothing.
Picture Block(int width, int height, int left, int top, int right, int bottom) {
    Picture picture(height, std::string(width, '.'));
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) picture[y][x] = '#';
    return picture;
}
