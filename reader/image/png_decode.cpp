#include "image/png_decode.h"

#include <allheaders.h>
#include <libdeflate.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kHeaderLength = 13;
constexpr uint32_t kLargestChunk = 0x7FFFFFFF;
constexpr uint8_t kGreyType = 0, kRgbType = 2;
// Deflate makes at most 1032 bytes of each byte it reads: rows that many
// times the compressed data or more are never allocated.
constexpr size_t kLargestInflation = 1032;
// Leptonica's resolution from pHYs: pixels a metre to pixels an inch.
constexpr double kInchesAMetre = 39.37;

uint32_t BigEndian(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

struct PlainPng {
    uint32_t width = 0, height = 0;
    uint32_t channels = 0;  // 1 grey, 3 RGB
    std::vector<uint8_t> compressed;  // the IDAT chunks' data, joined
    uint32_t xPerMetre = 0, yPerMetre = 0;
};

// The header of a plain file: 8 bits a sample, grey or RGB, not interlaced.
bool ReadHeader(const uint8_t* data, uint32_t length, PlainPng& png) {
    if (length != kHeaderLength) return false;
    png.width = BigEndian(data), png.height = BigEndian(data + 4);
    uint8_t depth = data[8], type = data[9], compression = data[10], filter = data[11], interlace = data[12];
    if (png.width == 0 || png.height == 0 || png.width > kLargestChunk || png.height > kLargestChunk) return false;
    if (depth != 8 || (type != kGreyType && type != kRgbType) || compression != 0 || filter != 0 || interlace != 0)
        return false;
    png.channels = type == kRgbType ? 3 : 1;
    return true;
}

// The chunks of a plain file, each whole with its checksum right, up to IEND.
std::optional<PlainPng> ReadChunks(std::span<const uint8_t> bytes) {
    if (bytes.size() < sizeof kSignature || std::memcmp(bytes.data(), kSignature, sizeof kSignature) != 0)
        return std::nullopt;
    PlainPng png;
    for (size_t at = sizeof kSignature; bytes.size() - at >= 12;) {
        uint32_t length = BigEndian(&bytes[at]);
        if (length > kLargestChunk || bytes.size() - at - 12 < length) return std::nullopt;
        const uint8_t* type = &bytes[at + 4];
        const uint8_t* data = type + 4;
        if (libdeflate_crc32(0, type, length + 4) != BigEndian(data + length)) return std::nullopt;
        std::string_view name(reinterpret_cast<const char*>(type), 4);
        bool first = at == sizeof kSignature;
        if (first != (name == "IHDR")) return std::nullopt;
        if (first && !ReadHeader(data, length, png)) return std::nullopt;
        if (name == "IEND") return png;
        if (name == "PLTE" || name == "tRNS") return std::nullopt;
        if (name == "IDAT") png.compressed.insert(png.compressed.end(), data, data + length);
        if (name == "pHYs" && length == 9 && data[8] == 1)
            png.xPerMetre = BigEndian(data), png.yPerMetre = BigEndian(data + 4);
        at += size_t{12} + length;
    }
    return std::nullopt;
}

struct Decompressor {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// The filtered rows, each its filter's byte and its samples: exactly that
// many bytes, or nothing.
std::optional<std::vector<uint8_t>> Inflate(const PlainPng& png, size_t rowBytes) {
    size_t size = (rowBytes + 1) * png.height;
    if (size / kLargestInflation >= png.compressed.size()) return std::nullopt;
    std::unique_ptr<libdeflate_decompressor, Decompressor> inflater(libdeflate_alloc_decompressor());
    if (!inflater) throw std::bad_alloc();
    std::vector<uint8_t> rows(size);
    if (libdeflate_zlib_decompress(inflater.get(), png.compressed.data(), png.compressed.size(), rows.data(), rows.size(),
                                   nullptr) != LIBDEFLATE_SUCCESS)
        return std::nullopt;
    return rows;
}

uint8_t Paeth(int32_t left, int32_t above, int32_t corner) {
    int32_t p = left + above - corner;
    int32_t toLeft = std::abs(p - left), toAbove = std::abs(p - above), toCorner = std::abs(p - corner);
    if (toLeft <= toAbove && toLeft <= toCorner) return static_cast<uint8_t>(left);
    return static_cast<uint8_t>(toAbove <= toCorner ? above : corner);
}

// Undoes a row's filter in place; above is the row before, unfiltered (zeros
// for the first). False for a filter PNG does not have.
bool Unfilter(uint8_t filter, uint8_t* row, const uint8_t* above, size_t bytes, size_t step) {
    switch (filter) {
        case 0: return true;
        case 1:
            for (size_t i = step; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - step]);
            return true;
        case 2:
            for (size_t i = 0; i < bytes; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
            return true;
        case 3:
            for (size_t i = 0; i < bytes; ++i)
                row[i] = static_cast<uint8_t>(row[i] + ((i >= step ? row[i - step] : 0) + above[i]) / 2);
            return true;
        case 4:
            for (size_t i = 0; i < step; ++i) row[i] = static_cast<uint8_t>(row[i] + above[i]);
            for (size_t i = step; i < bytes; ++i)
                row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - step], above[i], above[i - step]));
            return true;
        default: return false;
    }
}

// A row of samples into a line of the image, as Leptonica lays it: a byte
// a grey pixel, and an RGB pixel a word of red, green, blue and a zero byte.
void StoreRow(const uint8_t* samples, uint32_t width, uint32_t channels, l_uint32* line) {
    if (channels == 1) {
        for (uint32_t x = 0; x < width; ++x) SET_DATA_BYTE(line, x, samples[x]);
        return;
    }
    for (uint32_t x = 0; x < width; ++x, samples += 3)
        line[x] = l_uint32{samples[0]} << 24 | l_uint32{samples[1]} << 16 | l_uint32{samples[2]} << 8;
}

}  // namespace

std::optional<OwnedPix> DecodePlainPng(std::span<const uint8_t> bytes) {
    std::optional<PlainPng> png = ReadChunks(bytes);
    if (!png) return std::nullopt;
    size_t rowBytes = size_t{png->width} * png->channels;
    std::optional<std::vector<uint8_t>> rows = Inflate(*png, rowBytes);
    if (!rows) return std::nullopt;
    OwnedPix pix = Made(pixCreate(static_cast<int32_t>(png->width), static_cast<int32_t>(png->height),
                                  png->channels == 3 ? 32 : 8));
    if (png->channels == 3) pixSetSpp(pix.get(), 3);
    l_uint32* data = pixGetData(pix.get());
    size_t wordsPerLine = static_cast<size_t>(pixGetWpl(pix.get()));
    std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* above = zeros.data();
    for (uint32_t y = 0; y < png->height; ++y) {
        uint8_t* row = rows->data() + (rowBytes + 1) * y;
        if (!Unfilter(row[0], row + 1, above, rowBytes, png->channels)) return std::nullopt;
        StoreRow(row + 1, png->width, png->channels, data + wordsPerLine * y);
        above = row + 1;
    }
    auto perInch = [](uint32_t perMetre) {
        return static_cast<int32_t>(static_cast<float>(perMetre) / kInchesAMetre + 0.5);
    };
    pixSetResolution(pix.get(), perInch(png->xPerMetre), perInch(png->yPerMetre));
    pixSetInputFormat(pix.get(), IFF_PNG);
    return pix;
}
