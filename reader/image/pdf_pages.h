// PDF files, read page by page through poppler (the page drawn, where its
// images lie) and qpdf (what each image is: its pixels and encoding), one
// page in memory at a time. A page drawn from one scanned image (an image
// over at least half of it, the only image the page holds) is drawn at that
// image's own resolution, which gives the image's pixels; any other page at
// kPdfDpi, or less where the page at that resolution would take more memory
// than the bound of page_memory.h. A page is drawn as a viewer shows it
// (its /Rotate applied, annotations drawn), on white paper; pages of one
// colour of grey come out grey, of black and white only 1 bpp.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "image/image_error.h"
#include "image/source_page.h"

// The resolution of pages that are not a scan: text of 8 points is some 33
// pixels high, well inside what the recogniser reads best.
inline constexpr double kPdfDpi = 300.0;
// Each page listed costs the command some 100 bytes before any is read.
inline constexpr int32_t kMaxPdfPages = 100000;

// True when the file's first bytes (up to 1024) hold PDF's header.
bool LooksLikePdf(std::span<const uint8_t> head);

class PdfFile {
public:
    // The file at path, read as pages are asked for. Throws ImageError naming
    // it: not a PDF file poppler can read, encrypted with a password, no
    // pages, more than kMaxPdfPages.
    explicit PdfFile(const std::string& path);
    // The same from bytes that outlive the PdfFile; name is used in messages.
    PdfFile(std::span<const uint8_t> bytes, const std::string& name);
    ~PdfFile();
    PdfFile(PdfFile&&) noexcept;
    PdfFile& operator=(PdfFile&&) noexcept;

    int32_t PageCount() const;
    // Page index, drawn. Throws ImageError naming "file (page N)".
    SourcePage Page(int32_t index) const;
    // The width and height Page would draw page index at, drawing nothing
    // (for the fuzzer, which bounds its work by it).
    std::pair<int64_t, int64_t> PixelSize(int32_t index) const;

private:
    struct Document;
    struct Plan;
    Plan PlanOf(int32_t index) const;

    std::unique_ptr<Document> document_;
};
