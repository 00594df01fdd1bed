#include "session/cell_recognizer.h"

#include <cstring>

#include "errors.h"

namespace {

constexpr uint16_t kEndCode = 0xFFFF;
constexpr int32_t kMaxCandidates = 9;

}  // namespace

CellBox WholeImage(const InkImage& image) { return CellBox{0, 0, image.width, image.height}; }

bool HasInk(const InkImage& image, const CellBox& box) {
    for (int32_t y = box.top; y < box.bottom; ++y)
        for (int32_t x = box.left; x < box.right; ++x)
            if (image.Ink(x, y)) return true;
    return false;
}

CharImage MakeCharImage(const InkImage& image, const CellBox& box, bool vertical, int32_t mode,
                        std::vector<uint8_t*>& rows) {
    rows.resize(image.height);
    for (int32_t y = 0; y < image.height; ++y)
        rows[y] = const_cast<uint8_t*>(image.bits.data()) + static_cast<size_t>(image.rowBytes) * y;
    CharImage cell{};
    cell.mode = mode;
    cell.charsetFlags = vertical ? 0x01 : 0x00;
    cell.rows = rows.data();
    cell.top = box.top;
    cell.bottom = box.bottom;
    cell.left = box.left;
    cell.right = box.right;
    cell.extent1 = box.right - box.left;
    cell.extent2 = box.bottom - box.top;
    return cell;
}

CellAnswer RecognizeCell(const InkImage& image, const CellBox& box, bool vertical, int32_t mode,
                         const std::string& file) {
    if (!HasInk(image, box)) throw InputError(file, "no ink in the cell");
    std::vector<uint8_t*> rows;
    CharImage cell = MakeCharImage(image, box, vertical, mode, rows);
    RecogResult result;
    std::memset(&result, 0, sizeof result);
    int32_t status = RecogJapaneseChar(&cell, &result);
    if (status == StatusNoMemory) throw InputError(file, "not enough memory to recognise the character");
    if (status != StatusOk) throw InputError(file, "the library rejected the cell (status " + std::to_string(status) + ")");
    CellAnswer answer;
    for (int32_t k = 0; k < kMaxCandidates && result.codes[k] != kEndCode; ++k)
        answer.candidates.push_back(AnswerCandidate{result.codes[k], result.distances[k]});
    answer.clearOfFourth = result.clearOfFourth != 0;
    answer.clearOfSecond = result.clearOfSecond != 0;
    std::memcpy(answer.reducedFeatures, result.reducedFeatures, sizeof answer.reducedFeatures);
    return answer;
}
