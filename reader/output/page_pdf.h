// Searchable PDF: one page for each page read, the page's image (as
// pdf_image.h keeps it) at the size its resolution gives, and over it the
// reading as invisible text (render mode 3) whose glyphs stand at the
// characters' boxes, so that selecting, searching and text extraction give
// the reading: a line's characters in reading order, a vertical line set
// as vertical text (Identity-V), so that a selection runs down its column.
//
// Pages are read in worker processes and the document is assembled in the
// one that writes it: a page travels between them as a record of bytes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "image/source_page.h"
#include "page/page_reader.h"

// The record of a page read from source, a page of the file at path.
std::string PdfPageRecord(const PageResult& page, const SourcePage& source, const std::string& path);

class PdfDocumentWriter {
public:
    // Starts the document at path, written as its pages are added. Throws
    // InputError when path cannot be written.
    explicit PdfDocumentWriter(const std::string& path);
    ~PdfDocumentWriter();
    PdfDocumentWriter(const PdfDocumentWriter&) = delete;
    PdfDocumentWriter& operator=(const PdfDocumentWriter&) = delete;

    // Adds a page for each record in records (PdfPageRecord's, one after
    // another), in order.
    void AddPages(std::string_view records);

    // Finishes the document, and returns the number of its pages; with no
    // page, removes it (a PDF must have one) and returns 0. Throws
    // InputError when the file cannot be written.
    int32_t Finish();

private:
    struct Document;
    std::unique_ptr<Document> document_;
};
