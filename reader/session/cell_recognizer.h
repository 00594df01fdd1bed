// Recognising one character cell of an ink image with the loaded model.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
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

// The library's CharImage for box, its rows from the box's top on; rows
// receives the row pointers it refers to, so it must outlive the CharImage.
CharImage MakeCharImage(const InkImage& image, const CellBox& box, bool vertical, int32_t mode,
                        std::vector<uint8_t*>& rows);

// Recognises box, which must lie inside image, with the model loaded in mode. Throws
// InputError naming file when the box holds no ink or the library fails.
CellAnswer RecognizeCell(const InkImage& image, const CellBox& box, bool vertical, int32_t mode,
                         const std::string& file);

// The answers for the cells of a page, each cell's pixels read once. The
// library's answer depends on nothing but the cell's pixels, its size, the
// direction and the mode, and clean print repeats a character pixel for
// pixel: of the cells the lines of the documents' 300-dpi pages ask for,
// 16 % (a page across) to 27 % (a vertical book) are ones already read.
// At most `most` answers are held: a 300-dpi A4 page asks for some 3,000
// cells, while a poster of small print, held whole, could take hundreds of
// MB; when full, those held are let go.
class RecognizedCells {
public:
    static constexpr size_t kMostCells = size_t{1} << 14;
    explicit RecognizedCells(size_t most = kMostCells) : most_(most) {}

    // RecognizeCell's answer for box, from the library when no cell of the
    // same pixels is held. The answer stays where it is until the next call.
    const CellAnswer& operator()(const InkImage& image, const CellBox& box, bool vertical, int32_t mode,
                                 const std::string& file);
    size_t size() const { return answers_.size(); }

private:
    size_t most_;
    std::unordered_map<std::string, CellAnswer> answers_;
};
