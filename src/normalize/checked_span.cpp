#include "normalize/checked_span.h"

#include "platform/platform.h"

void RangeFault() { RaiseFault(kRangeFaultCode, 0, nullptr); }

[[noreturn]] static void AccessFault(uintptr_t position) {
    const uintptr_t params[2] = {0, position};  // a read, at this position
    RaiseFault(kAccessFaultCode, 2, params);
}

CheckedSpan MakeSpan(uint8_t* base, uint32_t length) {
    uintptr_t start = reinterpret_cast<uintptr_t>(base);
    if (length > 0x7FFFFFFFu || start + length < start) AccessFault(start);
    return CheckedSpan{base, base, base + length};
}

void MoveSpan(CheckedSpan* view, int32_t n) {
    // Compare as integers: a pointer formed outside the view is undefined.
    intptr_t position = reinterpret_cast<intptr_t>(view->cursor) + n;
    if (position < reinterpret_cast<intptr_t>(view->begin) || position > reinterpret_cast<intptr_t>(view->end))
        AccessFault(reinterpret_cast<uintptr_t>(view->cursor));
    view->cursor += n;
}

uint8_t* SpanByte(const CheckedSpan& view, int32_t n) {
    CheckedSpan moved = view;
    MoveSpan(&moved, n);
    if (moved.cursor == moved.end) AccessFault(reinterpret_cast<uintptr_t>(moved.cursor));
    return moved.cursor;
}
