/*
 * Exercises recognition from the caller's record to the filled result: argument checks, packing
 * the region into the work square, unpacking, look-alike insertion, distance cutting and
 * confidence flags. Whole calls go through RecogJapaneseChar on a small test model, while the
 * single steps are called directly. Many checks read the global modelStore, since a call leaves
 * its work side, flags and aspect class there. The later tests write candidate lists into that
 * store and run one step on them. The model is loaded once per suite and freed at its end, so no
 * test may count on a model left by another suite.
 */
#include "api/recognize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "api/look_alikes.h"
#include "model/model_store.h"
#include "ovilen.h"
#include "support/alloc_failure.h"
#include "support/model_files.h"

namespace {

// A caller's 1-bit image: rows of packed bytes, most significant bit first.
struct PackedImage {
    // rowBytes must be declared before bytes, because members are initialised in declaration order
    // and each row is sized from it. A width of 41 gives (41 + 7) / 8 = 6 bytes. The row pointers
    // lead into the inner vectors, so a copied picture would still point at the original's pixels.
    PackedImage(int width, int height) : rowBytes((width + 7) / 8), bytes(height, std::vector<uint8_t>(rowBytes)) {
        for (auto& row : bytes) rows.push_back(row.data());
    }
    // x = 13 lands in byte 1 with mask 0x80 >> 5 = 0x04. Bits are only ever added, and x and y
    // must lie within the picture.
    void Set(int x, int y) { bytes[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8)); }
    // The record borrows the picture's pointer array, so the picture must outlive it, and a later
    // change to rows shows in cells made earlier. Bottom and right are exclusive: top 0 and bottom
    // 40 cover rows 0 to 39.
    CharImage Cell(int top, int bottom, int left, int right, int extent1, int extent2) {
        CharImage image{};
        image.mode = ModeStandard;
        image.rows = rows.data();
        image.top = top;
        image.bottom = bottom;
        image.left = left;
        image.right = right;
        image.extent1 = extent1;
        image.extent2 = extent2;
        return image;
    }
    int rowBytes;
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<uint8_t*> rows;
};

// A fixed nonzero fill makes even a stray write of zero visible to IsUntouched.
RecogResult Untouched() {
    RecogResult result;
    std::memset(&result, 0xAB, sizeof(result));
    return result;
}

bool IsUntouched(const RecogResult& result) {
    RecogResult fresh = Untouched();
    return std::memcmp(&result, &fresh, sizeof(result)) == 0;
}

class Recognition : public testing::Test {
protected:
    // LoadTestModel is handed the address of directory, and the teardown removes that directory
    // after freeing the library. ResultFilling inherits both functions, so its suite loads and
    // frees a model of its own.
    static void SetUpTestSuite() { ASSERT_EQ(LoadTestModel(MakeTestModel(), ModeStandard, &directory), StatusOk); }
    static void TearDownTestSuite() {
        LibraryParams params{0, ModeStandard};
        FreeJapaneseLibrary(&params);
        std::filesystem::remove_all(directory);
    }
    static std::string directory;
};
std::string Recognition::directory;

// Checks the status and the result together: a rejected call must leave each byte of the result as
// it was.
TEST_F(Recognition, BadCallsAreRejectedBeforeAnythingIsWritten) {
    PackedImage picture(40, 40);
    struct Case {
        const char* what;
        CharImage image;
    };
    std::vector<Case> cases;
    // Each case starts from the same acceptable cell and changes one thing, so the rejection can
    // only come from that change. The cell is 40 x 40, and its larger extent of 40 gives a work
    // side of 41.
    auto with = [&](const char* what, auto change) {
        CharImage image = picture.Cell(0, 40, 0, 40, 40, 31);
        change(image);
        cases.push_back({what, image});
    };
    with("mode 5", [](CharImage& i) { i.mode = 5; });
    with("negative top", [](CharImage& i) { i.top = -1; });
    with("negative left", [](CharImage& i) { i.left = -1; });
    // The side is the larger extent plus one, so both extents have to drop: 38 gives 39, one short
    // of the 40 rows. Lowering only one would leave the side at 41 or 32 according to the other.
    with("region taller than the work side", [](CharImage& i) { i.extent1 = i.extent2 = 38; });
    with("region wider than the work side", [](CharImage& i) {
        i.bottom = 0;  // empty, yet its width would still reach past the square
        i.right = 1000;
    });
    with("extent above 65534", [](CharImage& i) { i.extent2 = 65535; });
    // Both are lowered because the larger one decides; -1 is still accepted, as the work side test
    // shows.
    with("extent below -1", [](CharImage& i) { i.extent1 = i.extent2 = -2; });
    with("null rows", [](CharImage& i) { i.rows = nullptr; });
    for (const Case& c : cases) {
        RecogResult result = Untouched();
        EXPECT_EQ(RecogJapaneseChar(&c.image, &result), StatusBadParameter) << c.what;
        EXPECT_TRUE(IsUntouched(result)) << c.what;
    }
    // One null pointer among the region's rows is enough for a rejection. It is set only after the
    // loop, because the cells above share this pointer array and would otherwise be rejected for
    // this reason instead of their own.
    picture.rows[17] = nullptr;
    CharImage image = picture.Cell(0, 40, 0, 40, 40, 31);
    RecogResult result = Untouched();
    EXPECT_EQ(RecogJapaneseChar(&image, &result), StatusBadParameter);
    EXPECT_EQ(RecogJapaneseChar(nullptr, &result), StatusBadParameter);
    EXPECT_EQ(RecogJapaneseChar(&image, nullptr), StatusBadParameter);
    EXPECT_TRUE(IsUntouched(result));
}

// Only bit 1 decides: 0x02, 0x03 and 0xFE have it and are refused, while 0xFC has all the higher
// bits but not this one and passes. The flags reach the store even when the call is refused.
TEST_F(Recognition, CharsetFlagsBitOneIsRejectedAndTheOthersIgnored) {
    PackedImage picture(8, 8);
    for (uint8_t flags : {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0xFC, 0xFE}) {
        CharImage image = picture.Cell(0, 8, 0, 8, 8, 8);
        image.charsetFlags = flags;
        RecogResult result = Untouched();
        int32_t expected = (flags & 2) ? StatusBadParameter : StatusOk;
        EXPECT_EQ(RecogJapaneseChar(&image, &result), expected) << int(flags);
        EXPECT_EQ(modelStore.charsetFlags, flags);
        if (expected != StatusOk) {
            EXPECT_TRUE(IsUntouched(result));
        }
    }
}

// The side is the larger extent plus one, but at least 1: extents 40 and 31 give 41 in either
// order, and -1 with -1 would give 0 and is raised to 1. The region is empty, so the extents alone
// vary.
TEST_F(Recognition, WorkSideFollowsTheLargerExtent) {
    PackedImage picture(8, 8);
    struct Case {
        int extent1, extent2, side;
    } cases[] = {{-1, -1, 1}, {40, 31, 41}, {31, 40, 41}, {0, -1, 1}, {65534, 7, 65535}};
    for (const Case& c : cases) {
        CharImage image = picture.Cell(0, 0, 0, 0, c.extent1, c.extent2);
        RecogResult result;
        ASSERT_EQ(RecogJapaneseChar(&image, &result), StatusOk);
        EXPECT_EQ(modelStore.workSide, c.side) << c.extent1 << " " << c.extent2;
    }
}

TEST_F(Recognition, EmptyRegionRunsToTheEndWithAnEmptyImage) {
    PackedImage picture(8, 8);
    picture.Set(3, 3);
    // Top equals bottom, so the region has no rows although it spans eight columns.
    CharImage image = picture.Cell(5, 5, 0, 8, 8, 8);
    image.rows = nullptr;  // an empty region reads no row
    RecogResult result;
    ASSERT_EQ(RecogJapaneseChar(&image, &result), StatusOk);
    EXPECT_EQ(modelStore.aspectClass, -1);
}

TEST_F(Recognition, WorkBitmapAllocationFailureLeavesTheResultUntouched) {
    PackedImage picture(8, 8);
    CharImage image = picture.Cell(0, 8, 0, 8, 8, 8);
    RecogResult result = Untouched();
    {
        // The inner block limits the guard's lifetime to this one call, so the comparison below
        // runs after it is gone.
        AllocationFailure fail(0);
        EXPECT_EQ(RecogJapaneseChar(&image, &result), StatusNoMemory);
    }
    EXPECT_TRUE(IsUntouched(result));
}

// Frees the library first because the model is global to the process and an earlier suite may have
// used it. The same cell is accepted with a model loaded, so the missing model is the only reason
// left for the refusal.
TEST(RecognitionWithoutModel, ReturnsBadParameter) {
    LibraryParams params{0, ModeStandard};
    FreeJapaneseLibrary(&params);
    PackedImage picture(8, 8);
    CharImage image = picture.Cell(0, 8, 0, 8, 8, 8);
    RecogResult result = Untouched();
    EXPECT_EQ(RecogJapaneseChar(&image, &result), StatusBadParameter);
    EXPECT_TRUE(IsUntouched(result));
}

// The region's corner (5, 3) becomes bit 0 of row 0. The point (14, 10) moves to column 9 of row
// 7, which is byte 6 * 7 + 1 = 43 with mask 0x40. The two outside points sit one column beyond
// either edge, where an off-by-one bound would let them in.
TEST(PackInputImage, CopiesTheRegionToTheOriginOfTheWorkSquare) {
    PackedImage picture(40, 20);
    const int ink[][2] = {{5, 3}, {13, 3}, {14, 10}, {21, 19}, {4, 3}, {22, 5}};  // x, y
    for (auto& p : ink) picture.Set(p[0], p[1]);
    CharImage image = picture.Cell(3, 20, 5, 22, 40, 31);  // (4,3) and (22,5) lie outside
    const int side = 41, rowBytes = 6;
    std::vector<uint8_t> bitmap(rowBytes * side, 0);
    PackInputImage(image, bitmap.data(), rowBytes);
    std::vector<uint8_t> expected(rowBytes * side, 0);
    for (auto& p : ink) {
        int d = p[0] - 5, r = p[1] - 3;
        // Only columns are tested, as all the ink lies in rows 3 to 19 of the region.
        if (p[0] < 5 || p[0] >= 22) continue;
        expected[rowBytes * r + d / 8] |= static_cast<uint8_t>(0x80 >> (d % 8));
    }
    EXPECT_EQ(bitmap, expected);
}

// Regions at every bit offset, of widths from one pixel to several words,
// against the bit-by-bit rule, onto a bitmap that already holds bits (they
// stay). Each row is only as long as column right - 1 needs.
TEST(PackInputImage, MatchesTheBitByBitCopyAtAnyOffsetAndWidth) {
    // The fixed seed makes a failing trial repeatable.
    std::mt19937 random(4242);
    for (int trial = 0; trial < 600; ++trial) {
        // Left runs from 0 to 23, so the region can start in any of the first three bytes. Odd
        // trials stay within 40 columns, which gives narrow regions a large share.
        const int left = static_cast<int>(random() % 24), width = 1 + static_cast<int>(random() % (trial % 2 ? 40 : 200));
        const int top = static_cast<int>(random() % 3), height = 1 + static_cast<int>(random() % 5);
        // The spare byte that some rows get must keep its old contents, which catches a copy that
        // writes past the region's width.
        const int right = left + width, rowBytes = (width + 7) / 8 + static_cast<int>(random() % 2);
        std::vector<std::vector<uint8_t>> bytes(top + height, std::vector<uint8_t>((right - 1) / 8 + 1));
        std::vector<uint8_t*> rows;
        for (auto& row : bytes) {
            for (auto& b : row) b = static_cast<uint8_t>(random());
            rows.push_back(row.data());
        }
        CharImage image{};
        image.rows = rows.data();
        image.top = top;
        image.bottom = top + height;
        image.left = left;
        image.right = right;
        std::vector<uint8_t> bitmap(rowBytes * height);
        // About a quarter of the bytes may hold old bits; the rest are zero, so wrongly added bits
        // show as well as lost ones.
        for (auto& b : bitmap) b = random() % 4 == 0 ? static_cast<uint8_t>(random()) : 0;
        std::vector<uint8_t> expected = bitmap;
        for (int r = top; r < top + height; ++r)
            for (int c = left; c < right; ++c)
                if (rows[r][c / 8] & (0x80 >> (c % 8))) expected[rowBytes * (r - top) + (c - left) / 8] |= static_cast<uint8_t>(0x80 >> ((c - left) % 8));
        PackInputImage(image, bitmap.data(), rowBytes);
        ASSERT_EQ(bitmap, expected) << "left " << left << " width " << width;
    }
}

// The fill of 9 exposes bytes left unwritten. A sum of 3 together with the three checked ones
// proves that all other bytes are 0. The last packed byte is 6 * 47 + 5 = 287, and its lowest bit
// is pixel 48 * 47 + 47 = 2303.
TEST(UnpackNormImage, OneBytePerPixelMostSignificantBitFirst) {
    uint8_t packed[288] = {};
    packed[0] = 0x81;     // pixels 0 and 7 of row 0
    packed[6 * 47 + 5] = 0x01;  // pixel 47 of row 47
    uint8_t out[2304];
    std::memset(out, 9, sizeof(out));
    UnpackNormImage(packed, out);
    int inked = 0;
    for (uint8_t v : out) inked += v;
    EXPECT_EQ(inked, 3);
    EXPECT_EQ(out[0], 1);
    EXPECT_EQ(out[7], 1);
    EXPECT_EQ(out[2303], 1);
}

// Candidate lists written straight into the store, for the steps after
// classification.
class ResultFilling : public Recognition {
protected:
    // Raw distances are 1000 plus the index, unlike any distance used here, so a copied raw value
    // can be recognised. InsertLookAlikes changes the list in place, hence a fresh SetList before
    // each call.
    void SetList(const std::vector<std::pair<uint16_t, float>>& entries) {
        Candidate* list = modelStore.candidateList;
        for (size_t i = 0; i < entries.size(); ++i)
            list[i] = Candidate{entries[i].first, 1000.0f + i, entries[i].second};
        list[entries.size()] = Candidate{kEndMark, -1.0f, -1.0f};
    }
    std::vector<std::pair<uint16_t, int16_t>> AnswerOf(const RecogResult& result) {
        std::vector<std::pair<uint16_t, int16_t>> answer;
        for (int k = 0; k < 10 && result.codes[k] != kEndMark; ++k)
            answer.push_back({result.codes[k], result.distances[k]});
        return answer;
    }
};

using Answer = std::vector<std::pair<uint16_t, int16_t>>;

// The alternate gets the smaller of its candidate's distance plus 8 and the next candidate's
// distance, which keeps the answer ascending: min(18, 30) = 18 first, then min(18, 15) = 15. It
// takes over the raw distance of its candidate.
TEST_F(ResultFilling, AlternateFollowsItsCandidateWithinEightAndBeforeTheNext) {
    RecogResult result;
    SetList({{0x3042, 10}, {0x4E00, 30}});
    InsertLookAlikes(&result);
    EXPECT_EQ(AnswerOf(result), (Answer{{0x3042, 10}, {0x3041, 18}, {0x4E00, 30}}));
    EXPECT_EQ(result.distances[3], 0x7FFF);
    const Candidate* list = modelStore.candidateList;
    EXPECT_EQ(list[1].id, 0x3041);
    EXPECT_EQ(list[1].rawDistance, list[0].rawDistance);
    EXPECT_EQ(list[3].id, kEndMark);

    SetList({{0x3042, 10}, {0x4E00, 15}});
    InsertLookAlikes(&result);
    EXPECT_EQ(AnswerOf(result), (Answer{{0x3042, 10}, {0x3041, 15}, {0x4E00, 15}}));
}

// With no next candidate only the cap limits the sum: 20 + 8 = 28, but 250 + 8 = 258 becomes 254.
TEST_F(ResultFilling, AlternateAfterTheLastCandidateTakesItsOwnDistancePlusEight) {
    RecogResult result;
    SetList({{0x4E00, 7}, {0x30C3, 20}});
    InsertLookAlikes(&result);
    EXPECT_EQ(AnswerOf(result), (Answer{{0x4E00, 7}, {0x30C3, 20}, {0x30C4, 28}}));
    SetList({{0x30C3, 250}});
    InsertLookAlikes(&result);
    EXPECT_EQ(AnswerOf(result), (Answer{{0x30C3, 250}, {0x30C4, 254}}));
}

// The tenth slot is kept for the end mark, whose distance is 0x7FFF. In the last part the
// candidate at index 7 has distance 17, so its alternate gets min(25, 18) = 18 and takes the ninth
// place.
TEST_F(ResultFilling, NineEntriesAtMost) {
    RecogResult result;
    std::vector<std::pair<uint16_t, float>> ten;
    for (int i = 0; i < 10; ++i) ten.push_back({static_cast<uint16_t>(0x4E00 + i), 10.0f + i});
    SetList(ten);
    InsertLookAlikes(&result);
    EXPECT_EQ(AnswerOf(result).size(), 9u);
    EXPECT_EQ(result.codes[9], kEndMark);
    EXPECT_EQ(result.distances[9], 0x7FFF);

    ten[8].first = 0x3042;  // its alternate would be a tenth entry
    SetList(ten);
    InsertLookAlikes(&result);
    EXPECT_EQ(AnswerOf(result).size(), 9u);
    EXPECT_EQ(result.codes[8], 0x3042);

    ten[8].first = 0x4E08;
    ten[7].first = 0x3042;  // its alternate pushes the ninth candidate out
    SetList(ten);
    InsertLookAlikes(&result);
    EXPECT_EQ(AnswerOf(result).back(), (std::pair<uint16_t, int16_t>{0x3041, 18}));
    EXPECT_EQ(result.codes[9], kEndMark);
}

// The pairing works one way: these codes are the alternates of 0x3042 and 0x30C3 and bring in
// nothing themselves.
TEST_F(ResultFilling, AnAlternateAloneTriggersNothing) {
    RecogResult result;
    SetList({{0x3041, 12}, {0x30C4, 13}});
    InsertLookAlikes(&result);
    EXPECT_EQ(AnswerOf(result), (Answer{{0x3041, 12}, {0x30C4, 13}}));
}

TEST(CutDistance, TruncatesAndCapsAt254) {
    EXPECT_EQ(CutDistance(254.7f), 254);
    EXPECT_EQ(CutDistance(253.9f), 253);
    EXPECT_EQ(CutDistance(5.0f), 5);
    EXPECT_EQ(CutDistance(1e30f), 254);
    EXPECT_EQ(CutDistance(NAN), 254);
    EXPECT_EQ(CutDistance(INFINITY), 254);
    EXPECT_EQ(CutDistance(-INFINITY), 254);
    // Negative distances keep the low 16 bits of their whole part, also
    // beyond the range of any integer type (a multiple of 65536 there).
    EXPECT_EQ(CutDistance(-70000.5f), -4464);
    // This is the first float below -2^63, just outside the range of a 64-bit integer, where a
    // plain conversion would be undefined.
    EXPECT_EQ(CutDistance(-0x1.000002p63f), 0);
    EXPECT_EQ(CutDistance(-1e30f), 0);
}

// The length alone ends the search: 0xFFFF is found like any other code, and a length of 0 finds
// nothing.
TEST(FindCode, FirstMatchOrMinusOne) {
    const uint16_t table[] = {7, 0xFFFF, 7};
    EXPECT_EQ(FindCode(7, table, 3), 0);
    EXPECT_EQ(FindCode(0xFFFF, table, 3), 1);
    EXPECT_EQ(FindCode(8, table, 3), -1);
    EXPECT_EQ(FindCode(7, table, 0), -1);
}

// The fourth distance over the best must exceed 1.4, the second over the best 1.1: 14.5 / 10 =
// 1.45 and 11.5 / 10 = 1.15 set both flags. Precision matters for the equal case, since 11 / 10 as
// a float is slightly above the double 1.1 and would pass against that.
TEST_F(ResultFilling, ConfidenceFlagsCompareStrictlyInSinglePrecision) {
    struct Case {
        std::vector<float> distances;
        int32_t fourth, second;
    } cases[] = {
        {{10, 11.5f, 12, 14.5f}, 1, 1},
        {{10, 11, 12, 14}, 0, 0},        // 1.1 and 1.4 exactly are not above
        {{0, 0.5f, 1, 1.5f}, 1, 0},      // den 1 when the best is 0
        {{10, 20}, 1, 1},                // no fourth candidate: infinitely distant
        {{10}, 1, 1},
        {{}, 0, 0},                      // no answer is clear of nothing
    };
    for (const Case& c : cases) {
        std::vector<std::pair<uint16_t, float>> entries;
        for (float d : c.distances) entries.push_back({0x4E00, d});
        SetList(entries);
        RecogResult result;
        SetConfidenceFlags(&result);
        EXPECT_EQ(result.clearOfFourth, c.fourth) << c.distances.size();
        EXPECT_EQ(result.clearOfSecond, c.second) << c.distances.size();
    }
}

}  // namespace
