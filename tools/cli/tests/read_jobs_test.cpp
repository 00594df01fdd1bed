// ovilen read in several worker processes prints what one process prints:
// pages in input order, the form feeds between them, hOCR numbered through
// the whole document (and ALTO and TSV too), a bad image reported in its
// place.
#include <gtest/gtest.h>

#include <regex>

#include "program_fixture.h"

namespace {

// The picture is 20 + 20 * count wide, and mark k fills columns 10 + 20k to 23 + 20k of rows 5 to
// 24. Three marks need 80 columns, the last ending at column 63, so the ink stays inside.
Picture Marks(int count) {
    Picture picture(30, std::string(20 + 20 * count, '.'));
    for (int k = 0; k < count; ++k)
        for (int y = 5; y < 25; ++y)
            for (int x = 10 + 20 * k; x < 24 + 20 * k; ++x) picture[y][x] = '#';
    return picture;
}

TEST_F(Program, ReadInWorkersPrintsWhatOneProcessPrints) {
    std::vector<std::string> images = {
        Write("blank.pbm", Picture(20, std::string(20, '.'))),
        Write("one.pbm", Marks(1)),
        Write("bad.png", std::vector<uint8_t>{'n', 'o'}),
        Write("pages.tif", EncodeTiffPages({Marks(2), Picture(10, std::string(10, '.')), Marks(3)})),
        Write("two.pbm", Marks(2)),
    };
    for (const char* form : {"--json", "--hocr", "--alto", "--tsv", ""}) {
        std::vector<std::string> arguments = {"read", "--horizontal"};
        // The empty form stands for plain text and is left out, since an empty argument would be
        // passed on as one of its own.
        if (*form) arguments.push_back(form);
        arguments.insert(arguments.end(), images.begin(), images.end());
        std::vector<std::string> alone = arguments, pooled = arguments;
        // Inserting at begin() + 1 puts the option right after "read", so the two runs differ in
        // the number of jobs alone.
        alone.insert(alone.begin() + 1, {"--jobs", "1"});
        pooled.insert(pooled.begin() + 1, {"--jobs", "3"});
        ProgramRun one = Run(alone), three = Run(pooled);
        // bad.png makes the status 1 though the other images are read.
        EXPECT_EQ(one.exitStatus, 1) << form;
        EXPECT_EQ(three.exitStatus, 1) << form;
        EXPECT_EQ(three.out, one.out) << form;
        EXPECT_EQ(three.err, one.err) << form;
        EXPECT_EQ(Lines(three.err).size(), 1u) << three.err;
        if (std::string(form) == "--hocr") {
            std::string pages;
            std::regex page("id=\"page_(\\d+)\"[^>]*ppageno (\\d+)");
            for (std::sregex_iterator it(three.out.begin(), three.out.end(), page), end; it != end; ++it)
                pages += (*it)[1].str() + "/" + (*it)[2].str() + " ";
            // Six pages are numbered: blank, one, the three of pages.tif, and two. bad.png takes
            // no number. The ids count from 1 and ppageno from 0.
            EXPECT_EQ(pages, "1/0 2/1 3/2 4/3 5/4 6/5 ");
        }
        if (*form == '\0') {
            // rfind from position 0 is a test of the prefix: the blank page prints no text, so the
            // separator comes first.
            EXPECT_EQ(three.out.rfind("\f\n", 0), 0u) << "the blank first page still counts";
        }
    }
}

}  // namespace
