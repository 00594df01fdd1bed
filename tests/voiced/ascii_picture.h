// Small ASCII pictures for the voiced-mark tests. In a picture '#' is ink
// and '.' background; the letters A and B mark two labelled pieces.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int32_t rows;
    int32_t columns;
    std::vector<uint8_t> pixels;  // row-major, rows x columns
};

// '#' and the letters become value (1 unless told), A and B become 1 and 2
// when letters is set, everything else 0.
inline Picture Draw(const std::vector<std::string>& lines, bool letters = false) {
    Picture picture{static_cast<int32_t>(lines.size()), static_cast<int32_t>(lines.empty() ? 0 : lines[0].size()), {}};
    for (const std::string& line : lines)
        for (char c : line) {
            uint8_t value = c == '#' ? 1 : 0;
            if (letters && (c == 'A' || c == 'B')) value = static_cast<uint8_t>(c - 'A' + 1);
            picture.pixels.push_back(value);
        }
    return picture;
}

// The picture with its top-left pixel at (row, column) of a blank 24 x 24 quadrant.
inline std::vector<uint8_t> InQuadrant(const Picture& picture, int32_t row = 0, int32_t column = 0) {
    std::vector<uint8_t> quadrant(24 * 24, 0);
    for (int32_t r = 0; r < picture.rows; ++r)
        for (int32_t c = 0; c < picture.columns; ++c)
            quadrant[(row + r) * 24 + column + c] = picture.pixels[r * picture.columns + c];
    return quadrant;
}

// The picture inside a one-pixel background frame, as the ring test copies a piece.
inline Picture Padded(const Picture& picture) {
    Picture padded{picture.rows + 2, picture.columns + 2, {}};
    padded.pixels.assign(padded.rows * padded.columns, 0);
    for (int32_t r = 0; r < picture.rows; ++r)
        for (int32_t c = 0; c < picture.columns; ++c)
            padded.pixels[(r + 1) * padded.columns + c + 1] = picture.pixels[r * picture.columns + c];
    return padded;
}

// Bytes drawn back as rows of characters, one line each, through glyph.
template <typename Glyph>
std::string Render(const uint8_t* bytes, int32_t rows, int32_t columns, Glyph glyph) {
    std::string text;
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) text += glyph(bytes[r * columns + c]);
        text += '\n';
    }
    return text;
}

inline std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + '\n';
    return text;
}
