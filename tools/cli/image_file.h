// Reading the images the command line accepts: PBM, PGM and PPM (P1 to P6)
// and PNG, told apart by their first bytes, never by the file name.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// The largest image side and pixel count accepted; a side must also fit
// the library's cell extents.
inline constexpr int32_t kMaxImageSide = 65534;
inline constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

// Grey levels from 0 (black) to 255 (white), row-major. A bilevel image
// (PBM) holds only 0 for ink and 255 for paper and needs no threshold.
struct GreyImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint8_t> levels;
    bool bilevel = false;
};

// Throws InputError naming path and the cause.
GreyImage ReadImageFile(const std::string& path);

// The same from bytes already read; name is used in messages.
GreyImage DecodeImage(const std::vector<uint8_t>& bytes, const std::string& name);
