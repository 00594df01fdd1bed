// Ownership of a Leptonica image: destroyed with its owner, moved, never
// copied.
#pragma once
#include <cstdint>
#include <utility>

struct Pix;

class OwnedPix {
public:
    OwnedPix() = default;
    explicit OwnedPix(Pix* pix) : pix_(pix) {}
    ~OwnedPix();
    OwnedPix(OwnedPix&& other) noexcept : pix_(std::exchange(other.pix_, nullptr)) {}
    OwnedPix& operator=(OwnedPix&& other) noexcept {
        std::swap(pix_, other.pix_);
        return *this;
    }
    OwnedPix(const OwnedPix&) = delete;
    OwnedPix& operator=(const OwnedPix&) = delete;

    Pix* get() const { return pix_; }
    explicit operator bool() const { return pix_ != nullptr; }
    int32_t width() const;
    int32_t height() const;
    int32_t depth() const;  // bits per pixel

private:
    Pix* pix_ = nullptr;
};

// Owns the image a Leptonica function made. Its inputs being valid, such a
// function fails only for want of memory: a null result throws bad_alloc.
OwnedPix Made(Pix* pix);
