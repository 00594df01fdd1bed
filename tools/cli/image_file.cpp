/*
 * Decodes an image held in memory into 8-bit grey levels. The leading bytes choose between a
 * hand-written Netpbm reader, which moves one shared position through the header and then the
 * samples, and libpng's simplified interface. Both paths check the dimensions before they allocate
 * the levels, and both report bad input as InputError under the caller's name for the image.
 * Reading from a path only adds loading the file, up to a size limit, in front of the same
 * decoding.
 */
#include "image_file.h"

#include <png.h>

#include <cctype>
#include <cstring>
#include <memory>

#include "errors.h"
#include "file_io.h"

namespace {

constexpr size_t kMaxFileBytes = size_t{1} << 30;

// The header and samples of a Netpbm file, read as a stream of tokens.
class NetpbmReader {
public:
    // Keeps references to both arguments, so they must outlive the reader; DecodeImage uses it
    // within a single expression.
    NetpbmReader(const std::vector<uint8_t>& bytes, const std::string& name) : bytes_(bytes), name_(name) {}

    // Needs at least two bytes, with a digit from 1 to 6 second, which IsNetpbm has checked. The
    // header fields must be read in this order because each call moves position_ on.
    GreyImage Read() {
        char kind = static_cast<char>(bytes_[1]);
        position_ = 2;
        GreyImage image;
        image.width = Number("width");
        image.height = Number("height");
        if (image.width < 1 || image.height < 1) Fail("the image has no pixels");
        // The product is taken in 64 bits, since two sides within the limit can still overflow 32
        // bits.
        if (image.width > kMaxImageSide || image.height > kMaxImageSide ||
            static_cast<int64_t>(image.width) * image.height > kMaxImagePixels)
            Fail("the image is too large (" + std::to_string(image.width) + " x " + std::to_string(image.height) +
                 ")");
        // Bitmaps have no maximum value in their header, so for kinds 1 and 4 the next thing read
        // is already pixel data.
        int32_t maxValue = 1;
        if (kind != '1' && kind != '4') {
            maxValue = Number("maximum value");
            if (maxValue < 1 || maxValue > 65535) Fail("the maximum value must be from 1 to 65535");
        }
        if (kind >= '4') EndBinaryHeader();
        image.levels.resize(static_cast<size_t>(image.width) * image.height);
        switch (kind) {
            case '1': ReadPlainBits(image); break;
            case '4': ReadRawBits(image); break;
            case '2': ReadSamples(image, maxValue, 1, false); break;
            case '3': ReadSamples(image, maxValue, 3, false); break;
            case '5': ReadSamples(image, maxValue, 1, true); break;
            default: ReadSamples(image, maxValue, 3, true); break;
        }
        return image;
    }

private:
    [[noreturn]] void Fail(const std::string& cause) const { throw InputError(name_, cause); }

    bool AtEnd() const { return position_ >= bytes_.size(); }

    void SkipSpaceAndComments() {
        while (!AtEnd()) {
            char c = static_cast<char>(bytes_[position_]);
            if (c == '#') {
                while (!AtEnd() && bytes_[position_] != '\n' && bytes_[position_] != '\r') ++position_;
            } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
                ++position_;
            } else {
                return;
            }
        }
    }

    // Reads an unsigned decimal number and leaves position_ on the first byte after it. A sign or
    // other non-digit at the start fails.
    int32_t Number(const char* what) {
        SkipSpaceAndComments();
        if (AtEnd()) Fail(std::string("the file ends before the ") + what);
        int64_t value = 0;
        size_t start = position_;
        while (!AtEnd() && bytes_[position_] >= '0' && bytes_[position_] <= '9') {
            value = value * 10 + (bytes_[position_] - '0');
            // Testing after each digit keeps value below 2^31 before the next multiplication, so a
            // long row of digits cannot overflow the 64-bit value.
            if (value > 0x7FFFFFFF) Fail(std::string("the ") + what + " is too large");
            ++position_;
        }
        if (position_ == start) Fail(std::string("the ") + what + " is not a number");
        return static_cast<int32_t>(value);
    }

    // Binary samples start after exactly one white-space character.
    void EndBinaryHeader() {
        // Comments are not skipped here: after this one byte, even a '#' or a space is sample
        // data.
        if (AtEnd() || !std::isspace(bytes_[position_])) Fail("the header does not end in white space");
        ++position_;
    }

    // Takes one character per pixel instead of calling Number, because the digits may stand
    // without space between them: "0110" is four pixels. A 1 is ink and becomes level 0.
    void ReadPlainBits(GreyImage& image) {
        image.bilevel = true;
        for (uint8_t& level : image.levels) {
            SkipSpaceAndComments();
            if (AtEnd()) Fail("the pixel data is cut short");
            char c = static_cast<char>(bytes_[position_++]);
            if (c != '0' && c != '1') Fail("a plain PBM pixel is not 0 or 1");
            level = c == '1' ? 0 : 255;
        }
    }

    void ReadRawBits(GreyImage& image) {
        image.bilevel = true;
        // Each row is padded to whole bytes: a width of 10 takes 2 bytes, and the last 6 bits are
        // ignored.
        size_t rowBytes = (static_cast<size_t>(image.width) + 7) / 8;
        // position_ is at most the size here, so the unsigned subtraction cannot wrap. This one
        // test covers all rows, so the loops below need none.
        if (bytes_.size() - position_ < rowBytes * image.height) Fail("the pixel data is cut short");
        for (int32_t y = 0; y < image.height; ++y) {
            const uint8_t* row = bytes_.data() + position_ + rowBytes * y;
            // The leftmost pixel is the highest bit: x = 10 reads row[1] with the mask 0x20.
            for (int32_t x = 0; x < image.width; ++x)
                image.levels[static_cast<size_t>(y) * image.width + x] = (row[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
        }
    }

    // Returns one sample from 0 to maxValue, as a decimal number or as binary, and moves past it.
    int32_t Sample(int32_t maxValue, bool raw) {
        if (!raw) {
            int32_t value = Number("pixel data");
            if (value > maxValue) Fail("a sample exceeds the maximum value");
            return value;
        }
        // Maximum values from 256 up use two bytes per sample, high byte first: 0x01 0x2C is 300.
        int32_t width = maxValue < 256 ? 1 : 2;
        if (bytes_.size() - position_ < static_cast<size_t>(width)) Fail("the pixel data is cut short");
        int32_t value = bytes_[position_];
        if (width == 2) value = (value << 8) | bytes_[position_ + 1];
        position_ += width;
        if (value > maxValue) Fail("a sample exceeds the maximum value");
        return value;
    }

    // Samples are scaled to 0..255; colour becomes its luma.
    void ReadSamples(GreyImage& image, int32_t maxValue, int channels, bool raw) {
        for (uint8_t& level : image.levels) {
            int64_t grey;
            if (channels == 1) {
                grey = Sample(maxValue, raw);
            } else {
                // Separate initialisers run from left to right, which keeps the samples in file
                // order; as arguments of one call their order would be unspecified.
                int64_t r = Sample(maxValue, raw), g = Sample(maxValue, raw), b = Sample(maxValue, raw);
                // The weights add up to 1000, so equal channels keep their value and grey does not
                // exceed maxValue; the 500 rounds to nearest.
                grey = (299 * r + 587 * g + 114 * b + 500) / 1000;
            }
            // Half the divisor is added to round to nearest: with a maximum of 15, a grey of 7
            // gives (1785 + 7) / 15 = 119.
            level = static_cast<uint8_t>((grey * 255 + maxValue / 2) / maxValue);
        }
    }

    const std::vector<uint8_t>& bytes_;
    const std::string& name_;
    size_t position_ = 0;
};

GreyImage DecodePng(const std::vector<uint8_t>& bytes, const std::string& name) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size()))
        throw InputError(name, std::string("not a readable PNG: ") + png.message);
    // Declared after png, so it is destroyed first, and libpng's state is freed on every way out,
    // including the throws below.
    std::unique_ptr<png_image, void (*)(png_image*)> guard(&png, png_image_free);
    if (png.width > static_cast<uint32_t>(kMaxImageSide) || png.height > static_cast<uint32_t>(kMaxImageSide) ||
        static_cast<int64_t>(png.width) * png.height > kMaxImagePixels)
        throw InputError(name, "the image is too large (" + std::to_string(png.width) + " x " +
                                   std::to_string(png.height) + ")");
    GreyImage image;
    image.width = static_cast<int32_t>(png.width);
    image.height = static_cast<int32_t>(png.height);
    // Asks libpng to convert any PNG to one grey byte per pixel. It must be set before
    // PNG_IMAGE_SIZE, which computes the buffer size from the format. bilevel stays false, even
    // for a black-and-white PNG.
    png.format = PNG_FORMAT_GRAY;
    image.levels.resize(PNG_IMAGE_SIZE(png));
    // Transparent pixels are laid on white paper.
    png_color white{255, 255, 255};
    // A row stride of 0 means rows without padding, as levels expects.
    if (!png_image_finish_read(&png, &white, image.levels.data(), 0, nullptr))
        throw InputError(name, std::string("not a readable PNG: ") + png.message);
    return image;
}

bool IsNetpbm(const std::vector<uint8_t>& bytes) {
    return bytes.size() >= 2 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6';
}

bool IsPng(const std::vector<uint8_t>& bytes) {
    static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    return bytes.size() >= 8 && std::memcmp(bytes.data(), kSignature, 8) == 0;
}

}  // namespace

// The two signatures differ in their first byte, so the order of the tests does not matter. Empty
// or very short input matches neither and ends in the error.
GreyImage DecodeImage(const std::vector<uint8_t>& bytes, const std::string& name) {
    if (IsNetpbm(bytes)) return NetpbmReader(bytes, name).Read();
    if (IsPng(bytes)) return DecodePng(bytes, name);
    throw InputError(name, "not a PBM, PGM, PPM or PNG image");
}

GreyImage ReadImageFile(const std::string& path) { return DecodeImage(ReadWholeFile(path, kMaxFileBytes), path); }
