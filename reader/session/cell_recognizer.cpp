/*
 * Puts one cell of an ink image before the recognition library and copies out its answer.
 * RecognizeCell checks for ink, has MakeCharImage describe the cell by pointers into the image's
 * own rows, calls the library and turns a bad status into an InputError. RecognizedCells stands in
 * front of it: it looks a cell up by a key made of its pixels and goes to RecognizeCell only when
 * no such key is held.
 */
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
    // The rows of the box alone, the first as row 0: the library reads no
    // others, and a column's image is as tall as the page (a pointer for
    // each of its 3,500 rows, zeroed and then set at every call, was 0.7 %
    // of a vertical book's 300-dpi page).
    rows.resize(box.bottom - box.top);
    // Only the rows are rebased: top and bottom count from the box's top, while left and right
    // stay columns of the whole image, since each pointer is to the start of a full row.
    for (int32_t y = box.top; y < box.bottom; ++y)
        rows[y - box.top] = const_cast<uint8_t*>(image.bits.data()) + static_cast<size_t>(image.rowBytes) * y;
    CharImage cell{};
    cell.mode = mode;
    cell.charsetFlags = vertical ? 0x01 : 0x00;
    cell.rows = rows.data();
    cell.top = 0;
    cell.bottom = box.bottom - box.top;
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
    // The count is tested first, so a full list without an end mark stops after nine entries.
    for (int32_t k = 0; k < kMaxCandidates && result.codes[k] != kEndCode; ++k)
        answer.candidates.push_back(AnswerCandidate{result.codes[k], result.distances[k]});
    answer.clearOfFourth = result.clearOfFourth != 0;
    answer.clearOfSecond = result.clearOfSecond != 0;
    std::memcpy(answer.reducedFeatures, result.reducedFeatures, sizeof answer.reducedFeatures);
    return answer;
}

namespace {

// The cell's size, direction and mode, then its rows of pixels, each from
// the cell's left edge on, 8 a byte, the bits past its right edge clear.
std::string CellKey(const InkImage& image, const CellBox& box, bool vertical, int32_t mode) {
    int32_t width = box.right - box.left, rowBytes = (width + 7) / 8, shift = box.left % 8;
    // Without the size, cells of different shape could share a key: 8 by 2 pixels and 16 by 1 both
    // pack into two bytes.
    int32_t header[] = {width, box.bottom - box.top, vertical ? 1 : 0, mode};
    std::string key(reinterpret_cast<const char*>(header), sizeof header);
    key.reserve(key.size() + static_cast<size_t>(rowBytes) * (box.bottom - box.top));
    // Keeps the pixels the last byte really holds: a width of 10 takes 2 bytes, and 0xFF00 >> 2
    // cut to a byte is 0xC0, the top two bits.
    const uint8_t lastMask = static_cast<uint8_t>(0xFF00 >> (width - 8 * (rowBytes - 1)));
    const int32_t lastSourceByte = (box.right - 1) / 8;
    for (int32_t y = box.top; y < box.bottom; ++y) {
        const uint8_t* row = image.bits.data() + static_cast<size_t>(image.rowBytes) * y;
        for (int32_t k = 0, source = box.left / 8; k < rowBytes; ++k, ++source) {
            // Nothing past the byte of the cell's last pixel is read, so a cell at the image's
            // right edge stays within its row.
            uint32_t next = source + 1 <= lastSourceByte ? row[source + 1] : 0;
            // Joins two neighbouring bytes and takes the eight bits from the cell's edge on. With
            // left = 13 the shift is 5, so the first byte is the low three bits of source byte 1
            // and the high five of byte 2.
            uint8_t byte = static_cast<uint8_t>((uint32_t{row[source]} << 8 | next) >> (8 - shift));
            key += static_cast<char>(k + 1 == rowBytes ? byte & lastMask : byte);
        }
    }
    return key;
}

}  // namespace

const CellAnswer& RecognizedCells::operator()(const InkImage& image, const CellBox& box, bool vertical, int32_t mode,
                                              const std::string& file) {
    std::string key = CellKey(image, box, vertical, mode);
    auto it = answers_.find(key);
    if (it != answers_.end()) return it->second;
    CellAnswer answer = RecognizeCell(image, box, vertical, mode, file);
    // Cleared only after the library has answered, so a throw leaves the held answers alone, and
    // before the new answer goes in, so the reference returned is to one still held.
    if (answers_.size() >= most_) answers_.clear();
    return answers_.emplace(std::move(key), std::move(answer)).first->second;
}
