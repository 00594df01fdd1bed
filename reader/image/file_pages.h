// The pages of the files a command is given: image files (image_pages.h)
// and PDF files (pdf_pages.h) alike, told apart by their first bytes. A PDF
// file's pages can be read one by one, so that a job of many pages can
// spread them over worker processes; any other file is read whole.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "image/page_selection.h"
#include "image/pdf_pages.h"
#include "image/png_decode.h"
#include "image/source_page.h"

using SourcePageTaker = std::function<void(SourcePage page)>;

class FilePages {
public:
    // colour: whether a colour page of an image file may come as grey.
    explicit FilePages(PageColour colour = PageColour::asStored) : colour_(colour) {}

    // The indices of the pages picked when path is a PDF file that opens;
    // nothing for any other file, read whole by ReadFile (which reports
    // what is wrong with it).
    static std::optional<std::vector<int32_t>> SeparatePages(const std::string& path, const PageSelection& picked);

    // Page index of the PDF file at path. The file stays open for the next
    // page asked for, so that its pages read in turn open it once.
    SourcePage ReadPage(const std::string& path, int32_t index);

    // Every picked page of the file at path, in order. Throws ImageError
    // naming the file (and the page) after the pages before the bad one.
    void ReadFile(const std::string& path, const PageSelection& picked, const SourcePageTaker& takePage);

private:
    PdfFile& Open(const std::string& path);

    PageColour colour_;
    std::string openPath_;
    std::optional<PdfFile> open_;
};
