// PDF files made for the tests with qpdf: pages drawn from one image each,
// as scanners and img2pdf make them, and pages of filled boxes with no image.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/owned_pix.h"

struct PdfPage {
    // An image (8-bpp grey or 1 bpp, stored as it is with Flate) drawn over
    // the whole page at dpi; or none, for a page of boxes.
    const OwnedPix* image = nullptr;
    double dpi = 300;
    int32_t rotate = 0;  // the page's /Rotate
    // When not empty, the image's stream is these bytes of a JPEG file of
    // it, as /DCTDecode, instead.
    std::vector<uint8_t> jpeg;
    // Without an image: the page's size and black boxes on it, in points,
    // [left, bottom, width, height] as PDF's re operator takes them.
    double width = 0;
    double height = 0;
    std::vector<std::vector<double>> boxes;
};

// userPassword set: encrypted (AES-256) so that it opens only with it;
// ownerOnly: encrypted with an owner password alone, so that any reader
// opens it.
struct PdfSecurity {
    std::string userPassword;
    bool ownerOnly = false;
};

PdfPage ScanPage(const OwnedPix& image, double dpi, int32_t rotate = 0, std::vector<uint8_t> jpeg = {});
PdfPage BoxPage(double width, double height, std::vector<std::vector<double>> boxes);

std::vector<uint8_t> MakePdf(const std::vector<PdfPage>& pages, const PdfSecurity& security = {});
