// UTF-8 for the characters of the library, which are UTF-16 code units.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The UTF-8 form of one code unit; a lone surrogate, which has none, and
// control characters are written as U+XXXX.
std::string CodeToText(uint16_t code);

// "U+XXXX" with four upper-case hex digits.
std::string CodeName(uint16_t code);

// The code points of text, or nothing when it is not valid UTF-8.
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text);

// Appends the UTF-8 form of a code point.
void AppendUtf8(std::string& out, char32_t point);
