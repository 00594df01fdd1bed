// Latin among Japanese as printed. The library's classes hold the Latin
// letters, digits and signs as full-width forms; a line prints them as
// ASCII where the page sets them half width, at their own proportions, and
// as full-width forms where it sets them on the em grid of the Japanese
// around them, and prints the spaces between the words the gaps show.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

#include "image/ink_image.h"

// How a line prints Latin: as the print shows it, or all ASCII, or all
// full-width forms.
enum class LatinWidth { automatic, ascii, full };

// The full-width forms of ASCII, U+FF01 to U+FF5E, as the library's classes
// hold Latin, and their distance from ASCII.
inline constexpr uint16_t kFirstForm = 0xFF01, kLastForm = 0xFF5E, kAsciiOffset = 0xFEE0;

bool IsLatinForm(uint16_t code);

// Whether code is one of the characters of set.
bool IsOneOf(std::u16string_view set, uint16_t code);

// The ASCII character a full-width form stands for.
uint16_t AsciiOf(uint16_t form);

struct PrintedCharacter {
    uint16_t code;
    int32_t spaces = 0;  // the U+0020 printed before it
};

// The characters of a line as printed: codes as read, inks their ink boxes
// (empty boxes for none), pitch the advance of the line's full-width
// characters. Down a column the Latin read sideways comes as ASCII already
// (SidewaysPrinted) and only a forced width changes a code; the spaces are
// printed beside the ASCII.
std::vector<PrintedCharacter> PrintLatin(const std::vector<uint16_t>& codes, const std::vector<CellBox>& inks,
                                         double pitch, bool vertical, LatinWidth width);
