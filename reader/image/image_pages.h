// Reading image files: PNG, TIFF (every page of a multi-page file, CCITT
// G3/G4 too), JPEG, PNM (PBM, PGM, PPM), BMP and WebP, told apart by their
// first bytes, never by the file name. Sides, the memory a page takes
// (page_memory.h) and page counts are bounded before any pixel is decoded.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

#include "image/owned_pix.h"
#include "image/page_memory.h"

inline constexpr int32_t kMaxImagePages = 1000;
inline constexpr size_t kMaxImageFileBytes = size_t{1} << 30;

// A file that cannot be read as an image; what() is "file: cause".
struct ImageError : std::runtime_error {
    ImageError(const std::string& file, const std::string& cause)
        : std::runtime_error(file + ": " + cause), file(file), cause(cause) {}
    std::string file;
    std::string cause;
};

// Passes each page of the image in bytes to takePage, in order; name is
// used in messages. Throws ImageError after the pages before the first bad
// one have been passed.
void DecodePages(std::span<const uint8_t> bytes, const std::string& name,
                 const std::function<void(OwnedPix page)>& takePage);

// The same for the file at path.
void ReadPages(const std::string& path, const std::function<void(OwnedPix page)>& takePage);

// The first page only.
OwnedPix DecodeImage(std::span<const uint8_t> bytes, const std::string& name);
OwnedPix ReadImage(const std::string& path);
