// ovilen read --pdf: the searchable PDF's text layer gives the reading back,
// each image is kept in the form it came in, pages read by workers make the
// same document, and a PDF that cannot be made is reported.
#include <gtest/gtest.h>

#include <allheaders.h>

#include <filesystem>
#include <regex>

#include "program_fixture.h"
#include "support/pdf_files.h"

namespace {

// Rows of squares 14 pixels a side at a pitch of 20: count in a row, rows rows.
Picture Marks(int count, int rows = 1) {
    Picture picture(10 + 24 * rows, std::string(20 + 20 * count, '.'));
    for (int r = 0; r < rows; ++r)
        for (int k = 0; k < count; ++k)
            for (int y = 5 + 24 * r; y < 19 + 24 * r; ++y)
                for (int x = 10 + 20 * k; x < 24 + 20 * k; ++x) picture[y][x] = '#';
    return picture;
}

std::string Quoted(const std::string& path) { return "'" + path + "'"; }

bool HasTrainedModel() {
    for (const char* file : {"jpcode.uni", "jptree.dat", "jpprint.dat", "jpserht.dat", "jpprint2.dat"})
        if (!std::filesystem::exists(std::string(OVILEN_TRAINED_MODEL) + "/" + file)) return false;
    return true;
}

// Pages set from the evaluation fonts and read with the trained model: what
// pdftotext takes from the text layer is the reading, line for line.
TEST_F(Program, PdfTextLayerGivesTheReadingOfHorizontalAndVerticalPages) {
    if (!HasTrainedModel()) GTEST_SKIP() << "no trained model in " << OVILEN_TRAINED_MODEL;
    std::string pages = Path("pages");
    ASSERT_EQ(std::system((std::string(OVILEN_EVAL_PAGES) + " --model " + OVILEN_TRAINED_MODEL +
                           " --pages 1 --no-tesseract --keep " + Quoted(pages) + " > /dev/null")
                              .c_str()),
              0);
    // The mixed page holds a caption and a page number besides its columns.
    for (const char* name : {"sawarabi-gothic-medium-h-clean-1.png", "sawarabi-mincho-medium-v-clean-1.png",
                             "sawarabi-gothic-medium-v-mixed-1.png"}) {
        std::string page = pages + "/" + name, pdf = Path(std::string(name) + ".pdf");
        ProgramRun reading = RunOvilen({"read", "--model", OVILEN_TRAINED_MODEL, page});
        ASSERT_EQ(reading.exitStatus, 0) << reading.err;
        ProgramRun run = RunOvilen({"read", "--model", OVILEN_TRAINED_MODEL, "--pdf", pdf, page});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, "");
        std::string said = CheckPages("pdf", {pdf, Write(std::string(name) + ".txt", std::vector<uint8_t>(reading.out.begin(), reading.out.end()))});
        std::smatch match;
        ASSERT_TRUE(std::regex_match(said, match, std::regex(R"(agreement ([\d.]+)% lines (\d+) of (\d+)\n)"))) << said;
        EXPECT_GE(std::stod(match[1]), 98.0) << name << ": " << said;
        EXPECT_EQ(match[2], match[3]) << name << ": " << said;
    }
}

// pdfimages -list's rows: encoding, colour, bits and resolution of each
// page's image; pdfinfo's page sizes in points.
std::vector<std::string> ImageRows(const std::string& pdf) {
    std::vector<std::string> rows;
    std::regex row(R"(\s*\d+\s+\d+\s+image\s+\d+\s+\d+\s+(\w+)\s+\d+\s+(\d+)\s+(\w+)\s+\w+\s+\d+\s+\d+\s+(\d+)\s+(\d+).*)");
    for (const std::string& line : Lines(CommandOutput("pdfimages -list " + Quoted(pdf)))) {
        std::smatch match;
        if (std::regex_match(line, match, row))
            rows.push_back(match[3].str() + " " + match[1].str() + " " + match[2].str() + " " + match[4].str());
    }
    return rows;
}

std::vector<std::string> PageSizes(const std::string& pdf) {
    std::vector<std::string> sizes;
    std::regex size(R"(Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts.*)");
    for (const std::string& line : Lines(CommandOutput("pdfinfo -f 1 -l 99 " + Quoted(pdf)))) {
        std::smatch match;
        if (std::regex_match(line, match, size)) sizes.push_back(match[1].str() + " x " + match[2].str());
    }
    return sizes;
}

OwnedPix AtResolution(OwnedPix pix, int dpi) {
    pixSetResolution(pix.get(), dpi, dpi);
    return pix;
}

TEST_F(Program, PdfKeepsEachImageInTheFormItCameIn) {
    Picture page = Marks(4, 2);  // 100 x 58 pixels
    std::vector<uint8_t> jpeg = EncodePix(AtResolution(PixOf(page, 8, 40, 220), 150), IFF_JFIF_JPEG);
    std::vector<std::string> images = {
        Write("grey.jpg", jpeg),
        Write("ink.pbm", page),  // no resolution: 300 dpi
        Write("grey.png", EncodePix(AtResolution(PixOf(page, 8, 40, 220), 200), IFF_PNG)),
        Write("colour.png", EncodePix(AtResolution(PixOf(page, 32, 40, 220), 72), IFF_PNG)),
    };
    std::string pdf = Path("out.pdf");
    std::vector<std::string> arguments = {"read", "--pdf", pdf};
    arguments.insert(arguments.end(), images.begin(), images.end());
    ProgramRun run = Run(arguments);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ImageRows(pdf), (std::vector<std::string>{"jpeg gray 8 150", "ccitt gray 1 300", "image gray 8 200",
                                                        "image rgb 8 72"}));
    EXPECT_EQ(PageSizes(pdf), (std::vector<std::string>{"48 x 27.84", "24 x 13.92", "36 x 20.88", "100 x 58"}));
    std::vector<uint8_t> written = ReadBytes(pdf);
    EXPECT_NE(std::search(written.begin(), written.end(), jpeg.begin(), jpeg.end()), written.end())
        << "the JPEG file's bytes are not in the PDF as they came";
}

// A scanned PDF's JPEG image stays the same bytes where the page is that
// image as drawn; on a page turned by /Rotate it is drawn afresh, losslessly.
TEST_F(Program, PdfKeepsAScannedPdfsJpegAsItCame) {
    OwnedPix grey = PixOf(Marks(4, 2), 8, 40, 220);
    std::vector<uint8_t> jpeg = EncodePix(grey, IFF_JFIF_JPEG);
    std::string scan = Write("scan.pdf", MakePdf({ScanPage(grey, 150, 0, jpeg), ScanPage(grey, 150, 180, jpeg)}));
    std::string pdf = Path("out.pdf");
    ProgramRun run = Run({"read", "--pdf", pdf, scan});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ImageRows(pdf), (std::vector<std::string>{"jpeg gray 8 150", "image gray 8 150"}));
    EXPECT_EQ(PageSizes(pdf).at(0), "48 x 27.84");
    std::vector<uint8_t> written = ReadBytes(pdf);
    EXPECT_NE(std::search(written.begin(), written.end(), jpeg.begin(), jpeg.end()), written.end());
}

// The scanned PDF's pages are items of their own, spread over the workers.
TEST_F(Program, PdfOfPagesReadInWorkersIsTheSameDocument) {
    OwnedPix grey = PixOf(Marks(3, 2), 8, 30, 225), ink = PixOf(Marks(4), 1, 0, 255);
    std::vector<std::string> images = {
        Write("one.pbm", Marks(1)),
        Write("bad.png", std::vector<uint8_t>{'n', 'o'}),
        Write("pages.tif", EncodeTiffPages({Marks(2), Picture(10, std::string(10, '.')), Marks(3, 2)})),
        Write("scan.pdf", MakePdf({ScanPage(grey, 150), ScanPage(ink, 300)})),
        Write("two.pbm", Marks(2, 3)),
    };
    std::vector<std::string> texts;
    for (const char* jobs : {"1", "3"}) {
        std::string pdf = Path(std::string("jobs") + jobs + ".pdf");
        std::vector<std::string> arguments = {"read", "--horizontal", "--jobs", jobs, "--pdf", pdf};
        arguments.insert(arguments.end(), images.begin(), images.end());
        ProgramRun run = Run(arguments);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_EQ(run.err, "ovilen: " + images[1] + ": not a PNG, TIFF, JPEG, PNM, BMP or WebP image, nor a PDF file\n");
        EXPECT_EQ(PageSizes(pdf).size(), 7u) << jobs;
        texts.push_back(CommandOutput("pdftotext " + Quoted(pdf) + " -"));
    }
    EXPECT_EQ(texts[0], texts[1]);
    EXPECT_EQ(std::count(texts[0].begin(), texts[0].end(), '\f'), 7) << texts[0];
}

TEST_F(Program, PdfThatCannotBeMadeIsReported) {
    std::string image = Write("page.pbm", Marks(2));
    std::vector<uint8_t> before = ReadBytes(image);
    ProgramRun run = Run({"read", "--pdf", image, image});
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.err.find("--pdf " + image + " is one of the images"), std::string::npos) << run.err;
    EXPECT_EQ(ReadBytes(image), before);

    run = Run({"read", "--pdf", Path("no/such/dir.pdf"), image});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "ovilen: " + Path("no/such/dir.pdf") + ": cannot write: No such file or directory\n");

    // With no page read there is no PDF (it must have a page).
    std::string pdf = Path("none.pdf");
    run = Run({"read", "--pdf", pdf, Path("missing.png")});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.err, "ovilen: " + Path("missing.png") + ": cannot open: No such file or directory\novilen: " + pdf +
                           ": no page was read, so no PDF was written\n");
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

}  // namespace
