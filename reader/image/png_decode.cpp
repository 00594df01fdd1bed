#include "image/png_decode.h"

#include <allheaders.h>
#include <spng.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr uint8_t kGreyType = SPNG_COLOR_TYPE_GRAYSCALE, kRgbType = SPNG_COLOR_TYPE_TRUECOLOR;
// Leptonica's resolution from pHYs: pixels a metre to pixels an inch.
constexpr double kInchesAMetre = 39.37;

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// A plain file: 8 bits a sample, grey or RGB, not interlaced, no palette
// (even a suggested one) and no transparent colour.
bool IsPlain(spng_ctx* context, spng_ihdr& header) {
    spng_plte palette;
    spng_trns transparent;
    return spng_get_ihdr(context, &header) == 0 && header.bit_depth == 8 &&
           (header.color_type == kGreyType || header.color_type == kRgbType) && header.interlace_method == 0 &&
           spng_get_plte(context, &palette) == SPNG_ECHUNKAVAIL && spng_get_trns(context, &transparent) == SPNG_ECHUNKAVAIL;
}

// A row of samples into a line of the image, as Leptonica lays it: a byte
// a grey pixel, and an RGB pixel a word of red, green, blue and a zero byte.
void StoreRow(const uint8_t* samples, uint32_t width, bool rgb, l_uint32* line) {
    if (!rgb) {
        for (uint32_t x = 0; x < width; ++x) SET_DATA_BYTE(line, x, samples[x]);
        return;
    }
    for (uint32_t x = 0; x < width; ++x, samples += 3)
        line[x] = l_uint32{samples[0]} << 24 | l_uint32{samples[1]} << 16 | l_uint32{samples[2]} << 8;
}

// The grey pixel pixConvertRGBToGray makes of an RGB one, in its
// single-precision arithmetic.
l_uint32 GreyOf(const uint8_t* rgb) {
    l_float32 grey = L_RED_WEIGHT * rgb[0] + L_GREEN_WEIGHT * rgb[1] + L_BLUE_WEIGHT * rgb[2] + 0.5f;
    return static_cast<l_uint32>(static_cast<l_int32>(grey));
}

// Whether the next four RGB pixels are all white (twelve bytes of 255).
bool FourWhite(const uint8_t* samples) {
    uint64_t first;
    uint32_t last;
    std::memcpy(&first, samples, sizeof first);
    std::memcpy(&last, samples + sizeof first, sizeof last);
    return first == ~uint64_t{0} && last == ~uint32_t{0};
}

// A row of RGB samples as grey pixels; four pixels make a word, the first
// in its most significant byte (a byte at a time through SET_DATA_BYTE,
// storing was 2 % of reading a page). Paper is most of a page: four white
// pixels are stored as a word of white without the arithmetic (the rows'
// conversion 3.5 % of reading the vertical book's 300-dpi page -> 1.3 %).
void StoreGreyRow(const uint8_t* samples, uint32_t width, l_uint32* line) {
    static const uint8_t kWhitePixel[] = {255, 255, 255};
    static const l_uint32 kWhiteWord = GreyOf(kWhitePixel) * 0x01010101u;
    uint32_t x = 0;
    for (; x + 4 <= width; x += 4, samples += 12)
        line[x / 4] = FourWhite(samples) ? kWhiteWord
                                         : GreyOf(samples) << 24 | GreyOf(samples + 3) << 16 |
                                               GreyOf(samples + 6) << 8 | GreyOf(samples + 9);
    for (; x < width; ++x, samples += 3) SET_DATA_BYTE(line, x, GreyOf(samples));
}

void SetResolution(spng_ctx* context, Pix* pix) {
    spng_phys physical;
    if (spng_get_phys(context, &physical) != 0 || physical.unit_specifier != 1) return;
    auto perInch = [](uint32_t perMetre) {
        return static_cast<int32_t>(static_cast<float>(perMetre) / kInchesAMetre + 0.5);
    };
    pixSetResolution(pix, perInch(physical.ppu_x), perInch(physical.ppu_y));
}

}  // namespace

std::optional<OwnedPix> DecodePlainPng(std::span<const uint8_t> bytes, PageColour colour) {
    // Every chunk's checksum is checked, the data's too, so zlib's own sum
    // over the inflated rows (1.5 % of reading a page) adds nothing.
    Context context(spng_ctx_new(SPNG_CTX_IGNORE_ADLER32));
    if (!context || spng_set_png_buffer(context.get(), bytes.data(), bytes.size()) != 0) return std::nullopt;
    spng_ihdr header;
    if (!IsPlain(context.get(), header)) return std::nullopt;
    if (spng_decode_image(context.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE) != 0) return std::nullopt;
    bool rgb = header.color_type == kRgbType;
    bool colourKept = rgb && colour == PageColour::asStored;
    OwnedPix pix = Made(pixCreate(static_cast<int32_t>(header.width), static_cast<int32_t>(header.height), colourKept ? 32 : 8));
    if (colourKept) pixSetSpp(pix.get(), 3);
    l_uint32* data = pixGetData(pix.get());
    size_t wordsPerLine = static_cast<size_t>(pixGetWpl(pix.get()));
    std::vector<uint8_t> row(size_t{header.width} * (rgb ? 3 : 1));
    for (uint32_t y = 0; y < header.height; ++y) {
        int status = spng_decode_row(context.get(), row.data(), row.size());
        if (status != 0 && !(status == SPNG_EOI && y + 1 == header.height)) return std::nullopt;
        l_uint32* line = data + wordsPerLine * y;
        rgb && !colourKept ? StoreGreyRow(row.data(), header.width, line) : StoreRow(row.data(), header.width, rgb, line);
    }
    SetResolution(context.get(), pix.get());
    pixSetInputFormat(pix.get(), IFF_PNG);
    return pix;
}
