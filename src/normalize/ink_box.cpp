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

// Room for the byte columns of the widest work bitmap (65535 pixels).
constexpr int32_t kMaxRowBytes = 8192;

// The ink of every byte column from left to right, ORed over rows top to
// bottom, read row by row: scanning column by column strides through the
// whole bitmap once per byte column, 12.8 s for an empty 65535 x 65535 cell.
// The byte of column right in row bottom is the last one read, so its guard
// stands for the guards of all the columns scanned.
void GatherColumnInk(const uint8_t* bitmap, int32_t size, const InkBox& box, uint8_t* ink) {
    GuardPixel(size, box.bottom, box.right);
    if (box.top < 0 || box.left < 0) RangeFault();
    const int32_t rowBytes = RowBytes();
    const int32_t first = box.left / 8, last = box.right / 8;
    if (last >= kMaxRowBytes) RangeFault();
    for (int32_t k = first; k <= last; ++k) ink[k] = 0;
    const uint8_t* row = bitmap + static_cast<int64_t>(rowBytes) * box.top;
    for (int32_t y = box.top; y <= box.bottom; ++y, row += rowBytes)
        for (int32_t k = first; k <= last; ++k) ink[k] |= row[k];
}

bool ColumnHasInk(const uint8_t* ink, int32_t x) { return (ink[x / 8] & modelStore.bitMasks[x % 8]) != 0; }

// The first column from left towards right (not included) holding ink, or right.
int32_t ScanLeftEdge(const uint8_t* ink, const InkBox& box) {
    int32_t x = box.left;
    while (x < box.right && !ColumnHasInk(ink, x)) ++x;
    return x;
}

// The first column from right towards left (not included) holding ink, or left.
int32_t ScanRightEdge(const uint8_t* ink, const InkBox& box) {
    int32_t x = box.right;
    while (x > box.left && !ColumnHasInk(ink, x)) --x;
    return x;
}

bool RowHasInk(const uint8_t* bitmap, int32_t size, int32_t y, int32_t left, int32_t right) {
    GuardPixel(size, y, right);
    if (left < 0) RangeFault();
    const uint8_t* row = bitmap + static_cast<int64_t>(RowBytes()) * y;
    const int32_t first = left / 8, last = right / 8;
    const uint8_t fromLeft = static_cast<uint8_t>(0xFF >> (left % 8));
    const uint8_t toRight = static_cast<uint8_t>(0xFF << (7 - right % 8));
    if (first == last) return (row[first] & fromLeft & toRight) != 0;
    if (row[first] & fromLeft) return true;
    for (int32_t k = first + 1; k < last; ++k)
        if (row[k]) return true;
    return (row[last] & toRight) != 0;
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
    if (box.left < box.right) {
        uint8_t ink[kMaxRowBytes];
        GatherColumnInk(bitmap, size, box, ink);
        box.left = ScanLeftEdge(ink, box);
        box.right = ScanRightEdge(ink, box);
    }
    while (box.top < box.bottom && !RowHasInk(bitmap, size, box.top, box.left, box.right)) ++box.top;
    while (box.bottom > box.top && !RowHasInk(bitmap, size, box.bottom, box.left, box.right)) --box.bottom;
    return ClassifyShape(box);
}
