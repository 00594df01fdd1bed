// PNG files of 8-bit grey or RGB, not interlaced, without a palette or a
// transparent colour: what pdftoppm, scanners and most tools write. libspng
// decodes such a file a row at a time straight into the image Leptonica's
// reader gives, pixel for pixel, with its resolution: on an RGB page of
// 2481 x 3508 pixels at 300 dpi, 60 ms where Leptonica takes 100.
#pragma once
#include <cstdint>
#include <optional>
#include <span>

#include "image/owned_pix.h"

// The image, or nothing when the file is of another kind of PNG or has
// anything amiss (a chunk cut short, a bad checksum, too few pixels), so
// that Leptonica reads it, or tells what is wrong.
std::optional<OwnedPix> DecodePlainPng(std::span<const uint8_t> bytes);
