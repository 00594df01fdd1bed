// Recognising one character cell of an ink image with the loaded model.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "image/ink_image.h"
#include "ovilen.h"

struct AnswerCandidate {
    uint16_t code;
    int16_t distance;
};

// The answer of the library for one cell, its list cut at the end mark.
struct CellAnswer {
    std::vector<AnswerCandidate> candidates;
    bool clearOfFourth = false;
    bool clearOfSecond = false;
    int16_t reducedFeatures[96] = {};
};

// The whole image as a cell.
CellBox WholeImage(const InkImage& image);

// True when the box holds at least one ink pixel.
bool HasInk(const InkImage& image, const CellBox& box);

// The library's CharImage for box; rows receives the row pointers it
// refers to, so it must outlive the CharImage.
CharImage MakeCharImage(const InkImage& image, const CellBox& box, bool vertical, int32_t mode,
                        std::vector<uint8_t*>& rows);

// Recognises box, which must lie inside image, with the model loaded in mode. Throws
// InputError naming file when the box holds no ink or the library fails.
CellAnswer RecognizeCell(const InkImage& image, const CellBox& box, bool vertical, int32_t mode,
                         const std::string& file);
