// ovilen inspect: what the recogniser makes of one character.
#include <gtest/gtest.h>

#include "program_fixture.h"

namespace {

// One case: the picture to inspect and the aspect line expected for it; the name becomes part of
// the test's name.
struct Shape {
    const char* name;
    Picture picture;
    const char* aspectLine;
};

// Program already brings the test base class, so the parameter comes through WithParamInterface
// rather than TestWithParam.
class InspectShape : public Program, public ::testing::WithParamInterface<Shape> {};

TEST_P(InspectShape, PrintsAspectImageAndFeatures) {
    std::string image = Write("shape.pbm", GetParam().picture);
    ProgramRun run = Run({"inspect", image});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    // 61 lines in all: three before the image, its 48 rows, two headings and 8 rows of features.
    // This is an ASSERT because the lines are indexed below.
    ASSERT_EQ(lines.size(), 3u + 48 + 2 + 8) << run.out;
    EXPECT_EQ(lines[0], image + ": " + std::to_string(GetParam().picture[0].size()) + " x " +
                            std::to_string(GetParam().picture.size()) + " cell");
    EXPECT_EQ(lines[1], GetParam().aspectLine);
    EXPECT_EQ(lines[2], "normalised image (48 x 48):");
    for (int y = 0; y < 48; ++y) EXPECT_TRUE(std::regex_match(lines[3 + y], std::regex("  [#.]{48}"))) << lines[3 + y];
    EXPECT_EQ(lines[51], "directional features (8 x 8 blocks per plane):");
    EXPECT_TRUE(std::regex_match(lines[52], std::regex(" +up +down +right +left"))) << lines[52];
    // Each row holds the four planes side by side, with 8 numbers of up to three digits for each.
    for (int by = 0; by < 8; ++by)
        EXPECT_TRUE(std::regex_match(lines[53 + by], std::regex(" ( ( {0,3}\\d{1,3}){8}){4}"))) << lines[53 + by];
}

// The ink measures 12 x 12, 26 x 2 and 2 x 26 pixels, one shape for each aspect class.
INSTANTIATE_TEST_SUITE_P(Shapes, InspectShape,
                         ::testing::Values(Shape{"Square", Block(20, 20, 4, 4, 16, 16), "aspect class: 0 (normal)"},
                                           Shape{"Dash", Block(30, 10, 2, 4, 28, 6), "aspect class: 1 (wide)"},
                                           Shape{"Stroke", Block(10, 30, 4, 2, 6, 28), "aspect class: 2 (tall)"}),
                         [](const ::testing::TestParamInfo<Shape>& info) { return info.param.name; });

// The cell leaves a margin of 2 pixels around the 12 x 12 ink, yet all 48 rows must be full: the
// ink's own bounds are scaled up, not the cell's.
TEST_F(Program, InspectDrawsASolidBlockAsFullInk) {
    ProgramRun run = Run({"inspect", "--box", "2,2,18,18", Write("block.pbm", Block(20, 20, 4, 4, 16, 16))});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_GE(lines.size(), 51u);
    EXPECT_EQ(lines[0].substr(lines[0].size() - 14), ": 16 x 16 cell");
    for (int y = 0; y < 48; ++y) EXPECT_EQ(lines[3 + y], "  " + std::string(48, '#'));
}

TEST_F(Program, InspectRefusesAnEmptyCell) {
    std::string image = Write("block.pbm", Block(20, 20, 4, 4, 16, 16));
    // The box covers columns 0 to 3, and the ink starts at column 4.
    ProgramRun run = Run({"inspect", "--box", "0,0,4,20", image});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "ovilen: " + image + ": no ink in the cell\n");
}

}  // namespace
