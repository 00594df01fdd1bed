#include "api/recognize.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <cstdlib>

#include "api/look_alikes.h"
#include "classify/extended_model.h"
#include "classify/fine.h"
#include "classify/user_dictionary.h"
#include "features/direction_features.h"
#include "model/model_store.h"
#include "normalize/size_normalize.h"

namespace {

// The eight pixels of every packed byte, most significant bit first.
constexpr std::array<std::array<uint8_t, 8>, 256> unpackedBytes = [] {
    std::array<std::array<uint8_t, 8>, 256> table{};
    for (int value = 0; value < 256; ++value)
        for (int bit = 0; bit < 8; ++bit) table[value][bit] = (value >> (7 - bit)) & 1;
    return table;
}();

constexpr float kFourthRatio = 1.4f;
constexpr float kSecondRatio = 1.1f;
constexpr int32_t kMaxExtent = 65534;

int32_t WorkSide(const CharImage& image) {
    int32_t larger = image.extent1 + 1 > image.extent2 + 1 ? image.extent1 + 1 : image.extent2 + 1;
    uint16_t side = static_cast<uint16_t>(larger);
    return side == 0 ? 1 : side;
}

// The last row or column of a region inside the work bitmap, 0 for an empty
// one. Formed in 64 bits: the ends of an empty region may lie any distance
// apart, and a wrapped difference would give a huge box.
int32_t LastIndex(int32_t first, int32_t end) {
    int64_t last = static_cast<int64_t>(end) - first - 1;
    return last < 0 ? 0 : static_cast<int32_t>(last);
}

bool RegionIsEmpty(const CharImage& image) { return image.bottom <= image.top || image.right <= image.left; }

// The limits the caller must keep: a region that breaks them would make the
// library read or write outside the caller's rows or its own work bitmap.
bool ImageIsUsable(const CharImage& image) {
    int32_t larger = image.extent1 > image.extent2 ? image.extent1 : image.extent2;
    if (larger < -1 || larger > kMaxExtent) return false;
    const int64_t side = WorkSide(image);
    if (image.top < 0 || image.left < 0) return false;
    if (static_cast<int64_t>(image.bottom) - image.top > side) return false;
    if (static_cast<int64_t>(image.right) - image.left > side) return false;
    if (RegionIsEmpty(image)) return true;
    if (image.rows == nullptr) return false;
    for (int32_t r = image.top; r < image.bottom; ++r)
        if (image.rows[r] == nullptr) return false;
    return true;
}

bool ModelIsLoaded() { return modelStore.candidateList != nullptr; }

int16_t CutFeature(float value) {
    if (!std::isfinite(value) || std::fabs(value) >= 9.0e18f) return 0;
    return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(value)));
}

int32_t EndMarkPosition() {
    int32_t n = 0;
    while (n < 10 && modelStore.candidateList[n].id != kEndMark) ++n;
    return n;
}

// A candidate missing from the list counts as infinitely distant.
int32_t ClearOf(int32_t position, int32_t present, float den) {
    if (position >= present) return 1;
    float q = static_cast<float>(static_cast<double>(modelStore.candidateList[position].distance) / den);
    return q > (position == 3 ? kFourthRatio : kSecondRatio) ? 1 : 0;
}

void ClassIndicesToCodes() {
    Candidate* list = modelStore.candidateList;
    for (int32_t k = 0; k < 9 && list[k].id != kEndMark; ++k) list[k].id = modelStore.classCodes[list[k].id];
}

uint64_t LoadBigEndian(const uint8_t* bytes) {
    uint64_t word;
    std::memcpy(&word, bytes, 8);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    return word;
}

void OrBigEndian(uint8_t* bytes, uint64_t word) {
    word |= LoadBigEndian(bytes);
    if constexpr (std::endian::native == std::endian::little) word = __builtin_bswap64(word);
    std::memcpy(bytes, &word, 8);
}

}  // namespace

void SetConfidenceFlags(RecogResult* result) {
    int32_t present = EndMarkPosition();
    if (present == 0) {
        result->clearOfFourth = 0;
        result->clearOfSecond = 0;
        return;
    }
    float d0 = modelStore.candidateList[0].distance;
    float den = d0 > 0.0f ? d0 : 1.0f;
    result->clearOfFourth = ClearOf(3, present, den);
    result->clearOfSecond = ClearOf(1, present, den);
}

void PackInputImage(const CharImage& image, uint8_t* bitmap, int32_t rowBytes) {
    // Whole bytes: work byte k holds the region's columns 8k to 8k + 7, which
    // straddle source bytes k and k + 1 (counted from the byte of column
    // left), left % 8 bits in. The last byte keeps only the columns before
    // right, and no source byte past that of column right - 1 is read. Rows
    // of eight bytes or more go eight at a time, the last eight ending on the
    // row's last byte (bytes already done are ORed again, which changes
    // nothing). The bit-by-bit loop was two fifths of the instructions of
    // measuring a 64 x 64 cell (101,000 of 228,000); a byte at a time took
    // 7,100, eight at a time 2,800.
    const int32_t width = image.right - image.left;
    if (width <= 0) return;
    const int32_t shift = image.left % 8;
    const int32_t outBytes = (width + 7) / 8;
    const int32_t lastBits = width - 8 * (outBytes - 1);
    const bool nextReadable = shift + width > 8 * outBytes;
    auto straddle = [shift](uint32_t high, uint32_t low) { return static_cast<uint8_t>((high << 8 | low) >> (8 - shift)); };
    auto straddleWord = [shift](const uint8_t* in, uint64_t low) { return LoadBigEndian(in) << shift | low >> (8 - shift); };
    for (int32_t r = image.top; r < image.bottom; ++r) {
        const uint8_t* in = image.rows[r] + image.left / 8;
        uint8_t* out = bitmap + static_cast<size_t>(rowBytes) * (r - image.top);
        const int32_t last = outBytes - 1;
        const uint32_t afterLast = nextReadable ? in[last + 1] : 0;
        if (outBytes >= 8) {
            for (int32_t k = 0; k + 8 < outBytes; k += 8) OrBigEndian(out + k, straddleWord(in + k, in[k + 8]));
            OrBigEndian(out + last - 7, straddleWord(in + last - 7, afterLast) & ~0ull << (8 - lastBits));
        } else {
            for (int32_t k = 0; k < last; ++k) out[k] |= straddle(in[k], in[k + 1]);
            out[last] |= straddle(in[last], afterLast) & static_cast<uint8_t>(0xFF00 >> lastBits);
        }
    }
}

void UnpackNormImage(const uint8_t* packed, uint8_t* out) {
    // A byte at a time through a table of its eight pixels: the bit-by-bit
    // loop was a seventh of the instructions of measuring a character.
    for (int32_t i = 0; i < kPackedNormBytes; ++i) std::memcpy(out + 8 * i, unpackedBytes[packed[i]].data(), 8);
}

int32_t MeasureCharacter(const CharImage& image, float* features) {
    int32_t side = WorkSide(image);
    modelStore.workSide = static_cast<uint16_t>(side);
    int32_t rowBytes = (side + 7) / 8;
    uint8_t* bitmap = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(rowBytes) * side, 1));
    if (bitmap == nullptr) return StatusNoMemory;
    if (!RegionIsEmpty(image)) PackInputImage(image, bitmap, rowBytes);
    InkBox box{0, 0, LastIndex(image.left, image.right), LastIndex(image.top, image.bottom)};
    uint8_t packed[kPackedNormBytes];
    modelStore.aspectClass = NormalizeCharacter(bitmap, rowBytes * side, box, packed, kPackedNormBytes);
    std::free(bitmap);
    UnpackNormImage(packed, modelStore.unpackedImage);
    ExtractDirectionFeatures(modelStore.unpackedImage, features);
    return StatusOk;
}

int32_t RecognizeCharacter(const CharImage* image, RecogResult* result) {
    if (image == nullptr || result == nullptr) return StatusBadParameter;
    if (image->mode != ModeStandard && image->mode != ModeExtended) return StatusBadParameter;
    if (!ModelIsLoaded() || !ImageIsUsable(*image)) return StatusBadParameter;
    modelStore.charsetFlags = image->charsetFlags;
    if ((image->charsetFlags & 0x03) >= 2) return StatusBadParameter;

    float features[kFeatureCount];
    int32_t status = MeasureCharacter(*image, features);
    if (status != StatusOk) return status;
    ClassifyCharacter(features);
    ClassIndicesToCodes();
    status = MatchUserDictionary();
    if (status != StatusOk) return status;
    InsertLookAlikes(result);
    for (int32_t j = 0; j < kDimensionCount; ++j) result->reducedFeatures[j] = CutFeature(modelStore.reducedVector[j]);
    SetConfidenceFlags(result);
    if (modelStore.extendedMode == 1 && result->clearOfFourth == 0) return MatchExtendedModel(result);
    return StatusOk;
}
