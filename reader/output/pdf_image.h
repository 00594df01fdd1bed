// A page's image as the searchable PDF keeps it: as it came where PDF can
// hold the file's own bytes (a JPEG file), black and white as CCITT G4,
// anything else losslessly (Flate).
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "image/owned_pix.h"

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

// The image of a page that file (its bytes) held: the file's bytes when
// the file is a JPEG image, else image encoded.
PdfImageData PdfImageOf(const OwnedPix& image, std::span<const uint8_t> file);
