// Reading image files: PNG, TIFF (every page of a multi-page file, CCITT
// G3/G4 too), JPEG, PNM (PBM, PGM, PPM), BMP and WebP, told apart by their
// first bytes, never by the file name. Sides, the memory a page takes
// (page_memory.h) and page counts are bounded before any pixel is decoded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "image/image_error.h"
#include "image/owned_pix.h"
#include "image/page_memory.h"
#include "image/page_selection.h"
#include "image/png_decode.h"

inline constexpr int32_t kMaxImagePages = 1000;
inline constexpr size_t kMaxImageFileBytes = size_t{1} << 30;


// The bytes of the file at path, at most kMaxImageFileBytes. Throws
// ImageError.
std::vector<uint8_t> ReadImageFile(const std::string& path);

// Passes each page of the image in bytes to takePage, in order; name is
// used in messages. Throws ImageError after the pages before the first bad
// one have been passed.
void DecodePages(std::span<const uint8_t> bytes, const std::string& name,
                 const std::function<void(OwnedPix page)>& takePage);

// The pages picked only, each passed with its index in the file; ReadPages
// reads the file at path. colour tells whether a colour page may come as
// grey (where the file's kind allows it to be decoded so).
using PageTaker = std::function<void(OwnedPix page, int32_t index)>;
void DecodePages(std::span<const uint8_t> bytes, const std::string& name, const PageSelection& picked,
                 const PageTaker& takePage, PageColour colour = PageColour::asStored);
void ReadPages(const std::string& path, const PageSelection& picked, const PageTaker& takePage,
               PageColour colour = PageColour::asStored);

// True when the file's first bytes (at least 12) are those of an image
// format read here.
bool IsImageFile(std::span<const uint8_t> head);

// The first page only.
OwnedPix DecodeImage(std::span<const uint8_t> bytes, const std::string& name);
OwnedPix ReadImage(const std::string& path);
