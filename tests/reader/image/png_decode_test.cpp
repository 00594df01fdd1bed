// The plain PNG reader against Leptonica's: the same pixels, depth, samples
// and resolution for every filter a row may have, and every file of
// another kind, or damaged, left to Leptonica.
#include <gtest/gtest.h>

#include <allheaders.h>
#include <zlib.h>

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "image/image_pages.h"
#include "image/png_decode.h"

namespace {

void PutBigEndian(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

void PutChunk(std::vector<uint8_t>& out, const std::string& type, const std::vector<uint8_t>& data) {
    PutBigEndian(out, static_cast<uint32_t>(data.size()));
    std::vector<uint8_t> named(type.begin(), type.end());
    named.insert(named.end(), data.begin(), data.end());
    out.insert(out.end(), named.begin(), named.end());
    PutBigEndian(out, static_cast<uint32_t>(crc32(0, named.data(), static_cast<uInt>(named.size()))));
}

uint8_t PaethOf(int left, int above, int corner) {
    int p = left + above - corner, a = std::abs(p - left), b = std::abs(p - above), c = std::abs(p - corner);
    return static_cast<uint8_t>(a <= b && a <= c ? left : b <= c ? above : corner);
}

// A row filtered as PNG's filter number filter does it.
std::vector<uint8_t> Filtered(const std::vector<uint8_t>& row, const std::vector<uint8_t>& above, uint8_t filter,
                              size_t step) {
    std::vector<uint8_t> out{filter};
    for (size_t i = 0; i < row.size(); ++i) {
        int left = i >= step ? row[i - step] : 0, up = above[i], corner = i >= step ? above[i - step] : 0;
        int predicted[] = {0, left, up, (left + up) / 2, PaethOf(left, up, corner)};
        out.push_back(static_cast<uint8_t>(row[i] - predicted[filter]));
    }
    return out;
}

// The pixels of the image, as PNG rows.
std::vector<std::vector<uint8_t>> RowsOf(Pix* pix, size_t channels) {
    std::vector<std::vector<uint8_t>> rows;
    for (int32_t y = 0; y < pixGetHeight(pix); ++y) {
        std::vector<uint8_t> row;
        for (int32_t x = 0; x < pixGetWidth(pix); ++x) {
            l_uint32 value = 0;
            pixGetPixel(pix, x, y, &value);
            if (channels == 1) row.push_back(static_cast<uint8_t>(value));
            else for (int shift : {24, 16, 8}) row.push_back(static_cast<uint8_t>(value >> shift));
        }
        rows.push_back(row);
    }
    return rows;
}

std::vector<uint8_t> Compressed(const std::vector<uint8_t>& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::vector<uint8_t> out(size);
    compress2(out.data(), &size, data.data(), static_cast<uLong>(data.size()), 6);
    out.resize(size);
    return out;
}

struct PngForm {
    uint8_t type = 2;          // 0 grey, 2 RGB
    uint8_t depth = 8;
    uint8_t interlace = 0;
    bool splitData = false;    // the data in two IDAT chunks
    std::vector<std::string> extraChunks;  // empty chunks before the data
    uint32_t perMetre = 0;     // pHYs, when not 0
};

// A PNG file of the image (RGB or grey), row y filtered by filter y % 5.
std::vector<uint8_t> PngOf(Pix* pix, const PngForm& form) {
    size_t channels = form.type == 2 ? 3 : 1;
    std::vector<std::vector<uint8_t>> rows = RowsOf(pix, channels);
    std::vector<uint8_t> raw, above(rows[0].size(), 0);
    for (size_t y = 0; y < rows.size(); ++y) {
        std::vector<uint8_t> row = Filtered(rows[y], above, static_cast<uint8_t>(y % 5), channels);
        raw.insert(raw.end(), row.begin(), row.end());
        above = rows[y];
    }
    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}, header;
    PutBigEndian(header, static_cast<uint32_t>(pixGetWidth(pix)));
    PutBigEndian(header, static_cast<uint32_t>(pixGetHeight(pix)));
    header.insert(header.end(), {form.depth, form.type, 0, 0, form.interlace});
    PutChunk(png, "IHDR", header);
    if (form.perMetre) {
        std::vector<uint8_t> phys;
        PutBigEndian(phys, form.perMetre);
        PutBigEndian(phys, form.perMetre + 1);
        phys.push_back(1);
        PutChunk(png, "pHYs", phys);
    }
    for (const std::string& type : form.extraChunks) PutChunk(png, type, std::vector<uint8_t>(type == "PLTE" ? 3 : 2, 0));
    std::vector<uint8_t> data = Compressed(raw);
    size_t half = form.splitData ? data.size() / 2 : data.size();
    PutChunk(png, "IDAT", std::vector<uint8_t>(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(half)));
    if (form.splitData) PutChunk(png, "IDAT", std::vector<uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(half), data.end()));
    PutChunk(png, "IEND", {});
    return png;
}

template <typename Change>
PngForm Form(Change change) {
    PngForm form;
    change(form);
    return form;
}

struct PixDeleter {
    void operator()(Pix* pix) const { pixDestroy(&pix); }
};
using PixPtr = std::unique_ptr<Pix, PixDeleter>;

// Steps with specks of noise, so that every filter predicts something and
// Paeth's predictor meets its ties.
PixPtr Picture(int32_t width, int32_t height, int32_t depth) {
    PixPtr pix(pixCreate(width, height, depth));
    std::mt19937 random(7);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint32_t noise = random() % 3 == 0 ? random() & 0x3F : 0, level = ((x / 4) * 37 + (y / 3) * 23 + noise) & 0xFF;
            uint32_t value = depth == 8 ? level : level << 24 | ((255 - level) ^ noise) << 16 | (y * 11 & 0xFF) << 8;
            pixSetPixel(pix.get(), x, y, value);
        }
    if (depth == 32) pixSetSpp(pix.get(), 3);
    return pix;
}

void ExpectAsLeptonicaReadsIt(const std::vector<uint8_t>& png) {
    PixPtr expected(pixReadMem(png.data(), png.size()));
    ASSERT_TRUE(expected);
    std::optional<OwnedPix> decoded = DecodePlainPng(png);
    ASSERT_TRUE(decoded);
    Pix* got = decoded->get();
    int32_t same = 0;
    pixEqual(got, expected.get(), &same);
    EXPECT_TRUE(same);
    EXPECT_EQ(pixGetDepth(got), pixGetDepth(expected.get()));
    EXPECT_EQ(pixGetSpp(got), pixGetSpp(expected.get()));
    EXPECT_EQ(pixGetXRes(got), pixGetXRes(expected.get()));
    EXPECT_EQ(pixGetYRes(got), pixGetYRes(expected.get()));
    // Leptonica's RGB pixels leave their fourth byte 0.
    if (pixGetDepth(got) == 32) {
        EXPECT_EQ(pixGetData(got)[0] & 0xFF, 0u);
    }
}

TEST(PlainPng, ReadsEveryFilterAsLeptonicaDoes) {
    struct Case {
        int32_t width, height, depth;
        PngForm form;
    };
    const Case cases[] = {
        {37, 23, 32, {}},
        {1, 9, 32, {}},
        {64, 11, 8, Form([](PngForm& f) { f.type = 0; })},
        {13, 6, 8, Form([](PngForm& f) { f.type = 0, f.splitData = true; })},
        // An ancillary chunk of no one's, and 300 dpi.
        {29, 10, 32, Form([](PngForm& f) { f.extraChunks = {"prVt"}, f.perMetre = 11811; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.depth));
        PixPtr pix = Picture(c.width, c.height, c.depth);
        ExpectAsLeptonicaReadsIt(PngOf(pix.get(), c.form));
    }
}

// White paper with a pixel lacking one of its colours in most rows, at
// every place within a word of four pixels, and rows all white.
PixPtr Paper(int32_t width, int32_t height) {
    PixPtr pix(pixCreate(width, height, 32));
    pixSetAll(pix.get());
    for (int32_t y = 0; y < height; ++y)
        if (y % 5 != 4) pixSetPixel(pix.get(), (y * 5) % width, y, ~(l_uint32{0xFF} << (8 + 8 * (y % 3))));
    pixSetSpp(pix.get(), 3);
    return pix;
}

// Decoded as grey, an RGB file gives the grey Leptonica's conversion makes
// of its colours, level for level, and a grey file the same as ever; rows
// of whole words of four grey pixels and rows of one to three more, of
// print and of paper.
TEST(PlainPng, GreyIsLeptonicasConversionOfTheColours) {
    for (auto [depth, width] : {std::pair{32, 40}, {32, 41}, {32, 42}, {32, 43}, {8, 41}, {0, 40}, {0, 43}}) {
        SCOPED_TRACE(std::to_string(width) + " at " + std::to_string(depth));
        PixPtr pix = depth == 0 ? Paper(width, 17) : Picture(width, 17, depth);
        uint8_t type = depth == 8 ? 0 : 2;  // clang 14, which the sanitizer build uses, captures no structured binding
        std::vector<uint8_t> png = PngOf(pix.get(), Form([type](PngForm& f) { f.type = type; }));
        PixPtr read(pixReadMem(png.data(), png.size()));
        PixPtr expected(pixConvertTo8(read.get(), 0));
        std::optional<OwnedPix> grey = DecodePlainPng(png, PageColour::grey);
        ASSERT_TRUE(grey);
        int32_t same = 0;
        pixEqual(grey->get(), expected.get(), &same);
        EXPECT_TRUE(same);
        EXPECT_EQ(pixGetDepth(grey->get()), 8);
    }
}

// A page as Leptonica writes it, its own choice of filters.
TEST(PlainPng, ReadsLeptonicasOwnFiles) {
    for (int32_t depth : {8, 32}) {
        PixPtr pix = Picture(300, 40, depth);
        pixSetResolution(pix.get(), 300, 300);
        uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_EQ(pixWriteMem(&data, &size, pix.get(), IFF_PNG), 0);
        std::vector<uint8_t> png(data, data + size);
        lept_free(data);
        ExpectAsLeptonicaReadsIt(png);
    }
}

TEST(PlainPng, LeavesOtherKindsAndDamageToLeptonica) {
    PixPtr rgb = Picture(12, 8, 32), grey = Picture(12, 8, 8);
    std::vector<uint8_t> good = PngOf(rgb.get(), {});
    std::vector<uint8_t> badChecksum = good, cutShort(good.begin(), good.end() - 20);
    badChecksum[40] ^= 1;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"palette", PngOf(rgb.get(), Form([](PngForm& f) { f.extraChunks = {"PLTE"}; }))},
        {"transparent colour", PngOf(grey.get(), Form([](PngForm& f) { f.type = 0, f.extraChunks = {"tRNS"}; }))},
        {"interlaced", PngOf(rgb.get(), Form([](PngForm& f) { f.interlace = 1; }))},
        {"16 bits a sample", PngOf(rgb.get(), Form([](PngForm& f) { f.depth = 16; }))},
        {"a bad checksum", badChecksum},
        {"cut short", cutShort},
        {"not a PNG file", std::vector<uint8_t>(64, 'P')},
    };
    for (const Case& c : cases) EXPECT_FALSE(DecodePlainPng(c.bytes)) << c.what;
    EXPECT_TRUE(DecodePlainPng(good));
}

// A file whose pixels do not fill its rows, or overfill them, is refused by
// Leptonica as it was before the plain reader.
TEST(PlainPng, RowsOfTheWrongSizeAreLeptonicasErrors) {
    PixPtr rgb = Picture(12, 8, 32);
    std::vector<uint8_t> png = PngOf(rgb.get(), {});
    // The header claims a row more than the data holds.
    png[16 + 7] = 9;
    uint32_t crc = static_cast<uint32_t>(crc32(0, &png[12], 17));
    for (int k = 0; k < 4; ++k) png[29 + k] = static_cast<uint8_t>(crc >> (24 - 8 * k));
    EXPECT_FALSE(DecodePlainPng(png));
    EXPECT_THROW(DecodeImage(png, "short.png"), ImageError);
}

}  // namespace
