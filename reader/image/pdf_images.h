// What the images of a PDF file's pages are, as qpdf reads them: each
// image XObject (in form XObjects too) once, with its pixels, filters and
// object. Compiled as C++17: qpdf 11.3's headers do not build as C++20
// with clang.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "image/source_page.h"

// The stream of image, an image of the PDF file at path, as the file
// stores it (still encoded by its filters); nothing when qpdf cannot read it.
std::optional<std::string> StoredImageStream(const std::string& path, const EmbeddedImage& image);

class PdfImages {
public:
    // The file at path, or the size bytes at data when data is not null
    // (path then names them). Nothing is known of any page when qpdf cannot
    // read the file or counts other than pageCount pages in it.
    PdfImages(const std::string& path, const uint8_t* data, size_t size, int32_t pageCount);
    ~PdfImages();
    PdfImages(const PdfImages&) = delete;
    PdfImages& operator=(const PdfImages&) = delete;

    // The images of page index; nothing when qpdf cannot tell.
    std::optional<std::vector<EmbeddedImage>> Of(int32_t index);

private:
    class Reader;
    std::unique_ptr<Reader> reader_;
};
