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

// A view of length bytes from base; faults when length exceeds 0x7FFFFFFF
// or base + length wraps.
CheckedSpan MakeSpan(uint8_t* base, uint32_t length);

// Moves the cursor by n; faults (view unchanged) unless begin <= cursor + n <= end.
void MoveSpan(CheckedSpan* view, int32_t n);

// Address of the byte n past the cursor; faults when it is at or past end.
uint8_t* SpanByte(const CheckedSpan& view, int32_t n);
