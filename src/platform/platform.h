// The small layer in place of the host platform's services: the library's
// own file name, the path separator, and non-continuable faults.
#pragma once
#include <cstdint>

inline constexpr uint32_t kRangeFaultCode = 0xE0000002u;
inline constexpr uint32_t kAccessFaultCode = 0xC0000005u;

// Writes the full file name of the library (or of the program it is linked
// into) into buffer, zero-terminated. Returns false when the name is unknown
// or does not fit capacity bytes; buffer then holds an empty text.
bool ModuleFileName(char* buffer, int32_t capacity);

// True for the character that separates directories in a file name.
bool IsPathSeparator(char c);

// Raises a non-continuable fault: writes one line naming the code (and its
// parameters) to stderr and aborts the process. Never returns.
[[noreturn]] void RaiseFault(uint32_t code, int32_t paramCount, const uintptr_t* params);
