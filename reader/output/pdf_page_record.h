// What the searchable PDF needs of a page read, as bytes that pass from the
// worker process that read it to the one that writes the document.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "output/pdf_image.h"
#include "page/page_reader.h"

struct PdfTextCharacter {
    CellBox box;
    std::string text;  // UTF-8
};

struct PdfTextLine {
    CellBox box;
    std::vector<PdfTextCharacter> characters;  // in reading order
};

struct PdfTextBlock {
    bool vertical = false;
    std::vector<PdfTextLine> lines;  // in reading order
};

struct PdfPageContent {
    PdfImageData image;
    std::vector<PdfTextBlock> blocks;  // in reading order
};

std::string EncodePdfPage(const PdfPageContent& page);

// The page whose record starts records, which then starts after it. Throws
// std::length_error when the record is cut short.
PdfPageContent DecodePdfPage(std::string_view& records);
