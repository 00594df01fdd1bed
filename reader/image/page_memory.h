// The memory a page costs the reader at its peak, and the bound on it that
// takes the place of a bound on pixels: a black-and-white page may be far
// larger than a colour one. Pages are checked before any pixel is decoded.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

// What a page's pixels decode to.
enum class PixelKind { bilevel, grey, colour };

// A side must also fit the library's cell extents.
inline constexpr int32_t kMaxImageSide = 65534;

// The most one page may take: a page past it is refused with a one-line
// error rather than left to the system's out-of-memory killer or to swap.
// A 600-dpi A3 page takes 0.1 to 0.7 GiB of it (PeakBytes).
inline constexpr int64_t kMaxPageBytes = int64_t{2} << 30;

// The peak of reading a page of width x height pixels of the kind, by
// measured bytes a pixel.
int64_t PeakBytes(int64_t width, int64_t height, PixelKind kind);

// Why a page of that size and kind cannot be read (no pixels, a side or
// its peak too large), or nothing when it can.
std::optional<std::string> PageSizeFault(int64_t width, int64_t height, PixelKind kind);
