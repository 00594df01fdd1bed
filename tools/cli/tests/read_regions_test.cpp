// `ovilen read` on pages with ink that is not text: a ruled table read
// cell by cell with its grid given as a region in JSON and hOCR, and
// pages of no text at all that read as nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <random>
#include <regex>

#include <allheaders.h>

#include "program_fixture.h"
#include "text/utf8.h"

namespace {

void Fill(Picture& picture, int left, int top, int width, int height) {
    for (int y = top; y < top + height; ++y)
        for (int x = left; x < left + width; ++x) picture[y][x] = '#';
}

// count squares 16 pixels a side at a pitch of 20 from (left, top).
void Squares(Picture& picture, int left, int top, int count) {
    for (int k = 0; k < count; ++k) Fill(picture, left + 20 * k, top, 16, 16);
}

// Two rows of two cells ruled all round, three squares in each, and a
// rule across the page under the table.
Picture RuledTable() {
    Picture picture(260, std::string(300, '.'));
    for (int r = 0; r <= 2; ++r) Fill(picture, 20, 20 + 70 * r, 242, 2);
    for (int c = 0; c <= 2; ++c) Fill(picture, 20 + 120 * c, 20, 2, 142);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) Squares(picture, 45 + 120 * c, 47 + 70 * r, 3);
    Fill(picture, 20, 210, 260, 2);
    return picture;
}

std::string CheckPages(const std::string& form, const std::string& path) {
    std::string command = "/usr/bin/python3 " + std::string(OVILEN_CHECK_PAGES) + " " + form + " '" + path + "'";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

size_t Characters(const std::string& text) {
    size_t count = 0;
    for (char32_t c : DecodeUtf8(text).value_or(std::vector<char32_t>{})) count += c != '\n' && c != ' ';
    return count;
}

TEST_F(Program, RuledTableReadsCellByCellAndGivesItsGridAndRule) {
    std::string page = Write("table.pbm", RuledTable());
    ProgramRun text = Run({"read", page});
    ASSERT_EQ(text.exitStatus, 0) << text.err;
    std::vector<std::string> lines = Lines(text.out);
    ASSERT_EQ(lines.size(), 7u) << text.out;  // four cells, a blank line between
    for (size_t k = 0; k < lines.size(); k += 2) EXPECT_EQ(Characters(lines[k]), 3u) << text.out;

    ProgramRun json = Run({"read", "--json", page});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(CheckPages("json", Write("table.json", std::vector<uint8_t>(json.out.begin(), json.out.end()))),
              "pages 1 blocks 4 lines 4 characters 12 regions 2\n");
    EXPECT_NE(json.out.find(R"("regions":[{"kind":"table","box":[20,20,262,162]},{"kind":"separator","box":[20,210,280,212]}])"),
              std::string::npos)
        << json.out;

    ProgramRun hocr = Run({"read", "--hocr", page});
    ASSERT_EQ(hocr.exitStatus, 0) << hocr.err;
    EXPECT_EQ(CheckPages("hocr", Write("table.hocr", std::vector<uint8_t>(hocr.out.begin(), hocr.out.end()))),
              "ocr_page 1 ocr_carea 4 ocr_par 4 ocr_line 4 ocrx_word 4 ocrx_cword 12 ocr_separator 1 ocr_table 1\n");
    EXPECT_NE(hocr.out.find("<div class=\"ocr_table\" id=\"region_1_1\" title=\"bbox 20 20 262 162\"></div>"),
              std::string::npos)
        << hocr.out;
}

// A grey page with two lines of squares on white and two in a light grey
// box: the box is given as a shaded region, and all four lines are read.
TEST_F(Program, ShadedBoxIsARegionAndItsTextRead) {
    OwnedPix grey(pixCreate(300, 260, 8));
    pixSetAllArbitrary(grey.get(), 245);
    BOX* box = boxCreate(10, 120, 280, 110);
    pixSetInRectArbitrary(grey.get(), box, 205);
    boxDestroy(&box);
    for (int top : {20, 50, 150, 180})
        for (int k = 0; k < 8; ++k) {
            BOX* square = boxCreate(30 + 20 * k, top, 16, 16);
            pixSetInRectArbitrary(grey.get(), square, 30);
            boxDestroy(&square);
        }
    ProgramRun json = Run({"read", "--json", Write("shaded.png", EncodePix(grey, IFF_PNG))});
    ASSERT_EQ(json.exitStatus, 0) << json.err;
    EXPECT_EQ(CheckPages("json", Write("shaded.json", std::vector<uint8_t>(json.out.begin(), json.out.end()))),
              "pages 1 blocks 2 lines 4 characters 32 regions 1\n");
    std::smatch shade;
    ASSERT_TRUE(std::regex_search(json.out, shade, std::regex(R"re(\{"kind":"shade","box":\[(\d+),(\d+),(\d+),(\d+)\]\})re")))
        << json.out;
    EXPECT_NEAR(std::stoi(shade[1]), 10, 8);
    EXPECT_NEAR(std::stoi(shade[2]), 120, 8);
    EXPECT_NEAR(std::stoi(shade[3]), 290, 8);
    EXPECT_NEAR(std::stoi(shade[4]), 230, 8);
}

// Grey pages the size of a page at 100 dpi, none holding text.
Picture NoisePage(double share, int grain, uint32_t seed) {
    Picture picture(1169, std::string(827, '.'));
    std::mt19937 random(seed);
    std::bernoulli_distribution inked(share);
    for (int y = 0; y + grain <= 1169; y += grain)
        for (int x = 0; x + grain <= 827; x += grain)
            if (inked(random)) Fill(picture, x, y, grain, grain);
    return picture;
}

TEST_F(Program, PagesWithoutTextReadAsNothing) {
    Picture black(1169, std::string(827, '#'));
    Picture figure(1169, std::string(827, '.'));
    for (int x = 80; x <= 720; x += 80) Fill(figure, x, 80, 2, 960);
    for (int y = 80; y <= 1040; y += 80) Fill(figure, 80, y, 642, 2);
    Picture photograph(1169, std::string(827, '.'));
    Picture speckle = NoisePage(0.3, 2, 5);
    for (int y = 60; y < 1060; ++y) photograph[y].replace(60, 700, speckle[y].substr(60, 700));
    std::vector<std::pair<const char*, Picture>> pages = {
        {"black", black}, {"noise", NoisePage(0.5, 1, 3)}, {"photograph", photograph}, {"figure", figure}};
    for (const auto& [name, picture] : pages) {
        SCOPED_TRACE(name);
        ProgramRun run = Run({"read", Write(std::string(name) + ".png", EncodePng(picture, false, 20, 235))});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(Characters(run.out), 0u) << run.out;
    }
}

}  // namespace
