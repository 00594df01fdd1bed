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

// The ink of the byte holding column x, ORed over rows top to bottom. Every
// column of the byte has the guard of column x (its byte in row bottom), so
// one check before the byte is read stands for all of them.
uint8_t ColumnByteInk(const uint8_t* bitmap, int32_t size, int32_t x, int32_t top, int32_t bottom) {
    GuardPixel(size, bottom, x);
    if (top < 0) RangeFault();
    const int32_t rowBytes = RowBytes();
    const uint8_t* p = bitmap + static_cast<int64_t>(rowBytes) * top + x / 8;
    uint8_t ink = 0;
    for (int32_t y = top; y <= bottom; ++y, p += rowBytes) ink |= *p;
    return ink;
}

// The first column from left towards right (not included) holding ink, or right.
int32_t ScanLeftEdge(const uint8_t* bitmap, int32_t size, const InkBox& box) {
    int32_t x = box.left;
    while (x < box.right) {
        const uint8_t ink = ColumnByteInk(bitmap, size, x, box.top, box.bottom);
        const int32_t lastOfByte = x / 8 * 8 + 7;
        for (; x < box.right && x <= lastOfByte; ++x)
            if (ink & modelStore.bitMasks[x % 8]) return x;
    }
    return x;
}

// The first column from right towards left (not included) holding ink, or left.
int32_t ScanRightEdge(const uint8_t* bitmap, int32_t size, const InkBox& box) {
    int32_t x = box.right;
    while (x > box.left) {
        const uint8_t ink = ColumnByteInk(bitmap, size, x, box.top, box.bottom);
        const int32_t firstOfByte = x / 8 * 8;
        for (; x > box.left && x >= firstOfByte; --x)
            if (ink & modelStore.bitMasks[x % 8]) return x;
    }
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
    box.left = ScanLeftEdge(bitmap, size, box);
    box.right = ScanRightEdge(bitmap, size, box);
    while (box.top < box.bottom && !RowHasInk(bitmap, size, box.top, box.left, box.right)) ++box.top;
    while (box.bottom > box.top && !RowHasInk(bitmap, size, box.bottom, box.left, box.right)) --box.bottom;
    return ClassifyShape(box);
}
