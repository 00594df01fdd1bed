#include "normalize/ink_box.h"

#include "model/model_store.h"
#include "normalize/checked_span.h"

namespace {

int32_t RowBytes() { return (modelStore.workSide + 7) / 8; }

// Faults unless pixel (y, x) lies inside the bitmap. Checked before each
// column scan at the box's last row and before each row scan at the box's
// last column, so every byte a scan reads lies below it.
void GuardPixel(int32_t size, int32_t y, int32_t x) {
    if (x < 0 || y < 0) RangeFault();
    const int64_t index = static_cast<int64_t>(RowBytes()) * y + x / 8;
    if (index >= size) RangeFault();
}

bool ColumnHasInk(const uint8_t* bitmap, int32_t size, int32_t x, int32_t top, int32_t bottom) {
    GuardPixel(size, bottom, x);
    if (top < 0) RangeFault();
    const int32_t rowBytes = RowBytes();
    const uint8_t mask = modelStore.bitMasks[x % 8];
    const uint8_t* p = bitmap + static_cast<int64_t>(rowBytes) * top + x / 8;
    for (int32_t y = top; y <= bottom; ++y, p += rowBytes)
        if (*p & mask) return true;
    return false;
}

bool RowHasInk(const uint8_t* bitmap, int32_t size, int32_t y, int32_t left, int32_t right) {
    GuardPixel(size, y, right);
    if (left < 0) RangeFault();
    const uint8_t* row = bitmap + static_cast<int64_t>(RowBytes()) * y;
    for (int32_t x = left; x <= right; ++x)
        if (row[x / 8] & modelStore.bitMasks[x % 8]) return true;
    return false;
}

// A shape more than three times wider than tall is a bar such as a dash; one
// more than four times taller than wide is a vertical stroke.
int32_t ClassifyShape(const InkBox& box) {
    const int64_t w = static_cast<int64_t>(box.right) - box.left;
    const int64_t h = static_cast<int64_t>(box.bottom) - box.top;
    if (3 * h < w + 1) return AspectWide;
    if (4 * w + 4 < h + 1) return AspectTall;
    return AspectNormal;
}

}  // namespace

int32_t FindInkBox(const uint8_t* bitmap, int32_t size, const InkBox& given, InkBox* shrunk) {
    *shrunk = given;
    InkBox& box = *shrunk;
    if (box.right == box.left || box.bottom == box.top) return AspectEmpty;
    // Each scan works with the edges the scans before it left, so the row
    // scans only look between the new left and right edges.
    while (box.left < box.right && !ColumnHasInk(bitmap, size, box.left, box.top, box.bottom)) ++box.left;
    while (box.right > box.left && !ColumnHasInk(bitmap, size, box.right, box.top, box.bottom)) --box.right;
    while (box.top < box.bottom && !RowHasInk(bitmap, size, box.top, box.left, box.right)) ++box.top;
    while (box.bottom > box.top && !RowHasInk(bitmap, size, box.bottom, box.left, box.right)) --box.bottom;
    return ClassifyShape(box);
}
