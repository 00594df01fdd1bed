// PNG files of 8-bit grey or RGB, not interlaced, without a palette or a
// transparent colour: what pdftoppm, scanners and most tools write. libspng
// decodes such a file a row at a time straight into the image Leptonica's
// reader gives, pixel for pixel, with its resolution: on an RGB page of
// 2481 x 3508 pixels at 300 dpi, 60 ms where Leptonica takes 100. An RGB
// file may instead be decoded into the grey image Leptonica's conversion
// makes of it (pixConvertTo8), where nothing needs its colours: that spares
// the 35 MB colour page and the pass over it, 7 % of reading such a page.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "image/owned_pix.h"

// How a colour page is wanted: as the file stores it, or as the grey the
// reader binarises (Leptonica's luminance, 0.3 red, 0.5 green, 0.2 blue).
enum class PageColour { asStored, grey };

// The image, or nothing when the file is of another kind of PNG or has
// anything amiss (a chunk cut short, a bad checksum, too few pixels), so
// that Leptonica reads it, or tells what is wrong.
std::optional<OwnedPix> DecodePlainPng(std::span<const uint8_t> bytes, PageColour colour = PageColour::asStored);
