// A page as its file gave it, with what a writer of the page (the
// searchable PDF) needs to keep the page's image as it came.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "image/owned_pix.h"

// The one image a PDF page is drawn from, as the file stores it: its
// pixels, its filters ("/DCTDecode" for JPEG, "/CCITTFaxDecode",
// "/JBIG2Decode", "/FlateDecode", or an array of them, as PDF writes them)
// and its object, whose stream qpdf gives unchanged
// (QPDF::getObjectByID(object, generation).getRawStreamData()).
struct EmbeddedImage {
    int32_t width = 0;
    int32_t height = 0;
    std::string filters;
    int32_t object = 0;
    int32_t generation = 0;
};

struct SourcePage {
    OwnedPix image;    // its resolution (pixGetXRes) set where the file tells it
    int32_t index = 0;  // in its file, from 0
    // A PDF page that is one scanned image, read at that image's own
    // resolution, so that the page's pixels are the image's.
    std::optional<EmbeddedImage> scan;
};
