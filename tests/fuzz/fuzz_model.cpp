/*
 * Makes repeatable inputs for fuzzing the recognizer and checks what comes out. MakeFuzzModel
 * overwrites many tables of the plain test model from a fixed seed, and LoadFromTempFiles passes a
 * model through files into the library. FillRegion lays bytes out as a packed one-bit image,
 * RegionUnchanged replays them to detect writes, and DrawGlyph sets shapes in a blank region.
 * CheckResult compares a result with its earlier contents and aborts through FuzzFailure at the
 * first broken rule.
 */
#include "fuzz_model.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "api/look_alikes.h"

namespace {

// splitmix64: the same numbers on every platform and library.
struct Random {
    // The seed alone decides the sequence, so an added, dropped or reordered draw changes what
    // each later draw gets.
    uint64_t state;
    uint64_t Next() {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Both ends are included: Between(1, 40) takes a remainder by 40 and adds 1. With hi = lo - 1
    // it would divide by zero.
    int32_t Between(int32_t lo, int32_t hi) { return lo + static_cast<int32_t>(Next() % (hi - lo + 1)); }
    // The shift leaves 24 bits, which a float holds exactly; dividing by 2 to the 24th gives a
    // fraction from 0 to just under 1.
    float Uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Next() >> 40) / 16777216.0f; }
};

constexpr int32_t kUserEntries = 40;

void FillMeans(std::vector<int16_t>& means, Random& random) {
    for (int16_t& value : means) value = static_cast<int16_t>(random.Between(-3000, 3000));
}

// Each cluster's centre is the mean of its members' first 20 values, so the
// nearest clusters hold the nearest classes, as in a trained tree.
void BuildClusters(TestModel& m, Random& random) {
    std::vector<std::vector<int16_t>> clusters(200);
    for (int32_t c = 0; c < 3259; ++c) clusters[random.Between(0, 199)].push_back(static_cast<int16_t>(c));
    m.SetClusters(clusters);
    for (int32_t i = 0; i < 200; ++i) {
        for (int32_t k = 0; k < 20; ++k) {
            int64_t sum = 0;
            for (int16_t c : clusters[i]) sum += m.Mean(c)[k];
            // The size is cast to signed because a 64-bit unsigned divisor would turn a negative
            // sum into a huge positive one. Division truncates toward zero: -7 over 2 members
            // gives -3.
            m.clusterCentres[20 * i + k] =
                clusters[i].empty() ? 0 : static_cast<int16_t>(sum / static_cast<int64_t>(clusters[i].size()));
        }
    }
}

// Fills the first 40 of 1024 code slots and leaves 0xFFFF in the others. Prototypes are class
// means moved by at most 300 per value, so the means must be filled first; within 3000 of zero,
// they give values that fit int16_t.
void BuildUserDictionary(TestModel& m, Random& random) {
    std::vector<uint16_t> codes(1024, 0xFFFF);
    m.userPrototypes.clear();
    for (int32_t i = 0; i < kUserEntries; ++i) {
        // Half the entries carry look-alike codes, so the alternates meet them.
        codes[i] = i % 2 == 0 ? lookAlikeCodes[i % kLookAlikeCount] : static_cast<uint16_t>(0x9000 + i);
        const int16_t* near = m.Mean(random.Between(0, 3258));
        for (int32_t k = 0; k < 96; ++k)
            m.userPrototypes.push_back(static_cast<int16_t>(near[k] + random.Between(-300, 300)));
    }
    m.userCodes = codes;
}

}  // namespace

TestModel MakeFuzzModel() {
    Random random{20261222};
    TestModel m = MakeTestModel();
    // Few eigen models keep the files small (the eigenvectors dominate
    // them), so the loading fuzzer gets through more inputs.
    m.diagonalClassCount = 2900;
    // This gives 359 eigen models. The tables must be resized to the new counts before the loops
    // below index up to them.
    m.eigenModelCount = 3259 - 2900;
    m.eigenVectors.resize(static_cast<size_t>(20 * 96) * m.eigenModelCount);
    m.eigenWeights.resize(static_cast<size_t>(21) * m.eigenModelCount);
    m.diagonalModels.resize(static_cast<size_t>(100) * m.diagonalClassCount);
    for (int32_t c = 0; c < kLookAlikeCount; ++c) m.classCodes[c * 7] = lookAlikeCodes[c];
    for (float& w : m.projectionMatrix) w = random.Uniform(-2.0f, 2.0f);
    FillMeans(m.classMeans, random);
    FillMeans(m.extClassMeans, random);
    BuildClusters(m, random);
    for (int8_t& e : m.eigenVectors) e = static_cast<int8_t>(random.Between(-127, 127));
    for (int32_t model = 0; model < m.eigenModelCount; ++model) {
        for (int32_t i = 0; i < 20; ++i) m.eigenWeights[21 * model + i] = random.Uniform(0.0f, 0.1f);
        m.eigenWeights[21 * model + 20] = random.Uniform(0.0f, 50.0f);
    }
    m.commonVariance = 1.0e6f;
    for (int32_t c = 0; c < m.diagonalClassCount; ++c) {
        uint8_t* record = m.DiagonalRecord(c);
        for (int32_t k = 0; k < 96; ++k) record[k] = static_cast<uint8_t>(random.Between(1, 40));
        m.SetDiagonalConstant(c, random.Uniform(0.0f, 50.0f));
    }
    for (int32_t c = 0; c < 3259; ++c) {
        m.coarseRatios[c] = random.Uniform(1.2f, 3.0f);
        m.secondRatios[c] = random.Uniform(1.1f, 2.0f);
        m.finalRatios[c] = random.Uniform(0.0f, 0.9f);
    }
    BuildUserDictionary(m, random);
    return m;
}

int32_t LoadFromTempFiles(const TestModel& model, int32_t mode) {
    std::string directory = MakeTempDirectory();
    WriteModelFiles(model, directory);
    PointLibraryAt(directory);
    LibraryParams params{0, mode};
    int32_t status = LoadJapaneseLibrary(&params);
    std::filesystem::remove_all(directory);
    return status;
}

// Returns false with rows null for an empty box, a negative top or left, or more than
// maxRegionBytes. These signs are tested before the subtractions, which then cannot overflow. The
// row pointers lead into owned's vectors and last only as long as those stay unchanged in size.
bool FillRegion(OwnedImage& owned, const uint8_t* pixels, size_t pixelCount, size_t maxRegionBytes) {
    CharImage& image = owned.image;
    image.rows = nullptr;
    if (image.bottom <= image.top || image.right <= image.left || image.top < 0 || image.left < 0) return false;
    const size_t height = static_cast<size_t>(image.bottom - image.top);
    // Counts the bytes touched: left 11 and right 21 touch bytes 1 and 2, so 20 / 8 - 11 / 8 + 1 =
    // 2.
    const size_t width = static_cast<size_t>((image.right - 1) / 8 - image.left / 8 + 1);
    if (height * width > maxRegionBytes) return false;
    owned.rowBytes.assign(height, std::vector<uint8_t>(width));
    owned.rowPointers.resize(height);
    size_t next = 0;
    for (size_t r = 0; r < height; ++r) {
        // The input repeats and runs on across rows: bytes a, b, c over two rows of two give a b,
        // then c a.
        for (uint8_t& byte : owned.rowBytes[r]) byte = pixelCount == 0 ? 0 : pixels[next++ % pixelCount];
        // Shifted back so that absolute columns index it: with left 11, byte 1 is the first one
        // stored.
        owned.rowPointers[r] = owned.rowBytes[r].data() - image.left / 8;
    }
    image.rows = owned.rowPointers.data() - image.top;
    return true;
}

// Walks the bytes in FillRegion's order, so it needs the same pixels and pixelCount; ink added by
// DrawGlyph counts as a change.
bool RegionUnchanged(const OwnedImage& owned, const uint8_t* pixels, size_t pixelCount) {
    size_t next = 0;
    for (const std::vector<uint8_t>& row : owned.rowBytes)
        for (uint8_t byte : row)
            if (byte != (pixelCount == 0 ? 0 : pixels[next++ % pixelCount])) return false;
    return true;
}

namespace {

bool GlyphPixel(int32_t kind, int32_t side, int32_t y, int32_t x, Random& random) {
    // For side 40, q is 10 and w is 5: the ring spans 10 to 29 and is 5 thick, while the cross
    // arms are 9 thick.
    const int32_t q = side / 4, w = side / 10 + 1;
    switch (kind) {
        case 0:  // a box ring
            return (y >= q && y < side - q && x >= q && x < side - q) &&
                   (y < q + w || y >= side - q - w || x < q + w || x >= side - q - w);
        case 1:  // a cross
            return std::abs(y - side / 2) < w || std::abs(x - side / 2) < w;
        case 2:  // a wide bar
            return y >= side / 2 - 1 && y <= side / 2 && x >= 1 && x < side - 1;
        case 3:  // a tall bar
            return x >= side / 2 - 1 && x <= side / 2 && y >= 1 && y < side - 1;
        case 4:  // a diagonal stroke
            return std::abs(x - y) < w;
        case 5:  // noise
            // The only kind that draws from random, so the seed does not affect the others.
            return random.Next() % 3 == 0;
        case 6:  // nothing
            return false;
        default: {  // a stroke with two short marks top right
            bool stroke = std::abs(x - side / 3) < w && y > q;
            bool mark = y > 1 && y < q && (x == side - q || x == side - q + 3);
            return stroke || mark;
        }
    }
}

}  // namespace

// offset must not be negative, or FillRegion refuses the box and rows is null when ink is set. For
// a positive side, side * side bytes is always enough.
void DrawGlyph(OwnedImage& owned, int32_t kind, int32_t side, int32_t offset, uint64_t seed) {
    Random random{seed};
    CharImage& image = owned.image;
    image.mode = ModeStandard;
    image.top = offset;
    image.bottom = offset + side;
    image.left = offset + 3;
    image.right = offset + 3 + side;
    image.extent1 = side;
    image.extent2 = side - 1;
    FillRegion(owned, nullptr, 0, static_cast<size_t>(side) * side);
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x)
            if (GlyphPixel(kind, side, y, x, random)) {
                int32_t c = image.left + x;
                // The leftmost pixel is the top bit: column 11 sets 0x80 >> 3 = 0x10 in byte 1.
                image.rows[image.top + y][c / 8] |= static_cast<uint8_t>(0x80 >> (c % 8));
            }
}

void FuzzFailure(const char* message) {
    std::fprintf(stderr, "ovilen fuzz check failed: %s\n", message);
    std::abort();
}

void CheckResult(const RecogResult& result, const RecogResult& before, bool extendedMatching, bool saneModel) {
    if (result.clearOfFourth != 0 && result.clearOfFourth != 1) FuzzFailure("clearOfFourth not 0 or 1");
    if (result.clearOfSecond != 0 && result.clearOfSecond != 1) FuzzFailure("clearOfSecond not 0 or 1");
    if (result.unused != before.unused) FuzzFailure("the two bytes at offset 8 were written");
    int32_t end = 0;
    while (end < 10 && result.codes[end] != 0xFFFF) ++end;
    // Without an end mark the scan stops at 10, and aborting here keeps the next check from
    // reading distances[10].
    if (end > 9) FuzzFailure("more than nine candidates");
    if (result.distances[end] != 0x7FFF) FuzzFailure("no distance end mark beside the code end mark");
    for (int32_t k = 0; k < end; ++k) {
        if (result.distances[k] > 254) FuzzFailure("a distance above 254");
        if (saneModel && result.distances[k] < 0) FuzzFailure("a distance below 0");
    }
    if (extendedMatching) return;
    // With three candidates the marks sit at index 3, and positions 4 to 9 must still match
    // before.
    for (int32_t k = end + 1; k < 10; ++k)
        if (result.codes[k] != before.codes[k] || result.distances[k] != before.distances[k])
            FuzzFailure("a position after the end marks was written");
}
