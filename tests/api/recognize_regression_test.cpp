// Records that the fuzzer found to break the driver, kept as regression
// cases: each must be answered as the contract says, with no fault.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>

#include "model/model_store.h"
#include "ovilen.h"
#include "support/model_files.h"

namespace {

struct RegionCase {
    const char* name;
    int32_t top, bottom, left, right;
};

void PrintTo(const RegionCase& c, std::ostream* out) { *out << c.name; }

class EmptyRegionFarApart : public testing::TestWithParam<RegionCase> {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(LoadTestModel(MakeTestModel(), ModeStandard), StatusOk); }
    static void TearDownTestSuite() {
        LibraryParams params{0, ModeStandard};
        FreeJapaneseLibrary(&params);
    }
};

// The ends of an empty region lie so far apart that their difference does
// not fit 32 bits; the box must still be the empty one, not a wrapped one.
TEST_P(EmptyRegionFarApart, IsRecognisedAsAnEmptyImage) {
    const RegionCase& c = GetParam();
    CharImage image{};
    image.mode = ModeStandard;
    image.top = c.top;
    image.bottom = c.bottom;
    image.left = c.left;
    image.right = c.right;
    image.extent1 = 40;
    image.extent2 = 40;
    RecogResult result{};
    EXPECT_EQ(RecogJapaneseChar(&image, &result), StatusOk);
    EXPECT_EQ(modelStore.aspectClass, -1);
}

INSTANTIATE_TEST_SUITE_P(Regions, EmptyRegionFarApart,
                         testing::Values(RegionCase{"RowsWrap", 654311424, -1560281088, 0, 0},
                                         RegionCase{"ColumnsWrap", 0, 10, 2147483000, -2147483000},
                                         RegionCase{"BothWrap", 2147483647, -2147483648, 2147483647, -2147483648}),
                         [](const testing::TestParamInfo<RegionCase>& info) { return info.param.name; });

}  // namespace
