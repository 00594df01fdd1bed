// Drives the PDF reading of the reader on arbitrary file bytes: the file is
// opened, and its first pages are drawn and binarised. Checks that a
// failure is an ImageError naming the file (or its page), that a page drawn
// keeps the bounds and has the size it was planned at, and that a scan
// names an image with pixels. Work is bounded per input: at most
// kPagesDrawn pages, none larger than kMaxDrawnPixels (a larger one is only
// planned).
//
// Input: the bytes of a PDF file.
#include <allheaders.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "image/binarize.h"
#include "image/page_memory.h"
#include "image/pdf_pages.h"

namespace {

constexpr int32_t kPagesDrawn = 3;
constexpr int64_t kMaxDrawnPixels = int64_t{1} << 20;

void Check(bool condition) {
    if (!condition) std::abort();
}

PixelKind KindOf(const OwnedPix& page) {
    if (page.depth() == 1) return PixelKind::bilevel;
    return page.depth() == 8 ? PixelKind::grey : PixelKind::colour;
}

void DrawPage(const PdfFile& pdf, int32_t index) {
    auto [width, height] = pdf.PixelSize(index);
    Check(width >= 1 && height >= 1);
    if (width * height > kMaxDrawnPixels) return;
    SourcePage page = pdf.Page(index);
    Check(page.index == index && page.image.width() == width && page.image.height() == height);
    Check(page.image.depth() == 1 || page.image.depth() == 8 || page.image.depth() == 32);
    Check(!PageSizeFault(width, height, KindOf(page.image)));
    Check(!page.scan || (page.scan->width >= 1 && page.scan->height >= 1));
    OwnedPix binary = Binarize(page.image.get(), std::nullopt, Binarization::automatic);
    Check(binary.depth() == 1 && binary.width() == width && binary.height() == height);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        PdfFile pdf({data, size}, "input");
        Check(pdf.PageCount() >= 1 && pdf.PageCount() <= kMaxPdfPages);
        for (int32_t index = 0; index < pdf.PageCount() && index < kPagesDrawn; ++index) {
            try {
                DrawPage(pdf, index);
            } catch (const ImageError& error) {
                Check(error.file == "input (page " + std::to_string(index + 1) + ")" && !error.cause.empty());
            }
        }
    } catch (const ImageError& error) {
        Check(error.file == "input" && !error.cause.empty());
    }
    return 0;
}
