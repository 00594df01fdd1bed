/*
 * Turns the bytes of an image file into Leptonica images. The format is told from the leading
 * bytes: a TIFF file is walked page by page, while another known format gives one page with index
 * 0. For each page the header is read first, its stated size is checked against the memory bound,
 * and only then are the pixels decoded. The decoded sides must equal the header's, or the size
 * that was checked would not be the size in use. Files that cannot be opened, recognised or
 * decoded end in an ImageError with the caller's name for them.
 */
#include "image/image_pages.h"

#include <allheaders.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "image/png_decode.h"
#include "image/quiet_stderr.h"

namespace {

// What the header's bits a sample, samples a pixel and colour map decode to;
// a colour map may hold colours, and more than 8 bits a sample is counted
// as colour too, the larger.
PixelKind KindOf(int32_t bps, int32_t spp, int32_t colormap) {
    // A colour map outweighs the bit depth: a 1-bit image with a map is budgeted at 11 bytes a
    // pixel, not 1.5.
    if (colormap != 0 || spp > 1 || bps > 8) return PixelKind::colour;
    return bps == 1 ? PixelKind::bilevel : PixelKind::grey;
}

// Must run between header and decoding, before the pixels are allocated. A 20000 x 20000 page
// passes as grey (about 1.9 GiB) but fails as colour (about 4.1 GiB).
void CheckSize(int32_t width, int32_t height, PixelKind kind, const std::string& name) {
    if (std::optional<std::string> fault = PageSizeFault(width, height, kind)) throw ImageError(name, *fault);
}

std::string PageName(const std::string& name, int32_t page) {
    return name + " (page " + std::to_string(page + 1) + ")";
}

// The page at the directory offset (0: the first page, which is page
// number page); offset moves on to the next page's, 0 after the last.
OwnedPix DecodeTiffPage(std::span<const uint8_t> bytes, int32_t page, size_t& offset, const std::string& file) {
    // The first page goes by the plain file name, so an error in a single-page file speaks of no
    // page.
    std::string name = page == 0 ? file : PageName(file, page);
    QuietStderr quiet;
    int32_t width = 0, height = 0, bps = 0, spp = 0, resolution = 0, colormap = 0, format = 0;
    // The header is looked up by page number but the pixels by offset, so the caller must advance
    // both together.
    if (readHeaderMemTiff(bytes.data(), bytes.size(), page, &width, &height, &bps, &spp, &resolution, &colormap,
                          &format) != 0)
        throw ImageError(name, "not a readable TIFF image");
    CheckSize(width, height, KindOf(bps, spp, colormap), name);
    OwnedPix pix(pixReadMemFromMultipageTiff(bytes.data(), bytes.size(), &offset));
    if (!pix || pix.width() != width || pix.height() != height) throw ImageError(name, "not a readable TIFF image");
    return pix;
}

// True when the TIFF file has a page numbered count (from 0).
bool HasMorePagesThan(std::span<const uint8_t> bytes, int32_t count) {
    // Page numbers start at 0, so finding page 1000 means at least 1001 pages. A header that
    // cannot be read counts as no page.
    QuietStderr quiet;
    int32_t width = 0, height = 0, bps = 0, spp = 0, resolution = 0, colormap = 0, format = 0;
    return readHeaderMemTiff(bytes.data(), bytes.size(), count, &width, &height, &bps, &spp, &resolution, &colormap,
                             &format) == 0;
}

void DecodeTiffPages(std::span<const uint8_t> bytes, const std::string& name, const PageSelection& picked,
                     const PageTaker& takePage) {
    // Checked before the first page is passed on, so a file that is too long is refused whole,
    // whichever pages are picked.
    if (HasMorePagesThan(bytes, kMaxImagePages))
        throw ImageError(name, "the TIFF file has more than " + std::to_string(kMaxImagePages) + " pages");
    // A page is found from the one before it, so the pages not picked before
    // the last picked are decoded too.
    size_t offset = 0;
    int32_t page = 0;
    // Offset 0 means both the first page and no further page, so it can be tested only after a
    // page has been decoded.
    do {
        OwnedPix pix = DecodeTiffPage(bytes, page, offset, name);
        if (picked.Has(page)) takePage(std::move(pix), page);
        // With pages 1 and 3 picked, indices 0 to 2 are decoded, 1 is dropped and the walk stops,
        // so damage further on goes unnoticed.
        if (picked.EndsBy(page)) return;
        ++page;
    } while (offset != 0);
}

// Null marks a format that DecodeSinglePage does not take, TIFF included; callers test for TIFF
// separately.
const char* FormatName(int32_t format) {
    switch (format) {
        case IFF_PNG: return "PNG";
        case IFF_JFIF_JPEG: return "JPEG";
        case IFF_PNM: return "PNM";
        case IFF_BMP: return "BMP";
        case IFF_WEBP: return "WebP";
        default: return nullptr;
    }
}

OwnedPix DecodeSinglePage(std::span<const uint8_t> bytes, int32_t format, const std::string& name,
                          PageColour colour = PageColour::asStored) {
    // The format must have passed CheckKnown and not be TIFF, as a null name cannot be appended to
    // a string.
    std::string damaged = std::string("not a readable ") + FormatName(format) + " image";
    QuietStderr quiet;
    int32_t width = 0, height = 0, bps = 0, spp = 0, colormap = 0, headerFormat = 0;
    if (pixReadHeaderMem(bytes.data(), bytes.size(), &headerFormat, &width, &height, &bps, &spp, &colormap) != 0)
        throw ImageError(name, damaged);
    CheckSize(width, height, KindOf(bps, spp, colormap), name);
    // Only this decoder is given colour. When it returns nothing, or other sides than the
    // header's, Leptonica decodes the file instead.
    if (format == IFF_PNG)
        if (std::optional<OwnedPix> plain = DecodePlainPng(bytes, colour); plain && plain->width() == width && plain->height() == height)
            return std::move(*plain);
    // A JPEG file with anything amiss, cut short or not, is refused too:
    // Leptonica gives nothing when libjpeg warns.
    OwnedPix pix(pixReadMem(bytes.data(), bytes.size()));
    if (!pix || pix.width() != width || pix.height() != height) throw ImageError(name, damaged);
    return pix;
}

}  // namespace

std::vector<uint8_t> ReadImageFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) throw ImageError(path, std::string("cannot open: ") + std::strerror(errno));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> guard(file, std::fclose);
    std::vector<uint8_t> bytes;
    uint8_t buffer[1 << 16];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // Tested before the bytes are added, so the vector never holds more than the limit.
        if (bytes.size() + got > kMaxImageFileBytes)
            throw ImageError(path, "the file is larger than " + std::to_string(kMaxImageFileBytes >> 20) + " MiB");
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
    // fread returns 0 at the end and on failure alike; without this test a partly read file would
    // pass as complete.
    if (std::ferror(file)) throw ImageError(path, std::string("cannot read: ") + std::strerror(errno));
    return bytes;
}

namespace {

int32_t FormatOf(std::span<const uint8_t> bytes) {
    int32_t format = IFF_UNKNOWN;
    // findFileFormatBuffer is given no length and may look at the first 12 bytes, so shorter input
    // is turned away first.
    if (bytes.size() < 12 || findFileFormatBuffer(bytes.data(), &format) != 0) return IFF_UNKNOWN;
    return format;
}

void CheckKnown(int32_t format, const std::string& name) {
    if (!L_FORMAT_IS_TIFF(format) && FormatName(format) == nullptr)
        throw ImageError(name, "not a PNG, TIFF, JPEG, PNM, BMP or WebP image");
}

}  // namespace

void DecodePages(std::span<const uint8_t> bytes, const std::string& name, const PageSelection& picked,
                 const PageTaker& takePage, PageColour colour) {
    int32_t format = FormatOf(bytes);
    CheckKnown(format, name);
    if (L_FORMAT_IS_TIFF(format)) return DecodeTiffPages(bytes, name, picked, takePage);
    // When page 1 is not picked, nothing is decoded and takePage is not called.
    if (picked.Has(0)) takePage(DecodeSinglePage(bytes, format, name, colour), 0);
}

void DecodePages(std::span<const uint8_t> bytes, const std::string& name,
                 const std::function<void(OwnedPix)>& takePage) {
    DecodePages(bytes, name, PageSelection(), [&](OwnedPix page, int32_t) { takePage(std::move(page)); });
}

void ReadPages(const std::string& path, const PageSelection& picked, const PageTaker& takePage, PageColour colour) {
    // The temporary vector lives until the call returns, so the span over it stays valid while
    // pages are taken.
    DecodePages(ReadImageFile(path), path, picked, takePage, colour);
}

bool IsImageFile(std::span<const uint8_t> head) {
    int32_t format = FormatOf(head);
    return L_FORMAT_IS_TIFF(format) || FormatName(format) != nullptr;
}

OwnedPix DecodeImage(std::span<const uint8_t> bytes, const std::string& name) {
    int32_t format = FormatOf(bytes);
    CheckKnown(format, name);
    // Starts at the first page and is then discarded; the page count limit is not applied here.
    size_t offset = 0;
    return L_FORMAT_IS_TIFF(format) ? DecodeTiffPage(bytes, 0, offset, name) : DecodeSinglePage(bytes, format, name);
}

OwnedPix ReadImage(const std::string& path) { return DecodeImage(ReadImageFile(path), path); }
