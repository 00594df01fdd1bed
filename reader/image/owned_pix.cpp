/*
 * Releases a Leptonica image with its owner and reads its sides and depth on demand.
 */
#include "image/owned_pix.h"

#include <allheaders.h>

#include <new>

OwnedPix::~OwnedPix() {
    // Null after a move, so nothing is released twice.
    if (pix_ != nullptr) pixDestroy(&pix_);
}

int32_t OwnedPix::width() const { return pixGetWidth(pix_); }
int32_t OwnedPix::height() const { return pixGetHeight(pix_); }
int32_t OwnedPix::depth() const { return pixGetDepth(pix_); }

OwnedPix Made(Pix* pix) {
    if (pix == nullptr) throw std::bad_alloc();
    return OwnedPix(pix);
}
