// A page's image as the searchable PDF keeps it: as it came where PDF can
// hold the file's own bytes (a JPEG file, a scanned PDF page's JPEG image),
// black and white as CCITT G4, anything else losslessly (Flate).
#pragma once
#include <cstdint>
#include <string>

#include "image/source_page.h"

struct PdfImageData {
    enum class Filter : uint8_t { dct, ccittG4, flate };
    Filter filter = Filter::flate;
    int32_t width = 0;
    int32_t height = 0;
    int32_t components = 1;  // 1 grey or black and white, 3 RGB (DCT: whatever the JPEG holds)
    int32_t bitsPerComponent = 8;
    bool blackIs1 = false;  // CCITT G4: 1 bits are black
    int32_t xDpi = 0, yDpi = 0;  // the image's resolution, 300 where it has none
    std::string bytes;  // encoded as filter says
};

// The image of page, a page of the file at path: the file's bytes when it
// is a JPEG image, the JPEG stream of a scanned PDF page that is the page
// as drawn, else the page's image encoded.
PdfImageData PdfImageOf(const SourcePage& page, const std::string& path);
