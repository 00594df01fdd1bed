// RangeFault, raised when a guarded bound is broken (a defect, never a
// property of the input), and CheckedSpan, a bounds-checked byte view.
#pragma once
#include <cstdint>

[[noreturn]] void RangeFault();

struct CheckedSpan {
    uint8_t* cursor;
    uint8_t* begin;
    uint8_t* end;
};

// The access fault of a view: a read at position.
[[noreturn]] void SpanFault(const uint8_t* position);

// A view of length bytes from base; faults when length exceeds 0x7FFFFFFF
// or base + length wraps.
CheckedSpan MakeSpan(uint8_t* base, uint32_t length);

// Moves the cursor by n; faults (view unchanged) unless begin <= cursor + n <= end.
// Inline: the smoothing filter moves and reads through views per pixel row.
inline void MoveSpan(CheckedSpan* view, int32_t n) {
    // Compare offsets: a pointer formed outside the view is undefined.
    const int64_t offset = (view->cursor - view->begin) + static_cast<int64_t>(n);
    if (offset < 0 || offset > view->end - view->begin) SpanFault(view->cursor);
    view->cursor += n;
}

// Address of the byte n past the cursor; faults when it is at or past end.
inline uint8_t* SpanByte(const CheckedSpan& view, int32_t n) {
    CheckedSpan moved = view;
    MoveSpan(&moved, n);
    if (moved.cursor == moved.end) SpanFault(moved.cursor);
    return moved.cursor;
}

// Whether the count bytes from n past the cursor all lie inside the view.
inline bool SpanHolds(const CheckedSpan& view, int32_t n, int32_t count) {
    const int64_t first = (view.cursor - view.begin) + static_cast<int64_t>(n);
    return count >= 1 && first >= 0 && first + count <= view.end - view.begin;
}

// Address of count (at least 1) bytes from n past the cursor; faults unless
// all of them lie inside the view.
inline uint8_t* SpanBytes(const CheckedSpan& view, int32_t n, int32_t count) {
    if (!SpanHolds(view, n, count)) SpanFault(view.cursor);
    return view.cursor + n;
}
