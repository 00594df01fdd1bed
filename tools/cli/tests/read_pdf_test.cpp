// `ovilen read` over PDF files: a scanned PDF reads as its images did, PDF
// pages mixed with images in worker processes as in one, --pages on PDF and
// TIFF files, and bad PDF files reported each on one line in its place.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <regex>

#include "program_fixture.h"
#include "support/pdf_files.h"

namespace {

// Lines of squares, count a line, 20 pixels apart, at the tops given.
Picture Lines(int width, int height, std::initializer_list<int> tops, int count) {
    // Each square is 16 pixels a side with 4 blank columns after it: with a count of 5 the ink
    // runs from column 10 to column 105.
    Picture picture(height, std::string(width, '.'));
    for (int top : tops)
        for (int k = 0; k < count; ++k)
            for (int y = top; y < top + 16; ++y)
                for (int x = 10 + 20 * k; x < 26 + 20 * k; ++x) picture[y][x] = '#';
    return picture;
}

// Holds two page pictures, each written as a PNG and also as a page of scan.pdf, so that a test
// can compare the reading of a PDF with that of the same pixels as images.
class ReadPdf : public Program {
protected:
    void SetUp() override {
        Program::SetUp();
        first = PixOf(Lines(140, 120, {20, 44}, 5), 8, 30, 225);
        second = PixOf(Lines(120, 90, {10, 50}, 4), 1, 0, 255);
        firstPng = Write("first.png", EncodePix(first, IFF_PNG));
        secondPng = Write("second.png", EncodePix(second, IFF_PNG));
        // The pages stand in the order of firstPng and secondPng; the tests pair page k + 1 of the
        // PDF with image k.
        scan = Write("scan.pdf", MakePdf({ScanPage(first, 150), ScanPage(second, 300)}));
    }

    // Puts "read --horizontal" before the arguments and returns the exit status as text, the
    // output and the errors, at indexes 0, 1 and 2. With all three in one vector, a single
    // EXPECT_EQ compares two whole runs.
    std::vector<std::string> Read(std::vector<std::string> arguments) const {
        arguments.insert(arguments.begin(), {"read", "--horizontal"});
        ProgramRun run = Run(arguments);
        return {std::to_string(run.exitStatus), run.out, run.err};
    }

    OwnedPix first, second;
    std::string firstPng, secondPng, scan;
};

// The page fields aside, the JSON of the PDF's two pages is that of the two
// images: every character, box and candidate.
TEST_F(ReadPdf, ScannedPdfReadsAsItsImages) {
    std::vector<std::string> pdf = Read({"--json", scan}), images = Read({"--json", firstPng, secondPng});
    EXPECT_EQ(pdf[0], "0") << pdf[2];
    // The :: is needed: inside this namespace the plain name Lines finds the function above that
    // draws a picture, which hides the one that splits text.
    std::vector<std::string> pdfPages = ::Lines(pdf[1]), imagePages = ::Lines(images[1]);
    ASSERT_EQ(pdfPages.size(), 2u);
    ASSERT_EQ(imagePages.size(), 2u);
    // Cuts the file and page fields from the start of a line. They must differ between the two
    // runs: the PDF has pages 1 and 2 of one file, the images are a page 1 each.
    std::regex head(R"re(^\{"file":"[^"]*","page":\d+,)re");
    for (size_t k = 0; k < 2; ++k) {
        EXPECT_NE(pdfPages[k].find("\"file\":\"" + scan + "\",\"page\":" + std::to_string(k + 1)), std::string::npos);
        EXPECT_EQ(std::regex_replace(pdfPages[k], head, ""), std::regex_replace(imagePages[k], head, ""));
    }
    // Two readings without any text would be equal as well, so this makes sure that there were
    // characters to compare.
    EXPECT_NE(pdf[1].find("\"characters\":[{"), std::string::npos) << "the pages have text";
    EXPECT_EQ(Read({scan})[1], Read({firstPng, secondPng})[1]);
}

TEST_F(ReadPdf, BadPdfFilesAreReportedInTheirPlaceInWorkersAsInOneProcess) {
    std::vector<uint8_t> cut = MakePdf({ScanPage(first, 150)});
    // A PDF ends with its trailer, so keeping the first third leaves a file that starts like a PDF
    // but lacks what is needed to find its objects.
    cut.resize(cut.size() / 3);
    // Files 0, 2, 4 and 6 are the ones that must fail. The good ones stand between them, so an
    // error or a page out of its place shows in the comparisons below.
    std::vector<std::string> files = {
        Write("locked.pdf", MakePdf({ScanPage(first, 150)}, PdfSecurity{"secret", false})),
        scan,
        Write("cut.pdf", cut),
        Write("open.pdf", MakePdf({ScanPage(second, 300)}, PdfSecurity{"", true})),
        Write("empty.pdf", MakePdf({})),
        firstPng,
        Write("broken.pdf", std::vector<uint8_t>{'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 'x'}),
    };
    std::vector<std::string> alone = files, pooled = files;
    alone.insert(alone.begin(), {"--jobs", "1"});
    pooled.insert(pooled.begin(), {"--jobs", "3", "--json"});
    std::vector<std::string> one = Read(alone), three = Read(pooled);
    alone.insert(alone.begin(), "--json");
    one = Read(alone);
    // Compares status, output and errors at once, the order of the error lines included.
    EXPECT_EQ(three, one);
    EXPECT_EQ(one[0], "1");
    std::vector<std::string> errors = ::Lines(one[2]);
    ASSERT_EQ(errors.size(), 4u) << one[2];
    EXPECT_EQ(errors[0], "ovilen: " + files[0] +
                             ": the PDF file is encrypted with a password; only files that open without one are read");
    // Only the start of the line is checked, up to the file's name: the reason that follows is
    // left open here.
    EXPECT_EQ(errors[1].rfind("ovilen: " + files[2] + ": ", 0), 0u) << errors[1];
    EXPECT_EQ(errors[2].rfind("ovilen: " + files[4] + ": no readable page", 0), 0u) << errors[2];
    EXPECT_EQ(errors[3], "ovilen: " + files[6] + ": not a readable PDF file");
    std::string pages;
    // The first part runs to the last slash of the path, so the capture is the bare file name, and
    // page 2 of scan.pdf is noted as "scan.pdf:2 ".
    std::regex page(R"re("file":"[^"]*/([^"/]*)","page":(\d+))re");
    for (std::sregex_iterator it(one[1].begin(), one[1].end(), page), end; it != end; ++it)
        pages += (*it)[1].str() + ":" + (*it)[2].str() + " ";
    // Four pages come from the three good files, two of them from scan.pdf; the failed files leave
    // no entry.
    EXPECT_EQ(pages, "scan.pdf:1 scan.pdf:2 open.pdf:1 first.png:1 ");
}

TEST_F(ReadPdf, PagesPicksThePagesOfPdfAndTiffFiles) {
    std::string book = Write("book.tif", EncodeTiffPages({Lines(60, 40, {10}, 1), Lines(60, 40, {10}, 2),
                                                         Lines(60, 40, {10}, 3)}));
    PdfPage blank = BoxPage(20, 20, {});
    std::string pdf = Write("book.pdf", MakePdf({blank, blank, ScanPage(first, 150), blank, ScanPage(second, 300)}));
    // pages is the value given to --pages; read is the list of "file:page " entries expected, each
    // with a space after it, the last one too.
    struct Case {
        const char* pages;
        const char* read;
    };
    // The choice applies to each file by itself. "2-" runs to the end of each, page 3 of the TIFF
    // and page 5 of the PDF. "3,5" takes only page 3 from the TIFF, and its lack of a page 5 is no
    // error as long as some page is picked.
    for (const Case& c : {Case{"2-", "book.tif:2 book.tif:3 book.pdf:2 book.pdf:3 book.pdf:4 book.pdf:5 "},
                          Case{"1,3", "book.tif:1 book.tif:3 book.pdf:1 book.pdf:3 "},
                          Case{"3,5", "book.tif:3 book.pdf:3 book.pdf:5 "}, Case{"2-2", "book.tif:2 book.pdf:2 "}}) {
        for (const char* jobs : {"1", "2"}) {
            std::vector<std::string> run = Read({"--json", "--jobs", jobs, "--pages", c.pages, book, pdf});
            EXPECT_EQ(run[0], "0") << run[2];
            std::string pages;
            std::regex page(R"re("file":"[^"]*/([^"/]*)","page":(\d+))re");
            for (std::sregex_iterator it(run[1].begin(), run[1].end(), page), end; it != end; ++it)
                pages += (*it)[1].str() + ":" + (*it)[2].str() + " ";
            EXPECT_EQ(pages, c.read) << c.pages << " in " << jobs;
        }
    }
    // No file has a page 9, so each gets its own error line and the status is 1. A plain image
    // counts as a file of one page here.
    std::vector<std::string> past = Read({"--pages", "9", book, pdf, firstPng});
    EXPECT_EQ(past[0], "1");
    EXPECT_EQ(past[2], "ovilen: " + book + ": none of its pages is picked\novilen: " + pdf +
                           ": none of its pages is picked\novilen: " + firstPng + ": none of its pages is picked\n");
}

TEST_F(ReadPdf, PagesTakesNumbersAndRangesOnly) {
    // Wrong are an empty list, page 0, a range that runs backwards, a range without a start, an
    // empty item in the middle or at the end, a letter, and a range with two dashes. A range
    // without an end, such as "2-", is allowed, as the test above shows.
    for (const char* bad : {"", "0", "3-2", "-3", "1,,2", "a", "1-2-3", "2,"}) {
        ProgramRun run = Run({"read", "--pages", bad, scan});
        // Status 2 marks a wrong command line, apart from the 1 given when a file cannot be read.
        EXPECT_EQ(run.exitStatus, 2) << bad;
        EXPECT_NE(run.err.find("--pages wants page numbers"), std::string::npos) << run.err;
    }
}

// Work on a page of a long file is the page's own: the last of 10,000 is
// read alone, in workers too.
TEST_F(ReadPdf, PagesOfALongPdfFileAreReadAlone) {
    std::vector<PdfPage> pages(10000, BoxPage(20, 20, {}));
    pages.back() = ScanPage(first, 150);
    std::string longPdf = Write("long.pdf", MakePdf(pages));
    // "9999-" picks the last two pages, a blank one and the scan, so the scan is the second line
    // of output.
    std::vector<std::string> run = Read({"--json", "--jobs", "2", "--pages", "9999-", longPdf});
    EXPECT_EQ(run[0], "0") << run[2];
    std::vector<std::string> read = ::Lines(run[1]);
    ASSERT_EQ(read.size(), 2u);
    // The size tells the scan from the blank pages: it is that of the picture first, 140 by 120
    // pixels.
    EXPECT_NE(read[1].find("\"page\":10000,\"width\":140,\"height\":120"), std::string::npos) << read[1];
}

}  // namespace
