// `ovilen read` over pages: several images and pages in one call, bad ones
// among them, and the three output forms.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <algorithm>
#include <regex>

#include "image/ink_image.h"
#include "program_fixture.h"
#include "text/utf8.h"

namespace {

// Squares of ink 16 pixels a side at a pitch of 20, count a line, in lines
// whose tops are given, from column 10.
void DrawLines(Picture& picture, std::initializer_list<int> tops, int count) {
    // Nothing is clipped: the picture must be at least 20 * count + 6 columns wide and reach 16
    // rows below the last top. Five squares need 106 columns.
    for (int top : tops)
        for (int k = 0; k < count; ++k)
            for (int y = top; y < top + 16; ++y)
                for (int x = 10 + 20 * k; x < 26 + 20 * k; ++x) picture[y][x] = '#';
}

// Two blocks: two lines of five squares, and far below, one of three.
Picture TwoBlocks() {
    // The first two lines are 8 blank rows apart, rows 36 to 43, while 90 blank rows, 60 to 149,
    // come before the third. That difference is what makes two blocks of the three lines.
    Picture picture(200, std::string(140, '.'));
    DrawLines(picture, {20, 44}, 5);
    DrawLines(picture, {150}, 3);
    return picture;
}

// Counts code points, not bytes, and counts spaces too. Text that is not valid UTF-8 counts as 0,
// so it fails the checks for a positive number of characters.
size_t Characters(const std::string& line) { return DecodeUtf8(line).value_or(std::vector<char32_t>{}).size(); }

TEST_F(Program, ReadPrintsTheLinesOfEachBlockWithABlankLineBetween) {
    ProgramRun run = Run({"read", Write("page.pbm", TwoBlocks())});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u) << run.out;
    EXPECT_EQ(Characters(lines[0]), 5u) << lines[0];
    EXPECT_EQ(Characters(lines[1]), 5u) << lines[1];
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(Characters(lines[3]), 3u) << lines[3];
}

// Sets up five inputs, good and bad by turns, for the tests of each output form. They share
// Arguments for the command line and ExpectedErrors for what must be reported, so the same totals
// hold in every form.
class ReadPages : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        Picture blank(40, std::string(60, '.'));
        Picture line = blank;
        DrawLines(line, {10}, 2);
        page = Write("page.pbm", TwoBlocks());
        // This path is only named and no file is written there, so opening it fails.
        missing = Path("missing.png");
        // The blank page is in the middle, so a form that dropped it would give the third page the
        // wrong number.
        book = Write("book.tif", EncodeTiffPages({line, blank, TwoBlocks()}));
        std::vector<uint8_t> png = EncodePng(TwoBlocks(), false, 0, 255);
        // Half of the file still starts with the PNG signature, so it is reported as an unreadable
        // PNG and not as an unknown kind of file.
        png.resize(png.size() / 2);
        cut = Write("cut.png", png);
        grey = Write("grey.png", EncodePng(line, true, 60, 230));
    }

    // Adds the images after the options in a fixed order: page, missing, book, cut, grey. The page
    // lists and numbers expected in the tests follow this order.
    std::vector<std::string> Arguments(std::vector<std::string> options) const {
        for (const std::string& image : {page, missing, book, cut, grey}) options.push_back(image);
        return options;
    }

    // The errors come in input order, missing before cut.
    std::string ExpectedErrors() const {
        return "ovilen: " + missing + ": cannot open: No such file or directory\n" + "ovilen: " + cut +
               ": not a readable PNG image\n";
    }

    std::string page, missing, book, cut, grey;
};

// page.pbm, the three pages of book.tif and grey.png; a form feed line
// between pages, none for the blank page's text.
TEST_F(ReadPages, TextOfEveryPageInOrderAndEachBadImageReported) {
    ProgramRun run = Run(Arguments({"read"}));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, ExpectedErrors());
    std::vector<std::string> lines = Lines(run.out);
    std::vector<size_t> sizes;
    // A form feed line is noted as 99, more than any line here has characters, so it cannot be
    // taken for a line of text.
    for (const std::string& line : lines) sizes.push_back(line == "\f" ? 99 : Characters(line));
    // Five pages have four separators. The two 99s side by side enclose the blank page, and each 0
    // is the empty line between the blocks of a TwoBlocks page.
    EXPECT_EQ(sizes, (std::vector<size_t>{5, 5, 0, 3, 99, 2, 99, 99, 5, 5, 0, 3, 99, 2})) << run.out;
}

TEST_F(ReadPages, JsonHasOneObjectPerPageWithBoxesInsideEachOther) {
    ProgramRun run = Run(Arguments({"read", "--json"}));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, ExpectedErrors());
    std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u) << run.out;
    // regex_match wants the whole line, so the order of the fields is checked as well, and nothing
    // may follow the blocks.
    std::regex head(R"re(\{"file":"([^"]*)","page":(\d+),"width":(\d+),"height":(\d+),"blocks":\[(.*)\]\})re");
    // Page numbers start again at 1 in each file, unlike the numbers in the hOCR, ALTO and TSV
    // forms.
    std::vector<std::pair<std::string, int>> pages = {{page, 1}, {book, 1}, {book, 2}, {book, 3}, {grey, 1}};
    for (size_t k = 0; k < lines.size(); ++k) {
        std::smatch match;
        ASSERT_TRUE(std::regex_match(lines[k], match, head)) << lines[k];
        EXPECT_EQ(match[1], pages[k].first);
        EXPECT_EQ(std::stoi(match[2]), pages[k].second);
    }
    EXPECT_NE(lines[2].find("\"blocks\":[]"), std::string::npos) << lines[2];
    std::string json = Write("pages.json", std::vector<uint8_t>(run.out.begin(), run.out.end()));
    // A TwoBlocks page has 2 blocks, 3 lines and 5 + 5 + 3 = 13 characters, a small page 1, 1 and
    // 2. Two of each and the blank page make 6, 8 and 30.
    EXPECT_EQ(CheckPages("json", {json}), "pages 5 blocks 6 lines 8 characters 30\n");
}

TEST_F(ReadPages, HocrIsOneWellFormedDocumentOfEveryPage) {
    ProgramRun run = Run(Arguments({"read", "--hocr"}));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, ExpectedErrors());
    std::string hocr = Write("pages.hocr", std::vector<uint8_t>(run.out.begin(), run.out.end()));
    // Pages: 5; blocks 2 + 1 + 0 + 2 + 1; lines 3 + 1 + 0 + 3 + 1; a word
    // per line; characters 13 + 2 + 13 + 2.
    EXPECT_EQ(CheckPages("hocr", {hocr}), "ocr_page 5 ocr_carea 6 ocr_par 6 ocr_line 8 ocrx_word 8 ocrx_cword 30\n");
    // The book's first page is the second of the document: id page_2 counts from 1 and ppageno 1
    // from 0, both running on across files.
    EXPECT_NE(run.out.find("<div class=\"ocr_page\" id=\"page_2\" title=\"image &quot;" + book +
                           "&quot;; bbox 0 0 60 40; ppageno 1\">"),
              std::string::npos)
        << run.out;
}

// Pages 5; blocks 2 + 1 + 0 + 2 + 1; lines 3 + 1 + 0 + 3 + 1, a word each.
TEST_F(ReadPages, AltoIsOneWellFormedDocumentOfEveryPage) {
    ProgramRun run = Run(Arguments({"read", "--alto"}));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, ExpectedErrors());
    std::string alto = Write("pages.xml", std::vector<uint8_t>(run.out.begin(), run.out.end()));
    // Each line is a single word, so there are as many String elements as lines and no SP element
    // between words.
    EXPECT_EQ(CheckPages("alto", {alto}), "Page 5 TextBlock 6 TextLine 8 String 8 SP 0\n");
    EXPECT_NE(run.out.find("<fileName>" + page + "</fileName>"), std::string::npos) << run.out;
    // The third page of the document is the blank one of the book, which keeps its number and its
    // size.
    EXPECT_NE(run.out.find("<Page ID=\"page_3\" PHYSICAL_IMG_NR=\"3\" WIDTH=\"60\" HEIGHT=\"40\">"), std::string::npos)
        << run.out;
}

TEST_F(ReadPages, TsvHasTesseractsColumnsAndLevels) {
    ProgramRun run = Run(Arguments({"read", "--tsv"}));
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, ExpectedErrors());
    std::string tsv = Write("pages.tsv", std::vector<uint8_t>(run.out.begin(), run.out.end()));
    EXPECT_EQ(CheckPages("tsv", {tsv}), "page 5 block 6 paragraph 6 line 8 word 8\n");
    // The row of the blank page: level 1, page 3, zeros for block, paragraph, line, word, left and
    // top, then the size 60 by 40, a confidence of -1 and an empty text.
    EXPECT_NE(run.out.find("\n1\t3\t0\t0\t0\t0\t0\t0\t60\t40\t-1\t\n"), std::string::npos) << run.out;
}

TEST_F(Program, XmlFormsEscapeWhatXmlReserves) {
    Picture line(40, std::string(60, '.'));
    DrawLines(line, {10}, 2);
    // A control character and numbers too, which the numbering of the
    // pages read by workers must not take for its own marks.
    std::string odd = Write("a&b<\"c\">\xff\x01 1 2147483647.pbm", line);
    ProgramRun run = Run({"read", "--hocr", odd});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::string hocr = Write("odd.hocr", std::vector<uint8_t>(run.out.begin(), run.out.end()));
    EXPECT_EQ(CheckPages("hocr", {hocr}), "ocr_page 1 ocr_carea 1 ocr_par 1 ocr_line 1 ocrx_word 1 ocrx_cword 2\n");
    // The byte FF is not valid UTF-8 and the control character 01 is not allowed in XML, so each
    // is replaced by U+FFFD, written EF BF BD. The numbers in the name must come out unchanged.
    EXPECT_NE(run.out.find("a&amp;b&lt;&quot;c&quot;&gt;\xEF\xBF\xBD\xEF\xBF\xBD 1 2147483647.pbm&quot;; bbox 0 0 60 40; ppageno 0"),
              std::string::npos)
        << run.out;
    run = Run({"read", "--alto", odd});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::string alto = Write("odd.xml", std::vector<uint8_t>(run.out.begin(), run.out.end()));
    EXPECT_EQ(CheckPages("alto", {alto}), "Page 1 TextBlock 1 TextLine 1 String 1 SP 0\n");
    // In ALTO the name is the text of an element and not part of an attribute, yet it is escaped
    // in the same way, quotes included.
    EXPECT_NE(run.out.find("<fileName>" + work_ + "/a&amp;b&lt;&quot;c&quot;&gt;\xEF\xBF\xBD\xEF\xBF\xBD 1 2147483647.pbm</fileName>"),
              std::string::npos)
        << run.out;
}

TEST_F(ReadPages, HocrMarksVerticalBlocksWithTheirWritingMode) {
    const char kMode[] = "style=\"writing-mode: vertical-rl\"";
    // The run without --vertical shows that the style is not simply written for every block, so
    // finding it in the next run means something.
    EXPECT_EQ(Run({"read", "--hocr", page}).out.find(kMode), std::string::npos);
    ProgramRun run = Run({"read", "--hocr", "--vertical", page});
    EXPECT_NE(run.out.find(kMode), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("ocrp_lang"), std::string::npos);
}

// A page of ten lines of twenty hollow squares turned by 2 degrees: the
// layout straightens it, and the boxes printed must be those of the page
// given, so they hold its ink. (Solid squares would cover half the page,
// as no print does: the layout takes such ink for a picture.)
TEST_F(Program, BoxesOfAStraightenedPageLieOnThePageAsGiven) {
    Picture picture(300, std::string(460, '.'));
    DrawLines(picture, {20, 44, 68, 92, 116, 140, 164, 188, 212, 236}, 20);
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 460; ++x)
            if ((y - 20) % 24 >= 3 && (y - 20) % 24 < 13 && (x - 10) % 20 >= 3 && (x - 10) % 20 < 13) picture[y][x] = '.';
    // The angle is wanted in radians. The turned picture keeps its size, which the loops over 300
    // rows and 460 columns below rely on, and the corners laid bare are filled with white.
    OwnedPix turned(pixRotateShearCenter(PixOf(picture, 1, 0, 0).get(), 2.0f * 3.14159265f / 180.0f, L_BRING_IN_WHITE));
    ProgramRun run = Run({"read", "--json", Write("turned.png", EncodePix(turned, IFF_PNG))});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<PixelRect> boxes;
    // Asking for "candidates" right after the box picks out the boxes of characters, 10 lines of
    // 20, and passes over those of lines and blocks.
    std::regex character(R"re("box":\[(\d+),(\d+),(\d+),(\d+)\],"candidates")re");
    for (auto it = std::sregex_iterator(run.out.begin(), run.out.end(), character); it != std::sregex_iterator(); ++it)
        boxes.push_back(PixelRect{std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
    EXPECT_EQ(boxes.size(), 200u);
    int64_t ink = 0, inside = 0;
    for (int32_t y = 0; y < 300; ++y)
        for (int32_t x = 0; x < 460; ++x) {
            l_uint32 value = 0;
            pixGetPixel(turned.get(), x, y, &value);
            if (value == 0) continue;
            ++ink;
            // any_of adds at most 1 for each pixel, so ink under two overlapping boxes is counted
            // once. The right and bottom edges lie outside a box.
            inside += std::any_of(boxes.begin(), boxes.end(), [&](const PixelRect& box) {
                return box.left <= x && x < box.right && box.top <= y && y < box.bottom;
            });
        }
    // The frames hold about 200 * 156 = 31,200 pixels of ink, so some 312 may fall outside. Boxes
    // left in the straightened page's coordinates would miss far more: 200 pixels from the centre,
    // 2 degrees is a shift of about 7 pixels.
    EXPECT_GE(inside, ink * 99 / 100) << inside << " of " << ink;
}

}  // namespace
